#pragma once

#include <QDate>
#include <QDateTime>

// A point in time as days since 30 December 1899: the whole part is the day,
// the fraction the time of day. 0 stands for "no date" in review records.
class TDateTime final
{
public:
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double value) : FValue(value) {}

    constexpr double Value() const { return FValue; }
    constexpr bool IsZero() const { return FValue == 0.0; }

    // Whole days since the zero day (the floor, also for dates before it).
    int Days() const;

    static TDateTime FromDate(const QDate &date);
    static TDateTime FromDateTime(const QDateTime &dateTime); // local time, milliseconds kept
    static TDateTime Now();
    static TDateTime Today();

    // Encodes a date and time; throws EConvertError when a part is out of range.
    static TDateTime Encode(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0);

    QDate ToDate() const;
    QDateTime ToDateTime() const; // local time
    TDateTime DateOnly() const;   // the time of day dropped

    friend constexpr bool operator==(TDateTime a, TDateTime b) { return a.FValue == b.FValue; }
    friend constexpr auto operator<=>(TDateTime a, TDateTime b) { return a.FValue <=> b.FValue; }

private:
    double FValue = 0.0;
};
