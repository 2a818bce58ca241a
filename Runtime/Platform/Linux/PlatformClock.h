#pragma once

// The platform clock: seconds since its first reading, from the monotonic clock, so that a change of the
// system time moves neither game time nor the frame-rate limiter.

#include <cstdint>

// Seconds since the first call, which returns exactly 0. Thread-safe after that first call, which happens
// on the main thread early in start-up.
double GetTimeSinceStartup();

// Test seam: a function that answers every GetTimeSinceStartup in place of the clock; returns the previous
// one, and null restores the clock. Process-wide: install it only while no other thread reads the time.
using TimeSinceStartupHook = double (*)();
TimeSinceStartupHook SetTimeSinceStartupHook(TimeSinceStartupHook hook);

// One clock with its own base: the first Read returns 0, later ones the seconds since.
class MonotonicStopwatch
{
public:
    double Read();

private:
    double m_Base = 0.0;
    bool m_Started = false;
};

// Readings of the high-resolution counter already count nanoseconds on this platform.
inline uint64_t TicksToNanoseconds(uint64_t ticks)
{
    return ticks;
}

// 1/x for x above 1e-5, else 1: the rule of every inverse delta time.
inline float InverseOrOne(float x)
{
    return x > 1e-5f ? 1.0f / x : 1.0f;
}
