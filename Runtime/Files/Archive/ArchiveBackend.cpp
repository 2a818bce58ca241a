#include "Runtime/Files/Archive/ArchiveBackend.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Files/Archive/ArchiveNodeStream.h"
#include "Runtime/Files/Archive/ArchiveReader.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/MemoryBackend.h"

#include <cstring>

namespace
{
// The index's deleted marker: told apart from every key by its address, so no node path is reserved.
const char kDeletedIndexKey[] = "";

bool StartsWith(const char* path, const EngineString& start)
{
    return std::strncmp(path, start.c_str(), start.size()) == 0;
}

// The backends whose Open is making a stream on this thread. Making a stream may open the archive's
// own file, which can resolve to the same backend again (the data archive's file through the chain);
// a nested Open there is refused so an archive naming its own file cannot recurse without end.
struct OpeningFrame
{
    const ArchiveBackend* backend;
    OpeningFrame* previous;
};
thread_local OpeningFrame* t_Opening = nullptr;

bool IsOpeningOnThisThread(const ArchiveBackend* backend)
{
    for (OpeningFrame* frame = t_Opening; frame != nullptr; frame = frame->previous)
    {
        if (frame->backend == backend)
            return true;
    }
    return false;
}

ArchiveNodeStream* StreamOf(FileEntry& entry)
{
    return static_cast<ArchiveNodeStream*>(entry.openFile);
}
} // namespace

bool IsUnsafeArchiveNodePath(const char* path, uint32_t length)
{
    if (length == 0 || path[0] == '/')
        return true;
    if (std::memchr(path, '\\', length) != nullptr)
        return true;
    uint32_t start = 0;
    for (uint32_t i = 0; i <= length; ++i)
    {
        if (i == length || path[i] == '/')
        {
            if (i - start == 2 && path[start] == '.' && path[start + 1] == '.')
                return true;
            start = i + 1;
        }
    }
    return false;
}

size_t ArchiveBackend::KeyViewHash::operator()(std::string_view key) const
{
    return HashArchivePath(key.data(), uint32_t(key.size()));
}

bool ArchiveBackend::KeyViewEqual::operator()(std::string_view a, std::string_view b) const
{
    if (a.data() == kDeletedIndexKey || b.data() == kDeletedIndexKey)
        return a.data() == b.data();
    return a == b;
}

ArchiveBackend::ArchiveBackend(const char* prefix) : m_Prefix(prefix), m_Archives(kLabelDynamicArray)
{
    if (!m_Prefix.empty() && m_Prefix[m_Prefix.size() - 1] == '/')
        m_Prefix.resize(m_Prefix.size() - 1);
    SetArchivePathHashMapMarkers(m_ArchivesByPath);
    // Keys are never empty: node paths are not, and the empty text marks empty buckets.
    m_PathIndex.set_empty_key(std::string_view());
    m_PathIndex.set_deleted_key(std::string_view(kDeletedIndexKey, 0));
}

ArchiveBackend::~ArchiveBackend()
{
    for (auto& mounted : m_ArchivesByPath)
        mounted.second->Release();
    for (auto& memory : m_MemoryArchives)
        ReleaseIfNotNull(memory.second.reader);
    VELTO_DELETE(m_MemoryBackend, kLabelFile);
}

bool ArchiveBackend::MountArchive(const char* path, const char* mountPoint)
{
    if (IsReservedArchivePathKey(path))
    {
        CoreLogReportFormat(kLogModeError, "", 0, "Cannot mount an archive at the reserved path '%s'", path);
        return false;
    }
    // Opening reads the header and directory: done before the tables are locked.
    ArchiveReader* reader = VELTO_NEW(ArchiveReader, kLabelFile)(kLabelFile);
    if (reader->Open(path, 0) != 0)
    {
        reader->Release();
        return false;
    }
    reader->mountPoint = mountPoint != nullptr ? mountPoint : "";
    bool mounted = false;
    {
        MutexLock lock(m_Mutex);
        EngineString key(path);
        if (m_ArchivesByPath.find(key) == m_ArchivesByPath.end())
        {
            m_ArchivesByPath[key] = reader;
            reader->archiveFolder = PathParent(key);
            AddArchiveNodes(reader);
            // An idle archive keeps no file open.
            reader->CloseFile();
            mounted = true;
        }
    }
    if (!mounted)
        reader->Release();
    return mounted;
}

