#pragma once

// What the value types' Serialize member templates share. The visitors belong to the serialization
// library; these templates only call them, so the math library does not link it.

#include <cstdint>

// The meta flag small value classes (vectors, quaternions, float colours) put on their own node; it
// passes down to their fields like every meta flag.
constexpr uint32_t kCompactValueMetaFlag = 0x200000;

// Fields named after their component, all of one scalar type, in memory order.
template <class TransferFunction, typename T, int N>
void TransferComponents(TransferFunction& transfer, T* components, const char* const (&names)[N])
{
    for (int i = 0; i < N; ++i)
        transfer.Transfer(components[i], names[i]);
}

// The serialized form of a small value class of float components: its type name, kCompactValueMetaFlag
// on its node and one field per component, named as given, starting at the member first. Its stream
// form is its memory image, so arrays of it move as one block.
#define VELTO_SERIALIZE_COMPACT_VALUE(TypeName, first, ...)                                                            \
    static const char* GetSerializedTypeName()                                                                         \
    {                                                                                                                  \
        return TypeName;                                                                                               \
    }                                                                                                                  \
    static constexpr bool kSerializeHasNoReferences = true;                                                            \
    static constexpr bool kSerializeMemoryImage = true;                                                                \
    template <class TransferFunction>                                                                                  \
    void Serialize(TransferFunction& transfer)                                                                         \
    {                                                                                                                  \
        static const char* const kNames[] = {__VA_ARGS__};                                                             \
        transfer.AddMetaFlag(kCompactValueMetaFlag);                                                                   \
        TransferComponents(transfer, &first, kNames);                                                                  \
    }
