#include "Runtime/Core/Registries/PlatformServices.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/StringUtility.h"

#include <atomic>

namespace
{
std::atomic<NativeStackTraceProvider> g_NativeStackTraceProvider{nullptr};
std::atomic<ApplicationLauncher> g_ApplicationLauncher{nullptr};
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
