#pragma once

// The project's three small vocabularies, in the global manager of slot 2:
//   tags           a game object's tag number: built-in tags 0 to 7, the project's from 20000 by their
//                  position in the stored list;
//   layers         32 layers (bit numbers of layer masks): 0 to 7 built in, 8 to 31 the project's;
//   sorting layers the ordered list that decides the drawing order of 2D renderers; each has a name
//                  and a unique id (0 is always the default layer), and its value is its position
//                  relative to the default layer.
// Everything else translates names and numbers through it on the main thread. Every reader starts from
// the built-in state (Reset), so the built-in names always keep their numbers.

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Objects/GameObjects/GlobalGameManager.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

// Names ordered by their bytes (as unsigned characters), a shorter name first when it is a prefix of the
// other. Most names differ in their first byte, which is compared without a call.
struct NameByteOrder
{
    bool operator()(const EngineString& a, const EngineString& b) const
    {
        const unsigned char* first = reinterpret_cast<const unsigned char*>(a.data());
        const unsigned char* second = reinterpret_cast<const unsigned char*>(b.data());
        uint32_t firstSize = a.size();
        uint32_t secondSize = b.size();
        if (firstSize != 0 && secondSize != 0 && first[0] != second[0])
            return first[0] < second[0];
        int order = std::memcmp(first, second, firstSize < secondSize ? firstSize : secondSize);
        return order != 0 ? order < 0 : firstSize < secondSize;
    }
};

using NameToNumberMap = std::map<EngineString, int32_t, NameByteOrder,
                                 LabelledStlAllocator<std::pair<const EngineString, int32_t>, kLabelPermanent>>;
using NumberToNameMap = std::map<uint32_t, EngineString, std::less<uint32_t>,
                                 LabelledStlAllocator<std::pair<const uint32_t, EngineString>, kLabelPermanent>>;

struct SortingLayerEntry
{
    EngineString name{kLabelString};
    uint32_t uniqueID = 1;

    static const char* GetSerializedTypeName() { return "SortingLayerEntry"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(uniqueID, "uniqueID");
        transfer.Align();
    }
};

class TagManager : public GlobalGameManager
{
public:
    static constexpr uint32_t kLayerCount = 32;
    static constexpr uint32_t kFirstUserLayer = 8;
    static constexpr uint32_t kFirstUserTag = 20000;
    // The highest tag number the writer stores.
    static constexpr uint32_t kLastUserTag = 30000;

    using SortingLayerArray = std::vector<SortingLayerEntry, LabelledStlAllocator<SortingLayerEntry, kLabelBaseObject>>;

    TagManager(MemoryLabel label, CreationMode mode);
    ~TagManager() override;

    static TypeRecord s_Type;
    const TypeRecord* GetType() const override { return &s_Type; }
    bool ClassFlagQuery() const override { return true; }
    void Reset() override;

    // Enter one tag or layer (the layer number below 32); a repeated name keeps its earlier number and
    // is reported as a log line. An empty name is never entered by name, so it names no tag or layer.
    void RegisterDefaultTag(uint32_t tagNumber, const EngineString& name);
    void RegisterDefaultLayer(uint32_t layerNumber, const EngineString& name);

    // -1 when no tag or layer has the name; the empty text when the number names nothing. A layer
    // number of 32 or more is reported as an error.
    int32_t TagNumberFromName(const EngineString& name) const
    {
        NameToNumberMap::const_iterator found = m_TagNumbersByName->find(name);
        return found != m_TagNumbersByName->end() ? found->second : -1;
    }
    const EngineString& TagNameFromNumber(uint32_t tagNumber) const;
    int32_t LayerNumberFromName(const EngineString& name) const
    {
        NameToNumberMap::const_iterator found = m_LayerNumbersByName->find(name);
        return found != m_LayerNumbersByName->end() ? found->second : -1;
    }
    const EngineString& LayerNameFromNumber(uint32_t layerNumber) const;

    // Sorting layers. A position is an index into the list; a value is a position minus the default
    // layer's. Values, positions, ids and names that match nothing are answered (0 or "<unknown layer>").
    int32_t GetSortingLayerCount() const { return int32_t(m_SortingLayers.size()); }
    uint32_t GetSortingLayerUniqueIdFromIndex(int32_t index) const;
    uint32_t GetSortingLayerUniqueIdFromValue(int32_t value) const;
    uint32_t GetSortingLayerUniqueIdFromName(const EngineString& name) const;
    int32_t GetSortingLayerValueFromUniqueId(uint32_t uniqueID) const;
    int32_t GetSortingLayerValueFromName(const EngineString& name) const;
    int32_t GetSortingLayerIndexFromValue(int32_t value) const;
    bool IsSortingLayerUniqueIdValid(uint32_t uniqueID) const;
    EngineString GetSortingLayerNameFromValue(int32_t value) const;
    EngineString GetSortingLayerNameFromIndex(int32_t index) const;
    // "Default" for id 0 whatever the stored name.
    EngineString GetSortingLayerNameFromID(uint32_t uniqueID) const;
    int32_t GetDefaultSortingLayerIndex() const { return m_DefaultSortingLayerIndex; }
    const SortingLayerArray& GetSortingLayers() const { return m_SortingLayers; }

    // Maintenance operations; nothing in the player calls them.
    void FindDefaultSortingLayer();
    void AddDefaultSortingLayer();
    // Every registered tag whose name is not empty.
    NumberToNameMap CopyNamedTags() const;

    // Version 2: "tags", "layers", "m_SortingLayers". Reading starts with Reset; the converting reader
    // also reads version 1, whose layers are the separate fields "User Layer 8" to "User Layer 31".
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS

    static void RegisterClass();

private:
    template <class TransferFunction>
    void ReadFields(TransferFunction& transfer);
    template <class TransferFunction>
    void WriteFields(TransferFunction& transfer);
    // The position of the first entry with unique id 0, or -1.
    int32_t FindDefaultLayerPosition() const;
    const SortingLayerEntry* FindSortingLayerByID(uint32_t uniqueID) const;
    const SortingLayerEntry* FindSortingLayerByName(const EngineString& name) const;
    void InsertDefaultSortingLayerAtFront();
    void LogWithContext(const EngineString& message) const;

    NameToNumberMap* m_TagNumbersByName;
    NumberToNameMap* m_TagNamesByNumber;
    NameToNumberMap* m_LayerNumbersByName;
    EngineString m_LayerNames[kLayerCount];
    SortingLayerArray m_SortingLayers;
    int32_t m_DefaultSortingLayerIndex = 0;
};

inline TagManager* GetTagManager()
{
    return GetManagerInSlot<TagManager>(kTagManagerSlot);
}
