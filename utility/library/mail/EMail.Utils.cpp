/*
 * Text helpers for mail: finding addresses and display names in free text, checking an address's
 * characters, building message ids, reading and writing mail dates, and encoding header words and
 * bodies for a character set. EncodeIdMessage ties the encoders together. It looks up the code
 * page of the message's CharSet once, Base64-encodes display names, the subject and attachment
 * file names with B64HeaderEncode, and runs bodies through ConvertCharSet. Date parsing tries the
 * well-formed form first and only then a token-by-token fallback that shifts the time to Japan
 * Standard Time. DateToStrRFC2822 always writes a +0900 zone.
 */
#include "utility/library/mail/EMail.h"

#include "utility/charset/MECSUtils.h"
#include "utility/library/mail/Base64.h"
#include "utility/library/mail/EMail.Private.h"
#include "utility/text/Utility.Common.h"

#include <QDateTime>
#include <QRegularExpression>

#include <array>
#include <optional>

namespace EMail {

using Utility::Common::TCodePage;
using Utility::Common::TDateUtility;
using Utility::Common::TRegexUtility;
using Utility::Common::TStringUtils;

namespace {

const std::array<const char *, 12> MonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QStringList SplitLines(const QString &S)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    return S.split(lineBreak);
}

// Trims blanks and control characters, as mail texts are trimmed.
QString TrimControls(const QString &S)
{
    qsizetype begin = 0;
    qsizetype end = S.size();
    // Any character at or below U+0020 counts as blank, so tabs, CR and LF are trimmed too.
    while (begin < end && S[begin].unicode() <= u' ')
        ++begin;
    while (end > begin && S[end - 1].unicode() <= u' ')
        --end;
    return S.mid(begin, end - begin);
}

bool AllCharsIn(QStringView S, QStringView Allowed)
{
    for (const QChar c : S)
        if (!Allowed.contains(c.toUpper()))
            return false;
    return true;
}

// The text before the first blank, and the trimmed rest after it.
std::pair<QString, QString> SplitAtBlank(const QString &S)
{
    const qsizetype blank = S.indexOf(u' ');
    if (blank < 0)
        return {S, QString()};
    return {S.left(blank), TrimControls(S.mid(blank + 1))};
}

QString ConvertError(const QString &S)
{
    return QStringLiteral("%1:\"%2\" は日付または時刻ではありません").arg(QStringLiteral("E0313"), S);
}

// A well-formed mail date in local time, or nothing.
std::optional<TDateTime> ParseWellFormedDate(const QString &S)
{
    return Utility::Common::TDateUtility::ConvertInternetDate(TrimControls(S));
}

// The shift from the zone to Japan Standard Time in days; 0 without a zone.
double OffsetToJst(const QString &T)
{
    QChar sign;
    // A '-' anywhere wins over '+'. With neither sign, the time is taken as already in Japan
    // Standard Time.
    if (T.contains(u'-'))
        sign = u'-';
    else if (T.contains(u'+'))
        sign = u'+';
    else
        return 0.0;
    // The four characters after the sign are hours then minutes: "0200" gives 2 hours and 0
    // minutes.
    const QString zone = T.mid(T.indexOf(sign) + 1, 4).trimmed();
    bool hoursOk = false;
    bool minutesOk = false;
    const int hours = zone.left(zone.size() - 2).toInt(&hoursOk);
    const int minutes = zone.right(2).toInt(&minutesOk);
    if (zone.size() < 2 || !hoursOk || !minutesOk || !QTime::isValid(hours, minutes, 0))
        return 0.0;
    const double zoneOffset = (hours * 60 + minutes) / 1440.0;
    const double nineHours = 9.0 / 24.0;
    // The result is added to the parsed time: "+0200" gives 9/24 - 2/24 = 7/24 day, "-0500" gives
    // 9/24 + 5/24 = 14/24 day, and "+0900" gives 0.
    return sign == u'-' ? nineHours + zoneOffset : nineHours - zoneOffset;
}

} // namespace

