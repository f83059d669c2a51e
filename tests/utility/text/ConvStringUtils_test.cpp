// Decoding and encoding through TStringUtils: byte-order marks, the Japanese
// mapping fixes in both directions, UTF-16 byte forms and the byte moves.

#include "utility/charset/MECSUtils.h"
#include "utility/text/Utility.Common.h"

#include "support/TestSupport.h"
#include "utility/charset/CodePagesTestText.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using CodePagesTestText::Show;
using CodePagesTestText::Units;
using TestSupport::Hex;
using Utility::Common::TStringUtils;

namespace {

// Wraps hex text such as "41 00" into a RawByteString with no code page given.
RawByteString Raw(const char *hex)
{
    return RawByteString(Hex(hex));
}

} // namespace

TEST(ConvToUnicode, EmptyBytesGiveEmptyTextForEveryCodePage)
{
    // Every code page listed, UTF-16, ISO-2022-JP and 65535 included, must give a null QString for
    // empty bytes.
    for (unsigned short cp : {0, 932, 1200, 1201, 20932, 50220, 50221, 50222, 51932, 65000, 65001, 65535, 1252})
        EXPECT_EQ(TStringUtils::ToUnicode(RawByteString(), cp), QString()) << cp;
}

TEST(ConvToUnicode, ByteOrderMarksAndUtf16)
{
    struct Case
    {
        const char *bytes;
        unsigned short codePage;
        QString expected;
    };
    // A mark is dropped only at the very start, and only when it belongs to the code page: FF FE
    // read as 1201 decodes to the units FFFE and 4100. Under 65535 every byte becomes the code
    // point of the same value, so even EF BB BF stays three characters.
    const Case cases[] = {
        {"EF BB BF 41", 65001, u"A"_qs},
        {"EF BB BF", 65001, u""_qs},
        {"EF BB BF EF BB BF", 65001, Units({0xFEFF})}, // only one mark is dropped
        {"41 EF BB BF", 65001, Units({'A', 0xFEFF})},
        {"FF FE 41 00", 1200, u"A"_qs},
        {"FF FE 41 00", 1201, Units({0xFFFE, 0x4100})},
        {"FE FF 00 41", 1201, u"A"_qs},
        {"FE FF 41 00", 1200, Units({0xFFFE, 'A'})},
        {"41 00 42", 1200, u"A"_qs}, // odd last byte ignored
        {"00 41 00", 1201, u"A"_qs},
        {"3D D8 00 DE", 1200, Units({0xD83D, 0xDE00})},
        {"00 DE 3D D8", 1200, Units({0xDE00, 0xD83D})}, // unpaired units kept as they are
        {"14 20 1C 30", 1200, Units({0x2015, 0xFF5E})}, // inward fix applies to UTF-16 too
        {"41 E9", 65535, Units({'A', 0xE9})},
        {"A2 FF 00", 65535, Units({0xA2, 0xFF, 0})}, // no mapping fix in raw form
        {"EF BB BF 41", 65535, Units({0xEF, 0xBB, 0xBF, 'A'})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Show(TStringUtils::ToUnicode(Raw(c.bytes), c.codePage)), Show(c.expected))
            << c.bytes << " / " << c.codePage;
}

TEST(ConvToUnicode, Utf8InwardFixAndNul)
{
    struct Case
    {
        const char *bytes;
        QString expected;
    };
    // Under 65001 the inward remapping replaces the code points these sequences encode with the
    // forms code page 932 decodes to. Characters outside the BMP still arrive as a surrogate pair,
    // and each malformed sequence gives one U+FFFD.
    const Case cases[] = {
        {"E2 80 94", Units({0x2015})},
        {"E3 80 9C", Units({0xFF5E})},
        {"E2 88 92", Units({0xFF0D})},
        {"E2 80 96", Units({0x2225})},
        {"C2 A2 C2 A3 C2 AC", Units({0xFFE0, 0xFFE1, 0xFFE2})},
        {"E2 80 BE", Units({0xFFE3})},
        {"41 00 42", Units({'A', 0, 'B'})},       // a NUL byte never ends the text
        {"F0 A0 AE 9F", Units({0xD842, 0xDF9F})}, // U+20B9F stays as it is
        {"41 C3", Units({'A', 0xFFFD})},          // truncated sequence
        {"FF 41", Units({0xFFFD, 'A'})},          // illegal byte
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Show(TStringUtils::ToUnicode(Raw(c.bytes), 65001)), Show(c.expected)) << c.bytes;
    }
}

