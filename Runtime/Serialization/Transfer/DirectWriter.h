#pragma once

// The fast writer of this build's binary layout: each value goes into the block cache in declaration
// order, in machine byte order, with zero padding at the alignment points. There is no byte-swapping
// writer.

#include "Runtime/Core/Text/SharedString.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/Streams/BlockCacheWriter.h"
#include "Runtime/Serialization/Transfer/SerializeTraits.h"
#include "Runtime/Serialization/Transfer/SerializedReferences.h"
#include "Runtime/Serialization/Transfer/TransferBase.h"

#include <cstring>

class DirectWriter : public TransferBase
{
public:
    static constexpr bool kIsWriting = true;

    explicit DirectWriter(uint32_t flags = 0, MemoryLabel label = kLabelDefault) : TransferBase(flags, label) {}

    BlockCacheWriter& GetCache() { return m_Cache; }
    void Init(CacheWriterBase* sink) { m_Cache.Init(sink); }
    bool Complete() { return m_Cache.Complete(); }

    template <typename T>
    void WriteScalar(const T& value)
    {
        m_Cache.WriteValue(value);
    }

    template <typename T>
    void Transfer(T& data, const char* = nullptr, uint32_t = 0)
    {
        if constexpr (std::same_as<T, bool>)
            WriteScalar(uint8_t(data ? 1 : 0));
        else if constexpr (SerializedScalar<T>)
            WriteScalar(data);
        else
            data.Serialize(*this);
    }

    template <typename T>
    void Transfer(dynamic_array<T>& data, const char* = nullptr, uint32_t = 0)
    {
        WriteArraySize(data.size());
        if constexpr ((SerializedScalar<T> && !std::same_as<T, bool>) || SerializedMemoryImage<T>)
        {
            WriteBlock(data.data(), uint32_t(data.size() * sizeof(T)));
        }
        else
        {
            for (T& element : data)
                Transfer(element, "data");
        }
        Align();
    }

    void Transfer(EngineString& data, const char* = nullptr, uint32_t = 0) { WriteText(data.data(), data.size()); }
    void Transfer(SharedString& data, const char* = nullptr, uint32_t = 0)
    {
        const char* text = data.c_str() != nullptr ? data.c_str() : "";
        WriteText(text, uint32_t(std::strlen(text)));
    }

    template <typename T>
    void Transfer(PPtr<T>& data, const char* = nullptr, uint32_t = 0)
    {
        WriteReference(data.GetInstanceID());
    }

    template <SerializedObjectPointer T>
    void Transfer(T*& data, const char* = nullptr, uint32_t = 0)
    {
        WriteReference(GetReferencedInstanceID(data));
    }

    void Align() { m_Cache.Align4(); }
    void WriteArraySize(uint32_t count) { WriteScalar(count); }

    void TypelessData(uint32_t* count, const char* = nullptr, uint32_t = 0) { WriteArraySize(*count); }
    void WriteTypelessData(uint32_t count, const void* source)
    {
        WriteBlock(source, count);
        Align();
    }

    void TransferStreamingInfo(uint32_t, const char*, StreamingInfo& record)
    {
        WriteScalar(record.offset);
        WriteScalar(record.size);
        Transfer(record.path);
    }

private:
    void WriteText(const char* text, uint32_t length)
    {
        WriteArraySize(length);
        WriteBlock(text, length);
        Align();
    }
    void WriteBlock(const void* bytes, uint32_t count)
    {
        if (count != 0)
            m_Cache.WriteBytes(bytes, count);
    }
    void WriteReference(InstanceID id)
    {
        FileReference reference = MakeStoredReference(id, IsFlagSet(kSerializePersistentReferences));
        WriteScalar(reference.m_FileID);
        WriteScalar(reference.m_PathID);
    }

    BlockCacheWriter m_Cache;
};
