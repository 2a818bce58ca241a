#pragma once

// The kinds of field a visitor tells apart at compile time, with their type names and the smallest
// number of bytes one element takes in a stream.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Text/EngineString.h"

#include <concepts>
#include <cstdint>

class Object;
class SharedString;
template <typename T>
class PPtr;

// The primitive types, with the type names a type tree records; the byte size is sizeof.
template <typename T>
struct SerializedScalarName;
#define VELTO_SERIALIZED_SCALAR(Type, Name)                                                                            \
    template <>                                                                                                        \
    struct SerializedScalarName<Type>                                                                                  \
    {                                                                                                                  \
        static constexpr const char* kName = Name;                                                                     \
    };
VELTO_SERIALIZED_SCALAR(bool, "bool")
VELTO_SERIALIZED_SCALAR(char, "char")
VELTO_SERIALIZED_SCALAR(uint8_t, "UInt8")
VELTO_SERIALIZED_SCALAR(int8_t, "SInt8")
VELTO_SERIALIZED_SCALAR(uint16_t, "UInt16")
VELTO_SERIALIZED_SCALAR(int16_t, "SInt16")
VELTO_SERIALIZED_SCALAR(int32_t, "int")
VELTO_SERIALIZED_SCALAR(uint32_t, "unsigned int")
VELTO_SERIALIZED_SCALAR(float, "float")
VELTO_SERIALIZED_SCALAR(int64_t, "SInt64")
VELTO_SERIALIZED_SCALAR(uint64_t, "UInt64")
VELTO_SERIALIZED_SCALAR(double, "double")
#undef VELTO_SERIALIZED_SCALAR

template <typename T>
concept SerializedScalar = requires
{
    SerializedScalarName<T>::kName;
};

// One byte each, moved as a block by every visitor.
template <typename T>
concept SerializedByte = SerializedScalar<T> && sizeof(T) == 1 && !std::same_as<T, bool>;

// A class that describes its own fields.
template <typename T>
concept SerializedClass = requires(T& value)
{
    {
        T::GetSerializedTypeName()
        } -> std::convertible_to<const char*>;
};

// An engine object held by pointer, transferred through its instance id.
template <typename T>
concept SerializedObjectPointer = std::derived_from<T, Object>;

// A class without references: the remapper does not walk it, nor arrays of it. Classes opt in.
template <typename T>
concept SerializedPlainValue = SerializedScalar<T> || requires
{
    T::kSerializeHasNoReferences;
};

// A class whose stream form is its memory image (floats in memory order, no padding): the direct
// visitors move arrays of it as one block in this machine's byte order. Classes opt in.
template <typename T>
concept SerializedMemoryImage = requires
{
    requires T::kSerializeMemoryImage;
};

// At least one byte per element, so that a damaged count cannot demand more memory than the stream holds.
template <typename T>
constexpr uint64_t MinimumStoredSize()
{
    if constexpr (SerializedScalar<T> || SerializedMemoryImage<T>)
        return sizeof(T);
    else if constexpr (std::same_as<T, EngineString> || std::same_as<T, SharedString>)
        return 4;
    else
        return 1;
}

// The data of a field kept outside the serialized object, in a resource file beside it.
struct StreamingInfo
{
    uint32_t offset = 0;
    uint32_t size = 0;
    EngineString path;
};

// Typeless byte payloads: count, bytes, Align, the bytes without type-tree nodes of their own.
template <class TransferFunction>
void TransferTypelessBytes(TransferFunction& transfer, dynamic_array<uint8_t>& bytes, const char* name,
                           uint32_t metaFlags = 0)
{
    uint32_t count = bytes.size();
    transfer.TypelessData(&count, name, metaFlags);
    if constexpr (TransferFunction::kIsReading)
    {
        if (bytes.capacity() == 0)
            bytes.SetLabel(transfer.GetMemoryLabel());
        if (!bytes.resize_uninitialized(count))
        {
            bytes.clear();
            transfer.ReadTypelessData(count, nullptr);
            return;
        }
        transfer.ReadTypelessData(count, bytes.data());
    }
    else if constexpr (TransferFunction::kIsWriting)
    {
        transfer.WriteTypelessData(count, bytes.data());
    }
}
