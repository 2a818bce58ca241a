#include "Runtime/Core/Threads/CrossThreadCommandStream.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Threads/ProcessWideBarrier.h"

#include <sys/time.h>

namespace
{
uint32_t RoundUp(uint32_t value, uint32_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

uint32_t ChunkAlignment(uint32_t alignment)
{
    return alignment > 4 ? alignment : 4;
}

// How far a cumulative position lies past a base, kept within 0..size. Positions wrap after 4 GiB, so
// the difference is taken modulo 2^32 as a signed value.
uint32_t ClampedOffset(int64_t size, uint32_t position, uint32_t base, uint32_t limit)
{
    const int64_t offset = size + int32_t(position - base);
    if (offset < 0)
        return 0;
    return offset > int64_t(limit) ? limit : uint32_t(offset);
}

double WallClockSeconds()
{
    timeval now;
    gettimeofday(&now, nullptr);
    return double(now.tv_sec) + double(now.tv_usec) * 1e-6;
}

void Pause()
{
    __builtin_ia32_pause();
}

bool TakeWaitingFlag(std::atomic<int32_t>& flag)
{
    // A plain load first: the exchange is dear, and the other side is seldom asleep.
    int32_t expected = 1;
    return flag.load() == 1 && flag.compare_exchange_strong(expected, 0);
}

bool Reached(uint32_t position, uint32_t target)
{
    return int32_t(position - target) >= 0;
}

// A ring access never straddles the end: one that would cross it restarts at the buffer start, and the
// other side, asked for the same sizes, restarts at the same place.
void RestartIfPastTheEnd(CrossThreadCommandStream::View& view, uint32_t& position, uint32_t& end)
{
    if (end <= view.size)
        return;
    end -= position;
    position = 0;
    view.position = 0;
    view.base += view.size;
}

void ReportStreamRefusal(const char* what, uint32_t size, uint32_t limit)
{
    CoreLogReportFormat(kLogModeError, __FILE__, __LINE__, "Command stream: %s of %u bytes refused (at most %u)", what,
                        size, limit);
}

void ReportOutOfStep(const char* what, uint32_t value)
{
    CoreLogReportFormat(kLogModeError, __FILE__, __LINE__,
                        "Command stream out of step: streaming data %s %u where the writer's value belongs", what,
                        value);
}
} // namespace

void CrossThreadCommandStream::Reset()
{
    m_Mode = kModeReadOnly;
    m_OwnedBuffer = nullptr;
    m_Label = kLabelDefault;
    m_BlockSize = 0;
    m_Reserve = 0;
    m_BlockLock.store(0);
    m_GrowStep = 8192;
    m_SpinCount = 10000;
    m_WriterSemaphore = nullptr;
    m_ReaderSemaphore = nullptr;
    m_PublishStride = kDefaultPublishStride;
    m_WriterWaiting.store(0);
    m_ReaderWaiting.store(0);
    m_WriterTarget.store(0);
    m_ReaderTarget.store(0);
    m_ReaderWaitTime = 0.0;
    m_WriterWaitTime = 0.0;
    m_ReaderWaitCallback = nullptr;
    m_WriterWaitCallback = nullptr;
    m_ReaderIdleCallback = nullptr;
    m_AsymmetricBarrier = false;
    m_PublishedRead.value.store(0);
    m_PublishedWrite.value.store(0);
    m_Reader = View();
    m_Writer = View();
}

void CrossThreadCommandStream::GetMoreWriteSpace(uint32_t&, uint32_t&) {}

bool CrossThreadCommandStream::Create(int32_t mode, uint32_t size, MemoryLabel label)
{
    m_Mode = mode;
    m_Label = label;
    if (mode == kModeRing && size == 0)
    {
        CoreLogReport("Command stream: a ring needs a buffer of at least one byte", kLogModeError, __FILE__, __LINE__);
        return false;
    }
    if (size != 0)
    {
        m_OwnedBuffer = static_cast<uint8_t*>(MallocWithLabel(size, 64, label, 0, __FILE__, __LINE__));
        if (m_OwnedBuffer == nullptr)
            return false;
        // Every byte of a ring is used from the first laps on: touching it now keeps the page faults out of
        // the writer's and the reader's paths.
        if (mode == kModeRing)
            std::memset(m_OwnedBuffer, 0, size);
    }
    m_Reader = View{0, 0, 0, size, m_OwnedBuffer};
    m_Writer = View{0, size, 0, size, m_OwnedBuffer};
    m_PublishedRead.value.store(0);
    m_PublishedWrite.value.store(0);
    LimitWriterToStride();
    if (mode == kModeRing || mode == kModeChained)
    {
        m_WriterSemaphore = VELTO_NEW(Semaphore, kLabelThread)();
        m_ReaderSemaphore = VELTO_NEW(Semaphore, kLabelThread)();
        if (m_WriterSemaphore == nullptr || m_ReaderSemaphore == nullptr)
            return false;
        m_AsymmetricBarrier = IsProcessWideBarrierAvailable();
    }
    return true;
}

void CrossThreadCommandStream::InitForReading(const void* buffer, uint32_t size)
{
    m_Mode = kModeReadOnly;
    m_Reader = View{0, size, 0, size, static_cast<uint8_t*>(const_cast<void*>(buffer))};
    m_Writer.position = 0;
    m_PublishedWrite.value.store(size);
}

void CrossThreadCommandStream::ResetPositions()
{
    ResetPositionsAt(0);
}

void CrossThreadCommandStream::ResetPositionsAt(uint32_t origin)
{
    m_Reader.position = 0;
    m_Reader.base = origin;
    m_Reader.end = 0;
    m_Writer.position = 0;
    m_Writer.base = origin;
    m_Writer.end = m_Writer.size;
    m_PublishedRead.value.store(origin);
    m_PublishedWrite.value.store(origin);
    LimitWriterToStride();
}

void CrossThreadCommandStream::ResetPublishedPositions()
{
    m_PublishedRead.value.store(0);
    m_PublishedWrite.value.store(0);
}

void CrossThreadCommandStream::ResetReaderView()
{
    m_Reader.position = 0;
    m_Reader.end = 0;
    m_Reader.base = 0;
}

void CrossThreadCommandStream::ResetWriterView()
{
    m_Writer.position = 0;
    m_Writer.end = 0;
    m_Writer.base = 0;
}

void CrossThreadCommandStream::Destroy()
{
    // Only what Create allocated is freed: a read-only view and the blocks of a chained stream belong to
    // their owner.
    if (m_OwnedBuffer != nullptr)
        FreeWithLabel(m_OwnedBuffer, m_Label);
    m_OwnedBuffer = nullptr;
    m_Reader = View();
    m_Writer = View();
    VELTO_DELETE(m_WriterSemaphore, kLabelThread);
    VELTO_DELETE(m_ReaderSemaphore, kLabelThread);
    m_WriterSemaphore = nullptr;
    m_ReaderSemaphore = nullptr;
    CrossThreadCommandStream::Reset();
}

uint32_t CrossThreadCommandStream::GetCurrentSize() const
{
    return m_Mode == kModeGrowable ? m_Writer.position : uint32_t(m_BlockSize);
}

bool CrossThreadCommandStream::HasDataToRead() const
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return int32_t(m_PublishedWrite.value.load() - (m_Reader.position + m_Reader.base)) > 0;
}

