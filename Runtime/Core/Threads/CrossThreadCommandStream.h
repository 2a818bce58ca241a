#pragma once

// A byte stream from one writer thread to one reader thread without locks. The writer reserves space,
// writes and publishes its position; the reader waits until enough bytes are published, reads and
// publishes its own position so the writer may reuse the space. Positions are 32-bit cumulative byte
// counts that wrap after 4 GiB; every difference between them is taken modulo 2^32 as a signed value.
// A waiting reader checks spinCount times, then blocks on its semaphore until the writer has published
// far enough; a ring writer that finds no room sleeps until a quarter of the ring (or what it needs, if
// more) is free, so a reader that is slower than the writer wakes it once per quarter instead of once
// per release. Each side wakes the other before blocking, so both never sleep at once. A ring writer
// also publishes on its own every publish stride of bytes, so the reader can start before the writer's
// next explicit publish. The stream knows nothing of command formats.
//
// Modes: 0 threaded ring (a write never straddles the end: it restarts at the buffer start, and the
// reader, asked for the same sizes, restarts at the same place), 1 read-only view of a finished external
// buffer, 2 growable single-threaded buffer, 4 threaded chained blocks supplied by the owner.

#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Core/Threads/Semaphore.h"

#include <atomic>
#include <cstdint>
#include <cstring>

// Copies stream data with plain 8-byte moves. For the stream's chunk sizes this is as fast as the C
// library's copy on hardware, and more than twice as fast where the instruction set is emulated.
inline void CopyStreamBytes(void* destination, const void* source, uint32_t size)
{
    auto* to = static_cast<uint8_t*>(destination);
    const auto* from = static_cast<const uint8_t*>(source);
    for (; size >= 8; size -= 8, to += 8, from += 8)
    {
        uint64_t word;
        std::memcpy(&word, from, 8);
        std::memcpy(to, &word, 8);
    }
    for (; size > 0; --size)
        *to++ = *from++;
}

class CrossThreadCommandStream
{
public:
    static constexpr int32_t kModeRing = 0;
    static constexpr int32_t kModeReadOnly = 1;
    static constexpr int32_t kModeGrowable = 2;
    static constexpr int32_t kModeChained = 4;
    static constexpr uint32_t kStreamingCheckWord = 1234;

    using WaitCallback = void (*)(bool beforeWait);
    // Called on every failed read check; true restarts the check count.
    using IdleCallback = bool (*)();
    // Fills at most capacity bytes, stores how many it wrote and answers whether more chunks follow.
    using FillCallback = bool (*)(void* area, uint32_t capacity, uint32_t& written, void* userData);
    using ConsumeCallback = void (*)(const void* area, uint32_t size, void* userData);

    struct View
    {
        uint32_t position = 0;
        uint32_t end = 0;
        // Cumulative bytes before the buffer's start: position + base is a cumulative position.
        uint32_t base = 0;
        uint32_t size = 0;
        uint8_t* buffer = nullptr;
    };

    CrossThreadCommandStream() = default;
    CrossThreadCommandStream(int32_t mode, uint32_t size, MemoryLabel label) { Create(mode, size, label); }
    virtual ~CrossThreadCommandStream() { Destroy(); }
    CrossThreadCommandStream(const CrossThreadCommandStream&) = delete;
    CrossThreadCommandStream& operator=(const CrossThreadCommandStream&) = delete;

    // Restores the default field values.
    virtual void Reset();
    // Chained streams install a new block and move position and end into it; others do nothing.
    virtual void GetMoreWriteSpace(uint32_t& position, uint32_t& end);

    // False when the buffer or a semaphore cannot be allocated, and (with an error logged) for a ring of
    // size 0.
    bool Create(int32_t mode, uint32_t size, MemoryLabel label);
    // Mode 1 over a finished buffer that the stream does not own.
    void InitForReading(const void* buffer, uint32_t size);
    // Restarts an empty stream.
    void ResetPositions();
    // Restarts an empty stream with every cumulative position at origin.
    void ResetPositionsAt(uint32_t origin);
    void ResetPublishedPositions();
    void ResetReaderView();
    void ResetWriterView();
    void Destroy();

