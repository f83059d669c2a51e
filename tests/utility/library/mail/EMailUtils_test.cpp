/*
 * Tests the TMailUtils helpers used to compose mail. They cover finding, naming and validating
 * addresses in free text; reading and writing dates; building message ids; Base64 header words;
 * the ISO-2022-JP character mapping; preparing a whole TMailMessage with EncodeIdMessage; and
 * choosing an attachment's MIME type by extension. DecodeWords reverses B64HeaderEncode so folded
 * headers can be compared by their text. Date results are compared as TDateTime values within a
 * tolerance of 1e-9.
 */
#include "utility/library/mail/EMail.h"

#include "utility/library/mail/Base64.h"
#include "utility/text/Utility.Common.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace EMail;
using Utility::Common::TStringUtils;

namespace {

// The text an encoded-word header holds, decoded word by word.
QString DecodeWords(const QString &Header, unsigned short CodePage)
{
    // Matches each =?charset?B?text?= word; only capture 2, the Base64 text, is used, and the
    // caller's CodePage replaces the charset name.
    static const QRegularExpression word(QStringLiteral("=\\?([^?]+)\\?B\\?([^?]*)\\?="));
    QString text;
    for (auto it = word.globalMatch(Header); it.hasNext();) {
        const auto m = it.next();
        // Base64 text is ASCII, so toLatin1 loses nothing. The words are decoded separately and
        // their texts joined.
        text += TStringUtils::ToUnicode(TBase64::Decode(RawByteString(m.captured(2).toLatin1())), CodePage);
    }
    return text;
}

TDateTime At(int y, int mo, int d, int h, int mi, int s)
{
    return TDateTime::Encode(y, mo, d, h, mi, s);
}

} // namespace

// ---- Addresses in free text ----

