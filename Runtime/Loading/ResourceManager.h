#pragma once

// The index of the assets that scripts load by path (global manager of slot 12): a container from a
// lower-case path to the asset, ordered by the path's bytes with equal paths kept in read order, and for
// each asset with dependencies the objects to load with it. Both hold instance ids only, so they keep
// nothing alive. Filled when the global settings file is read and read-only afterwards.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Objects/GameObjects/GlobalGameManager.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/PPtr.h"

#include <vector>

struct ResourceContainerEntry
{
    EngineString first{kLabelResource};
    PPtr<Object> second;

    static const char* GetSerializedTypeName() { return "pair"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first", 1);
        transfer.Transfer(second, "second");
    }
};

struct ResourceManager_Dependency
{
    PPtr<Object> m_Object;
    std::vector<PPtr<Object>, LabelledStlAllocator<PPtr<Object>, kLabelResource>> m_Dependencies;

    static const char* GetSerializedTypeName() { return "ResourceManager_Dependency"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);
};

class ResourceManager : public GlobalGameManager
{
public:
    using Container = std::vector<ResourceContainerEntry, LabelledStlAllocator<ResourceContainerEntry, kLabelResource>>;
    using DependencyArray =
        std::vector<ResourceManager_Dependency, LabelledStlAllocator<ResourceManager_Dependency, kLabelResource>>;

    // A run of container entries, in key order.
    struct Range
    {
        const ResourceContainerEntry* first = nullptr;
        const ResourceContainerEntry* last = nullptr;
        const ResourceContainerEntry* begin() const { return first; }
        const ResourceContainerEntry* end() const { return last; }
        bool empty() const { return first == last; }
        uint32_t size() const { return uint32_t(last - first); }
    };

    ResourceManager(MemoryLabel label, CreationMode mode);
    ~ResourceManager() override;

    static TypeRecord s_Type;
    const TypeRecord* GetType() const override { return &s_Type; }
    bool ClassFlagQuery() const override { return true; }

    // The entries whose key equals the path with 'A' to 'Z' lowered; the caller's text is not changed.
    Range FindResourcesByPath(const EngineString& path) const;
    // The same for a key the caller has lowered already.
    Range FindResourcesByLoweredPath(const char* lowered, uint32_t size) const;
    Range GetAllResources() const;
    // Everything the asset needs, transitively: the MonoScript objects first, then the others. The asset
    // itself is not loaded; objects that cannot be loaded are passed over.
    void PreloadDependencies(InstanceID asset);
    // Appends the asset and everything it depends on, each once: the asset first, then depth first.
    void CollectDependencies(InstanceID asset, dynamic_array<InstanceID>& ids) const;
    // The same for each entry of the range into one list, each id once over all of them.
    void CollectDependenciesOfEntries(Range entries, dynamic_array<InstanceID>& ids) const;

    // For building the manager in code; readers leave the same order.
    void AddResource(const EngineString& path, InstanceID id);
    void AddDependencies(InstanceID asset, const InstanceID* dependencies, uint32_t count);
    const Container& GetContainer() const { return m_Container; }
    const DependencyArray& GetDependentAssets() const { return m_DependentAssets; }

    // m_Container ("map"), then m_DependentAssets; every read orders both.
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS

    static void RegisterClass();

private:
    // The dependency entry of the asset, by binary search; null without one.
    const ResourceManager_Dependency* FindDependencyEntry(InstanceID asset) const;
    template <class Set>
    void CollectInto(InstanceID asset, dynamic_array<InstanceID>& ids, Set& collected) const;
    void SortAfterRead();

    DependencyArray m_DependentAssets;
    Container m_Container;
};

// Whether a container key lies in the folder of a load-everything-under-a-folder call: the key begins
// with the folder text (ASCII case ignored) and the folder is empty, equal to the key, ends with '/' or
// is followed in the key by '/'.
bool IsResourcePathInFolder(const EngineString& key, const EngineString& folder);

inline ResourceManager* GetResourceManager()
{
    return GetManagerInSlot<ResourceManager>(kResourceManagerSlot);
}
