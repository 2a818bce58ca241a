#include "Runtime/Serialization/AssetFiles/AssetFile.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Utility/ByteOrder.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialization/Streams/FileBlockSource.h"
#include "Runtime/Serialization/Streams/ReadCacheBlocks.h"
#include "Runtime/Serialization/TypeTrees/TypeTreeStoredForm.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
constexpr uint32_t kHeaderSize = 20;
constexpr uint32_t kExternalPageSize = 1024;
constexpr int32_t kMonoBehaviourTypeID = 114;
constexpr int32_t kTerrainTypeID = 218;
constexpr int64_t kBuiltinTerrainScriptID = 12000;
constexpr char kCurrentEngineVersion[] = "4812.3.2b7";
constexpr char kBuiltinResourcesPath[] = "library/velto default resources";

// The build targets this player loads files of.
constexpr int32_t kAcceptedPlatforms[] = {2, 3, 4, 5, 6, 7, 17, 19, 21, 24, 25, 27};

uint32_t ReadBigEndianWord(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

} // namespace

namespace detail
{
// A read position inside the metadata buffer. Every read checks the bytes left; the first failed read
// makes the whole parse fail, so callers only test the results where the parse branches.
class MetadataCursor
{
public:
    MetadataCursor(const uint8_t* begin, uint32_t size, bool swap)
        : m_Begin(begin), m_Position(begin), m_End(begin + size), m_Swap(swap)
    {
    }

    template <typename T>
    bool Read(T& value)
    {
        if (size_t(m_End - m_Position) < sizeof(T))
            return false;
        std::memcpy(&value, m_Position, sizeof(T));
        m_Position += sizeof(T);
        if (m_Swap)
            value = ReverseBytes(value);
        return true;
    }
    bool ReadHash(Hash128& hash)
    {
        for (uint32_t& word : hash.u.words)
        {
            if (!Read(word))
                return false;
        }
        return true;
    }
    bool ReadText(const char*& text)
    {
        const void* nul = std::memchr(m_Position, '\0', size_t(m_End - m_Position));
        if (nul == nullptr)
            return false;
        text = reinterpret_cast<const char*>(m_Position);
        m_Position = static_cast<const uint8_t*>(nul) + 1;
        return true;
    }
    bool Skip(uint32_t n)
    {
        if (uint32_t(m_End - m_Position) < n)
            return false;
        m_Position += n;
        return true;
    }
    // To the next multiple of 4 counted from the first metadata byte.
    bool Align4() { return Skip(uint32_t(-(m_Position - m_Begin)) & 3u); }
    // A local identifier: aligned and 64 bits wide from version 14 on, 32 bits sign-extended before.
    bool ReadLocalIdentifier(int32_t version, int64_t& identifier)
    {
        if (version >= 14)
            return Align4() && Read(identifier);
        int32_t narrow = 0;
        if (!Read(narrow))
            return false;
        identifier = narrow;
        return true;
    }
    // A count read from the metadata: never negative, and never more records of at least minimumSize
    // bytes than the bytes left can hold.
    bool ReadCount(int32_t& count, uint32_t minimumSize)
    {
        return Read(count) && count >= 0 && uint64_t(count) * minimumSize <= uint64_t(m_End - m_Position);
    }

    const uint8_t*& Position() { return m_Position; }
    const uint8_t* End() const { return m_End; }
    bool AtEnd() const { return m_Position == m_End; }
    bool Swap() const { return m_Swap; }

private:
    const uint8_t* m_Begin;
    const uint8_t* m_Position;
    const uint8_t* m_End;
    bool m_Swap;
};

// Stored type id -> entry index for the files that refer to types by id; a later entry with the same
// id wins.
struct TypeIdIndex
{
    int32_t persistentTypeID;
    int32_t index;
};
} // namespace detail