TEST(EMailUtils, GetMailAddressFindsTheFirstAddressLineByLine)
{
    struct Case
    {
        const char *text;
        const char *address;
    };
    // The first address in text order wins, across CR LF and a lone CR. A quoted local part keeps
    // its quotes. An address with no local part, one whose domain starts with a hyphen, and one
    // whose local part is in non-ASCII letters are all not found.
    const Case cases[] = {
        {"no address here", ""},
        {"", ""},
        {"first line\r\nwrite to Taro <taro.y+shop@mail.example.jp> today", "taro.y+shop@mail.example.jp"},
        {"a@b.c and d@e.f", "a@b.c"},
        {"\"quoted!\"@example.jp", "\"quoted!\"@example.jp"},
        {"@example.jp then x@-bad", ""},
        {"日本語 山田@example.jp", ""},
        {"line\rsecond x_y@host-1.example", "x_y@host-1.example"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TMailUtils::GetMailAddress(QString::fromUtf8(c.text)), QString::fromUtf8(c.address)) << c.text;
}

TEST(EMailUtils, GetMailAddressAllAddsEachAddressOnce)
{
    QStringList list{QStringLiteral("kept@example.jp")};
    TMailUtils::GetMailAddressAll(
        QStringLiteral("a@example.jp, B <b@example.jp>\nA@EXAMPLE.JP again, kept@example.jp and c@example.jp"), list);
    EXPECT_EQ(list, QStringList({"kept@example.jp", "a@example.jp", "b@example.jp", "c@example.jp"}));
}

TEST(EMailUtils, GetMailNameTakesTheNameBesideTheFirstAddress)
{
    struct Case
    {
        const char *text;
        const char *name;
    };
    // A name is taken from text before <address>, with surrounding blanks and quotes removed, or
    // from parentheses after it. Bare text after the address, empty parentheses and a bracketed
    // address alone give no name.
    const Case cases[] = {
        {"taro@example.jp", ""},
        {"no address", ""},
        {"Taro Yamada <taro@example.jp>", "Taro Yamada"},
        {"  \"山田 太郎\" <taro@example.jp>", "山田 太郎"},
        {"taro@example.jp (Taro)", "Taro"},
        {"taro@example.jp ()", ""},
        {"taro@example.jp Taro", ""},
        {"<taro@example.jp>", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TMailUtils::GetMailName(QString::fromUtf8(c.text)), QString::fromUtf8(c.name)) << c.text;
}

TEST(EMailUtils, IsMailAddressAcceptsOnlyOnePlainAddress)
{
    struct Case
    {
        const char *text;
        bool valid;
    };
    // Only a single ASCII address with nothing around it passes. Case is ignored; blanks at either
    // end, a second @, a comma, or non-ASCII letters in either part fail.
    const Case cases[] = {
        {"taro@example.jp", true},
        {"t.a-r_o+1@mail-2.example.jp", true},
        {"TARO@EXAMPLE.JP", true},
        {"@example.jp", false},
        {"taro@", false},
        {" taro@example.jp", false},
        {"taro@example.jp ", false},
        {"taro@ex@ample.jp", false},
        {"ta,ro@example.jp", false},
        {"tarö@example.jp", false},
        {"taro@exämple.jp", false},
        {"", false},
        {"   ", false},
        {"taro", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TMailUtils::IsMailAddress(QString::fromUtf8(c.text)), c.valid) << c.text;
}

// ---- Dates ----

TEST(EMailUtils, ConvertDateTimeOfNothingIsTheZeroDate)
{
    // Empty input gives the zero date rather than an error, the slash form is read as it stands,
    // and unreadable text raises EConvertError.
    EXPECT_TRUE(TMailUtils::ConvertDateTime(QString()).IsZero());
    EXPECT_EQ(TMailUtils::ConvertDateTime(QStringLiteral("2015/01/05 08:09:10")), At(2015, 1, 5, 8, 9, 10));
    EXPECT_THROW(TMailUtils::ConvertDateTime(QStringLiteral("soon")), EConvertError);
}

TEST(EMailUtils, ConvertDateTimeRfc2822ReadsAWellFormedDateInLocalTime)
{
    // All three texts name one instant in different zones: 17:09 at +0900 and 00:09 at -0800 are
    // both 08:09 UTC. So each must equal that UTC time converted to local time.
    const QDateTime utc(QDate(2015, 1, 5), QTime(8, 9, 10), Qt::UTC);
    const TDateTime expected = TDateTime::FromDateTime(utc.toLocalTime());
    for (const char *text :
         {"Mon, 5 Jan 2015 08:09:10 +0000", "Mon, 05 Jan 2015 17:09:10 +0900 (JST)", "5 Jan 2015 00:09:10 -0800"})
        EXPECT_NEAR(TMailUtils::ConvertDateTime_RFC2822(QString::fromLatin1(text)).Value(), expected.Value(), 1e-9)
            << text;
}

TEST(EMailUtils, ConvertDateTimeRfc2822ReadsNamedZonesAndTwoDigitYears)
{
    struct Case
    {
        const char *text;
        QDateTime utc;
    };
    const auto utc = [](int y, int mo, int d, int h, int mi) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, 10), Qt::UTC);
    };
    // The named zones used are EST -5, EDT -4, CST -6, MDT -6 and PST -8 hours. Two-digit years 00
    // to 49 become 20xx and 50 to 99 become 19xx, so +0900 on 31 Dec 99 moves back to 23:09 UTC on
    // 30 Dec 1999.
    const Case cases[] = {
        {"Mon, 5 Jan 2015 08:09:10 GMT", utc(2015, 1, 5, 8, 9)},
        {"Mon, 5 Jan 2015 08:09:10 UT", utc(2015, 1, 5, 8, 9)},
        {"Mon, 5 Jan 2015 08:09:10 UTC", utc(2015, 1, 5, 8, 9)},
        {"Mon, 5 Jan 2015 08:09:10 EST", utc(2015, 1, 5, 13, 9)},
        {"Mon, 5 Jan 2015 08:09:10 EDT", utc(2015, 1, 5, 12, 9)},
        {"Mon, 5 Jan 2015 08:09:10 CST", utc(2015, 1, 5, 14, 9)},
        {"Mon, 5 Jan 2015 08:09:10 MDT", utc(2015, 1, 5, 14, 9)},
        {"Mon, 5 Jan 2015 08:09:10 PST", utc(2015, 1, 5, 16, 9)},
        {"Mon, 5 Jan 15 08:09:10 GMT", utc(2015, 1, 5, 8, 9)},
        {"Sat, 1 Jan 00 08:09:10 +0000", utc(2000, 1, 1, 8, 9)},
        {"Wed, 31 Dec 49 08:09:10 +0000", utc(2049, 12, 31, 8, 9)},
        {"Sun, 1 Jan 50 08:09:10 +0000", utc(1950, 1, 1, 8, 9)},
        {"Thu, 31 Dec 99 08:09:10 +0900", utc(1999, 12, 30, 23, 9)},
        {"5 Jan 2015 08:09:10 GMT (comment)", utc(2015, 1, 5, 8, 9)},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(TMailUtils::ConvertDateTime_RFC2822(QString::fromLatin1(c.text)).Value(),
                    TDateTime::FromDateTime(c.utc.toLocalTime()).Value(), 1e-9)
            << c.text;
}

TEST(EMailUtils, ConvertDateTimeRfc2822ReadsLooseDatesInJapanTime)
{
    struct Case
    {
        const char *text;
        TDateTime expected;
    };
    // These results are compared directly with At, in Japan time. For example, 08:09:10 at +0530
    // is 02:39:10 UTC, which is 11:39:10 at +0900; -0800 pushes the time to 01:09:10 on the next
    // day. With no numeric zone or with GMT, the time is kept as written.
    const Case cases[] = {
        // Month before day, which a strict reader refuses.
        {"Mon, Jan 5 2015 08:09:10 +0530", At(2015, 1, 5, 11, 39, 10)},
        {"Jan 5 2015 08:09:10 -0800", At(2015, 1, 6, 1, 9, 10)},
        {"Mon, Jan 5 2015 08:09:10", At(2015, 1, 5, 8, 9, 10)},
        {"Mon, Jan 5 2015 08:09:10 GMT", At(2015, 1, 5, 8, 9, 10)},
        // A zone that is no time of day leaves the time as it is.
        {"Jan 5 2015 08:09:10 +2599", At(2015, 1, 5, 8, 9, 10)},
        // Day first, with a month in capitals and a two-digit year.
        {"Mon, 5 JAN 2015 08:09:10 +0900 extra", At(2015, 1, 5, 8, 9, 10)},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(TMailUtils::ConvertDateTime_RFC2822(QString::fromLatin1(c.text)).Value(), c.expected.Value(), 1e-9)
            << c.text;
}

TEST(EMailUtils, ConvertDateTimeRfc2822RaisesE0313ForNoDate)
{
    // An empty text, text with no date, and an unknown month name all raise, and the message
    // quotes the input.
    for (const char *text : {"", "not a date at all", "Mon, Foo 99 2015 08:09:10"}) {
        try {
            TMailUtils::ConvertDateTime_RFC2822(QString::fromUtf8(text));
            ADD_FAILURE() << text;
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("E0313:\"%1\" は日付または時刻ではありません").arg(text));
        }
    }
}

TEST(EMailUtils, DateToStrRfc2822WritesTheValueWithTheJapanZone)
{
    // The value is written without conversion, with +0900 (JST) appended, and the weekday follows
    // from the date.
    EXPECT_EQ(TMailUtils::DateToStrRFC2822(At(2015, 1, 5, 8, 9, 10)),
              QStringLiteral("Mon, 5 Jan 2015 08:09:10 +0900 (JST)"));
    EXPECT_EQ(TMailUtils::DateToStrRFC2822(At(2016, 12, 25, 23, 0, 5)),
              QStringLiteral("Sun, 25 Dec 2016 23:00:05 +0900 (JST)"));
}

// ---- Message ids ----

TEST(EMailUtils, GenerateMessageIdJoinsTimeSequenceUserAndDomain)
{
    const TDateTime when = TDateTime::Encode(2015, 1, 5, 8, 9, 10, 123);
    // The id joins the time to the millisecond, the sequence in upper-case hex padded to four
    // digits (42 gives 002A; 70000 gives 11170, not cut), and the Base64 of the local part, then @
    // and the domain. A display name around the address is ignored.
    EXPECT_EQ(TMailUtils::GenerateMessageId(QStringLiteral("taro@example.jp"), 42, when),
              QStringLiteral("<20150105080910123.002A.dGFybw==@example.jp>"));
    EXPECT_EQ(TMailUtils::GenerateMessageId(QStringLiteral("Taro <taro@example.jp>"), 70000, when),
              QStringLiteral("<20150105080910123.11170.dGFybw==@example.jp>"));
    // The user part travels as UTF-8.
    EXPECT_EQ(TMailUtils::GenerateMessageId(QStringLiteral("山田@example.jp"), 0, when),
              QStringLiteral("<20150105080910123.0000.5bGx55Sw@example.jp>"));
}

// ---- Encoded header words ----

TEST(EMailUtils, B64HeaderEncodeLeavesPlainWordsAndEncodesTheRest)
{
    // Empty stays empty, and a single word of letters, digits, _, -, = and ? stays plain. An ASCII
    // text with a blank is encoded whole, as one word.
    EXPECT_EQ(TMailUtils::B64HeaderEncode(QString(), 65001), QString());
    EXPECT_EQ(TMailUtils::B64HeaderEncode(QStringLiteral("Order_42-ok=?"), 65001), QStringLiteral("Order_42-ok=?"));
    EXPECT_EQ(TMailUtils::B64HeaderEncode(QStringLiteral("Hi you"), 65001), QStringLiteral("=?UTF-8?B?SGkgeW91?="));
    EXPECT_EQ(TMailUtils::B64HeaderEncode(QStringLiteral("レビュー"), 50220),
              QStringLiteral("=?ISO-2022-JP?B?GyRCJWwlUyVlITwbKEI=?="));
}

TEST(EMailUtils, B64HeaderEncodeFoldsLongTextIntoWordsThatEachDecodeWhole)
{
    struct Case
    {
        QString text;
        unsigned short codePage;
    };
    // Each case is long enough to need folding; the mixed last case puts the surrogate pairs where
    // a word boundary would fall.
    const Case cases[] = {
        {QStringLiteral(
             "ご購入ありがとうございました。レビューを書いていただいた方に次回使える割引クーポンを差し上げます。"),
         65001},
        {QStringLiteral(
             "ご購入ありがとうございました。レビューを書いていただいた方に次回使える割引クーポンを差し上げます。"),
         50220},
        {QStringLiteral("Thank you for your order: a coupon for your next purchase is attached to this mail, enjoy!"),
         65001},
        // Characters outside the basic plane must not be split between words.
        {QString(51, u'x') + QString::fromUtf8("\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600") + u'x', 65001},
    };
    for (const Case &c : cases) {
        const QString encoded = TMailUtils::B64HeaderEncode(c.text, c.codePage);
        const QStringList lines = encoded.split(QStringLiteral("\r\n"));
        // Long text must fold into at least two lines joined by CR LF, and every line after the
        // first must open with a blank and a new encoded word.
        ASSERT_GE(lines.size(), 2) << encoded.toStdString();
        EXPECT_FALSE(lines[0].startsWith(u' '));
        for (qsizetype i = 1; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].startsWith(QStringLiteral(" =?"))) << lines[i].toStdString();
        for (const QString &line : lines)
            EXPECT_FALSE(DecodeWords(line, c.codePage).isEmpty()) << line.toStdString();
        EXPECT_EQ(DecodeWords(encoded, c.codePage), c.text) << encoded.toStdString();
    }

    const QString threeWords = QString(40, u'あ'); // 18 characters of 3 bytes fill one word
    // 40 characters at 18 per word make words of 18, 18 and 4, hence three lines.
    EXPECT_EQ(TMailUtils::B64HeaderEncode(threeWords, 65001).split(QStringLiteral("\r\n")).size(), 3);
}

