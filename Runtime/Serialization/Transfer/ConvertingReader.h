#pragma once

// The reading visitor for objects whose bytes were laid out by a stored type tree that differs from the
// one this build's Serialize functions describe. It walks the stored tree beside Serialize: each field
// the code asks for is looked up by name among the stored children of the open field (forward from the
// last match, then from the first child with the registered renames), so fields may come in any order,
// stored fields nobody asks for are stepped over, and missing fields are not read. Every stream
// position comes from the stored tree; a differing primitive type is handed to a registered converter.
//
// Damaged trees and counts cannot make it walk past the object: a walk that would leave the object's
// bytes, a negative count or a byte size below -1 logs the corrupted-file message once and fails the
// reader, after which no field is found.
//
// A value class stored exactly as this build lays it out (the root included) is read in one piece by
// a direct reader over this reader's cache. Only a whole layout is read so: the direct reader checks
// each count as it comes and stops, taking nothing more, where a count or read would leave the object;
// the class is then read field by field, which meets the damage as it always does (the fields after it
// are left alone). Byte-swapped and very large objects are checked by a look ahead over their counts
// first. What that needs is decided once per stored node and kept in the tree's node facts: the verdict
// per class and flags, and the node's look-ahead steps; a change of the tree drops both.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Core/Text/CommonStringTable.h"
#include "Runtime/Core/Text/SharedString.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/Streams/BlockCacheReader.h"
#include "Runtime/Serialization/Transfer/DirectReader.h"
#include "Runtime/Serialization/Transfer/SerializeTraits.h"
#include "Runtime/Serialization/Transfer/SerializedReferences.h"
#include "Runtime/Serialization/Transfer/TransferBase.h"
#include "Runtime/Serialization/Transfer/TypeConversionRegistry.h"
#include "Runtime/Serialization/Transfer/TypeTreeBuilder.h"
#include "Runtime/Serialization/TypeTrees/FieldRenameRegistry.h"
#include "Runtime/Serialization/TypeTrees/TypeTree.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

struct FieldStackEntry
{
    TypeTreeIterator storedNode;
    // The type name the code gave; the key of the rename lookups of the field's children.
    const char* expectedTypeName;
    uint64_t position;
    int32_t version;
    uint64_t childCursorPosition;
    // Where the next child search starts.
    TypeTreeIterator childCursor;
};

static_assert(std::is_trivially_copyable_v<FieldStackEntry> && std::is_trivially_destructible_v<FieldStackEntry>);

struct ArrayPosition
{
    int32_t elementIndex;
    // The position of element cachedIndex, the last one located by walking.
    int64_t cachedPosition;
    int32_t cachedIndex;
};

// The reader's stacks of trivially copyable entries: kInline of them in place (a reader per object
// constructs and destroys them for a few entries), more on the heap under the temporary label.
template <typename T, uint32_t kInline>
class ReaderStack
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    ReaderStack() : m_Data(reinterpret_cast<T*>(m_Inline)) {}
    ~ReaderStack()
    {
        if (m_Data != reinterpret_cast<T*>(m_Inline))
            FreeWithLabel(m_Data, kLabelTempAlloc);
    }
    ReaderStack(const ReaderStack&) = delete;
    ReaderStack& operator=(const ReaderStack&) = delete;

    // False, with nothing pushed, when more room cannot be had.
    bool push_back(const T& entry)
    {
        if (m_Size == m_Capacity && !Grow())
            return false;
        m_Data[m_Size++] = entry;
        return true;
    }
    void pop_back() { --m_Size; }
    T& back() { return m_Data[m_Size - 1]; }
    bool empty() const { return m_Size == 0; }
    uint32_t size() const { return m_Size; }
    void clear() { m_Size = 0; }

private:
    [[gnu::noinline]] bool Grow()
    {
        if (m_Capacity > UINT32_MAX / 2 / sizeof(T))
            return false;
        T* grown = static_cast<T*>(MallocWithLabel(m_Capacity * 2 * sizeof(T), alignof(T), kLabelTempAlloc,
                                                   kAllocateOptionCallerHandlesFailure));
        if (grown == nullptr)
            return false;
        std::memcpy(static_cast<void*>(grown), m_Data, m_Size * sizeof(T));
        if (m_Data != reinterpret_cast<T*>(m_Inline))
            FreeWithLabel(m_Data, kLabelTempAlloc);
        m_Data = grown;
        m_Capacity *= 2;
        return true;
    }

    T* m_Data;
    uint32_t m_Size = 0;
    uint32_t m_Capacity = kInline;
    // Raw storage: entries are written before they are read.
    alignas(T) unsigned char m_Inline[kInline * sizeof(T)];
};

// The results of BeginField.
enum ConvertingFieldResult : int32_t
{
    kFieldNotFound = 0,
    // Found with another stored type name: the converter slot holds the converter, or null.
    kFieldTypeMismatch = -1,
    // Found; variable-sized or aligned: read through its children.
    kFieldFoundVariable = 1,
    // Found; fixed size without alignment: may be read in one piece at the current position.
    kFieldFoundFixed = 2,
};