    int32_t GetMode() const { return m_Mode; }
    uint8_t* GetBuffer() const { return m_Reader.buffer; }
    uint32_t GetCurrentSize() const;
    uint32_t GetMaxContiguousWrite() const { return uint32_t(m_BlockSize) / 2; }
    bool HasDataToRead() const;
    const View& GetWriterView() const { return m_Writer; }
    const View& GetReaderView() const { return m_Reader; }
    uint32_t GetPublishedReadPosition() const { return m_PublishedRead.value.load(); }
    uint32_t GetPublishedWritePosition() const { return m_PublishedWrite.value.load(); }
    double GetReaderWaitTime() const { return m_ReaderWaitTime; }
    double GetWriterWaitTime() const { return m_WriterWaitTime; }

    void SetSpinCount(uint32_t count) { m_SpinCount = count; }
    // 0 publishes only when asked (and before the writer waits).
    void SetPublishStride(uint32_t bytes);
    void SetGrowStep(int32_t step) { m_GrowStep = step; }
    void SetReserve(uint32_t reserve) { m_Reserve = reserve; }
    void SetBlockSize(int32_t size) { m_BlockSize = size; }
    void SetReaderWaitCallback(WaitCallback callback) { m_ReaderWaitCallback = callback; }
    void SetWriterWaitCallback(WaitCallback callback) { m_WriterWaitCallback = callback; }
    void SetReaderIdleCallback(IdleCallback callback) { m_ReaderIdleCallback = callback; }

    static constexpr uint32_t kDefaultPublishStride = 16384;

    // Writer: reserves size bytes and returns where to write them; null (with an error logged) when the
    // space can never be had, and the stream is then left as it was.
    void* GetWritePointer(uint32_t size)
    {
        if (void* target = TryGetWritePointer(size))
            return target;
        return GetWritePointerAfterWait(size);
    }
    // The part of GetWritePointer that never waits: null, and nothing reserved, when the bytes do not fit
    // below the write limit. Several blocks reserved as one this way lie exactly where separate
    // reservations would put them, since none of them would have had to move.
    void* TryGetWritePointer(uint32_t size)
    {
        const uint32_t position = m_Writer.position;
        const uint32_t end = position + size;
        if (end > m_Writer.end - m_Reserve || end < position)
            return nullptr;
        m_Writer.position = end;
        return m_Writer.buffer + position;
    }
    // False when the space could not be had.
    template <typename T>
    bool WriteValue(const T& value)
    {
        void* target = GetWritePointer(sizeof(T));
        if (target == nullptr)
            return false;
        std::memcpy(target, &value, sizeof(T));
        return true;
    }
    void PublishWrites() { PublishWritePosition(m_Writer.position + m_Writer.base); }
    void PublishWritePosition(uint32_t cumulativePosition)
    {
        // The check of the reader's flag must not pass the store: either a full barrier here, or, when the
        // system has a process-wide barrier, a compiler barrier here and that barrier in the sleeper.
        StorePublished(m_PublishedWrite.value, cumulativePosition);
        if (m_ReaderWaiting.load() == 1)
            WakeIfReached(m_ReaderWaiting, m_ReaderTarget, cumulativePosition, m_ReaderSemaphore);
    }
    // Wake the other side when it sleeps, whatever it waits for.
    void WakeReader();
    void WakeWriter();
    // Moves position and end: to the buffer start when the write would cross the end of the ring, into
    // a grown buffer in mode 2, into a new block in mode 4; waits until the reader has released the room.
    // False (with an error logged) for a ring write larger than the ring or a buffer that cannot grow.
    // Publishes what is written before it waits, so a reader waiting for those bytes can free the room.
    bool WaitForWriteSpace(uint32_t& position, uint32_t& end);
    // Called when the reader will read no more (from either side): a ring writer waiting for room, now or
    // later, gives up (the write is refused) instead of waiting for ever, and so does a reader waiting for
    // bytes (its read answers null).
    void AbandonReader();
    bool IsReaderAbandoned() const { return m_ReaderGone.load(); }

