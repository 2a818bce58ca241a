#include "Runtime/Loading/AssetBundles/AssetBundle.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/Loading/AssetBundles/AssetBundleManager.h"
#include "Runtime/Objects/GameObjects/TransferVector.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"

#include <cstring>

TypeRecord AssetBundle::s_Type;

namespace
{
// The stored pair of the container: a name and its asset record.
struct ContainerPair
{
    EngineString first{kLabelString};
    AssetInfo second;

    static const char* GetSerializedTypeName() { return "pair"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// The pair of stored version 1, before assets had preload slices.
struct Version1ContainerPair
{
    EngineString first{kLabelString};
    PPtr<Object> second;

    static const char* GetSerializedTypeName() { return "pair"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// The smallest stored pair: the name's length, two slice ints and a 12-byte reference.
constexpr uint64_t kMinimumStoredPairSize = 4 + 4 + 4 + 12;

// Reserved keys of the id maps; neither is ever an instance id.
constexpr InstanceID kEmptyID = 0;
constexpr InstanceID kDeletedID = -1;

// The component's length without its last '.' and what follows; the whole length without a '.'.
uint32_t LengthWithoutExtension(const char* component, uint32_t length)
{
    for (uint32_t i = length; i > 0; --i)
    {
        if (component[i - 1] == '.')
            return i - 1;
    }
    return length;
}

bool SliceFits(const AssetInfo& info, uint32_t tableSize)
{
    return info.preloadIndex >= 0 && info.preloadSize >= 0 &&
           uint64_t(info.preloadIndex) + uint64_t(info.preloadSize) <= tableSize;
}
} // namespace

bool AssetNameLess::operator()(const EngineString& a, const EngineString& b) const
{
    uint32_t aSize = a.size();
    uint32_t bSize = b.size();
    int order = std::memcmp(a.data(), b.data(), aSize < bSize ? aSize : bSize);
    return order != 0 ? order < 0 : aSize < bSize;
}

AssetBundle::AssetBundle(MemoryLabel label, CreationMode mode)
    : NamedObject(label, mode), m_PreloadTable(kLabelDynamicArray)
{
    m_AssetBundleName.Clear();
    m_AssetInfoByID.set_empty_key(kEmptyID);
    m_AssetInfoByID.set_deleted_key(kDeletedID);
    m_StoredTypeByID.set_empty_key(kEmptyID);
    m_StoredTypeByID.set_deleted_key(kDeletedID);
}

AssetBundle::~AssetBundle()
{
    // A bundle destroyed while registered would leave the registry pointing at freed memory.
    if (AssetBundleManager* manager = GetAssetBundleManager())
        manager->ForgetAssetBundle(this);
    // m_ArchiveStorage is left alone: unloading releases it before it destroys the bundle, while the file
    // system the reader reads through still exists.
}

const char* AssetBundle::GetDisplayName() const
{
    const char* name = m_AssetBundleName.c_str();
    return name != nullptr && name[0] != '\0' ? name : GetName();
}

template <class TransferFunction>
void AssetBundle::Serialize(TransferFunction& transfer)
{
    NamedObject::Serialize(transfer);
    transfer.SetVersion(3);
    if constexpr (TransferFunction::kIsReading)
    {
        // Data without these fields leaves these values.
        m_RuntimeCompatibility = 0;
        m_PathFlags = kPathFlagNameWithoutExtension | kPathFlagFileName;
    }
    bool readVersion1 = false;
    if constexpr (TransferFunction::kIsConverting)
    {
        if (transfer.IsOldVersion(1))
        {
            ReadVersion1Converting(transfer);
            readVersion1 = true;
        }
    }
    if (!readVersion1)
    {
        transfer.Transfer(m_PreloadTable, "m_PreloadTable");
        TransferContainer(transfer);
        transfer.Transfer(m_MainAsset, "m_MainAsset");
        // Version 2 stored a compatibility field of another meaning: it stays 0.
        if (!transfer.IsVersion(2))
            transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");
        transfer.Transfer(m_AssetBundleName, "m_AssetBundleName");
        TransferVector(transfer, m_Dependencies, "m_Dependencies", 4);
        transfer.Transfer(m_IsStreamedSceneAssetBundle, "m_IsStreamedSceneAssetBundle");
        transfer.Align();
        int32_t pathFlags = m_PathFlags;
        transfer.Transfer(pathFlags, "m_PathFlags");
        m_PathFlags = pathFlags;
    }
    if constexpr (TransferFunction::kIsReading)
        EmptySlicesOutsidePreloadTable();
    BuildLookupIndexes();
}

template <class TransferFunction>
void AssetBundle::TransferContainer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsBuildingTypeTree)
    {
        transfer.BeginField("m_Container", "map", &m_Container, kTypeTreeMetaNone);
        transfer.BeginArray("Array", "Array", nullptr, kTypeTreeMetaNone);
        ContainerPair pair;
        transfer.Transfer(pair, "data");
        transfer.EndArray();
        transfer.EndField();
    }
    else if constexpr (TransferFunction::kIsWriting)
    {
        transfer.WriteArraySize(uint32_t(m_Container.size()));
        for (AssetMap::value_type& entry : m_Container)
        {
            transfer.Transfer(const_cast<EngineString&>(entry.first), "first");
            transfer.Transfer(entry.second, "second");
        }
    }
    else if constexpr (TransferFunction::kIsConverting)
    {
        if (transfer.BeginField("m_Container", "map", nullptr, true) == kFieldNotFound)
            return;
        m_Container.clear();
        int32_t count = 0;
        if (transfer.BeginArray(convertingnames::kArray, convertingnames::kArray, &count))
        {
            if (transfer.AcceptStoredCount(count))
            {
                for (int32_t i = 0; i < count && !transfer.HasFailed(); ++i)
                {
                    ContainerPair pair;
                    transfer.Transfer(pair, convertingnames::kData);
                    m_Container.emplace(std::move(pair.first), pair.second);
                }
            }
            transfer.EndArray();
        }
        transfer.EndField();
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        m_Container.clear();
        uint32_t count = transfer.ReadArraySize();
        if (!transfer.AcceptCount(count, kMinimumStoredPairSize))
            return;
        for (uint32_t i = 0; i < count && !transfer.HasError(); ++i)
        {
            ContainerPair pair;
            transfer.Transfer(pair.first, "first");
            transfer.Transfer(pair.second, "second");
            m_Container.emplace(std::move(pair.first), pair.second);
        }
    }
    else
    {
        for (AssetMap::value_type& entry : m_Container)
            transfer.Transfer(entry.second, "second");
    }
}

template <class TransferFunction>
void AssetBundle::ReadVersion1Converting(TransferFunction& transfer)
{
    m_Container.clear();
    if (transfer.BeginField("m_Container", "map", nullptr, true) != kFieldNotFound)
    {
        int32_t count = 0;
        if (transfer.BeginArray(convertingnames::kArray, convertingnames::kArray, &count))
        {
            if (transfer.AcceptStoredCount(count))
            {
                for (int32_t i = 0; i < count && !transfer.HasFailed(); ++i)
                {
                    Version1ContainerPair pair;
                    transfer.Transfer(pair, convertingnames::kData);
                    AssetInfo info;
                    info.asset = pair.second;
                    m_Container.emplace(std::move(pair.first), info);
                }
            }
            transfer.EndArray();
        }
        transfer.EndField();
    }
    PPtr<Object> mainAsset = m_MainAsset.asset;
    transfer.Transfer(mainAsset, "m_MainAsset");
    m_MainAsset = AssetInfo();
    m_MainAsset.asset = mainAsset;
}

VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(AssetBundle)

void AssetBundle::RegisterClass()
{
    RegisterCoreClassOf<AssetBundle>("AssetBundle", CoreClassFactory::Default);
}

void AssetBundle::EmptySlicesOutsidePreloadTable()
{
    uint32_t tableSize = m_PreloadTable.size();
    bool emptied = false;
    auto check = [&](AssetInfo& info)
    {
        if (SliceFits(info, tableSize))
            return;
        info.preloadIndex = 0;
        info.preloadSize = 0;
        emptied = true;
    };
    check(m_MainAsset);
    for (AssetMap::value_type& entry : m_Container)
        check(entry.second);
    if (emptied)
    {
        EngineString message =
            FormatString("The AssetBundle '%s' lists preload ranges outside its preload table of %u entries; those "
                         "assets load without their preload objects.",
                         GetDisplayName(), unsigned(tableSize));
        LogMessage(message.c_str(), 0, "", 0, kLogModeError);
    }
}

void AssetBundle::BuildLookupIndexes()
{
    m_NameWithoutExtensionIndex.clear();
    m_FileNameIndex.clear();
    m_AssetInfoByID.clear();
    m_StoredTypeByID.clear();
    // Sized once for every asset instead of doubling its way up.
    m_AssetInfoByID.resize(m_Container.size());

    dynamic_array<InstanceID> ids(kLabelTempAlloc);
    ids.reserve(uint32_t(m_Container.size()));
    bool withoutExtension = (m_PathFlags & kPathFlagNameWithoutExtension) != 0;
    bool fileName = (m_PathFlags & kPathFlagFileName) != 0;
    for (const AssetMap::value_type& entry : m_Container)
    {
        const EngineString& name = entry.first;
        if (withoutExtension || fileName)
        {
            const char* component = PathLastComponent(name.data(), name.size());
            uint32_t componentLength = uint32_t(name.data() + name.size() - component);
            if (withoutExtension)
                m_NameWithoutExtensionIndex.emplace(
                    EngineString(component, LengthWithoutExtension(component, componentLength), kLabelString),
                    entry.second);
            if (fileName)
                m_FileNameIndex.emplace(EngineString(component, componentLength, kLabelString), entry.second);
        }
        InstanceID id = entry.second.asset.GetInstanceID();
        // An entry without an asset is named but has no id entry.
        if (id == kEmptyID || id == kDeletedID)
            continue;
        if (m_AssetInfoByID.insert(IDToAssetInfo::value_type(id, &entry.second)).second)
            ids.push_back(id);
    }

    // One store call, under one hold of its lock, for every asset.
    m_StoredTypeByID.resize(ids.size());
    dynamic_array<const TypeRecord*> types(kLabelTempAlloc);
    if (ObjectStore* store = GetObjectStoreInstance(); store != nullptr && !ids.empty())
        store->GetStoredTypes(ids.data(), ids.size(), types);
    for (uint32_t i = 0; i < ids.size(); ++i)
        m_StoredTypeByID.insert(IDToStoredType::value_type(ids[i], i < types.size() ? types[i] : nullptr));
}

AssetBundle::AssetRange AssetBundle::FindAssetsByName(const EngineString& name) const
{
    EngineString query(name.data(), name.size(), kLabelTempAlloc);
    char* characters = query.MutableData();
    bool hasSlash = false;
    for (uint32_t i = 0; i < query.size(); ++i)
    {
        char c = characters[i];
        if (c == '\\')
            c = '/';
        hasSlash |= c == '/';
        characters[i] = ToLowerASCII(c);
    }

    std::pair<AssetIterator, AssetIterator> found = m_Container.equal_range(query);
    if (found.first != found.second || hasSlash)
        return {found.first, found.second};
    found = m_NameWithoutExtensionIndex.equal_range(query);
    if (found.first != found.second)
        return {found.first, found.second};
    found = m_FileNameIndex.equal_range(query);
    return {found.first, found.second};
}

bool AssetBundle::CollectPreloadData(InstanceID asset, dynamic_array<InstanceID>& ids) const
{
    IDToAssetInfo::const_iterator found = m_AssetInfoByID.find(asset);
    if (asset == kEmptyID || asset == kDeletedID || found == m_AssetInfoByID.end())
        return false;
    const AssetInfo& info = *found->second;
    // Read slices were checked; one built in code is kept inside the table here.
    if (!SliceFits(info, m_PreloadTable.size()))
        return true;
    for (int32_t i = 0; i < info.preloadSize; ++i)
        ids.push_back(m_PreloadTable[uint32_t(info.preloadIndex + i)].GetInstanceID());
    return true;
}

const TypeRecord* AssetBundle::FindStoredType(InstanceID asset) const
{
    if (asset == kEmptyID || asset == kDeletedID)
        return nullptr;
    IDToStoredType::const_iterator found = m_StoredTypeByID.find(asset);
    return found != m_StoredTypeByID.end() ? found->second : nullptr;
}

void AssetBundle::GetAllAssetNames(std::vector<EngineString>& names) const
{
    if (m_IsStreamedSceneAssetBundle)
        return;
    for (const AssetMap::value_type& entry : m_Container)
    {
        if (names.empty() || names.back().size() != entry.first.size() ||
            std::memcmp(names.back().data(), entry.first.data(), entry.first.size()) != 0)
            names.push_back(entry.first);
    }
}

void AssetBundle::GetAllScenePaths(std::vector<EngineString>& paths) const
{
    if (!m_IsStreamedSceneAssetBundle)
        return;
    for (const AssetMap::value_type& entry : m_Container)
        paths.push_back(entry.first);
}
