#pragma once

// The fast readers of data laid out exactly as this build's Serialize functions declare it: each value
// is taken from the block cache in declaration order, with the explicit alignment points; no field
// description is kept. SwappingDirectReader is the same reader for data written in the other byte
// order: every 2-, 4- and 8-byte scalar is reversed after it is read.
//
// Neither reader checks the layout itself. A short or damaged stream is caught by the cache (the
// corrupted-file message, zeros from then on); the caller compares the final position with the end it
// expects. Counts and lengths are refused before anything is resized when they promise more elements
// than the bytes left in the range could hold: the reader fails and the container is left empty.

#include "Runtime/Core/Text/SharedString.h"
#include "Runtime/Core/Utility/ByteOrder.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/Streams/BlockCacheReader.h"
#include "Runtime/Serialization/Transfer/SerializeTraits.h"
#include "Runtime/Serialization/Transfer/SerializedReferences.h"
#include "Runtime/Serialization/Transfer/TransferBase.h"

#include <cstring>
#include <type_traits>

// The operations both readers share; Derived is the reader a nested Serialize is given.
template <class Derived, bool kSwap>
class DirectReaderCommon : public TransferBase
{
public:
    static constexpr bool kIsReading = true;
    static constexpr bool kIsSwapping = kSwap;

    DirectReaderCommon(uint32_t flags, MemoryLabel label) : TransferBase(flags, label) {}

    BlockCacheReader& GetCache() { return m_Cache; }
    const BlockCacheReader& GetCache() const { return m_Cache; }
    // The cache placed on [position, position + size) of the source.
    void Init(CacheReaderBase* source, uint32_t position, uint32_t size) { m_Cache.Init(source, position, size); }
    uint32_t End() { return m_Cache.End(); }
    bool HasError() const { return m_Cache.HasError(); }

    template <typename T>
    void ReadScalar(T& value)
    {
        ReadScalarFrom(m_Cache, value);
    }

    template <typename T>
    void Transfer(T& data, const char* = nullptr, uint32_t = 0)
    {
        if constexpr (SerializedScalar<T>)
            ReadFieldFrom(m_Cache, data);
        else
            data.Serialize(Self());
    }

    template <typename T>
    void Transfer(dynamic_array<T>& data, const char* = nullptr, uint32_t = 0)
    {
        uint32_t count = ReadArraySize();
        if (!Self().AcceptCount(count, MinimumStoredSize<T>()))
        {
            // A stopped reader (see BlockCacheReader::SetStopAtEnd) changes nothing more.
            if (!m_Cache.HasStopped())
                data.clear();
            return;
        }
        if (data.capacity() == 0)
            data.SetLabel(m_MemoryLabel);
        // Plain scalars and memory images in this machine's byte order are the stream's bytes; bools
        // are normalised.
        constexpr bool kBlock =
            SerializedByte<T> ||
            (!kSwap && ((SerializedScalar<T> && !std::same_as<T, bool>) || SerializedMemoryImage<T>));
        if constexpr (kBlock)
        {
            if (!data.resize_uninitialized(count))
            {
                data.clear();
                m_Cache.Skip(uint32_t(count * sizeof(T)));
            }
            else if (count != 0)
            {
                m_Cache.ReadDirect(data.data(), uint32_t(count * sizeof(T)));
            }
        }
        else
        {
            if (!data.resize(count))
            {
                data.clear();
                m_Cache.ReportCorrupted();
                return;
            }
            if constexpr (SerializedScalar<T>)
            {
                // The elements through a run: the cursor stays in registers from one to the next.
                BlockCacheReader::Run run(m_Cache);
                for (T& element : data)
                    ReadFieldFrom(run, element);
            }
            else
            {
                for (T& element : data)
                    Self().Transfer(element, "data");
            }
        }
        Align();
    }

    // Characters are resized to the length (new ones hold the byte 1) and then read in one block.
    void Transfer(EngineString& data, const char* = nullptr, uint32_t = 0)
    {
        uint32_t length = ReadArraySize();
        if (!Self().AcceptCount(length, 1))
        {
            if (!m_Cache.HasStopped())
                data.clear();
            return;
        }
        char* characters = data.resize(length, char(1)) ? data.MutableData() : nullptr;
        if (characters == nullptr)
            m_Cache.Skip(length);
        else if (length != 0)
            m_Cache.ReadDirect(characters, length);
        Align();
    }

