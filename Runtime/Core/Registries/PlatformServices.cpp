#include "Runtime/Core/Registries/PlatformServices.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/StringUtility.h"

#include <atomic>

#include <sys/sysinfo.h>

namespace
{
std::atomic<NativeStackTraceProvider> g_NativeStackTraceProvider{nullptr};
std::atomic<ApplicationLauncher> g_ApplicationLauncher{nullptr};
std::atomic<PhysicalMemoryProvider> g_PhysicalMemoryProvider{nullptr};

constexpr int32_t kMinimumPhysicalMemoryMB = 64;

int32_t SysinfoPhysicalMemoryMB()
{
    struct sysinfo info;
    if (::sysinfo(&info) != 0)
        return kMinimumPhysicalMemoryMB;
    const uint64_t megabytes = (uint64_t(info.totalram) * uint64_t(info.mem_unit)) >> 20;
    return megabytes < uint64_t(kMinimumPhysicalMemoryMB) ? kMinimumPhysicalMemoryMB : int32_t(megabytes);
}
} // namespace

void SetNativeStackTraceProvider(NativeStackTraceProvider provider)
{
    g_NativeStackTraceProvider.store(provider, std::memory_order_release);
}

EngineString GetNativeStackTrace(int32_t framesToSkip)
{
    if (NativeStackTraceProvider provider = g_NativeStackTraceProvider.load(std::memory_order_acquire))
        return provider(framesToSkip);
    return EngineString();
}

void SetApplicationLauncher(ApplicationLauncher launcher)
{
    g_ApplicationLauncher.store(launcher, std::memory_order_release);
}

bool LaunchApplication(const EngineString& path)
{
    if (ApplicationLauncher launcher = g_ApplicationLauncher.load(std::memory_order_acquire))
        return launcher(path);
    EngineString text = StringConcat("LaunchApplication failed to launch ", path);
    LogMessage(text.c_str(), 0, "", __LINE__, kLogModeError);
    return false;
}

void SetPhysicalMemoryProvider(PhysicalMemoryProvider provider)
{
    g_PhysicalMemoryProvider.store(provider, std::memory_order_release);
}

int32_t GetPhysicalMemoryMB()
{
    if (PhysicalMemoryProvider provider = g_PhysicalMemoryProvider.load(std::memory_order_acquire))
        return provider();
    return SysinfoPhysicalMemoryMB();
}
