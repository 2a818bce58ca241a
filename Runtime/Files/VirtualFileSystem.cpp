#include "Runtime/Files/VirtualFileSystem.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/Files/Archive/ArchiveBackend.h"
#include "Runtime/Files/ChainBackend.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/LocalBackend.h"
#include "Runtime/Files/ProcessPaths.h"

#include <cstring>

namespace
{
VirtualFileSystem* g_VirtualFileSystem = nullptr;
} // namespace

VirtualFileSystem::VirtualFileSystem(LocalBackendBase* localBackend, FileSystemBackend* memoryBackend)
    : m_DefaultBackend(localBackend), m_LocalBackend(localBackend), m_MemoryBackend(memoryBackend),
      m_Backends(kLabelFile)
{
}

VirtualFileSystem::~VirtualFileSystem()
{
    VELTO_DELETE(m_MemoryBackend, kLabelFile);
    // The archive's reader closes its file through the chain's members: the chain goes after it.
    VELTO_DELETE(m_DataArchiveBackend, kLabelFile);
    VELTO_DELETE(m_DataArchiveChain, kLabelFile);
    VELTO_DELETE(m_LocalBackend, kLabelFile);
}

bool VirtualFileSystem::AddBackend(FileSystemBackend* backend)
{
    if (backend == nullptr)
        return false;
    WriteLockScope lock(m_Lock);
    for (FileSystemBackend* registered : m_Backends)
    {
        if (registered == backend)
            return false;
    }
    return m_Backends.push_back(backend);
}

bool VirtualFileSystem::RemoveBackend(FileSystemBackend* backend)
{
    WriteLockScope lock(m_Lock);
    for (uint32_t i = 0; i < m_Backends.size(); ++i)
    {
        if (m_Backends[i] == backend)
        {
            std::memmove(&m_Backends[i], &m_Backends[i + 1], (m_Backends.size() - i - 1) * sizeof(backend));
            m_Backends.pop_back();
            return true;
        }
    }
    return false;
}

FileSystemBackend* VirtualFileSystem::FindRegisteredHandler(const char* path) const
{
    for (uint32_t i = m_Backends.size(); i > 0; --i)
    {
        if (m_Backends[i - 1]->CanHandle(path))
            return m_Backends[i - 1];
    }
    return nullptr;
}

FileSystemBackend* VirtualFileSystem::FindBackend(const char* path)
{
    m_Lock.ReadLock();
    FileSystemBackend* backend = FindRegisteredHandler(path);
    if (backend == nullptr)
        backend = m_DefaultBackend;
    m_Lock.ReadUnlock();
    return backend;
}

FileSystemBackend* VirtualFileSystem::GetLocalBackend()
{
    return m_LocalBackend;
}

FileSystemBackend* VirtualFileSystem::GetDefaultBackend()
{
    ReadLockScope lock(m_Lock);
    return m_DefaultBackend;
}

ArchiveBackend* VirtualFileSystem::GetDataArchiveBackend()
{
    ReadLockScope lock(m_Lock);
    return m_DataArchiveBackend;
}

bool VirtualFileSystem::InstallDataArchiveBackend(ArchiveBackend* archive, ChainBackend* chain)
{
    WriteLockScope lock(m_Lock);
    if (m_DataArchiveBackend != nullptr)
        return false;
    chain->AddBackend(m_LocalBackend);
    chain->AddBackend(archive);
    m_DataArchiveBackend = archive;
    m_DataArchiveChain = chain;
    m_DefaultBackend = chain;
    return true;
}

FileSystemBackend* VirtualFileSystem::AcquireMemoryBackend()
{
    MutexLock lock(m_UseCountMutex);
    if (m_MemoryUseCount++ <= 0)
        AddBackend(m_MemoryBackend);
    return m_MemoryBackend;
}

void VirtualFileSystem::ReleaseMemoryBackend()
{
    MutexLock lock(m_UseCountMutex);
    if (m_MemoryUseCount-- == 1)
        RemoveBackend(m_MemoryBackend);
}

bool VirtualFileSystem::IsAbsoluteForRegistered(const char* path)
{
    ReadLockScope lock(m_Lock);
    for (uint32_t i = m_Backends.size(); i > 0; --i)
    {
        if (m_Backends[i - 1]->IsAbsolutePath(path))
            return true;
    }
    return false;
}

EngineString VirtualFileSystem::MakeAbsolutePath(const char* path)
{
    if (IsAbsoluteForRegistered(path))
        return EngineString(path, uint32_t(std::strlen(path)), kLabelString);
    return m_LocalBackend->ToAbsolutePath(path);
}