void* CrossThreadCommandStream::GetWritePointerAfterWait(uint32_t size)
{
    uint32_t position = m_Writer.position;
    uint32_t end = position + size;
    if (!WaitForWriteSpace(position, end))
        return nullptr;
    m_Writer.position = end;
    return m_Writer.buffer + position;
}

const void* CrossThreadCommandStream::GetReadPointerAfterWait(uint32_t size)
{
    uint32_t position = m_Reader.position;
    uint32_t end = position + size;
    if (!WaitForReadData(position, end))
        return nullptr;
    m_Reader.position = end;
    return m_Reader.buffer + position;
}

void CrossThreadCommandStream::WakeIfReached(std::atomic<int32_t>& waiting, const std::atomic<uint32_t>& target,
                                             uint32_t position, Semaphore* semaphore)
{
    if (waiting.load() == 1 && Reached(position, target.load()) && TakeWaitingFlag(waiting))
        semaphore->Post();
}

void CrossThreadCommandStream::WakeReader()
{
    if (TakeWaitingFlag(m_ReaderWaiting))
        m_ReaderSemaphore->Post();
}

void CrossThreadCommandStream::WakeWriter()
{
    if (TakeWaitingFlag(m_WriterWaiting))
        m_WriterSemaphore->Post();
}

void CrossThreadCommandStream::LockBlock()
{
    for (;;)
    {
        int32_t expected = 0;
        if (m_BlockLock.compare_exchange_weak(expected, -15))
            return;
        Pause();
    }
}

