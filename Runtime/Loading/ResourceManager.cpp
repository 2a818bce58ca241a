#include "Runtime/Loading/ResourceManager.h"

#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/Core/Utility/JenkinsIntegerHash.h"
#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"

#include <sparsehash/dense_hash_set>

#include <algorithm>
#include <climits>
#include <cstring>

TypeRecord ResourceManager::s_Type;

namespace
{
// Keys ordered by unsigned bytes, then the shorter first.
bool KeyLess(const char* a, uint32_t aSize, const char* b, uint32_t bSize)
{
    int order = std::memcmp(a, b, aSize < bSize ? aSize : bSize);
    return order != 0 ? order < 0 : aSize < bSize;
}

bool EntryKeyLess(const ResourceContainerEntry& a, const ResourceContainerEntry& b)
{
    return KeyLess(a.first.data(), a.first.size(), b.first.data(), b.first.size());
}

// The smallest stored size of a container pair (length, file id, path id) and of a dependency entry
// (file id, path id, count): what a stored count is checked against.
constexpr uint64_t kMinimumPairSize = 16;
constexpr uint64_t kMinimumDependencySize = 16;
constexpr uint64_t kMinimumReferenceSize = 12;

// An array of records in an STL vector under every visitor: the stored count goes through the reader's
// bound on the bytes left, and a refused count leaves the records empty. Reading replaces the contents.
template <class TransferFunction, class Vector>
void TransferRecords(TransferFunction& transfer, Vector& elements, const char* name, const char* typeName,
                     bool alignAfter, uint64_t minimumElementSize)
{
    using Element = typename Vector::value_type;
    if constexpr (TransferFunction::kIsBuildingTypeTree)
    {
        transfer.BeginField(name, typeName, &elements, kTypeTreeMetaNone);
        transfer.BeginArray("Array", "Array", nullptr, kTypeTreeMetaNone);
        Element element = Element();
        transfer.Transfer(element, "data");
        transfer.EndArray();
        if (alignAfter)
            transfer.Align();
        transfer.EndField();
    }
    else if constexpr (TransferFunction::kIsWriting)
    {
        transfer.WriteArraySize(uint32_t(elements.size()));
        for (Element& element : elements)
            transfer.Transfer(element, "data");
        if (alignAfter)
            transfer.Align();
    }
    else if constexpr (TransferFunction::kIsConverting)
    {
        if (transfer.BeginField(name, typeName, nullptr, true) == kFieldNotFound)
            return;
        elements.clear();
        int32_t count = 0;
        if (transfer.BeginArray(convertingnames::kArray, convertingnames::kArray, &count))
        {
            if (transfer.AcceptStoredCount(count))
            {
                elements.resize(uint32_t(count));
                for (uint32_t i = 0; i < uint32_t(count) && !transfer.HasFailed(); ++i)
                    transfer.Transfer(elements[i], convertingnames::kData);
            }
            transfer.EndArray();
        }
        transfer.EndField();
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        elements.clear();
        uint32_t count = transfer.ReadArraySize();
        if (!transfer.AcceptCount(count, minimumElementSize))
            return;
        elements.resize(count);
        for (Element& element : elements)
            transfer.Transfer(element, "data");
        if (alignAfter)
            transfer.Align();
    }
    else
    {
        for (Element& element : elements)
            transfer.Transfer(element, "data");
    }
}

// The references of a dependency list as a "vector" of "PPtr<Object>".
template <class TransferFunction, class Vector>
void TransferReferences(TransferFunction& transfer, Vector& references, const char* name)
{
    if constexpr (TransferFunction::kIsBuildingTypeTree || TransferFunction::kIsConverting)
    {
        // The builder and the converting reader describe the field through an array of the same element.
        dynamic_array<PPtr<Object>> copy(kLabelTempAlloc);
        if constexpr (TransferFunction::kIsConverting)
        {
            copy.assign(references.data(), references.data() + references.size());
            transfer.Transfer(copy, name);
            references.assign(copy.begin(), copy.end());
        }
        else
        {
            transfer.Transfer(copy, name);
        }
    }
    else
    {
        TransferRecords(transfer, references, name, "vector", true, kMinimumReferenceSize);
    }
}

using IDSet = google::dense_hash_set<InstanceID, JenkinsIntegerHash, std::equal_to<InstanceID>>;

IDSet MakeIDSet()
{
    IDSet set;
    set.set_empty_key(INT32_MIN);
    return set;
}

bool IsMonoScript(InstanceID id)
{
    const TypeRecord* type = nullptr;
    if (Object* live = GetInstanceIdMap().Find(id))
        type = live->GetType();
    else if (ObjectStore* store = GetObjectStoreInstance())
        type = store->GetStoredTypeOfInstanceID(id);
    return type != nullptr && type->name != nullptr && std::strcmp(type->name, "MonoScript") == 0;
}
} // namespace

