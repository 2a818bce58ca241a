#include "Runtime/Files/MemoryBackend.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/Files/DataStoreStream.h"
#include "Runtime/Files/FileEntry.h"

#include <algorithm>
#include <cstring>

namespace
{
// The open file of an entry: a stream that remembers which entry opened it and how.
class MemoryFileStream : public DataStoreStream
{
public:
    MemoryFileStream(DataStore* store, int32_t mode, MemoryEntry* opened)
        : DataStoreStream(kLabelFile, store, mode), entry(opened)
    {
    }
    // Held: it stays valid until this stream closes, in the table or not.
    MemoryEntry* entry;
};

MemoryFileStream* OpenStream(FileEntry& entry)
{
    return static_cast<MemoryFileStream*>(entry.openFile);
}

std::string_view View(const EngineString& text)
{
    return std::string_view(text.c_str(), text.size());
}

bool IsSubPath(std::string_view path, std::string_view folder)
{
    if (path.size() < folder.size())
        return false;
    for (size_t i = 0; i < folder.size(); ++i)
    {
        if (ToLowerASCII(path[i]) != ToLowerASCII(folder[i]))
            return false;
    }
    if (folder.empty() || path.size() == folder.size())
        return true;
    if (path[folder.size()] == '/')
        return true;
    return folder.back() == '/';
}

void WarnRecordTooLong(std::string_view prefix, std::string_view path)
{
    CoreLogReportFormat(kLogModeWarning, "", 0,
                        "Skipped a memory file whose path is longer than %u characters: %.*s%.*s",
                        unsigned(kMaxFilePath), int(prefix.size()), prefix.data(),
                        int(path.size() < 200 ? path.size() : 200), path.data());
}
} // namespace

bool IsSubPathCaseInsensitive(const EngineString& path, const EngineString& folder)
{
    return IsSubPath(View(path), View(folder));
}

// A path as the table keys it: the prefix (found anywhere) and the slashes after it dropped, one
// trailing '/' removed, A to Z lowered. The cased form is the same text before lowering.
class MemoryBackend::PathKey
{
public:
    PathKey(const char* path, const EngineString& prefix)
    {
        const char* rest = SkipPathPrefix(path, prefix.c_str(), prefix.size(), false);
        size_t length = std::strlen(rest);
        if (length > 0 && rest[length - 1] == '/')
            --length;
        m_Cased = std::string_view(rest, length);
        char* out = m_Buffer;
        if (length > kMaxFilePath)
        {
            m_Long.resize(uint32_t(length));
            out = m_Long.MutableData();
        }
        for (size_t i = 0; i < length; ++i)
            out[i] = ToLowerASCII(rest[i]);
        m_Key = std::string_view(out, length);
    }
    PathKey(const PathKey&) = delete;
    PathKey& operator=(const PathKey&) = delete;

    std::string_view Key() const { return m_Key; }
    std::string_view Cased() const { return m_Cased; }

private:
    std::string_view m_Key;
    std::string_view m_Cased;
    char m_Buffer[kMaxFilePath + 1];
    EngineString m_Long{kLabelTempAlloc};
};

MemoryBackend::MemoryBackend(const char* prefix) : m_Prefix(kLabelString)
{
    size_t length = std::strlen(prefix);
    if (length > 0 && prefix[length - 1] == '/')
        --length;
    m_Prefix.Assign(prefix, uint32_t(length));
    GetOrCreateEntry("", true);
}

MemoryBackend::~MemoryBackend()
{
    // Entries of streams still open go too: those streams must close before the backend goes.
    for (auto& [key, entry] : m_Table)
    {
        ReleaseIfNotNull(entry->store);
        VELTO_DELETE(entry, kLabelFile);
    }
    m_Table.clear();
    // A holder that never gave its data back keeps the store locked; the reference goes with us.
    for (LockedData& locked : m_Locked)
        locked.store->Release();
}

MemoryEntry* MemoryBackend::Find(std::string_view key)
{
    auto found = m_Table.find(key);
    return found != m_Table.end() ? found->second : nullptr;
}

