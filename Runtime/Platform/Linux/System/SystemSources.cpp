#include "Runtime/Platform/Linux/System/SystemSources.h"

#include <cstdio>
#include <execinfo.h>
#include <sys/ioctl.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace
{
int SocketIoctl(int fd, unsigned long request, void* argument)
{
    return ::ioctl(fd, request, argument);
}

SystemSources Completed(SystemSources s)
{
    if (s.uname == nullptr)
        s.uname = &::uname;
    if (s.sysconf == nullptr)
        s.sysconf = &::sysconf;
    if (s.sysinfo == nullptr)
        s.sysinfo = &::sysinfo;
    if (s.gethostname == nullptr)
        s.gethostname = &::gethostname;
    if (s.readTextFile == nullptr)
        s.readTextFile = &ReadTextFileFromDisk;
    if (s.socketIoctl == nullptr)
        s.socketIoctl = &SocketIoctl;
    if (s.backtraceSymbols == nullptr)
        s.backtraceSymbols = &::backtrace_symbols;
    if (s.lsbReleasePath == nullptr)
        s.lsbReleasePath = "/usr/bin/lsb_release";
    return s;
}

SystemSources& Current()
{
    static SystemSources s_Sources = Completed(SystemSources());
    return s_Sources;
}
} // namespace

const SystemSources& GetSystemSources()
{
    return Current();
}

SystemSources SetSystemSources(const SystemSources& sources)
{
    SystemSources previous = Current();
    Current() = Completed(sources);
    return previous;
}

bool ReadTextFileFromDisk(const char* path, EngineString& text)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    text.clear();
    char chunk[4096];
    size_t count;
    while ((count = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        text.append(chunk, uint32_t(count));
    bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}