template <class TransferFunction>
void ResourceManager_Dependency::Serialize(TransferFunction& transfer)
{
    transfer.Transfer(m_Object, "m_Object");
    TransferReferences(transfer, m_Dependencies, "m_Dependencies");
}

ResourceManager::ResourceManager(MemoryLabel label, CreationMode mode) : GlobalGameManager(label, mode) {}

ResourceManager::~ResourceManager() = default;

template <class TransferFunction>
void ResourceManager::Serialize(TransferFunction& transfer)
{
    GlobalGameManager::Serialize(transfer);
    TransferRecords(transfer, m_Container, "m_Container", "map", false, kMinimumPairSize);
    TransferRecords(transfer, m_DependentAssets, "m_DependentAssets", "vector", true, kMinimumDependencySize);
    if constexpr (TransferFunction::kIsReading)
        SortAfterRead();
}

VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(ResourceManager)

void ResourceManager::RegisterClass()
{
    RegisterCoreClassOf<ResourceManager>("ResourceManager", CoreClassFactory::Default);
}

void ResourceManager::SortAfterRead()
{
    // Stable: equal keys stay in read order.
    std::stable_sort(m_Container.begin(), m_Container.end(), EntryKeyLess);
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(),
                     [](const ResourceManager_Dependency& a, const ResourceManager_Dependency& b)
                     { return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID(); });
}

void ResourceManager::AddResource(const EngineString& path, InstanceID id)
{
    ResourceContainerEntry entry;
    entry.first = path;
    entry.second.SetInstanceID(id);
    Container::iterator at = std::upper_bound(m_Container.begin(), m_Container.end(), entry, EntryKeyLess);
    m_Container.insert(at, entry);
}

void ResourceManager::AddDependencies(InstanceID asset, const InstanceID* dependencies, uint32_t count)
{
    ResourceManager_Dependency entry;
    entry.m_Object.SetInstanceID(asset);
    for (uint32_t i = 0; i < count; ++i)
        entry.m_Dependencies.push_back(PPtr<Object>::FromInstanceID(dependencies[i]));
    DependencyArray::iterator at = std::upper_bound(m_DependentAssets.begin(), m_DependentAssets.end(), asset,
                                                    [](InstanceID id, const ResourceManager_Dependency& other)
                                                    { return id < other.m_Object.GetInstanceID(); });
    m_DependentAssets.insert(at, entry);
}

ResourceManager::Range ResourceManager::FindResourcesByPath(const EngineString& path) const
{
    // A lowered copy on the stack for the common short path.
    char small[256];
    uint32_t size = path.size();
    EngineString large(kLabelTempAlloc);
    char* lowered = small;
    if (size > sizeof(small))
    {
        large = path;
        lowered = large.MutableData();
    }
    const char* source = path.data();
    for (uint32_t i = 0; i < size; ++i)
        lowered[i] = ToLowerASCII(source[i]);
    return FindResourcesByLoweredPath(lowered, size);
}

ResourceManager::Range ResourceManager::FindResourcesByLoweredPath(const char* lowered, uint32_t size) const
{
    const ResourceContainerEntry* begin = m_Container.data();
    const ResourceContainerEntry* end = begin + m_Container.size();
    const ResourceContainerEntry* first =
        std::lower_bound(begin, end, 0,
                         [&](const ResourceContainerEntry& entry, int)
                         { return KeyLess(entry.first.data(), entry.first.size(), lowered, size); });
    const ResourceContainerEntry* last = first;
    while (last != end && last->first.size() == size && std::memcmp(last->first.data(), lowered, size) == 0)
        ++last;
    return Range{first, last};
}