// The characters the mapping fixes are about: each byte sequence decodes to
// the 932 form and that form encodes back to the same bytes; the other
// Unicode forms of the same character encode to the same bytes.
TEST(ConvMappingFix, JapaneseCodePagesRoundTrip)
{
    struct Case
    {
        unsigned short codePage;
        const char *bytes;
        char16_t decoded;
        std::vector<char16_t> alsoEncodedSo;
    };
    // Each row gives a code, the character it must decode to, and other code points that must
    // encode to the same bytes. The dash rows show that U+2011 to U+2013 are written as the ASCII
    // hyphen, while backslash and tilde map to themselves in both code pages.
    const std::vector<Case> cases = {
        {932, "81 5C", 0x2015, {0x2014}},
        {932, "81 60", 0xFF5E, {0x301C}},
        {932, "81 7C", 0xFF0D, {0x2212, 0xFE58, 0xFE63}},
        {932, "81 61", 0x2225, {0x2016}},
        {932, "81 91", 0xFFE0, {0x00A2}},
        {932, "81 92", 0xFFE1, {0x00A3}},
        {932, "81 CA", 0xFFE2, {0x00AC}},
        {932, "81 50", 0xFFE3, {0x203E}},
        {932, "5C", u'\\', {}},
        {932, "7E", u'~', {}},
        {932, "2D", u'-', {0x2011, 0x2012, 0x2013}},
        {20932, "A1 BD", 0x2015, {0x2014}},
        {20932, "A1 C1", 0xFF5E, {0x301C}},
        {20932, "A1 DD", 0xFF0D, {0x2212, 0xFE58, 0xFE63}},
        {20932, "A1 C2", 0x2225, {0x2016}},
        {20932, "A1 F1", 0xFFE0, {0x00A2}},
        {20932, "A1 F2", 0xFFE1, {0x00A3}},
        {20932, "A2 CC", 0xFFE2, {0x00AC}},
        {20932, "A1 B1", 0xFFE3, {0x203E}},
        {20932, "5C", u'\\', {}},
        {20932, "7E", u'~', {}},
        {20932, "2D", u'-', {0x2011, 0x2012, 0x2013}},
    };
    for (const Case &c : cases) {
        // Rows marked 20932 run for both 20932 and 51932, so the two code pages must agree byte
        // for byte.
        for (unsigned short cp :
             c.codePage == 932 ? std::vector<unsigned short>{932} : std::vector<unsigned short>{20932, 51932}) {
            const QByteArray bytes = Hex(c.bytes);
            EXPECT_EQ(Show(TStringUtils::ToUnicode(RawByteString(bytes), cp)), Show(Units({c.decoded})))
                << c.bytes << " / " << cp;
            EXPECT_EQ(TStringUtils::UnicodeToAnsi(Units({c.decoded}), cp).bytes.toHex(' '), bytes.toHex(' '))
                << c.bytes << " / " << cp;
            for (char16_t other : c.alsoEncodedSo)
                EXPECT_EQ(TStringUtils::UnicodeToAnsi(Units({other}), cp).bytes.toHex(' '), bytes.toHex(' '))
                    << Show(Units({other})) << " / " << cp;
        }
    }
}

