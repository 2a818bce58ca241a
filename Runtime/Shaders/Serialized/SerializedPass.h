#pragma once

// A pass of a serialized shader: its kind, render state, the programs of its stages and its name table.
// In memory the records carry parameter names and keyword sets; in the stream they carry indices into
// the pass's name table, which the writer rebuilds before the pass is written and the readers resolve
// after it is read.

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Shaders/Serialized/SerializedShaderState.h"
#include "Runtime/Shaders/Serialized/SerializedSubProgram.h"
#include "Runtime/Shaders/Serialized/SerializedTagMap.h"

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

// Program slots of a pass; slot 0 exists in memory only.
enum SerializedProgramSlot : int32_t
{
    kProgramSlotNone = 0,
    kProgramSlotVertex = 1,
    kProgramSlotFragment = 2,
    kProgramSlotGeometry = 3,
    kProgramSlotHull = 4,
    kProgramSlotDomain = 5,
    kProgramSlotCount = 6,
};

// Keyword indices are stored in 16 bits.
constexpr int32_t kMaxKeywordNameIndex = 0xFFFF;

class SerializedPass
{
public:
    // Ordered by the bytes of the names, unsigned, a prefix first.
    using NameIndexMap = std::map<EngineString, int32_t, std::less<EngineString>,
                                  LabelledStlAllocator<std::pair<const EngineString, int32_t>, kLabelShader>>;

    static const char* GetSerializedTypeName() { return "SerializedPass"; }
    static constexpr bool kSerializeHasNoReferences = true;
    static constexpr uint64_t kMinimumStoredSize = 512;

    // The index of the name, adding it with the next index (the table's size) when absent.
    int32_t GetOrAddNameIndex(const EngineString& name);
    // Rebuilds m_NameIndices, every m_NameIndex and every m_KeywordIndices from the names and keyword
    // sets. False (logged) when a keyword's index would not fit in 16 bits: the pass must not be written.
    bool BuildNameIndices();
    // Restores names and keyword sets from the indices; indices without a name change nothing.
    void ResolveNames();

    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);
    bool operator==(const SerializedPass& other) const;

    int32_t m_Type = 0;
    SerializedShaderState m_State;
    // Bit s set: slot s holds programs.
    uint32_t m_ProgramMask = 0;
    SerializedProgram m_Programs[kProgramSlotCount];
    bool m_HasInstancingVariant = false;
    EngineString m_UseName;
    EngineString m_Name;
    EngineString m_TextureName;
    SerializedTagMap m_Tags;
    NameIndexMap m_NameIndices;

private:
    template <class TransferFunction>
    void TransferFields(TransferFunction& transfer);
    template <class TransferFunction>
    void TransferNameIndices(TransferFunction& transfer);
};

template <class TransferFunction>
void SerializedPass::Serialize(TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsWriting)
    {
        if (!BuildNameIndices())
        {
            // Wrapped keyword indices would name other keywords: an empty pass keeps the stream whole.
            SerializedPass empty;
            empty.TransferFields(transfer);
            return;
        }
    }
    TransferFields(transfer);
    if constexpr (TransferFunction::kIsReading)
        ResolveNames();
}

template <class TransferFunction>
void SerializedPass::TransferFields(TransferFunction& transfer)
{
    TransferNameIndices(transfer);
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_State, "m_State");
    transfer.Transfer(m_ProgramMask, "m_ProgramMask");
    transfer.Transfer(m_Programs[kProgramSlotVertex], "progVertex");
    transfer.Transfer(m_Programs[kProgramSlotFragment], "progFragment");
    transfer.Transfer(m_Programs[kProgramSlotGeometry], "progGeometry");
    transfer.Transfer(m_Programs[kProgramSlotHull], "progHull");
    transfer.Transfer(m_Programs[kProgramSlotDomain], "progDomain");
    transfer.Transfer(m_HasInstancingVariant, "m_HasInstancingVariant");
    transfer.Align();
    transfer.Transfer(m_UseName, "m_UseName");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_TextureName, "m_TextureName");
    transfer.Transfer(m_Tags, "m_Tags");
}

template <class TransferFunction>
void SerializedPass::TransferNameIndices(TransferFunction& transfer)
{
    TextPairList<int32_t> pairs;
    if constexpr (TransferFunction::kIsWriting)
    {
        pairs.reserve(m_NameIndices.size());
        for (const auto& [name, index] : m_NameIndices)
        {
            TextPair<int32_t>& pair = pairs.emplace_back();
            pair.first = name;
            pair.second = index;
        }
    }
    // A length word and the index at least per stored pair.
    bool found = TransferTextPairs(transfer, pairs, "m_NameIndices", 8);
    if constexpr (TransferFunction::kIsReading)
    {
        if (found)
        {
            m_NameIndices.clear();
            // A repeated name keeps its first index.
            for (TextPair<int32_t>& pair : pairs)
                m_NameIndices.emplace(EngineString(pair.first.c_str(), pair.first.size(), kLabelShader), pair.second);
        }
    }
}
