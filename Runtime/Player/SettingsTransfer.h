#pragma once

// Field forms shared by the player's settings classes: GUIDs, references typed with the name of a
// class this build may not hold, and sorted maps stored as "map" of "pair". Included by their .cpp
// files only.

#include "Runtime/Core/Text/GUID.h"
#include "Runtime/Serialization/Transfer/ConvertingReader.h"

#include <cstdint>

// A GUID as the class "GUID" with four "unsigned int" fields "data[0]" to "data[3]".
struct GUIDField
{
    GUID& guid;

    static const char* GetSerializedTypeName() { return "GUID"; }
    static constexpr bool kSerializeHasNoReferences = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        static const char* const kNames[4] = {"data[0]", "data[1]", "data[2]", "data[3]"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(guid.data[i], kNames[i]);
    }
};

template <class TransferFunction>
void TransferGUID(TransferFunction& transfer, GUID& guid, const char* name)
{
    GUIDField field{guid};
    transfer.Transfer(field, name);
}

// A sorted map's entries as "map" holding "Array" of "data" pairs. Readers replace the entries; the
// caller restores the order. minimumPairSize bounds a stored count by the bytes left. False when a
// converting read finds no such field (the entries are kept).
template <class TransferFunction, class Pair>
bool TransferPairMap(TransferFunction& transfer, dynamic_array<Pair>& pairs, const char* name, uint64_t minimumPairSize)
{
    if constexpr (TransferFunction::kIsBuildingTypeTree)
    {
        transfer.BeginField(name, "map", &pairs, kTypeTreeMetaNone);
        transfer.BeginArray("Array", "Array", nullptr, kTypeTreeMetaNone);
        Pair pair{};
        transfer.Transfer(pair, "data");
        transfer.EndArray();
        transfer.EndField();
    }
    else if constexpr (TransferFunction::kIsWriting)
    {
        transfer.WriteArraySize(pairs.size());
        for (Pair& pair : pairs)
            transfer.Transfer(pair, "data");
    }
    else if constexpr (TransferFunction::kIsConverting)
    {
        if (transfer.BeginField(name, "map", nullptr, true) == kFieldNotFound)
            return false;
        int32_t count = 0;
        if (transfer.BeginArray(convertingnames::kArray, convertingnames::kArray, &count))
        {
            pairs.clear();
            if (transfer.AcceptStoredCount(count) && pairs.resize(uint32_t(count)))
            {
                for (uint32_t i = 0; i < uint32_t(count) && !transfer.HasFailed(); ++i)
                    transfer.Transfer(pairs[i], convertingnames::kData);
            }
            transfer.EndArray();
        }
        transfer.EndField();
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        pairs.clear();
        uint32_t count = transfer.ReadArraySize();
        if (!transfer.AcceptCount(count, minimumPairSize) || !pairs.resize(count))
        {
            pairs.clear();
            return true;
        }
        for (Pair& pair : pairs)
            transfer.Transfer(pair, "data");
    }
    return true;
}

// A list of strings in an STL vector as "vector" of "string", aligned after the list as the stream
// form of arrays is. Readers replace the list.
template <class TransferFunction, class StringVector>
void TransferStringList(TransferFunction& transfer, StringVector& list, const char* name)
{
    if constexpr (TransferFunction::kIsBuildingTypeTree)
    {
        transfer.BeginField(name, "vector", &list, kTypeTreeMetaNone);
        transfer.BeginArray("Array", "Array", nullptr, kTypeTreeMetaNone);
        EngineString element;
        transfer.Transfer(element, "data");
        transfer.EndArray();
        transfer.Align();
        transfer.EndField();
    }
    else if constexpr (TransferFunction::kIsWriting)
    {
        transfer.WriteArraySize(uint32_t(list.size()));
        for (EngineString& element : list)
            transfer.Transfer(element, "data");
        transfer.Align();
    }
    else if constexpr (TransferFunction::kIsConverting)
    {
        if (transfer.BeginField(name, convertingnames::kVector, nullptr, true) == kFieldNotFound)
            return;
        int32_t count = 0;
        if (transfer.BeginArray(convertingnames::kArray, convertingnames::kArray, &count))
        {
            list.clear();
            if (transfer.AcceptStoredCount(count))
            {
                list.resize(uint32_t(count));
                for (uint32_t i = 0; i < uint32_t(count) && !transfer.HasFailed(); ++i)
                    transfer.Transfer(list[i], convertingnames::kData);
            }
            transfer.EndArray();
        }
        transfer.EndField();
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        list.clear();
        uint32_t count = transfer.ReadArraySize();
        // A string takes its four length bytes at least.
        if (!transfer.AcceptCount(count, 4))
            return;
        list.resize(count);
        for (EngineString& element : list)
            transfer.Transfer(element, "data");
        transfer.Align();
    }
}