// ISO-2022-JP: the same characters, written as JIS X 0208 only (no other
// character set designated), whichever member of the family.
TEST(ConvMappingFix, Iso2022JpRoundTrip)
{
    struct Case
    {
        const char *jis;
        char16_t decoded;
        std::vector<char16_t> alsoEncodedSo;
    };
    const std::vector<Case> cases = {
        {"21 3D", 0x2015, {0x2014}},
        {"21 41", 0xFF5E, {0x301C}},
        {"21 5D", 0xFF0D, {0x2212, 0xFE58, 0xFE63}},
        {"21 42", 0x2225, {0x2016}},
        {"21 71", 0xFFE0, {0x00A2}},
        {"21 72", 0xFFE1, {0x00A3}},
        {"22 4C", 0xFFE2, {0x00AC}},
        {"21 31", 0xFFE3, {0x203E}},
        {"25 22", 0x30A2, {0xFF71}}, // half-width katakana are written full-width
    };
    for (unsigned short cp : {50220, 50221, 50222}) {
        for (const Case &c : cases) {
            // Each code is wrapped in the escape into JIS X 0208 and the escape back to ASCII; the
            // encoder must produce exactly these bytes for 50220, 50221 and 50222 alike.
            const QByteArray bytes = Hex("1B 24 42") + Hex(c.jis) + Hex("1B 28 42");
            EXPECT_EQ(Show(TStringUtils::ToUnicode(RawByteString(bytes), cp)), Show(Units({c.decoded})))
                << c.jis << " / " << cp;
            EXPECT_EQ(TStringUtils::UnicodeToAnsi(Units({c.decoded}), cp).bytes.toHex(' '), bytes.toHex(' '))
                << c.jis << " / " << cp;
            for (char16_t other : c.alsoEncodedSo)
                EXPECT_EQ(TStringUtils::UnicodeToAnsi(Units({other}), cp).bytes.toHex(' '), bytes.toHex(' '))
                    << Show(Units({other})) << " / " << cp;
        }
    }
}

TEST(ConvMappingFix, JisX0213KanjiAreWrittenInTheirJisX0208Forms)
{
    // The two strings are paired by position: JIS X 0213 forms (one outside the BMP) and their JIS
    // X 0208 counterparts. The expected bytes are first checked for "?", so the test cannot pass
    // by both strings failing the same way.
    const QString jisx0213 = QString::fromUcs4(U"\U00020B9F\u525D\u5861\u9830");
    const QString jisx0208 = QString::fromUcs4(U"\u53F1\u5265\u586B\u982C");
    for (unsigned short cp : {932, 20932, 51932, 50220}) {
        const RawByteString expected = TStringUtils::UnicodeToAnsi(jisx0208, cp);
        EXPECT_FALSE(expected.bytes.contains('?')) << cp;
        EXPECT_EQ(TStringUtils::UnicodeToAnsi(jisx0213, cp).bytes.toHex(' '), expected.bytes.toHex(' ')) << cp;
    }
}

// Which fix each code page gets, on a text that every fix would change.
TEST(ConvMappingFix, FixChosenByCodePage)
{
    enum TFix
    {
        None,
        ToUnicode,
        ToCP932,
        ToJisX0208
    };
    // Chosen so that each remapping changes a different set of the four characters: ToUnicode the
    // first two, ToCP932 the first and the last, ToJisX0208 all but the second. Every choice
    // therefore leaves a distinct result.
    const QString text = Units({0x2014, 0x301C, 0xFF5E, 0x2013});
    const auto expected = [&](TFix fix) {
        switch (fix) {
        case ToUnicode:
            return Units({0x2015, 0xFF5E, 0xFF5E, 0x2013});
        case ToCP932:
            return Units({0x2015, 0x301C, 0xFF5E, '-'});
        case ToJisX0208:
            return Units({0x2015, 0x301C, 0x301C, '-'});
        default:
            return text;
        }
    };
    struct Case
    {
        unsigned short codePage;
        TFix in, out;
    };
    // Inward, the UTF-16, UTF-8, EUC-JP and ISO-2022-JP pages get the Unicode remapping. Outward,
    // 932 gets its own remapping and the EUC-JP and ISO-2022-JP pages get the JIS X 0208 one,
    // while the rest are left alone.
    const Case cases[] = {
        {0, None, None},
        {932, None, ToCP932}, // the inward fix of 932 changes nothing
        {1200, ToUnicode, None},
        {1201, ToUnicode, None},
        {1252, None, None},
        {20932, ToUnicode, ToJisX0208},
        {50220, ToUnicode, ToJisX0208},
        {50221, ToUnicode, ToJisX0208},
        {50222, ToUnicode, ToJisX0208},
        {51932, ToUnicode, ToJisX0208},
        {65000, None, None},
        {65001, ToUnicode, None},
        {65535, None, None},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Show(TStringUtils::MappingFixIn(text, c.codePage)), Show(expected(c.in))) << c.codePage;
        EXPECT_EQ(Show(TStringUtils::MappingFixOut(text, c.codePage)), Show(expected(c.out))) << c.codePage;
    }
}

