#include "Runtime/Platform/Linux/PlatformClock.h"

#include <time.h>

namespace
{
double ReadMonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

MonotonicStopwatch s_StartupClock;
TimeSinceStartupHook s_Hook = nullptr;
} // namespace

double MonotonicStopwatch::Read()
{
    double now = ReadMonotonicSeconds();
    if (!m_Started)
    {
        m_Base = now;
        m_Started = true;
        return 0.0;
    }
    return now - m_Base;
}

double GetTimeSinceStartup()
{
    if (s_Hook != nullptr)
        return s_Hook();
    return s_StartupClock.Read();
}

TimeSinceStartupHook SetTimeSinceStartupHook(TimeSinceStartupHook hook)
{
    TimeSinceStartupHook previous = s_Hook;
    s_Hook = hook;
    return previous;
}
