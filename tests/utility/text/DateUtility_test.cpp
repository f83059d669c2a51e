/*
 * Checks TDateUtility against fixed expectations. ConvertDateTime reads Internet-style dates
 * (numeric offsets, zone names, two-digit years and the asctime layout) and turns them into local
 * TDateTime values. It also reads slash, dash and ISO forms just as written, and raises
 * EConvertError with the input quoted in the message for text that is no date. GetFromDateAndTime
 * joins the day part of one value with the time fraction of another. Max and Min treat values less
 * than a millisecond apart as equal and keep the earlier one.
 */
#include "utility/text/Utility.Common.h"

#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using Utility::Common::TDateUtility;

namespace {

// Runs the process in another time zone for the life of the guard, so that
// a result left in UTC cannot pass for local time on a machine set to UTC.
class TimeZoneGuard
{
public:
    // Saves any current TZ before overwriting it. tzset makes the C library reread the variable,
    // so the new zone applies at once.
    explicit TimeZoneGuard(const char *zone)
    {
        if (const char *old = std::getenv("TZ"))
            FOld = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Puts back the saved TZ, or removes it when none was set. It then calls tzset again so that
    // later tests see the machine's own zone.
    ~TimeZoneGuard()
    {
        if (FOld)
            setenv("TZ", FOld->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // Copying is deleted because a copy would restore the zone a second time, after the first
    // guard already had.
    TimeZoneGuard(const TimeZoneGuard &) = delete;
    TimeZoneGuard &operator=(const TimeZoneGuard &) = delete;

private:
    // Left empty when TZ was unset, so the destructor can tell "unset" apart from "set to an empty
    // value".
    std::optional<std::string> FOld;
};

// Expected values come from Qt's own UTC-to-local conversion, so this test holds whatever zone the
// machine is set to.
TDateTime LocalOf(const QDateTime &utc)
{
    return TDateTime::FromDateTime(utc.toLocalTime());
}

// The instant most cases name: 09:00 UTC on 1 March 2015.
const QDateTime NineUtc(QDate(2015, 3, 1), QTime(9, 0), Qt::UTC);

} // namespace

// Each text names the same instant in a different notation; for example, 18:00 at +0900 and 04:00
// at -0500 both come to 09:00 UTC.
TEST(DateUtility, ConvertsInternetDatesToLocalTime)
{
    struct Case
    {
        const char *text;
        QDateTime utc;
    };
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

// Under JST-9, 09:00 UTC is 18:00 local, which is 18/24 = 0.75 of day 42064. 15:00 UTC on 28
// February plus nine hours lands exactly at midnight, giving 42064.0.
TEST(DateUtility, InternetDatesLandInTheLocalZone)
{
    const TimeZoneGuard zone("JST-9"); // nine hours east of UTC, no summer time
    // Stops early if the system ignored the zone, since every expectation below would then fail
    // for that reason alone.
    ASSERT_EQ(NineUtc.toLocalTime().time(), QTime(18, 0)) << "the zone did not take effect";

    struct Case
    {
        const char *text;
        double local; // 1 March 2015 is day 42064
    };
    const Case cases[] = {
        {"Sun, 01 Mar 2015 09:00:00 GMT", 42064.75},
        {"Sun, 01 Mar 2015 18:00:00 +0900", 42064.75},
        {"Sat, 28 Feb 2015 15:00:00 GMT", 42064.0}, // the day changes too
        {"Sun, 01 Mar 2015 09:00:00", 42064.75},    // no zone: UTC
    };
    // A tolerance of 1e-9 of a day is under a tenth of a millisecond, which leaves room for
    // rounding in the local conversion.
    for (const Case &c : cases)
        EXPECT_NEAR(TDateUtility::ConvertDateTime(QString::fromUtf8(c.text)).Value(), c.local, 1e-9) << c.text;
}

// Text with no zone is taken as written: 18:00 is 0.75 of the day and 06:00 is 0.25. A bare time
// gives day 0, and spaces at either end or between date and time are skipped.
TEST(DateUtility, ConvertsDatesAndTimesAsUsersWriteThem)
{
    struct Case
    {
        const char *text;
        double value;
    };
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

// Every text must raise EConvertError, whose message is the text in double quotes followed by a
// fixed suffix. Month 13, day 32, an unknown zone name and an Internet-form year before 1900 are
// all refused.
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
            EXPECT_EQ(e.Message(), u'"' + s + QStringLiteral("\"は日付または時刻ではありません。"));
        }
    }
}

// Day 42064 comes from the first value and .75 from the second value, whose own day part of 100 is
// dropped.
TEST(DateUtility, TakesTheDayOfOneValueAndTheTimeOfTheOther)
{
    EXPECT_DOUBLE_EQ(TDateUtility::GetFromDateAndTime(TDateTime(42064.25), TDateTime(100.75)).Value(), 42064.75);
    EXPECT_DOUBLE_EQ(TDateUtility::GetFromDateAndTime(TDateTime(42064.0), TDateTime(0.0)).Value(), 42064.0);
}

// 10.0 + ms/2 is only half a millisecond above 10.0, so it counts as equal and Max keeps the first
// 10.0. Values 2 ms apart differ, so Max takes the second.
TEST(DateUtility, MaxAndMinKeepTheFirstOfEqualValues)
{
    const double ms = 1.0 / 86400000.0;
    struct Case
    {
        std::vector<TDateTime> days;
        double max;
        double min;
    };
    const Case cases[] = {
        {{TDateTime(5.0)}, 5.0, 5.0},
        {{TDateTime(3.0), TDateTime(7.0), TDateTime(1.0)}, 7.0, 1.0},
        // Less than a millisecond apart: equal, so the first one stays.
        {{TDateTime(10.0), TDateTime(10.0 + ms / 2), TDateTime(10.0 - ms / 2)}, 10.0, 10.0},
        {{TDateTime(10.0), TDateTime(10.0 + 2 * ms)}, 10.0 + 2 * ms, 10.0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TDateUtility::Max(c.days).Value(), c.max);
        EXPECT_EQ(TDateUtility::Min(c.days).Value(), c.min);
    }
}

TEST(DateUtility, MaxAndMinOfNoDaysRaise)
{
    // Max and Min are taken as plain function pointers, so both must have the same signature.
    for (auto f : {&TDateUtility::Max, &TDateUtility::Min}) {
        try {
            f({});
            ADD_FAILURE() << "no error";
        } catch (const EArgumentException &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("日付が指定されていません。"));
        }
    }
}