namespace
{
using detail::MetadataCursor;
using detail::TypeIdIndex;

const TypeRecord* FindTypeRecord(int32_t persistentTypeID)
{
    if (persistentTypeID == -1)
        return nullptr;
    const TypeRecord* type = FindTypeByPersistentId(persistentTypeID);
    return type != nullptr ? type : FindTypeByPersistentIdOrUnregistered(persistentTypeID);
}

int32_t TypeIdOf(const TypeRecord* type)
{
    return type != nullptr ? type->persistentTypeID : -1;
}

bool IsAcceptedPlatform(int32_t platform)
{
    return std::find(std::begin(kAcceptedPlatforms), std::end(kAcceptedPlatforms), platform) !=
           std::end(kAcceptedPlatforms);
}

bool IsAcceptedEngineVersion(const char* text)
{
    const char* lineFeed = std::strchr(text, '\n');
    if (lineFeed != nullptr)
        return std::strcmp(lineFeed + 1, "2") == 0;
    return std::strcmp(text, kCurrentEngineVersion) == 0;
}

void FreeTypeTree(SerializedTypeEntry& entry)
{
    VELTO_DELETE(entry.typeTree, kLabelTypeTree);
    entry.typeTree = nullptr;
}

// The smallest stored object entry of a version, for the count check.
uint32_t MinimumObjectEntrySize(int32_t version)
{
    uint32_t size = (version >= 14 ? 8 : 4) + 12;
    if (version <= 15)
        size += 2;
    if (version <= 10)
        size += 2;
    if (version >= 11 && version <= 16)
        size += 2;
    if (version == 15 || version == 16)
        size += 1;
    return size;
}

struct StoredObject
{
    int64_t localIdentifier = 0;
    uint32_t byteStart = 0;
    uint32_t byteSize = 0;
    int32_t typeRef = 0;
    uint16_t classID = 0xFFFF;
    int16_t scriptTypeIndex = -1;
    uint8_t stripped = 0;
};

bool ReadStoredObject(MetadataCursor& cursor, int32_t version, StoredObject& object)
{
    if (!cursor.ReadLocalIdentifier(version, object.localIdentifier))
        return false;
    if (!cursor.Read(object.byteStart) || !cursor.Read(object.byteSize) || !cursor.Read(object.typeRef))
        return false;
    if (version <= 15 && !cursor.Read(object.classID))
        return false;
    if (version <= 10 && !cursor.Skip(2))
        return false;
    if (version >= 11 && version <= 16 && !cursor.Read(object.scriptTypeIndex))
        return false;
    if ((version == 15 || version == 16) && !cursor.Read(object.stripped))
        return false;
    return true;
}

int32_t FindStoredTypeIndex(const dynamic_array<TypeIdIndex>& sorted, int32_t persistentTypeID)
{
    const TypeIdIndex* end = sorted.end();
    const TypeIdIndex* found =
        std::upper_bound(sorted.begin(), end, persistentTypeID,
                         [](int32_t id, const TypeIdIndex& e) { return id < e.persistentTypeID; });
    if (found == sorted.begin() || (found - 1)->persistentTypeID != persistentTypeID)
        return 0;
    return (found - 1)->index;
}

// A branchless lower bound: the steps do not depend on the outcome of the comparisons, which keeps
// lookups in large tables free of mispredicted branches.
const ObjectTableEntry* FindEntry(const dynamic_array<ObjectTableEntry>& objects, int64_t localIdentifier)
{
    uint32_t count = objects.size();
    if (count == 0)
        return nullptr;
    const ObjectTableEntry* base = objects.data();
    while (count > 1)
    {
        uint32_t half = count / 2;
        base = base[half - 1].localIdentifier < localIdentifier ? base + half : base;
        count -= half;
    }
    return base->localIdentifier == localIdentifier ? base : nullptr;
}

// The buffer a file's metadata is read into and parsed from, kept for the next open: a fresh buffer of a
// few megabytes comes from the system as untouched pages, and faulting each of them in costs an open
// more than reading and parsing the bytes. One buffer is kept, the largest recently given back up to
// kKeptMetadataBytes; opens on several threads at once take buffers of their own.
class MetadataBufferCache
{
public:
    static constexpr uint32_t kKeptMetadataBytes = 16u << 20;

    ~MetadataBufferCache() { FreeWithLabel(m_Kept, kLabelSerialization); }

    // A buffer of at least size bytes and its capacity; null when it cannot be had.
    uint8_t* Take(uint32_t size, uint32_t& capacity)
    {
        {
            MutexLock lock(&m_Mutex);
            if (m_Kept != nullptr && m_KeptCapacity >= size)
            {
                uint8_t* kept = m_Kept;
                capacity = m_KeptCapacity;
                m_Kept = nullptr;
                m_KeptCapacity = 0;
                return kept;
            }
        }
        capacity = size;
        return static_cast<uint8_t*>(
            MallocWithLabel(size, 16, kLabelSerialization, kAllocateOptionCallerHandlesFailure, __FILE__, __LINE__));
    }

    void GiveBack(uint8_t* buffer, uint32_t capacity)
    {
        if (buffer == nullptr)
            return;
        if (capacity <= kKeptMetadataBytes)
        {
            MutexLock lock(&m_Mutex);
            if (capacity > m_KeptCapacity)
            {
                std::swap(buffer, m_Kept);
                m_KeptCapacity = capacity;
            }
        }
        FreeWithLabel(buffer, kLabelSerialization);
    }

private:
    Mutex m_Mutex;
    uint8_t* m_Kept = nullptr;
    uint32_t m_KeptCapacity = 0;
};

MetadataBufferCache& MetadataBuffers()
{
    static MetadataBufferCache cache;
    return cache;
}
} // namespace

AssetFile::AssetFile(MemoryLabel label)
    : m_Types(label), m_Label(label), m_ObjectLabel(kLabelBaseObject), m_Objects(label), m_ScriptTypes(label),
      m_ExternalPages(label)
{
}

AssetFile::~AssetFile()
{
    if (m_OwnsSource)
        VELTO_DELETE(m_Source, m_Label);
    for (ResourceImage*& image : m_ResourceImages)
    {
        VELTO_DELETE(image, kLabelFile);
        image = nullptr;
    }
    ClearTables();
}

void AssetFile::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        VELTO_DELETE(this, kLabelSerialization);
}

int AssetFile::Init(const char* path, ResourceImage* const resourceImages[kResourceImageGroupCount], uint32_t blockSize,
                    bool prefetch, uint32_t options, uint32_t baseOffset, int64_t dataEnd)
{
    FileBlockSource* source = VELTO_NEW(FileBlockSource, m_Label)(m_Label, path, blockSize, prefetch);
    if (source == nullptr)
        return kAssetFileInvalid;
    return InitWithSource(source, true, resourceImages, options, baseOffset, dataEnd);
}

