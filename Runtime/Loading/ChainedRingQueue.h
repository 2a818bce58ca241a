#pragma once

// A single-producer single-consumer queue of fixed-size entries, without a lock. Entries lie in a chain
// of ring blocks: the producer writes into the tail block and appends a new block, as large as all blocks
// together (so the total doubles), only when the tail ring is full; the consumer reads from the head
// block and frees it once it is drained and a later block exists. An entry never straddles a block end:
// the bytes left before the end are padding that the consumer skips. Nothing is allocated per entry.
//
// Positions only grow (32-bit counters, wrapping); the offset in a block is the counter masked with the
// block's capacity - 1. Each counter is written by one side only; bytes in use and the total capacity are
// changed by both sides with atomic additions.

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
            uint32_t read = tail->read.load(std::memory_order_acquire);
            uint32_t inUse = m_BytesInUse.load(std::memory_order_relaxed);
            uint32_t room = m_ByteLimit - inUse < kEntrySize ? m_ByteLimit - inUse : kEntrySize;
            uint32_t free = tail->capacity - (write - read);
            uint32_t run = tail->capacity - (write & (tail->capacity - 1));
            uint32_t n = room < free ? room : free;
            n = n < run ? n : run;
            if (n == 0)
                return false;
            if (n == kEntrySize)
                std::memcpy(tail->data + (write & (tail->capacity - 1)), entry, kEntrySize);
            // The data (or the padding) is published with the new write position.
            m_BytesInUse.fetch_add(n, std::memory_order_relaxed);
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
            uint32_t write = head->write.load(std::memory_order_acquire);
            uint32_t offset = read & (head->capacity - 1);
            uint32_t avail = write - read;
            if (avail > head->capacity - offset)
                avail = head->capacity - offset;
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
        m_TotalCapacity.store(0, std::memory_order_relaxed);
        m_BytesInUse.store(0, std::memory_order_relaxed);
    }

    uint32_t GetTotalCapacity() const { return m_TotalCapacity.load(std::memory_order_relaxed); }
    uint32_t GetBytesInUse() const { return m_BytesInUse.load(std::memory_order_relaxed); }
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
        m_TotalCapacity.fetch_add(capacity, std::memory_order_relaxed);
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
        uint32_t used = tail.write.load(std::memory_order_relaxed) - tail.read.load(std::memory_order_acquire);
        if (used != tail.capacity || m_BytesInUse.load(std::memory_order_relaxed) == m_ByteLimit)
            return false;
        Block* block = MakeBlock(NextPowerOfTwo(m_TotalCapacity.load(std::memory_order_relaxed)));
        if (block == nullptr)
            return false;
        // After the link the consumer may free the old tail: it is not touched again here.
        m_Tail.store(block, std::memory_order_relaxed);
        tail.next.store(block, std::memory_order_release);
        return true;
    }

    void Consume(Block& head, uint32_t bytes)
    {
        head.read.store(head.read.load(std::memory_order_relaxed) + bytes, std::memory_order_release);
        m_BytesInUse.fetch_sub(bytes, std::memory_order_relaxed);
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
        m_TotalCapacity.fetch_sub(head->capacity, std::memory_order_relaxed);
        m_Head = next;
        FreeBlock(head);
        return true;
    }

    const uint32_t m_ByteLimit;
    const uint32_t m_BlockSizeHint;
    const MemoryLabel m_Label;
    std::atomic<uint32_t> m_TotalCapacity{0};
    std::atomic<uint32_t> m_BytesInUse{0};
    Block* m_Head = nullptr;
    std::atomic<Block*> m_Tail{nullptr};
};
