// Changes of the log-callback list from any thread while other threads log through it.

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
std::atomic<int32_t> g_Calls{0};
void Counting(const LogEntry&, LogKind, bool)
{
    g_Calls.fetch_add(1);
}

// Removes itself while its own dispatch runs (and finds itself listed when trying to add itself again):
// no wait on the lock that dispatch holds.
std::atomic<int32_t> g_SelfCalls{0};
void Reregistering(const LogEntry&, LogKind, bool)
{
    g_SelfCalls.fetch_add(1);
    RemoveLogCallback(&Reregistering);
}
void AddingItself(const LogEntry&, LogKind, bool)
{
    g_SelfCalls.fetch_add(AddLogCallbackOnce(&AddingItself) ? 100 : 1);
}

void Other(const LogEntry&, LogKind, bool) {}
void Filler(const void*, const LogEntry&, LogKind, bool) {}

bool Quiet(LogKind, const char*, va_list)
{
    return true;
}

uint32_t CountOf(LogCallback callback)
{
    return GetEngineCallbacks().logCallbacks.Contains(callback) ? 1u : 0u;
}
} // namespace

TEST(LogCallbackRegistration, AFunctionIsListedOnceAndRemovedOnce)
{
    const uint32_t before = GetEngineCallbacks().logCallbacks.GetCount();
    EXPECT_TRUE(AddLogCallbackOnce(&Counting));
    EXPECT_FALSE(AddLogCallbackOnce(&Counting));
    EXPECT_EQ(GetEngineCallbacks().logCallbacks.GetCount(), before + 1);
    RemoveLogCallback(&Counting);
    RemoveLogCallback(&Counting);
    EXPECT_EQ(CountOf(&Counting), 0u);
    EXPECT_EQ(GetEngineCallbacks().logCallbacks.GetCount(), before);
}

TEST(LogCallbackRegistration, ThreadsLogWhileTheListChangesAndACallbackMayChangeItsOwnEntry)
{
    g_Calls = 0;
    const ConsoleHook previous = GetConsoleHook();
    SetConsoleHook(&Quiet);
    std::atomic<bool> stop{false};
    std::vector<std::thread> loggers;
    for (int i = 0; i < 3; ++i)
        loggers.emplace_back(
            [&]
            {
                while (!stop.load())
                    LogMessage("busy", 0, "", 0, kLogModeLog | kLogModeNoStackTrace);
            });
    // Until the loggers met an entry at least once (bounded), and never fewer than 2000 rounds.
    for (int round = 0; round < 2000 || (g_Calls.load() == 0 && round < 2000000); ++round)
    {
        AddLogCallbackOnce(&Counting);
        AddLogCallbackOnce(&Other);
        RemoveLogCallback(&Counting);
        RemoveLogCallback(&Other);
    }
    stop = true;
    for (std::thread& logger : loggers)
        logger.join();
    EXPECT_EQ(CountOf(&Counting) + CountOf(&Other), 0u);
    EXPECT_GT(g_Calls.load(), 0);

    g_SelfCalls = 0;
    AddLogCallbackOnce(&Reregistering);
    AddLogCallbackOnce(&AddingItself);
    LogMessage("self", 0, "", 0, kLogModeLog | kLogModeNoStackTrace);
    LogMessage("self", 0, "", 0, kLogModeLog | kLogModeNoStackTrace);
    // Reregistering ran once, AddingItself twice without adding a second entry.
    EXPECT_EQ(g_SelfCalls.load(), 3);
    EXPECT_EQ(CountOf(&Reregistering), 0u);
    RemoveLogCallback(&AddingItself);
    SetConsoleHook(previous);
}

TEST(LogCallbackRegistration, AFullListRefusesTheFunctionAndReportsAfterGivingTheLockBack)
{
    // The capture takes its own entry first.
    CoreLogCapture capture;
    auto& list = GetEngineCallbacks().logCallbacks;
    // Fillers carry user data, so none of them matches the function looked for.
    static int s_Data[kMaxCallback];
    uint32_t added = 0;
    while (list.GetCount() < kMaxCallback)
        list.Register(&Filler, &s_Data[added++]);
    EXPECT_FALSE(AddLogCallbackOnce(&Counting));
    for (uint32_t i = 0; i < added; ++i)
        list.Unregister(&Filler, &s_Data[i]);
    EXPECT_EQ(capture.Count("Callback registration failed. Increase kMaxCallback."), 1u);
    EXPECT_EQ(CountOf(&Counting), 0u);
}
