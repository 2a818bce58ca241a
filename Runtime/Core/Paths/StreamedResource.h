#pragma once

// The serialized reference by which an asset points at bulk data kept in a separate file: the path of
// the file, and the offset and size of the data in it. Audio and video clips hold one. A plain value,
// not an engine object.
//
// Serialize is one member template compiled for every transfer visitor. The stored form is the path as
// a string (count, characters, padding to 4), then the offset and the size as 64-bit values, in the
// stream's byte order. The path is a stored text: whoever opens it must confine it to the data folder
// and its mounts and check offset + size against the file's size.

#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>

struct StreamedResource
{
    EngineString m_Source;
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;

    // Paths compare by text alone, whatever their labels.
    bool operator==(const StreamedResource& other) const
    {
        return m_Source == other.m_Source && m_Offset == other.m_Offset && m_Size == other.m_Size;
    }
    bool operator!=(const StreamedResource& other) const { return !(*this == other); }

    static const char* GetSerializedTypeName() { return "StreamedResource"; }
    // Holds no object references: the reference remapper skips it.
    static constexpr bool kSerializeHasNoReferences = true;

    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        // Meta flag 1: basic fields.
        constexpr uint32_t kBasicField = 1;
        transfer.Transfer(m_Source, "m_Source", kBasicField);
        transfer.Transfer(m_Offset, "m_Offset", kBasicField);
        transfer.Transfer(m_Size, "m_Size", kBasicField);
    }
};
