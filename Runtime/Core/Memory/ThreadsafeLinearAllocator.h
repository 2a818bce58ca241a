#pragma once

// "TempJobAlloc": memory one thread allocates for a job and any thread may free, living at most four
// frames. Allocation bumps a shared offset in the current block with atomic operations; a block goes
// back into service as a whole once all its allocations are freed. What no block can take goes to
// label 3 "TempOverflow". Live allocations are counted per frame, and those older than four frames
// are reported at the frame maintenance.

#include "Runtime/Core/Memory/MemoryAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <cstdint>

class ThreadsafeLinearAllocator : public MemoryAllocator
{
public:
    ThreadsafeLinearAllocator(size_t blockSize, int maxBlocks, const char* name);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* p, size_t size, int alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    void FrameMaintenance(bool cleanup) override;

    int GetBlockCount() const { return m_BlockCount.load(std::memory_order_acquire); }
    int GetCurrentBlock() const { return m_CurrentBlock.load(std::memory_order_acquire); }
    int GetOverflowAllocationCount() const { return m_OverflowAllocations.load(std::memory_order_acquire); }
    // Live allocations of the block, for tests and reports.
    int GetBlockLiveAllocations(int block) const;

    // The offset of p from the raw start is kept in 23 bits: larger alignments are refused.
    static constexpr int kMaxAlignment = 4 * 1024 * 1024;
    static constexpr int kMaxBlocks = 256;

private:
    // A block's live count is kept as two counts on two cache lines: allocations counted in by the
    // allocating threads, beside the used bytes they bump at the same time, and frees counted out
    // by the freeing threads. Live is the difference. Threads allocating and threads freeing at once
    // would otherwise all write one line, twice per allocation and once per free; now each side
    // writes only its own line. (The array is only 16-aligned: at 128 bytes a record still keeps
    // its two lines apart, and apart from every other record's.)
    struct Block
    {
        char* memory;
        std::atomic<uint32_t> used;
        // Both wrap alike over a long life; their difference stays right.
        std::atomic<uint32_t> allocated;
        char padding[64 - sizeof(char*) - 2 * sizeof(std::atomic<uint32_t>)];
        std::atomic<uint32_t> freed;
        char freedPadding[64 - sizeof(std::atomic<uint32_t>)];

        // Allocations first: a request counted in after that read cannot enter a block that is not
        // current, and frees read later only lower the count. Sequentially consistent so that a scan
        // after giving up on the blocks sees every free that still read a block current.
        int32_t Live() const
        {
            return int32_t(allocated.load(std::memory_order_seq_cst) - freed.load(std::memory_order_seq_cst));
        }
    };
    static_assert(sizeof(Block) == 128, "a block's record fills two cache lines");

    bool MakeNewBlockCurrent();
    bool InBlocks(const void* p) const;

    // Read by every request and rarely written: kept off the lines that requests write. The base
    // class's table pointer and name lie just before.
    Block* m_Blocks = nullptr;
    size_t m_BlockSize;
    int m_MaxBlocks;
    std::atomic<int32_t> m_CurrentBlock{-1};
    std::atomic<int32_t> m_BlockCount{0};
    std::atomic<uint32_t> m_CurrentFrame{0};
    std::atomic<int32_t> m_OverflowAllocations{0};
    // The blocks' start addresses again, apart from their counts: every free looks them up, and they
    // change only when a block is added.
    char* m_BlockStarts[kMaxBlocks] = {};
    char m_MutexPadding[64] = {};
    Mutex m_Mutex;
    // The live count of each of the four frames is kept in stripes, one per group of threads, each
    // stripe on its own cache line: threads allocating and freeing at once would otherwise all write
    // one line. A frame's count is the sum of its stripes (one stripe may go below zero when its
    // threads free what others allocated). The object is only 16-aligned: the padding around the
    // stripes keeps each stripe's four counters off every other line the allocator uses.
    static constexpr int kFrameStripes = 16;
    static constexpr int kStripeStride = 64 / sizeof(std::atomic<int32_t>);
    std::atomic<int32_t>& CallerFrameCounter(uint32_t frame);
    char m_StripePadding[64] = {};
    std::atomic<int32_t> m_FrameStripes[kFrameStripes * kStripeStride] = {};
};
