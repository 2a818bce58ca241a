#include "Runtime/Files/ProcessPaths.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Files/FileSystemBackend.h"

#include <cstring>

namespace
{
char g_CurrentDirectory[kMaxFilePath + 1];
char g_ApplicationPath[kMaxFilePath + 1];

bool StoreProcessPath(char (&buffer)[kMaxFilePath + 1], const char* path, const char* what)
{
    size_t length = std::strlen(path);
    if (length > kMaxFilePath)
    {
        CoreLogReportFormat(kLogModeError, "", 0, "The %s is longer than %u characters and stays unchanged: %.200s...",
                            what, unsigned(kMaxFilePath), path);
        return false;
    }
    std::memcpy(buffer, path, length + 1);
    return true;
}
} // namespace

EngineString GetProcessCurrentDirectory()
{
    return EngineString(g_CurrentDirectory);
}

EngineString SetProcessCurrentDirectory(const char* path)
{
    EngineString previous(g_CurrentDirectory);
    StoreProcessPath(g_CurrentDirectory, path, "current directory");
    return previous;
}

void ClearProcessCurrentDirectory()
{
    g_CurrentDirectory[0] = '\0';
}

EngineString GetProcessApplicationPath()
{
    return EngineString(g_ApplicationPath);
}

void SetProcessApplicationPath(const char* path)
{
    StoreProcessPath(g_ApplicationPath, path, "application path");
}