void CrossThreadCommandStream::BlockUntilReached(std::atomic<int32_t>& ownWaiting, std::atomic<uint32_t>& ownTarget,
                                                 std::atomic<int32_t>& otherWaiting,
                                                 const std::atomic<uint32_t>& watched, uint32_t target, Semaphore* own,
                                                 Semaphore* other, WaitCallback callback, double& waitTime)
{
    // Both sleeping would be for ever: the other side first runs on, whatever it waits for.
    if (TakeWaitingFlag(otherWaiting))
        other->Post();
    if (callback != nullptr)
        callback(true);
    const double start = WallClockSeconds();
    while (!Reached(watched.load(), target) && !m_ReaderGone.load())
    {
        // The target before the flag: the other side reads them in the opposite order.
        ownTarget.store(target);
        ownWaiting.store(1);
        // The other side's publishes carry no full barrier: this one makes them visible before the check
        // below, or makes the flag visible to the other side's next check. Refused, the side must not
        // sleep on a check it cannot trust.
        if (m_AsymmetricBarrier && !ProcessWideBarrier())
        {
            if (TakeWaitingFlag(ownWaiting))
            {
                Pause();
                continue;
            }
        }
        // The other side may have moved between the check above and the flag: take the flag back and
        // let the wait below return at once.
        if ((Reached(watched.load(), target) || m_ReaderGone.load()) && TakeWaitingFlag(ownWaiting))
            own->Post();
        if (!own->Wait())
        {
            // A failed wait is reported; sleeping again would repeat the failure for ever.
            ownWaiting.store(0);
            break;
        }
    }
    waitTime += WallClockSeconds() - start;
    if (callback != nullptr)
        callback(false);
}

void CrossThreadCommandStream::AbandonReader()
{
    m_ReaderGone.store(true);
    WakeWriter();
    WakeReader();
}

void CrossThreadCommandStream::SetPublishStride(uint32_t bytes)
{
    m_PublishStride = bytes;
    LimitWriterToStride();
}

void CrossThreadCommandStream::LimitWriterToStride()
{
    // The limit only comes earlier: the writer then stops by WaitForWriteSpace sooner, which publishes.
    if (m_Mode != kModeRing || m_PublishStride == 0)
        return;
    const uint32_t limit = m_Writer.position + m_PublishStride + m_Reserve;
    if (limit < m_Writer.end)
        m_Writer.end = limit;
}