// Names from the common table compare by pointer; any other name by text.
inline bool StoredNamesEqual(const char* a, const char* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || (IsInCommonStringTable(a) && IsInCommonStringTable(b)))
        return false;
    // Field names are short and mostly differ early: a plain loop beats a library call here.
    while (*a != '\0' && *a == *b)
    {
        ++a;
        ++b;
    }
    return *a == *b;
}

// A variable node's size is found by walking it.
inline bool IsVariableStoredNode(const TypeTreeNode& node)
{
    return node.byteSize == -1 || (node.metaFlag & kTypeTreeAnyChildAligns) != 0;
}

// Irregular array elements (variable, or padded after each one) are located by walking.
inline bool IsIrregularStoredNode(const TypeTreeNode& node)
{
    return IsVariableStoredNode(node) || (node.metaFlag & kTypeTreeAlignBytes) != 0;
}

// The names the reader itself asks for, as the common table's own copies: they compare by pointer.
namespace convertingnames
{
inline const char* const kArray = FindCommonString("Array");
inline const char* const kBase = FindCommonString("Base");
inline const char* const kData = FindCommonString("data");
inline const char* const kSize = FindCommonString("size");
inline const char* const kInt = FindCommonString("int");
inline const char* const kVector = FindCommonString("vector");
inline const char* const kString = FindCommonString("string");
inline const char* const kTypelessData = FindCommonString("TypelessData");
} // namespace convertingnames

// The type name of a scalar as the common table's own copy, so that it compares with stored names by
// pointer.
template <typename T>
inline const char* CommonScalarTypeName()
{
    static const char* const name = FindCommonString(SerializedScalarName<T>::kName);
    return name;
}

// A number of its own for each class and flags under which readers compare the class's layout with
// stored trees; never 0.
uint32_t NextOwnLayoutKey();

// The key of T under flags. Serialize functions may lay fields out by the flags, so a verdict kept for
// one set of flags says nothing of another: a class read under other flags than last time gets a new key
// (verdicts under the old one are decided again when those flags come back).
template <typename T>
uint32_t OwnLayoutKey(uint32_t flags)
{
    // The flags in the high half, the key in the low one.
    alignas(8) static uint64_t s_Last = 0;
    std::atomic_ref<uint64_t> last(s_Last);
    uint64_t known = last.load(std::memory_order_relaxed);
    if (uint32_t(known) != 0 && uint32_t(known >> 32) == flags)
        return uint32_t(known);
    uint32_t key = NextOwnLayoutKey();
    last.store((uint64_t(flags) << 32) | key, std::memory_order_relaxed);
    return key;
}

// The direct reader of the converting reader's one-piece reads. While its cache stops at the end (see
// BlockCacheReader::SetStopAtEnd, the object's end then), it checks each count against the bytes left
// just before the count is used, and at a count that cannot fit, or a read or skip that would pass the
// end, it stops: from there on it reads and changes nothing, and the caller reads the object field by
// field instead. Otherwise it reads as DirectReader does.
class BoundedDirectReader : public DirectReaderCommon<BoundedDirectReader, false>
{
    using Common = DirectReaderCommon<BoundedDirectReader, false>;

public:
    explicit BoundedDirectReader(uint32_t flags = 0, MemoryLabel label = kLabelDefault) : Common(flags, label) {}

    using Common::Transfer;
    template <typename T>
    void Transfer(T& data, const char* name = nullptr, uint32_t metaFlags = 0)
    {
        if constexpr (std::same_as<T, bool>)
        {
            uint8_t byte = 0;
            m_Cache.ReadValue(byte);
            if (!m_Cache.HasStopped())
                data = byte != 0;
        }
        else
        {
            Common::Transfer(data, name, metaFlags);
        }
    }
    void Transfer(SharedString& data, const char* = nullptr, uint32_t = 0)
    {
        EngineString text(kLabelTempAlloc);
        Common::Transfer(text);
        if (!m_Cache.HasStopped())
            AssignText(data, text);
    }
    template <typename T>
    void Transfer(PPtr<T>& data, const char* = nullptr, uint32_t = 0)
    {
        InstanceID id = ReadReference();
        if (!m_Cache.HasStopped())
            data.SetInstanceID(id);
    }
    template <SerializedObjectPointer T>
    void Transfer(T*& data, const char* = nullptr, uint32_t = 0)
    {
        InstanceID id = ReadReference();
        if (!m_Cache.HasStopped())
            data = static_cast<T*>(FindReferencedObject(id, T::s_Type, IsFlagSet(kSerializeLoadImmediately)));
    }

