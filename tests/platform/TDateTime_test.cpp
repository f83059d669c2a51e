/*
 * Checks TDateTime as a count of days from 1899-12-30 with the time of day as the fraction, its
 * conversion to and from Qt dates, its rejection of impossible dates with EConvertError, and its
 * rounding to the millisecond.
 */
#include "platform/Exceptions.h"
#include "platform/TDateTime.h"

#include <gtest/gtest.h>

TEST(TDateTime, CountsDaysFromTheZeroDay)
{
    struct Case
    {
        QDate date;
        double value;
    };
    // Day 0 is 1899-12-30, so 1900-01-01 is day 2, and 2015-03-01 lands 42064 days later.
    const Case cases[] = {
        {QDate(1899, 12, 30), 0.0},
        {QDate(1899, 12, 31), 1.0},
        {QDate(1900, 1, 1), 2.0},
        {QDate(2015, 3, 1), 42064.0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TDateTime::FromDate(c.date).Value(), c.value) << c.date.toString().toStdString();
        EXPECT_EQ(TDateTime(c.value).ToDate(), c.date);
    }
}

TEST(TDateTime, KeepsTheTimeOfDayAsFraction)
{
    // 18:00 is three quarters of a day, which gives 42064 + 0.75; Days and DateOnly both drop that
    // fraction.
    const TDateTime t = TDateTime::Encode(2015, 3, 1, 18, 0);
    EXPECT_DOUBLE_EQ(t.Value(), 42064.75);
    EXPECT_EQ(t.Days(), 42064);
    EXPECT_EQ(t.DateOnly().Value(), 42064.0);
    EXPECT_EQ(t.ToDateTime(), QDateTime(QDate(2015, 3, 1), QTime(18, 0)));
}

TEST(TDateTime, RefusesImpossibleDates)
{
    EXPECT_THROW(TDateTime::Encode(2015, 2, 30), EConvertError);
}

// A time within half a millisecond of midnight is the next day's midnight,
// not 24:00 of its own day (which QTime cannot hold).
TEST(TDateTime, RoundsToTheNearestMillisecondAcrossMidnight)
{
    constexpr double day = 42064.0; // 2015-03-01
    // One millisecond as a fraction of a day: 1 / (24 × 60 × 60 × 1000).
    constexpr double ms = 1.0 / 86400000.0;
    struct Case
    {
        double value;
        QDateTime expected;
    };
    const Case cases[] = {
        {day + 1.0 - 0.4 * ms, QDateTime(QDate(2015, 3, 2), QTime(0, 0))},
        {day + 1.0 - 0.6 * ms, QDateTime(QDate(2015, 3, 1), QTime(23, 59, 59, 999))},
        {day + 0.4 * ms, QDateTime(QDate(2015, 3, 1), QTime(0, 0))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TDateTime(c.value).ToDateTime(), c.expected) << c.expected.toString(Qt::ISODateWithMs).toStdString();
}
