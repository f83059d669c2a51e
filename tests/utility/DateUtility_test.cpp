/*
 * Checks TDateUtility from the outside. ConvertDateTime turns Internet-style dates with a zone
 * into local time, and turns user-written dates and times into day serials with a time fraction.
 * Text that is no date raises EConvertError with a fixed message. GetFromDateAndTime joins the day
 * of one value with the time of another. Max and Min keep the first of values under a millisecond
 * apart and raise EArgumentException on an empty list.
 */
#include "utility/Utility.Common.h"

#include "platform/Exceptions.h"

#include <gtest/gtest.h>

using Utility::Common::TDateUtility;

namespace {

// Moves the UTC instant to the machine's local zone before building the TDateTime, so the
// expectations follow whatever zone the tests run in, just as the parsed zoned dates are expected
// to.
TDateTime LocalOf(const QDateTime &utc)
{
    return TDateTime::FromDateTime(utc.toLocalTime());
}

// Every zoned sample below names this one instant: 18:00 +0900 less nine hours and 04:00 -0500
// plus five hours both give 09:00 UTC.
const QDateTime NineUtc(QDate(2015, 3, 1), QTime(9, 0), Qt::UTC);

} // namespace

TEST(DateUtility, ConvertsInternetDatesToLocalTime)
{
    struct Case
    {
        const char *text;
        QDateTime utc;
    };
    // The forms differ in optional weekday, one- or two-digit day, two-digit year with dashes,
    // seconds left out, a named zone, a zone comment in parentheses and the asctime layout with
    // its padded day.
    const Case cases[] = {
        {"Sun, 01 Mar 2015 18:00:00 +0900", NineUtc},
        {"Sun, 1 Mar 2015 09:00:00 GMT", NineUtc},
        {"01 Mar 2015 04:00:00 -0500", NineUtc},
        {"Sun, 01 Mar 2015 18:00 JST", NineUtc},
        {"Sun, 01 Mar 2015 18:00:00 +0900 (JST)", NineUtc},
        {"Sunday, 01-Mar-15 09:00:00 GMT", NineUtc},
        {"Sun Mar  1 09:00:00 2015", NineUtc},
        {"Tue, 31 Dec 1901 23:59:59 GMT", QDateTime(QDate(1901, 12, 31), QTime(23, 59, 59), Qt::UTC)},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(TDateUtility::ConvertDateTime(QString::fromUtf8(c.text)).Value(), LocalOf(c.utc).Value())
            << c.text;
}

TEST(DateUtility, ConvertsDatesAndTimesAsUsersWriteThem)
{
    struct Case
    {
        const char *text;
        double value;
    };
    // Values are day serials in which 42064 is 2015-03-01 and the time is a fraction of a day, so
    // 18:00 is 18/24 = 0.75 and 06:00 is 0.25. A time alone lands on day 0, and surrounding or
    // doubled spaces are accepted.
    const Case cases[] = {
        {"2015/03/01", 42064.0},
        {"2015/3/1", 42064.0},
        {"2015-03-01", 42064.0},
        {"2015/03/01 18:00", 42064.75},
        {"2015-03-01T18:00:00", 42064.75},
        {" 2015/03/01  06:00:00 ", 42064.25},
        {"18:00", 0.75},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(TDateUtility::ConvertDateTime(QString::fromUtf8(c.text)).Value(), c.value) << c.text;
}

TEST(DateUtility, RefusesTextThatIsNoDate)
{
    const char *const texts[] = {
        "",
        "abc",
        "2015/13/01",
        "Sun, 32 Mar 2015 10:00:00 GMT",
        "Sun, 01 Mar 2015 10:00:00 XYZ",
        "Mon, 01 Jan 1850 00:00:00 GMT", // the Internet form gives only dates after 1899
    };
    for (const char *text : texts) {
        const QString s = QString::fromUtf8(text);
        try {
            TDateUtility::ConvertDateTime(s);
            ADD_FAILURE() << "no error for " << text;
        } catch (const EConvertError &e) {
            // The message quotes the input exactly as given, so each refused text shows up in its
            // own error.
            EXPECT_EQ(e.Message(), u'"' + s + QStringLiteral("\"は日付または時刻ではありません。"));
        }
    }
}

TEST(DateUtility, TakesTheDayOfOneValueAndTheTimeOfTheOther)
{
    // Only the day 42064 is taken from the first value, dropping its .25, and only the fraction
    // .75 from the second, dropping day 100, giving 42064.75.
    EXPECT_DOUBLE_EQ(TDateUtility::GetFromDateAndTime(TDateTime(42064.25), TDateTime(100.75)).Value(), 42064.75);
    EXPECT_DOUBLE_EQ(TDateUtility::GetFromDateAndTime(TDateTime(42064.0), TDateTime(0.0)).Value(), 42064.0);
}

TEST(DateUtility, MaxAndMinKeepTheFirstOfEqualValues)
{
    // One millisecond as a fraction of a day, 1 / (24 * 60 * 60 * 1000).
    const double ms = 1.0 / 86400000.0;
    struct Case
    {
        std::vector<TDateTime> days;
        double max;
        double min;
    };
    // In the third row the neighbours lie half a millisecond on either side of 10.0, so neither
    // replaces the first. In the fourth row 2 ms is a real difference, so Max moves to the second
    // value.
    const Case cases[] = {
        {{TDateTime(5.0)}, 5.0, 5.0},
        {{TDateTime(3.0), TDateTime(7.0), TDateTime(1.0)}, 7.0, 1.0},
        // Less than a millisecond apart: equal, so the first one stays.
        {{TDateTime(10.0), TDateTime(10.0 + ms / 2), TDateTime(10.0 - ms / 2)}, 10.0, 10.0},
        {{TDateTime(10.0), TDateTime(10.0 + 2 * ms)}, 10.0 + 2 * ms, 10.0},
    };
    for (const Case &c : cases) {
        // Exact equality rather than EXPECT_DOUBLE_EQ, because the returned value must be the very
        // element that was kept, not just a close one.
        EXPECT_EQ(TDateUtility::Max(c.days).Value(), c.max);
        EXPECT_EQ(TDateUtility::Min(c.days).Value(), c.min);
    }
}

TEST(DateUtility, MaxAndMinOfNoDaysRaise)
{
    // Max and Min share one signature, so their addresses can be looped over, and f({}) hands each
    // an empty list.
    for (auto f : {&TDateUtility::Max, &TDateUtility::Min}) {
        try {
            f({});
            ADD_FAILURE() << "no error";
        } catch (const EArgumentException &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("日付が指定されていません。"));
        }
    }
}