    // While stopping at the end: true when count elements of at least minimumSize bytes each fit in the
    // bytes left after the count, otherwise false with the reader stopped. Else as DirectReader's.
    bool AcceptCount(uint32_t count, uint64_t minimumSize)
    {
        // A reader stopped before the count reads it as 0.
        if (count == 0)
            return !m_Cache.HasStopped();
        if (!m_Cache.IsStoppingAtEnd())
            return Common::AcceptCount(count, minimumSize);
        // The count was read inside the object, whose end is below 2^30: a count of 2^31 or more (a
        // negative one) is refused with the rest.
        uint32_t left = m_Cache.GetReadableEnd() - m_Cache.GetPosition();
        if (uint64_t(count) * std::max<uint64_t>(minimumSize, 1) <= left)
            return true;
        m_Cache.Stop();
        return false;
    }
};

class ConvertingReader : public TransferBase
{
public:
    static constexpr bool kIsReading = true;
    static constexpr bool kIsConverting = true;

    // Inline, as Init: a reader per object sets most members twice, and the compiler drops the first.
    ConvertingReader() : TransferBase(0, kLabelDefault) {}
    ~ConvertingReader() = default;
    ConvertingReader(const ConvertingReader&) = delete;
    ConvertingReader& operator=(const ConvertingReader&) = delete;

    // The caller then opens GetCache() on the stream at basePosition for size bytes. Inline: 64-bit
    // arguments passed through the stack in halves and loaded whole stall the load.
    void Init(TypeTreeIterator storedRoot, uint64_t basePosition, uint64_t size, uint32_t flags,
              MemoryLabel memoryLabel)
    {
        // The direct reader reads with this reader's flags and label (its user data is set before each
        // read).
        static_cast<TransferBase&>(m_Direct) = TransferBase(flags, memoryLabel);
        m_OldBaseType = storedRoot;
        m_BasePosition = basePosition;
        m_Size = size;
        uint64_t end = basePosition + size;
        m_NarrowEnd = end >= 4 && end < kLookAheadLimit ? uint32_t(end) : 0;
        m_BoundedEnd = (flags & kSerializeSwapByteOrder) == 0 ? m_NarrowEnd : 0;
        m_Flags = flags;
        m_UserData = 0;
        m_MemoryLabel = memoryLabel;
        m_FieldStack.clear();
        m_ArrayStack.clear();
        m_Current = nullptr;
        m_CurrentArray = nullptr;
        m_DidReadLastField = false;
        m_Failed = false;
        m_Renames = nullptr;
        m_WalkedNodeCount = 0;
    }
    BlockCacheReader& GetCache() { return Cache(); }

    bool IsSwapping() const { return (m_Flags & kSerializeSwapByteOrder) != 0; }
    bool HasError() const { return m_Failed || Cache().HasError(); }

    // For every result but kFieldNotFound an entry is pushed and the caller calls EndField.
    int32_t BeginField(const char* name, const char* expectedTypeName, TypeConverter* converterOut,
                       bool allowTypeMismatch)
    {
        if (converterOut != nullptr)
            *converterOut = nullptr;
        m_DidReadLastField = false;
        TypeTreeIterator child;
        uint64_t position = 0;
        if (FindAtCursor(name, expectedTypeName, allowTypeMismatch, child, position))
        {
            Push(child, expectedTypeName, position);
            return IsIrregularStoredNode(child.GetNode()) ? kFieldFoundVariable : kFieldFoundFixed;
        }
        return BeginFieldSearching(name, expectedTypeName, converterOut, allowTypeMismatch);
    }
    void EndField()
    {
        m_FieldStack.pop_back();
        m_Current = m_FieldStack.empty() ? nullptr : &m_FieldStack.back();
        m_DidReadLastField = true;
    }

    // False (nothing pushed) when the stored field is absent; otherwise the count is read (it keeps the
    // caller's value when the stored "size" is absent) and EndArray must follow.
    bool BeginArray(const char* name, const char* typeName, int32_t* count);
    void ReadArraySize(int32_t* count);
    void EndArray();

    void SetVersion(int32_t version);
    void SetCurrentTypeName(const char* typeName);
    bool IsCurrentVersion() const;
    bool IsVersion(int32_t version) const;
    bool IsOldVersion(int32_t version) const;
    bool DidReadLastField() const { return m_DidReadLastField; }

    void ReadBytes(void* destination, uint32_t count);

    // count bytes of the open field's stored value at its position, byte-reversed under the swap flag.
    void ReadCurrentValue(void* destination, uint32_t count) { ReadValueAt(m_Current->position, destination, count); }
    // The same at position.
    void ReadValueAt(uint64_t position, void* destination, uint32_t count)
    {
        Cache().Seek(position > UINT32_MAX ? UINT32_MAX : uint32_t(position));
        // The cache's inline reads for the scalar widths; anything else through its checked path.
        switch (count)
        {
        case 1:
            ReadWord<uint8_t>(destination);
            return;
        case 2:
            ReadWord<uint16_t>(destination);
            break;
        case 4:
            ReadWord<uint32_t>(destination);
            break;
        case 8:
            ReadWord<uint64_t>(destination);
            break;
        default:
            Cache().Read(destination, count);
            break;
        }
        if (IsSwapping())
            ReverseStoredBytes(static_cast<uint8_t*>(destination), count);
    }
    // Moves the open field to the array element at position, as locating element elementIndex would: a
    // direct read of fixed-size elements places each one this way.
    void SetDirectElementPosition(uint64_t position);

