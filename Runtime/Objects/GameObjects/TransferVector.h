#pragma once

// The standard "vector" transfer for elements that are not plain bytes (strings, records with strings), which
// the visitors' own array transfer does not hold. A stored count goes through each reader's bound on the
// bytes left: a refused count fails the reader and leaves the elements empty. Reading answers whether
// the stored data held the field.

#include "Runtime/Serialization/Transfer/SerializeEntryPoints.h"

#include <cstdint>

template <class TransferFunction, class Vector>
bool TransferVector(TransferFunction& transfer, Vector& elements, const char* name, uint64_t minimumElementSize)
{
    using Element = typename Vector::value_type;
    if constexpr (TransferFunction::kIsBuildingTypeTree)
    {
        transfer.BeginField(name, "vector", &elements, kTypeTreeMetaNone);
        transfer.BeginArray("Array", "Array", nullptr, kTypeTreeMetaNone);
        Element element = Element();
        transfer.Transfer(element, "data");
        transfer.EndArray();
        transfer.Align();
        transfer.EndField();
        return true;
    }
    else if constexpr (TransferFunction::kIsWriting)
    {
        transfer.WriteArraySize(uint32_t(elements.size()));
        for (Element& element : elements)
            transfer.Transfer(element, "data");
        transfer.Align();
        return true;
    }
    else if constexpr (TransferFunction::kIsConverting)
    {
        if (transfer.BeginField(name, convertingnames::kVector, nullptr, true) == kFieldNotFound)
            return false;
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
        return true;
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        uint32_t count = transfer.ReadArraySize();
        if (!transfer.AcceptCount(count, minimumElementSize))
            return true;
        elements.resize(count);
        for (Element& element : elements)
            transfer.Transfer(element, "data");
        transfer.Align();
        return true;
    }
    else
    {
        // The elements hold no references: the remapper visits nothing.
        return false;
    }
}