int AssetFile::InitWithSource(CacheReaderBase* source, bool ownSource,
                              ResourceImage* const resourceImages[kResourceImageGroupCount], uint32_t options,
                              uint32_t baseOffset, int64_t dataEnd)
{
    if (m_OwnsSource)
        VELTO_DELETE(m_Source, m_Label);
    m_Source = source;
    m_OwnsSource = ownSource;
    for (int group = 0; group < kResourceImageGroupCount; ++group)
    {
        ResourceImage* image = resourceImages != nullptr ? resourceImages[group] : nullptr;
        if (m_ResourceImages[group] != image)
            VELTO_DELETE(m_ResourceImages[group], kLabelFile);
        m_ResourceImages[group] = image;
    }
    return StartReading(options, baseOffset, dataEnd);
}

int AssetFile::StartReading(uint32_t options, uint32_t baseOffset, int64_t dataEnd)
{
    m_BaseOffset = baseOffset;
    uint32_t sourceSize = m_Source->GetFileSize();
    m_DataEnd = dataEnd < 0 ? sourceSize : uint32_t(std::min<int64_t>(dataEnd, 0xFFFFFFFFll));
    m_Options = options | kAssetFileOptionAlwaysSet;
    m_SwapEndian = (options & kAssetFileOptionSwapEndian) != 0;
    return ReadHeader();
}

int AssetFile::SetOptionsAndReread(uint32_t options)
{
    if (m_Source == nullptr)
        return kAssetFileOk;
    m_Options = options | kAssetFileOptionAlwaysSet;
    m_SwapEndian = (options & kAssetFileOptionSwapEndian) != 0;
    return ReadHeader();
}

int AssetFile::ReadHeader()
{
    ClearTables();
    if (m_Source == nullptr || m_DataEnd <= 19)
        return kAssetFileInvalid;
    uint64_t dataEnd = m_DataEnd;
    uint64_t base = m_BaseOffset;
    if (base + kHeaderSize > dataEnd)
        return kAssetFileInvalid;
    uint8_t header[kHeaderSize];
    if (!ReadCacheBlocks(*m_Source, header, m_BaseOffset, kHeaderSize))
        return kAssetFileInvalid;
    uint32_t metadataSize = ReadBigEndianWord(header);
    uint32_t fileSize = ReadBigEndianWord(header + 4);
    uint32_t version = ReadBigEndianWord(header + 8);
    uint32_t dataOffset = ReadBigEndianWord(header + 12);
    if (metadataSize == 0xFFFFFFFFu || version <= 1)
        return kAssetFileInvalid;
    if (version > uint32_t(kAssetFileCurrentVersion))
        return kAssetFileVersionTooNew;

    // Positions are summed in 64 bits: a sum past 32 bits is past the data end as well.
    uint8_t endianness = 0;
    uint64_t metadataStart = 0;
    uint32_t metadataLength = 0;
    uint32_t dataLimit = 0;
    bool trailing = version <= 8;
    if (!trailing)
    {
        if (base + fileSize > dataEnd || fileSize < dataOffset || fileSize == 0 || fileSize == 0xFFFFFFFFu)
            return kAssetFileInvalid;
        endianness = header[16];
        metadataStart = base + kHeaderSize;
        metadataLength = metadataSize;
        dataLimit = fileSize;
    }
    else
    {
        if (metadataSize == 0 || base + fileSize > dataEnd || fileSize < metadataSize)
            return kAssetFileInvalid;
        dataOffset = 0;
        // The endianness byte leads the trailing block; the metadata proper follows it.
        metadataStart = base + fileSize - metadataSize;
        metadataLength = metadataSize;
        dataLimit = fileSize - metadataSize;
    }
    if (metadataStart + metadataLength > dataEnd)
        return kAssetFileInvalid;

    uint8_t* buffer = nullptr;
    uint32_t bufferCapacity = 0;
    if (metadataLength != 0)
    {
        buffer = MetadataBuffers().Take(metadataLength, bufferCapacity);
        if (buffer == nullptr)
            return kAssetFileInvalid;
        if (!ReadCacheBlocks(*m_Source, buffer, uint32_t(metadataStart), metadataLength))
        {
            MetadataBuffers().GiveBack(buffer, bufferCapacity);
            return kAssetFileInvalid;
        }
    }
    const uint8_t* metadata = buffer;
    uint32_t parsedLength = metadataLength;
    if (trailing)
    {
        endianness = buffer[0];
        ++metadata;
        --parsedLength;
    }
    bool valid = endianness <= 1;
    if (valid)
    {
        m_SwapEndian = endianness == 1;
        m_FormatVersion = int32_t(version);
        valid = ReadMetadata(int32_t(version), dataOffset, metadata, parsedLength, dataLimit);
    }
    MetadataBuffers().GiveBack(buffer, bufferCapacity);
    if (!valid)
    {
        ClearTables();
        return kAssetFileInvalid;
    }
    ApplyLegacyTypeFixups();
    return kAssetFileOk;
}

