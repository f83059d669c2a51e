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
