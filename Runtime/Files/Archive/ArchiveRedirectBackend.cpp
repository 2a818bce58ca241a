#include "Runtime/Files/Archive/ArchiveRedirectBackend.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Files/Archive/ArchiveBackend.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/VirtualFileSystem.h"

#include <atomic>
#include <cstring>

namespace
{
std::atomic<ArchiveRedirectBackend*> g_ArchiveRedirectBackend{nullptr};

void CleanupArchiveRedirectBackend(void*)
{
    DestroyArchiveRedirectBackend();
}
RegisterRuntimeInitializeAndCleanup s_ArchiveRedirectHooks(nullptr, &CleanupArchiveRedirectBackend, 0);
} // namespace

ArchiveRedirectBackend* GetArchiveRedirectBackend()
{
    ArchiveRedirectBackend* backend = g_ArchiveRedirectBackend.load(std::memory_order_acquire);
    if (backend != nullptr)
        return backend;
    // Loading threads may ask first at once: one instance wins, the others are dropped.
    ArchiveRedirectBackend* made = VELTO_NEW_ALIGNED(ArchiveRedirectBackend, kLabelFile, 16)(kArchiveRedirectPrefix);
    if (g_ArchiveRedirectBackend.compare_exchange_strong(backend, made, std::memory_order_acq_rel))
        return made;
    VELTO_DELETE(made, kLabelFile);
    return backend;
}

void DestroyArchiveRedirectBackend()
{
    ArchiveRedirectBackend* backend = g_ArchiveRedirectBackend.exchange(nullptr, std::memory_order_acq_rel);
    VELTO_DELETE(backend, kLabelFile);
}

ArchiveRedirectBackend::ArchiveRedirectBackend(const char* prefix) : m_Prefix(prefix)
{
    SetArchivePathHashMapMarkers(m_Redirects);
}

ArchiveRedirectBackend::~ArchiveRedirectBackend()
{
    // A list that still named it would hand paths to freed memory.
    if (m_Registered && HasVirtualFileSystem())
        GetVirtualFileSystem()->RemoveBackend(this);
    ArchiveBackend* archives = m_ArchiveBackend.load();
    VELTO_DELETE(archives, kLabelFile);
}

void ArchiveRedirectBackend::RegisterLocked()
{
    if (m_Registered)
        return;
    VirtualFileSystem* fileSystem = GetVirtualFileSystem();
    if (fileSystem == nullptr)
        return;
    fileSystem->AddBackend(this);
    m_Registered = true;
}

void ArchiveRedirectBackend::UnregisterIfIdleLocked()
{
    ArchiveBackend* archives = m_ArchiveBackend.load(std::memory_order_relaxed);
    bool idle = m_Redirects.empty() && archives != nullptr && !archives->HasArchives();
    if (!m_Registered || !idle)
        return;
    if (VirtualFileSystem* fileSystem = GetVirtualFileSystem())
        fileSystem->RemoveBackend(this);
    m_Registered = false;
}

ArchiveBackend* ArchiveRedirectBackend::GetOrCreateArchiveBackendLocked()
{
    ArchiveBackend* archives = m_ArchiveBackend.load(std::memory_order_relaxed);
    if (archives == nullptr)
    {
        archives = VELTO_NEW_ALIGNED(ArchiveBackend, kLabelFile, 16)(m_Prefix.c_str());
        m_ArchiveBackend.store(archives, std::memory_order_release);
    }
    return archives;
}

void ArchiveRedirectBackend::Register()
{
    MutexLock lock(m_Mutex);
    RegisterLocked();
}

void ArchiveRedirectBackend::UnregisterIfIdle()
{
    MutexLock lock(m_Mutex);
    UnregisterIfIdleLocked();
}

bool ArchiveRedirectBackend::IsRegistered()
{
    MutexLock lock(m_Mutex);
    return m_Registered;
}

ArchiveBackend* ArchiveRedirectBackend::GetArchiveBackend()
{
    return m_ArchiveBackend.load(std::memory_order_acquire);
}

bool ArchiveRedirectBackend::MountArchive(ArchiveReader* reader)
{
    MutexLock lock(m_Mutex);
    RegisterLocked();
    if (GetOrCreateArchiveBackendLocked()->AddArchive(reader))
        return true;
    UnregisterIfIdleLocked();
    return false;
}

void ArchiveRedirectBackend::UnmountArchive(ArchiveReader* reader)
{
    MutexLock lock(m_Mutex);
    ArchiveBackend* archives = m_ArchiveBackend.load(std::memory_order_relaxed);
    if (archives == nullptr)
        return;
    archives->RemoveArchive(reader);
    UnregisterIfIdleLocked();
}

