#pragma once

// The asset that describes a set of bundles: each bundle's name, hash and dependencies by bundle index,
// and which bundles have variants. Used exactly as read; only its queries change it, by adding the
// entries their find-or-insert lookups create.

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Core/Text/Hash128.h"
#include "Runtime/Core/Text/SharedString.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialization/Transfer/SerializeEntryPoints.h"

#include <cstdint>
#include <utility>
#include <vector>

template <class T>
using ManifestArray = std::vector<T, LabelledStlAllocator<T, kLabelNewDelete>>;

struct AssetBundleInfo
{
    Hash128 AssetBundleHash;
    // Stored order, duplicates kept.
    ManifestArray<int32_t> AssetBundleDependencies;

    static const char* GetSerializedTypeName() { return "AssetBundleInfo"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);
};

class AssetBundleManifest : public NamedObject
{
public:
    using NameMap = ManifestArray<std::pair<int32_t, SharedString>>;
    using InfoMap = ManifestArray<std::pair<int32_t, AssetBundleInfo>>;
    using NameList = std::vector<EngineString>;

    AssetBundleManifest(MemoryLabel label, CreationMode mode);
    ~AssetBundleManifest() override;

    static TypeRecord s_Type;
    const TypeRecord* GetType() const override { return &s_Type; }

    // Each list query empties the list and fills it sorted by bytes (a prefix first).
    void GetAllAssetBundles(NameList& names);
    void GetAllAssetBundlesWithVariant(NameList& names);
    // Warns and gives the zero hash for a name that is not stored.
    Hash128 GetAssetBundleHash(const EngineString& name);
    void GetDirectDependencies(const EngineString& name, NameList& names);
    // 0, or -1 for a name that is not stored.
    int32_t GetAllDependencies(const EngineString& name, NameList& names);

    // The name with 'A' to 'Z' lowered and '\' made '/', compared with the stored names as they are;
    // the lowest index of an equal name, else -1.
    int32_t GetAssetBundleIndex(const EngineString& name) const;

    // Stored in ascending index order (as written); lookups are lower bounds in that order.
    InfoMap m_AssetBundleInfos;
    NameMap m_AssetBundleNames;
    ManifestArray<int32_t> m_AssetBundlesWithVariant;

    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS

    static void RegisterClass();

private:
    SharedString& FindOrInsertName(int32_t index);
    AssetBundleInfo& FindOrInsertInfo(int32_t index);
    // Every index reachable from the bundle, ascending; an explicit stack, so that a long chain of
    // dependencies cannot exhaust the call stack.
    void CollectAllDependencies(int32_t index, std::vector<int32_t>& reachable) const;
};