TEST(ConvUnicodeToAnsi, ByteFormsAndCodePageZero)
{
    struct Case
    {
        QString text;
        unsigned short codePage;
        const char *bytes;
    };
    // 1200 writes each unit low byte first and 1201 high byte first, and no code page treats a NUL
    // unit as the end of the text.
    const Case cases[] = {
        {u"A"_qs, 1200, "41 00"},
        {u"A"_qs, 1201, "00 41"},
        {Units({'A', 0, 'B'}), 1200, "41 00 00 00 42 00"},
        {Units({0xD800, 0x2014}), 1201, "D8 00 20 14"}, // unchanged, no fix
        {Units({'A', 0, 'B'}), 65001, "41 00 42"},      // the NUL is written, the text goes on
        {Units({'A', 0, 'B'}), 932, "41 00 42"},
        {Units({0x2014}), 65001, "E2 80 94"},         // no outward fix for UTF-8
        {Units({0xFEFF, 'A'}), 65001, "EF BB BF 41"}, // a U+FEFF is text, not a mark
        {Units({0x3042, 0x20AC}), 932, "82 A0 3F"},   // what 932 lacks becomes "?"
        {Units({0xFF5E}), 51932, "A1 C1"},            // 51932 is written as 20932
        {QString::fromUcs4(U"\U00020B9F"), 0, "3F"},  // code page 0 gets no fix
        {Units({0xD800, 'A'}), 932, "41"},            // the outward fix drops an unpaired surrogate
        {Units({0xD800, 'A'}), 65001, "EF BF BD 41"},
        {Units({0x3042}), 65000, "2B 4D 45 49 2D"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TStringUtils::UnicodeToAnsi(c.text, c.codePage).bytes.toHex(' '), Hex(c.bytes).toHex(' '))
            << Show(c.text) << " / " << c.codePage;
}

// Text from some systems carries kana as base character plus combining mark.
TEST(ConvUnicodeToAnsi, CombiningMarksAreComposedFor932)
{
    struct Case
    {
        QString text;
        unsigned short codePage;
        const char *bytes;
    };
    // A base kana followed by U+3099 or U+309A is merged into its precomposed form before encoding
    // to 932 or to code page 0, so the pair costs two bytes instead of a base plus a "?". Other
    // code pages receive the pair unchanged.
    const Case cases[] = {
        {Units({0x304B, 0x3099, 0x306F, 0x309A, 0x30A6, 0x3099}), 932, "82 AA 82 CF 83 94"}, // が ぱ ヴ
        {Units({0x304B, 0x3099}), 0, "82 AA"},                                               // the CSV's code page
        {Units({'A', 0x3099}), 932, "41 3F"}, // no precomposed form: the mark stays
        {Units({0x3099, 'A'}), 932, "3F 41"},
        {Units({0x212B}), 932, "81 F0"}, // nothing else is normalised
        {Units({0x304B, 0x3099}), 65001, "E3 81 8B E3 82 99"},
        {Units({0x304B, 0x3099}), 20932, "A4 AB 3F"}, // only 932 composes
    };
    for (const Case &c : cases)
        EXPECT_EQ(TStringUtils::UnicodeToAnsi(c.text, c.codePage).bytes.toHex(' '), Hex(c.bytes).toHex(' '))
            << Show(c.text) << " / " << c.codePage;
}

TEST(ConvUnicodeToAnsi, RecordsUtf8AndUtf7Only)
{
    // The 932 and 1200 results are tagged with code page 0.
    EXPECT_EQ(TStringUtils::UnicodeToAnsi(u"A"_qs, 65001).codePage, 65001);
    EXPECT_EQ(TStringUtils::UnicodeToAnsi(u"A"_qs, 65000).codePage, 65000);
    EXPECT_EQ(TStringUtils::UnicodeToAnsi(u"A"_qs, 932).codePage, 0);
    EXPECT_EQ(TStringUtils::UnicodeToAnsi(u"A"_qs, 1200).codePage, 0);
}

TEST(ConvUnicodeToAnsi, JapaneseTextRoundTripsThroughEveryJapaneseCodePage)
{
    // The text holds half-width katakana, circled and vendor characters that 932 and the Unicode
    // forms can represent, so each of those code pages must return it exactly after a round trip.
    const QString text = u"レビュー「５つ星」～送料無料！ｶﾀｶﾅ ABC 123 ①㈱髙﨑"_qs;
    for (unsigned short cp : {932, 65001, 1200, 1201}) {
        EXPECT_EQ(TStringUtils::ToUnicode(TStringUtils::UnicodeToAnsi(text, cp), cp), text) << cp;
    }
    // EUC-JP and ISO-2022-JP hold no NEC or IBM extensions and, in 50220, no
    // half-width katakana.
    const QString jis = u"レビュー「５つ星」～送料無料！ABC 123 ―"_qs;
    for (unsigned short cp : {20932, 51932, 50220, 50221, 50222})
        EXPECT_EQ(TStringUtils::ToUnicode(TStringUtils::UnicodeToAnsi(jis, cp), cp), jis) << cp;
}

TEST(ConvToUnicode, IllegalBytesDecodeToReplacementCharacters)
{
    struct Case
    {
        const char *bytes;
        unsigned short codePage;
        QString expected;
    };
    // A lead byte without a valid trail byte gives one U+FFFD, and the next byte is decoded again
    // on its own, which is why the blank and the A survive.
    const Case cases[] = {
        {"82 A0 81", 932, Units({0x3042, 0xFFFD})},   // lead byte at the end
        {"81 20 41", 932, Units({0xFFFD, ' ', 'A'})}, // no trail byte: the blank stays
        {"A4 A2 A4", 20932, Units({0x3042, 0xFFFD})},
        {"41 00 82 A0", 932, Units({'A', 0, 0x3042})}, // a NUL byte never ends the text
    };
    for (const Case &c : cases)
        EXPECT_EQ(Show(TStringUtils::ToUnicode(Raw(c.bytes), c.codePage)), Show(c.expected))
            << c.bytes << " / " << c.codePage;
}

TEST(ConvUnicodeToAnsi, UnknownCodePageGivesEmptyResult)
{
    // An unknown code page gives empty output in both directions rather than an error.
    EXPECT_TRUE(TStringUtils::UnicodeToAnsi(u"A"_qs, 12345).IsEmpty());
    EXPECT_TRUE(TStringUtils::ToUnicode(Raw("41"), 12345).isEmpty());
}

TEST(ConvByteOrderMarks, Tests)
{
    struct Case
    {
        const char *bytes;
        bool utf8, utf16le, utf16be;
    };
    // Each check needs the complete mark at offset 0, and the QByteArray and RawByteString
    // overloads must agree; a shorter or reordered prefix is not a mark.
    const Case cases[] = {
        {"", false, false, false},           {"EF BB", false, false, false},    {"EF BB BF", true, false, false},
        {"EF BB BF 41", true, false, false}, {"FF", false, false, false},       {"FF FE", false, true, false},
        {"FE FF 00", false, false, true},    {"BB EF BF", false, false, false},
    };
    for (const Case &c : cases) {
        const QByteArray bytes = Hex(c.bytes);
        EXPECT_EQ(TStringUtils::HasUtf8Bom(bytes), c.utf8) << c.bytes;
        EXPECT_EQ(TStringUtils::HasUtf8Bom(RawByteString(bytes)), c.utf8) << c.bytes;
        EXPECT_EQ(TStringUtils::HasUtf16LEBom(bytes), c.utf16le) << c.bytes;
        EXPECT_EQ(TStringUtils::HasUtf16LEBom(RawByteString(bytes)), c.utf16le) << c.bytes;
        EXPECT_EQ(TStringUtils::HasUtf16BEBom(bytes), c.utf16be) << c.bytes;
        EXPECT_EQ(TStringUtils::HasUtf16BEBom(RawByteString(bytes)), c.utf16be) << c.bytes;
    }
}

TEST(ConvBytes, StreamAndByteArrayMoves)
{
    QByteArray data = Hex("41 00 42 43");
    QBuffer buffer(&data);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // StreamToRawByteString reads the whole device from the start, tags the result with code page
    // 0 and puts the position back where it was.
    buffer.seek(3);
    const RawByteString s = TStringUtils::StreamToRawByteString(&buffer);
    EXPECT_EQ(s.bytes, data);
    EXPECT_EQ(s.codePage, 0);
    EXPECT_EQ(buffer.pos(), 3);

    EXPECT_EQ(TStringUtils::BytesToRawByteString(data).bytes, data);
    // RawByteStringToBytes copies at most the given count, so a count above the length gives every
    // byte and 0 gives none.
    EXPECT_EQ(TStringUtils::RawByteStringToBytes(s, 2), Hex("41 00"));
    EXPECT_EQ(TStringUtils::RawByteStringToBytes(s, 10), data);
    EXPECT_EQ(TStringUtils::RawByteStringToBytes(s, 0), QByteArray());
}

TEST(ConvThreads, ConvertersAreNotShared)
{
    // Each thread writes only its own slot in failures and repeats 500 round trips, through 932 or
    // 65001 depending on its parity. A converter shared between threads would show up here as a
    // changed text.
    const QString text = u"レビュー～送料無料ー①"_qs;
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            const unsigned short cp = (t % 2) ? 932 : 65001;
            for (int i = 0; i < 500; ++i)
                if (TStringUtils::ToUnicode(TStringUtils::UnicodeToAnsi(text, cp), cp) != text)
                    ++failures[t];
        });
    }
    for (std::thread &t : threads)
        t.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
}

