/*
 * Tests TReviewHtml, a set of named HTML templates kept with an ordered key list. The tests cover
 * saving to and loading from an INI section, the loading rules for unlisted, duplicate and absent
 * keys, section names, lookups, and reading whole template files in several encodings. The round
 * trip runs SaveToIni into a TIniFile, compares its text exactly, and then runs LoadFromIni on a
 * section name spelled in another case. The last test sets the shared template folder to the
 * source tree, loads the defaults for both review kinds, and then sets the folder back to empty so
 * later tests do not pick it up.
 */
#include "engine/TReviewHtml.h"
#include "platform/Exceptions.h"
#include "platform/TIniFile.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Key names shared by several tests; 全体 is the key looked up in the file-encoding test and the
// default-template test.
const QString Whole = QStringLiteral(u"全体");
const QString Repeat = QStringLiteral(u"繰り返し");

TEST(ReviewHtml, SectionLayoutAndRoundTrip)
{
    TReviewHtml html;
    // Repeat is listed before Whole so the saved __KEY__ line shows the listed order kept, while
    // the template lines below it come out sorted.
    html.Keys = {Repeat, Whole, QStringLiteral("q")};
    html.Templates[Whole] = QStringLiteral("a\r\nb c\r\n");
    // An empty template is saved as a bare "key=" and must load back as an empty string, not as
    // one empty line.
    html.Templates[Repeat] = QString();
    // Each line of a template becomes one comma-separated cell, and inner quotes are doubled. This
    // value has no break after "x", yet after loading it ends in CRLF, and its LF breaks come back
    // as CRLF.
    html.Templates[QStringLiteral("q")] = QStringLiteral("say \"hi\"\n\nx"); // no break at the end
    // A single empty line saves as a quoted empty cell, so it stays distinct from an empty
    // template. Because the key is missing from Keys, it is written to the section but is not read
    // back.
    html.Templates[QStringLiteral("empty line")] = QStringLiteral("\r\n");

    TIniFile ini;
    html.SaveToIni(&ini, QStringLiteral("S"));
    // "__KEY__" keeps the listed order; the templates follow in code-unit order.
    EXPECT_EQ(ini.GetText(), QStringLiteral(u"[S]\r\n"
                                            u"__KEY__=繰り返し,全体,q\r\n"
                                            u"empty line=\"\"\r\n"
                                            u"q=\"say \"\"hi\"\"\",,x\r\n"
                                            u"全体=a,\"b c\"\r\n"
                                            u"繰り返し=\r\n"
                                            u"\r\n"));

    TReviewHtml loaded;
    // A stale key set before loading must be replaced by the file's keys, not merged with them.
    loaded.Keys = {QStringLiteral("old")};
    // Lowercase "s" is expected to find the section [S], so the section lookup ignores case.
    loaded.LoadFromIni(&ini, QStringLiteral("s"));
    EXPECT_EQ(loaded.Keys, html.Keys);
    ASSERT_EQ(loaded.Templates.size(), 3u); // "empty line" is not listed
    EXPECT_EQ(loaded.Templates[Whole], QStringLiteral("a\r\nb c\r\n"));
    EXPECT_EQ(loaded.Templates[Repeat], QString());
    EXPECT_EQ(loaded.Templates[QStringLiteral("q")], QStringLiteral("say \"hi\"\r\n\r\nx\r\n"));
}

TEST(ReviewHtml, LoadingRules)
{
    TIniFile ini;
    // Section NoKeys holds a template but no __KEY__ line. Section Twice lists "a" twice and names
    // a key that has no line of its own.
    ini.SetText(QStringLiteral("[NoKeys]\r\na=x\r\n"
                               "[Twice]\r\n__KEY__=a,a,missing\r\na=\"\"\r\n"));
    TReviewHtml html;
    // Without a __KEY__ line nothing is loaded, even though the section holds a=x.
    html.LoadFromIni(&ini, QStringLiteral("NoKeys"));
    EXPECT_TRUE(html.Keys.empty());
    EXPECT_TRUE(html.Templates.empty());

    html.LoadFromIni(&ini, QStringLiteral("Twice"));
    // The duplicate stays in Keys, giving three entries, while Templates holds two distinct names.
    // A listed key without a line loads as an empty template.
    EXPECT_EQ(html.Keys.size(), 3u);
    ASSERT_EQ(html.Templates.size(), 2u);
    // A quoted empty cell loads as one empty line, that is "\r\n".
    EXPECT_EQ(html.Templates[QStringLiteral("a")], QStringLiteral("\r\n"));
    EXPECT_EQ(html.Templates[QStringLiteral("missing")], QString());

    // Loading a section that does not exist clears the keys from the earlier load.
    html.LoadFromIni(&ini, QStringLiteral("Absent"));
    EXPECT_TRUE(html.Keys.empty());
}

