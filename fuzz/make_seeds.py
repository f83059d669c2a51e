#!/usr/bin/env python3
"""Writes the fuzz targets' dictionaries and the seeds made from the sources.

Every target gets fuzz/dicts/<target>.dict: the tokens of its input format
(tags and class names, INI and template keys, month and zone names, escape
sequences) in the form the target reads its input, so that targets which read
UTF-16 get UTF-16LE tokens. The seeds written here (fuzz/seeds/<target>/, file
names beginning with "gen_") are real inputs: the fixture pages, the default
templates, project files as the program saves them, dates in every form the
date reader knows. Hand-made seeds beside them stay as they are. Edit this
script, not its files, and run from any folder:
    python3 fuzz/make_seeds.py
"""
import base64
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PAGES = os.path.join(ROOT, "tests", "fixtures", "pages")
TEMPLATE_INI = os.path.join(ROOT, "template", "template.ini")

REVIEW_HOST = "review.rakuten.co.jp"
SEARCH_HOST = "search.rakuten.co.jp"

# Kept small: libFuzzer mutates short inputs best, and a seed that is a whole
# file should still show its structure within a few KB.
MAX_SEED = 8 * 1024
MAX_PAGE_SEED = 32 * 1024  # whole pages for the page readers


def utf16(text):
    return text.encode("utf-16-le")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def page_text(name):
    data = read(os.path.join(PAGES, name))
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("euc_jp")


def template_text():
    return read(TEMPLATE_INI).decode("utf-8-sig")


def template_keys():
    """Every template key of the default file, in file order."""
    keys = []
    for line in template_text().splitlines():
        if line.startswith("__KEY__="):
            for key in line[len("__KEY__="):].split(","):
                key = key.strip('"')
                if key not in keys:
                    keys.append(key)
    return keys


def write_seed(target, name, data, limit=MAX_SEED):
    assert len(data) <= limit, (target, name, len(data))
    folder = os.path.join(HERE, "seeds", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "gen_" + name), "wb") as f:
        f.write(data)


# libFuzzer takes dictionary entries of up to 64 bytes.
MAX_ENTRY = 64


def dict_entry(data):
    out = []
    for b in data:
        if b in (0x22, 0x5C):
            out.append("\\" + chr(b))
        elif 0x20 <= b < 0x7F:
            out.append(chr(b))
        else:
            out.append("\\x%02X" % b)
    return '"' + "".join(out) + '"'


def readable(text):
    """The token for a comment line: control characters and surrogates escaped."""
    return "".join(c if ord(c) >= 0x20 and not 0xD800 <= ord(c) < 0xE000 else "\\u%04X" % ord(c) for c in text)


def write_dict(target, tokens, encoding="utf-8"):
    """tokens: texts, written in the target's encoding, or bytes as they are.
    Longer tokens are cut into entries of the largest size libFuzzer takes."""
    seen = set()
    lines = ["# Tokens of %s's input (%s), written by fuzz/make_seeds.py." % (target, encoding)]
    for token in tokens:
        data = token if isinstance(token, bytes) else token.encode(encoding, "surrogatepass")
        pieces = [data[i:i + MAX_ENTRY] for i in range(0, len(data), MAX_ENTRY)]
        pieces = [piece for piece in pieces if piece not in seen]
        if pieces and encoding != "utf-8" and not isinstance(token, bytes):
            lines.append("# " + readable(token))
        for piece in pieces:
            seen.add(piece)
            lines.append(dict_entry(piece))
    folder = os.path.join(HERE, "dicts")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, target + ".dict"), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


# ---- shared token sets ----

MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September",
          "October", "November", "December"]
MONTHS3 = [m[:3] for m in MONTHS]
DAYS = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"]
ZONES = ["GMT", "UT", "UTC", "Z", "EST", "EDT", "CST", "CDT", "MST", "MDT", "PST", "PDT", "JST",
         "+0900", "-0500", "+0000"]