bool AssetFile::ReadMetadata(int32_t version, uint32_t dataOffset, const uint8_t* metadata, uint32_t size,
                             uint32_t dataLimit)
{
    static const uint8_t s_Empty[1] = {0};
    MetadataCursor cursor(metadata != nullptr ? metadata : s_Empty, metadata != nullptr ? size : 0, m_SwapEndian);
    // A parse starts from empty tables, also when the file is read again.
    ClearTables();
    m_FormatVersion = version;
    m_HasTypeTrees = true;
    m_TargetPlatform = -2;
    const char* engineVersion = "";
    if (!ReadTargetInformation(cursor, version, engineVersion))
        return false;
    dynamic_array<TypeIdIndex> idToIndex(kLabelTempAlloc);
    if (!ReadTypeTable(cursor, version, idToIndex))
        return false;
    if (version >= 7 && version <= 13 && !cursor.Skip(4))
        return false;
    if (!ReadObjectTable(cursor, version, dataOffset, dataLimit, idToIndex))
        return false;
    if (!CheckEngineVersion(engineVersion))
        return false;
    if (!ReadScriptTypeTable(cursor, version))
        return false;
    if (!ReadExternalTable(cursor, version))
        return false;
    const char* userInformation = nullptr;
    if (version >= 5 && !cursor.ReadText(userInformation))
        return false;
    return cursor.AtEnd();
}

bool AssetFile::ReadTargetInformation(MetadataCursor& cursor, int32_t version, const char*& engineVersion)
{
    if (version >= 7 && !cursor.ReadText(engineVersion))
        return false;
    if (version >= 8)
    {
        int32_t platform = 0;
        if (!cursor.Read(platform))
            return false;
        m_TargetPlatform = platform;
        if (!IsAcceptedPlatform(platform))
        {
            CoreLogReportFormat(kLogModeError, __FILE__, __LINE__,
                                "The file can not be loaded because it was created for another build target that "
                                "is not compatible with this platform.\nPlease make sure to build AssetBundles "
                                "using the build target platform that it is used by.\nFile's Build target is: %d\n",
                                platform);
            return false;
        }
        if (version >= 13)
        {
            uint8_t hasTypeTrees = 0;
            if (!cursor.Read(hasTypeTrees))
                return false;
            m_HasTypeTrees = hasTypeTrees != 0;
        }
    }
    return true;
}

bool AssetFile::ReadTypeTable(MetadataCursor& cursor, int32_t version, dynamic_array<TypeIdIndex>& idToIndex)
{
    // Type entries: at least the 4-byte id each.
    int32_t typeCount = 0;
    if (!cursor.ReadCount(typeCount, 4) || !m_Types.resize(uint32_t(typeCount)))
        return false;
    if (version <= 15 && !idToIndex.reserve(uint32_t(typeCount)))
        return false;
    for (int32_t i = 0; i < typeCount; ++i)
    {
        SerializedTypeEntry& entry = m_Types[i];
        int32_t storedID = 0;
        if (!cursor.Read(storedID))
            return false;
        if (version <= 15 && storedID < 0)
            storedID = -1;
        if (version >= 16 && !cursor.Read(entry.stripped))
            return false;
        if (version >= 17 && !cursor.Read(entry.scriptTypeIndex))
            return false;
        if (version >= 13)
        {
            if ((storedID == kMonoBehaviourTypeID || storedID == -1) && !cursor.ReadHash(entry.scriptID))
                return false;
            if (!cursor.ReadHash(entry.oldTypeHash))
                return false;
        }
        entry.typeRecord = FindTypeRecord(storedID);
        if (m_HasTypeTrees)
        {
            entry.typeTree = VELTO_NEW(TypeTree, kLabelTypeTree)(kLabelTypeTree);
            if (entry.typeTree == nullptr ||
                !ReadTypeTree(*entry.typeTree, cursor.Position(), cursor.End(), version, cursor.Swap()))
                return false;
            // A flat form without nodes has no root to read by: the entry keeps no stored layout.
            if (entry.typeTree->Nodes().empty())
                FreeTypeTree(entry);
        }
        if (version <= 15)
            idToIndex.push_back(TypeIdIndex{storedID, i});
    }
    std::stable_sort(idToIndex.begin(), idToIndex.end(),
                     [](const TypeIdIndex& a, const TypeIdIndex& b)
                     { return a.persistentTypeID < b.persistentTypeID; });
    return true;
}

