#include "Runtime/Platform/Linux/System/ApplicationLauncher.h"
#include "Runtime/Platform/Linux/System/ChildProcess.h"

#include "Tests/Support/CoreLogCapture.h"
#include "Tests/Support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
// Stub programs first in PATH, each writing its arguments one per line to "<name>.args".
class ApplicationLauncherTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* path = std::getenv("PATH");
        m_SavedPath = path != nullptr ? path : "";
        setenv("PATH", (m_Scratch.Path() + ":" + m_SavedPath).c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", m_SavedPath.c_str(), 1);
        WaitUntil([] { return ReapFinishedChildren() == 0; });
    }

    void Stub(const std::string& name, const std::string& extra = "")
    {
        std::string script = "#!/bin/sh\n" + extra + "\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                             m_Scratch.Join(name + ".args.tmp") + "\"\nmv \"" + m_Scratch.Join(name + ".args.tmp") +
                             "\" \"" + m_Scratch.Join(name + ".args") + "\"\n";
        std::string path = m_Scratch.Join(name);
        ASSERT_TRUE(WriteFileBytes(path, script.data(), script.size()));
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
    }
    std::string Arguments(const std::string& name) { return ReadFileBytes(m_Scratch.Join(name + ".args")); }
    bool Ran(const std::string& name) { return ::access(m_Scratch.Join(name + ".args").c_str(), F_OK) == 0; }

    template <class Condition>
    static bool WaitUntil(Condition condition)
    {
        for (int i = 0; i < 500; ++i)
        {
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    ScratchDirectory m_Scratch;
    std::string m_SavedPath;
};
} // namespace

TEST_F(ApplicationLauncherTest, ArgumentsArriveAsGivenOrQuoted)
{
    Stub("recorder");
    EXPECT_TRUE(LaunchApplication(EngineString("recorder"), {EngineString("a b"), EngineString("c")}, true, true));
    EXPECT_EQ(Arguments("recorder"), "\"a b\"\n\"c\"\n");
    EXPECT_TRUE(LaunchApplication(EngineString("recorder"), {EngineString("a b"), EngineString("")}, false, true));
    EXPECT_EQ(Arguments("recorder"), "a b\n\n");
}

TEST_F(ApplicationLauncherTest, WaitingReturnsAfterTheExitWhateverTheStatus)
{
    Stub("slow", "sleep 0.3");
    std::string failing = "#!/bin/sh\nexit 3\n";
    ASSERT_TRUE(WriteFileBytes(m_Scratch.Join("failing"), failing.data(), failing.size()));
    ASSERT_EQ(::chmod(m_Scratch.Join("failing").c_str(), 0755), 0);

    EXPECT_TRUE(LaunchApplication(EngineString("slow"), {EngineString("x")}, false, true));
    EXPECT_TRUE(Ran("slow")) << "returned before the program ended";
    EXPECT_TRUE(LaunchApplication(EngineString("failing"), {}, false, true));
}

TEST_F(ApplicationLauncherTest, ProgramThatCannotStartAnswersFalseInTheCaller)
{
    CoreLogCapture capture;
    EXPECT_FALSE(LaunchApplication(EngineString("no-such-program-here"), {}, false, false));
    EXPECT_TRUE(capture.Contains("Error: execv(no-such-program-here): No such file or directory"));

    std::string notExecutable = m_Scratch.Join("plain.txt");
    ASSERT_TRUE(WriteFileBytes(notExecutable, "x", 1));
    EXPECT_FALSE(LaunchApplication(EngineString(notExecutable.c_str()), {}, false, true));
    EXPECT_TRUE(capture.Contains("Permission denied"));
}

TEST_F(ApplicationLauncherTest, ChildrenNotWaitedForAreReapedLater)
{
    Stub("quick");
    EXPECT_TRUE(LaunchApplication(EngineString("quick"), {}, false, false));
    EXPECT_TRUE(WaitUntil([this] { return Ran("quick"); }));
    EXPECT_TRUE(WaitUntil([] { return ReapFinishedChildren() == 0; }));
}

TEST_F(ApplicationLauncherTest, OpenersGetTheTextAsOneArgument)
{
    Stub("xdg-open");
    const char* url = "http://example.com/?a=1 b&c=$(id)";
    OpenURL(EngineString(url));
    ASSERT_TRUE(WaitUntil([this] { return Ran("xdg-open"); }));
    EXPECT_EQ(Arguments("xdg-open"), std::string(url) + "\n");

    ::unlink(m_Scratch.Join("xdg-open.args").c_str());
    EXPECT_TRUE(OpenWithDefaultApplication(EngineString("/tmp/Player.log")));
    ASSERT_TRUE(WaitUntil([this] { return Ran("xdg-open"); }));
    EXPECT_EQ(Arguments("xdg-open"), "/tmp/Player.log\n");
}

TEST_F(ApplicationLauncherTest, UrlThatLooksLikeAnOptionIsRefused)
{
    Stub("xdg-open");
    CoreLogCapture capture;
    OpenURL(EngineString("--help"));
    EXPECT_EQ(capture.Count("OpenURL refused"), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(Ran("xdg-open"));
}

TEST_F(ApplicationLauncherTest, MissingOpenerStaysSilent)
{
    setenv("PATH", m_Scratch.Path().c_str(), 1);
    CoreLogCapture capture;
    OpenURL(EngineString("http://example.com/"));
    EXPECT_TRUE(capture.Lines().empty());
}
