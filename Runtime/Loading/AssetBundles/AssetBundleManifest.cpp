#include "Runtime/Loading/AssetBundles/AssetBundleManifest.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"

#include <algorithm>
#include <cstring>
#include <set>

TypeRecord AssetBundleManifest::s_Type;

namespace
{
constexpr uint32_t kHideFlags = 61;

struct NamePair
{
    int32_t first = 0;
    SharedString second;
    static const char* GetSerializedTypeName() { return "pair"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

struct InfoPair
{
    int32_t first = 0;
    AssetBundleInfo second;
    static const char* GetSerializedTypeName() { return "pair"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// A "map" or "set": an array of elements without alignment after it, kept in stored order. Element is
// the transferred form, Stored the element of the container in memory.
template <class Element, class TransferFunction, class Container, class ToElement, class FromElement>
void TransferManifestArray(TransferFunction& transfer, Container& elements, const char* name, const char* typeName,
                           uint64_t minimumElementSize, ToElement toElement, FromElement fromElement)
{
    if constexpr (TransferFunction::kIsBuildingTypeTree)
    {
        transfer.BeginField(name, typeName, &elements, kTypeTreeMetaNone);
        transfer.BeginArray("Array", "Array", nullptr, kTypeTreeMetaNone);
        Element element = Element();
        transfer.Transfer(element, "data");
        transfer.EndArray();
        transfer.EndField();
    }
    else if constexpr (TransferFunction::kIsWriting)
    {
        transfer.WriteArraySize(uint32_t(elements.size()));
        for (auto& stored : elements)
        {
            Element element = toElement(stored);
            transfer.Transfer(element, "data");
        }
    }
    else if constexpr (TransferFunction::kIsConverting)
    {
        if (transfer.BeginField(name, typeName, nullptr, true) == kFieldNotFound)
            return;
        int32_t count = 0;
        if (transfer.BeginArray(convertingnames::kArray, convertingnames::kArray, &count))
        {
            if (transfer.AcceptStoredCount(count))
            {
                elements.clear();
                elements.reserve(uint32_t(count));
                for (uint32_t i = 0; i < uint32_t(count) && !transfer.HasFailed(); ++i)
                {
                    Element element = Element();
                    transfer.Transfer(element, convertingnames::kData);
                    elements.push_back(fromElement(element));
                }
            }
            transfer.EndArray();
        }
        transfer.EndField();
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        uint32_t count = transfer.ReadArraySize();
        if (!transfer.AcceptCount(count, minimumElementSize))
            return;
        elements.clear();
        elements.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            Element element = Element();
            transfer.Transfer(element, "data");
            elements.push_back(fromElement(element));
        }
    }
    // The remapper: no references here.
}

template <class TransferFunction>
void TransferIndexSet(TransferFunction& transfer, ManifestArray<int32_t>& indices, const char* name)
{
    TransferManifestArray<int32_t>(
        transfer, indices, name, "set", 4, [](int32_t index) { return index; }, [](int32_t index) { return index; });
}

// A name never set (made by find-or-insert) reads as the empty text.
const char* TextOf(const SharedString& name)
{
    return name.c_str() != nullptr ? name.c_str() : "";
}

// Bytes as unsigned values, a prefix first.
bool NameLess(const EngineString& a, const EngineString& b)
{
    uint32_t common = std::min(a.size(), b.size());
    int order = std::memcmp(a.data(), b.data(), common);
    return order != 0 ? order < 0 : a.size() < b.size();
}

void SortNames(AssetBundleManifest::NameList& names)
{
    std::stable_sort(names.begin(), names.end(), NameLess);
}

template <class Map>
typename Map::iterator LowerBoundIndex(Map& map, int32_t index)
{
    return std::lower_bound(map.begin(), map.end(), index,
                            [](const typename Map::value_type& pair, int32_t key) { return pair.first < key; });
}
} // namespace

template <class TransferFunction>
void AssetBundleInfo::Serialize(TransferFunction& transfer)
{
    transfer.Transfer(AssetBundleHash, "AssetBundleHash");
    TransferIndexSet(transfer, AssetBundleDependencies, "AssetBundleDependencies");
}

AssetBundleManifest::AssetBundleManifest(MemoryLabel label, CreationMode mode) : NamedObject(label, mode)
{
    SetHideFlags(kHideFlags);
}

AssetBundleManifest::~AssetBundleManifest() = default;

template <class TransferFunction>
void AssetBundleManifest::Serialize(TransferFunction& transfer)
{
    NamedObject::Serialize(transfer);
    TransferManifestArray<NamePair>(
        transfer, m_AssetBundleNames, "AssetBundleNames", "map", 8,
        [](const std::pair<int32_t, SharedString>& pair) {
            return NamePair{pair.first, pair.second};
        },
        [](const NamePair& pair) { return std::pair<int32_t, SharedString>(pair.first, pair.second); });
    TransferIndexSet(transfer, m_AssetBundlesWithVariant, "AssetBundlesWithVariant");
    TransferManifestArray<InfoPair>(
        transfer, m_AssetBundleInfos, "AssetBundleInfos", "map", 24,
        [](const std::pair<int32_t, AssetBundleInfo>& pair) {
            return InfoPair{pair.first, pair.second};
        },
        [](const InfoPair& pair) { return std::pair<int32_t, AssetBundleInfo>(pair.first, pair.second); });
}

VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(AssetBundleManifest)

void AssetBundleManifest::RegisterClass()
{
    RegisterCoreClassOf<AssetBundleManifest>("AssetBundleManifest", CoreClassFactory::Default);
}

int32_t AssetBundleManifest::GetAssetBundleIndex(const EngineString& name) const
{
    std::string key(name.c_str(), name.size());
    for (char& c : key)
    {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        else if (c == '\\')
            c = '/';
    }
    for (const auto& [index, stored] : m_AssetBundleNames)
    {
        if (std::strcmp(key.c_str(), TextOf(stored)) == 0)
            return index;
    }
    return -1;
}

SharedString& AssetBundleManifest::FindOrInsertName(int32_t index)
{
    auto at = LowerBoundIndex(m_AssetBundleNames, index);
    if (at == m_AssetBundleNames.end() || at->first != index)
    {
        SharedString empty;
        empty.Clear();
        at = m_AssetBundleNames.insert(at, {index, empty});
    }
    return at->second;
}

AssetBundleInfo& AssetBundleManifest::FindOrInsertInfo(int32_t index)
{
    auto at = LowerBoundIndex(m_AssetBundleInfos, index);
    if (at == m_AssetBundleInfos.end() || at->first != index)
        at = m_AssetBundleInfos.insert(at, {index, AssetBundleInfo()});
    return at->second;
}

void AssetBundleManifest::GetAllAssetBundles(NameList& names)
{
    names.clear();
    for (const auto& pair : m_AssetBundleNames)
        names.emplace_back(TextOf(pair.second));
    SortNames(names);
}

void AssetBundleManifest::GetAllAssetBundlesWithVariant(NameList& names)
{
    names.clear();
    // Copied first: find-or-insert may grow the names while the variants are walked.
    ManifestArray<int32_t> variants = m_AssetBundlesWithVariant;
    for (int32_t index : variants)
        names.emplace_back(TextOf(FindOrInsertName(index)));
    SortNames(names);
}

Hash128 AssetBundleManifest::GetAssetBundleHash(const EngineString& name)
{
    int32_t index = GetAssetBundleIndex(name);
    if (index == -1)
    {
        LogMessage(FormatString("AssetBundle with name \"%s\" doesn't exist in the AssetBundleManifest.", name.c_str())
                       .c_str(),
                   0, "", 0, kLogModeWarning);
        return Hash128();
    }
    return FindOrInsertInfo(index).AssetBundleHash;
}

void AssetBundleManifest::GetDirectDependencies(const EngineString& name, NameList& names)
{
    names.clear();
    int32_t index = GetAssetBundleIndex(name);
    if (index == -1)
        return;
    ManifestArray<int32_t> dependencies = FindOrInsertInfo(index).AssetBundleDependencies;
    for (int32_t dependency : dependencies)
        names.emplace_back(TextOf(FindOrInsertName(dependency)));
    SortNames(names);
}

void AssetBundleManifest::CollectAllDependencies(int32_t start, std::vector<int32_t>& reachable) const
{
    std::set<int32_t> seen;
    // Each frame: a bundle's dependency list and the position reached in it, walked depth first.
    std::vector<std::pair<const ManifestArray<int32_t>*, uint32_t>> stack;
    auto push = [&](int32_t index)
    {
        auto at = std::lower_bound(m_AssetBundleInfos.begin(), m_AssetBundleInfos.end(), index,
                                   [](const InfoMap::value_type& pair, int32_t key) { return pair.first < key; });
        if (at != m_AssetBundleInfos.end() && at->first == index)
            stack.push_back({&at->second.AssetBundleDependencies, 0});
    };
    push(start);
    while (!stack.empty())
    {
        auto& [dependencies, next] = stack.back();
        if (next == dependencies->size())
        {
            stack.pop_back();
            continue;
        }
        int32_t dependency = (*dependencies)[next++];
        if (seen.insert(dependency).second)
            push(dependency);
    }
    seen.erase(start);
    reachable.assign(seen.begin(), seen.end());
}

int32_t AssetBundleManifest::GetAllDependencies(const EngineString& name, NameList& names)
{
    names.clear();
    int32_t index = GetAssetBundleIndex(name);
    if (index == -1)
        return -1;
    std::vector<int32_t> reachable;
    CollectAllDependencies(index, reachable);
    for (int32_t dependency : reachable)
        names.emplace_back(TextOf(FindOrInsertName(dependency)));
    SortNames(names);
    return 0;
}