// ---- JIS fixes ----

TEST(EMailUtils, JisFixesApplyOnlyToIso2022Jp)
{
    // FF5E becomes 301C only when converting for code page 50220, and ToBodyStringArray maps 301C
    // back to FF5E.
    const QString waveDash = QString(QChar(0x301C));
    const QString fullwidthTilde = QString(QChar(0xFF5E));
    EXPECT_EQ(TMailUtils::ConvertJis(fullwidthTilde), waveDash);
    EXPECT_EQ(TMailUtils::ConvertCharSet(fullwidthTilde, 50220), waveDash);
    EXPECT_EQ(TMailUtils::ConvertCharSet(fullwidthTilde, 65001), fullwidthTilde);
    EXPECT_EQ(TMailUtils::ToBodyStringArray({waveDash + u'a', QStringLiteral("b")}),
              QStringList({fullwidthTilde + u'a', QStringLiteral("b")}));
}

TEST(EMailUtils, EncodeIdMessagePreparesNamesSubjectBodyAndParts)
{
    TMailMessage message;
    message.CharSet = QStringLiteral("iso-2022-jp");
    message.From = {QStringLiteral("店長"), QStringLiteral("shop@example.jp")};
    message.Recipients = {{QStringLiteral("山田"), QStringLiteral("taro@example.jp")},
                          {QString(), QStringLiteral("b@example.jp")}};
    message.CCList = {{QStringLiteral("Sato Ichiro"), QStringLiteral("c@example.jp")}};
    message.BccList = {{QStringLiteral("Plain"), QStringLiteral("d@example.jp")}};
    message.Subject = QStringLiteral("お礼");
    message.Body = QString(QChar(0xFF5E));
    TMailMessagePart text;
    text.Kind = TMailMessagePart::TKind::Text;
    text.Body = QString(QChar(0xFF5E));
    message.MessageParts.push_back(text);
    message.AddAttachmentFile(QStringLiteral("/tmp/レビュー.csv"));
    TMailMessagePart other;
    other.FileName = QStringLiteral("不明");
    message.MessageParts.push_back(other);

    // EncodeIdMessage rewrites the message in place using its CharSet. Names that need it and the
    // subject become ISO-2022-JP encoded words, and empty names stay empty. The body and text
    // parts get the JIS mapping, and each text part takes the message's CharSet. The attachment's
    // file name is encoded while its stored path keeps the raw name, and the bare part's name
    // stays as given.
    TMailUtils::EncodeIdMessage(message);

    EXPECT_EQ(message.From.Name, TMailUtils::B64HeaderEncode(QStringLiteral("店長"), 50220));
    EXPECT_TRUE(message.From.Name.startsWith(QStringLiteral("=?ISO-2022-JP?B?")));
    EXPECT_EQ(message.From.Address, QStringLiteral("shop@example.jp"));
    EXPECT_EQ(DecodeWords(message.Recipients[0].Name, 50220), QStringLiteral("山田"));
    EXPECT_EQ(message.Recipients[1].Name, QString());
    EXPECT_EQ(DecodeWords(message.CCList[0].Name, 50220), QStringLiteral("Sato Ichiro"));
    EXPECT_EQ(message.BccList[0].Name, QStringLiteral("Plain"));
    EXPECT_EQ(DecodeWords(message.Subject, 50220), QStringLiteral("お礼"));
    EXPECT_EQ(message.Body, QString(QChar(0x301C)));
    EXPECT_EQ(message.MessageParts[0].CharSet, QStringLiteral("iso-2022-jp"));
    EXPECT_EQ(message.MessageParts[0].Body, QString(QChar(0x301C)));
    EXPECT_EQ(DecodeWords(message.MessageParts[1].FileName, 50220), QStringLiteral("レビュー.csv"));
    EXPECT_EQ(message.MessageParts[1].StoredPathName, QStringLiteral("/tmp/レビュー.csv"));
    EXPECT_EQ(message.MessageParts[2].FileName, QStringLiteral("不明"));
}