TEST(ReviewHtml, NamesAndValues)
{
    // Section names append the kind's number. The unknown kind 5 gets -1, the same value ToInt
    // gives for an unknown kind in the records test.
    EXPECT_EQ(TReviewHtml::GetSectionName(TReviewType::Shop), QStringLiteral("ReviewHtml0"));
    EXPECT_EQ(TReviewHtml::GetSectionName(TReviewType::Product), QStringLiteral("ReviewHtml1"));
    EXPECT_EQ(TReviewHtml::GetSectionName(static_cast<TReviewType::TType>(5)), QStringLiteral("ReviewHtml-1"));
    const std::map<QString, QString> templates{{QStringLiteral("k"), QStringLiteral("v")}};
    EXPECT_EQ(TReviewHtml::GetValue(templates, QStringLiteral("k")), QStringLiteral("v"));
    // Lookup is case-sensitive, and a missing key gives an empty string rather than an error.
    EXPECT_EQ(TReviewHtml::GetValue(templates, QStringLiteral("K")), QString());
    // LoadDefault throws for a kind value other than Shop or Product.
    EXPECT_THROW(TReviewHtml::LoadDefault(static_cast<TReviewType::TType>(2)), Exception);
}

TEST(ReviewHtml, TemplateFileEncodings)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The same file text is written in each encoding below. Product reads section ReviewHtml1, so
    // every case must yield exactly one key with this value, which gains a trailing CRLF on load.
    const QString text = QStringLiteral(u"[ReviewHtml1]\r\n__KEY__=全体\r\n全体=<p>ｶﾀｶﾅ①</p>\r\n");
    const QString expected = QStringLiteral(u"<p>ｶﾀｶﾅ①</p>\r\n");
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // The UTF-16 copies are built by hand after a byte-order mark, one code unit per character,
    // with the byte order swapped between the two. This works because every character in the text
    // fits in a single code unit.
    QByteArray utf16le("\xFF\xFE");
    QByteArray utf16be("\xFE\xFF");
    for (QChar c : text) {
        utf16le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        utf16be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    // Shift_JIS bytes of the same file, as a Japanese editor saves it.
    const QByteArray sjis = QByteArray("[ReviewHtml1]\r\n__KEY__=\x91\x53\x91\xCC\r\n\x91\x53\x91\xCC=<p>") +
                            QByteArray("\xB6\xC0\xB6\xC5\x87\x40</p>\r\n");
    // The UTF-8 copy starts with its byte-order mark. The cp932 copy carries no mark, yet it must
    // load to the same text.
    const Case cases[] = {{"utf8", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
                          {"utf16le", utf16le},
                          {"utf16be", utf16be},
                          {"cp932", sjis}};
    for (const Case &c : cases) {
        const QString path = dir.filePath(QLatin1String(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        const TReviewHtml html = TReviewHtml::LoadFromFile(path, TReviewType::Product);
        ASSERT_EQ(html.Keys.size(), 1u) << c.name;
        EXPECT_EQ(html.Templates.at(Whole), expected) << c.name;
        // Shop looks for section ReviewHtml0, which this file lacks, so it gets an empty set
        // rather than an error.
        EXPECT_TRUE(TReviewHtml::LoadFromFile(path, TReviewType::Shop).Keys.empty()) << c.name;
    }
    // A missing file and an empty path both give an empty set. This differs from a file that opens
    // but fails to read, which throws in the next test.
    EXPECT_TRUE(TReviewHtml::LoadFromFile(dir.filePath(QStringLiteral("missing.ini")), TReviewType::Shop).Keys.empty());
    EXPECT_TRUE(TReviewHtml::LoadFromFile(QString(), TReviewType::Shop).Keys.empty());
}

TEST(ReviewHtml, ATemplateFileWhoseReadFailsRaisesNamingIt)
{
    // Read as an empty set, the editor's import would silently replace the
    // templates by nothing. This file opens, then fails at the first read
    // (nothing is mapped at address 0).
    const QString path = QStringLiteral("/proc/self/mem");
    try {
        TReviewHtml::LoadFromFile(path, TReviewType::Shop);
        ADD_FAILURE() << "no error";
    } catch (const EFOpenError &e) {
        // The message must begin with the read-failure text that names the path; the reason
        // follows after the colon.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("ファイル %1 を読み込めません: ").arg(path)))
            << e.Message().toStdString();
    }
}

TEST(ReviewHtml, DefaultTemplatesHoldEveryKeyTheMakersRead)
{
    // LoadDefault reads the folder from shared state set here. It is cleared right after both
    // loads so that other tests run without it.
    TReviewHtml::SetTemplateFolder(TestSupport::SourceDir() + QStringLiteral("/template"));
    const TReviewHtml shop = TReviewHtml::LoadDefault(TReviewType::Shop);
    const TReviewHtml product = TReviewHtml::LoadDefault(TReviewType::Product);
    TReviewHtml::SetTemplateFolder(QString());

    // Keys that both default files must hold. The shop-only and product-only lists below hold the
    // keys that each kind needs in addition.
    const std::vector<const char16_t *> both{u"全体",
                                             u"繰り返し",
                                             u"ナビゲート 前へのリンク",
                                             u"ナビゲート 次へのリンク",
                                             u"ナビゲート 前後のページの表示",
                                             u"ナビゲート 区切り文字",
                                             u"ナビゲート 前のページがあるときの表示",
                                             u"ナビゲート 次のページがあるときの表示",
                                             u"ナビゲート 現在のページの表示",
                                             u"レビュー星あり",
                                             u"レビュー星なし",
                                             u"購入者情報あり",
                                             u"購入者情報なし",
                                             u"購入あり",
                                             u"購入なし",
                                             u"購入者番付(大関)",
                                             u"購入者番付(横綱)",
                                             u"購入者番付(関脇)",
                                             u"購入者番付(なし)"};
    const std::vector<const char16_t *> shopOnly{u"商品レビューあり", u"商品レビューなし"};
    const std::vector<const char16_t *> productOnly{u"レビューのタイトルあり",
                                                    u"レビューのタイトルなし",
                                                    u"使いみちあり",
                                                    u"使いみちなし",
                                                    u"使う人あり",
                                                    u"使う人なし",
                                                    u"購入した回数あり",
                                                    u"購入した回数なし"};
    // For a map, count is 0 or 1, so this checks that the key is present; the key is printed when
    // it is missing.
    const auto expectKeys = [](const TReviewHtml &html, const std::vector<const char16_t *> &keys) {
        for (const char16_t *key : keys)
            EXPECT_EQ(html.Templates.count(QString::fromUtf16(key)), 1u) << QString::fromUtf16(key).toStdString();
    };
    expectKeys(shop, both);
    expectKeys(shop, shopOnly);
    expectKeys(product, both);
    expectKeys(product, productOnly);
    // Loading creates templates only for listed keys, and a duplicate key shrinks Templates. Equal
    // sizes therefore show that neither default file lists a key twice.
    EXPECT_EQ(shop.Keys.size(), shop.Templates.size());
    EXPECT_EQ(product.Keys.size(), product.Templates.size());
    // Each kind's 全体 template must link its own stylesheet.
    EXPECT_TRUE(shop.Templates.at(QStringLiteral(u"全体")).contains(QStringLiteral("href=\"shop.css\"")));
    EXPECT_TRUE(product.Templates.at(QStringLiteral(u"全体")).contains(QStringLiteral("href=\"product.css\"")));
}

} // namespace
