#include "Runtime/Files/File.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Threads/SleepSeconds.h"
#include "Runtime/Files/FileHandle.h"
#include "Runtime/Files/VirtualFileSystem.h"

namespace
{
constexpr int32_t kOpenAttemptsWithRetry = 5;
constexpr double kOpenRetryDelaySeconds = 0.2;
constexpr int32_t kClosingFileLine = 475;
} // namespace

bool File::Open(const EngineString& path, FileOpenMode mode, uint32_t flags)
{
    VirtualFileSystem* fileSystem = GetVirtualFileSystem();
    if (fileSystem == nullptr)
    {
        Close();
        return false;
    }
    FileEntry entry(fileSystem->MakeAbsolutePath(path.c_str()).c_str());
    return OpenBound(entry, mode, flags);
}

bool File::OpenEntry(const FileEntry& entry, FileOpenMode mode, uint32_t flags)
{
    return OpenBound(entry, mode, flags);
}

bool File::OpenBound(const FileEntry& entry, FileOpenMode mode, uint32_t flags)
{
    Release();
    m_Position = 0;
    // An entry that refused its path (too long) or found no backend cannot be opened.
    if (entry.backend == nullptr)
        return false;
    m_Entry = VELTO_NEW_ALIGNED(FileEntry, kLabelResource, 16)(entry);
    m_Handle = VELTO_NEW_ALIGNED(FileHandle, kLabelResource, 16)();
    if (m_Entry == nullptr || m_Handle == nullptr)
    {
        Close();
        return false;
    }
    int32_t attempts = (flags & kFileOpenRetry) != 0 ? kOpenAttemptsWithRetry : 1;
    for (int32_t attempt = 1;; ++attempt)
    {
        if (m_Handle->Open(*m_Entry, mode, 0))
            return true;
        if (attempt == attempts)
            break;
        SleepSeconds(kOpenRetryDelaySeconds);
    }
    Close();
    return false;
}

void File::Release()
{
    // A lock holds a stream of its own in the entry: closing it gives the lock back.
    if (m_Entry != nullptr && m_Entry->openFile != nullptr && m_Entry->operations != nullptr)
        m_Entry->operations->Close(*m_Entry);
    VELTO_DELETE(m_Entry, kLabelResource);
    m_Entry = nullptr;
    if (m_Handle != nullptr)
        m_Handle->Close();
    VELTO_DELETE(m_Handle, kLabelResource);
    m_Handle = nullptr;
}

bool File::Close()
{
    bool closed = true;
    if (m_Handle != nullptr && !m_Handle->Close())
    {
        closed = false;
        EngineString message("Closing file ");
        message.append(GetPath());
        LogMessage(message.c_str(), 0, "", kClosingFileLine, kLogModeError);
    }
    Release();
    return closed;
}

const char* File::GetPath() const
{
    return m_Entry != nullptr ? m_Entry->GetPath() : "";
}

uint64_t File::Read(void* destination, uint32_t count)
{
    uint64_t bytesRead = 0;
    if (m_Handle != nullptr)
        m_Handle->Read(count, destination, &bytesRead);
    m_Position += bytesRead;
    return bytesRead;
}

bool File::Write(const void* source, uint32_t count)
{
    uint64_t bytesWritten = 0;
    bool succeeded = m_Handle != nullptr && m_Handle->Write(count, source, &bytesWritten);
    m_Position += bytesWritten;
    return succeeded && bytesWritten == count;
}

uint64_t File::ReadAt(uint64_t offset, void* destination, uint32_t count)
{
    uint64_t bytesRead = 0;
    if (m_Handle != nullptr)
        m_Handle->ReadAt(offset, count, destination, &bytesRead);
    m_Position = offset + bytesRead;
    return bytesRead;
}

bool File::ReadAtIfCached(uint64_t offset, void* destination, uint32_t count)
{
    if (m_Handle == nullptr || !m_Handle->ReadAtIfCached(offset, count, destination))
        return false;
    m_Position = offset + count;
    return true;
}

bool File::WriteAt(uint64_t offset, const void* source, uint32_t count)
{
    uint64_t bytesWritten = 0;
    bool succeeded = m_Handle != nullptr && m_Handle->WriteAt(offset, count, source, &bytesWritten);
    m_Position = offset + bytesWritten;
    return succeeded && bytesWritten == count;
}

bool File::Lock(LockMode mode)
{
    return m_Entry != nullptr && m_Entry->Lock(mode, nullptr);
}

uint64_t File::GetLength()
{
    return m_Entry != nullptr ? m_Entry->Size() : 0;
}

bool File::SetLength(uint64_t length)
{
    return m_Handle != nullptr && m_Handle->SetLength(length);
}
