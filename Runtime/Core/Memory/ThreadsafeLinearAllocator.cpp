#include "Runtime/Core/Memory/ThreadsafeLinearAllocator.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Memory/AllocationOverflowReport.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Memory/MemoryPoisoning.h"
#include "Runtime/Core/Memory/SystemMemory.h"

#include <algorithm>
#include <new>

namespace
{

// The header occupies the three words before the caller's pointer:
//   p - 12  requested size
//   p - 8   bits 0-7 block index, bit 8 served by "TempOverflow", bits 9-31 p minus the raw start
//   p - 4   bits 0-27 a marker telling live from freed, bits 28-31 the frame of the allocation
constexpr size_t kHeaderSize = 12;
constexpr uint32_t kOverflowBit = 1u << 8;
constexpr uint32_t kOffsetShift = 9;
constexpr uint32_t kMarkerMask = 0x0FFFFFFFu;
constexpr uint32_t kLiveMarker = 0x0A11C0Du;
constexpr uint32_t kFreedMarker = 0x0F4EE0Du;
constexpr uint32_t kFrameShift = 28;
constexpr int kFrameCount = 4;

static_assert(ThreadsafeLinearAllocator::kMaxAlignment + kHeaderSize - 1 < (1u << (32 - kOffsetShift)),
              "the largest offset of p from the raw start fits its header bits");
static_assert(ThreadsafeLinearAllocator::kMaxBlocks <= 256, "the block index has eight bits");

inline uint32_t* HeaderWords(const void* p)
{
    return reinterpret_cast<uint32_t*>(const_cast<char*>(static_cast<const char*>(p)) - kHeaderSize);
}

bool MayPoison(const void* p)
{
    return (reinterpret_cast<uintptr_t>(p) & 7) == 0;
}

// Threads take frame-counter stripes in turn, the first time they allocate or free.
std::atomic<uint32_t> s_NextFrameStripe{0};
constinit thread_local int32_t t_FrameStripe = -1;
} // namespace

std::atomic<int32_t>& ThreadsafeLinearAllocator::CallerFrameCounter(uint32_t frame)
{
    int32_t stripe = t_FrameStripe;
    if (stripe < 0) [[unlikely]]
    {
        stripe = int32_t(s_NextFrameStripe.fetch_add(1, std::memory_order_relaxed) % uint32_t(kFrameStripes));
        t_FrameStripe = stripe;
    }
    return m_FrameStripes[stripe * kStripeStride + int32_t(frame % kFrameCount)];
}

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(size_t blockSize, int maxBlocks, const char* name)
    : MemoryAllocator(name), m_BlockSize(blockSize), m_MaxBlocks(std::clamp(maxBlocks, 0, kMaxBlocks))
{
    m_Blocks = static_cast<Block*>(SystemMemoryAllocateZeroed(size_t(m_MaxBlocks), sizeof(Block)));
    if (m_Blocks == nullptr)
    {
        m_MaxBlocks = 0;
        return;
    }
    for (int i = 0; i < m_MaxBlocks; ++i)
        new (&m_Blocks[i]) Block{nullptr, {0}, {0}, {}, {0}, {}};
    MutexLock lock(m_Mutex);
    MakeNewBlockCurrent();
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    MutexLock lock(m_Mutex);
    int count = m_BlockCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        SystemMemoryRelease(m_Blocks[i].memory);
    SystemMemoryRelease(m_Blocks);
}

