#pragma once

// Pieces of the archive tests: readers held by a test, archives written to the scratch folder, and a
// decompressor that counts and can hold back what it decodes.

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Files/Archive/ArchiveReader.h"
#include "Runtime/Files/Tests/FilesTestSupport.h"
#include "Tools/ArchiveFileWriter/ArchiveFileWriter.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

inline ArchiveReader* NewArchiveReader()
{
    return VELTO_NEW(ArchiveReader, kLabelFile)(kLabelFile);
}

inline ByteVector PatternBytes(uint32_t size, uint32_t seed = 0)
{
    ByteVector bytes(size);
    for (uint32_t i = 0; i < size; ++i)
        bytes[i] = uint8_t((i + seed) * 31 >> 3 ^ (i % 97 == 0 ? 0x5A : 0));
    return bytes;
}

inline ArchiveWriterBlock MakeBlock(const ByteVector& data, CompressionType kind, bool streamed = false)
{
    ArchiveWriterBlock block;
    block.data = data;
    block.kind = kind;
    block.streamed = streamed;
    return block;
}

// Delegates to a real codec, counting calls and bytes; Decompress can be held until released.
class CountingDecompressor : public Decompressor
{
public:
    explicit CountingDecompressor(CompressionType type) : m_Inner(CreateDecompressor(type, kLabelFile)) {}
    ~CountingDecompressor() override { DestroyDecompressor(m_Inner, kLabelFile); }

    CompressionType GetCompressionType() override { return m_Inner->GetCompressionType(); }
    bool Decompress(const void* source, uint32_t* sourceSize, void* destination, uint32_t* destinationSize) override
    {
        decompressCalls.fetch_add(1);
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Entered = true;
            m_Changed.notify_all();
            m_Changed.wait(lock, [this] { return !m_Hold; });
        }
        return m_Inner->Decompress(source, sourceSize, destination, destinationSize);
    }
    bool BeginStream(void** state) override
    {
        beginStreamCalls.fetch_add(1);
        return m_Inner->BeginStream(state);
    }
    void EndStream(void* state) override { m_Inner->EndStream(state); }
    void SetStreamSize(void* state, uint64_t size) override { m_Inner->SetStreamSize(state, size); }
    void SetStreamDictionaryLimit(void* state, uint32_t limit) override
    {
        m_Inner->SetStreamDictionaryLimit(state, limit);
    }
    bool DecompressStream(void* state, const void* source, uint32_t* sourceSize, void* destination,
                          uint32_t* destinationSize, bool final) override
    {
        uint32_t room = *destinationSize;
        bool ok = m_Inner->DecompressStream(state, source, sourceSize, destination, destinationSize, final);
        // The first step of each window is offered a whole window.
        if (room == kArchiveStreamWindowSize || room == lastWindowSize)
            windowStarts.fetch_add(1);
        streamedBytes.fetch_add(*destinationSize);
        return ok;
    }

    void Hold()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Hold = true;
        m_Entered = false;
    }
    void WaitUntilEntered()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait(lock, [this] { return m_Entered; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Hold = false;
        m_Changed.notify_all();
    }

    std::atomic<int> decompressCalls{0};
    std::atomic<int> beginStreamCalls{0};
    std::atomic<int> windowStarts{0};
    std::atomic<uint64_t> streamedBytes{0};
    uint32_t lastWindowSize = 0;

private:
    Decompressor* m_Inner;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Hold = false;
    bool m_Entered = false;
};