// Each switch between kana and ASCII costs ISO-2022-JP six bytes of escapes:
// more bytes than a first guess of the size allows.
TEST(ConvUnicodeToAnsi, LongTextsThatNeedMoreBytesThanGuessed)
{
    QString text;
    QByteArray iso2022jp;
    // Each あA pair encodes to nine bytes, six of them escapes, so the 10000 characters need 45000
    // bytes, 4.5 per character.
    for (int i = 0; i < 5000; ++i) {
        text += u"あA"_qs;
        iso2022jp += Hex("1B 24 42 24 22 1B 28 42 41");
    }
    const RawByteString jis = TStringUtils::UnicodeToAnsi(text, 50220);
    EXPECT_EQ(jis.bytes, iso2022jp);
    EXPECT_EQ(TStringUtils::ToUnicode(jis, 50220), text);
}

TEST(Conv932, EveryAsciiByteIsItselfBothWays)
{
    QByteArray bytes;
    QString text;
    // All 128 single bytes, NUL and control codes included, must map to the code point of the same
    // value, through TStringUtils and through AnsiToUTF16 and UTF16ToAnsi alike, for 932 and for
    // code page 0.
    for (int b = 0; b < 0x80; ++b) {
        const QByteArray one(1, static_cast<char>(b));
        const QString unit(QChar(static_cast<char16_t>(b)));
        bytes += one;
        text += unit;
        for (unsigned short cp : {932, 0}) {
            EXPECT_EQ(Show(TStringUtils::ToUnicode(RawByteString(one), cp)), Show(unit)) << b << " / " << cp;
            EXPECT_EQ(TStringUtils::UnicodeToAnsi(unit, cp).bytes, one) << b << " / " << cp;
            EXPECT_EQ(Show(AnsiToUTF16(RawByteString(one), cp)), Show(unit)) << b << " / " << cp;
            EXPECT_EQ(UTF16ToAnsi(unit, cp).bytes, one) << b << " / " << cp;
        }
    }
    // Within a text, next to double-byte characters, and as an old file's
    // closing Ctrl-Z.
    const QByteArray kana = Hex("83 72 83 8B");
    EXPECT_EQ(TStringUtils::UnicodeToAnsi(text + u"ビル"_qs, 932).bytes, bytes + kana);
    EXPECT_EQ(Show(TStringUtils::ToUnicode(RawByteString(bytes + kana), 932)), Show(text + u"ビル"_qs));
    EXPECT_EQ(Show(TStringUtils::ToUnicode(Raw("82 A0 0D 0A 1A"), 932)), Show(Units({0x3042, '\r', '\n', 0x1A})));
}