bool ArchiveBackend::UnmountArchive(const char* path)
{
    ArchiveReader* reader = nullptr;
    {
        MutexLock lock(m_Mutex);
        auto found = m_ArchivesByPath.find(EngineString(path));
        if (found == m_ArchivesByPath.end())
            return false;
        reader = found->second;
        RemoveArchiveNodes(reader);
        m_ArchivesByPath.erase(found);
    }
    // Files opened inside it keep the reader alive until they close.
    reader->Release();
    return true;
}

bool ArchiveBackend::AddArchive(ArchiveReader* reader)
{
    MutexLock lock(m_Mutex);
    AddArchiveNodes(reader);
    return true;
}

bool ArchiveBackend::RemoveArchive(ArchiveReader* reader)
{
    MutexLock lock(m_Mutex);
    RemoveArchiveNodes(reader);
    return true;
}

bool ArchiveBackend::HasArchives()
{
    MutexLock lock(m_Mutex);
    return !m_Archives.empty();
}

bool ArchiveBackend::MountMemoryArchive(void* bytes, uint32_t size, bool takeOwnership)
{
    uint32_t number = 0;
    {
        MutexLock lock(m_Mutex);
        // Refused before anything is taken: the bytes already serve the mounted archive, so they must
        // be neither replaced nor freed.
        if (m_MemoryArchives.find(bytes) != m_MemoryArchives.end())
            return false;
        if (m_MemoryBackend == nullptr)
            m_MemoryBackend = VELTO_NEW(MemoryBackend, kLabelFile)("");
        number = m_MemoryArchiveCounter++;
        // Holds the address while the archive opens outside the lock.
        m_MemoryArchives[bytes] = MemoryArchive{number, nullptr};
    }
    EngineString name = FormatString("memarchive%u", number);
    ArchiveReader* reader = nullptr;
    if (m_MemoryBackend->AddMemoryFile(name.c_str(), bytes, size, takeOwnership))
    {
        FileEntry entry(name.c_str(), m_MemoryBackend);
        reader = VELTO_NEW(ArchiveReader, kLabelFile)(kLabelFile);
        if (reader->Open(entry, 0) != 0)
        {
            reader->Release();
            reader = nullptr;
        }
    }

    MutexLock lock(m_Mutex);
    if (reader == nullptr)
    {
        m_MemoryArchives.erase(bytes);
        // The file goes too, and with it owned bytes.
        FileEntry file(name.c_str(), m_MemoryBackend);
        m_MemoryBackend->Delete(file, false);
        return false;
    }
    m_MemoryArchives[bytes].reader = reader;
    AddArchiveNodes(reader);
    reader->CloseFile();
    return true;
}

bool ArchiveBackend::UnmountMemoryArchive(const void* bytes)
{
    ArchiveReader* reader = nullptr;
    {
        MutexLock lock(m_Mutex);
        auto found = m_MemoryArchives.find(bytes);
        // An address still opening is not mounted yet.
        if (found == m_MemoryArchives.end() || found->second.reader == nullptr)
            return false;
        reader = found->second.reader;
        RemoveArchiveNodes(reader);
        if (m_MemoryBackend != nullptr)
        {
            // A stream still reading the archive keeps the file's bytes until it closes.
            FileEntry file(FormatString("memarchive%u", found->second.number).c_str(), m_MemoryBackend);
            m_MemoryBackend->Delete(file, false);
        }
        m_MemoryArchives.erase(found);
    }
    reader->Release();
    return true;
}

