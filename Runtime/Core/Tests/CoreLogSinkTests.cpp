#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

TEST(CoreLogSink, ReportsReachTheInstalledSinkWithTheirModeBits)
{
    CoreLogCapture capture;
    CoreLogReportFormat(kLogModeSevereError, "", 0, "Overflow in %s.", "memory allocator");
    CoreLogConsoleFormat("[%s] %d\n", "probe", 3);

    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].channel, CoreLogChannel::Report);
    EXPECT_EQ(lines[0].mode, 0x11u);
    EXPECT_EQ(lines[0].text, "Overflow in memory allocator.");
    EXPECT_EQ(lines[1].channel, CoreLogChannel::Console);
    EXPECT_EQ(lines[1].text, "[probe] 3\n");
}

TEST(CoreLogSink, LongMessagesAreCutToTheStackBuffer)
{
    CoreLogCapture capture;
    std::string big(5000, 'x');
    CoreLogReportFormat(kLogModeError, "", 0, "%s", big.c_str());
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text.size(), size_t(kCoreLogSinkBufferSize - 1));
}

namespace
{
std::vector<std::string> g_RoutedReports;
std::vector<std::string> g_RoutedConsole;

void RecordReport(const LogEntry& entry, LogKind kind, bool)
{
    g_RoutedReports.push_back(std::to_string(entry.mode) + "/" + std::to_string(int(kind)) + " " + entry.message +
                              " @" + std::to_string(entry.line));
}

bool RecordConsole(LogKind kind, const char* format, va_list args)
{
    char buffer[256];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    g_RoutedConsole.push_back(std::to_string(int(kind)) + " " + buffer);
    return false;
}
} // namespace

TEST(CoreLogSink, NullSinkRestoresTheRoutingIntoLogging)
{
    CoreLogSinkFunction before = GetCoreLogSink();
    {
        CoreLogCapture capture;
        EXPECT_NE(GetCoreLogSink(), before);
    }
    EXPECT_EQ(GetCoreLogSink(), before);
    CoreLogSinkFunction previous = SetCoreLogSink(nullptr);
    EXPECT_EQ(GetCoreLogSink(), &RouteCoreLogToLogging);

    // Reports keep their mode bits on the way into LogMessage; console text is printed as kind 5.
    g_RoutedReports.clear();
    g_RoutedConsole.clear();
    GetEngineCallbacks().logCallbacks.Register(&RecordReport);
    ConsoleHook previousHook = GetConsoleHook();
    SetConsoleHook(&RecordConsole);
    CoreLogReportFormat(kLogModeSevereError, "", 12, "Overflow in %s.", "heap");
    CoreLogConsole("as given");
    SetConsoleHook(previousHook);
    GetEngineCallbacks().logCallbacks.Unregister(&RecordReport);
    SetCoreLogSink(previous);

    EXPECT_EQ(g_RoutedReports, std::vector<std::string>({"17/0 Overflow in heap. @12"}));
    ASSERT_EQ(g_RoutedConsole.size(), 2u);
    EXPECT_EQ(g_RoutedConsole[1], "5 as given");
}