ResourceManager::Range ResourceManager::GetAllResources() const
{
    return Range{m_Container.data(), m_Container.data() + m_Container.size()};
}

const ResourceManager_Dependency* ResourceManager::FindDependencyEntry(InstanceID asset) const
{
    DependencyArray::const_iterator found = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), asset,
                                                             [](const ResourceManager_Dependency& entry, InstanceID id)
                                                             { return entry.m_Object.GetInstanceID() < id; });
    if (found == m_DependentAssets.end() || found->m_Object.GetInstanceID() != asset)
        return nullptr;
    return &*found;
}

void ResourceManager::PreloadDependencies(InstanceID asset)
{
    struct Frame
    {
        const ResourceManager_Dependency* entry;
        uint32_t next;
    };
    // Explicit stacks: a long dependency chain must not exhaust the thread's stack. The order is that of
    // a depth-first walk that loads each dependency before it descends into it.
    const ResourceManager_Dependency* root = FindDependencyEntry(asset);
    if (root == nullptr)
        return;
    std::vector<Frame, LabelledStlAllocator<Frame, kLabelTempAlloc>> stack;
    IDSet visited = MakeIDSet();
    for (bool scriptsOnly : {true, false})
    {
        visited.clear();
        visited.insert(asset);
        stack.push_back({root, 0});
        while (!stack.empty())
        {
            Frame& frame = stack.back();
            if (frame.next == frame.entry->m_Dependencies.size())
            {
                stack.pop_back();
                continue;
            }
            InstanceID dependency = frame.entry->m_Dependencies[frame.next++].GetInstanceID();
            if (!scriptsOnly || IsMonoScript(dependency))
            {
                // A failed load is passed over.
                if (dependency != 0 && GetInstanceIdMap().Find(dependency) == nullptr)
                    LoadPersistentObject(dependency);
            }
            if (visited.find(dependency) != visited.end())
                continue;
            if (const ResourceManager_Dependency* entry = FindDependencyEntry(dependency))
            {
                visited.insert(dependency);
                stack.push_back({entry, 0});
            }
        }
    }
}

bool IsResourcePathInFolder(const EngineString& key, const EngineString& folder)
{
    return IsPathInFolder(key, folder);
}

void ResourceManager::CollectDependencies(InstanceID asset, dynamic_array<InstanceID>& ids) const
{
    // The ids already in the list count as collected.
    IDSet collected = MakeIDSet();
    for (InstanceID id : ids)
        collected.insert(id);
    CollectInto(asset, ids, collected);
}

void ResourceManager::CollectDependenciesOfEntries(Range entries, dynamic_array<InstanceID>& ids) const
{
    IDSet collected = MakeIDSet();
    for (InstanceID id : ids)
        collected.insert(id);
    for (const ResourceContainerEntry& entry : entries)
        CollectInto(entry.second.GetInstanceID(), ids, collected);
}

template <class Set>
void ResourceManager::CollectInto(InstanceID asset, dynamic_array<InstanceID>& ids, Set& collected) const
{
    // A hash set in place of a search of the list, and an explicit stack in place of recursion; the
    // order stays: the asset first, then depth first, each once.
    if (!collected.insert(asset).second)
        return;
    ids.push_back(asset);

    struct Frame
    {
        const ResourceManager_Dependency* entry;
        uint32_t next;
    };
    std::vector<Frame, LabelledStlAllocator<Frame, kLabelTempAlloc>> stack;
    if (const ResourceManager_Dependency* root = FindDependencyEntry(asset))
        stack.push_back({root, 0});
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        if (frame.next == frame.entry->m_Dependencies.size())
        {
            stack.pop_back();
            continue;
        }
        InstanceID dependency = frame.entry->m_Dependencies[frame.next++].GetInstanceID();
        if (!collected.insert(dependency).second)
            continue;
        ids.push_back(dependency);
        if (const ResourceManager_Dependency* entry = FindDependencyEntry(dependency))
            stack.push_back({entry, 0});
    }
}
