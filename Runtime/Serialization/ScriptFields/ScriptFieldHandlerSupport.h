#pragma once

// What the handlers of every row share: which visitor an instantiation is for, the readers' rule for a
// field whose own read failed, the readers' rule for replacing a managed array, and where an array
// element's nested data lies. Only the handler sources of this library include it.

#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Serialization/ScriptFields/ScriptFieldRun.h"
#include "Runtime/Serialization/Transfer/ConvertingReader.h"
#include "Runtime/Serialization/Transfer/DirectReader.h"
#include "Runtime/Serialization/Transfer/DirectWriter.h"
#include "Runtime/Serialization/Transfer/ReferenceRemapper.h"
#include "Runtime/Serialization/Transfer/TypeTreeBuilder.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace scriptfieldhandlers
{
template <class V>
constexpr bool kIsTypeTree = std::is_same_v<V, TypeTreeBuilder>;
template <class V>
constexpr bool kIsWriter = std::is_same_v<V, DirectWriter>;
template <class V>
constexpr bool kIsRemapper = std::is_same_v<V, ReferenceRemapper>;
template <class V>
constexpr bool kIsConverter = std::is_same_v<V, ConvertingReader>;
// The direct reader in either byte order.
template <class V>
constexpr bool kIsDirectReader = std::is_same_v<V, DirectReader> || std::is_same_v<V, SwappingDirectReader>;

// 1- and 2-byte kinds align after themselves.
template <typename T>
constexpr bool kIsShortScalar = SerializedScalar<T> && sizeof(T) < 4;
// Elements whose stream form in this byte order is their memory image.
template <typename T>
constexpr bool kIsBlockElement = (SerializedScalar<T> && !std::is_same_v<T, bool>) || SerializedMemoryImage<T>;

// Readers leave a field as it was when its own read failed the reader (a refused count or length).
template <class V>
struct ReadFailureGuard
{
    explicit ReadFailureGuard(V& visitor) : m_Visitor(visitor), m_Before(visitor.HasError()) {}
    bool FailedHere() const { return !m_Before && m_Visitor.HasError(); }
    V& m_Visitor;
    bool m_Before;
};

// Rule of every reader: a stored count that differs from the array's gets a new array of exactly that
// many elements; an equal one keeps the array there (a list its longer backing array).
inline bool EnsureArrayOfCount(ManagedArrayRef& arrayRef, MonoClass* elementClass, int32_t elementSize, uint32_t count)
{
    if (arrayRef.array != nullptr && arrayRef.count == int32_t(count))
        return true;
    MonoArray* array = CreateManagedArray(elementClass, elementSize, count);
    if (array == nullptr)
        return false;
    arrayRef = {array, int32_t(count)};
    return true;
}

inline uint32_t ArrayCount(const ManagedArrayRef& arrayRef)
{
    return arrayRef.array != nullptr && arrayRef.count > 0 ? uint32_t(arrayRef.count) : 0;
}

// Element i's data: a structure in place inside the array, a class object (a null one replaced by a new
// constructed object, stored into the array at once).
inline ScriptDataLocation NestedElementLocation(MonoArray* array, uint32_t index, MonoClass* elementClass,
                                                bool valueType, int32_t elementSize)
{
    if (valueType)
        return {0, array, elementClass, int32_t(offsetof(MonoArray, firstElement)) + int32_t(index) * elementSize};
    auto* element = reinterpret_cast<MonoObject*>(ManagedArrayGetElement(array, int32_t(index)));
    if (element == nullptr)
    {
        element = CreateConstructedFieldObject(elementClass);
        ManagedArraySetElement(array, int32_t(index), element);
    }
    return {1, element, elementClass, -1};
}
} // namespace scriptfieldhandlers
