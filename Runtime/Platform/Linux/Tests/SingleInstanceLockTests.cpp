#include "Runtime/Platform/Linux/SingleInstanceLock.h"

#include "Tests/Support/TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// A separate process that takes the lock, reports on the pipe and waits to be killed. With a grandchild
// it first starts a long-running program, as a game starts a browser, and reports that program's id.
struct LockHolder
{
    pid_t pid = -1;
    pid_t grandchild = -1;

    bool Start(const std::string& folder, bool startProgram)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        pid = ::fork();
        if (pid == 0)
        {
            ::close(fds[0]);
            SingleInstanceLock lock{EngineString(folder.c_str())};
            int32_t report[2] = {lock.IsOtherInstanceRunning() ? 1 : 0, -1};
            if (startProgram)
            {
                // The pipe closes when the program has replaced the forked copy (which still holds the
                // descriptor until then); only after that does the holder report.
                int started[2];
                if (::pipe2(started, O_CLOEXEC) != 0)
                    ::_exit(1);
                pid_t program = ::fork();
                if (program == 0)
                {
                    ::close(started[0]);
                    ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
                    ::_exit(127);
                }
                ::close(started[1]);
                char byte;
                while (::read(started[0], &byte, 1) > 0)
                {
                }
                ::close(started[0]);
                report[1] = program;
            }
            ::write(fds[1], report, sizeof(report));
            for (;;)
                ::pause();
        }
        ::close(fds[1]);
        int32_t report[2] = {1, -1};
        bool ok = ::read(fds[0], report, sizeof(report)) == static_cast<ssize_t>(sizeof(report)) && report[0] == 0;
        ::close(fds[0]);
        grandchild = report[1];
        return ok;
    }
    void Kill()
    {
        if (pid > 0)
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    ~LockHolder()
    {
        Kill();
        if (grandchild > 0)
        {
            ::kill(grandchild, SIGKILL);
            ::waitpid(grandchild, nullptr, WNOHANG);
        }
    }
};

bool OtherInstanceRunning(const std::string& folder)
{
    SingleInstanceLock lock{EngineString(folder.c_str())};
    return lock.IsOtherInstanceRunning();
}
} // namespace

TEST(SingleInstanceLock, ASecondProcessIsRefusedUntilTheHolderEnds)
{
    ScratchDirectory folder;
    {
        LockHolder holder;
        ASSERT_TRUE(holder.Start(folder.Path(), false));
        EXPECT_TRUE(OtherInstanceRunning(folder.Path()));
        ScratchDirectory otherGame;
        EXPECT_FALSE(OtherInstanceRunning(otherGame.Path())) << "another game's folder has its own lock";
        holder.Kill();
    }
    struct stat info;
    ASSERT_EQ(::stat(folder.Join("Lock").c_str(), &info), 0) << "the file stays behind";
    EXPECT_EQ(info.st_size, 0);
    EXPECT_FALSE(OtherInstanceRunning(folder.Path())) << "a stale file blocks nobody";
}

TEST(SingleInstanceLock, TheLockIsReleasedWhenTheObjectGoes)
{
    ScratchDirectory folder;
    WriteFileBytes(folder.Join("Lock"), "stale", 5);
    {
        SingleInstanceLock lock{EngineString(folder.Path().c_str())};
        EXPECT_FALSE(lock.IsOtherInstanceRunning());
        EXPECT_EQ(ReadFileBytes(folder.Join("Lock")), "") << "emptied on every start";
        pid_t child = ::fork();
        if (child == 0)
            ::_exit(OtherInstanceRunning(folder.Path()) ? 0 : 1);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "held against a second open of the file";
    }
    EXPECT_FALSE(OtherInstanceRunning(folder.Path()));
}

TEST(SingleInstanceLock, AProgramTheHolderStartedDoesNotKeepTheLock)
{
    ScratchDirectory folder;
    LockHolder holder;
    ASSERT_TRUE(holder.Start(folder.Path(), true));
    ASSERT_GT(holder.grandchild, 0);
    EXPECT_TRUE(OtherInstanceRunning(folder.Path()));
    holder.Kill();
    EXPECT_EQ(::kill(holder.grandchild, 0), 0) << "the started program still runs";
    EXPECT_FALSE(OtherInstanceRunning(folder.Path()));
}

TEST(SingleInstanceLock, AFolderThatCannotHoldTheFileLeavesTheLockUnenforced)
{
    ScratchDirectory scratch;
    WriteFileBytes(scratch.Join("file"), "x", 1);
    struct Case
    {
        std::string folder;
        std::string expectedPrint;
    };
    const Case cases[] = {
        {scratch.Join("file/sub"), "Error opening " + scratch.Join("file/sub/Lock") + ": Not a directory\n"},
        {"", "Error opening Lock: No such file or directory\n"},
    };
    for (const Case& c : cases)
    {
        testing::internal::CaptureStdout();
        SingleInstanceLock lock{EngineString(c.folder.c_str())};
        bool running = lock.IsOtherInstanceRunning();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expectedPrint);
        EXPECT_FALSE(running);
    }
    struct stat info;
    EXPECT_NE(::stat("Lock", &info), 0) << "nothing in the working directory";
}