// The object table of the current version, the bulk of a large file's metadata: every entry is 20
// bytes (aligned identifier, start, size, type index) with nothing that depends on the version or on the
// type entries, so each is read with one bounds check. The checks and messages are those of the general
// loop below, in the same order.
template <bool kSwap>
bool AssetFile::ReadCurrentObjectEntries(MetadataCursor& cursor, uint32_t count, uint32_t dataOffset,
                                         uint32_t dataLimit)
{
    constexpr uint32_t kEntrySize = 20;
    if (count != 0 && !cursor.Align4())
        return false;
    const uint8_t* at = cursor.Position();
    const uint8_t* end = cursor.End();
    uint32_t typeCount = m_Types.size();
    // Reserved for count entries by the caller: stored in place, the table's size set once at the end.
    ObjectTableEntry* entries = m_Objects.data();
    uint32_t read = 0;
    bool valid = true;
    int64_t previous = 0;
    for (; read < count; ++read)
    {
        if (size_t(end - at) < kEntrySize)
        {
            valid = false;
            break;
        }
        ObjectTableEntry& entry = entries[read];
        uint32_t typeIndex = 0;
        std::memcpy(&entry.localIdentifier, at, 8);
        std::memcpy(&entry.byteStart, at + 8, 4);
        std::memcpy(&entry.byteSize, at + 12, 4);
        std::memcpy(&typeIndex, at + 16, 4);
        at += kEntrySize;
        if constexpr (kSwap)
        {
            entry.localIdentifier = ReverseBytes(entry.localIdentifier);
            entry.byteStart = ReverseBytes(entry.byteStart);
            entry.byteSize = ReverseBytes(entry.byteSize);
            typeIndex = ReverseBytes(typeIndex);
        }
        entry.typeIndex = int32_t(typeIndex);
        uint32_t objectEnd = 0;
        // Negative indices wrap past every entry.
        if (typeIndex >= typeCount || __builtin_add_overflow(dataOffset, entry.byteStart, &entry.byteStart) ||
            __builtin_add_overflow(entry.byteStart, entry.byteSize, &objectEnd) || objectEnd > dataLimit)
        {
            valid = false;
            break;
        }
        if (read != 0 && entry.localIdentifier <= previous)
        {
            ReportObjectOrder(entry.localIdentifier, previous);
            valid = false;
            break;
        }
        previous = entry.localIdentifier;
    }
    // The entries accepted so far stay listed, as the general loop leaves them.
    m_Objects.resize_uninitialized(read);
    cursor.Position() = at;
    return valid;
}

bool AssetFile::ReadObjectTable(MetadataCursor& cursor, int32_t version, uint32_t dataOffset, uint32_t dataLimit,
                                const dynamic_array<TypeIdIndex>& idToIndex)
{
    int32_t objectCount = 0;
    if (!cursor.ReadCount(objectCount, MinimumObjectEntrySize(version)) || !m_Objects.reserve(uint32_t(objectCount)))
        return false;
    if (version >= 17)
    {
        return cursor.Swap() ? ReadCurrentObjectEntries<true>(cursor, uint32_t(objectCount), dataOffset, dataLimit)
                             : ReadCurrentObjectEntries<false>(cursor, uint32_t(objectCount), dataOffset, dataLimit);
    }
    // Whether a type entry of the file has met its first object yet.
    dynamic_array<uint8_t> entrySeen(kLabelTempAlloc);
    if (!entrySeen.resize(m_Types.size(), 0))
        return false;
    for (int32_t i = 0; i < objectCount; ++i)
    {
        StoredObject stored;
        if (!ReadStoredObject(cursor, version, stored))
            return false;
        int32_t typeIndex = version >= 16 ? stored.typeRef : FindStoredTypeIndex(idToIndex, stored.typeRef);
        if (typeIndex < 0 || uint32_t(typeIndex) >= m_Types.size())
            return false;
        if (version <= 15)
        {
            int32_t classID = int16_t(stored.classID);
            const TypeRecord* entryRecord = m_Types[typeIndex].typeRecord;
            if (entryRecord != nullptr && entryRecord->persistentTypeID != -1)
            {
                if (classID != entryRecord->persistentTypeID)
                {
                    typeIndex = FindOrAddTypeVariant(FindTypeRecord(classID), stored.stripped, stored.scriptTypeIndex,
                                                     typeIndex);
                    if (typeIndex < 0)
                        return false;
                    m_Types[typeIndex].checkTypeTree = 0;
                }
            }
            else
            {
                m_Types[typeIndex].checkTypeTree = 0;
                m_Types[typeIndex].typeRecord = FindTypeRecord(classID);
            }
        }
        uint32_t start = 0;
        bool outside = __builtin_add_overflow(dataOffset, stored.byteStart, &start);
        uint32_t objectEnd = 0;
        outside = outside || __builtin_add_overflow(start, stored.byteSize, &objectEnd) || objectEnd > dataLimit;

        if (version <= 10 && TypeIdOf(m_Types[typeIndex].typeRecord) == kMonoBehaviourTypeID)
        {
            FileReference script;
            const TypeTree* tree = m_Types[typeIndex].typeTree;
            if (tree == nullptr || outside || !ExtractScriptReference(*tree, start, stored.byteSize, script))
            {
                CoreLogReport("Script extraction failure", kLogModeError, __FILE__, __LINE__);
                return false;
            }
            int32_t found = FindOrAddScriptType(LocalSerializedObjectID{script.m_FileID, script.m_PathID});
            if (found < 0)
                return false;
            stored.scriptTypeIndex = int16_t(found);
        }

        if (version <= 16)
        {
            if (uint32_t(typeIndex) < entrySeen.size() && entrySeen[typeIndex] == 0)
            {
                entrySeen[typeIndex] = 1;
                m_Types[typeIndex].stripped = stored.stripped;
                m_Types[typeIndex].scriptTypeIndex = stored.scriptTypeIndex;
            }
            if (stored.stripped != m_Types[typeIndex].stripped)
            {
                EngineString path = m_Source != nullptr ? m_Source->GetPathName() : EngineString();
                CoreLogReportFormat(kLogModeError, __FILE__, __LINE__, "Invalid serialized file. File: \"%s\"",
                                    path.c_str());
                return false;
            }
            if (stored.scriptTypeIndex != m_Types[typeIndex].scriptTypeIndex)
            {
                typeIndex = FindOrAddTypeVariant(m_Types[typeIndex].typeRecord, stored.stripped, stored.scriptTypeIndex,
                                                 typeIndex);
                if (typeIndex < 0)
                    return false;
            }
        }

        if (outside)
            return false;
        // Lookups are binary searches: a table out of order would answer with the wrong objects.
        if (!m_Objects.empty() && stored.localIdentifier <= m_Objects.back().localIdentifier)
        {
            ReportObjectOrder(stored.localIdentifier, m_Objects.back().localIdentifier);
            return false;
        }
        m_Objects.push_back(ObjectTableEntry{stored.localIdentifier, start, stored.byteSize, typeIndex});
    }
    return true;
}

