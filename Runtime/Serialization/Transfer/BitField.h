#pragma once

// A 32-bit mask of flags (layer masks and the like), serialized as "BitField" version 2 with its bits
// in "m_Bits". Version 1 stored masks whose upper half was implied by bit 5; the converting read
// restores it.

#include "Runtime/Serialization/Transfer/TransferBase.h"

#include <cstdint>

struct BitField
{
    uint32_t m_Bits = 0;

    BitField() = default;
    constexpr explicit BitField(uint32_t bits) : m_Bits(bits) {}

    static const char* GetSerializedTypeName() { return "BitField"; }
    static constexpr bool kSerializeHasNoReferences = true;
    static constexpr uint32_t kBitsMetaFlags = kTypeTreeMetaBitMask | kTypeTreeMetaBasic;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", kBitsMetaFlags);
        if constexpr (TransferFunction::kIsConverting)
        {
            if (transfer.IsVersion(1) && (m_Bits & 0x20) != 0)
                m_Bits |= 0xFFFF0000u;
        }
    }

    bool operator==(const BitField& other) const { return m_Bits == other.m_Bits; }
};