    // Reader: waits until size bytes are readable and returns where they are; null (with an error logged)
    // when they can never come, and the stream is then left as it was.
    const void* GetReadPointer(uint32_t size)
    {
        if (const void* source = TryGetReadPointer(size))
            return source;
        return GetReadPointerAfterWait(size);
    }
    // The part of GetReadPointer that never waits: null, and nothing consumed, when fewer bytes are known
    // to be readable.
    const void* TryGetReadPointer(uint32_t size)
    {
        const uint32_t position = m_Reader.position;
        const uint32_t end = position + size;
        if (end > m_Reader.end || end < position)
            return nullptr;
        m_Reader.position = end;
        return m_Reader.buffer + position;
    }
    // A value-initialised T when the bytes cannot be read.
    template <typename T>
    T ReadValue()
    {
        T value{};
        if (const void* source = GetReadPointer(sizeof(T)))
            std::memcpy(&value, source, sizeof(T));
        return value;
    }
    void PublishReads()
    {
        const uint32_t position = m_Reader.position + m_Reader.base;
        StorePublished(m_PublishedRead.value, position);
        if (m_WriterWaiting.load() == 1)
            WakeIfReached(m_WriterWaiting, m_WriterTarget, position, m_WriterSemaphore);
    }
    // On a ring it first releases what was read, so bytes held in place from earlier reads must not be
    // used after a later read. False (with an error logged) for a ring read larger than the ring, and for
    // a read past the written end of a read-only or growable stream, which no other thread will ever extend.
    bool WaitForReadData(uint32_t& position, uint32_t& end);

    // A block of any size, passed in chunks of at most chunkSize bytes, each followed by a check word.
    // alignment > 4 aligns every chunk. A chunk size of 0 is reported and nothing is passed.
    // False (with an error logged) when the stream cannot take a chunk.
    bool WriteStreamingData(const void* data, uint32_t size, uint32_t alignment, uint32_t chunkSize);
    // destination may be null to skip the data. False (with an error logged) when the stream is out of
    // step: a check word that is not 1234 or a stored size that differs from size.
    bool ReadStreamingData(void* destination, uint32_t size, uint32_t alignment, uint32_t chunkSize);
    bool WriteStreamingDataCallback(FillCallback fill, void* userData, uint32_t alignment, uint32_t chunkSize);
    // The total of the chunk sizes; stops (with an error logged) on a stream out of step.
    uint32_t ReadStreamingDataCallback(ConsumeCallback consume, void* userData, uint32_t alignment, uint32_t chunkSize);
    static uint32_t GetAlignedWriteEnd(uint32_t position, uint32_t size, uint32_t alignment);
    static uint32_t GetStreamingDataSize(uint32_t position, uint32_t size, uint32_t alignment, uint32_t chunkSize);

protected:
    // The slow halves are out of line and bind locally, so the inline fast halves set up no PIC register
    // for them.
    [[gnu::visibility("hidden")]] void* GetWritePointerAfterWait(uint32_t size);
    [[gnu::visibility("hidden")]] const void* GetReadPointerAfterWait(uint32_t size);
    void LockBlock();
    void UnlockBlock() { m_BlockLock.store(0); }
    void StorePublished(std::atomic<uint32_t>& published, uint32_t position)
    {
        if (m_AsymmetricBarrier)
        {
            published.store(position, std::memory_order_release);
            std::atomic_signal_fence(std::memory_order_seq_cst);
        }
        else
            published.store(position);
    }