void AssetFile::ReportObjectOrder(int64_t localIdentifier, int64_t previous) const
{
    EngineString path = m_Source != nullptr ? m_Source->GetPathName() : EngineString();
    CoreLogReportFormat(kLogModeError, __FILE__, __LINE__,
                        "Invalid serialized file object order. File: \"%s\". Local identifier %lld follows %lld.",
                        path.c_str(), static_cast<long long>(localIdentifier), static_cast<long long>(previous));
}

int32_t AssetFile::FindOrAddScriptType(const LocalSerializedObjectID& script)
{
    for (uint32_t s = 0; s < m_ScriptTypes.size(); ++s)
    {
        if (m_ScriptTypes[s].localSerializedFileIndex == script.localSerializedFileIndex &&
            m_ScriptTypes[s].localIdentifierInFile == script.localIdentifierInFile)
            return int32_t(s);
    }
    if (m_ScriptTypes.size() >= 0x7FFF || !m_ScriptTypes.push_back(script))
        return -1;
    return int32_t(m_ScriptTypes.size() - 1);
}

bool AssetFile::CheckEngineVersion(const char* engineVersion) const
{
    // Without type trees the objects can only be read by a player of the very version that wrote them.
    if (m_Objects.empty() || m_HasTypeTrees || (m_Options & kAssetFileOptionBuiltinResources) != 0 ||
        IsAcceptedEngineVersion(engineVersion))
        return true;
    EngineString path = m_Source != nullptr ? m_Source->GetPathName() : EngineString();
    CoreLogReportFormat(kLogModeError, __FILE__, __LINE__,
                        "Invalid serialized file version. File: \"%s\". Expected version: %s. Actual version: %s.",
                        path.c_str(), kCurrentEngineVersion, engineVersion);
    return false;
}

bool AssetFile::ReadScriptTypeTable(MetadataCursor& cursor, int32_t version)
{
    if (version >= 11)
    {
        int32_t scriptTypeCount = 0;
        if (!cursor.ReadCount(scriptTypeCount, 8) || !m_ScriptTypes.resize(uint32_t(scriptTypeCount)))
            return false;
        for (LocalSerializedObjectID& script : m_ScriptTypes)
        {
            if (!cursor.Read(script.localSerializedFileIndex) ||
                !cursor.ReadLocalIdentifier(version, script.localIdentifierInFile))
                return false;
        }
    }
    // Queries index the script types with these: an index past them would read outside the table.
    for (const SerializedTypeEntry& entry : m_Types)
    {
        if (entry.scriptTypeIndex >= 0 && uint32_t(entry.scriptTypeIndex) >= m_ScriptTypes.size())
            return false;
    }
    return true;
}

bool AssetFile::ReadExternalTable(MetadataCursor& cursor, int32_t version)
{
    int32_t externalsCount = 0;
    if (!cursor.ReadCount(externalsCount, 1) || !ResizeExternals(uint32_t(externalsCount)))
        return false;
    for (uint32_t i = 0; i < uint32_t(externalsCount); ++i)
    {
        ExternalFileReference& external = *ExternalSlot(i);
        const char* text = nullptr;
        if (version >= 6 && !cursor.ReadText(text))
            return false;
        if (version >= 5)
        {
            for (uint32_t& word : external.guid.data)
            {
                if (!cursor.Read(word))
                    return false;
            }
            if (!cursor.Read(external.type))
                return false;
        }
        if (!cursor.ReadText(text) || !external.path.assign(text))
            return false;
    }
    return true;
}

bool AssetFile::ExtractScriptReference(const TypeTree& tree, uint32_t objectStart, uint32_t byteSize,
                                       FileReference& script) const
{
    if (tree.Nodes().empty())
        return false;
    uint64_t offset = 0;
    for (TypeTreeIterator child = tree.Root().FirstChild(); child; child = child.NextSibling())
    {
        const TypeTreeNode& node = child.GetNode();
        if (node.byteSize == -1)
            return false;
        if (std::strcmp(child.Name(), "m_Script") == 0)
        {
            // The reference must lie inside the object's own data.
            if (offset + 8 > byteSize)
                return false;
            uint8_t bytes[8];
            if (!ReadCacheBlocks(*m_Source, bytes, m_BaseOffset + objectStart + uint32_t(offset), 8))
                return false;
            int32_t fileID = 0;
            int32_t pathID = 0;
            std::memcpy(&fileID, bytes, 4);
            std::memcpy(&pathID, bytes + 4, 4);
            if (m_SwapEndian)
            {
                fileID = ReverseBytes(fileID);
                pathID = ReverseBytes(pathID);
            }
            script.m_FileID = fileID;
            script.m_PathID = pathID;
            return true;
        }
        offset += uint32_t(node.byteSize);
        if ((node.metaFlag & kTypeTreeAlignBytes) != 0)
            offset = (offset + 3) & ~uint64_t(3);
    }
    return false;
}

