#include "Runtime/Core/Logging/ConsoleStream.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Registries/PlatformServices.h"
#include "Runtime/Core/Registries/PlayerSettingsAccess.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace
{
std::atomic<ConsoleHook> g_ConsoleHook{nullptr};
std::atomic<FILE*> g_ConsoleStream{nullptr};
// Guarded by StreamMutex.
char* g_LogFilePath = nullptr;

// Built on first use: reports may come from static initialisers of other files.
Mutex& StreamMutex()
{
    static Mutex mutex;
    return mutex;
}

constexpr int32_t kDefaultPieceLength = 1023;

bool IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}
} // namespace

void SetConsoleHook(ConsoleHook hook)
{
    g_ConsoleHook.store(hook, std::memory_order_release);
}

ConsoleHook GetConsoleHook()
{
    return g_ConsoleHook.load(std::memory_order_acquire);
}

void WriteToConsoleV(LogKind kind, const char* format, va_list args)
{
    if (ConsoleHook hook = GetConsoleHook())
    {
        va_list hookArgs;
        va_copy(hookArgs, args);
        bool proceed = hook(kind, format, hookArgs);
        va_end(hookArgs);
        if (!proceed)
            return;
    }
    MutexLock lock(StreamMutex());
    FILE* stream = g_ConsoleStream.load(std::memory_order_acquire);
    if (stream == nullptr)
    {
        // Standard output becomes the stream for good once the settings exist, so a log file chosen
        // from them later replaces it; before that it is only borrowed.
        stream = stdout;
        if (GetPlayerSettings() != nullptr)
            g_ConsoleStream.store(stream, std::memory_order_release);
    }
    std::vfprintf(stream, format, args);
    std::fflush(stream);
}

void WriteToConsole(LogKind kind, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteToConsoleV(kind, format, args);
    va_end(args);
}

void PrintToConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteToConsoleV(LogKind::Console, format, args);
    va_end(args);
}

void PrintLinesToConsole(const char* text, int32_t maxPieceLength)
{
    if (text == nullptr)
        return;
    int32_t limit = maxPieceLength < 0 ? kDefaultPieceLength : maxPieceLength;
    // A limit of 0 could never make progress.
    if (limit == 0)
        limit = kDefaultPieceLength;
    const char* p = text;
    while (IsLineBreak(*p))
        ++p;
    while (*p != '\0')
    {
        int32_t length = 0;
        while (length < limit && p[length] != '\0' && !IsLineBreak(p[length]))
            ++length;
        EngineString piece(kLabelTempAlloc);
        if (piece.Assign(p, uint32_t(length)))
            PrintToConsole("%s\n", piece.c_str());
        else
            PrintToConsole("%.*s\n", int(length), p);
        p += length;
        while (IsLineBreak(*p))
            ++p;
    }
}

void SetLogFile(const char* path)
{
    MutexLock lock(StreamMutex());
    if (path == nullptr || path[0] == '\0' || std::strcmp(path, "-") == 0)
    {
        g_ConsoleStream.store(stdout, std::memory_order_release);
        return;
    }
    FILE* current = g_ConsoleStream.load(std::memory_order_acquire);
    if (current != nullptr && current != stdout)
        std::fclose(current);
    g_ConsoleStream.store(nullptr, std::memory_order_release);
    SetLogFilePath(path);
    g_ConsoleStream.store(std::fopen(path, "w"), std::memory_order_release);
}

FILE* GetConsoleStream()
{
    MutexLock lock(StreamMutex());
    FILE* stream = g_ConsoleStream.load(std::memory_order_acquire);
    if (stream != nullptr)
        return stream;
    if (GetPlayerSettings() != nullptr)
        g_ConsoleStream.store(stdout, std::memory_order_release);
    return stdout;
}

FILE* PeekConsoleStream()
{
    return g_ConsoleStream.load(std::memory_order_acquire);
}

EngineString GetLogFilePath()
{
    MutexLock lock(StreamMutex());
    return EngineString(g_LogFilePath ? g_LogFilePath : "");
}

void SetLogFilePath(const char* path)
{
    if (path == nullptr)
    {
        ClearLogFilePath();
        return;
    }
    size_t length = std::strlen(path);
    char* copy = static_cast<char*>(MallocWithLabel(length + 1, 16, kLabelLog, 0, __FILE__, __LINE__));
    if (copy != nullptr)
        std::memcpy(copy, path, length + 1);
    MutexLock lock(StreamMutex());
    FreeWithLabel(g_LogFilePath, kLabelLog);
    g_LogFilePath = copy;
}

void SetLogFilePath(const EngineString& path)
{
    SetLogFilePath(path.c_str());
}

void ClearLogFilePath()
{
    MutexLock lock(StreamMutex());
    FreeWithLabel(g_LogFilePath, kLabelLog);
    g_LogFilePath = nullptr;
}

bool HasLogFilePath()
{
    MutexLock lock(StreamMutex());
    return g_LogFilePath != nullptr;
}

void OpenLogFileInViewer()
{
    LaunchApplication(GetLogFilePath());
}

EngineString GetEnvironmentString(const char* name)
{
    const char* value = std::getenv(name);
    return EngineString(value ? value : "");
}

EngineString GetLogFileFromEnvironment()
{
    return GetEnvironmentString("VELTO_LOG_FILE");
}

EngineString GetCleanedLogFileFromEnvironment()
{
    return GetEnvironmentString("VELTO_CLEANED_LOG_FILE");
}

void WriteRawToStandardOutput(const char* text, size_t length)
{
    MutexLock lock(StreamMutex());
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
}
