#include "Runtime/Platform/Linux/System/ApplicationLauncher.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/Platform/Linux/System/ChildProcess.h"

#include <cerrno>
#include <cstring>
#include <sys/wait.h>

namespace
{
const char* const kOpenerProgram = "xdg-open";

// Errors of posix_spawnp that mean the process itself could not be made, as a failed fork would.
bool IsProcessCreationError(int error)
{
    return error == EAGAIN || error == ENOMEM || error == ENOSYS;
}

void LogExecFailure(const EngineString& program, int error)
{
    CoreLogReportFormat(kLogModeError, __FILE__, __LINE__, "Error: execv(%s): %s", program.c_str(),
                        std::strerror(error));
}

// Starts the program; 0 and the child, or the error number. The search first makes exec failures
// visible here, also where the C library cannot report them from the child.
int Start(const EngineString& program, const std::vector<EngineString>& arguments, pid_t& child)
{
    if (FindExecutable(program.c_str()).empty())
        return errno != 0 ? errno : ENOENT;
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const EngineString& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return SpawnChild(program.c_str(), argv.data(), child);
}

// Reaps the child at once when it has already ended, else keeps it for a later reaping.
bool ReapOrKeep(pid_t child)
{
    int status = 0;
    pid_t r = ::waitpid(child, &status, WNOHANG);
    if (r == 0)
        KeepChildForReaping(child);
    return r >= 0;
}
} // namespace

bool LaunchApplication(const EngineString& program, const std::vector<EngineString>& arguments, bool quoteArguments,
                       bool waitForExit)
{
    ReapFinishedChildren();
    std::vector<EngineString> texts;
    texts.reserve(arguments.size());
    for (const EngineString& argument : arguments)
    {
        if (!quoteArguments)
        {
            texts.push_back(argument);
            continue;
        }
        EngineString quoted("\"");
        quoted.append(argument);
        quoted.push_back('"');
        texts.push_back(quoted);
    }

    pid_t child = 0;
    int error = Start(program, texts, child);
    if (error != 0)
    {
        if (IsProcessCreationError(error))
        {
            EngineString message = StringConcat("LaunchApplication failed to launch ", program);
            CoreLogReport(message.c_str(), kLogModeError, __FILE__, __LINE__);
        }
        else
            LogExecFailure(program, error);
        return false;
    }
    if (!waitForExit)
        return ReapOrKeep(child);
    int status = 0;
    pid_t r;
    while ((r = ::waitpid(child, &status, 0)) < 0 && errno == EINTR)
    {
    }
    return r == child;
}

bool OpenWithDefaultApplication(const EngineString& path)
{
    return LaunchApplication(EngineString(kOpenerProgram), {path}, false, false);
}

void OpenURL(const EngineString& url)
{
    if (!url.empty() && url.c_str()[0] == '-')
    {
        CoreLogReport("OpenURL refused a URL that starts with '-'", kLogModeError, __FILE__, __LINE__);
        return;
    }
    ReapFinishedChildren();
    pid_t child = 0;
    int error = Start(EngineString(kOpenerProgram), {url}, child);
    if (error != 0)
    {
        // A missing opener stays silent, as the player carries on without it.
        if (IsProcessCreationError(error))
            CoreLogReportFormat(kLogModeError, __FILE__, __LINE__, "Error spawning child process: %s",
                                std::strerror(error));
        return;
    }
    ReapOrKeep(child);
}