bool CrossThreadCommandStream::WaitForWriteSpace(uint32_t& position, uint32_t& end)
{
    if (m_Mode == kModeChained)
    {
        GetMoreWriteSpace(position, end);
        return true;
    }
    if (m_Mode == kModeGrowable)
    {
        const uint32_t grown = m_Writer.size + uint32_t(m_GrowStep);
        const uint32_t size = grown > end ? grown : end;
        if (end < position)
        {
            ReportStreamRefusal("a write", end - position, UINT32_MAX - position);
            return false;
        }
        uint8_t* buffer =
            static_cast<uint8_t*>(ReallocWithLabel(m_OwnedBuffer, size, 64, m_Label, 0, __FILE__, __LINE__));
        if (buffer == nullptr)
            return false;
        m_OwnedBuffer = buffer;
        m_Reader.buffer = m_Writer.buffer = buffer;
        m_Reader.size = m_Writer.size = size;
        m_Writer.end = size;
        return true;
    }
    if (m_Mode != kModeRing)
    {
        ReportStreamRefusal("a write past the end of a read-only stream", end - position, 0);
        return false;
    }
    // The writer would otherwise wait for room that the reader can never release.
    if (end - position > m_Writer.size)
    {
        ReportStreamRefusal("a ring write", end - position, m_Writer.size);
        return false;
    }
    // The reader may be waiting for exactly the bytes not yet published: without them it never frees room.
    PublishWrites();
    RestartIfPastTheEnd(m_Writer, position, end);
    // Once the writer has to wait, it sleeps until a quarter of the ring is free (or the whole block when
    // that is larger): a reader slower than the writer then frees room in large steps, instead of the
    // writer following each of its releases. Everything is published, so the reader reaches any position
    // up to the write position.
    const uint32_t quarter = position + m_Writer.size / 4;
    uint32_t wanted = end > quarter ? end : quarter;
    if (wanted > m_Writer.size)
        wanted = m_Writer.size;
    bool slept = false;
    for (;;)
    {
        if (m_ReaderGone.load())
        {
            ReportStreamRefusal("a write after the reader stopped", end - position, 0);
            return false;
        }
        const uint32_t released = m_PublishedRead.value.load();
        const uint32_t room = ClampedOffset(m_Writer.size, released, m_Writer.base, m_Writer.size);
        if (end <= room && (!slept || wanted <= room))
        {
            // A limit below the room makes the writer come back here, and publish, every stride.
            const uint32_t stride = m_PublishStride == 0 ? m_Writer.size : m_PublishStride;
            m_Writer.end = room - end > stride + m_Reserve ? end + stride + m_Reserve : room;
            return true;
        }
        m_Writer.end = room;
        // A quarter of the ring takes the reader long to free: spinning would only burn the time.
        BlockUntilReached(m_WriterWaiting, m_WriterTarget, m_ReaderWaiting, m_PublishedRead.value,
                          m_Writer.base + wanted - m_Writer.size, m_WriterSemaphore, m_ReaderSemaphore,
                          m_WriterWaitCallback, m_WriterWaitTime);
        slept = true;
    }
}

bool CrossThreadCommandStream::WaitForReadData(uint32_t& position, uint32_t& end)
{
    if (m_Mode == kModeReadOnly || m_Mode == kModeGrowable)
    {
        // One thread writes and reads these, so what is not published now never will be.
        m_Reader.end = ClampedOffset(0, m_PublishedWrite.value.load(), m_Reader.base, m_Reader.size);
        if (end >= position && end <= m_Reader.end)
            return true;
        ReportStreamRefusal("a read past the written end", end - position,
                            m_Reader.end > position ? m_Reader.end - position : 0);
        return false;
    }
    if (m_Mode == kModeRing && end - position > m_Reader.size)
    {
        ReportStreamRefusal("a ring read", end - position, m_Reader.size);
        return false;
    }
    // Abandoned (the device was given up, perhaps by the writer's side): nothing more is read.
    if (m_ReaderGone.load())
        return false;
    // The writer may be waiting for room this reader has consumed but not released (a block bigger than
    // what is left, in the middle of a command): release it before waiting for the writer.
    // After the restart, so the tail of the ring skipped for this block counts as released too.
    RestartIfPastTheEnd(m_Reader, position, end);
    if (m_Mode == kModeRing)
        PublishReads();
    uint32_t checks = 0;
    for (;;)
    {
        const uint32_t published = m_PublishedWrite.value.load();
        m_Reader.end = ClampedOffset(0, published, m_Reader.base, m_Reader.size);
        if (m_Mode == kModeChained)
        {
            LockBlock();
            if (m_Reader.buffer != m_Writer.buffer)
                m_Reader.end = m_Reader.size;
            UnlockBlock();
        }
        if (end <= m_Reader.end)
            return true;
        if (m_ReaderGone.load())
            return false;
        if (m_ReaderIdleCallback != nullptr)
        {
            if (m_ReaderIdleCallback())
            {
                checks = 0;
                continue;
            }
            Pause();
        }
        if (++checks < m_SpinCount)
            continue;
        if (m_Mode == kModeChained)
        {
            // A block switch, not a publish, may be what the reader waits for: any publish wakes it.
            BlockUntilReached(m_ReaderWaiting, m_ReaderTarget, m_WriterWaiting, m_PublishedWrite.value, published + 1,
                              m_ReaderSemaphore, m_WriterSemaphore, m_ReaderWaitCallback, m_ReaderWaitTime);
        }
        else
        {
            BlockUntilReached(m_ReaderWaiting, m_ReaderTarget, m_WriterWaiting, m_PublishedWrite.value,
                              m_Reader.base + end, m_ReaderSemaphore, m_WriterSemaphore, m_ReaderWaitCallback,
                              m_ReaderWaitTime);
        }
        checks = 0;
    }
}

