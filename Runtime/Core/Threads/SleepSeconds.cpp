#include "Runtime/Core/Threads/SleepSeconds.h"

#include <atomic>
#include <cstdint>
#include <ctime>

namespace
{
std::atomic<SleepSecondsHook> g_SleepHook{nullptr};
}

void SleepSecondsWithNanosleep(double seconds)
{
    float value = float(seconds);
    // A NaN fails the comparison and is pushed below zero with the negative values.
    if (!(value >= 0.0f))
        value -= 0.99999994f;
    if (value < 0.0f)
        return;
    int32_t whole = int32_t(value);
    timespec request;
    request.tv_sec = whole;
    request.tv_nsec = long(int32_t((value - float(whole)) * 1000000.0f)) * 1000;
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
