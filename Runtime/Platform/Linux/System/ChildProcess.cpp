#include "Runtime/Platform/Linux/System/ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
// Defined before the reaper below, so the list outlives it at exit.
std::mutex g_KeptMutex;
std::vector<pid_t> g_KeptChildren;

bool IsExecutableFile(const char* path)
{
    struct stat info;
    return ::stat(path, &info) == 0 && S_ISREG(info.st_mode) && ::access(path, X_OK) == 0;
}

// Reaps the rest of the list at exit, so the player leaves no finished children behind it.
struct ReapAtExit
{
    ~ReapAtExit() { ReapFinishedChildren(); }
} g_ReapAtExit;
} // namespace

EngineString FindExecutable(const char* program)
{
    if (program == nullptr || program[0] == '\0')
    {
        errno = ENOENT;
        return EngineString();
    }
    if (std::strchr(program, '/') != nullptr)
    {
        if (IsExecutableFile(program))
            return EngineString(program);
        if (errno == 0 || ::access(program, F_OK) == 0)
            errno = EACCES;
        return EngineString();
    }
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        path = "/bin:/usr/bin";
    bool sawDenied = false;
    for (const char* start = path;; ++start)
    {
        const char* end = std::strchr(start, ':');
        uint32_t length = end != nullptr ? uint32_t(end - start) : uint32_t(std::strlen(start));
        // An empty entry is the current directory.
        EngineString candidate = length == 0 ? EngineString(".") : EngineString(start, length);
        candidate.append("/");
        candidate.append(program);
        if (IsExecutableFile(candidate.c_str()))
            return candidate;
        if (::access(candidate.c_str(), F_OK) == 0)
            sawDenied = true;
        if (end == nullptr)
            break;
        start = end;
    }
    errno = sawDenied ? EACCES : ENOENT;
    return EngineString();
}

int SpawnChild(const char* program, char* const* argv, pid_t& child, int standardOutput)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (standardOutput >= 0)
        posix_spawn_file_actions_adddup2(&actions, standardOutput, STDOUT_FILENO);
    int result = ::posix_spawnp(&child, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

void KeepChildForReaping(pid_t child)
{
    std::lock_guard<std::mutex> lock(g_KeptMutex);
    g_KeptChildren.push_back(child);
}

int ReapFinishedChildren()
{
    std::lock_guard<std::mutex> lock(g_KeptMutex);
    std::vector<pid_t>& children = g_KeptChildren;
    for (size_t i = 0; i < children.size();)
    {
        int status = 0;
        pid_t r = ::waitpid(children[i], &status, WNOHANG);
        // Ended (reaped now) or no longer ours (reaped by someone else): drop it.
        if (r == children[i] || (r < 0 && errno == ECHILD))
        {
            children[i] = children.back();
            children.pop_back();
        }
        else
            ++i;
    }
    return int(children.size());
}

bool RunAndCaptureOutput(const char* program, char* const* argv, int timeoutMilliseconds, CapturedOutput& output)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    pid_t child = 0;
    if (SpawnChild(program, argv, child, fds[1]) != 0)
    {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    ::close(fds[1]);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    char chunk[256];
    for (;;)
    {
        int remaining = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (remaining <= 0)
        {
            output.timedOut = true;
            break;
        }
        pollfd entry{fds[0], POLLIN, 0};
        int ready = ::poll(&entry, 1, remaining);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            break;
        if (ready == 0)
        {
            output.timedOut = true;
            break;
        }
        ssize_t count = ::read(fds[0], chunk, sizeof(chunk));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        output.text.append(chunk, uint32_t(count));
    }
    ::close(fds[0]);

    if (output.timedOut)
        ::kill(child, SIGKILL);
    int status = 0;
    pid_t r;
    while ((r = ::waitpid(child, &status, 0)) < 0 && errno == EINTR)
    {
    }
    output.exitedWithZero = !output.timedOut && r == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return true;
}
