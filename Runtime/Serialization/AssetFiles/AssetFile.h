#pragma once

// One serialized file opened for reading. Init reads and checks the big-endian header and the
// metadata once (types, objects, script types, external files) and keeps those tables; afterwards
// the file answers questions by local identifier and reads single objects on request. The object
// store owns every AssetFile and calls it under its store lock; the file has no lock of its own.
//
// Layout on disk: a 20-byte header, the metadata, and the objects' data. Versions 9 to 17 keep the
// metadata right after the header; older versions keep it as the last bytes of the file.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Core/Text/GUID.h"
#include "Runtime/Core/Text/Hash128.h"
#include "Runtime/Objects/IObjectStore.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Runtime/Serialization/AssetFiles/ExternalFileReference.h"
#include "Runtime/Serialization/Streams/ResourceImage.h"

#include <atomic>
#include <cstdint>

class CacheReaderBase;
class Object;
class TypeTree;

// The metadata parse's own read cursor and type-id index, defined in AssetFile.cpp.
namespace detail
{
class MetadataCursor;
struct TypeIdIndex;
} // namespace detail

constexpr int32_t kAssetFileCurrentVersion = 17;
// Options bits the file itself looks at.
constexpr uint32_t kAssetFileOptionAlwaysSet = 0x100;
constexpr uint32_t kAssetFileOptionSwapEndian = 0x200;
constexpr uint32_t kAssetFileOptionBuiltinResources = 0x1000000;

// Results of Init, SetOptionsAndReread and ReadHeader.
constexpr int kAssetFileOk = 0;
constexpr int kAssetFileInvalid = -1;
constexpr int kAssetFileVersionTooNew = 1;

// How an entry's stored layout compares with its class's current one, decided at the first read.
enum class TypeTreeState : int32_t
{
    kUnknown = -1,
    kEqual = 0,
    kDifferent = 1,
};

// One type of the file's type list.
struct SerializedTypeEntry
{
    // Null when the entry names no engine class.
    const TypeRecord* typeRecord = nullptr;
    Hash128 scriptID;
    Hash128 oldTypeHash;
    uint8_t stripped = 0;
    // 1: compare the stored tree with the class's current layout before the first read.
    uint8_t checkTypeTree = 1;
    int16_t scriptTypeIndex = -1;
    // The stored layout, owned (label TypeTree); null when the file stores none.
    TypeTree* typeTree = nullptr;
    TypeTreeState typeTreeState = TypeTreeState::kUnknown;
};

struct ObjectTableEntry
{
    int64_t localIdentifier = 0;
    // Counted from the file start.
    uint32_t byteStart = 0;
    uint32_t byteSize = 0;
    int32_t typeIndex = 0;
};

// A script object of a script-backed type, as the file refers to it: 0 for this file, n >= 1 for
// external n - 1.
struct LocalSerializedObjectID
{
    int32_t localSerializedFileIndex = 0;
    int64_t localIdentifierInFile = 0;
};

class AssetFile
{
public:
    explicit AssetFile(MemoryLabel label);
    ~AssetFile();
    AssetFile(const AssetFile&) = delete;
    AssetFile& operator=(const AssetFile&) = delete;

    // Opens the file at path through a FileBlockSource of blockSize-byte blocks and reads its header
    // and metadata. The file takes the resource images (three groups, each may be null; made with
    // label File). The file occupies [baseOffset, dataEnd) of its source; dataEnd -1 is the source's
    // size. Results: kAssetFileOk, kAssetFileInvalid, kAssetFileVersionTooNew.
    int Init(const char* path, ResourceImage* const resourceImages[kResourceImageGroupCount], uint32_t blockSize,
             bool prefetch, uint32_t options, uint32_t baseOffset = 0, int64_t dataEnd = -1);
    // The same over a source the caller made; with ownSource the file deletes it with its label.
    int InitWithSource(CacheReaderBase* source, bool ownSource,
                       ResourceImage* const resourceImages[kResourceImageGroupCount], uint32_t options,
                       uint32_t baseOffset = 0, int64_t dataEnd = -1);
    // New options (and with them the assumed byte order), then the header and metadata again; 0 when
    // there is no source.
    int SetOptionsAndReread(uint32_t options);
    int ReadHeader();
    // Parses the metadata block of the given format version; false when the file is invalid.
    bool ReadMetadata(int32_t version, uint32_t dataOffset, const uint8_t* metadata, uint32_t size, uint32_t dataLimit);

