#pragma once

// Where the system services read the machine: one table of the system calls and files they use. The
// defaults are the real calls; tests install fixtures with SetSystemSources (main thread, while no
// service runs) and restore the previous table afterwards.

#include "Runtime/Core/Text/EngineString.h"

#include <cstddef>

struct utsname;
struct sysinfo;

struct SystemSources
{
    int (*uname)(struct utsname* name) = nullptr;
    long (*sysconf)(int name) = nullptr;
    int (*sysinfo)(struct sysinfo* info) = nullptr;
    int (*gethostname)(char* name, size_t size) = nullptr;
    // The whole content of a text file (also of /proc files, whose size reads as 0); false when unreadable.
    bool (*readTextFile)(const char* path, EngineString& text) = nullptr;
    // The interface requests of the device identifier (SIOCGIFCONF, SIOCGIFFLAGS, SIOCGIFHWADDR).
    int (*socketIoctl)(int fd, unsigned long request, void* argument) = nullptr;
    // The symbol lines of code addresses, one malloc'ed block the caller frees (backtrace_symbols).
    char** (*backtraceSymbols)(void* const* addresses, int count) = nullptr;
    // The distribution's release program, run with "--id" and "--release".
    const char* lsbReleasePath = "/usr/bin/lsb_release";
    // How long its output is awaited before the program is killed.
    int lsbReleaseTimeoutMilliseconds = 2000;
};

const SystemSources& GetSystemSources();
// Fields left null take the real call. Returns the previous table.
SystemSources SetSystemSources(const SystemSources& sources);

// Reads a text file to its end with the C library (sizes of /proc files are not trusted).
bool ReadTextFileFromDisk(const char* path, EngineString& text);

class ScopedSystemSources
{
public:
    explicit ScopedSystemSources(const SystemSources& sources) : m_Previous(SetSystemSources(sources)) {}
    ~ScopedSystemSources() { SetSystemSources(m_Previous); }
    ScopedSystemSources(const ScopedSystemSources&) = delete;
    ScopedSystemSources& operator=(const ScopedSystemSources&) = delete;

private:
    SystemSources m_Previous;
};
