#pragma once

// The table of contents of a loaded asset bundle: the names its assets load under (each with a slice of
// the flat preload table), the main asset, the bundle's own name and dependencies, and whether it holds
// scenes. Every transfer ends by rebuilding four lookup indexes from the container, so that names and
// asset ids are answered without walking it. Read-only once the load operation has registered it.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Core/Text/SharedString.h"
#include "Runtime/Core/Utility/JenkinsIntegerHash.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/Transfer/SerializeEntryPoints.h"

#include <sparsehash/dense_hash_map>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class ArchiveReader;

// One asset: its slice [preloadIndex, preloadIndex + preloadSize) of the preload table, and the asset.
struct AssetInfo
{
    int32_t preloadIndex = 0;
    int32_t preloadSize = 0;
    PPtr<Object> asset;

    static const char* GetSerializedTypeName() { return "AssetInfo"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(preloadIndex, "preloadIndex");
        transfer.Transfer(preloadSize, "preloadSize");
        transfer.Transfer(asset, "asset");
    }
};

// Unsigned bytes over the common length, then the shorter first; letter case and slashes count.
struct AssetNameLess
{
    bool operator()(const EngineString& a, const EngineString& b) const;
};

class AssetBundle : public NamedObject
{
public:
    using AssetMap = std::multimap<EngineString, AssetInfo, AssetNameLess,
                                   LabelledStlAllocator<std::pair<const EngineString, AssetInfo>, kLabelNewDelete>>;
    using AssetIterator = AssetMap::const_iterator;
    using DependencyNames = std::vector<SharedString, LabelledStlAllocator<SharedString, kLabelDynamicArray>>;

    // Entries of one of the three name maps, in container order.
    struct AssetRange
    {
        AssetIterator first;
        AssetIterator last;
        AssetIterator begin() const { return first; }
        AssetIterator end() const { return last; }
        bool empty() const { return first == last; }
    };

    // Bit 0 builds the index of names without extension, bit 1 the index of file names.
    static constexpr int32_t kPathFlagNameWithoutExtension = 1;
    static constexpr int32_t kPathFlagFileName = 2;

    AssetBundle(MemoryLabel label, CreationMode mode);
    ~AssetBundle() override;

    static TypeRecord s_Type;
    const TypeRecord* GetType() const override { return &s_Type; }
    bool ClassFlagQuery() const override { return true; }

    // The query has its backslashes turned into '/' and 'A' to 'Z' lowered; a full-name match hides
    // the short-name indexes, which a query holding '/' never reaches.
    AssetRange FindAssetsByName(const EngineString& name) const;
    AssetRange GetAllAssets() const { return {m_Container.begin(), m_Container.end()}; }
    // Appends the preload slice of the asset's first container entry; false when it is no asset here.
    bool CollectPreloadData(InstanceID asset, dynamic_array<InstanceID>& ids) const;
    // The class the asset is stored as in its file's object table, or null.
    const TypeRecord* FindStoredType(InstanceID asset) const;
    // Distinct names in order, nothing for a streamed-scene bundle.
    void GetAllAssetNames(std::vector<EngineString>& names) const;
    // Every name, repeats included, for a streamed-scene bundle only.
    void GetAllScenePaths(std::vector<EngineString>& paths) const;
    bool Contains(const EngineString& name) const { return !FindAssetsByName(name).empty(); }

    // Fields the load operation, the registry and the requests read and write directly. After changing
    // the container or the path flags in code, rebuild the indexes.
    uint32_t m_RuntimeCompatibility = 1;
    AssetInfo m_MainAsset;
    dynamic_array<PPtr<Object>> m_PreloadTable;
    AssetMap m_Container;
    // Holds one reference of the reader, taken over from the load operation; unloading releases it.
    ArchiveReader* m_ArchiveStorage = nullptr;
    EngineString m_ArchivePath{kLabelString};
    bool m_IsCachedArchive = false;
    SharedString m_AssetBundleName;
    DependencyNames m_Dependencies;
    bool m_IsStreamedSceneAssetBundle = false;
    int32_t m_PathFlags = kPathFlagNameWithoutExtension | kPathFlagFileName;

    // Run by every transfer; public for objects built in code.
    void BuildLookupIndexes();
    // The bundle's name for messages: its own bundle name, else its object name.
    const char* GetDisplayName() const;

    // Version 3; readers of versions 1 and 2 convert.
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS

    static void RegisterClass();

private:
    using IDToAssetInfo =
        google::dense_hash_map<InstanceID, const AssetInfo*, JenkinsIntegerHash, std::equal_to<InstanceID>,
                               LabelledStlAllocator<std::pair<const InstanceID, const AssetInfo*>, kLabelSTL>>;
    using IDToStoredType =
        google::dense_hash_map<InstanceID, const TypeRecord*, JenkinsIntegerHash, std::equal_to<InstanceID>,
                               LabelledStlAllocator<std::pair<const InstanceID, const TypeRecord*>, kLabelSTL>>;

    template <class TransferFunction>
    void TransferContainer(TransferFunction& transfer);
    template <class TransferFunction>
    void ReadVersion1Converting(TransferFunction& transfer);
    // A slice that leaves the preload table is emptied; one error per transfer names the bundle.
    void EmptySlicesOutsidePreloadTable();

    AssetMap m_NameWithoutExtensionIndex;
    AssetMap m_FileNameIndex;
    IDToAssetInfo m_AssetInfoByID;
    IDToStoredType m_StoredTypeByID;
};