    // Lookups by local identifier: binary searches over the object table.
    bool HasObject(int64_t localIdentifier) const;
    const TypeRecord* GetTypeOfObject(int64_t localIdentifier) const;
    // The caller guarantees the object is present.
    const TypeRecord* GetTypeOfObjectUnchecked(int64_t localIdentifier) const;
    // False when absent. Without a script the reference is (-1, 0).
    bool GetObjectTypeAndScript(int64_t localIdentifier, const TypeRecord*& type, FileReference& script,
                                MemoryLabel& label) const;
    // 0 for an empty table.
    int64_t GetHighestLocalID() const;
    // In table order, only objects whose class has a factory.
    void GetAllLocalIDs(dynamic_array<int64_t>& out) const;
    void GetAllLocalIDsUnfiltered(dynamic_array<int64_t>& out) const;
    // The caller guarantees the object is present.
    uint32_t GetObjectByteStart(int64_t localIdentifier) const;
    uint32_t GetObjectByteSize(int64_t localIdentifier) const;
    // The stored tree of the object's type entry; null when absent or when the file stores none.
    const TypeTree* GetTypeTreeOfObject(int64_t localIdentifier) const;
    // The entry of the identifier, or null.
    const ObjectTableEntry* FindObject(int64_t localIdentifier) const;

    // Fills object with its data (see AssetFileReadObject.cpp). loadingMode 1 resolves direct object
    // references with loading. storedTypeTree receives the entry's stored tree (untouched when the
    // identifier is absent); readWithConversion is true only after a converting read.
    void ReadObject(int64_t localIdentifier, int32_t loadingMode, bool persistent, const TypeTree*& storedTypeTree,
                    bool& readWithConversion, Object& object);

    void AddExternalReference(const ExternalFileReference& reference);
    // The index of an entry with the record's id, stripped and scriptTypeIndex, appended when there is
    // none. sourceIndex (-1 for none) is the entry the variant comes from.
    int32_t FindOrAddTypeVariant(const TypeRecord* record, uint8_t stripped, int16_t scriptTypeIndex,
                                 int32_t sourceIndex);

    // Reference count, starting at 1; the last Release destroys the file, which must have been made with
    // VELTO_NEW under label Serialization.
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    const dynamic_array<SerializedTypeEntry>& GetTypes() const { return m_Types; }
    dynamic_array<SerializedTypeEntry>& GetTypes() { return m_Types; }
    const dynamic_array<ObjectTableEntry>& GetObjects() const { return m_Objects; }
    const dynamic_array<LocalSerializedObjectID>& GetScriptTypes() const { return m_ScriptTypes; }
    uint32_t GetExternalCount() const { return m_ExternalCount; }
    const ExternalFileReference& GetExternal(uint32_t index) const;