TEST(EMailUtils, EncodeIdMessageUsesUtf8ForAnUnknownCharset)
{
    TMailMessage message;
    message.CharSet = QStringLiteral("no-such-charset");
    message.Subject = QStringLiteral("お礼");
    message.Body = QString(QChar(0xFF5E));
    // An unrecognised charset falls back to UTF-8 words for headers, and the body keeps FF5E
    // because the JIS mapping is not applied.
    TMailUtils::EncodeIdMessage(message);
    EXPECT_TRUE(message.Subject.startsWith(QStringLiteral("=?UTF-8?B?")));
    EXPECT_EQ(DecodeWords(message.Subject, 65001), QStringLiteral("お礼"));
    EXPECT_EQ(message.Body, QString(QChar(0xFF5E)));
}

// ---- Content types ----

TEST(EMailUtils, GetFileContentTypeByExtension)
{
    struct Case
    {
        const char *name;
        const char *type;
    };
    // Only the text after the last dot of the file name counts, and case is ignored. .gzip maps to
    // tar, while .gz, .exe, no extension, an empty name, and a dot only in a directory name all
    // give application/octet-stream.
    const Case cases[] = {
        {"photo.JPG", "image/jpeg"},
        {"a.jpeg", "image/jpeg"},
        {"/home/shop/reviews.csv", "text/csv"},
        {"page.HTM", "text/html"},
        {"backup.tar", "application/x-tar"},
        {"backup.gzip", "application/x-tar"},
        {"movie.3g2", "video/3gpp2"},
        {"voice.amr", "video/3gpp"},
        {"app.jad", "text/vnd.sun.j2me.app-descriptor"},
        {"style.css", "application/css"},
        {"archive.gz", "application/octet-stream"},
        {"setup.exe", "application/octet-stream"},
        {"README", "application/octet-stream"},
        {"/home/shop.d/README", "application/octet-stream"},
        {"", "application/octet-stream"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MailDataAttached::GetFileContentType(QString::fromUtf8(c.name)), QString::fromLatin1(c.type))
            << c.name;
}
