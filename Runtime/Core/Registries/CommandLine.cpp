#include "Runtime/Core/Registries/CommandLine.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/StringUtility.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
int32_t g_Argc = 0;
const char* const* g_Argv = nullptr;
std::atomic<bool> g_BatchMode{false};
bool g_TestRun = false;
bool g_Automated = false;
std::vector<EngineString> g_AdditionalArguments;

constexpr int32_t kAbortLine = 218;

const char* ArgumentAt(int32_t index)
{
    if (g_Argv == nullptr || index < 0 || index >= g_Argc)
        return nullptr;
    return g_Argv[index];
}

bool IsOptionArgument(const char* argument)
{
    return argument[0] == '-' && argument[1] != '\0' && !(argument[1] >= '0' && argument[1] <= '9');
}

bool MatchesOption(const char* argument, const EngineString& name)
{
    return argument != nullptr && argument[0] == '-' && CompareCaseInsensitive(argument + 1, name.c_str()) == 0;
}

// Index of the first argument naming the option, or -1.
int32_t FindOption(const EngineString& name)
{
    for (int32_t i = 0; i < g_Argc; ++i)
    {
        if (MatchesOption(ArgumentAt(i), name))
            return i;
    }
    return -1;
}
} // namespace

void SetupCommandLineArguments(int32_t argc, const char* const* argv)
{
    g_Argc = argv != nullptr && argc > 0 ? argc : 0;
    g_Argv = argv;
    g_BatchMode.store(HasCommandLineArgument("batchmode"));
    g_TestRun = HasCommandLineArgument("runTests") || HasCommandLineArgument("runEditorTests");
    g_Automated = HasCommandLineArgument("automated");

    // The value is compared exactly: "full" is not "Full".
    EngineString value = GetCommandLineArgumentValue("stackTraceLogType");
    if (value == "None")
        SetCommandLineStackTraceLogType(true, StackTraceLogType::None);
    else if (value == "ScriptOnly")
        SetCommandLineStackTraceLogType(true, StackTraceLogType::ScriptOnly);
    else if (value == "Full")
        SetCommandLineStackTraceLogType(true, StackTraceLogType::Full);
    else
        SetCommandLineStackTraceLogType(false);
}

bool HasCommandLineArgument(const EngineString& name)
{
    return FindOption(name) >= 0;
}

std::vector<EngineString> GetCommandLineArgumentValues(const EngineString& name)
{
    std::vector<EngineString> values;
    int32_t option = FindOption(name);
    if (option < 0)
        return values;
    for (int32_t i = option + 1; const char* value = GetCommandLineArgumentIfValue(i); ++i)
        values.emplace_back(value);
    return values;
}

EngineString GetCommandLineArgumentValue(const EngineString& name)
{
    int32_t option = FindOption(name);
    const char* value = option >= 0 ? GetCommandLineArgumentIfValue(option + 1) : nullptr;
    return EngineString(value ? value : "");
}

int32_t GetCommandLineArgumentCount()
{
    return g_Argc;
}

const char* const* GetCommandLineArgumentVector()
{
    return g_Argv;
}

const char* GetCommandLineArgumentIfValue(int32_t index)
{
    const char* argument = ArgumentAt(index);
    if (argument == nullptr || argument[0] == '\0' || IsOptionArgument(argument))
        return nullptr;
    return argument;
}

std::vector<EngineString> GetCommandLineArguments()
{
    std::vector<EngineString> arguments;
    for (int32_t i = 1; i < g_Argc; ++i)
        arguments.emplace_back(ArgumentAt(i) ? ArgumentAt(i) : "");
    return arguments;
}

void SetAdditionalCommandLineArguments(const std::vector<EngineString>& arguments)
{
    g_AdditionalArguments = arguments;
}

std::vector<EngineString> GetAdditionalCommandLineArguments()
{
    return g_AdditionalArguments;
}

bool RunsInBatchMode()
{
    return g_BatchMode.load(std::memory_order_relaxed);
}

void SetBatchMode(bool batchMode)
{
    g_BatchMode.store(batchMode, std::memory_order_relaxed);
}

bool IsTestRun()
{
    return g_TestRun;
}

bool IsAutomatedRun()
{
    return g_Automated;
}

bool IsInteractiveSession()
{
    return !RunsInBatchMode() && !g_Automated && !g_TestRun;
}

void AbortOnBatchModeFailure(const EngineString& message)
{
    if (message.empty())
        return;
    LogMessage(message.c_str(), 0, "", kAbortLine, kLogModeError);
    if (!RunsInBatchMode())
        return;
    std::fflush(stdout);
    std::clearerr(stdout);
    PrintToConsole("\nAborting batchmode due to failure:\n%s\n\n", message.c_str());
    std::exit(1);
}
