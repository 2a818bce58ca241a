#include "Runtime/Platform/Linux/System/SystemInfo.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Core/Text/NumberConversion.h"
#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/Platform/Linux/System/ChildProcess.h"
#include "Runtime/Platform/Linux/System/SystemSources.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace
{
constexpr size_t kHostNameBufferSize = 8192;
char* g_HostName = nullptr;
char* g_KernelRelease = nullptr;

const EngineString& BlanksAndTabs()
{
    static const EngineString s_Set(" \t");
    return s_Set;
}

bool FirstCpuInfoValue(const char* key, EngineString& value)
{
    EngineString text;
    if (!GetSystemSources().readTextFile("/proc/cpuinfo", text))
        return false;
    KeyValueList list;
    ParseKeyValueLines(text.c_str(), text.size(), list);
    for (const auto& pair : list)
        if (pair.first == key)
        {
            value = pair.second;
            return true;
        }
    return false;
}

EngineString DistributionText()
{
    const SystemSources& sources = GetSystemSources();
    struct stat info;
    if (::stat(sources.lsbReleasePath, &info) != 0)
        return EngineString("unknown");
    char id[] = "--id";
    char release[] = "--release";
    char* argv[] = {const_cast<char*>(sources.lsbReleasePath), id, release, nullptr};
    CapturedOutput output;
    if (!RunAndCaptureOutput(sources.lsbReleasePath, argv, sources.lsbReleaseTimeoutMilliseconds, output) ||
        !output.exitedWithZero)
        return EngineString("unknown");
    KeyValueList list;
    ParseKeyValueLines(output.text.c_str(), output.text.size(), list);
    EngineString distributor;
    EngineString version;
    for (const auto& pair : list)
    {
        if (pair.first == "Distributor ID")
            distributor = pair.second;
        else if (pair.first == "Release")
            version = pair.second;
    }
    return FormatString("%s %s", distributor.c_str(), version.c_str());
}
} // namespace

void ParseKeyValueLines(const char* text, uint32_t length, KeyValueList& list)
{
    uint32_t position = 0;
    while (position < length)
    {
        const char* lineStart = text + position;
        const void* newline = std::memchr(lineStart, '\n', length - position);
        uint32_t lineLength =
            newline != nullptr ? uint32_t(static_cast<const char*>(newline) - lineStart) : length - position;
        position += lineLength + (newline != nullptr ? 1 : 0);

        const void* colon = std::memchr(lineStart, ':', lineLength);
        if (colon == nullptr)
            continue;
        uint32_t keyLength = uint32_t(static_cast<const char*>(colon) - lineStart);
        if (keyLength + 1 >= lineLength)
            continue;
        EngineString key = TrimString(EngineString(lineStart, keyLength), BlanksAndTabs());
        EngineString value =
            TrimString(EngineString(lineStart + keyLength + 1, lineLength - keyLength - 1), BlanksAndTabs());
        list.emplace_back(std::move(key), std::move(value));
    }
}

EngineString GetOperatingSystem()
{
    struct utsname name;
    if (GetSystemSources().uname(&name) != 0)
        return EngineString();
    const char* bits = std::strcmp(name.machine, "x86_64") == 0 ? "64bit" : "32bit";
    std::vector<EngineString> pieces;
    SplitString(EngineString(name.release), '.', pieces);
    while (pieces.size() < 2)
        pieces.emplace_back("000");
    EngineString distribution = DistributionText();
    return FormatString("%s %s.%s %s %s", name.sysname, pieces[0].c_str(), pieces[1].c_str(), distribution.c_str(),
                        bits);
}

EngineString GetProcessorType()
{
    EngineString value;
    FirstCpuInfoValue("model name", value);
    return value;
}

int32_t GetProcessorFrequencyMHz()
{
    EngineString value;
    if (!FirstCpuInfoValue("cpu MHz", value))
        return 0;
    return ParseInt(value.c_str());
}

int32_t GetOnlineProcessorCount()
{
    long count = GetSystemSources().sysconf(_SC_NPROCESSORS_ONLN);
    return count <= 0 ? 1 : int32_t(count);
}

int32_t GetSystemPhysicalMemoryMB()
{
    const SystemSources& sources = GetSystemSources();
    int64_t bytes = int64_t(sources.sysconf(_SC_PHYS_PAGES)) * int64_t(sources.sysconf(_SC_PAGESIZE));
    int64_t megabytes = bytes >> 20;
    return megabytes < 64 ? 64 : int32_t(megabytes);
}

const char* GetDeviceName()
{
    if (g_HostName != nullptr)
        return g_HostName;
    char* buffer = static_cast<char*>(std::calloc(kHostNameBufferSize, 1));
    if (buffer == nullptr)
        return "";
    if (GetSystemSources().gethostname(buffer, kHostNameBufferSize) != 0)
    {
        int error = errno;
        std::free(buffer);
        CoreLogReportFormat(kLogModeError, __FILE__, __LINE__, "Error getting hostname: %s", std::strerror(error));
        // Nothing is kept, so the next call asks again.
        return "";
    }
    buffer[kHostNameBufferSize - 1] = '\0';
    g_HostName = buffer;
    return g_HostName;
}

const char* GetDeviceModel()
{
    return "PC";
}

const char* GetOperatingSystemName()
{
    return "Linux";
}

const char* GetKernelRelease()
{
    if (g_KernelRelease != nullptr)
        return g_KernelRelease;
    struct utsname name;
    if (GetSystemSources().uname(&name) != 0)
        return nullptr;
    g_KernelRelease = ::strdup(name.release);
    return g_KernelRelease;
}

int32_t GetKernelVersionNumber()
{
    struct utsname name;
    if (GetSystemSources().uname(&name) != 0)
        return -1;
    const char* p = name.release;
    const char* end = name.release + ::strnlen(name.release, sizeof(name.release));
    int32_t numbers[2] = {0, 0};
    for (int i = 0; i < 2 && p < end; ++i)
    {
        while (p < end && *p >= '0' && *p <= '9')
            numbers[i] = numbers[i] * 10 + (*p++ - '0');
        if (p < end && *p == '.')
            ++p;
        else
            break;
    }
    return numbers[0] * 100 + numbers[1];
}

int32_t GetUsedMemoryMB()
{
    struct sysinfo info;
    if (GetSystemSources().sysinfo(&info) != 0)
    {
        CoreLogReportFormat(kLogModeLog, __FILE__, __LINE__, "Could not retrieve amount of used RAM, using 0MB. (%s)",
                            std::strerror(errno));
        return 0;
    }
    uint64_t used = (uint64_t(info.totalram) - uint64_t(info.freeram)) * uint64_t(info.mem_unit);
    return int32_t(used >> 20);
}

int32_t GetUsedPhysicalPagesMB()
{
    const SystemSources& sources = GetSystemSources();
    long physical = sources.sysconf(_SC_PHYS_PAGES);
    long available = sources.sysconf(_SC_AVPHYS_PAGES);
    if (available <= 0)
        return 0;
    if (physical > available)
        return int32_t((int64_t(physical - available) * int64_t(sources.sysconf(_SC_PAGESIZE))) >> 20);
    return GetSystemPhysicalMemoryMB();
}

int32_t GetExecutableFileSize()
{
    struct stat info;
    if (::stat("/proc/self/exe", &info) != 0)
        return 0;
    return int32_t(uint32_t(uint64_t(info.st_size)));
}

void ResetSystemInfoCaches()
{
    std::free(g_HostName);
    g_HostName = nullptr;
    std::free(g_KernelRelease);
    g_KernelRelease = nullptr;
}
