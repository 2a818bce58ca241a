#pragma once

// A single-producer single-consumer queue of fixed-size entries, without a lock. Entries lie in a chain
// of ring blocks: the producer writes into the tail block and appends a new block, as large as all blocks
// together (so the total doubles), only when the tail ring is full; the consumer reads from the head
// block and frees it once it is drained and a later block exists. An entry never straddles a block end:
// the bytes left before the end are padding that the consumer skips. Nothing is allocated per entry.
//
// Positions only grow (32-bit counters, wrapping); the offset in a block is the counter masked with the
// block's capacity - 1. Every counter is written by one side only; each side keeps a cached copy of the
// other side's position and reads the shared one again only when the copy shows no room or no entry.

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Memory/MemoryLabel.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>

template <uint32_t kEntrySize>
class ChainedRingQueue
{
    static_assert(kEntrySize > 0, "entries hold at least one byte");

public:
    static constexpr uint32_t kUnlimited = std::numeric_limits<uint32_t>::max();

    ChainedRingQueue(uint32_t blockSizeHint, MemoryLabel label, uint32_t byteLimit = kUnlimited)
        : m_ByteLimit(byteLimit), m_BlockSizeHint(blockSizeHint), m_Label(label)
    {
        Block* first = MakeBlock(NextPowerOfTwo(blockSizeHint < kEntrySize ? kEntrySize : blockSizeHint));
        m_Head = first;
        m_Tail.store(first, std::memory_order_relaxed);
    }
    ~ChainedRingQueue() { FreeAllBlocks(); }
    ChainedRingQueue(const ChainedRingQueue&) = delete;
    ChainedRingQueue& operator=(const ChainedRingQueue&) = delete;

