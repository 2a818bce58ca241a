#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Registries/PlatformServices.h"
#include "Runtime/Core/Registries/PlayerSettingsAccess.h"
#include "Tests/Support/CoreLogCapture.h"
#include "Tests/Support/TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::vector<std::string> g_Printed;

bool RecordPrint(LogKind kind, const char* format, va_list args)
{
    EXPECT_EQ(kind, LogKind::Console);
    EXPECT_STREQ(format, "%s\n");
    char buffer[4096];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    g_Printed.push_back(buffer);
    return false;
}

// Prints through a recording hook and returns what was printed.
std::vector<std::string> PrintLines(const char* text, int32_t limit = -1)
{
    g_Printed.clear();
    ConsoleHook previous = GetConsoleHook();
    SetConsoleHook(&RecordPrint);
    PrintLinesToConsole(text, limit);
    SetConsoleHook(previous);
    return g_Printed;
}
} // namespace

TEST(ConsoleStream, TheLogFileReplacesStandardOutputAndASecondPathClosesTheFirst)
{
    ScratchDirectory scratch;
    std::string first = scratch.Join("first.log");
    std::string second = scratch.Join("second.log");

    SetLogFile("-");
    EXPECT_EQ(GetConsoleStream(), stdout);
    testing::internal::CaptureStdout();
    PrintToConsole("to %s\n", "stdout");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout\n");

    SetLogFile(first.c_str());
    EXPECT_NE(GetConsoleStream(), stdout);
    EXPECT_STREQ(GetLogFilePath().c_str(), first.c_str());
    PrintToConsole("one\n");
    SetLogFile(second.c_str());
    PrintToConsole("two\n");
    EXPECT_EQ(ReadFileBytes(first), "one\n");
    EXPECT_EQ(ReadFileBytes(second), "two\n");
    EXPECT_STREQ(GetLogFilePath().c_str(), second.c_str());

    // A path that cannot be opened leaves output on standard output, silently.
    SetLogFile(scratch.Join("missing/folder/x.log").c_str());
    EXPECT_EQ(GetConsoleStream(), stdout);
    testing::internal::CaptureStdout();
    PrintToConsole("back\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "back\n");
    EXPECT_EQ(ReadFileBytes(second), "two\n");

    EXPECT_TRUE(HasLogFilePath());
    ClearLogFilePath();
    EXPECT_FALSE(HasLogFilePath());
    EXPECT_TRUE(GetLogFilePath().empty());
    SetLogFile(nullptr);
    EXPECT_EQ(GetConsoleStream(), stdout);
}

TEST(ConsoleStream, SwitchingTheLogFileWhileOtherThreadsWriteLosesNoWrite)
{
    ScratchDirectory scratch;
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::vector<std::string> paths{scratch.Join("switch0.log")};
    SetLogFile(paths[0].c_str());
    std::vector<std::thread> writers;
    for (int t = 0; t < 2; ++t)
        writers.emplace_back(
            [&]
            {
                while (!stop.load())
                {
                    PrintToConsole("line\n");
                    written.fetch_add(1);
                }
            });
    for (int i = 1; i < 20; ++i)
    {
        paths.push_back(scratch.Join("switch" + std::to_string(i) + ".log"));
        SetLogFile(paths.back().c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop.store(true);
    for (std::thread& writer : writers)
        writer.join();
    SetLogFile("-");

    size_t total = 0;
    for (const std::string& path : paths)
    {
        std::string content = ReadFileBytes(path);
        for (size_t i = 0; i < content.size(); i += 5)
            EXPECT_EQ(content.compare(i, 5, "line\n"), 0) << path;
        total += content.size() / 5;
    }
    // Every write landed whole in one of the files.
    EXPECT_EQ(total, size_t(written.load()));
}

TEST(ConsoleStream, PrintLinesDropsRunsOfLineBreaksAndCutsLongLines)
{
    EXPECT_EQ(PrintLines("\r\n\r\nfirst line\n\r\n\rsecond line\r\n\n"),
              std::vector<std::string>({"first line\n", "second line\n"}));
    EXPECT_TRUE(PrintLines("\n\r\n").empty());
    EXPECT_TRUE(PrintLines("").empty());

    std::string longLine(3000, 'x');
    std::vector<std::string> pieces = PrintLines(longLine.c_str());
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].size(), 1023u + 1);
    EXPECT_EQ(pieces[1].size(), 1023u + 1);
    EXPECT_EQ(pieces[2].size(), 954u + 1);

    EXPECT_EQ(PrintLines("abcdefg\nhi", 3), std::vector<std::string>({"abc\n", "def\n", "g\n", "hi\n"}));
}

TEST(ConsoleStream, SeamsAnswerTheirDefaultsUntilTheUpperLayersInstallThem)
{
    EXPECT_EQ(GetPlayerSettings(), nullptr);
    EXPECT_TRUE(GetNativeStackTrace(0).empty());

    CoreLogCapture capture;
    EXPECT_FALSE(LaunchApplication(EngineString("/opt/viewer")));
    SetLogFilePath("/tmp/Player.log");
    OpenLogFileInViewer();
    ClearLogFilePath();
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "LaunchApplication failed to launch /opt/viewer");
    EXPECT_EQ(lines[1].text, "LaunchApplication failed to launch /tmp/Player.log");

    static std::string s_Launched;
    SetApplicationLauncher(
        [](const EngineString& path)
        {
            s_Launched = path.c_str();
            return true;
        });
    EXPECT_TRUE(LaunchApplication(EngineString("doc.txt")));
    EXPECT_EQ(s_Launched, "doc.txt");
    SetApplicationLauncher(nullptr);
}

TEST(ConsoleStream, EnvironmentStringsAreEmptyWhenUnset)
{
    setenv("VELTO_LOG_FILE", "/tmp/env.log", 1);
    EXPECT_STREQ(GetLogFileFromEnvironment().c_str(), "/tmp/env.log");
    unsetenv("VELTO_LOG_FILE");
    EXPECT_TRUE(GetLogFileFromEnvironment().empty());
    setenv("VELTO_CLEANED_LOG_FILE", "", 1);
    EXPECT_TRUE(GetCleanedLogFileFromEnvironment().empty());
    unsetenv("VELTO_CLEANED_LOG_FILE");
}