void ArchiveBackend::AddArchiveNodes(ArchiveReader* reader)
{
    m_Archives.push_back(reader);
    const EngineString& mountPoint = reader->mountPoint;
    uint32_t unsafe = 0;
    EngineString key(kLabelFile);
    for (const ArchiveNode& node : reader->GetDirectory())
    {
        if (IsUnsafeArchiveNodePath(node.path.c_str(), node.path.size()))
        {
            ++unsafe;
            continue;
        }
        key = mountPoint;
        key.append(node.path);
        auto [slot, inserted] = m_PathTable.try_emplace(key, PathSlot{reader, &node, 1});
        if (inserted)
            m_PathIndex[View(slot->first)] = slot;
        else
        {
            slot->second.reader = reader;
            slot->second.node = &node;
            ++slot->second.namers;
        }
    }
    if (unsafe != 0)
        CoreLogReportFormat(kLogModeWarning, "", 0,
                            "Archive %s: %u file(s) with an empty or absolute path, a '\\' or a '..' component "
                            "are not served",
                            reader->GetPath(), unsigned(unsafe));
}

bool ArchiveBackend::IsRegistered(const ArchiveReader* reader) const
{
    for (const ArchiveReader* registered : m_Archives)
    {
        if (registered == reader)
            return true;
    }
    return false;
}

void ArchiveBackend::RemoveArchiveNodes(ArchiveReader* reader)
{
    uint32_t index = 0;
    while (index < m_Archives.size() && m_Archives[index] != reader)
        ++index;
    if (index == m_Archives.size())
        return;
    std::memmove(&m_Archives[index], &m_Archives[index + 1], (m_Archives.size() - index - 1) * sizeof(reader));
    m_Archives.pop_back();
    bool stillRegistered = IsRegistered(reader);

    const EngineString& mountPoint = reader->mountPoint;
    EngineString key(kLabelFile);
    // Counts first, so a key named twice in this archive is settled once its last namer is gone.
    for (const ArchiveNode& node : reader->GetDirectory())
    {
        if (IsUnsafeArchiveNodePath(node.path.c_str(), node.path.size()))
            continue;
        key = mountPoint;
        key.append(node.path);
        auto slot = FindKey(View(key));
        if (slot != m_PathTable.end())
            --slot->second.namers;
    }
    if (stillRegistered)
        return; // its later registration still serves what it served
    for (const ArchiveNode& node : reader->GetDirectory())
    {
        if (IsUnsafeArchiveNodePath(node.path.c_str(), node.path.size()))
            continue;
        key = mountPoint;
        key.append(node.path);
        auto slot = FindKey(View(key));
        if (slot == m_PathTable.end() || slot->second.reader != reader)
            continue; // settled already, or served by another archive
        if (slot->second.namers == 0)
            EraseKey(slot);
        else
            ReassignKey(slot);
    }
}

void ArchiveBackend::ReassignKey(PathTable::iterator slot)
{
    std::string_view key = View(slot->first);
    for (uint32_t i = m_Archives.size(); i > 0; --i)
    {
        ArchiveReader* candidate = m_Archives[i - 1];
        std::string_view mountPoint = View(candidate->mountPoint);
        if (key.substr(0, mountPoint.size()) != mountPoint)
            continue;
        std::string_view rest = key.substr(mountPoint.size());
        const ArchiveNode* found = nullptr;
        for (const ArchiveNode& node : candidate->GetDirectory())
        {
            if (View(node.path) == rest && !IsUnsafeArchiveNodePath(node.path.c_str(), node.path.size()))
                found = &node; // the later node of one archive serves
        }
        if (found != nullptr)
        {
            slot->second.reader = candidate;
            slot->second.node = found;
            return;
        }
    }
    // The counts said someone names the key; no one does after all.
    EraseKey(slot);
}

ArchiveBackend::PathTable::iterator ArchiveBackend::FindKey(std::string_view key)
{
    auto found = key.empty() ? m_PathIndex.end() : m_PathIndex.find(key);
    return found != m_PathIndex.end() ? found->second : m_PathTable.end();
}