// Called with the mutex held. A block other than the current one whose allocations are all freed
// is recycled; otherwise a new block is added while there is room. Blocks that are not current are
// full (a failed bump left their used bytes past the end), so no request can enter one until it is
// recycled here.
bool ThreadsafeLinearAllocator::MakeNewBlockCurrent()
{
    int current = m_CurrentBlock.load(std::memory_order_acquire);
    int count = m_BlockCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
    {
        if (i != current && m_Blocks[i].Live() == 0)
        {
            VELTO_UNPOISON_MEMORY(m_Blocks[i].memory, m_BlockSize);
            m_Blocks[i].used.store(0, std::memory_order_release);
            m_CurrentBlock.store(i, std::memory_order_release);
            return true;
        }
    }
    if (count >= m_MaxBlocks)
        return false;
    char* memory = static_cast<char*>(SystemMemoryAllocate(m_BlockSize));
    if (memory == nullptr)
        return false;
    m_Blocks[count].memory = memory;
    m_BlockStarts[count] = memory;
    m_Blocks[count].used.store(0, std::memory_order_relaxed);
    m_Blocks[count].allocated.store(0, std::memory_order_relaxed);
    m_Blocks[count].freed.store(0, std::memory_order_relaxed);
    m_BlockCount.store(count + 1, std::memory_order_release);
    m_CurrentBlock.store(count, std::memory_order_release);
    return true;
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, int alignment)
{
    if (alignment <= 0 || alignment > kMaxAlignment || size > SIZE_MAX - size_t(alignment) - (kHeaderSize - 1))
    {
        ReportAllocationOverflow(0, __FILE__, __LINE__);
        return nullptr;
    }
    const size_t total = size + size_t(alignment) + (kHeaderSize - 1);

    char* raw = nullptr;
    uint32_t blockBits = kOverflowBit;
    while (total < m_BlockSize)
    {
        int d = m_CurrentBlock.load(std::memory_order_acquire);
        if (d < 0)
            break;
        Block& block = m_Blocks[d];
        block.allocated.fetch_add(1, std::memory_order_seq_cst);
        uint32_t offset = block.used.fetch_add(uint32_t(total), std::memory_order_seq_cst);
        if (uint64_t(offset) + total <= m_BlockSize)
        {
            raw = block.memory + offset;
            blockBits = uint32_t(d);
            break;
        }
        block.allocated.fetch_sub(1, std::memory_order_seq_cst);

        MutexLock lock(m_Mutex);
        int now = m_CurrentBlock.load(std::memory_order_seq_cst);
        // Another block is current, or this one was recycled and made current again since the bump
        // failed: retiring it now would leave a block with room that is not current, which stale
        // requests could still enter while a scan recycles it under them.
        if (now >= 0 && (now != d || block.used.load(std::memory_order_seq_cst) <= m_BlockSize))
            continue;
        // The block read is full, or no block is current. With none current the scan also takes back
        // a block whose last free came while this thread was counted into it: that free saw it live.
        if (MakeNewBlockCurrent())
            continue;
        if (now >= 0)
        {
            m_CurrentBlock.store(-1, std::memory_order_seq_cst);
            // A free that still read a block current before the store left that block's recycling
            // to this thread.
            if (MakeNewBlockCurrent())
                continue;
        }
        break;
    }

    if (raw == nullptr)
    {
        m_OverflowAllocations.fetch_add(1, std::memory_order_acq_rel);
        raw = static_cast<char*>(MallocWithLabel(total, 16, kLabelTempOverflow, 0));
        if (raw == nullptr)
        {
            m_OverflowAllocations.fetch_sub(1, std::memory_order_acq_rel);
            return nullptr;
        }
    }

    uintptr_t rawAddress = reinterpret_cast<uintptr_t>(raw);
    char* p =
        reinterpret_cast<char*>((rawAddress + uintptr_t(alignment) + (kHeaderSize - 1)) & ~uintptr_t(alignment - 1));
    // Counted before the header is written: the header's line is often held by a thread freeing a
    // neighbour, and a locked add after the header stores would wait for that line.
    uint32_t frame = m_CurrentFrame.load(std::memory_order_acquire);
    CallerFrameCounter(frame).fetch_add(1, std::memory_order_acq_rel);
    uint32_t* header = HeaderWords(p);
    header[0] = uint32_t(size);
    header[1] = blockBits | (uint32_t(p - raw) << kOffsetShift);
    std::atomic_ref<uint32_t>(header[2]).store(kLiveMarker | (frame << kFrameShift), std::memory_order_release);
    return p;
}

void ThreadsafeLinearAllocator::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    uint32_t* header = HeaderWords(p);
    std::atomic_ref<uint32_t> markerWord(header[2]);
    uint32_t marker = markerWord.load(std::memory_order_acquire);
    do
    {
        if ((marker & kMarkerMask) != kLiveMarker)
        {
            CoreLogReport("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!",
                          kLogModeError, __FILE__, __LINE__);
            return;
        }
    } while (
        !markerWord.compare_exchange_weak(marker, (marker & ~kMarkerMask) | kFreedMarker, std::memory_order_acq_rel));

    CallerFrameCounter(marker >> kFrameShift).fetch_sub(1, std::memory_order_acq_rel);
    uint32_t bits = header[1];
    if ((bits & kOverflowBit) != 0)
    {
        FreeWithLabel(static_cast<char*>(p) - (bits >> kOffsetShift), kLabelTempOverflow);
        m_OverflowAllocations.fetch_sub(1, std::memory_order_acq_rel);
        return;
    }

    if (MayPoison(p))
        VELTO_POISON_MEMORY(p, header[0]);
    int index = int(bits & 0xFFu);
    Block& block = m_Blocks[index];
    // The last live allocation was freed when the allocations counted in equal the frees counted
    // out. Only with no current block does that matter, so the allocating side's line is read
    // only then.
    uint32_t freed = block.freed.fetch_add(1, std::memory_order_seq_cst) + 1;
    if (m_CurrentBlock.load(std::memory_order_seq_cst) < 0 && block.allocated.load(std::memory_order_seq_cst) == freed)
    {
        MutexLock lock(m_Mutex);
        // Counted again under the lock: since the counts above were read, the block may have been
        // recycled, filled again and given up with live allocations in it.
        if (m_CurrentBlock.load(std::memory_order_acquire) < 0)
            MakeNewBlockCurrent();
    }
}