QString TMailUtils::GetMailAddress(const QString &S)
{
    // Wrapped in one group so that the whole match is group 1.
    static const QString pattern = QStringLiteral(
        "(([0-9A-Za-z_!#\\$%&*+\\-\\/=\\?^_{\\|}\\~\\.]+|\"[0-9A-Za-z_!#\\$%&*+\\-\\/=\\?^_{\\|}\\~\\.]+\")"
        "@[0-9A-Za-z][0-9a-zA-Z_\\.-]*)");
    // Lines are searched one by one, so an address never matches across a line break, and the
    // first line with a match wins.
    for (const QString &line : SplitLines(S)) {
        const QString found = TRegexUtility::GetRegexText(line, pattern);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

void TMailUtils::GetMailAddressAll(const QString &S, QStringList &List)
{
    QString rest = S;
    for (;;) {
        const QString address = GetMailAddress(rest);
        if (address.isEmpty())
            return;
        // Duplicates are skipped ignoring case, and addresses already in List are kept.
        if (!List.contains(address, Qt::CaseInsensitive))
            List << address;
        // The search resumes after the found address, so each pass finds the next one.
        rest = rest.mid(rest.indexOf(address) + address.size());
    }
}

QStringList TMailUtils::ToBodyStringArray(const QStringList &Strings)
{
    QStringList lines;
    lines.reserve(Strings.size());
    for (const QString &line : Strings)
        lines << MecsMappingFix_JISX0208ToUnicode(line);
    return lines;
}

QString TMailUtils::GetMailName(const QString &S)
{
    const QString address = GetMailAddress(S);
    if (address.isEmpty())
        return {};
    const qsizetype at = S.indexOf(address);
    // The character right before the address is dropped, usually the '<' of "Name <address>", and
    // the rest is trimmed and unquoted. A name in parentheses after the address is the fallback.
    QString name = TrimControls(S.left(qMax<qsizetype>(at - 1, 0)));
    if (!name.isEmpty()) {
        if (name.endsWith(u'<'))
            name = TrimControls(name.chopped(1));
        if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
            name = name.mid(1, name.size() - 2);
        if (!name.isEmpty())
            return name;
    }
    const QString after = TrimControls(S.mid(at + address.size()));
    // The size check of more than 2 requires at least one character inside the parentheses.
    if (after.size() > 2 && after.startsWith(u'(') && after.endsWith(u')'))
        return after.mid(1, after.size() - 2);
    return {};
}

TDateTime TMailUtils::ConvertDateTime(const QString &S)
{
    if (S.isEmpty())
        return TDateTime();
    return TDateUtility::ConvertDateTime(S);
}

bool TMailUtils::IsMailAddress(const QString &S)
{
    static const QString localChars = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_!#$%&*+-/=?^_{|}~.");
    static const QString domainChars = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_.-");
    if (TrimControls(S).isEmpty())
        return false;
    const qsizetype at = S.indexOf(u'@');
    // The first '@' must have text on both sides; any second '@' then fails the domain's character
    // check.
    if (at <= 0 || at == S.size() - 1)
        return false;
    const QStringView local = QStringView(S).left(at);
    const QStringView domain = QStringView(S).mid(at + 1);
    if (TrimControls(local.toString()).isEmpty() || TrimControls(domain.toString()).isEmpty())
        return false;
    return AllCharsIn(local, localChars) && AllCharsIn(domain, domainChars);
}

QString TMailUtils::GenerateMessageId(const QString &MailAddress, int SequenceNumber, TDateTime DateTime)
{
    const QString address = ParseAddressText(MailAddress).Address;
    const qsizetype at = address.lastIndexOf(u'@');
    const QString userName = at < 0 ? address : address.left(at);
    const QString domain = at < 0 ? QString() : address.mid(at + 1);
    // Builds a 17-digit stamp down to milliseconds, then the sequence as at least four upper-case
    // hex digits, then the user part in Base64. For the sequence, 26 gives 001A, and a negative
    // number cast to quint32 gives eight digits.
    const QString stamp = DateTime.ToDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    const QString sequence =
        QStringLiteral("%1").arg(static_cast<quint32>(SequenceNumber), 4, 16, QLatin1Char('0')).toUpper();
    const QString encodedUser = QString::fromLatin1(TBase64::Encode(RawByteString(userName.toUtf8()), false).bytes);
    return u'<' + stamp + u'.' + sequence + u'.' + encodedUser + u'@' + domain + u'>';
}

TDateTime TMailUtils::ConvertDateTime_RFC2822(const QString &S)
{
    // The well-formed form is tried first; only when it fails is the text taken apart at blanks
    // below.
    if (const auto wellFormed = ParseWellFormedDate(S))
        return *wellFormed;
    if (S.isEmpty())
        throw EConvertError(ConvertError(S));

    QString t = S;
    // A weekday before a comma is dropped.
    if (const qsizetype comma = t.indexOf(u','); comma >= 0)
        t = TrimControls(t.mid(comma + 1));
    auto [token, rest] = SplitAtBlank(t);
    token = token.toUpper();

    QString day;
    QString month;
    const auto monthIndex = [](const QString &name) {
        for (size_t i = 0; i < MonthNames.size(); ++i)
            if (name.compare(QLatin1String(MonthNames[i]), Qt::CaseInsensitive) == 0)
                return static_cast<int>(i) + 1;
        return 0;
    };
    // The first token is either the month, as in "Jul 1 ...", or the day, as in "1 Jul ...". In
    // the second case, month names in the rest are replaced by their numbers, so Jul becomes 7.
    if (const int number = monthIndex(token)) {
        month = QString::number(number);
        std::tie(day, t) = SplitAtBlank(rest);
    } else {
        day = token;
        t = rest;
        for (size_t i = 0; i < MonthNames.size(); ++i) {
            const qsizetype found = t.indexOf(QLatin1String(MonthNames[i]), 0, Qt::CaseInsensitive);
            if (found >= 0)
                t.replace(found, 3, QString::number(i + 1));
        }
        std::tie(month, t) = SplitAtBlank(t);
    }
    QString year;
    std::tie(year, t) = SplitAtBlank(t);
    // t still holds the time and the zone after it, which OffsetToJst reads. For "10:52:37 +0200",
    // the time is "10:52:37" and the offset is 7/24 day.
    const QString time = SplitAtBlank(t).first;

    try {
        // Any conversion failure is raised again, with the whole original text in the message.
        const TDateTime local = ConvertDateTime(QStringLiteral("%1/%2/%3 %4").arg(year, month, day, time));
        return TDateTime(local.Value() + OffsetToJst(t));
    } catch (const EConvertError &) {
        throw EConvertError(ConvertError(S));
    }
}

QString TMailUtils::DateToStrRFC2822(TDateTime DateTime)
{
    static const std::array<const char *, 7> dayNames = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    const QDateTime value = DateTime.ToDateTime();
    const QDate date = value.date();
    // dayOfWeek runs from 1 for Monday, matching dayNames. The zone is written as +0900 whatever
    // the value holds.
    return QStringLiteral("%1, %2 %3 %4 +0900 (JST)")
        .arg(QLatin1String(dayNames[date.dayOfWeek() - 1]))
        .arg(date.day())
        .arg(QLatin1String(MonthNames[date.month() - 1]), value.toString(QStringLiteral("yyyy HH:mm:ss")));
}

QString TMailUtils::B64HeaderEncode(const QString &S, int CodePage)
{
    static const QRegularExpression plain(QStringLiteral("^[0-9a-zA-Z\\_\\-\\=\\?]*$"));
    if (S.isEmpty())
        return {};
    // Text made only of letters, digits and _ - = ? goes out unencoded.
    if (plain.match(S).hasMatch())
        return S;

    const auto cp = static_cast<unsigned short>(CodePage);
    const auto encode = [cp](const QString &text) {
        return QString::fromLatin1(TBase64::Encode(TStringUtils::UnicodeToAnsi(text, cp), true).bytes);
    };
    // Each word starts with =?CHARSET?B?, using the code page's charset in upper case. After the
    // first word the prefix gains a leading blank, so once joined with CR LF the later words
    // become folded continuation lines.
    QString prefix = QStringLiteral("=?%1?B?").arg(TCodePage::CodePageToCharset(cp).toUpper());
    QStringList words;
    const auto close = [&](const QString &word) {
        words << prefix + word + QStringLiteral("?=");
        if (words.size() == 1)
            prefix = u' ' + prefix; // later words fold onto lines of their own
    };

    QString chunk;
    QString word;
    for (qsizetype i = 0; i < S.size();) {
        // A surrogate pair is one character: splitting it would lose it.
        const qsizetype length = S[i].isHighSurrogate() && i + 1 < S.size() && S[i + 1].isLowSurrogate() ? 2 : 1;
        const QString c = S.mid(i, length);
        i += length;
        const QString longer = chunk + c;
        // The whole chunk is re-encoded with each added character, so a word grows one character
        // at a time and a multi-byte character is never split between words. The size counts the
        // CR LF that Encode adds after a 76th character, so a 76-character encoding is over the
        // limit and the longest kept word has 72.
        const QString encoded = encode(longer);
        if (encoded.size() <= 76) {
            chunk = longer;
            word = encoded;
        } else {
            close(word);
            chunk = c;
            word = encode(c);
        }
    }
    if (!word.isEmpty())
        close(word);
    return words.join(QStringLiteral("\r\n"));
}

QString TMailUtils::ConvertJis(const QString &Str)
{
    return MecsMappingFix_UnicodeToJISX0208(Str);
}

QString TMailUtils::ConvertCharSet(const QString &Str, int CodePage)
{
    return CodePage == 50220 ? ConvertJis(Str) : Str;
}

void TMailUtils::EncodeIdMessage(TMailMessage &IdMessage)
{
    int cp = TCodePage::GetInstance()->GetCodePage(IdMessage.CharSet);
    // A result of 65535 from GetCodePage is replaced with 65001 before encoding.
    if (cp == 65535)
        cp = 65001;
    const auto encodeNames = [cp](std::vector<TMailMessageAddress> &items) {
        for (TMailMessageAddress &item : items)
            item.Name = B64HeaderEncode(item.Name, cp);
    };
    IdMessage.From.Name = B64HeaderEncode(IdMessage.From.Name, cp);
    encodeNames(IdMessage.Recipients);
    encodeNames(IdMessage.CCList);
    encodeNames(IdMessage.BccList);
    IdMessage.Subject = B64HeaderEncode(IdMessage.Subject, cp);
    // Only code page 50220 changes bodies, through the JIS X 0208 mapping; other code pages leave
    // them as they are.
    IdMessage.Body = ConvertCharSet(IdMessage.Body, cp);
    for (TMailMessagePart &part : IdMessage.MessageParts) {
        // Text parts take the message's CharSet, while attachment parts only get their file name
        // encoded.
        if (part.Kind == TMailMessagePart::TKind::Text) {
            part.CharSet = IdMessage.CharSet;
            part.Body = ConvertCharSet(part.Body, cp);
        } else if (part.Kind == TMailMessagePart::TKind::AttachmentFile)
            part.FileName = B64HeaderEncode(part.FileName, cp);
    }
}

QString MailDataAttached::GetFileContentType(const QString &FileName)
{
    struct TEntry
    {
        const char *type;
        std::initializer_list<const char *> extensions;
    };
    static const TEntry table[] = {
        {"text/plain", {".txt"}},
        {"text/csv", {".csv"}},
        {"text/xml", {".xml"}},
        {"text/html", {".htm", ".html"}},
        {"image/gif", {".gif"}},
        {"image/jpeg", {".jpg", ".jpeg"}},
        {"image/png", {".png"}},
        {"image/tiff", {".tif", ".tiff"}},
        {"image/x-bmp", {".bmp"}},
        {"application/postscript", {".ps", ".eps", ".epsf", ".ai"}},
        {"application/zip", {".zip"}},
        {"application/x-lzh", {".lzh"}},
        {"application/x-tar", {".tar", ".gzip"}},
        {"application/mac-compactpro", {".cpt"}},
        {"application/msword", {".doc"}},
        {"application/vnd.ms-excel", {".xls"}},
        {"application/vnd.ms-powerpoint", {".ppt"}},
        {"application/rtf", {".rtf"}},
        {"application/pdf", {".pdf"}},
        {"application/css", {".css"}},
        {"audio/basic", {".au"}},
        {"audio/x-pn-realaudio-plugin", {".rpm"}},
        {"application/x-director", {".swa"}},
        {"audio/mpeg", {".mp3"}},
        {"audio/mp4", {".mp4"}},
        {"audio/x-wav", {".wav"}},
        {"audio/midi", {".midi"}},
        {"video/x-msvideo", {".avi"}},
        {"video/mpeg", {".mpeg", ".mpg"}},
        {"video/x-ms-wmv", {".wmv"}},
        {"application/x-shockwave-flash", {".flash"}},
        {"application/x-smaf", {".mmf", ".smaf"}},
        {"text/x-hdml", {".hdml"}},
        {"video/3gpp2", {".3gpp2", ".3g2", ".amc"}},
        {"application/x-kjx", {".kjx"}},
        {"video/3gpp", {".3gpp", ".3gp", ".amr", ".asf"}},
        {"application/x-jam", {".jam"}},
        {"application/java-archive", {".jar"}},
        {"text/vnd.sun.j2me.app-descriptor", {".jad"}},
    };
    // The extension of the name itself, not of a folder in the path.
    const qsizetype slash = qMax(FileName.lastIndexOf(u'/'), FileName.lastIndexOf(u'\\'));
    const qsizetype dot = FileName.lastIndexOf(u'.');
    // The last dot must come after the last '/' or '\', so a dot in a folder name does not count.
    // The extension is lower-cased, and ".tar.gz" ends in ".gz", which is not listed, so it gets
    // application/octet-stream.
    if (dot > slash) {
        const QString extension = FileName.mid(dot).toLower();
        for (const TEntry &entry : table)
            for (const char *e : entry.extensions)
                if (extension == QLatin1String(e))
                    return QString::fromLatin1(entry.type);
    }
    return QStringLiteral("application/octet-stream");
}

} // namespace EMail