BOMS = [b"\xEF\xBB\xBF", b"\xFF\xFE", b"\xFE\xFF", b"\xFF\xFE\x00\x00"]
# Bytes that switch or mark the Japanese encodings: JIS escapes and shifts,
# EUC single shifts and rows, Shift_JIS lead bytes of the vendor rows, UTF-7
# and UTF-8 forms (a surrogate and an overlong one among them).
ESCAPE_BYTES = [b"\x1B$B", b"\x1B$@", b"\x1B(B", b"\x1B(J", b"\x1B(I", b"\x1B$(D", b"\x0E", b"\x0F",
                b"\x8E", b"\x8F", b"\xA4\xA2", b"\xA1\xC1", b"\x8E\xB6"]
SJIS_BYTES = [b"\x82\xA0", b"\x81\x60", b"\x87\x40", b"\xED\x40", b"\xFA\x40", b"\xB6"]
UNICODE_BYTES = [b"+AKM-", b"+-", b"+MEIwRA-", b"\xE3\x81\x82", b"\xEF\xBD\x9E", b"\xED\xA0\x80",
                 b"\xF0\x9F\x98\x80", b"\xC0\x80"]
JAPANESE_BYTES = ESCAPE_BYTES + SJIS_BYTES + UNICODE_BYTES

# What the page parsers look for, taken from their patterns.
PAGE_TOKENS = [
    '<div class="revRvwUserSec hreview">', "</div><!-- /.revRvwUserSecCnt -->",
    "</div><!-- /.revRvwUserSec -->", '<dt class="revUserFaceName reviewer">',
    '<dt class="revUserFaceName', '<a l2id_linkName="body_01" href="', '<a sid_linkName="item_01" href="',
    '<a sid_linkName="item_02" href="', '<span class="revUserEntryDate dtreviewed">',
    '<dd class="revRvwUserEntryCmt description">', '<dd class="revRvwUserEntryCmt">',
    '<dt class="revRvwUserEntryTtl summary">', '<dt class="revRvwUserEntryItemName">',
    '<p class="revUserItemImg">', '<span class="revUserRvwerNum value">', '<span class="revSubRvwerNum">',
    '<li class="revUserDispList">', '<span class="revDispListTxt">', '<span class="revDispListNum">',
    '<a class="revRvwSortCountIconNext" href="', '<img src="http://image.space.rakuten.co.jp/',
    '<img src="//r.r10s.jp/com/review/img/com/grade_ozeki.gif" width="29" height="15">',
    "grade_yokozuna.gif", "grade_sekiwake.gif", "<span>購入者</span>", "<span>30代 男性</span>",
    "代", "男", "女", "性", "さん", "大関", "横綱", "関脇", "件", "(全 ", "全 ", "件～", "件〜", "1件〜30件 (全 45件)",
    "商品の使いみち", "商品を使う人", "購入した回数", "品揃え", "情報量", "決済方法", "スタッフの応対", "梱包", "配送",
    "：", ":", "このショップで購入した商品のレビュー", "<b>次の30件</b>",
    "http://%s/item/1/213310_10000123/1.1/" % REVIEW_HOST, "http://%s/shop/4/213310_213310/1.0/" % REVIEW_HOST,
    'http://%s/search/inshop-mall/-/-/' % SEARCH_HOST, "?p=2", '" >', '">', "</a>", "</span>", "</dt>", "</dd>",
    "</li>", "</p>", "<br />", "\r\n", "2015-03-01", "1,234", "5.00", "&amp;", "&lt;",
]

# The class names alone, for pages whose tags hold them in another order.
PAGE_CLASSES = [
    "revRvwUserSec hreview", "revRvwUserSecCnt", "revUserFaceName", "revUserEntryDate dtreviewed",
    "revRvwUserEntryCmt description", "revRvwUserEntryCmt", "revRvwUserEntryTtl summary",
    "revRvwUserEntryItemName", "revUserItemImg", "revUserRvwerNum value", "revSubRvwerNum", "revUserDispList",
    "revDispListTxt", "revDispListNum", "revRvwSortCountIconNext", 'class="', 'href="', "<div ", "<span ", "<dt ",
    "<dd ", "<li ", "<a ", "<p ", "<img src=\"",
]

