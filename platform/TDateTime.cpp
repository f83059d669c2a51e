#include "platform/TDateTime.h"

#include "platform/Exceptions.h"

#include <cmath>

namespace {

const QDate &ZeroDate()
{
    static const QDate zero(1899, 12, 30);
    return zero;
}

constexpr double MSecsPerDay = 86400000.0;

} // namespace

int TDateTime::Days() const
{
    return static_cast<int>(std::floor(FValue));
}

TDateTime TDateTime::FromDate(const QDate &date)
{
    return TDateTime(static_cast<double>(ZeroDate().daysTo(date)));
}

TDateTime TDateTime::FromDateTime(const QDateTime &dateTime)
{
    const double days = static_cast<double>(ZeroDate().daysTo(dateTime.date()));
    return TDateTime(days + dateTime.time().msecsSinceStartOfDay() / MSecsPerDay);
}

TDateTime TDateTime::Now()
{
    return FromDateTime(QDateTime::currentDateTime());
}

TDateTime TDateTime::Today()
{
    return FromDate(QDate::currentDate());
}

TDateTime TDateTime::Encode(int year, int month, int day, int hour, int minute, int second, int msec)
{
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    if (!date.isValid() || !time.isValid())
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    // Calendar arithmetic only: a local QDateTime would consult the time zone
    // (a file-system look-up per call) and move a wall-clock time that falls
    // into a daylight-saving gap.
    return TDateTime(FromDate(date).Value() + time.msecsSinceStartOfDay() / MSecsPerDay);
}

QDate TDateTime::ToDate() const
{
    return ZeroDate().addDays(Days());
}

QDateTime TDateTime::ToDateTime() const
{
    const double fraction = FValue - std::floor(FValue);
    // Built from the wall-clock time itself: adding milliseconds to midnight
    // would be an hour off on days when the clocks change.
    const int msecs = static_cast<int>(std::lround(fraction * MSecsPerDay));
    if (msecs >= 86400000)
        return QDateTime(ToDate().addDays(1), QTime(0, 0));
    return QDateTime(ToDate(), QTime::fromMSecsSinceStartOfDay(msecs));
}

TDateTime TDateTime::DateOnly() const
{
    return TDateTime(std::floor(FValue));
}