MemoryEntry* MemoryBackend::FindEntry(const char* path)
{
    PathKey key(path, m_Prefix);
    return Find(key.Key());
}

MemoryEntry* MemoryBackend::GetOrCreate(const PathKey& path, bool isDirectory)
{
    auto found = m_Table.find(path.Key());
    if (found != m_Table.end())
        return found->second;
    MemoryEntry* entry = VELTO_NEW(MemoryEntry, kLabelFile)();
    if (entry == nullptr)
        return nullptr;
    if (!isDirectory)
    {
        entry->store = VELTO_NEW(PagedMemoryStore, kLabelFile)(kLabelFile, kMemoryFilePageSize);
        if (entry->store == nullptr)
        {
            VELTO_DELETE(entry, kLabelFile);
            return nullptr;
        }
    }
    if (path.Cased() != path.Key())
        entry->displayPath.Assign(path.Cased().data(), uint32_t(path.Cased().size()));
    m_Table.emplace(EngineString(path.Key().data(), uint32_t(path.Key().size()), kLabelString), entry);
    return entry;
}

MemoryEntry* MemoryBackend::GetOrCreateEntry(const char* path, bool isDirectory)
{
    PathKey key(path, m_Prefix);
    return GetOrCreate(key, isDirectory);
}

MemoryBackend::EntryTable::iterator MemoryBackend::RemoveEntry(EntryTable::iterator position)
{
    MemoryEntry* entry = position->second;
    ReleaseIfNotNull(entry->store);
    entry->store = nullptr;
    entry->inTable = false;
    DropHolder(entry);
    return m_Table.erase(position);
}

void MemoryBackend::DropHolder(MemoryEntry* entry)
{
    if (--entry->holders == 0)
        VELTO_DELETE(entry, kLabelFile);
}

void MemoryBackend::RefreshLockState(MemoryEntry& entry)
{
    entry.lockState = entry.openWriters != 0 ? kLockExclusive : entry.openReaders != 0 ? kLockShared : kLockUnlock;
}

bool MemoryBackend::Open(FileEntry& entry, FileOpenMode mode, uint32_t)
{
    if (mode < kFileOpenRead || mode > kFileOpenAppend)
        return false;
    PathKey path(entry.path, m_Prefix);
    MemoryFileStream* stream = nullptr;
    {
        MutexLock lock(m_Mutex);
        MemoryEntry* found = mode == kFileOpenRead ? Find(path.Key()) : GetOrCreate(path, false);
        if (found == nullptr || found->lockState == kLockExclusive)
            return false;
        if (mode != kFileOpenRead)
        {
            if (found->store == nullptr)
                return false;
            // The entry's first writer after a Copy takes a private copy, unless nothing else holds
            // the store any more.
            if (found->sharesStore && found->store->RefCount() > 1)
            {
                DataStore* copy = found->store->Clone();
                if (copy == nullptr)
                    return false;
                found->store->Release();
                found->store = copy;
            }
            found->sharesStore = false;
        }
        // A directory has no store: its stream makes an empty one of its own.
        stream = VELTO_NEW(MemoryFileStream, kLabelFile)(found->store, mode, found);
        if (stream == nullptr || !stream->IsOpen())
        {
            VELTO_DELETE(stream, kLabelFile);
            return false;
        }
        ++found->holders;
        if (mode == kFileOpenRead)
            ++found->openReaders;
        else
            ++found->openWriters;
        RefreshLockState(*found);
        if (mode == kFileOpenWrite)
            stream->SetLength(0);
        else if (mode == kFileOpenAppend)
            stream->Seek(0, kSeekEnd);
    }
    entry.openFile = stream;
    entry.backend = this;
    entry.operations = this;
    return true;
}

bool MemoryBackend::ReadAt(FileEntry& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* count)
{
    MemoryFileStream* stream = OpenStream(entry);
    return stream != nullptr && stream->ReadAt(offset, size, buffer, count);
}