TEMPLATE_TAGS = [
    "REPEAT", "CUSTOMER", "ASSESSMENT", "ASSESSMENTSTAR", "REVIEWDAY", "REVIEWBODY", "REVIEWERNAME",
    "REVIEWERNUMBER", "REVIEWERURL", "REVIEWERIMAGE", "REVIEWERAVATAR", "REVIEWERAGE", "REVIEWERSEX",
    "REVIEWERBUY", "REVIEWERGRADE", "REVIEW", "REVIEWITEMNAME", "REVIEWITEMURL", "REVIEWITEMPHOTO",
    "REVIEWITEMCOMMENT", "REVIEWITEMPOINT", "REVIEWITEMPOINTSTAR", "REVIEWTITLE", "REVIEWTITLETEXT", "REVIEWUSE",
    "REVIEWUSETEXT", "REVIEWUSER", "REVIEWUSERTEXT", "REVIEWREPEAT", "REVIEWREPEATTEXT", "SELECTIONOFGOODS",
    "AMOUNTOFINFORMATION", "PAYMENT", "STAFF", "PACKAGE", "DELIVERY", "COMMENT", "URL", "PAGELINKPREV",
    "PAGELINKPREVURL", "PAGELINKNEXT", "PAGELINKNEXTURL", "PAGELINKNUMBER", "PAGELINKNUMBERURL",
    "PAGELINKNUMBERINDEX", "PAGELINKNUMBERCURRENT", "PAGELINKNUMBEROTHER", "PAGELINKNUMBERPREV",
    "PAGELINKNUMBERNEXT", "PAGELINKNUMBERSEP", "PAGELINKREVIEWALL", "PAGELINKREVIEWFROM", "PAGELINKREVIEWTO",
]

PROJECT_SECTIONS = {
    "SinglePage": ["ReviewUrl", "ReviewType", "ReviewSource", "SaveCsvFileName", "SaveHtmlFileName",
                   "Assessment", "ShopNumber"],
    "ReviewHtml0": ["__KEY__"],
    "ReviewHtml1": ["__KEY__"],
    "HTML": ["ReviewCount", "eviewCount"],
    "FTP": ["IsUse", "Host", "User", "Password", "DirHtml", "Port", "Override", "Passive"],
    "PROXY_SERVER": ["ProxyUse", "ProxyAddress", "ProxyPort", "ProxyUseIe"],
    "PERIOD": ["PeriodDateType", "PeriodDate"],
}
INI_SYNTAX = ["[", "]", "=", ";", "\r\n", "\n", "\r", " ", "\t", "0x", "$", "-", "1", "0", "\"", ",", '""']


def ini_tokens():
    tokens = list(INI_SYNTAX)
    for section, keys in PROJECT_SECTIONS.items():
        tokens.append("[%s]\r\n" % section)
        tokens += [key + "=" for key in keys]
    return tokens + [b"\xEF\xBB\xBF"]


def project_file(values, extra_lines=None):
    """A project file as the program writes it: BOM, CR LF, an empty line
    after each section; extra_lines are further lines per section."""
    out = []
    for section, keys in PROJECT_SECTIONS.items():
        out.append("[%s]" % section)
        out += ["%s=%s" % (key, values.get((section, key), "")) for key in keys]
        out += (extra_lines or {}).get(section, [])
        out.append("")
    return b"\xEF\xBB\xBF" + "\r\n".join(out + [""]).encode("utf-8")


def small_template_file(count):
    """The default template file with only the first count keys of each section."""
    out = []
    section_keys = None
    for line in template_text().splitlines():
        if line.startswith("["):
            section_keys = None
            out.append(line)
        elif line.startswith("__KEY__="):
            items = line[len("__KEY__="):].split(",")[:count]
            section_keys = [item.strip('"') for item in items]
            out.append("__KEY__=" + ",".join(items))
        elif "=" in line and section_keys is not None and line.split("=", 1)[0] in section_keys:
            out.append(line)
    return "\r\n".join(out) + "\r\n"


