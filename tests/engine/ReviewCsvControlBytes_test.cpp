// A review's control characters reach the CSV file as their own bytes and
// read back unchanged through code page 932.

#include "engine/TReviewContainer.h"
#include "support/TestSupport.h"
#include "utility/text/Utility.Common.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Mixes the control characters 0x1A, 0x1C and 0x7F with ASCII letters and katakana, and ends the
// body with 0x1A.
TEST(ReviewCsvControlBytes, ControlCharactersComeBackFromTheFileUnchanged)
{
    const QString title = u"a"_qs + QChar(0x1A) + u"b"_qs + QChar(0x1C) + u"c"_qs + QChar(0x7F) + u"ビル"_qs;
    TProductReview review;
    review.Title = title;
    review.Body = QChar(0x7F) + u"本文"_qs + QChar(0x1A);
    review.ItemUrl = u"http://i/1"_qs;
    QTemporaryDir folder;
    const QString path = folder.filePath(u"reviews.csv"_qs);
    TProductReviewContainer({review}).SaveToCsv(path);

    const QByteArray bytes = TestSupport::ReadFileBytes(path);
    // Each control character must be written as its own single byte between the neighbouring
    // letters, followed by the bytes the test expects for the katakana.
    EXPECT_TRUE(bytes.contains("a\x1A"
                               "b\x1C"
                               "c\x7F"
                               "\x83\x72\x83\x8B"))
        << bytes.toHex(' ').toStdString();
    // Decoding the whole file back through code page 932 must give the title and body character
    // for character.
    const QString text = Utility::Common::TStringUtils::ToUnicode(RawByteString(bytes), 932);
    EXPECT_TRUE(text.contains(title));
    EXPECT_TRUE(text.contains(review.Body));
}
