#include "Runtime/Files/ChainBackend.h"

#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Files/FileEntry.h"

#include <cstring>

namespace
{
// The chain has no process-wide state; its hooks hold its place in the start-up order.
void InitializeChainBackends(void*) {}
void CleanupChainBackends(void*) {}
RegisterRuntimeInitializeAndCleanup s_ChainBackendHooks(&InitializeChainBackends, &CleanupChainBackends, 0);
} // namespace

ChainBackend::ChainBackend() : m_Backends(kLabelDefault) {}

void ChainBackend::AddBackend(FileSystemBackend* backend)
{
    m_Backends.push_back(backend);
}

ChainBackend& ChainBackend::Append(FileSystemBackend* backend)
{
    AddBackend(backend);
    return *this;
}

ChainBackend& ChainBackend::Assign(FileSystemBackend* backend)
{
    m_Backends.clear();
    m_Backends.push_back(backend);
    return *this;
}

void ChainBackend::RemoveBackend(FileSystemBackend* backend)
{
    uint32_t kept = 0;
    for (uint32_t i = 0; i < m_Backends.size(); ++i)
    {
        if (m_Backends[i] != backend)
            m_Backends[kept++] = m_Backends[i];
    }
    m_Backends.resize_uninitialized(kept);
}

ChainBackend& ChainBackend::Clear()
{
    m_Backends.clear();
    return *this;
}

template <typename Ask>
bool ChainBackend::AnyMember(Ask ask)
{
    for (uint32_t i = m_Backends.size(); i > 0; --i)
    {
        if (ask(*m_Backends[i - 1]))
            return true;
    }
    return false;
}

FileSystemBackend* ChainBackend::Holder(FileEntry& entry)
{
    for (uint32_t i = m_Backends.size(); i > 0; --i)
    {
        if (m_Backends[i - 1]->Exists(entry))
            return m_Backends[i - 1];
    }
    return nullptr;
}

bool ChainBackend::Open(FileEntry& entry, FileOpenMode mode, uint32_t flags)
{
    return AnyMember([&](FileSystemBackend& member) { return member.Open(entry, mode, flags); });
}

uint64_t ChainBackend::Size(FileEntry& entry)
{
    FileSystemBackend* holder = Holder(entry);
    return holder != nullptr ? holder->Size(entry) : 0;
}

bool ChainBackend::CanHandle(const char* path)
{
    return AnyMember([&](FileSystemBackend& member) { return member.CanHandle(path); });
}

EngineString ChainBackend::ToAbsolutePath(const char* path)
{
    uint32_t length = uint32_t(std::strlen(path));
    for (uint32_t i = m_Backends.size(); i > 0; --i)
    {
        EngineString answer = m_Backends[i - 1]->ToAbsolutePath(path);
        if (answer.size() != length || std::memcmp(answer.c_str(), path, length) != 0)
            return answer;
    }
    return EngineString(path, length, kLabelString);
}

bool ChainBackend::IsAbsolutePath(const char* path)
{
    return AnyMember([&](FileSystemBackend& member) { return member.IsAbsolutePath(path); });
}

void ChainBackend::Attach(FileEntry& entry)
{
    entry.backend = this;
    entry.operations = this;
}

bool ChainBackend::GetParentPath(FileEntry& entry, EngineString& parent)
{
    return AnyMember([&](FileSystemBackend& member) { return member.GetParentPath(entry, parent); });
}

const char* ChainBackend::GetFileName(FileEntry& entry)
{
    for (uint32_t i = m_Backends.size(); i > 0; --i)
    {
        if (const char* name = m_Backends[i - 1]->GetFileName(entry))
            return name;
    }
    return nullptr;
}

bool ChainBackend::IsDirectory(FileEntry& entry)
{
    FileSystemBackend* holder = Holder(entry);
    return holder != nullptr && holder->IsDirectory(entry);
}

bool ChainBackend::HasAttribute4(FileEntry& entry)
{
    FileSystemBackend* holder = Holder(entry);
    return holder != nullptr && holder->HasAttribute4(entry);
}

bool ChainBackend::IsSymLink(FileEntry& entry)
{
    FileSystemBackend* holder = Holder(entry);
    return holder != nullptr && holder->IsSymLink(entry);
}

DateTime ChainBackend::ModificationTime(FileEntry& entry)
{
    FileSystemBackend* holder = Holder(entry);
    return holder != nullptr ? holder->ModificationTime(entry) : DateTime();
}

bool ChainBackend::IsLocked(FileEntry& entry)
{
    return AnyMember([&](FileSystemBackend& member) { return member.IsLocked(entry); });
}

bool ChainBackend::QueryExtendedInfo(FileEntry& entry, FileExtendedInfo& info)
{
    return AnyMember([&](FileSystemBackend& member) { return member.QueryExtendedInfo(entry, info); });
}

bool ChainBackend::SetAttributes(FileEntry& entry, uint32_t mask, uint32_t value)
{
    return AnyMember([&](FileSystemBackend& member) { return member.SetAttributes(entry, mask, value); });
}

bool ChainBackend::CreateFile(FileEntry& entry)
{
    return AnyMember([&](FileSystemBackend& member) { return member.CreateFile(entry); });
}

bool ChainBackend::CreateFileExclusive(FileEntry& entry)
{
    return AnyMember([&](FileSystemBackend& member) { return member.CreateFileExclusive(entry); });
}

bool ChainBackend::CreateDirectory(FileEntry& entry)
{
    return AnyMember([&](FileSystemBackend& member) { return member.CreateDirectory(entry); });
}

bool ChainBackend::Delete(FileEntry& entry, bool recursive)
{
    return AnyMember([&](FileSystemBackend& member) { return member.Delete(entry, recursive); });
}

bool ChainBackend::RealPath(FileEntry& entry, FileEntry& result)
{
    return AnyMember([&](FileSystemBackend& member) { return member.RealPath(entry, result); });
}

bool ChainBackend::Lock(FileEntry& entry, LockMode mode)
{
    return AnyMember([&](FileSystemBackend& member) { return member.Lock(entry, mode); });
}

bool ChainBackend::Copy(FileEntry& source, FileEntry& destination)
{
    return AnyMember([&](FileSystemBackend& member) { return member.Copy(source, destination); });
}

bool ChainBackend::Move(FileEntry& source, FileEntry& destination)
{
    return AnyMember([&](FileSystemBackend& member) { return member.Move(source, destination); });
}

FileExtendedInfo ChainBackend::GetExtendedInfo(FileEntry& entry)
{
    static const FileExtendedInfo kEmpty = {};
    for (uint32_t i = m_Backends.size(); i > 0; --i)
    {
        FileExtendedInfo info = m_Backends[i - 1]->GetExtendedInfo(entry);
        if (std::memcmp(&info, &kEmpty, sizeof(info)) != 0)
            return info;
    }
    return kEmpty;
}

bool ChainBackend::ExistsUnlessFlagged(FileEntry& entry, bool flag)
{
    return AnyMember([&](FileSystemBackend& member) { return member.ExistsUnlessFlagged(entry, flag); });
}

bool ChainBackend::Enumerate(FileEntry& entry, dynamic_array<FileInfo>& list, bool recursive, uint32_t* user,
                             EnumerateFlags flags)
{
    bool any = false;
    for (uint32_t i = m_Backends.size(); i > 0; --i)
    {
        if (m_Backends[i - 1]->Enumerate(entry, list, recursive, user, flags))
            any = true;
    }
    return any;
}

bool ChainBackend::Exists(FileEntry& entry)
{
    return AnyMember([&](FileSystemBackend& member) { return member.Exists(entry); });
}