    int32_t m_Mode = kModeReadOnly;
    uint8_t* m_OwnedBuffer = nullptr;
    MemoryLabel m_Label = kLabelDefault;
    int32_t m_BlockSize = 0;
    uint32_t m_Reserve = 0;
    std::atomic<int32_t> m_BlockLock{0};
    int32_t m_GrowStep = 8192;
    uint32_t m_SpinCount = 10000;
    uint32_t m_PublishStride = kDefaultPublishStride;
    Semaphore* m_WriterSemaphore = nullptr;
    Semaphore* m_ReaderSemaphore = nullptr;
    std::atomic<int32_t> m_WriterWaiting{0};
    std::atomic<int32_t> m_ReaderWaiting{0};
    // The cumulative position a sleeping side waits for: the reader's release for the writer, the
    // writer's publish for the reader.
    std::atomic<uint32_t> m_WriterTarget{0};
    std::atomic<uint32_t> m_ReaderTarget{0};
    double m_ReaderWaitTime = 0.0;
    double m_WriterWaitTime = 0.0;
    WaitCallback m_ReaderWaitCallback = nullptr;
    WaitCallback m_WriterWaitCallback = nullptr;
    IdleCallback m_ReaderIdleCallback = nullptr;
    std::atomic<bool> m_ReaderGone{false};
    // Publishing sides store without a locked instruction; a side about to sleep runs the process-wide
    // barrier before its last check instead.
    bool m_AsymmetricBarrier = false;

    // Each on its own cache line, so writer and reader share none in the fast path.
    struct alignas(64) PublishedPosition
    {
        std::atomic<uint32_t> value{0};
    };
    PublishedPosition m_PublishedRead;
    PublishedPosition m_PublishedWrite;
    alignas(64) View m_Reader;
    alignas(64) View m_Writer;

private:
    // Sleeps until watched reaches target (a cumulative position) or the reader is gone.
    void BlockUntilReached(std::atomic<int32_t>& ownWaiting, std::atomic<uint32_t>& ownTarget,
                           std::atomic<int32_t>& otherWaiting, const std::atomic<uint32_t>& watched, uint32_t target,
                           Semaphore* own, Semaphore* other, WaitCallback callback, double& waitTime);
    // Posts a sleeping side whose target the new position reaches.
    [[gnu::visibility("hidden")]] static void WakeIfReached(std::atomic<int32_t>& waiting,
                                                            const std::atomic<uint32_t>& target, uint32_t position,
                                                            Semaphore* semaphore);
    void AlignWriter(uint32_t alignment);
    // Brings the ring writer's limit down to one publish stride ahead, so it publishes from the start.
    void LimitWriterToStride();
    void AlignReader(uint32_t alignment);
};

// Mode 4: the owner supplies blocks. getBlock installs a new writer block (through SetWriteBlock) when the
// current one is full; releaseBlock receives each block the reader leaves.
class ChainedCrossThreadCommandStream : public CrossThreadCommandStream
{
public:
    using GetBlockCallback = void (*)(ChainedCrossThreadCommandStream& stream);
    using ReleaseBlockCallback = void (*)(uint8_t* buffer, uint32_t size);

    ChainedCrossThreadCommandStream(GetBlockCallback getBlock, ReleaseBlockCallback releaseBlock);
    ~ChainedCrossThreadCommandStream() override { Destroy(); }

    void Reset() override;
    void GetMoreWriteSpace(uint32_t& position, uint32_t& end) override;

    // Makes buffer the writer's current block, starting at position 0.
    void SetWriteBlock(uint8_t* buffer, uint32_t size);
    void SetReadBlock(uint8_t* buffer, uint32_t readPosition, uint32_t size, uint32_t end);
    uint8_t* BeginBlockWrite(uint32_t size);
    void EndBlockWrite() { m_BlockOpen = 1; }
    uint32_t EnsureBlockSpace(uint32_t size);
    uint32_t GetRequestedSize() const { return m_RequestedSize; }

private:
    GetBlockCallback m_GetBlock;
    ReleaseBlockCallback m_ReleaseBlock;
    uint32_t m_RequestedSize = 0;
    uint32_t m_ReservedPosition = 0;
    int32_t m_BlockOpen = 1;
};
