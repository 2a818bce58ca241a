#pragma once

// What every transfer visitor shares. A persistent class writes its fields once, in a member template
//
//     template <class TransferFunction> void Serialize(TransferFunction& transfer);
//
// and that one text is compiled for each visitor (type-tree builder, direct reader, byte-swapping
// reader, writer, reference remapper, converting reader). Visitors are not virtual: each scalar costs an
// inline compare and copy. A visitor lives on the stack for one call and is never shared.
//
// The field forms a Serialize function may use, on every visitor:
//   Transfer(value, name, metaFlags)       scalars, strings, dynamic_arrays, PPtrs, object pointers and
//                                          classes with Serialize and GetSerializedTypeName
//   Align()                                after arrays, strings, typeless data and short fields
//   TypelessData(&count, name, metaFlags)  then ReadTypelessData / WriteTypelessData (TransferTypelessBytes)
//   TransferStreamingInfo(metaFlags, name, record)
//   SetVersion(v), AddMetaFlag(m)          at the top of a class's Serialize
//   IsCurrentVersion, IsVersion, IsOldVersion, DidReadLastField    answered by the converting reader

#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Math/ValueSerialization.h"
#include "Runtime/Serialization/TypeTrees/TypeTree.h"

#include <cstdint>

// The word of transfer options a visitor is made with; fixed for its life. Bits not listed are passed
// through untouched.
enum SerializeFlags : uint32_t
{
    // A PPtr travels as (file id, path id) through the object store, else as the raw instance id.
    kSerializePersistentReferences = 0x1,
    // Type-tree builder only: nodes with meta flag kTypeTreeIgnoreIndex get index -1.
    kSerializeIgnoreIndexedNodes = 0x20,
    kSerializeForInstantiation = 0x80,
    kSerializeFromAssetFile = 0x100,
    kSerializeSwapByteOrder = 0x200,
    kSerializeBuildForComparison = 0x2000,
    // Leave out the owning-object reference of a component (copies and instantiation).
    kSerializeWithoutOwnerReference = 0x4000,
    // Direct object pointers are resolved with loading.
    kSerializeLoadImmediately = 0x800000,
    kSerializeBuiltinResource = 0x1000000,
    kSerializeLeaveOutOptionalData = 0x2000000,
};

// Meta flags chosen by Serialize functions; visitors only carry them (the interpreted ones are in
// TypeTreeMetaFlags).
constexpr uint32_t kTypeTreeMetaNone = 0;
// On names, the parts of references and string arrays.
constexpr uint32_t kTypeTreeMetaBasic = 0x1;
constexpr uint32_t kTypeTreeMetaToggle = 0x100;
// Small value classes (vectors, quaternions, float colours).
constexpr uint32_t kTypeTreeMetaCompactValue = kCompactValueMetaFlag;
constexpr uint32_t kTypeTreeMetaBitMask = 0x400000;
constexpr uint32_t kTypeTreeMetaTextData = 0x4000000;
// A component's game object.
constexpr uint32_t kTypeTreeMetaOwnerReference = kTypeTreeHierarchyReference | kTypeTreeMetaBasic;

// The visitor header: flags, userData, memoryLabel, in this order, at the start of every visitor.
class TransferBase
{
public:
    // What a Serialize function may ask at compile time to choose the code of one visitor kind.
    static constexpr bool kIsReading = false;
    static constexpr bool kIsWriting = false;
    static constexpr bool kIsBuildingTypeTree = false;
    static constexpr bool kIsRemapping = false;
    static constexpr bool kIsSwapping = false;
    static constexpr bool kIsConverting = false;

    TransferBase(uint32_t flags, MemoryLabel label) : m_Flags(flags), m_UserData(0), m_MemoryLabel(label) {}

    uint32_t GetFlags() const { return m_Flags; }
    bool IsFlagSet(uint32_t flag) const { return (m_Flags & flag) != 0; }
    uint32_t GetUserData() const { return m_UserData; }
    void SetUserData(uint32_t userData) { m_UserData = userData; }
    // The label under which Serialize functions allocate while reading.
    MemoryLabel GetMemoryLabel() const { return m_MemoryLabel; }

    // The defaults of the operations only some visitors act on.
    void SetVersion(int32_t) {}
    void AddMetaFlag(uint32_t) {}
    void PushMetaFlags(uint32_t) {}
    void PopMetaFlags() {}
    bool IsCurrentVersion() const { return true; }
    bool IsVersion(int32_t) const { return false; }
    bool IsOldVersion(int32_t) const { return false; }
    bool DidReadLastField() const { return true; }

protected:
    uint32_t m_Flags;
    uint32_t m_UserData;
    MemoryLabel m_MemoryLabel;
};
static_assert(sizeof(TransferBase) == 12, "the visitor header is three words");
