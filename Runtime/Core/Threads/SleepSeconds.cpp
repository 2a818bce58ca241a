#include "Runtime/Core/Threads/SleepSeconds.h"

#include <atomic>
#include <cstdint>
#include <ctime>

namespace
{
std::atomic<SleepSecondsHook> g_SleepHook{nullptr};
}

bool ComputeSleepRequest(double seconds, timespec& request)
{
    float value = float(seconds);
    // NaN fails the comparison too: converting it (or a negative value) to whole seconds is undefined.
    if (!(value >= 0.0f))
        return false;
    // 2^31 is the first float beyond the seconds field; longer sleeps are as good as forever.
    if (value >= 2147483648.0f)
    {
        request.tv_sec = INT32_MAX;
        request.tv_nsec = 0;
        return true;
    }
    int32_t whole = int32_t(value);
    request.tv_sec = whole;
    request.tv_nsec = long(int32_t((value - float(whole)) * 1000000.0f)) * 1000;
    return true;
}

void SleepSecondsWithNanosleep(double seconds)
{
    timespec request;
    if (ComputeSleepRequest(seconds, request))
        nanosleep(&request, nullptr);
}

void SleepSeconds(double seconds)
{
    if (SleepSecondsHook hook = g_SleepHook.load(std::memory_order_acquire))
    {
        hook(seconds);
        return;
    }
    SleepSecondsWithNanosleep(seconds);
}

SleepSecondsHook SetSleepSecondsHook(SleepSecondsHook hook)
{
    return g_SleepHook.exchange(hook, std::memory_order_acq_rel);
}