TEST(Conv932, SingleBytesOutsideTheTableMapAsTheSystemDoes)
{
    struct Case
    {
        const char *bytes;
        QString text;
    };
    // Bytes 80, A0 and FD to FF are not in the double-byte table. They must decode to fixed code
    // points, 80 to itself and the others to consecutive private-use points, and encode back to
    // the same single byte, also in the middle of a text.
    const Case cases[] = {
        {"80", Units({0x80})},   {"A0", Units({0xF8F0})},
        {"FD", Units({0xF8F1})}, {"FE", Units({0xF8F2})},
        {"FF", Units({0xF8F3})}, {"41 80 82 A0 FF 1A", Units({'A', 0x80, 0x3042, 0xF8F3, 0x1A})},
    };
    for (const Case &c : cases) {
        for (unsigned short cp : {932, 0}) {
            EXPECT_EQ(Show(TStringUtils::ToUnicode(Raw(c.bytes), cp)), Show(c.text)) << c.bytes << " / " << cp;
            EXPECT_EQ(TStringUtils::UnicodeToAnsi(c.text, cp).bytes, Hex(c.bytes)) << c.bytes << " / " << cp;
        }
    }
    // Code points the code page lacks still become "?".
    EXPECT_EQ(TStringUtils::UnicodeToAnsi(Units({0x81, 0xF8F4, 0xAC00}), 932).bytes, QByteArray("???"));
}