    // A count read by the open array: false (reader failed, logged) when that many stored elements, of
    // one byte at least or of their fixed stored size, cannot fit in what is left of the object.
    bool AcceptStoredCount(int64_t count);

    FieldStackEntry* GetCurrent() { return m_Current; }
    const FieldStackEntry* GetCurrent() const { return m_Current; }
    ArrayPosition* GetCurrentArray() { return m_CurrentArray; }
    uint32_t GetFieldDepth() const { return m_FieldStack.size(); }
    uint32_t GetArrayDepth() const { return m_ArrayStack.size(); }
    uint64_t GetEndPosition() const { return m_BasePosition + m_Size; }
    bool HasFailed() const { return m_Failed; }
    // How many stored nodes were stepped over; lets callers see how much searching their reads cost.
    uint64_t GetWalkedNodeCount() const { return m_WalkedNodeCount; }

    // A per-reader rename registry consulted before the process-wide one; no caller installs one yet.
    void SetRenameRegistry(const FieldRenameRegistry* renames) { m_Renames = renames; }

    // The field forms of Serialize functions.
    template <typename T>
    void Transfer(T& data, const char* name, uint32_t = 0)
    {
        if constexpr (SerializedScalar<T>)
        {
            TransferScalar(data, name);
        }
        else if (m_Current == nullptr)
        {
            TransferRoot(data, name);
        }
        else
        {
            if (BeginField(name, T::GetSerializedTypeName(), nullptr, true) == kFieldNotFound)
                return;
            if (!ReadOwnLayoutDirectly(data))
                data.Serialize(*this);
            EndField();
        }
    }
    template <typename T>
    void Transfer(dynamic_array<T>& data, const char* name, uint32_t = 0)
    {
        if (BeginField(name, convertingnames::kVector, nullptr, true) == kFieldNotFound)
            return;
        TransferArray(data);
        EndField();
    }
    void Transfer(EngineString& data, const char* name, uint32_t = 0);
    void Transfer(SharedString& data, const char* name, uint32_t = 0);
    template <typename T>
    void Transfer(PPtr<T>& data, const char* name, uint32_t = 0)
    {
        InstanceID id = 0;
        if (TransferReference(name, id))
            data.SetInstanceID(id);
    }
    template <SerializedObjectPointer T>
    void Transfer(T*& data, const char* name, uint32_t = 0)
    {
        InstanceID id = 0;
        if (TransferReference(name, id))
            data = static_cast<T*>(FindReferencedObject(id, T::s_Type, IsFlagSet(kSerializeLoadImmediately)));
    }

    // A scalar looked up by name: read in place when the stored type matches, through the registered
    // converter when it differs, left unchanged when absent or without a converter.
    template <typename T>
    void TransferScalar(T& data, const char* name)
    {
        // A field of this type at the child cursor is read without opening it: nothing can look at the
        // entry BeginField would push before EndField pops it again.
        m_DidReadLastField = false;
        TypeTreeIterator child;
        uint64_t position = 0;
        if (FindAtCursorInline(name, CommonScalarTypeName<T>(), false, child, position))
        {
            ReadScalarAt(position, data);
            m_DidReadLastField = true;
            return;
        }
        TypeConverter converter = nullptr;
        int32_t result = BeginField(name, CommonScalarTypeName<T>(), &converter, false);
        if (result == kFieldNotFound)
            return;
        if (result == kFieldTypeMismatch)
        {
            if (converter != nullptr)
                converter(&data, *this);
        }
        else
        {
            ReadCurrentScalar(data);
        }
        EndField();
    }

    // The "Array" of the open container field: count, resize, elements. Fixed-size elements of the
    // expected type are located by multiplication (scalars in this byte order as one block); the rest
    // are found one by one.
    template <typename T>
    void TransferArray(dynamic_array<T>& data)
    {
        TransferContainer(data,
                          [&](uint32_t count) -> T*
                          {
                              if (data.capacity() == 0)
                                  data.SetLabel(m_MemoryLabel);
                              return data.resize(count) ? data.data() : nullptr;
                          });
    }

    void Align() {}
    // The stored count of a typeless payload, the cache left at its first byte; 0 when it is absent.
    void TypelessData(uint32_t* count, const char* name, uint32_t = 0);
    void ReadTypelessData(uint32_t count, void* destination) { ReadBytes(destination, count); }
    void TransferStreamingInfo(uint32_t metaFlags, const char* name, StreamingInfo& record);

private:
    template <typename Word>
    void ReadWord(void* destination)
    {
        Word word;
        Cache().ReadValue(word);
        std::memcpy(destination, &word, sizeof(Word));
    }
    static void ReverseStoredBytes(uint8_t* bytes, uint32_t count);