void ArchiveBackend::EraseKey(PathTable::iterator slot)
{
    m_PathIndex.erase(View(slot->first));
    m_PathTable.erase(slot);
}

std::string_view ArchiveBackend::StripMountPrefix(const char* path, bool* claimed) const
{
    const char* rest = path;
    bool matched = false;
    if (StartsWith(path, m_Prefix))
    {
        rest = path + m_Prefix.size();
        matched = true;
    }
    else
    {
        for (const ArchiveReader* reader : m_Archives)
        {
            if (StartsWith(path, reader->archiveFolder))
            {
                rest = path + reader->archiveFolder.size();
                matched = true;
                break;
            }
        }
    }
    if (*rest == '/')
        ++rest;
    if (claimed != nullptr)
        *claimed = matched;
    return std::string_view(rest);
}

const ArchiveBackend::PathSlot* ArchiveBackend::FindNode(const char* path) const
{
    std::string_view key = StripMountPrefix(path, nullptr);
    if (key.empty())
        return nullptr;
    auto found = m_PathIndex.find(key);
    return found != m_PathIndex.end() ? &found->second->second : nullptr;
}

bool ArchiveBackend::Open(FileEntry& entry, FileOpenMode mode, uint32_t)
{
    if (mode != kFileOpenRead || IsOpeningOnThisThread(this))
        return false;
    MutexLock lock(m_Mutex);
    const PathSlot* slot = FindNode(entry.path);
    if (slot == nullptr)
        return false;
    // Made under the lock: the stream's reference keeps an archive unmounted meanwhile alive.
    OpeningFrame frame{this, t_Opening};
    t_Opening = &frame;
    ArchiveNodeStream* stream = VELTO_NEW_ALIGNED(ArchiveNodeStream, kLabelFile, 16)(slot->reader, slot->node);
    t_Opening = frame.previous;
    if (stream == nullptr || !stream->IsOpen())
    {
        VELTO_DELETE(stream, kLabelFile);
        entry.lastError = kFileErrorFailed;
        return false;
    }
    entry.openFile = stream;
    entry.backend = this;
    entry.operations = this;
    return true;
}

bool ArchiveBackend::ReadAt(FileEntry& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* count)
{
    ArchiveNodeStream* stream = StreamOf(entry);
    return stream != nullptr && stream->ReadAt(offset, size, buffer, count);
}

bool ArchiveBackend::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* count)
{
    ArchiveNodeStream* stream = StreamOf(entry);
    return stream != nullptr && stream->Read(size, buffer, count);
}

bool ArchiveBackend::WriteAt(FileEntry& entry, uint64_t offset, uint64_t size, const void* data, uint64_t* count)
{
    ArchiveNodeStream* stream = StreamOf(entry);
    return stream != nullptr && stream->WriteAt(offset, size, data, count);
}

bool ArchiveBackend::Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* count)
{
    ArchiveNodeStream* stream = StreamOf(entry);
    return stream != nullptr && stream->Write(size, data, count);
}

bool ArchiveBackend::Close(FileEntry& entry)
{
    ArchiveNodeStream* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    VELTO_DELETE(stream, kLabelFile);
    entry.openFile = nullptr;
    entry.lastError = kFileErrorNone;
    return true;
}

bool ArchiveBackend::Seek(FileEntry& entry, int64_t offset, SeekOrigin origin)
{
    ArchiveNodeStream* stream = StreamOf(entry);
    return stream != nullptr && stream->Seek(uint64_t(offset), origin);
}

uint64_t ArchiveBackend::Tell(FileEntry& entry)
{
    ArchiveNodeStream* stream = StreamOf(entry);
    return stream != nullptr ? stream->Tell() : 0;
}

uint64_t ArchiveBackend::Size(FileEntry& entry)
{
    if (ArchiveNodeStream* stream = StreamOf(entry))
        return stream->Size();
    MutexLock lock(m_Mutex);
    const PathSlot* slot = FindNode(entry.path);
    return slot != nullptr ? slot->node->size : 0;
}