// A block outside the blocks while nothing is served by "TempOverflow" cannot be this allocator's:
// it is refused before its header is read, so that the caller can free it where it lives. (An
// overflow block lies inside a block of "TempOverflow" but need not start one, so while any is live
// the header decides.)
bool ThreadsafeLinearAllocator::TryDeallocate(void* p)
{
    if (p != nullptr && !InBlocks(p) && m_OverflowAllocations.load(std::memory_order_acquire) == 0)
        return false;
    Deallocate(p);
    return true;
}

void* ThreadsafeLinearAllocator::Reallocate(void* p, size_t size, int alignment)
{
    if (p == nullptr)
        return Allocate(size, alignment);
    size_t oldSize = HeaderWords(p)[0];
    if (oldSize >= size && (reinterpret_cast<uintptr_t>(p) & uintptr_t(alignment - 1)) == 0)
        return p;
    return MoveToNewBlock(*this, p, oldSize, size, alignment);
}

bool ThreadsafeLinearAllocator::InBlocks(const void* p) const
{
    uintptr_t address = reinterpret_cast<uintptr_t>(p);
    int count = m_BlockCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
    {
        uintptr_t start = reinterpret_cast<uintptr_t>(m_BlockStarts[i]);
        if (address >= start && address - start < m_BlockSize)
            return true;
    }
    return false;
}

bool ThreadsafeLinearAllocator::Contains(const void* p) const
{
    if (InBlocks(p))
        return true;
    if (m_OverflowAllocations.load(std::memory_order_acquire) > 0)
    {
        MemoryAllocator* overflow = GetAllocationManager().GetAllocator(kLabelTempOverflow);
        return overflow != nullptr && overflow->Contains(p);
    }
    return false;
}

size_t ThreadsafeLinearAllocator::GetPtrSize(const void* p) const
{
    return HeaderWords(p)[0];
}

size_t ThreadsafeLinearAllocator::GetAllocatedMemorySize() const
{
    size_t total = 0;
    int count = m_BlockCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
    {
        // A failed bump leaves the used bytes above the block size until the block is recycled.
        if (m_Blocks[i].Live() > 0)
            total += std::min<size_t>(m_Blocks[i].used.load(std::memory_order_acquire), m_BlockSize);
    }
    return total;
}

size_t ThreadsafeLinearAllocator::GetReservedMemorySize() const
{
    return size_t(m_BlockCount.load(std::memory_order_acquire)) * m_BlockSize;
}

int ThreadsafeLinearAllocator::GetBlockLiveAllocations(int block) const
{
    if (block < 0 || block >= m_BlockCount.load(std::memory_order_acquire))
        return 0;
    return m_Blocks[block].Live();
}

void ThreadsafeLinearAllocator::FrameMaintenance(bool cleanup)
{
    uint32_t frame = (m_CurrentFrame.load(std::memory_order_acquire) + 1) % kFrameCount;
    m_CurrentFrame.store(frame, std::memory_order_release);
    // Allocations made four frames ago under this index are still alive. An old allocation freed
    // after its report drives the counter below zero, which is not reported.
    int32_t live = 0;
    for (int stripe = 0; stripe < kFrameStripes; ++stripe)
        live += m_FrameStripes[stripe * kStripeStride + int(frame)].exchange(0, std::memory_order_acq_rel);
    if (live > 0)
        CoreLogReport("Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed "
                      "and likely a leak",
                      kLogModeWarning, __FILE__, __LINE__);
    if (!cleanup)
        return;
    int count = m_BlockCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
    {
        if (m_Blocks[i].Live() > 0)
        {
            CoreLogReport("Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will "
                          "impact performance",
                          kLogModeWarning, __FILE__, __LINE__);
            return;
        }
    }
}