def main():
    # ---- page parsers (UTF-16 units) ----
    for name in ["product_review_p2.html", "product_review_other.html", "shop_review_p2.html",
                 "shop_review_p3.html", "search_p2.html", "empty_review.html"]:
        write_seed("parser_fuzz", name.replace(".html", ".utf16"), utf16(page_text(name)), MAX_PAGE_SEED)
    write_dict("parser_fuzz", PAGE_TOKENS + PAGE_CLASSES, "utf-16-le")

    # ---- page charset: first byte = header length, the header, then the body ----
    for name, header in [("product_review_p2.html", "text/html"),
                         ("shop_review_p2.html", "text/html; charset=EUC-JP")]:
        head = header.encode("ascii")
        write_seed("charset_choice_fuzz", name.replace(".html", ".reply"),
                   bytes([len(head)]) + head + read(os.path.join(PAGES, name)))
    write_dict("charset_choice_fuzz", [
        "charset=", "charset=\"", "text/html; charset=", "Shift_JIS", "shift-jis", "x-sjis", "EUC-JP",
        "x-euc-jp", "UTF-8", "utf8", "ISO-2022-JP", "windows-31j", "cp932", "UTF-16",
        '<meta http-equiv="Content-Type" content="text/html; charset=', '<meta charset="', "<meta ",
        "<head>", "</head>", "<body>", "<body ", "<html>", "<!-- ", " -->", "\">", "\r\n",
    ] + BOMS + ESCAPE_BYTES)

    # ---- regular expressions (UTF-16 subject) ----
    block = page_text("product_review_p1.html")
    start = block.index('<div class="revRvwUserSec hreview">')
    regex_seeds = {
        "reviewer.utf16": '<span class="revUserNm">山田 花子</span>\r\n<span class="revUserNm">x</span>',
        "dates.utf16": "2015-03-01\r\n2026-12-31 1-2-3",
        "counts.utf16": "(全 1,234件)</ 12件 3件",
        "links.utf16": '<a href="http://%s/item/1/">商品</a><a href="">x</a>' % REVIEW_HOST,
        "lines.utf16": "一行目\r\n二行目\n\rxyz\u2028yz\r\nz",
        "backtracking.utf16": "a" * 40 + "c",
        "rating.utf16": "評価5 評価：4",
        "review_block.utf16": block[start:start + 1500],
    }
    for name, text in regex_seeds.items():
        write_seed("regex_fuzz", name, utf16(text))
    write_dict("regex_fuzz", [
        '<span class="revUserNm">', "</span>", "件", "(全 ", "<a href=\"", '">', "</a>", "評価", "\r\n", "\n", "\r",
        "\u2028", "\u0085", "-", "0", "9", "x", "y", "z", "a", "b", "\U0001F600", "\ud800",
    ], "utf-16-le")

    # ---- dates ----
    dates = {
        "rfc1123": "Sun, 06 Nov 1994 08:49:37 +0900",
        "rfc850": "Sunday, 06-Nov-94 08:49:37 GMT",
        "asctime": "Sun Nov  6 08:49:37 1994",
        "mail_comment": "Tue, 1 Dec 2026 23:59 JST (Japan Standard Time)",
        "slashes": "2015/3/1",
        "dashes": "2015-03-01",
        "dots": "2015.3.1",
        "time_ms": "12:34:56.789",
        "time_short": "9:05",
        "date_time": "2015/03/01 12:34:56",
        "date_t_time": "2015-03-01T12:34",
        "locale_short": "3/1/15",
        "locale_long": "Sunday, March 1, 2015",
    }
    for name, text in dates.items():
        write_seed("date_fuzz", name, text.encode("utf-8"))
    write_dict("date_fuzz", MONTHS + MONTHS3 + DAYS + [d[:3] + "," for d in DAYS] + ZONES + [
        ", ", " ", "  ", ":", "/", "-", ".", "T", "(", ")", "1994", "94", "06", "31", "23:59:59", "00:00",
        "2015/", "-03-", ".789", "AM", "PM",
    ])

    # ---- project and template files ----
    shop = project_file({("SinglePage", "ReviewUrl"): "http://%s/" % REVIEW_HOST,
                         ("SinglePage", "ReviewType"): "0", ("SinglePage", "ReviewSource"): "0",
                         ("SinglePage", "Assessment"): "0", ("HTML", "ReviewCount"): "15",
                         ("HTML", "eviewCount"): "15", ("FTP", "IsUse"): "0", ("FTP", "Port"): "21",
                         ("FTP", "Override"): "1", ("FTP", "Passive"): "0", ("PROXY_SERVER", "ProxyUse"): "0",
                         ("PROXY_SERVER", "ProxyPort"): "80", ("PROXY_SERVER", "ProxyUseIe"): "0",
                         ("PERIOD", "PeriodDateType"): "0", ("PERIOD", "PeriodDate"): "0"})
    product = project_file({
        ("SinglePage", "ReviewUrl"): '"http://%s/item/1/213310_10000123/1.1/",'
                                     'http://%s/item/1/213310_10000456/1.1/' % (REVIEW_HOST, REVIEW_HOST),
        ("SinglePage", "ReviewType"): "1", ("SinglePage", "ReviewSource"): "1",
        ("SinglePage", "ShopNumber"): "213310", ("SinglePage", "Assessment"): "4",
        ("ReviewHtml1", "__KEY__"): '全体,繰り返し,"ナビゲート 前へのリンク"',
        ("HTML", "ReviewCount"): "0x0A", ("HTML", "eviewCount"): "$1E",
        ("FTP", "IsUse"): "1", ("FTP", "Host"): "ftp.example.jp", ("FTP", "User"): "shop",
        ("FTP", "Password"): "p a=ss;日本", ("FTP", "DirHtml"): "/public_html/review", ("FTP", "Port"): "2121",
        ("FTP", "Override"): "0", ("FTP", "Passive"): "1", ("PROXY_SERVER", "ProxyUse"): "1",
        ("PROXY_SERVER", "ProxyAddress"): "proxy.local", ("PROXY_SERVER", "ProxyPort"): "3128",
        ("PROXY_SERVER", "ProxyUseIe"): "0", ("PERIOD", "PeriodDateType"): "1", ("PERIOD", "PeriodDate"): "30",
    }, {"ReviewHtml1": ['全体="<div class=""r"">",<#REVIEWERNAME>,', '繰り返し=""']})
    write_seed("project_fuzz", "shop.vlq", shop)
    write_seed("project_fuzz", "product.vlq", product)
    write_seed("inifile_fuzz", "project.ini", shop)
    write_seed("inifile_fuzz", "rules.ini", b"ReviewType=1\r\n[HTML]\n  reviewcount  =  7  \r"
               b"eviewCount=0x0A\r\n[single page]\r\n;ReviewType=1\r\nReviewUrl=a=b\r\nShopNumber\r\n"
               b"[SinglePage]\r\nReviewType=2\r\n")
    write_seed("inifile_fuzz", "writer_triple.txt", "FTP\x1fPassword\x1f p a=ss;日本 ".encode("utf-8"))
    template_keys_utf8 = template_keys()
    project_tokens = ini_tokens() + template_keys_utf8 + ["<#", ">"]
    write_dict("project_fuzz", project_tokens)
    write_dict("inifile_fuzz", ini_tokens() + ["\x1f", "[FTP]", "Password", "ReviewCount"])

    short = small_template_file(3)
    write_seed("template_file_fuzz", "cp932.ini", short.encode("cp932"))
    write_seed("template_file_fuzz", "utf16le.ini", b"\xFF\xFE" + utf16(short))
    write_dict("template_file_fuzz", ini_tokens() + template_keys_utf8 +
               [key.encode("cp932") for key in template_keys_utf8] + BOMS + ["<#", ">", "\x00"])

    # ---- comma text (UTF-16) ----
    keys_line = [line for line in template_text().splitlines() if line.startswith("__KEY__=")][0][len("__KEY__="):]
    for name, value in {"keys.utf16": keys_line[:600],
                        "template_line.utf16": '"<div class=""r"">",<#REVIEWERNAME>,,"a b",""',
                        "blanks.utf16": ' a , "b\tc" ,\r\n,"",'}.items():
        write_seed("commatext_fuzz", name, utf16(value))
    write_dict("commatext_fuzz", ['"', ",", '""', '",', ',"', " ", "\t", "\r\n", "\x01", "\x00", "全体"], "utf-16-le")

    # ---- the tag renderer: a template, then templates split by U+0001 ----
    write_seed("tagrenderer_fuzz", "pages.txt", (
        "<html><#PAGELINKPREV><#REPEAT><#PAGELINKNUMBER><#PAGELINKNEXT></html>\x01"
        "<p><#REVIEWERNAME> <#ASSESSMENTSTAR></p>\x01<a href=\"<#PAGELINKPREVURL>\">前へ</a>\x01"
        "<a href=\"<#PAGELINKNEXTURL>\">次へ</a>\x01<#PAGELINKNUMBERINDEX>\x01 | \x01"
        "<b><#PAGELINKNUMBERINDEX></b>").encode("utf-8"))
    write_dict("tagrenderer_fuzz", ["<#" + tag + ">" for tag in TEMPLATE_TAGS] + [
        "<#", ">", "<", " ", "'", "\"", "=", "%", "%%", "%41", "%d", "\r\n", "\x01", "page='7'", 'a="x y"',
    ])

    # ---- the rest: texts and bytes ----
    write_seed("commandline_fuzz", "program_line.txt",
               b'"C:\\Program Files\\Velliqua\\velliqua.exe" -a "D:\\shop\\a b.vlq" -f -c="out.csv"')
    write_seed("commandline_fuzz", "backslashes.txt", b'a\\\\\\"b "c d" e""f \\\\server\\share\\ "x\\\\"')
    write_dict("commandline_fuzz", ['"', "\\", '\\"', '""', '\\\\"', " ", "\t", "\x00", "-a", "C:\\"])

    write_seed("autofile_fuzz", "unattended.txt",
               "/home/shop/レビュー.vlq\x00-a\x00-f\x00-c=/home/shop/out.csv\x00-h=/home/shop/html\x00"
               "--log=/home/shop/result.log".encode("utf-8"))
    write_seed("autofile_fuzz", "ftp.txt", b"-A\x00-F\x00-u=1\x00--ftp-host=ftp.example.jp\x00--ftp-username=u\x00"
               b"--ftp-password=p'w\x00--ftp-htmldir=/r\x00--ftp-pasv=1\x00--ftp-port=$15\x00-t=1\x00-s=0\x00p.vlq")
    write_dict("autofile_fuzz", ["-a", "-f", "-c=", "-h=", "-u=", "-t=", "-s=", "--ftp-host=", "--ftp-username=",
                                 "--ftp-password=", "--ftp-htmldir=", "--ftp-pasv=", "--ftp-port=",
                                 "--ftp-overwrite=", "--log=", "\x00", "'", "'\\''", "0x", "$", "1", "0", ".vlq"])

    sjis = "レビュー①㈱髙～－".encode("cp932")
    write_seed("base64_fuzz", "mail_body.txt", b"gr6Dcg==\r\n" + base64.encodebytes(sjis * 8))
    write_seed("base64_fuzz", "sjis.bin", sjis + b"abc" + sjis[:1])
    write_dict("base64_fuzz", ["=", "==", "\r\n", " ", "Zm9v", "QQ==", "+/", "-_"] + SJIS_BYTES)

    japanese = "日本語のレビュー①㈱髙～ｶﾅ"
    for codec in ["cp932", "euc_jp", "utf-8"]:
        write_seed("codepage_decode_fuzz", codec, japanese.encode(codec, "replace"))
        write_seed("encodedetect_fuzz", codec, b"\x00" + japanese.encode(codec, "replace"))
    write_seed("codepage_decode_fuzz", "utf16be", "\ufeff".encode("utf-16-be") + japanese.encode("utf-16-be"))
    write_seed("encodedetect_fuzz", "utf16le_no_bom", b"\x00" + utf16(japanese))
    write_dict("codepage_decode_fuzz", BOMS + JAPANESE_BYTES)
    write_dict("encodedetect_fuzz", BOMS + JAPANESE_BYTES)

    write_seed("mecs_strings_fuzz", "sjis", b"\x03\x02" + japanese.encode("cp932"))
    write_seed("mecs_strings_fuzz", "entities", b"\x01\xff" + "a&amp;b&#x3042;&#12354;&lt;&nbsp;&;".encode("utf-8"))
    write_seed("mecs_strings_fuzz", "combining.utf16", b"\x02\x03" + utf16("e\u0301a\u3099か\u3099\U0001F600ｶﾞ"))
    write_dict("mecs_strings_fuzz", ["&amp;", "&lt;", "&gt;", "&quot;", "&nbsp;", "&#x", "&#", ";", "&"] +
               JAPANESE_BYTES + [utf16("\u0301"), utf16("\u3099"), utf16("\U0001F600")])

    write_seed("lines_fuzz", "html_lines.utf16", b"\x07" + utf16(
        "一行目<br>\r\n<a href=\"x\">二行目</a>\n\r三,四,五\r\n\r\n　全角\t\U0001F600"))
    write_dict("lines_fuzz", ["\r\n", "\r", "\n", "<", ">", "<br>", "<a href=\"x\">", "</a>", ",", "\t", "　",
                              "\U0001F600", "\ue000"], "utf-16-le")

    write_seed("ftplisting_fuzz", "unix.txt", (
        "total 12\r\n"
        "-rw-r--r--   1 shop     shop         5120 Dec 13 08:00 review1.html\r\n"
        "-rw-r--r--   1 shop     shop          812 Jan  2  2025 shop.css\r\n"
        "drwxr-xr-x   2 shop     shop         4096 Feb 29 23:59 画像\r\n"
        "lrwxrwxrwx   1 shop     shop            9 Mar  1 00:00 latest -> review1.html\r\n").encode("utf-8"))
    write_seed("ftplisting_fuzz", "dos.txt", b"12-11-26  03:11PM       <DIR>          html\r\n"
                                             b"01-02-2025  12:00AM            5120 review1.html\r\n")
    write_dict("ftplisting_fuzz", ["drwxr-xr-x", "-rw-r--r--", "lrwxrwxrwx", " -> ", "<DIR>", "AM", "PM", "total ",
                                   "\r\n", "\n", " ", ":", "-"] + MONTHS3 + [m.lower() for m in MONTHS3])

    write_seed("proxy_bypass_fuzz", "hosts.txt",
               ("http://%s/item/1/213310_10000123/1.1/\n*.rakuten.co.jp;localhost, 127.0.0.1 \"a b\"" % REVIEW_HOST)
               .encode("utf-8"))
    write_seed("proxy_bypass_fuzz", "authority.txt", b"https://user:pw@[::1]:8080/a?b#c\n[::1];<local>;*")
    write_dict("proxy_bypass_fuzz", ["http://", "https://", "//", "*", ".", ";", ",", " ", '"', '""', "<local>",
                                     "localhost", "127.0.0.1", "[::1]", "@", ":", "/", "?", "#", "\n",
                                     REVIEW_HOST, "*.rakuten.co.jp", "(", "[", "\\"])

    write_seed("result_log_fuzz", "failed_run.log", b"\xEF\xBB\xBF" + (
        "Error 2026/12/12-23:04:00\r\nSuccess 2026/12/11-23:04:00\r\n"
        "ファイル /home/shop/html/review1.html を書き込めません: No space left on device\r\n").encode("utf-8"))
    write_dict("result_log_fuzz", ["Success ", "Error ", "2026/12/12-23:04:00", "\r\n", "\n", "\r"] + BOMS +
               SJIS_BYTES)


if __name__ == "__main__":
    main()