    void Transfer(SharedString& data, const char* = nullptr, uint32_t = 0)
    {
        EngineString text(kLabelTempAlloc);
        Transfer(text);
        AssignText(data, text);
    }

    template <typename T>
    void Transfer(PPtr<T>& data, const char* = nullptr, uint32_t = 0)
    {
        data.SetInstanceID(ReadReference());
    }

    // A field holding an object pointer: kept only when the object is live (or, with load immediately,
    // loadable) and of the field's class.
    template <SerializedObjectPointer T>
    void Transfer(T*& data, const char* = nullptr, uint32_t = 0)
    {
        InstanceID id = ReadReference();
        data = static_cast<T*>(FindReferencedObject(id, T::s_Type, IsFlagSet(kSerializeLoadImmediately)));
    }

    void Align() { m_Cache.Align4(); }
    // 0 when the reader stopped before it.
    uint32_t ReadArraySize()
    {
        uint32_t count = 0;
        ReadScalar(count);
        return count;
    }
    void ReadBytes(void* destination, uint32_t count) { m_Cache.ReadDirect(destination, count); }

    // The count of a typeless payload; a count the range cannot hold is refused as 0.
    void TypelessData(uint32_t* count, const char* = nullptr, uint32_t = 0)
    {
        uint32_t stored = ReadArraySize();
        if (Self().AcceptCount(stored, 1))
            *count = stored;
        else if (!m_Cache.HasStopped())
            *count = 0;
    }
    // Count 0 moves nothing; a null destination skips the payload and its padding.
    void ReadTypelessData(uint32_t count, void* destination)
    {
        if (count == 0)
            return;
        if (destination != nullptr)
            m_Cache.ReadDirect(destination, count);
        else
            m_Cache.Skip(count);
        Align();
    }

    void TransferStreamingInfo(uint32_t, const char*, StreamingInfo& record)
    {
        ReadScalar(record.offset);
        ReadScalar(record.size);
        Transfer(record.path);
    }

    // True when count elements of at least minimumSize bytes each fit in the bytes left; otherwise the
    // reader fails (logged once) and the caller leaves its container empty.
    bool AcceptCount(uint32_t count, uint64_t minimumSize)
    {
        if (count == 0 || uint64_t(count) * minimumSize <= m_Cache.GetBytesLeft())
            return true;
        if (!m_Cache.HasError())
            m_Cache.ReportCorrupted();
        return false;
    }

protected:
    // The text read for a shared string; never null, also when the text could not be had.
    void AssignText(SharedString& data, const EngineString& text)
    {
        if (!text.empty())
            data.Assign(text.c_str(), m_MemoryLabel);
        if (text.empty() || data.c_str() == nullptr)
            data.Clear();
    }
    Derived& Self() { return static_cast<Derived&>(*this); }

    // From the cache or from a run of it.
    template <class Source, typename T>
    static void ReadScalarFrom(Source& source, T& value)
    {
        source.ReadValue(value);
        if constexpr (kSwap && sizeof(T) > 1)
            value = ReverseBytes(value);
    }
    // A scalar field: bools are normalised.
    template <class Source, typename T>
    static void ReadFieldFrom(Source& source, T& data)
    {
        if constexpr (std::same_as<T, bool>)
        {
            uint8_t byte;
            source.ReadValue(byte);
            data = byte != 0;
        }
        else
        {
            ReadScalarFrom(source, data);
        }
    }

    InstanceID ReadReference()
    {
        FileReference reference;
        ReadScalar(reference.m_FileID);
        bool persistent = IsFlagSet(kSerializePersistentReferences);
        if (persistent)
            ReadScalar(reference.m_PathID);
        else
            m_Cache.Skip(8);
        return ResolveStoredReference(reference, persistent);
    }

    BlockCacheReader m_Cache;
};

class DirectReader : public DirectReaderCommon<DirectReader, false>
{
public:
    explicit DirectReader(uint32_t flags = 0, MemoryLabel label = kLabelDefault) : DirectReaderCommon(flags, label) {}
};

class SwappingDirectReader : public DirectReaderCommon<SwappingDirectReader, true>
{
public:
    explicit SwappingDirectReader(uint32_t flags = kSerializeSwapByteOrder, MemoryLabel label = kLabelDefault)
        : DirectReaderCommon(flags, label)
    {
    }
};