bool ArchiveRedirectBackend::MountArchiveFile(const char* path)
{
    ArchiveBackend* archives = nullptr;
    {
        MutexLock lock(m_Mutex);
        RegisterLocked();
        archives = GetOrCreateArchiveBackendLocked();
    }
    // Opening the file reads it: done without holding up the loading threads' attaches. The inner
    // backend lives as long as this one.
    bool mounted = archives->MountArchive(path, nullptr);
    MutexLock lock(m_Mutex);
    if (mounted)
        RegisterLocked(); // an unmount meanwhile may have found the backend idle
    else
        UnregisterIfIdleLocked();
    return mounted;
}

void ArchiveRedirectBackend::UnmountArchiveFile(const char* path)
{
    MutexLock lock(m_Mutex);
    ArchiveBackend* archives = m_ArchiveBackend.load(std::memory_order_relaxed);
    if (archives == nullptr)
        return;
    archives->UnmountArchive(path);
    UnregisterIfIdleLocked();
}

void ArchiveRedirectBackend::AddRedirect(const char* path, const char* target)
{
    const char* name = StripPrefix(path);
    if (IsReservedArchivePathKey(name))
    {
        CoreLogReportFormat(kLogModeError, "", 0, "Cannot redirect the reserved archive name '%s'", name);
        return;
    }
    size_t length = std::strlen(target);
    if (length > kMaxFilePath)
    {
        // A cut target would name another file.
        CoreLogReportFormat(kLogModeError, "", 0,
                            "Cannot redirect %.200s: the target is longer than %u characters (%u)", path,
                            unsigned(kMaxFilePath), unsigned(length));
        return;
    }
    MutexLock lock(m_Mutex);
    RegisterLocked();
    m_Redirects[EngineString(name)] = EngineString(target, uint32_t(length));
    m_RedirectCount.store(uint32_t(m_Redirects.size()), std::memory_order_release);
}

void ArchiveRedirectBackend::RemoveRedirect(const char* path)
{
    const char* name = StripPrefix(path);
    MutexLock lock(m_Mutex);
    if (!IsReservedArchivePathKey(name))
        m_Redirects.erase(EngineString::Reference(name, uint32_t(std::strlen(name))));
    m_RedirectCount.store(uint32_t(m_Redirects.size()), std::memory_order_release);
    UnregisterIfIdleLocked();
}

const char* ArchiveRedirectBackend::StripPrefix(const char* path) const
{
    return SkipPathPrefix(path, m_Prefix.c_str(), m_Prefix.size(), true);
}

bool ArchiveRedirectBackend::CanHandle(const char* path)
{
    return std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

EngineString ArchiveRedirectBackend::ToAbsolutePath(const char* path)
{
    if (IsAbsolutePath(path))
        return EngineString(path, uint32_t(std::strlen(path)), kLabelString);
    return AppendPathName(m_Prefix.c_str(), path);
}

void ArchiveRedirectBackend::Attach(FileEntry& entry)
{
    VirtualFileSystem* fileSystem = GetVirtualFileSystem();
    // The common case, without the mutex: no redirect to follow.
    if (m_RedirectCount.load(std::memory_order_acquire) == 0)
    {
        FileSystemBackend* next = m_ArchiveBackend.load(std::memory_order_acquire);
        if (next == nullptr && fileSystem != nullptr)
            next = fileSystem->GetLocalBackend();
        if (next != nullptr)
            next->Attach(entry);
        return;
    }
    char given[kMaxFilePath + 1];
    for (int redirects = 0;; ++redirects)
    {
        FileSystemBackend* next = nullptr;
        bool redirected = false;
        {
            MutexLock lock(m_Mutex);
            const char* name = StripPrefix(entry.path);
            auto found = m_Redirects.empty()
                             ? m_Redirects.end()
                             : m_Redirects.find(EngineString::Reference(name, uint32_t(std::strlen(name))));
            if (found != m_Redirects.end())
            {
                if (redirects == kMaxArchiveRedirects)
                {
                    CoreLogReportFormat(kLogModeError, "", 0,
                                        "Archive path %s leads through more than %d redirects; it is not opened", given,
                                        kMaxArchiveRedirects);
                    entry.backend = nullptr;
                    entry.operations = nullptr;
                    entry.lastError = kFileErrorFailed;
                    return;
                }
                if (redirects == 0)
                    std::memcpy(given, entry.path, std::strlen(entry.path) + 1);
                // Targets were refused above the capacity when they were added.
                const EngineString& target = found->second;
                std::memcpy(entry.path, target.c_str(), target.size() + 1);
                redirected = true;
            }
            else
                next = m_ArchiveBackend.load(std::memory_order_relaxed);
        }
        if (fileSystem == nullptr)
            return;
        if (redirected)
        {
            // Asked outside the mutex: the file system's lock comes after it.
            next = fileSystem->FindBackend(entry.path);
            if (next == this)
                continue;
        }
        else if (next == nullptr)
            next = fileSystem->GetLocalBackend();
        next->Attach(entry);
        return;
    }
}