int32_t AssetFile::FindOrAddTypeVariant(const TypeRecord* record, uint8_t stripped, int16_t scriptTypeIndex,
                                        int32_t sourceIndex)
{
    int32_t id = TypeIdOf(record);
    bool sourceMatches = sourceIndex < 0 || TypeIdOf(m_Types[sourceIndex].typeRecord) == id;
    if (sourceMatches)
    {
        for (uint32_t i = 0; i < m_Types.size(); ++i)
        {
            const SerializedTypeEntry& entry = m_Types[i];
            if (TypeIdOf(entry.typeRecord) == id && entry.stripped == stripped &&
                entry.scriptTypeIndex == scriptTypeIndex)
                return int32_t(i);
        }
    }
    SerializedTypeEntry variant;
    variant.typeRecord = record;
    variant.stripped = stripped;
    variant.scriptTypeIndex = scriptTypeIndex;
    if (sourceIndex >= 0)
    {
        const SerializedTypeEntry& source = m_Types[sourceIndex];
        if (source.oldTypeHash != Hash128())
        {
            variant.oldTypeHash = source.oldTypeHash;
            if (source.typeTree != nullptr)
            {
                variant.typeTree = VELTO_NEW(TypeTree, kLabelTypeTree)(kLabelTypeTree);
                if (variant.typeTree == nullptr)
                    return -1;
                *variant.typeTree = *source.typeTree;
            }
        }
    }
    if (!m_Types.push_back(variant))
    {
        FreeTypeTree(variant);
        return -1;
    }
    return int32_t(m_Types.size() - 1);
}

const TypeRecord* GetLegacyReplacementType(const TypeRecord* type)
{
    if (type == nullptr)
        return nullptr;
    int32_t replacement;
    switch (type->persistentTypeID)
    {
    case 241:
        replacement = 240;
        break;
    case 243:
        replacement = 273;
        break;
    case 245:
        replacement = 272;
        break;
    case 1011:
    case 1012:
        replacement = 319;
        break;
    case 1046:
    case 1052:
    case 1053:
    case 1054:
        replacement = 1055;
        break;
    default:
        return type->persistentTypeID < -1 ? nullptr : type;
    }
    return FindTypeRecord(replacement);
}

int32_t GetBuiltinScriptReplacementType(const LocalSerializedObjectID& script, const ExternalFileReference* external)
{
    if (script.localSerializedFileIndex < 1 || script.localIdentifierInFile != kBuiltinTerrainScriptID ||
        external == nullptr)
        return -1;
    const GUID& guid = external->guid;
    bool builtinGuid = guid.data[0] == 0 && guid.data[1] == 0 && guid.data[2] == 14 && guid.data[3] == 0;
    if (builtinGuid || std::strcmp(external->path.c_str(), kBuiltinResourcesPath) == 0)
        return kTerrainTypeID;
    return -1;
}

const TypeRecord* AssetFile::ReplacementTypeOf(const SerializedTypeEntry& entry) const
{
    const TypeRecord* type = entry.typeRecord;
    if (type == nullptr || type->persistentTypeID != kMonoBehaviourTypeID)
        return GetLegacyReplacementType(type);
    if (entry.scriptTypeIndex < 0 || uint32_t(entry.scriptTypeIndex) >= m_ScriptTypes.size())
        return type;
    const LocalSerializedObjectID& script = m_ScriptTypes[entry.scriptTypeIndex];
    int32_t externalIndex = script.localSerializedFileIndex - 1;
    const ExternalFileReference* external =
        externalIndex >= 0 && uint32_t(externalIndex) < m_ExternalCount ? ExternalSlot(externalIndex) : nullptr;
    return GetBuiltinScriptReplacementType(script, external) == kTerrainTypeID ? FindTypeRecord(kTerrainTypeID) : type;
}

void AssetFile::ApplyLegacyTypeFixups()
{
    // Decided per type entry first: most files need no fix-up, and then the objects are not walked.
    dynamic_array<uint8_t> replaced(kLabelTempAlloc);
    bool any = false;
    if (!replaced.resize(m_Types.size(), 0))
        return;
    for (uint32_t i = 0; i < m_Types.size(); ++i)
    {
        replaced[i] = m_Types[i].typeRecord != nullptr && ReplacementTypeOf(m_Types[i]) != m_Types[i].typeRecord;
        any = any || replaced[i] != 0;
    }
    if (!any)
        return;
    // Variants appended here already carry their replacement and are not fixed again.
    for (ObjectTableEntry& object : m_Objects)
    {
        if (uint32_t(object.typeIndex) >= replaced.size() || replaced[object.typeIndex] == 0)
            continue;
        const SerializedTypeEntry& entry = m_Types[object.typeIndex];
        int32_t variant = FindOrAddTypeVariant(ReplacementTypeOf(entry), entry.stripped, -1, object.typeIndex);
        if (variant >= 0)
            object.typeIndex = variant;
    }
}

const ObjectTableEntry* AssetFile::FindObject(int64_t localIdentifier) const
{
    return FindEntry(m_Objects, localIdentifier);
}