    template <typename T>
    void ReadCurrentScalar(T& data)
    {
        ReadScalarAt(m_Current->position, data);
    }
    template <typename T>
    void ReadScalarAt(uint64_t position, T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            uint8_t byte = 0;
            ReadValueAt(position, &byte, 1);
            data = byte != 0;
        }
        else
        {
            ReadValueAt(position, &data, sizeof(T));
        }
    }

    // The inline part of BeginField, the common case: a field of the expected type at the child cursor
    // or, outside arrays, right after a fixed-size one there (fields asked for in stored order). On
    // success the parent's cursor is moved to it; everything else takes the searching path, which
    // starts over from the cursor.
    bool FindAtCursor(const char* name, const char* expectedTypeName, bool allowTypeMismatch, TypeTreeIterator& found,
                      uint64_t& foundPosition)
    {
        return FindAtCursorInline(name, expectedTypeName, allowTypeMismatch, found, foundPosition);
    }
    // The same, inlined where every field pays for the call: the scalar reads.
    [[gnu::always_inline]] bool FindAtCursorInline(const char* name, const char* expectedTypeName,
                                                   bool allowTypeMismatch, TypeTreeIterator& found,
                                                   uint64_t& foundPosition)
    {
        if (m_Current == nullptr || m_Failed)
            return false;
        FieldStackEntry& parent = *m_Current;
        TypeTreeIterator child = parent.childCursor;
        if (!child)
            return false;
        const bool inArray = parent.storedNode.GetNode().isArray != 0;
        // In an array only its first child, the count, is not an element.
        if (inArray && child.Index() != parent.storedNode.Index() + 1)
            return false;
        uint64_t position = parent.childCursorPosition;
        if (const TypeTreeNodeFacts* facts = child.Tree()->NodeFacts())
        {
            const TypeTreeNodeFacts& here = facts[child.Index()];
            // Fields asked for in stored order are mostly the one after the cursor: when that one is
            // named otherwise than the cursor's, finding the name there also tells the cursor's apart.
            if (!inArray && here.nextNameDiffers && StoredNamesEqual(facts[here.nextSibling].name, name))
            {
                TypeTreeIterator next(child.Tree(), here.nextSibling);
                if (next.GetNode().byteSize < -1 ||
                    !(allowTypeMismatch || StoredNamesEqual(facts[here.nextSibling].typeName, expectedTypeName)))
                    return false;
                const TypeTreeNode& passed = child.GetNode();
                if (passed.byteSize >= 0 && !IsVariableStoredNode(passed))
                {
                    position += uint64_t(passed.byteSize);
                    if ((passed.metaFlag & kTypeTreeAlignBytes) != 0)
                        position = (position + 3) & ~uint64_t(3);
                    if (position > GetEndPosition())
                        return false;
                    ++m_WalkedNodeCount;
                }
                else if (!Walk(child, position))
                {
                    // Failed: the searching path finds nothing from here on.
                    return false;
                }
                child = next;
            }
            else if (!StoredNamesEqual(here.name, name) ||
                     !(allowTypeMismatch || StoredNamesEqual(here.typeName, expectedTypeName)) ||
                     child.GetNode().byteSize < -1)
            {
                return false;
            }
            parent.childCursor = child;
            parent.childCursorPosition = position;
            found = child;
            foundPosition = position;
            return true;
        }
        if (!StoredNamesEqual(child.Name(), name))
        {
            const TypeTreeNode& passed = child.GetNode();
            if (passed.byteSize < 0 || IsVariableStoredNode(passed) || inArray)
                return false;
            TypeTreeIterator next = child.NextSibling();
            if (!next || !StoredNamesEqual(next.Name(), name))
                return false;
            position += uint64_t(passed.byteSize);
            if ((passed.metaFlag & kTypeTreeAlignBytes) != 0)
                position = (position + 3) & ~uint64_t(3);
            if (position > GetEndPosition())
                return false;
            child = next;
        }
        if (child.GetNode().byteSize < -1 ||
            !(allowTypeMismatch || StoredNamesEqual(child.TypeName(), expectedTypeName)))
            return false;
        if (child.Index() != parent.childCursor.Index())
            ++m_WalkedNodeCount;
        parent.childCursor = child;
        parent.childCursorPosition = position;
        found = child;
        foundPosition = position;
        return true;
    }

    template <typename T>
    void TransferElements(T* elements, uint32_t count)
    {
        constexpr bool kScalar = SerializedScalar<T>;
        if constexpr (!kScalar && !SerializedClass<T>)
        {
            // References and the like: each element is found and read as a field of its own.
            for (uint32_t i = 0; i < count && !m_Failed; ++i)
                Transfer(elements[i], convertingnames::kData);
        }
        else
        {
            TransferLocatedElements(elements, count);
        }
    }

    template <typename T>
    void TransferLocatedElements(T* elements, uint32_t count)
    {
        constexpr bool kScalar = SerializedScalar<T>;
        const char* elementType;
        if constexpr (kScalar)
            elementType = CommonScalarTypeName<T>();
        else
            elementType = T::GetSerializedTypeName();
        TypeConverter converter = nullptr;
        int32_t result = BeginField(convertingnames::kData, elementType, &converter, !kScalar);
        if (result == kFieldNotFound)
            return; // every element keeps what the resize gave it
        m_CurrentArray->elementIndex = 0;
        const TypeTreeNode& stored = m_Current->storedNode.GetNode();
        uint64_t first = m_Current->position;
        uint64_t stride = uint64_t(stored.byteSize);
        if (result == kFieldFoundFixed)
        {
            bool oneBlock = false;
            if constexpr (kScalar && !std::is_same_v<T, bool>)
            {
                // Single bytes need no reversing: strings are one block under either byte order.
                oneBlock = (!IsSwapping() || sizeof(T) == 1) && stride == sizeof(T);
            }
            else if constexpr (SerializedMemoryImage<T>)
            {
                // Value classes stored exactly as this build lays them out are their memory image.
                oneBlock = !IsSwapping() && stride == sizeof(T) && StoredElementMatches<T>(m_Current->storedNode);
            }
            {
                if (oneBlock)
                {
                    SeekTo(first);
                    Cache().ReadDirect(elements, count * uint32_t(sizeof(T)));
                    m_CurrentArray->elementIndex = int32_t(count);
                    EndField();
                    return;
                }
            }
            for (uint32_t i = 0; i < count; ++i)
            {
                SetDirectElementPosition(first + uint64_t(i) * stride);
                if constexpr (kScalar)
                    ReadCurrentScalar(elements[i]);
                else
                    elements[i].Serialize(*this);
            }
            EndField();
            return;
        }
        if constexpr (kScalar)
        {
            // Stored elements of another fixed-size type: one converter lookup, positions by multiplication.
            bool fixedStride =
                stored.byteSize >= 0 && (stored.metaFlag & (kTypeTreeAlignBytes | kTypeTreeAnyChildAligns)) == 0;
            if (result == kFieldTypeMismatch && (converter == nullptr || fixedStride))
            {
                for (uint32_t i = 0; converter != nullptr && i < count; ++i)
                {
                    SetDirectElementPosition(first + uint64_t(i) * stride);
                    converter(&elements[i], *this);
                }
                EndField();
                return;
            }
        }
        EndField();
        for (uint32_t i = 0; i < count && !m_Failed; ++i)
            Transfer(elements[i], convertingnames::kData);
    }

    // resize(count) gives the container's elements, or null when they cannot be had. A refused count or a
    // failed resize fails the reader and leaves the container empty.
    template <typename Container, typename Resize>
    void TransferContainer(Container& data, Resize resize)
    {
        int32_t count = int32_t(data.size());
        if (!BeginArray(convertingnames::kArray, convertingnames::kArray, &count))
            return;
        bool accepted = AcceptStoredCount(count);
        auto* elements = accepted ? resize(uint32_t(count)) : nullptr;
        if (!accepted || (count != 0 && elements == nullptr))
        {
            data.clear();
            Fail();
            EndArray();
            return;
        }
        if (count != 0)
            TransferElements(elements, uint32_t(count));
        EndArray();
    }

    // Whether the stored element's subtree is the one this build describes for T.
    template <typename T>
    bool StoredElementMatches(TypeTreeIterator stored)
    {
        T probe{};
        return HasOwnLayout(stored, probe);
    }

    // Whether the stored subtree is exactly the layout this build's Serialize gives value (its name
    // aside: a renamed field may still hold it). Decided once per stored node and class, on the tree's
    // node facts; without them, every time.
    //
    // A layout that differs only by fields stored under their registered old names counts as well: the
    // search by name would find each of them at its own place, so the bytes read are the same. That is
    // decided under the process-wide renames alone and kept while they stay the same.
    template <typename T>
    bool HasOwnLayout(TypeTreeIterator stored, T& value)
    {
        const uint32_t key = OwnLayoutKey<T>(m_Flags);
        const TypeTreeNodeFacts* facts = stored.Tree()->NodeFacts();
        bool knownOther = false;
        if (facts != nullptr)
        {
            const TypeTreeNodeFacts& fact = facts[stored.Index()];
            if (std::atomic_ref<uint32_t>(fact.sameLayoutKey).load(std::memory_order_relaxed) == key)
                return true;
            knownOther = std::atomic_ref<uint32_t>(fact.otherLayoutKey).load(std::memory_order_relaxed) == key;
            if (knownOther)
            {
                const uint64_t renameKey = (uint64_t(key) << 32) | GetFieldRenameGeneration();
                if (m_Renames != nullptr)
                    return false;
                if (std::atomic_ref<uint64_t>(fact.sameLayoutUnderRenames).load(std::memory_order_relaxed) == renameKey)
                    return true;
                if (std::atomic_ref<uint64_t>(fact.otherLayoutUnderRenames).load(std::memory_order_relaxed) ==
                    renameKey)
                    return false;
            }
        }
        // The describing visitor never reads or writes the value it is given.
        TypeTree expected(kLabelTempAlloc);
        TypeTreeBuilder builder(expected, m_Flags, &value, int32_t(sizeof(T)));
        builder.BeginField(stored.Name(), T::GetSerializedTypeName(), &value, 0);
        value.Serialize(builder);
        builder.EndField();
        if (!knownOther)
        {
            bool same = IsEqualTypeTree(expected.Root(), stored);
            if (facts != nullptr)
            {
                const TypeTreeNodeFacts& fact = facts[stored.Index()];
                std::atomic_ref<uint32_t>(same ? fact.sameLayoutKey : fact.otherLayoutKey)
                    .store(key, std::memory_order_relaxed);
            }
            if (same)
                return true;
        }
        // A reader's own renames are searched first and are not part of what is kept.
        if (m_Renames != nullptr)
            return false;
        bool renamed = IsSameLayoutUnderRenames(expected.Root(), stored, GetFieldRenameRegistry());
        if (facts != nullptr)
        {
            const uint64_t renameKey = (uint64_t(key) << 32) | GetFieldRenameGeneration();
            const TypeTreeNodeFacts& fact = facts[stored.Index()];
            std::atomic_ref<uint64_t>(renamed ? fact.sameLayoutUnderRenames : fact.otherLayoutUnderRenames)
                .store(renameKey, std::memory_order_relaxed);
        }
        return renamed;
    }

    // A value class stored exactly as this build lays it out is read by the direct reader, over this
    // reader's cache at the open field's position: the same bytes without a search per field. A failure
    // there fails this reader as well.
    template <typename T>
    bool ReadOwnLayoutDirectly(T& data)
    {
        return ReadOwnLayoutAt(m_Current->storedNode, m_Current->position, data);
    }
    // The same for the stored node at position.
    template <typename T>
    [[gnu::always_inline]] bool ReadOwnLayoutAt(TypeTreeIterator stored, uint64_t position, T& data)
    {
        if (m_Failed || Cache().HasError())
            return false;
        // The plan of a stored node found to hold T's layout: the verdict under T's key for these flags and
        // the node's look-ahead steps, both kept in the tree's node facts (which every change of the tree
        // drops, so nothing kept outlives the contents it was decided on).
        const TypeTreeNodeFacts* facts = stored.Tree()->NodeFacts();
        bool own = false;
        if (facts != nullptr)
        {
            const TypeTreeNodeFacts& fact = facts[stored.Index()];
            own = std::atomic_ref<uint32_t>(fact.sameLayoutKey).load(std::memory_order_relaxed) ==
                  OwnLayoutKey<T>(m_Flags);
        }
        if (!own && !HasOwnLayout(stored, data))
            return false;
        // Objects of the 32-bit steps whose bytes the stream holds up to their end are read with their
        // counts checked as they come; a count or read that does not fit there stops the read, and the
        // field-by-field read meets the damage instead, as it would without the one-piece read.
        if (facts != nullptr && !facts[stored.Index()].emptyElements && position <= m_BoundedEnd &&
            Cache().GetReadableEnd() == m_BoundedEnd && m_BoundedEnd != 0)
            return ReadBounded(uint32_t(position), data);
        const TypeTreeStep* steps = stored.Tree()->LookAheadSteps(stored.Index());
        // Only bytes whose counts all fit in the object: damage inside is met by the searching path,
        // which fails the reader there and leaves every later field untouched.
        if (!FitsInObject(stored.Tree(), stored.Index(), steps, uint32_t(position), uint32_t(position >> 32)) ||
            Cache().HasError())
            return false;
        SeekTo(position);
        if (IsSwapping())
        {
            SwappingDirectReader reader(m_Flags, m_MemoryLabel);
            reader.SetUserData(m_UserData);
            reader.GetCache().Swap(Cache());
            data.Serialize(reader);
            reader.GetCache().Swap(Cache());
        }
        else
        {
            // The direct reader's cache is this reader's own: nothing to hand over.
            m_Direct.SetUserData(m_UserData);
            data.Serialize(m_Direct);
        }
        if (Cache().HasError())
            Fail();
        return true;
    }

    // The one-piece read with its counts checked as they come: false, with the reader as it was, when the
    // stored object does not hold the whole layout (a count or read past its end, or an end past it).
    template <typename T>
    [[gnu::always_inline]] bool ReadBounded(uint32_t position, T& data)
    {
        BlockCacheReader& cache = Cache();
        // The root is read where the cache was opened.
        if (cache.GetPosition() != position)
            cache.Seek(position);
        cache.SetStopAtEnd(true);
        m_Direct.SetUserData(m_UserData);
        data.Serialize(m_Direct);
        // A failure reported while reading is kept as the direct reader keeps it.
        const bool fits = !cache.HasStopped() && (cache.HasError() || cache.GetPosition() <= m_BoundedEnd);
        cache.SetStopAtEnd(false);
        if (!fits)
            return false;
        if (cache.HasError())
            Fail();
        return true;
    }

    // The field form on the stored root: read in one piece when the root holds the class's own layout,
    // without opening it (nothing can look at the entry while the direct reader reads).
    template <typename T>
    void TransferRoot(T& data, const char* name)
    {
        m_DidReadLastField = false;
        if (m_Failed)
            return;
        // The common case without a call: a root stored as "Base" asked for as "Base".
        const char* storedName = m_OldBaseType.Name();
        if (!(storedName == name || (storedName == convertingnames::kBase && name[0] == 'B' && name[1] == 'a' &&
                                     name[2] == 's' && name[3] == 'e' && name[4] == '\0')))
            CheckRootName(name);
        if (!ReadOwnLayoutAt(m_OldBaseType, m_BasePosition, data))
        {
            Push(m_OldBaseType, T::GetSerializedTypeName(), m_BasePosition);
            data.Serialize(*this);
            m_FieldStack.pop_back();
            m_Current = m_FieldStack.empty() ? nullptr : &m_FieldStack.back();
        }
        m_DidReadLastField = true;
    }
    void CheckRootName(const char* name);
    // What Walk(node, position, false) says, by the node's look-ahead steps where it has them (not null):
    // they step in 32 bits, so for objects that end below 2^30, and read counts either all in the
    // source's contiguous memory or all through the cache, as the walk would.
    // The position comes in halves: a 64-bit argument stored in halves and loaded whole stalls the load.
    bool FitsInObject(const TypeTree* tree, uint32_t index, const TypeTreeStep* steps, uint32_t positionLow,
                      uint32_t positionHigh);
    template <bool kInMemory, bool kSwapping>
    [[gnu::always_inline]] bool RunLookAheadSteps(const TypeTree* tree, const TypeTreeStep* step, const uint8_t* memory,
                                                  uint32_t at);

    void TransferString(EngineString& data);
    bool TransferReference(const char* name, InstanceID& id);

    bool FindChild(FieldStackEntry& parent, const char* name, TypeTreeIterator& child, uint64_t& position);
    // Steps position past the stored node; false on a damaged tree or count, which fails the reader
    // unless failOnDamage is off (a look ahead that is not counted among the walked nodes).
    bool Walk(TypeTreeIterator node, uint64_t& position, bool failOnDamage = true);
    // The look ahead over a node's children by their facts; false once a step would leave the object.
    bool LookAheadChildren(TypeTreeIterator node, const TypeTreeNodeFacts* facts, uint64_t& position);
    bool LookAheadChildrenWide(TypeTreeIterator node, const TypeTreeNodeFacts* facts, uint64_t& position);
    bool Damaged(bool fail);
    bool ReadStoredCount(uint64_t position, int32_t& count);
    void Fail();
    int32_t BeginFieldSearching(const char* name, const char* expectedTypeName, TypeConverter* converterOut,
                                bool allowTypeMismatch);
    void Push(TypeTreeIterator node, const char* expectedTypeName, uint64_t position)
    {
        FieldStackEntry entry = {node, expectedTypeName, position, 1, position, node.FirstChild()};
        m_FieldStack.push_back(entry);
        m_Current = &m_FieldStack.back();
    }
    void SeekTo(uint64_t position)
    {
        // Positions past the 32-bit stream are refused by the cache's checks.
        Cache().Seek(position > UINT32_MAX ? UINT32_MAX : uint32_t(position));
    }

    BlockCacheReader& Cache() { return m_Direct.GetCache(); }
    const BlockCacheReader& Cache() const { return m_Direct.GetCache(); }

    // Reads fields stored in this build's own layout; its cache is the one every read of this reader goes
    // through.
    BoundedDirectReader m_Direct;
    uint64_t m_BasePosition = 0;
    uint64_t m_Size = 0;
    // Look aheads by steps take objects that end below this (and at 4 bytes or more).
    static constexpr uint32_t kLookAheadLimit = kTypeTreeStepLimit;
    // The object's end when look aheads may take steps, else 0.
    uint32_t m_NarrowEnd = 0;
    // The same when one-piece reads may check counts as they come (in this machine's byte order).
    uint32_t m_BoundedEnd = 0;
    TypeTreeIterator m_OldBaseType;
    FieldStackEntry* m_Current = nullptr;
    ArrayPosition* m_CurrentArray = nullptr;
    static constexpr uint32_t kInlineStackDepth = 16;
    ReaderStack<FieldStackEntry, kInlineStackDepth> m_FieldStack;
    ReaderStack<ArrayPosition, kInlineStackDepth> m_ArrayStack;
    bool m_DidReadLastField = false;
    bool m_Failed = false;
    const FieldRenameRegistry* m_Renames = nullptr;
    uint64_t m_WalkedNodeCount = 0;
};
