#pragma once

// Durations of the load pipeline (budgets, perform and integration times) on the monotonic clock, so
// that a step of the wall clock neither starves a frame nor lets it overrun.

#include <cstdint>
#include <ctime>

inline int64_t LoadingClockNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Whole milliseconds since start, truncated.
inline int64_t LoadingClockElapsedMilliseconds(int64_t start)
{
    return (LoadingClockNanoseconds() - start) / 1000000;
}

// The wall clock in nanoseconds, for the times the collection and scene loads print.
inline int64_t WallClockNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}