bool ArchiveBackend::CanHandle(const char* path)
{
    MutexLock lock(m_Mutex);
    bool claimed = false;
    StripMountPrefix(path, &claimed);
    return claimed;
}

EngineString ArchiveBackend::ToAbsolutePath(const char* path)
{
    return AppendPathName(m_Prefix.c_str(), path);
}

void ArchiveBackend::Attach(FileEntry& entry)
{
    entry.backend = this;
    entry.operations = this;
}

const char* ArchiveBackend::GetFileName(FileEntry& entry)
{
    return entry.path;
}

bool ArchiveBackend::GetParentPath(FileEntry& entry, EngineString& parent)
{
    parent = PathParent(EngineString(entry.path));
    MutexLock lock(m_Mutex);
    return FindNode(parent.c_str()) != nullptr;
}

bool ArchiveBackend::IsDirectory(FileEntry& entry)
{
    MutexLock lock(m_Mutex);
    const PathSlot* slot = FindNode(entry.path);
    return slot != nullptr && (slot->node->flags & ArchiveNodeFlags::Directory) != 0;
}

bool ArchiveBackend::Exists(FileEntry& entry)
{
    MutexLock lock(m_Mutex);
    return FindNode(entry.path) != nullptr;
}

bool ArchiveBackend::AppendRecord(dynamic_array<FileInfo>& list, const EngineString& key, const PathSlot& slot,
                                  bool absolute, EnumerateFlags flags)
{
    const EngineString* folder = absolute ? &slot.reader->archiveFolder : nullptr;
    uint32_t start = folder != nullptr ? folder->size() + 1 : 0;
    if (start + key.size() > kMaxFilePath)
    {
        // A cut path would name another file.
        CoreLogReportFormat(kLogModeWarning, "", 0,
                            "Skipped an archive file whose path is longer than %u characters: %.200s",
                            unsigned(kMaxFilePath), key.c_str());
        return false;
    }
    if (list.size() == list.capacity() && !list.reserve(list.capacity() == 0 ? 1 : list.capacity() * 2))
        return false;
    list.resize_uninitialized(list.size() + 1);
    FileInfo& info = list.back();
    if (folder != nullptr)
    {
        std::memcpy(info.path, folder->c_str(), folder->size());
        info.path[folder->size()] = '/';
    }
    std::memcpy(info.path + start, key.c_str(), key.size() + 1);
    info.modificationTime = DateTime();
    info.isDirectory = (slot.node->flags & ArchiveNodeFlags::Directory) != 0;
    info.isSymLink = false;
    info.isHidden = false;
    if (flags != 0 && IsSkippedByEnumerateFlags(info, PathLastComponent(info.path, start + key.size()), flags))
        list.pop_back();
    return true;
}

bool ArchiveBackend::Enumerate(FileEntry& entry, dynamic_array<FileInfo>& list, bool recursive, uint32_t*,
                               EnumerateFlags flags)
{
    MutexLock lock(m_Mutex);
    bool absolute = false;
    std::string_view directory = StripMountPrefix(entry.path, &absolute);
    if (!directory.empty() && directory.back() == '/')
        directory.remove_suffix(1);
    PathTable::iterator position;
    uint32_t childStart = 0;
    EngineString start(kLabelTempAlloc);
    if (directory.empty())
    {
        if (m_PathTable.empty())
            return false;
        position = m_PathTable.begin();
    }
    else
    {
        if (m_PathIndex.find(directory) == m_PathIndex.end())
            return false;
        start.Assign(directory.data(), uint32_t(directory.size()));
        start.push_back('/');
        position = m_PathTable.lower_bound(View(start));
        childStart = start.size();
    }
    bool result = true;
    for (; position != m_PathTable.end(); ++position)
    {
        std::string_view key = View(position->first);
        if (key.substr(0, childStart) != View(start))
            break; // past the directory's range
        if (!recursive && key.find('/', childStart) != std::string_view::npos)
            continue;
        if (!AppendRecord(list, position->first, position->second, absolute, flags))
            result = false;
    }
    return result;
}