TEST(ConvIso2022Jp, IbmExtensionsAreWrittenWithTheCodesTheyAreReadFrom)
{
    struct Case
    {
        QString text;
        const char *bytes;
    };
    // Characters from the extension rows are written inside a JIS X 0208 run with the codes they
    // are decoded from, so the text comes back after a round trip. A backslash between them ends
    // the run with the switch to ASCII, while ¥ needs the JIS X 0201 Roman escape 1B 28 4A before
    // the switch back to ASCII.
    const Case cases[] = {
        {u"髙"_qs, "1B 24 42 7C 62 1B 28 42"},
        {u"﨑"_qs, "1B 24 42 79 75 1B 28 42"},
        {u"ⅰ"_qs, "1B 24 42 7C 71 1B 28 42"},
        {u"ⅹ"_qs, "1B 24 42 7C 7A 1B 28 42"},
        {u"＇"_qs, "1B 24 42 7C 7D 1B 28 42"},
        {u"＂"_qs, "1B 24 42 7C 7E 1B 28 42"},
        {u"￤"_qs, "1B 24 42 7C 7C 1B 28 42"},
        // Among other characters the JIS X 0208 run is not broken up.
        {u"髙橋"_qs, "1B 24 42 7C 62 36 36 1B 28 42"},
        {u"高髙"_qs, "1B 24 42 39 62 7C 62 1B 28 42"},
        {u"A髙B"_qs, "41 1B 24 42 7C 62 1B 28 42 42"},
        {u"髙A﨑"_qs, "1B 24 42 7C 62 1B 28 42 41 1B 24 42 79 75 1B 28 42"},
        {u"髙\\﨑"_qs, "1B 24 42 7C 62 1B 28 42 5C 1B 24 42 79 75 1B 28 42"},
        {u"髙¥"_qs, "1B 24 42 7C 62 1B 28 4A 5C 1B 28 42"},
    };
    for (const Case &c : cases) {
        for (unsigned short cp : {50220, 50221, 50222}) {
            const RawByteString bytes = TStringUtils::UnicodeToAnsi(c.text, cp);
            // The result is printed as upper-case hex with blanks, to match how the expected codes
            // are written.
            EXPECT_EQ(bytes.bytes.toHex(' ').toUpper(), QByteArray(c.bytes)) << Show(c.text) << " / " << cp;
            EXPECT_EQ(Show(TStringUtils::ToUnicode(bytes, cp)), Show(c.text)) << cp;
        }
    }
}

TEST(ConvIso2022Jp, EveryCharacterReadFromTheExtensionRowsRoundTrips)
{
    QString all;
    // Every code in rows 0x79 to 0x7C is decoded on its own, and codes that give U+FFFD are left
    // out. The rest are then encoded once as one text and once one character at a time, so each
    // character must survive both among others and alone.
    for (int row = 0x79; row <= 0x7C; ++row) {
        for (int cell = 0x21; cell <= 0x7E; ++cell) {
            const QByteArray code{"\x1B$B"};
            const QString c =
                TStringUtils::ToUnicode(RawByteString(code + char(row) + char(cell) + QByteArray("\x1B(B")), 50220);
            if (c != Units({0xFFFD}))
                all += c;
        }
    }
    EXPECT_EQ(all.size(), 374); // 360 kanji, ⅰ-ⅹ, ￢, ￤, ＇ and ＂
    for (unsigned short cp : {50220, 50221, 50222}) {
        const RawByteString bytes = TStringUtils::UnicodeToAnsi(all, cp);
        EXPECT_EQ(Show(TStringUtils::ToUnicode(bytes, cp)), Show(all)) << cp;
        for (const QChar c : all)
            EXPECT_EQ(Show(TStringUtils::ToUnicode(TStringUtils::UnicodeToAnsi(QString(c), cp), cp)), Show(QString(c)))
                << cp;
    }
}
