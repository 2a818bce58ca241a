#include "Runtime/Platform/Linux/SingleInstanceLock.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Paths/PathUtilities.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SingleInstanceLock::SingleInstanceLock(const EngineString& folder) : m_Path(AppendPathName(folder, "Lock"))
{
    if (folder.empty())
    {
        // Without a folder the bare name would put the file in the working directory.
        PrintToConsole("Error opening %s: %s\n", m_Path.c_str(), std::strerror(ENOENT));
        return;
    }
    m_Fd = ::open(m_Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0700);
    if (m_Fd == -1)
        PrintToConsole("Error opening %s: %s\n", m_Path.c_str(), std::strerror(errno));
}

SingleInstanceLock::~SingleInstanceLock()
{
    if (m_Fd == -1)
        return;
    ::flock(m_Fd, LOCK_UN | LOCK_NB);
    ::close(m_Fd);
}

bool SingleInstanceLock::IsOtherInstanceRunning()
{
    if (m_Fd == -1)
        return false;
    int result;
    do
        result = ::flock(m_Fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return false;
    if (errno != EWOULDBLOCK)
        PrintToConsole("Error acquiring lock on %s: %s\n", m_Path.c_str(), std::strerror(errno));
    return true;
}
