#pragma once

// Calendar time: a signed count of 100-nanosecond ticks since 0001-01-01 00:00:00 UTC. Tick 0 stands for
// "no time".

#include <cstdint>

struct DateTime
{
    static constexpr int64_t kTicksPerSecond = 10000000;
    // Tick of 1970-01-01 00:00:00 (719,162 days).
    static constexpr int64_t kUnixEpochTicks = 621355968000000000;

    int64_t ticks = 0;

    constexpr DateTime() = default;
    constexpr explicit DateTime(int64_t tickCount) : ticks(tickCount) {}

    static constexpr DateTime FromUnixTime(int32_t seconds) { return FromUnixSeconds(seconds); }
    static constexpr DateTime FromUnixSeconds(int64_t seconds)
    {
        return DateTime(seconds * kTicksPerSecond + kUnixEpochTicks);
    }

    constexpr bool operator==(const DateTime& other) const { return ticks == other.ticks; }
    constexpr bool operator<(const DateTime& other) const { return ticks < other.ticks; }
};
static_assert(sizeof(DateTime) == 8);