bool AssetFile::HasObject(int64_t localIdentifier) const
{
    return FindEntry(m_Objects, localIdentifier) != nullptr;
}

const TypeRecord* AssetFile::GetTypeOfObject(int64_t localIdentifier) const
{
    const ObjectTableEntry* entry = FindEntry(m_Objects, localIdentifier);
    return entry != nullptr ? m_Types[entry->typeIndex].typeRecord : nullptr;
}

const TypeRecord* AssetFile::GetTypeOfObjectUnchecked(int64_t localIdentifier) const
{
    return GetTypeOfObject(localIdentifier);
}

bool AssetFile::GetObjectTypeAndScript(int64_t localIdentifier, const TypeRecord*& type, FileReference& script,
                                       MemoryLabel& label) const
{
    const ObjectTableEntry* entry = FindEntry(m_Objects, localIdentifier);
    if (entry == nullptr)
        return false;
    const SerializedTypeEntry& typeEntry = m_Types[entry->typeIndex];
    type = typeEntry.typeRecord;
    if (typeEntry.scriptTypeIndex >= 0 && uint32_t(typeEntry.scriptTypeIndex) < m_ScriptTypes.size())
    {
        const LocalSerializedObjectID& reference = m_ScriptTypes[typeEntry.scriptTypeIndex];
        script.m_FileID = reference.localSerializedFileIndex;
        script.m_PathID = reference.localIdentifierInFile;
    }
    else
    {
        script.m_FileID = -1;
        script.m_PathID = 0;
    }
    label = m_ObjectLabel;
    return true;
}

int64_t AssetFile::GetHighestLocalID() const
{
    return m_Objects.empty() ? 0 : m_Objects.back().localIdentifier;
}

void AssetFile::GetAllLocalIDs(dynamic_array<int64_t>& out) const
{
    out.reserve(out.size() + m_Objects.size());
    for (const ObjectTableEntry& object : m_Objects)
    {
        const TypeRecord* type = m_Types[object.typeIndex].typeRecord;
        if (type != nullptr && type->factory != nullptr)
            out.push_back(object.localIdentifier);
    }
}

void AssetFile::GetAllLocalIDsUnfiltered(dynamic_array<int64_t>& out) const
{
    out.reserve(out.size() + m_Objects.size());
    for (const ObjectTableEntry& object : m_Objects)
        out.push_back(object.localIdentifier);
}

uint32_t AssetFile::GetObjectByteStart(int64_t localIdentifier) const
{
    const ObjectTableEntry* entry = FindEntry(m_Objects, localIdentifier);
    return entry != nullptr ? entry->byteStart : 0;
}

uint32_t AssetFile::GetObjectByteSize(int64_t localIdentifier) const
{
    const ObjectTableEntry* entry = FindEntry(m_Objects, localIdentifier);
    return entry != nullptr ? entry->byteSize : 0;
}

const TypeTree* AssetFile::GetTypeTreeOfObject(int64_t localIdentifier) const
{
    const ObjectTableEntry* entry = FindEntry(m_Objects, localIdentifier);
    return entry != nullptr ? m_Types[entry->typeIndex].typeTree : nullptr;
}

ExternalFileReference* AssetFile::ExternalSlot(uint32_t index) const
{
    return m_ExternalPages[index / kExternalPageSize] + index % kExternalPageSize;
}

const ExternalFileReference& AssetFile::GetExternal(uint32_t index) const
{
    return *ExternalSlot(index);
}

bool AssetFile::ResizeExternals(uint32_t count)
{
    while (m_ExternalCount > count)
    {
        --m_ExternalCount;
        ExternalSlot(m_ExternalCount)->~ExternalFileReference();
    }
    while (m_ExternalCount < count)
    {
        if (m_ExternalCount % kExternalPageSize == 0 && m_ExternalCount / kExternalPageSize == m_ExternalPages.size())
        {
            void* page =
                MallocWithLabel(sizeof(ExternalFileReference) * kExternalPageSize, alignof(ExternalFileReference),
                                m_Label, kAllocateOptionCallerHandlesFailure, __FILE__, __LINE__);
            if (page == nullptr)
                return false;
            if (!m_ExternalPages.push_back(static_cast<ExternalFileReference*>(page)))
            {
                FreeWithLabel(page, m_Label);
                return false;
            }
        }
        new (ExternalSlot(m_ExternalCount)) ExternalFileReference();
        ++m_ExternalCount;
    }
    return true;
}

void AssetFile::AddExternalReference(const ExternalFileReference& reference)
{
    if (!ResizeExternals(m_ExternalCount + 1))
        return;
    ExternalFileReference& added = *ExternalSlot(m_ExternalCount - 1);
    added.path.assign(reference.path.c_str());
    added.type = reference.type;
    added.guid = reference.guid;
}

void AssetFile::ClearExternals()
{
    ResizeExternals(0);
    for (ExternalFileReference* page : m_ExternalPages)
        FreeWithLabel(page, m_Label);
    m_ExternalPages.clear();
}

void AssetFile::ClearTables()
{
    for (SerializedTypeEntry& entry : m_Types)
        FreeTypeTree(entry);
    m_Types.clear();
    m_Objects.clear();
    m_ScriptTypes.clear();
    ClearExternals();
}