bool VirtualFileSystem::IsAbsolutePath(const char* path)
{
    return IsAbsoluteForRegistered(path) || m_LocalBackend->IsAbsolutePath(path);
}

EngineString VirtualFileSystem::GetCurrentDirectory()
{
    return GetProcessCurrentDirectory();
}

EngineString VirtualFileSystem::SetCurrentDirectory(const char* path)
{
    return SetProcessCurrentDirectory(path);
}

void VirtualFileSystem::SetApplicationPath(const char* path)
{
    SetProcessApplicationPath(path);
}

EngineString VirtualFileSystem::GetApplicationPath()
{
    return GetProcessApplicationPath();
}

bool VirtualFileSystem::Enumerate(const char* path, dynamic_array<FileInfo>& list, bool recursive, EnumerateFlags flags)
{
    FileSystemBackend* resolved = FindBackend(path);
    // The path stays as the caller wrote it: no backslash conversion here.
    if (std::strlen(path) > kMaxFilePath)
    {
        CoreLogReportFormat(kLogModeError, "", 0, "Path is longer than %u characters (%u): %.200s...",
                            unsigned(kMaxFilePath), unsigned(std::strlen(path)), path);
        return false;
    }
    FileEntry entry;
    std::strcpy(entry.path, path);
    resolved->Attach(entry);
    uint32_t user = 0;
    return entry.backend != nullptr && entry.backend->Enumerate(entry, list, recursive, &user, flags);
}

bool VirtualFileSystem::Delete(const char* path, bool recursive)
{
    FileEntry entry(path);
    return entry.backend != nullptr && entry.backend->Delete(entry, recursive);
}

bool VirtualFileSystem::DeleteTree(const char* path)
{
    FileEntry entry(path);
    return entry.backend != nullptr && entry.backend->DeleteTree(entry);
}

bool VirtualFileSystem::CreateDirectoryRecursive(const char* path)
{
    bool absolute = IsAbsolutePath(path);
    if (absolute)
    {
        FileEntry whole(path);
        if (whole.CreateDirectory())
            return true;
    }
    EngineString soFar(kLabelTempAlloc);
    if (absolute)
        soFar = "/";
    const char* cursor = path;
    while (*cursor != '\0')
    {
        while (*cursor == '/')
            ++cursor;
        const char* end = cursor;
        while (*end != '\0' && *end != '/')
            ++end;
        if (end == cursor)
            break;
        if (!soFar.empty() && soFar[soFar.size() - 1] != '/')
            soFar.push_back('/');
        soFar.append(cursor, uint32_t(end - cursor));
        FileEntry step(soFar.c_str());
        step.CreateDirectory();
        cursor = end;
    }
    FileEntry result(path);
    return result.IsExistingDirectory();
}

bool VirtualFileSystem::LocalExists(const char* path)
{
    FileEntry entry(path, m_LocalBackend);
    return m_LocalBackend->Exists(entry);
}

EngineString VirtualFileSystem::ApplicationPath()
{
    return m_LocalBackend->ApplicationPath();
}
EngineString VirtualFileSystem::ApplicationFolder()
{
    return m_LocalBackend->ApplicationFolder();
}
EngineString VirtualFileSystem::ManagedFolder()
{
    return m_LocalBackend->ManagedFolder();
}
EngineString VirtualFileSystem::DataFolder()
{
    return m_LocalBackend->DataFolder();
}
EngineString VirtualFileSystem::ApplicationRootPath()
{
    return m_LocalBackend->ApplicationRootPath();
}
EngineString VirtualFileSystem::CacheFolder()
{
    return m_LocalBackend->CacheFolder();
}
EngineString VirtualFileSystem::PersistentDataFolder()
{
    return m_LocalBackend->PersistentDataFolder();
}
EngineString VirtualFileSystem::UserConfigFolder()
{
    return m_LocalBackend->UserConfigFolder();
}
EngineString VirtualFileSystem::LastErrorText()
{
    return m_LocalBackend->LastErrorText();
}
int VirtualFileSystem::LastErrorCode()
{
    return m_LocalBackend->LastErrorCode();
}
bool VirtualFileSystem::FreeSpace(const char* path, uint64_t* bytes)
{
    return m_LocalBackend->FreeSpace(path, bytes);
}

VirtualFileSystem* GetVirtualFileSystem()
{
    return g_VirtualFileSystem;
}
bool HasVirtualFileSystem()
{
    return g_VirtualFileSystem != nullptr;
}
void SetVirtualFileSystem(VirtualFileSystem* fileSystem)
{
    g_VirtualFileSystem = fileSystem;
}