void CrossThreadCommandStream::AlignWriter(uint32_t alignment)
{
    if (alignment > 4)
        m_Writer.position = RoundUp(m_Writer.position, alignment);
}

void CrossThreadCommandStream::AlignReader(uint32_t alignment)
{
    if (alignment > 4)
        m_Reader.position = RoundUp(m_Reader.position, alignment);
}

bool CrossThreadCommandStream::WriteStreamingData(const void* data, uint32_t size, uint32_t alignment,
                                                  uint32_t chunkSize)
{
    if (chunkSize == 0)
    {
        CoreLogReport("Streaming data needs a chunk size of at least one byte", kLogModeError, __FILE__, __LINE__);
        return false;
    }
    if (!WriteValue<uint32_t>(size))
        return false;
    const uint8_t* source = static_cast<const uint8_t*>(data);
    for (uint32_t left = size; left > 0;)
    {
        const uint32_t chunk = left < chunkSize ? left : chunkSize;
        AlignWriter(alignment);
        void* target = GetWritePointer(RoundUp(chunk, ChunkAlignment(alignment)));
        if (target == nullptr)
            return false;
        CopyStreamBytes(target, source, chunk);
        if (!WriteValue<uint32_t>(kStreamingCheckWord))
            return false;
        PublishWrites();
        source += chunk;
        left -= chunk;
    }
    PublishWrites();
    return true;
}

bool CrossThreadCommandStream::ReadStreamingData(void* destination, uint32_t size, uint32_t alignment,
                                                 uint32_t chunkSize)
{
    if (chunkSize == 0)
    {
        CoreLogReport("Streaming data needs a chunk size of at least one byte", kLogModeError, __FILE__, __LINE__);
        return false;
    }
    const uint32_t stored = ReadValue<uint32_t>();
    if (stored != size)
    {
        ReportOutOfStep("size", stored);
        return false;
    }
    uint8_t* target = static_cast<uint8_t*>(destination);
    for (uint32_t left = size; left > 0;)
    {
        const uint32_t chunk = left < chunkSize ? left : chunkSize;
        AlignReader(alignment);
        const void* source = GetReadPointer(RoundUp(chunk, ChunkAlignment(alignment)));
        if (source == nullptr)
            return false;
        if (target != nullptr)
        {
            CopyStreamBytes(target, source, chunk);
            target += chunk;
        }
        const uint32_t check = ReadValue<uint32_t>();
        PublishReads();
        if (check != kStreamingCheckWord)
        {
            ReportOutOfStep("check word", check);
            return false;
        }
        left -= chunk;
    }
    return true;
}

bool CrossThreadCommandStream::WriteStreamingDataCallback(FillCallback fill, void* userData, uint32_t alignment,
                                                          uint32_t chunkSize)
{
    bool more = true;
    while (more)
    {
        AlignWriter(alignment);
        uint8_t* area = static_cast<uint8_t*>(GetWritePointer(RoundUp(chunkSize + 4, ChunkAlignment(alignment))));
        if (area == nullptr)
            return false;
        uint32_t written = 0;
        more = fill(area + 4, chunkSize, written, userData);
        if (written > chunkSize)
            written = chunkSize;
        std::memcpy(area, &written, 4);
        if (!WriteValue<uint32_t>(kStreamingCheckWord) || !WriteValue<uint32_t>(more ? 1u : 0u))
            return false;
        PublishWrites();
    }
    PublishWrites();
    return true;
}

