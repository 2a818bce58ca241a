#pragma once

// A byte queue between one producer and one consumer thread, shaped as a DataStore: the producer
// appends, the consumer reads by absolute position (waiting for bytes not yet published) and releases
// what it has consumed so the fixed-size blocks are reused. Bytes become readable in whole blocks: a
// block is published when it is full, the last partly filled one at EndInput. With the unlimited flag
// off at most the block limit of blocks exist, and a producer finding none free waits for a release.
// SetBlocking(false) makes both sides return at once with what is possible.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Files/DataStore.h"

#include <atomic>
#include <cstdint>

constexpr uint32_t kBlockQueueDefaultBlockSize = 32768;
constexpr uint32_t kBlockQueueDefaultBlockLimit = 4;

class BlockQueueStore : public DataStore
{
public:
    // Made with VELTO_NEW under the label, which also holds the blocks. Starts blocking and unlimited.
    explicit BlockQueueStore(MemoryLabel label);
    ~BlockQueueStore() override;

    bool Lock(void*& data) override
    {
        data = nullptr;
        return false;
    }
    void Unlock(void*) override {}
    // Waits, in blocking mode, until the bytes are published; returns at once with what there is once
    // the input has ended or in no-wait mode. Released positions read nothing.
    uint64_t ReadAt(uint64_t position, uint64_t size, void* destination) override;
    // Appends (the position is ignored); fewer bytes after EndInput or when no block can be had without
    // waiting.
    uint64_t WriteAt(uint64_t position, uint64_t size, const void* source) override;
    bool SetLength(uint64_t) override { return false; }
    // Released plus published bytes; lock-free, from either side.
    uint64_t Size() override { return m_PublishedEnd.load(std::memory_order_acquire); }
    DataStore* Clone() override { return nullptr; }

    void SetUnlimited(bool unlimited) { m_Unlimited.store(unlimited); }
    void RaiseBlockLimit(uint32_t limit);
    // Only before the first block is allocated; later calls change nothing.
    void SetBlockSize(uint32_t size);
    // False wakes every waiter and stops all waiting. True makes the waits possible again, re-creating
    // the semaphores: only while no thread waits on the queue.
    void SetBlocking(bool blocking);
    // Publishes the partly filled block; no more input is taken.
    void EndInput();
    // Recycles every whole block that lies before the position.
    void ReleaseBefore(uint64_t position);
    // The consumer's idle wait: returns once Size has moved past knownSize, the input has ended or
    // waiting was switched off.
    void WaitForMoreThan(uint64_t knownSize);

    uint32_t GetBlockSize();
    uint32_t GetBlockLimit();
    uint32_t GetAllocatedBlockCount();
    bool IsInputEnded() const { return m_InputEnded.load(); }

private:
    uint8_t* TakeFreeBlock();
    // Posts only while the other side sleeps or is about to: each post is a system call.
    void WakeReader();
    void WakeWriter();
    void ReaderWaitStep(bool& announced);
    void Publish();
    uint32_t QueuedCount() const { return m_Queue.size() - m_QueueHead; }

    MemoryLabel m_BlockLabel;
    uint32_t m_AllocatedBlocks = 0;
    uint32_t m_BlockSize = kBlockQueueDefaultBlockSize;
    uint32_t m_BlockLimit = kBlockQueueDefaultBlockLimit;
    uint32_t m_Fill = 0;
    uint8_t* m_CurrentBlock = nullptr;
    // The base only grows under the queue mutex; the published end is base plus queued bytes, kept as
    // one 64-bit atomic so Size never sees the two halves of a release apart.
    std::atomic<uint64_t> m_BasePosition{0};
    std::atomic<uint64_t> m_PublishedEnd{0};
    // Published blocks from m_QueueHead on; the consumed front is compacted away now and then.
    dynamic_array<uint8_t*> m_Queue;
    uint32_t m_QueueHead = 0;
    Mutex m_QueueMutex;
    dynamic_array<uint8_t*> m_FreeList;
    Mutex m_FreeListMutex;
    std::atomic<bool> m_Unlimited{true};
    std::atomic<bool> m_InputEnded{false};
    std::atomic<bool> m_WriterShutDown{false};
    std::atomic<bool> m_WriterNoWait{false};
    Semaphore m_SpaceSemaphore;
    std::atomic<int32_t> m_WriterWaiting{0};
    std::atomic<bool> m_ReaderShutDown{false};
    std::atomic<bool> m_ReaderNoWait{false};
    Semaphore m_DataSemaphore;
    std::atomic<int32_t> m_ReaderWaiting{0};
};
