#include "Runtime/Platform/Linux/System/WebCam/V4L2Sources.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
int RealStat(const char* path)
{
    struct stat info;
    return ::stat(path, &info);
}
int RealOpen(const char* path, int flags)
{
    return ::open(path, flags);
}
int RealIoctl(int fd, unsigned long request, void* argument)
{
    int r;
    while ((r = ::ioctl(fd, request, argument)) == -1 && errno == EINTR)
    {
    }
    return r;
}
void* RealMmap(size_t length, int fd, off_t offset)
{
    return ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
}

V4L2Sources Completed(V4L2Sources s)
{
    if (s.stat == nullptr)
        s.stat = &RealStat;
    if (s.open == nullptr)
        s.open = &RealOpen;
    if (s.close == nullptr)
        s.close = &::close;
    if (s.ioctl == nullptr)
        s.ioctl = &RealIoctl;
    if (s.mmap == nullptr)
        s.mmap = &RealMmap;
    if (s.munmap == nullptr)
        s.munmap = &::munmap;
    return s;
}

V4L2Sources& Current()
{
    static V4L2Sources s_Sources = Completed(V4L2Sources());
    return s_Sources;
}
} // namespace

const V4L2Sources& GetV4L2Sources()
{
    return Current();
}

V4L2Sources SetV4L2Sources(const V4L2Sources& sources)
{
    V4L2Sources previous = Current();
    Current() = Completed(sources);
    return previous;
}