bool MemoryBackend::ReadAtIfCached(FileEntry& entry, uint64_t offset, uint64_t size, void* buffer)
{
    uint64_t count = 0;
    return ReadAt(entry, offset, size, buffer, &count) && count == size;
}

bool MemoryBackend::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* count)
{
    MemoryFileStream* stream = OpenStream(entry);
    return stream != nullptr && stream->Read(size, buffer, count);
}

bool MemoryBackend::WriteAt(FileEntry& entry, uint64_t offset, uint64_t size, const void* data, uint64_t* count)
{
    MemoryFileStream* stream = OpenStream(entry);
    return stream != nullptr && stream->WriteAt(offset, size, data, count);
}

bool MemoryBackend::Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* count)
{
    MemoryFileStream* stream = OpenStream(entry);
    return stream != nullptr && stream->Write(size, data, count);
}

bool MemoryBackend::Close(FileEntry& entry)
{
    MemoryFileStream* stream = OpenStream(entry);
    if (stream == nullptr)
        return true;
    MemoryEntry* opened = stream->entry;
    bool writer = stream->Mode() != kFileOpenRead;
    VELTO_DELETE(stream, kLabelFile);
    entry.openFile = nullptr;
    entry.lastError = kFileErrorNone;
    MutexLock lock(m_Mutex);
    // An entry deleted or moved away since the open no longer counts its streams.
    if (opened->inTable)
    {
        uint32_t& count = writer ? opened->openWriters : opened->openReaders;
        --count;
        RefreshLockState(*opened);
    }
    DropHolder(opened);
    return true;
}

bool MemoryBackend::Seek(FileEntry& entry, int64_t offset, SeekOrigin origin)
{
    MemoryFileStream* stream = OpenStream(entry);
    return stream != nullptr && stream->Seek(uint64_t(offset), origin);
}

uint64_t MemoryBackend::Tell(FileEntry& entry)
{
    MemoryFileStream* stream = OpenStream(entry);
    return stream != nullptr ? stream->Tell() : 0;
}

bool MemoryBackend::SetLength(FileEntry& entry, uint64_t length)
{
    MemoryFileStream* stream = OpenStream(entry);
    return stream != nullptr && stream->SetLength(length);
}

uint64_t MemoryBackend::Size(FileEntry& entry)
{
    if (MemoryFileStream* stream = OpenStream(entry))
        return stream->Size();
    PathKey path(entry.path, m_Prefix);
    MutexLock lock(m_Mutex);
    MemoryEntry* found = Find(path.Key());
    return found != nullptr && found->store != nullptr ? found->store->Size() : 0;
}

bool MemoryBackend::CanHandle(const char* path)
{
    return m_Prefix.empty() || std::strstr(path, m_Prefix.c_str()) != nullptr;
}

EngineString MemoryBackend::ToAbsolutePath(const char* path)
{
    return AppendPathName(m_Prefix.c_str(), path);
}

