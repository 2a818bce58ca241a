#pragma once

// Calendar time: a signed count of 100-nanosecond ticks since 0001-01-01 00:00:00 on the proleptic
// Gregorian calendar, in UTC. Tick 0 stands for "no time".

#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>

struct CalendarFields
{
    int32_t year = 1;
    int32_t month = 1;
    int32_t day = 1;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t subSecondTicks = 0;
};

bool IsLeapYear(int32_t year);
// Fields other than the month add in without range checks (hour 24 is the next day's hour 0); a month
// outside 1..12 carries into the year the same way (13 is January of the next year, 0 December of the
// one before).
int64_t ComposeTicks(const CalendarFields& fields);

struct DateTime
{
    static constexpr int64_t kTicksPerSecond = 10000000;
    // Tick of 1970-01-01 00:00:00 (719,162 days).
    static constexpr int64_t kUnixEpochTicks = 621355968000000000;

    int64_t ticks = 0;

    constexpr DateTime() = default;
    constexpr explicit DateTime(int64_t tickCount) : ticks(tickCount) {}
    DateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
             int32_t subSecondTicks);

    static constexpr DateTime FromUnixTime(int32_t seconds) { return FromUnixSeconds(seconds); }
    static constexpr DateTime FromUnixSeconds(int64_t seconds)
    {
        return DateTime(seconds * kTicksPerSecond + kUnixEpochTicks);
    }
    static constexpr DateTime FromUnixMicroseconds(int64_t microseconds)
    {
        return DateTime(microseconds * 10 + kUnixEpochTicks);
    }
    static DateTime Now();

    // "YYYY-MM-DDThh:mm:ss" with an optional fraction of at most seven digits; parsing stops at the
    // first character that does not fit and fields not read keep 0001-01-01T00:00:00. A trailing zone
    // is ignored.
    static DateTime ParseISO8601(const EngineString& text);
    // fractionDigits 0: no fraction; -1: the fraction without trailing zeros, none for a whole second;
    // n > 0: the first n of the seven digits (cut, never rounded); a count below -1 acts as -1. The text ends in "Z"
    // and replaces the output's contents; the output keeps its label.
    void ToISO8601(EngineString& output, int32_t fractionDigits) const;

    constexpr DateTime TruncatedToSeconds() const { return DateTime(ticks - ticks % kTicksPerSecond); }

    constexpr bool operator==(const DateTime& other) const { return ticks == other.ticks; }
    constexpr bool operator<(const DateTime& other) const { return ticks < other.ticks; }
};
static_assert(sizeof(DateTime) == 8);

CalendarFields DecomposeTicks(DateTime time);

// Whole seconds from first to second, truncated toward zero.
constexpr int64_t SecondsBetween(DateTime first, DateTime second)
{
    return (second.ticks - first.ticks) / DateTime::kTicksPerSecond;
}
