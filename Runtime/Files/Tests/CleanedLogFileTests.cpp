#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Registries/CommandLine.h"
#include "Runtime/Files/CleanedLogFile.h"
#include "Runtime/Files/Tests/FilesTestSupport.h"

#include <algorithm>

namespace
{
std::string g_Console;
bool KeepConsoleText(LogKind, const char* format, va_list args)
{
    char text[512];
    vsnprintf(text, sizeof(text), format, args);
    g_Console += text;
    return false;
}

class CleanedLogFileTest : public VirtualFileSystemTest
{
protected:
    void TearDown() override
    {
        ReleaseLogging();
        SetupCommandLineArguments(0, nullptr);
        VirtualFileSystemTest::TearDown();
    }
    bool OpenWith(const std::string& value)
    {
        const char* argv[] = {"player", "-cleanedLogFile", value.c_str()};
        SetupCommandLineArguments(value.empty() ? 2 : 3, argv);
        return OpenCleanedLogFile();
    }
};

TEST_F(CleanedLogFileTest, ReportsArriveInShortFormInANewFolder)
{
    std::string path = Path("logs/deeper/clean.log");
    ASSERT_TRUE(OpenWith(path));
    LogMessage("first report", 0, "", 12, kLogModeError);
    LogMessage("second report", 0, "", 0, kLogModeLog);
    EXPECT_EQ(ReadFileBytes(path), "first report\n\nsecond report\n\n");
}

TEST_F(CleanedLogFileTest, BackslashesNameTheSameFile)
{
    std::string windowsStyle = m_Scratch.Path() + "\\logs\\clean.log";
    ASSERT_TRUE(OpenWith(windowsStyle));
    LogMessage("through backslashes", 0, "", 0, kLogModeWarning);
    EXPECT_EQ(ReadFileBytes(Path("logs/clean.log")), "through backslashes\n\n");
}

TEST_F(CleanedLogFileTest, FailuresArePrinted)
{
    ConsoleHook previous = GetConsoleHook();
    SetConsoleHook(&KeepConsoleText);
    g_Console.clear();
    EXPECT_FALSE(OpenWith(""));
    EXPECT_EQ(g_Console, "Unable to open log \n");
    ASSERT_TRUE(WriteFileBytes(Path("file"), "x", 1));
    g_Console.clear();
    EXPECT_FALSE(OpenWith(Path("file/clean.log")));
    EXPECT_EQ(g_Console, "Unable to open log " + Path("file/clean.log") + "\n");
    SetConsoleHook(previous);
}
} // namespace
