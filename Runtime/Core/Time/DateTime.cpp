#include "Runtime/Core/Time/DateTime.h"

#include "Runtime/Core/Text/NumberConversion.h"

#include <sys/time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
constexpr int32_t kDaysBeforeMonth[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};
constexpr int32_t kDaysInMonth[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

int64_t DaysBeforeYear(int64_t year)
{
    int64_t y = year - 1;
    return y * 365 + y / 4 - y / 100 + y / 400;
}
} // namespace

bool IsLeapYear(int32_t year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int64_t ComposeTicks(const CalendarFields& fields)
{
    int64_t monthIndex = int64_t(fields.month) - 1;
    int64_t yearCarry = monthIndex >= 0 ? monthIndex / 12 : -((11 - monthIndex) / 12);
    int64_t year = int64_t(fields.year) + yearCarry;
    monthIndex -= yearCarry * 12;
    int32_t leap = IsLeapYear(int32_t(year)) ? 1 : 0;
    int64_t days = DaysBeforeYear(year) + kDaysBeforeMonth[leap][monthIndex] + (fields.day - 1);
    int64_t hours = days * 24 + fields.hour;
    int64_t minutes = hours * 60 + fields.minute;
    int64_t seconds = minutes * 60 + fields.second;
    return seconds * DateTime::kTicksPerSecond + fields.subSecondTicks;
}

CalendarFields DecomposeTicks(DateTime time)
{
    CalendarFields fields;
    int64_t s = time.ticks / DateTime::kTicksPerSecond;
    fields.second = int32_t(s % 60);
    int64_t m = s / 60;
    fields.minute = int32_t(m % 60);
    int64_t h = m / 60;
    fields.hour = int32_t(h % 24);
    int64_t days = h / 24;
    int64_t f = (400 * days + 97) / 146097;
    int64_t year = f + 1;
    int64_t r = days - (f * 365 + f / 4 - f / 100 + f / 400);
    int32_t leap = IsLeapYear(int32_t(year)) ? 1 : 0;
    int32_t count = 0;
    while (r >= kDaysInMonth[leap][count % 12])
    {
        r -= kDaysInMonth[leap][count % 12];
        ++count;
    }
    fields.day = int32_t(r + 1);
    while (count > 11)
    {
        ++year;
        count -= 12;
    }
    fields.year = int32_t(year);
    fields.month = count + 1;
    fields.subSecondTicks = int32_t(time.ticks % DateTime::kTicksPerSecond);
    return fields;
}

DateTime::DateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                   int32_t subSecondTicks)
    : ticks(ComposeTicks({year, month, day, hour, minute, second, subSecondTicks}))
{
}

DateTime DateTime::Now()
{
    timeval now;
    gettimeofday(&now, nullptr);
    return DateTime(int64_t(now.tv_sec) * kTicksPerSecond + int64_t(now.tv_usec) * 10 + kUnixEpochTicks);
}

DateTime DateTime::ParseISO8601(const EngineString& text)
{
    unsigned year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    char fraction[8] = {};
    std::sscanf(text.c_str(), "%4u-%2u-%2uT%2u:%2u:%2u.%7[0-9]", &year, &month, &day, &hour, &minute, &second,
                fraction);
    char digits[8] = "0000000";
    std::memcpy(digits, fraction, std::strlen(fraction));
    return DateTime(int32_t(year), int32_t(month), int32_t(day), int32_t(hour), int32_t(minute), int32_t(second),
                    int32_t(ParseUInt(digits)));
}

void DateTime::ToISO8601(EngineString& output, int32_t fractionDigits) const
{
    // Counts below -1 mean nothing; taken as -1 they can never cut the text before its fraction.
    fractionDigits = std::max(fractionDigits, int32_t(-1));
    CalendarFields fields = DecomposeTicks(*this);
    char text[64];
    int length = std::snprintf(text, sizeof(text), "%04i-%02i-%02iT%02i:%02i:%02i", fields.year, fields.month,
                               fields.day, fields.hour, fields.minute, fields.second);
    bool noFraction = fractionDigits == 0 || (fractionDigits == -1 && fields.subSecondTicks == 0);
    if (!noFraction)
    {
        int fractionStart = length + 1;
        length += std::snprintf(text + length, sizeof(text) - length, ".%07lu", (unsigned long)fields.subSecondTicks);
        if (fractionDigits == -1)
        {
            while (text[length - 1] == '0')
                --length;
        }
        else if (fractionDigits < 7)
            length = fractionStart + fractionDigits;
    }
    text[length++] = 'Z';
    output.Assign(text, uint32_t(length));
}
