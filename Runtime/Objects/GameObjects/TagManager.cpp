#include "Runtime/Objects/GameObjects/TagManager.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/TransferVector.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"

#include <cstdio>
#include <cstdlib>
#include <new>

TypeRecord TagManager::s_Type;

namespace
{
constexpr const char* kUnknownLayer = "<unknown layer>";
constexpr const char* kDefaultLayerName = "Default";
constexpr int32_t kVersion = 2;

// The built-in tags and layers, in registration order.
struct BuiltinName
{
    uint32_t number;
    const char* name;
};
constexpr BuiltinName kBuiltinTags[] = {
    {0, "Untagged"},   {1, "Respawn"},        {2, "Finish"}, {3, "EditorOnly"},
    {5, "MainCamera"}, {7, "GameController"}, {6, "Player"},
};
constexpr BuiltinName kBuiltinLayers[] = {
    {0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"},
};

using StringArray = std::vector<EngineString, LabelledStlAllocator<EngineString, kLabelTempAlloc>>;

template <typename Map>
Map* NewMap()
{
    void* memory = MallocWithLabel(sizeof(Map), alignof(Map), kLabelResource);
    return memory != nullptr ? new (memory) Map() : nullptr;
}

template <typename Map>
void DeleteMap(Map* map)
{
    if (map == nullptr)
        return;
    map->~Map();
    FreeWithLabel(map, kLabelResource);
}

const EngineString& EmptyText()
{
    static const EngineString empty;
    return empty;
}

} // namespace

TagManager::TagManager(MemoryLabel label, CreationMode mode)
    : GlobalGameManager(label, mode), m_TagNumbersByName(NewMap<NameToNumberMap>()),
      m_TagNamesByNumber(NewMap<NumberToNameMap>()), m_LayerNumbersByName(NewMap<NameToNumberMap>())
{
    // The maps are the manager's only way to answer; without them nothing can be kept.
    if (m_TagNumbersByName == nullptr || m_TagNamesByNumber == nullptr || m_LayerNumbersByName == nullptr)
        std::abort();
    Reset();
}

TagManager::~TagManager()
{
    DeleteMap(m_TagNumbersByName);
    DeleteMap(m_TagNamesByNumber);
    DeleteMap(m_LayerNumbersByName);
}

void TagManager::Reset()
{
    m_TagNumbersByName->clear();
    m_TagNamesByNumber->clear();
    m_LayerNumbersByName->clear();
    for (EngineString& name : m_LayerNames)
        name.clear();
    m_SortingLayers.clear();
    InsertDefaultSortingLayerAtFront();

    for (const BuiltinName& tag : kBuiltinTags)
        RegisterDefaultTag(tag.number, EngineString(tag.name));
    for (const BuiltinName& layer : kBuiltinLayers)
        RegisterDefaultLayer(layer.number, EngineString(layer.name));
}

void TagManager::LogWithContext(const EngineString& message) const
{
    LogMessage(message.c_str(), 0, "", 0, kLogModeLog, GetInstanceID());
}

void TagManager::RegisterDefaultTag(uint32_t tagNumber, const EngineString& name)
{
    // An unnamed tag (a placeholder that keeps the numbers after it) is found by number only, as an
    // unnamed layer is.
    if (!name.empty() && !m_TagNumbersByName->emplace(name, int32_t(tagNumber)).second)
        LogWithContext(FormatString("Default GameObject Tag: %s already registered", name.c_str()));
    if (!m_TagNamesByNumber->emplace(tagNumber, name).second)
        LogWithContext(FormatString("Default GameObject Tag for name: %s already registered", name.c_str()));
}

void TagManager::RegisterDefaultLayer(uint32_t layerNumber, const EngineString& name)
{
    if (layerNumber >= kLayerCount)
        return;
    // An unnamed layer is not entered: the empty name would otherwise answer the first unnamed layer.
    if (!name.empty() && !m_LayerNumbersByName->emplace(name, int32_t(layerNumber)).second)
        LogWithContext(FormatString("Default GameObject BitMask: %s already registered", name.c_str()));
    EngineString& layerName = m_LayerNames[layerNumber];
    if (!layerName.empty())
        LogWithContext(FormatString("Default GameObject BitMask for name: %s already registered", name.c_str()));
    else
        layerName = name;
}

const EngineString& TagManager::TagNameFromNumber(uint32_t tagNumber) const
{
    NumberToNameMap::const_iterator found = m_TagNamesByNumber->find(tagNumber);
    return found != m_TagNamesByNumber->end() ? found->second : EmptyText();
}

const EngineString& TagManager::LayerNameFromNumber(uint32_t layerNumber) const
{
    if (layerNumber >= kLayerCount)
    {
        LogMessage("Layer index out of bounds", 0, "", 0, kLogModeError, GetInstanceID());
        return EmptyText();
    }
    return m_LayerNames[layerNumber];
}

int32_t TagManager::FindDefaultLayerPosition() const
{
    for (uint32_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        if (m_SortingLayers[i].uniqueID == 0)
            return int32_t(i);
    }
    return -1;
}

const SortingLayerEntry* TagManager::FindSortingLayerByID(uint32_t uniqueID) const
{
    for (const SortingLayerEntry& entry : m_SortingLayers)
    {
        if (entry.uniqueID == uniqueID)
            return &entry;
    }
    return nullptr;
}

const SortingLayerEntry* TagManager::FindSortingLayerByName(const EngineString& name) const
{
    if (name.empty())
        return nullptr;
    for (const SortingLayerEntry& entry : m_SortingLayers)
    {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

void TagManager::InsertDefaultSortingLayerAtFront()
{
    SortingLayerEntry entry;
    entry.name = kDefaultLayerName;
    entry.uniqueID = 0;
    m_SortingLayers.insert(m_SortingLayers.begin(), entry);
    m_DefaultSortingLayerIndex = 0;
}

uint32_t TagManager::GetSortingLayerUniqueIdFromIndex(int32_t index) const
{
    // Out of range answers 0 like the other id lookups.
    if (index < 0 || index >= GetSortingLayerCount())
        return 0;
    return m_SortingLayers[uint32_t(index)].uniqueID;
}

int32_t TagManager::GetSortingLayerIndexFromValue(int32_t value) const
{
    int64_t index = int64_t(value) + m_DefaultSortingLayerIndex;
    return index < 0 || index >= GetSortingLayerCount() ? 0 : int32_t(index);
}

uint32_t TagManager::GetSortingLayerUniqueIdFromValue(int32_t value) const
{
    int64_t index = int64_t(value) + m_DefaultSortingLayerIndex;
    if (index < 0 || index >= GetSortingLayerCount())
        return 0;
    return m_SortingLayers[uint32_t(index)].uniqueID;
}

uint32_t TagManager::GetSortingLayerUniqueIdFromName(const EngineString& name) const
{
    const SortingLayerEntry* entry = FindSortingLayerByName(name);
    return entry != nullptr ? entry->uniqueID : 0;
}

int32_t TagManager::GetSortingLayerValueFromUniqueId(uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return 0;
    const SortingLayerEntry* entry = FindSortingLayerByID(uniqueID);
    return entry != nullptr ? int32_t(entry - m_SortingLayers.data()) - m_DefaultSortingLayerIndex : 0;
}

int32_t TagManager::GetSortingLayerValueFromName(const EngineString& name) const
{
    const SortingLayerEntry* entry = FindSortingLayerByName(name);
    return entry != nullptr ? int32_t(entry - m_SortingLayers.data()) - m_DefaultSortingLayerIndex : 0;
}

bool TagManager::IsSortingLayerUniqueIdValid(uint32_t uniqueID) const
{
    return uniqueID == 0 || FindSortingLayerByID(uniqueID) != nullptr;
}

EngineString TagManager::GetSortingLayerNameFromValue(int32_t value) const
{
    return GetSortingLayerNameFromIndex(int32_t(int64_t(value) + m_DefaultSortingLayerIndex));
}

EngineString TagManager::GetSortingLayerNameFromIndex(int32_t index) const
{
    if (index < 0 || index >= GetSortingLayerCount())
        return EngineString(kUnknownLayer);
    return m_SortingLayers[uint32_t(index)].name;
}

EngineString TagManager::GetSortingLayerNameFromID(uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return EngineString(kDefaultLayerName);
    const SortingLayerEntry* entry = FindSortingLayerByID(uniqueID);
    return entry != nullptr ? entry->name : EngineString(kUnknownLayer);
}

void TagManager::FindDefaultSortingLayer()
{
    int32_t position = FindDefaultLayerPosition();
    m_DefaultSortingLayerIndex = position < 0 ? 0 : position;
}

void TagManager::AddDefaultSortingLayer()
{
    if (FindDefaultLayerPosition() < 0)
        InsertDefaultSortingLayerAtFront();
}

NumberToNameMap TagManager::CopyNamedTags() const
{
    NumberToNameMap named;
    for (const NumberToNameMap::value_type& tag : *m_TagNamesByNumber)
    {
        if (!tag.second.empty())
            named.emplace(tag.first, tag.second);
    }
    return named;
}

template <class TransferFunction>
void TagManager::ReadFields(TransferFunction& transfer)
{
    Reset();

    StringArray tags;
    if (TransferVector(transfer, tags, "tags", 4))
    {
        for (uint32_t i = 0; i < tags.size(); ++i)
            RegisterDefaultTag(kFirstUserTag + i, tags[i]);
    }

    if (transfer.IsOldVersion(1))
    {
        // Version 1 kept each layer in a field of its own; the built-in ones are not read.
        for (uint32_t layer = kFirstUserLayer; layer < kLayerCount; ++layer)
        {
            char fieldName[16];
            std::snprintf(fieldName, sizeof(fieldName), "User Layer %u", unsigned(layer));
            EngineString name;
            transfer.Transfer(name, fieldName);
            if (transfer.DidReadLastField())
                RegisterDefaultLayer(layer, name);
        }
    }
    else
    {
        StringArray layers;
        if (TransferVector(transfer, layers, "layers", 4))
        {
            uint32_t count = layers.size() < kLayerCount ? uint32_t(layers.size()) : kLayerCount;
            for (uint32_t layer = kFirstUserLayer; layer < count; ++layer)
                RegisterDefaultLayer(layer, layers[layer]);
        }
    }

    // An entry is at least a name's length and a unique id.
    TransferVector(transfer, m_SortingLayers, "m_SortingLayers", 8);
    if (FindDefaultLayerPosition() < 0)
        InsertDefaultSortingLayerAtFront();
    m_DefaultSortingLayerIndex = FindDefaultLayerPosition();
}

template <class TransferFunction>
void TagManager::WriteFields(TransferFunction& transfer)
{
    // Empty names stay in the list as placeholders: a tag's number is its position in it.
    StringArray tags;
    if constexpr (TransferFunction::kIsWriting)
    {
        uint32_t next = kFirstUserTag;
        for (NumberToNameMap::const_iterator tag = m_TagNamesByNumber->lower_bound(kFirstUserTag);
             tag != m_TagNamesByNumber->end() && tag->first <= kLastUserTag; ++tag)
        {
            for (; next < tag->first; ++next)
                tags.emplace_back();
            tags.push_back(tag->second);
            next = tag->first + 1;
        }
    }
    TransferVector(transfer, tags, "tags", 4);

    StringArray layers;
    if constexpr (TransferFunction::kIsWriting)
        layers.assign(m_LayerNames, m_LayerNames + kLayerCount);
    TransferVector(transfer, layers, "layers", 4);

    TransferVector(transfer, m_SortingLayers, "m_SortingLayers", 8);
}

template <class TransferFunction>
void TagManager::Serialize(TransferFunction& transfer)
{
    transfer.SetVersion(kVersion);
    if constexpr (TransferFunction::kIsReading)
        ReadFields(transfer);
    else if constexpr (TransferFunction::kIsWriting || TransferFunction::kIsBuildingTypeTree)
        WriteFields(transfer);
}

VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(TagManager)

void TagManager::RegisterClass()
{
    RegisterCoreClassOf<TagManager>("TagManager", CoreClassFactory::Default);
}