    MemoryLabel GetMemoryLabel() const { return m_Label; }
    MemoryLabel GetObjectLabel() const { return m_ObjectLabel; }
    // The label the file's objects are made under from now on (a scene's level file takes the scene's).
    void SetObjectLabel(MemoryLabel label) { m_ObjectLabel = label; }
    uint32_t GetBaseOffset() const { return m_BaseOffset; }
    uint32_t GetDataEnd() const { return m_DataEnd; }
    bool IsSwapEndian() const { return m_SwapEndian; }
    bool HasTypeTrees() const { return m_HasTypeTrees; }
    uint32_t GetOptions() const { return m_Options; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    int32_t GetFormatVersion() const { return m_FormatVersion; }
    bool IsKeepLoaded() const { return m_KeepLoaded; }
    void SetKeepLoaded(bool keep) { m_KeepLoaded = keep; }
    bool IsLoadedFromStream() const { return m_LoadedFromStream; }
    void SetLoadedFromStream(bool loaded) { m_LoadedFromStream = loaded; }
    CacheReaderBase* GetSource() const { return m_Source; }
    ResourceImage* const* GetResourceImages() const { return m_ResourceImages; }

private:
    int StartReading(uint32_t options, uint32_t baseOffset, int64_t dataEnd);
    // The tables of ReadMetadata in file order, each false when the file is invalid: the target
    // (engine version, platform, whether type trees are stored), the types, the objects, the script
    // types and the external references.
    bool ReadTargetInformation(detail::MetadataCursor& cursor, int32_t version, const char*& engineVersion);
    bool ReadTypeTable(detail::MetadataCursor& cursor, int32_t version, dynamic_array<detail::TypeIdIndex>& idToIndex);
    bool ReadObjectTable(detail::MetadataCursor& cursor, int32_t version, uint32_t dataOffset, uint32_t dataLimit,
                         const dynamic_array<detail::TypeIdIndex>& idToIndex);
    template <bool kSwap>
    bool ReadCurrentObjectEntries(detail::MetadataCursor& cursor, uint32_t count, uint32_t dataOffset,
                                  uint32_t dataLimit);
    // "Invalid serialized file object order" for an identifier not above the one before it.
    void ReportObjectOrder(int64_t localIdentifier, int64_t previous) const;
    // Files without type trees load only when they were written by this engine version (reported).
    bool CheckEngineVersion(const char* engineVersion) const;
    bool ReadScriptTypeTable(detail::MetadataCursor& cursor, int32_t version);
    bool ReadExternalTable(detail::MetadataCursor& cursor, int32_t version);
    // The index of the script reference in the script types, appended when new; -1 when the table is full.
    int32_t FindOrAddScriptType(const LocalSerializedObjectID& script);
    void ClearTables();
    void ClearExternals();
    bool ResizeExternals(uint32_t count);
    ExternalFileReference* ExternalSlot(uint32_t index) const;
    void ApplyLegacyTypeFixups();
    // The record an entry's objects load as: its own unless a legacy rule replaces it.
    const TypeRecord* ReplacementTypeOf(const SerializedTypeEntry& entry) const;
    // The script reference of a MonoBehaviour of an old file, found in its data along the stored tree.
    bool ExtractScriptReference(const TypeTree& tree, uint32_t objectStart, uint32_t byteSize,
                                FileReference& script) const;

    dynamic_array<SerializedTypeEntry> m_Types;
    MemoryLabel m_Label;
    MemoryLabel m_ObjectLabel;
    uint32_t m_BaseOffset = 0;
    uint32_t m_DataEnd = 0;
    dynamic_array<ObjectTableEntry> m_Objects;
    bool m_SwapEndian = false;
    bool m_KeepLoaded = false;
    bool m_LoadedFromStream = false;
    bool m_HasTypeTrees = false;
    uint32_t m_Options = 0;
    int32_t m_TargetPlatform = -2;
    int32_t m_FormatVersion = 0;
    dynamic_array<LocalSerializedObjectID> m_ScriptTypes;
    // Pages of kExternalPageSize entries, so that adding references never moves existing ones.
    dynamic_array<ExternalFileReference*> m_ExternalPages;
    uint32_t m_ExternalCount = 0;
    CacheReaderBase* m_Source = nullptr;
    bool m_OwnsSource = false;
    ResourceImage* m_ResourceImages[kResourceImageGroupCount] = {};
    std::atomic<int32_t> m_RefCount{1};
};

// The type a legacy class id now loads as: the record unchanged when no rule applies, null when the
// record's id is negative (other than -1).
const TypeRecord* GetLegacyReplacementType(const TypeRecord* type);
// 218 (Terrain) for the script reference of a built-in terrain script, else -1.
int32_t GetBuiltinScriptReplacementType(const LocalSerializedObjectID& script, const ExternalFileReference* external);
