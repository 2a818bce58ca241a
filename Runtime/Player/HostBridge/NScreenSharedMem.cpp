#include "Runtime/Player/HostBridge/NScreenSharedMem.h"

#include "Runtime/Core/Logging/ConsoleStream.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

NScreenSharedMem::NScreenSharedMem(uint32_t frameCapacity, bool isCreator, const EngineString& name)
    : m_TotalSize(frameCapacity + kNScreenHeaderSize), m_Name(name), m_IsCreator(isCreator)
{
}

NScreenSharedMem::~NScreenSharedMem()
{
    Close();
}

bool NScreenSharedMem::Open()
{
    m_Fd = -1;
    if (m_Name.empty() || m_Name[0] != '/')
    {
        EngineString prefixed("/");
        prefixed += m_Name;
        m_Name = prefixed;
    }
    m_Fd = shm_open(m_Name.c_str(), O_CREAT | O_RDWR, 0600);
    if (m_Fd < 0)
    {
        PrintToConsole("NScreenSharedMem: Unable to open shared memory: %d, errno: %s\n", int(m_Fd), strerror(errno));
        return false;
    }
    if (m_IsCreator && ftruncate(m_Fd, off_t(m_TotalSize)) != 0)
    {
        PrintToConsole("NScreenSharedMem: Unable to size shared memory: %d, errno: %s\n", int(m_Fd), strerror(errno));
        close(m_Fd);
        m_Fd = -1;
        return false;
    }
    void* mapping = mmap(nullptr, m_TotalSize, PROT_READ | PROT_WRITE, MAP_SHARED, m_Fd, 0);
    if (mapping == MAP_FAILED)
    {
        PrintToConsole("NScreenSharedMem: Unable to map shared memory: %d, errno: %s\n", int(m_Fd), strerror(errno));
        close(m_Fd);
        m_Fd = -1;
        return false;
    }
    m_Header = static_cast<NScreenHeader*>(mapping);
    m_Frame = static_cast<uint8_t*>(mapping) + kNScreenHeaderSize;
    if (m_IsCreator)
    {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
        pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
        // A system without robust lists refuses the robust form; the plain shared mutex still guards
        // the block, and a dead owner then only costs the other side its timed-out frames.
        if (pthread_mutex_init(&m_Header->mutex, &attributes) != 0)
        {
            pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_STALLED);
            pthread_mutex_init(&m_Header->mutex, &attributes);
        }
        pthread_mutexattr_destroy(&attributes);
    }
    return true;
}

void NScreenSharedMem::Close()
{
    if (m_Header != nullptr)
    {
        if (m_IsCreator)
            pthread_mutex_destroy(&m_Header->mutex);
        munmap(m_Header, m_TotalSize);
        if (m_IsCreator)
            shm_unlink(m_Name.c_str());
    }
    if (m_Fd >= 0)
        close(m_Fd);
    m_Header = nullptr;
    m_Frame = nullptr;
    m_Fd = -1;
}

uint64_t NScreenSharedMem::GetObjectSize() const
{
    struct stat status;
    if (m_Fd < 0 || fstat(m_Fd, &status) != 0)
        return 0;
    return status.st_size > 0 ? uint64_t(status.st_size) : 0;
}

NScreenLockResult NScreenSharedMem::Lock(uint32_t timeoutMilliseconds)
{
    if (!HoldsWholeBlock())
        return NScreenLockResult::kUnavailable;
    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    const uint64_t nanoseconds = uint64_t(deadline.tv_nsec) + uint64_t(timeoutMilliseconds) * 1000000u;
    deadline.tv_sec += time_t(nanoseconds / 1000000000u);
    deadline.tv_nsec = long(nanoseconds % 1000000000u);
    const int result = pthread_mutex_timedlock(&m_Header->mutex, &deadline);
    if (result == 0)
        return NScreenLockResult::kLocked;
    if (result == EOWNERDEAD)
    {
        // The host died inside its critical section; its half-written fields are what they are, and
        // the next exchange overwrites what the player owns.
        pthread_mutex_consistent(&m_Header->mutex);
        return NScreenLockResult::kLocked;
    }
    return NScreenLockResult::kUnavailable;
}

void NScreenSharedMem::Unlock()
{
    pthread_mutex_unlock(&m_Header->mutex);
}