uint32_t CrossThreadCommandStream::ReadStreamingDataCallback(ConsumeCallback consume, void* userData,
                                                             uint32_t alignment, uint32_t chunkSize)
{
    uint32_t total = 0;
    for (;;)
    {
        AlignReader(alignment);
        const uint8_t* area =
            static_cast<const uint8_t*>(GetReadPointer(RoundUp(chunkSize + 4, ChunkAlignment(alignment))));
        if (area == nullptr)
            return total;
        uint32_t size;
        std::memcpy(&size, area, 4);
        if (size > chunkSize)
        {
            ReportOutOfStep("chunk size", size);
            return total;
        }
        consume(area + 4, size, userData);
        total += size;
        const uint32_t check = ReadValue<uint32_t>();
        const uint8_t* moreWord = static_cast<const uint8_t*>(GetReadPointer(4));
        PublishReads();
        if (moreWord == nullptr)
            return total;
        const uint8_t more = *moreWord;
        if (check != kStreamingCheckWord)
        {
            ReportOutOfStep("check word", check);
            return total;
        }
        if (more == 0)
            return total;
    }
}

uint32_t CrossThreadCommandStream::GetAlignedWriteEnd(uint32_t position, uint32_t size, uint32_t alignment)
{
    const uint32_t start = alignment > 4 ? RoundUp(position, alignment) : position;
    return start + RoundUp(size, ChunkAlignment(alignment));
}

uint32_t CrossThreadCommandStream::GetStreamingDataSize(uint32_t position, uint32_t size, uint32_t alignment,
                                                        uint32_t chunkSize)
{
    position += 4;
    if (chunkSize == 0)
        return position;
    for (uint32_t left = size; left > 0;)
    {
        const uint32_t chunk = left < chunkSize ? left : chunkSize;
        position = GetAlignedWriteEnd(position, chunk, alignment) + 4;
        left -= chunk;
    }
    return position;
}

ChainedCrossThreadCommandStream::ChainedCrossThreadCommandStream(GetBlockCallback getBlock,
                                                                 ReleaseBlockCallback releaseBlock)
    : m_GetBlock(getBlock), m_ReleaseBlock(releaseBlock)
{
}

void ChainedCrossThreadCommandStream::Reset()
{
    CrossThreadCommandStream::Reset();
    m_RequestedSize = 0;
    m_ReservedPosition = 0;
    m_BlockOpen = 1;
}

void ChainedCrossThreadCommandStream::GetMoreWriteSpace(uint32_t& position, uint32_t& end)
{
    m_RequestedSize = end - position;
    m_GetBlock(*this);
    position = m_Writer.position;
    end = position + m_RequestedSize;
}

void ChainedCrossThreadCommandStream::SetWriteBlock(uint8_t* buffer, uint32_t size)
{
    LockBlock();
    m_Writer = View{0, size, 0, size, buffer};
    m_BlockSize = int32_t(size);
    UnlockBlock();
}

void ChainedCrossThreadCommandStream::SetReadBlock(uint8_t* buffer, uint32_t readPosition, uint32_t size, uint32_t end)
{
    if (m_Reader.buffer != nullptr && m_ReleaseBlock != nullptr)
        m_ReleaseBlock(m_Reader.buffer, m_Reader.size);
    LockBlock();
    m_Reader.position = readPosition;
    m_Reader.buffer = buffer;
    m_Reader.size = size;
    m_Reader.base = 0;
    m_Reader.end = buffer == m_Writer.buffer ? readPosition : end;
    UnlockBlock();
}

uint8_t* ChainedCrossThreadCommandStream::BeginBlockWrite(uint32_t size)
{
    m_RequestedSize = size;
    uint32_t position = m_Writer.position;
    if (size >= m_Writer.size - m_Reserve - position)
    {
        uint32_t end = position + size;
        GetMoreWriteSpace(position, end);
        m_Writer.position = position;
    }
    m_ReservedPosition = m_Writer.position;
    m_BlockOpen = 0;
    return m_Writer.buffer + m_Writer.position;
}

uint32_t ChainedCrossThreadCommandStream::EnsureBlockSpace(uint32_t size)
{
    const uint32_t room = m_Writer.size - m_Reserve - m_Writer.position;
    if (room > size)
        return room;
    uint32_t position = m_Writer.position;
    uint32_t end = position + size;
    GetMoreWriteSpace(position, end);
    return position;
}
