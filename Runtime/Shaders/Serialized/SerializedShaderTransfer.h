#pragma once

// Field forms the serialized shader records share: lists of records that own texts, and maps keyed by
// text stored as "map" of "pair" in ascending key order.

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Objects/GameObjects/TransferVector.h"

#include <cstdint>
#include <vector>

// A growable list of record values that owns its elements, under the label "Shader".
template <typename T>
using ShaderRecordList = std::vector<T, LabelledStlAllocator<T, kLabelShader>>;

// The standard "vector" of records. The direct readers replace the list by one of exactly the stored
// count; the converting reader keeps what a missing field does not tell.
template <class TransferFunction, class List>
void TransferRecordList(TransferFunction& transfer, List& list, const char* name, uint64_t minimumElementSize)
{
    if constexpr (TransferFunction::kIsReading && !TransferFunction::kIsConverting)
        List().swap(list);
    TransferVector(transfer, list, name, minimumElementSize);
}

// One entry of a text-keyed map as stored.
template <typename Second>
struct TextPair
{
    EngineString first{kLabelTempAlloc};
    Second second{};

    static const char* GetSerializedTypeName() { return "pair"; }
    static constexpr bool kSerializeHasNoReferences = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

template <typename Second>
using TextPairList = std::vector<TextPair<Second>, LabelledStlAllocator<TextPair<Second>, kLabelTempAlloc>>;

// The pairs of a "map" field, in the order given (writers hand them sorted by key). Readers replace the
// pairs; false when a converting read finds no such field.
template <class TransferFunction, class Second>
bool TransferTextPairs(TransferFunction& transfer, TextPairList<Second>& pairs, const char* name,
                       uint64_t minimumPairSize)
{
    if constexpr (TransferFunction::kIsBuildingTypeTree)
    {
        transfer.BeginField(name, "map", &pairs, kTypeTreeMetaNone);
        transfer.BeginArray("Array", "Array", nullptr, kTypeTreeMetaNone);
        TextPair<Second> pair;
        transfer.Transfer(pair, "data");
        transfer.EndArray();
        transfer.EndField();
        return true;
    }
    else if constexpr (TransferFunction::kIsWriting)
    {
        transfer.WriteArraySize(uint32_t(pairs.size()));
        for (TextPair<Second>& pair : pairs)
            transfer.Transfer(pair, "data");
        return true;
    }
    else if constexpr (TransferFunction::kIsConverting)
    {
        if (transfer.BeginField(name, "map", nullptr, true) == kFieldNotFound)
            return false;
        int32_t count = 0;
        if (transfer.BeginArray(convertingnames::kArray, convertingnames::kArray, &count))
        {
            pairs.clear();
            if (transfer.AcceptStoredCount(count))
            {
                pairs.resize(uint32_t(count));
                for (uint32_t i = 0; i < uint32_t(count) && !transfer.HasFailed(); ++i)
                    transfer.Transfer(pairs[i], convertingnames::kData);
            }
            transfer.EndArray();
        }
        transfer.EndField();
        return true;
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        pairs.clear();
        uint32_t count = transfer.ReadArraySize();
        if (!transfer.AcceptCount(count, minimumPairSize))
            return true;
        pairs.resize(count);
        for (TextPair<Second>& pair : pairs)
            transfer.Transfer(pair, "data");
        return true;
    }
    else
    {
        return false;
    }
}