bool MemoryBackend::IsAbsolutePath(const char* path)
{
    return std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

void MemoryBackend::Attach(FileEntry& entry)
{
    entry.backend = this;
    entry.operations = this;
}

bool MemoryBackend::GetParentPath(FileEntry& entry, EngineString& parent)
{
    parent = PathParent(EngineString(entry.path));
    PathKey path(parent.c_str(), m_Prefix);
    MutexLock lock(m_Mutex);
    return Find(path.Key()) != nullptr;
}

const char* MemoryBackend::GetFileName(FileEntry& entry)
{
    return FileNameAfterLastSeparator(entry.path);
}

bool MemoryBackend::IsDirectory(FileEntry& entry)
{
    PathKey path(entry.path, m_Prefix);
    MutexLock lock(m_Mutex);
    MemoryEntry* found = Find(path.Key());
    return found != nullptr && found->store == nullptr;
}

bool MemoryBackend::HasAttribute4(FileEntry& entry)
{
    PathKey path(entry.path, m_Prefix);
    MutexLock lock(m_Mutex);
    MemoryEntry* found = Find(path.Key());
    return found != nullptr && (found->attributes & 4) != 0;
}

DateTime MemoryBackend::ModificationTime(FileEntry& entry)
{
    PathKey path(entry.path, m_Prefix);
    MutexLock lock(m_Mutex);
    MemoryEntry* found = Find(path.Key());
    return found != nullptr ? found->modificationTime : DateTime();
}

bool MemoryBackend::IsLocked(FileEntry& entry)
{
    PathKey path(entry.path, m_Prefix);
    MutexLock lock(m_Mutex);
    MemoryEntry* found = Find(path.Key());
    return found != nullptr && found->store != nullptr && found->lockState == kLockExclusive;
}

bool MemoryBackend::SetAttributes(FileEntry& entry, uint32_t mask, uint32_t value)
{
    PathKey path(entry.path, m_Prefix);
    MutexLock lock(m_Mutex);
    MemoryEntry* found = Find(path.Key());
    if (found == nullptr)
        return false;
    found->attributes = (found->attributes & ~mask) | value;
    return true;
}

bool MemoryBackend::CreateFile(FileEntry& entry)
{
    PathKey path(entry.path, m_Prefix);
    MutexLock lock(m_Mutex);
    if (Find(path.Key()) != nullptr)
        return false;
    return GetOrCreate(path, false) != nullptr;
}

bool MemoryBackend::CreateDirectory(FileEntry& entry)
{
    EngineString stripped = StripLeadingSlash(EngineString(entry.path));
    PathKey path(stripped.c_str(), m_Prefix);
    MutexLock lock(m_Mutex);
    if (Find(path.Key()) != nullptr)
        return false;
    return GetOrCreate(path, true) != nullptr;
}

bool MemoryBackend::Lock(FileEntry&, LockMode)
{
    MutexLock lock(m_Mutex);
    return false;
}

bool MemoryBackend::Touch(FileEntry&)
{
    MutexLock lock(m_Mutex);
    return false;
}

bool MemoryBackend::Exists(FileEntry& entry)
{
    PathKey path(entry.path, m_Prefix);
    MutexLock lock(m_Mutex);
    return Find(path.Key()) != nullptr;
}

bool MemoryBackend::AddMemoryFile(const char* path, void* data, uint32_t size, bool takeOwnership)
{
    PathKey key(path, m_Prefix);
    MutexLock lock(m_Mutex);
    MemoryEntry* entry = GetOrCreate(key, true);
    DataStore* store = entry != nullptr
                           ? VELTO_NEW(ContiguousMemoryStore, kLabelFile)(kLabelFile, data, size, takeOwnership)
                           : nullptr;
    if (store == nullptr)
    {
        if (takeOwnership)
            FreeWithLabel(data, kLabelFile);
        return false;
    }
    ReleaseIfNotNull(entry->store);
    entry->store = store;
    return true;
}

bool MemoryBackend::IsEmpty()
{
    MutexLock lock(m_Mutex);
    return m_Table.size() == 1;
}

bool MemoryBackend::LockFileData(const char* path, void*& data, uint64_t& size)
{
    PathKey key(path, m_Prefix);
    DataStore* store;
    {
        MutexLock lock(m_Mutex);
        MemoryEntry* found = Find(key.Key());
        if (found == nullptr || found->store == nullptr)
            return false;
        store = found->store;
        store->Retain();
    }
    // The store's lock is taken outside the backend's, which may be taken before it, never after.
    void* locked = nullptr;
    bool result = store->Lock(locked);
    {
        MutexLock lock(m_LockedMutex);
        m_Locked.push_back(LockedData{store, locked, EngineString(key.Key().data(), uint32_t(key.Key().size()))});
    }
    size = store->Size();
    data = locked;
    return result;
}

bool MemoryBackend::UnlockFileData(const char* path, void* data)
{
    PathKey key(path, m_Prefix);
    DataStore* store = nullptr;
    {
        MutexLock lock(m_LockedMutex);
        for (size_t i = m_Locked.size(); i > 0; --i)
        {
            LockedData& locked = m_Locked[i - 1];
            if (locked.data == data && View(locked.key) == key.Key())
            {
                store = locked.store;
                m_Locked.erase(m_Locked.begin() + std::ptrdiff_t(i - 1));
                break;
            }
        }
    }
    if (store == nullptr)
        return false;
    store->Unlock(data);
    store->Release();
    return true;
}

int32_t MemoryBackend::GetStoreRefCount(const char* path)
{
    PathKey key(path, m_Prefix);
    MutexLock lock(m_Mutex);
    MemoryEntry* found = Find(key.Key());
    return found != nullptr && found->store != nullptr ? found->store->RefCount() : 0;
}

// Tree operations. The table's order puts the descendants of a key k in one run, the keys that begin
// with k and '/'; siblings such as k-old or k.txt sort between k and that run.

MemoryBackend::EntryTable::iterator MemoryBackend::FirstDescendant(EntryTable::iterator top, std::string_view key)
{
    auto position = std::next(top);
    while (position != m_Table.end() && !IsSubPath(View(position->first), key))
        ++position;
    return position;
}

bool MemoryBackend::Enumerate(FileEntry& entry, dynamic_array<FileInfo>& list, bool recursive, uint32_t*,
                              EnumerateFlags flags)
{
    bool withPrefix = IsAbsolutePath(entry.path);
    PathKey path(entry.path, m_Prefix);
    std::string_view key = path.Key();
    MutexLock lock(m_Mutex);
    EntryTable::iterator position;
    size_t relativeStart = 0;
    if (key.empty())
        position = std::next(m_Table.begin());
    else
    {
        auto top = m_Table.find(key);
        if (top == m_Table.end())
            return false;
        position = FirstDescendant(top, key);
        relativeStart = key.size() + 1;
    }
    std::string_view prefix = withPrefix ? View(m_Prefix) : std::string_view();
    size_t prefixLength = withPrefix ? prefix.size() + 1 : 0;
    bool result = true;
    for (; position != m_Table.end(); ++position)
    {
        std::string_view entryKey = View(position->first);
        if (!key.empty() && !IsSubPath(entryKey, key))
            break;
        if (!recursive && entryKey.find('/', relativeStart) != std::string_view::npos)
            continue;
        const MemoryEntry& found = *position->second;
        std::string_view shown = found.displayPath.empty() ? entryKey : View(found.displayPath);
        if (prefixLength + shown.size() > kMaxFilePath)
        {
            // A cut path would name another file.
            WarnRecordTooLong(prefix, shown);
            result = false;
            continue;
        }
        if (list.size() == list.capacity() && !list.reserve(list.capacity() == 0 ? 1 : list.capacity() * 2))
            return false;
        list.resize_uninitialized(list.size() + 1);
        FileInfo& info = list.back();
        char* out = info.path;
        if (withPrefix)
        {
            std::memcpy(out, prefix.data(), prefix.size());
            out[prefix.size()] = '/';
        }
        std::memcpy(out + prefixLength, shown.data(), shown.size());
        out[prefixLength + shown.size()] = '\0';
        info.modificationTime = found.modificationTime;
        info.isDirectory = found.store == nullptr;
        info.isSymLink = false;
        info.isHidden = false;
        if (flags != 0)
        {
            uint32_t length = uint32_t(prefixLength + shown.size());
            if (IsSkippedByEnumerateFlags(info, PathLastComponent(info.path, length), flags))
                list.pop_back();
        }
    }
    return result;
}

bool MemoryBackend::Delete(FileEntry& entry, bool recursive)
{
    PathKey path(entry.path, m_Prefix);
    std::string_view key = path.Key();
    if (key.empty())
        return false;
    MutexLock lock(m_Mutex);
    auto top = m_Table.find(key);
    if (top == m_Table.end())
        return false;
    if (top->second->store == nullptr)
    {
        auto position = std::next(top);
        while (position != m_Table.end() && View(position->first).substr(0, key.size()) == key)
        {
            std::string_view other = View(position->first);
            if (other.size() > key.size() && other[key.size()] == '/')
            {
                if (!recursive)
                    return false;
                position = RemoveEntry(position);
            }
            else
                ++position;
        }
    }
    RemoveEntry(top);
    return true;
}

bool MemoryBackend::Copy(FileEntry& source, FileEntry& destination)
{
    PathKey from(source.path, m_Prefix);
    PathKey to(destination.path, m_Prefix);
    MutexLock lock(m_Mutex);
    MemoryEntry* original = Find(from.Key());
    if (original == nullptr || original->store == nullptr || original->lockState == kLockExclusive)
        return false;
    MemoryEntry* target = GetOrCreate(to, true);
    if (target == nullptr)
        return false;
    if (target == original)
        return true;
    original->store->Retain();
    ReleaseIfNotNull(target->store);
    target->store = original->store;
    // Both are marked: whichever writes first takes a private copy.
    target->sharesStore = true;
    original->sharesStore = true;
    return true;
}

bool MemoryBackend::Move(FileEntry& source, FileEntry& destination)
{
    PathKey from(source.path, m_Prefix);
    std::string_view sourceKey = from.Key();
    if (sourceKey.empty())
        return false;
    PathKey to(destination.path, m_Prefix);
    MutexLock lock(m_Mutex);
    MemoryEntry* existing = Find(to.Key());
    // An existing directory is never replaced.
    if (existing != nullptr && existing->store == nullptr)
        return false;
    auto top = m_Table.find(sourceKey);
    if (top == m_Table.end())
        return false;
    if (existing == top->second || (existing != nullptr && existing->lockState == kLockExclusive))
        return false;

    struct Item
    {
        EngineString key;
        EngineString newPath;
    };
    std::vector<Item, LabelledStlAllocator<Item, kLabelDynamicArray>> items;
    EngineString sourceName = top->second->displayPath.empty() ? top->first : top->second->displayPath;
    EngineString destinationName(destination.path);
    items.push_back(Item{top->first, destinationName});
    if (top->second->store == nullptr)
    {
        for (auto position = FirstDescendant(top, sourceKey);
             position != m_Table.end() && IsSubPath(View(position->first), sourceKey); ++position)
        {
            const MemoryEntry& below = *position->second;
            if (below.store != nullptr && below.lockState == kLockExclusive)
                return false;
            const EngineString& listed = below.displayPath.empty() ? position->first : below.displayPath;
            items.push_back(Item{position->first, ReplacePathPrefix(listed, sourceName, destinationName)});
        }
    }
    // Refused before anything changes: a new path too long to name, or one that lands on an entry still
    // to be moved (a directory moved onto an entry below or above itself), which would lose its bytes.
    for (size_t i = 0; i < items.size(); ++i)
    {
        PathKey target(items[i].newPath.c_str(), m_Prefix);
        if (target.Cased().size() > kMaxFilePath)
        {
            WarnRecordTooLong("", target.Cased());
            return false;
        }
        // Items after the first come in key order.
        auto later = std::lower_bound(items.begin() + std::ptrdiff_t(i) + 1, items.end(), target.Key(),
                                      [](const Item& item, std::string_view k) { return View(item.key) < k; });
        if (later != items.end() && View(later->key) == target.Key())
            return false;
    }
    for (Item& item : items)
    {
        PathKey targetPath(item.newPath.c_str(), m_Prefix);
        MemoryEntry* target = Find(targetPath.Key());
        if (target != nullptr)
        {
            ReleaseIfNotNull(target->store);
            target->store = nullptr;
            target->sharesStore = false;
        }
        else
        {
            target = GetOrCreate(targetPath, true);
            if (target == nullptr)
                return false;
        }
        auto moved = m_Table.find(View(item.key));
        MemoryEntry& origin = *moved->second;
        target->store = origin.store;
        target->modificationTime = origin.modificationTime;
        target->attributes = origin.attributes;
        target->sharesStore = origin.sharesStore;
        origin.store = nullptr;
        RemoveEntry(moved);
    }
    return true;
}