    // Producer. False only when the byte limit is reached or a block could not be had.
    bool Push(const void* entry)
    {
        for (;;)
        {
            Block* tail = m_Tail.load(std::memory_order_relaxed);
            if (tail == nullptr)
                return false;
            uint32_t write = tail->write.load(std::memory_order_relaxed);
            uint32_t room = kEntrySize;
            if (m_ByteLimit != kUnlimited)
            {
                uint32_t left = m_ByteLimit - GetBytesInUse();
                room = left < kEntrySize ? left : kEntrySize;
            }
            // The consumer's position is read again only when the cached one leaves too little room.
            uint32_t free = tail->capacity - (write - m_ProducerCachedRead);
            if (free < kEntrySize)
            {
                m_ProducerCachedRead = tail->read.load(std::memory_order_acquire);
                free = tail->capacity - (write - m_ProducerCachedRead);
            }
            uint32_t run = tail->capacity - (write & (tail->capacity - 1));
            uint32_t n = room < free ? room : free;
            n = n < run ? n : run;
            if (n == 0)
                return false;
            if (n == kEntrySize)
                std::memcpy(tail->data + (write & (tail->capacity - 1)), entry, kEntrySize);
            // The data (or the padding) is published with the new write position.
            m_BytesPushed.store(m_BytesPushed.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
            tail->write.store(write + n, std::memory_order_release);
            AppendBlockIfFull(*tail);
            if (n == kEntrySize)
                return true;
            // Padding: the entry goes after it, at the start of this ring or in the appended block.
        }
    }

    // Consumer. The oldest entry, or null when the queue is empty; stays valid until Pop.
    const void* Peek()
    {
        for (;;)
        {
            Block* head = m_Head;
            if (head == nullptr)
                return nullptr;
            uint32_t read = head->read.load(std::memory_order_relaxed);
            uint32_t offset = read & (head->capacity - 1);
            uint32_t toEnd = head->capacity - offset;
            uint32_t avail = m_ConsumerCachedWrite - read;
            if (avail < kEntrySize)
            {
                // The producer's position is read again only when the cached one shows no entry.
                m_ConsumerCachedWrite = head->write.load(std::memory_order_acquire);
                avail = m_ConsumerCachedWrite - read;
            }
            if (avail > toEnd)
                avail = toEnd;
            if (avail >= kEntrySize)
                return head->data + offset;
            if (avail > 0)
            {
                Consume(*head, avail);
                continue;
            }
            if (!ReleaseDrainedHead())
                return nullptr;
        }
    }
    // Consumer, after a Peek that found an entry.
    void Pop()
    {
        Consume(*m_Head, kEntrySize);
        ReleaseDrainedHead();
    }
    // Consumer: copies the oldest entry out and removes it.
    bool TryPop(void* entry)
    {
        const void* oldest = Peek();
        if (oldest == nullptr)
            return false;
        std::memcpy(entry, oldest, kEntrySize);
        Pop();
        return true;
    }

    // Consumer, once the producer is done: every block freed; later pushes fail.
    void FreeAllBlocks()
    {
        for (Block* block = m_Head; block != nullptr;)
        {
            Block* next = block->next.load(std::memory_order_acquire);
            FreeBlock(block);
            block = next;
        }
        m_Head = nullptr;
        m_Tail.store(nullptr, std::memory_order_relaxed);
        m_CapacityAdded.store(0, std::memory_order_relaxed);
        m_CapacityFreed.store(0, std::memory_order_relaxed);
        m_BytesPushed.store(0, std::memory_order_relaxed);
        m_BytesPopped.store(0, std::memory_order_relaxed);
        m_ProducerCachedRead = 0;
        m_ConsumerCachedWrite = 0;
    }

    uint32_t GetTotalCapacity() const
    {
        return m_CapacityAdded.load(std::memory_order_relaxed) - m_CapacityFreed.load(std::memory_order_relaxed);
    }
    uint32_t GetBytesInUse() const
    {
        return m_BytesPushed.load(std::memory_order_relaxed) - m_BytesPopped.load(std::memory_order_relaxed);
    }
    uint32_t GetBlockSizeHint() const { return m_BlockSizeHint; }
    // Number of blocks in the chain; consumer side (the producer may be appending).
    uint32_t GetBlockCount() const
    {
        uint32_t count = 0;
        for (const Block* block = m_Head; block != nullptr; block = block->next.load(std::memory_order_acquire))
            ++count;
        return count;
    }
    // Capacity of the head block (0 without one); consumer side.
    uint32_t GetHeadBlockCapacity() const { return m_Head != nullptr ? m_Head->capacity : 0; }

private:
    struct Block
    {
        uint8_t* data;
        bool ownsData;
        MemoryLabel label;
        uint32_t capacity;
        std::atomic<uint32_t> read;
        std::atomic<uint32_t> write;
        std::atomic<Block*> next;
    };

    static uint32_t NextPowerOfTwo(uint32_t value)
    {
        uint32_t power = 1;
        while (power < value && power < 0x80000000u)
            power <<= 1;
        return power;
    }

    Block* MakeBlock(uint32_t capacity)
    {
        void* memory = MallocWithLabel(sizeof(Block), alignof(Block), m_Label);
        if (memory == nullptr)
            return nullptr;
        uint8_t* data = static_cast<uint8_t*>(MallocWithLabel(capacity, 16, m_Label));
        if (data == nullptr)
        {
            FreeWithLabel(memory, m_Label);
            return nullptr;
        }
        Block* block = new (memory) Block{data, true, m_Label, capacity, {0}, {0}, {nullptr}};
        m_CapacityAdded.store(m_CapacityAdded.load(std::memory_order_relaxed) + capacity, std::memory_order_relaxed);
        return block;
    }

    void FreeBlock(Block* block)
    {
        if (block->ownsData)
            FreeWithLabel(block->data, block->label);
        block->~Block();
        FreeWithLabel(block, m_Label);
    }

    // Producer: a full tail ring gets a successor of the queue's total size. True when one was appended.
    bool AppendBlockIfFull(Block& tail)
    {
        uint32_t write = tail.write.load(std::memory_order_relaxed);
        if (write - m_ProducerCachedRead != tail.capacity)
            return false;
        m_ProducerCachedRead = tail.read.load(std::memory_order_acquire);
        if (write - m_ProducerCachedRead != tail.capacity || GetBytesInUse() == m_ByteLimit)
            return false;
        Block* block = MakeBlock(NextPowerOfTwo(GetTotalCapacity()));
        if (block == nullptr)
            return false;
        m_ProducerCachedRead = 0;
        // After the link the consumer may free the old tail: it is not touched again here.
        m_Tail.store(block, std::memory_order_relaxed);
        tail.next.store(block, std::memory_order_release);
        return true;
    }

    void Consume(Block& head, uint32_t bytes)
    {
        head.read.store(head.read.load(std::memory_order_relaxed) + bytes, std::memory_order_release);
        m_BytesPopped.store(m_BytesPopped.load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed);
    }

    // Consumer: a drained head with a successor is freed. True when the head moved on.
    bool ReleaseDrainedHead()
    {
        Block* head = m_Head;
        Block* next = head->next.load(std::memory_order_acquire);
        if (next == nullptr)
            return false;
        // The successor exists, so the producer writes no more into this block.
        if (head->read.load(std::memory_order_relaxed) != head->write.load(std::memory_order_acquire))
            return false;
        m_CapacityFreed.store(m_CapacityFreed.load(std::memory_order_relaxed) + head->capacity,
                              std::memory_order_relaxed);
        m_Head = next;
        m_ConsumerCachedWrite = 0;
        FreeBlock(head);
        return true;
    }

    const uint32_t m_ByteLimit;
    const uint32_t m_BlockSizeHint;
    const MemoryLabel m_Label;
    // Each counter has one writer, so no read-modify-write is needed: the total capacity is what the
    // producer added less what the consumer freed, the bytes in use what it pushed less what was popped.
    std::atomic<uint32_t> m_CapacityAdded{0};
    std::atomic<uint32_t> m_BytesPushed{0};
    std::atomic<uint32_t> m_CapacityFreed{0};
    std::atomic<uint32_t> m_BytesPopped{0};
    // Consumer side.
    Block* m_Head = nullptr;
    uint32_t m_ConsumerCachedWrite = 0;
    // Producer side, a cache line away from the consumer's fields without raising the queue's alignment
    // (operations holding queues are allocated at 16 bytes).
    char m_Separation[64] = {};
    std::atomic<Block*> m_Tail{nullptr};
    uint32_t m_ProducerCachedRead = 0;
};
