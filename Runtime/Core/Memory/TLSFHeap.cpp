#include "Runtime/Core/Memory/TLSFHeap.h"

#include "Runtime/Core/Memory/MemoryPoisoning.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <x86intrin.h>

// Under AddressSanitizer the usable bytes of free blocks are poisoned, yet the free-list links and the
// next block's back pointer lie inside them. The heap's own code is therefore left uninstrumented and
// keeps the poisoning in step with the blocks: poisoned when filed free, unpoisoned when handed out.
#if defined(__SANITIZE_ADDRESS__)
#define HEAP_CODE __attribute__((no_sanitize_address))
#else
#define HEAP_CODE
#endif

// The operations run a few dozen instructions each; calls between the helpers would cost as much.
#define HOT_PATH inline __attribute__((always_inline)) HEAP_CODE

namespace
{
constexpr uint32_t kAlignSize = 4;
constexpr uint32_t kSecondLevelLog2 = 5;
constexpr uint32_t kSecondLevelCount = 1u << kSecondLevelLog2;
constexpr uint32_t kFirstLevelCount = 24;
constexpr uint32_t kListCount = kFirstLevelCount * kSecondLevelCount;
constexpr uint32_t kSmallBlockSize = 128;
// Requests of this size or more are rounded up to the precision of their list before the search.
constexpr uint32_t kSearchRoundingStart = 32;
constexpr uint32_t kLargestRequest = uint32_t(kTLSFMaximumBlockSize) - 1;

constexpr uint32_t kFreeBit = 1u;
constexpr uint32_t kPrevFreeBit = 2u;

// The previous-block pointer lies in the last word of the previous block and is valid only while
// that block is free; the free-list links lie in the block's own usable area.
struct BlockHeader
{
    BlockHeader* prevPhysical;
    uint32_t size;
    BlockHeader* nextFree;
    BlockHeader* prevFree;
};

// Only the size word is paid by a used block.
constexpr uint32_t kHeaderOverhead = sizeof(uint32_t);
// From the block header to the caller's pointer.
constexpr uint32_t kPointerOffset = offsetof(BlockHeader, size) + sizeof(uint32_t);
// A free block must hold its two links plus the next block's previous-block pointer.
constexpr uint32_t kMinimumBlockSize = sizeof(BlockHeader) - sizeof(BlockHeader*);
// A split leaves a tail of at least a whole header.
constexpr uint32_t kSplitThreshold = sizeof(BlockHeader);

struct Control
{
    // List terminator. Its unused previous-block word records the pool's end sentinel, so that walks
    // over a damaged pool stay inside the buffer.
    BlockHeader nullBlock;
    uint32_t firstLevelBitmap;
    uint32_t secondLevelBitmap[kFirstLevelCount];
    // Class by class: list (f, l) at f * 32 + l, so that one index names a list, its class and its bit.
    BlockHeader* lists[kListCount];
};

static_assert(sizeof(void*) == 4 && sizeof(uintptr_t) == sizeof(uint32_t), "the heap assumes 32-bit pointers");
static_assert(sizeof(BlockHeader) == 16 && kPointerOffset == 8 && kMinimumBlockSize == kTLSFMinimumBlockSize);
static_assert(sizeof(Control) == 3188);
static_assert(sizeof(Control) + 2 * kHeaderOverhead == kTLSFOverhead);
// tlsf_block_size in the header reads the size word just before the pointer.
static_assert(kPointerOffset - offsetof(BlockHeader, size) == sizeof(uint32_t) && (kFreeBit | kPrevFreeBit) == 3);
// The top class ends just below the largest pool block (see InsertIndex).
static_assert(kSmallBlockSize << (kFirstLevelCount - 2) == kTLSFMaximumBlockSize / 2);
// Class 0 spans 32 lists of 4 bytes: the small sizes end where class 1's first list starts.
static_assert(kSmallBlockSize == kAlignSize * kSecondLevelCount && kSmallBlockSize == 1u << (kSecondLevelLog2 + 2));

// Bit scans of words known not to be zero (sizes of at least 32, bitmaps already tested): one
// instruction each, with no branch for the zero case.
HOT_PATH uint32_t HighestSetBit(uint32_t word)
{
    // The scan itself: 31 - clz costs the compiler an extra step.
    return uint32_t(__bsrd(int(word)));
}

HOT_PATH uint32_t LowestSetBit(uint32_t word)
{
    return uint32_t(__builtin_ctz(word));
}

HEAP_CODE uint8_t* Bytes(const void* p)
{
    return static_cast<uint8_t*>(const_cast<void*>(p));
}

HEAP_CODE uint32_t BlockSize(const BlockHeader* block)
{
    return block->size & ~(kFreeBit | kPrevFreeBit);
}

HEAP_CODE bool IsFree(const BlockHeader* block)
{
    return (block->size & kFreeBit) != 0;
}

HEAP_CODE bool IsPrevFree(const BlockHeader* block)
{
    return (block->size & kPrevFreeBit) != 0;
}

HEAP_CODE bool IsSentinel(const BlockHeader* block)
{
    return BlockSize(block) == 0;
}

HEAP_CODE void SetSize(BlockHeader* block, uint32_t size)
{
    block->size = size | (block->size & (kFreeBit | kPrevFreeBit));
}

HEAP_CODE BlockHeader* FromPointer(const void* p)
{
    return reinterpret_cast<BlockHeader*>(Bytes(p) - kPointerOffset);
}

HEAP_CODE void* ToPointer(const BlockHeader* block)
{
    return Bytes(block) + kPointerOffset;
}

// The offset from a block to its physical successor: past its size word and its usable bytes.
HOT_PATH uint32_t NextOffset(const BlockHeader* block)
{
    return kPointerOffset - kHeaderOverhead + BlockSize(block);
}

HOT_PATH BlockHeader* NextPhysical(const BlockHeader* block)
{
    return reinterpret_cast<BlockHeader*>(Bytes(block) + NextOffset(block));
}

HOT_PATH BlockHeader* LinkNext(BlockHeader* block)
{
    BlockHeader* next = NextPhysical(block);
    next->prevPhysical = block;
    return next;
}

HOT_PATH void MarkFree(BlockHeader* block)
{
    BlockHeader* next = LinkNext(block);
    next->size |= kPrevFreeBit;
    block->size |= kFreeBit;
}

HOT_PATH void MarkUsed(BlockHeader* block)
{
    BlockHeader* next = NextPhysical(block);
    next->size &= ~kPrevFreeBit;
    block->size &= ~kFreeBit;
}

HEAP_CODE Control* ControlOf(tlsf_t tlsf)
{
    return static_cast<Control*>(tlsf);
}

HEAP_CODE BlockHeader* FirstBlock(Control* control)
{
    // The first block's previous-block word overlaps the end of the control structure; it is never
    // read because nothing precedes the first block.
    return reinterpret_cast<BlockHeader*>(Bytes(control) + sizeof(Control) - sizeof(BlockHeader*));
}

HEAP_CODE BlockHeader* Sentinel(Control* control)
{
    return control->nullBlock.prevPhysical;
}

// Also serves addresses: uintptr_t is 32 bits wide here.
HEAP_CODE uint32_t AlignUp(uint32_t value, uint32_t alignment)
{
    return (value + (alignment - 1)) & ~(alignment - 1);
}

// 0 for requests no block can satisfy.
HOT_PATH uint32_t AdjustRequest(size_t size)
{
    if (size == 0 || size > kLargestRequest)
        return 0;
    return std::max(AlignUp(uint32_t(size), kAlignSize), kMinimumBlockSize);
}

// The list of a size below 2^30, as f * 32 + l. From 128 up, the size shifted right by h - 5 is 32
// plus l: that carries f = h - 6 into the index over a base of h - 7 classes. Or-ing in 128 takes the
// smaller sizes, all of class 0, as h = 7 and so a shift by 2: l = size / 4. One bit scan and no
// branch, where a branch on small sizes would be a coin toss for the mixed sizes a heap sees.
HOT_PATH uint32_t ListIndex(uint32_t size)
{
    uint32_t high = HighestSetBit(size | kSmallBlockSize);
    return ((high - (kSecondLevelLog2 + 2)) << kSecondLevelLog2) + (size >> (high - kSecondLevelLog2));
}

HOT_PATH uint32_t InsertIndex(uint32_t size)
{
    // Only a block of exactly 2^30 (the largest pool) lands past the last class; it joins the top
    // list, whose blocks it outgrows, instead of indexing outside the tables.
    return std::min(ListIndex(size), kListCount - 1);
}

// The list a search for size starts at, or kListCount when the rounded request lies beyond the last
// class. Below 32 bytes the rounding is 2^0 - 1: nothing, without a branch.
HOT_PATH uint32_t SearchIndex(uint32_t size)
{
    size += (1u << (HighestSetBit(size | kSearchRoundingStart) - kSecondLevelLog2)) - 1;
    return size < kTLSFMaximumBlockSize ? ListIndex(size) : kListCount;
}

HOT_PATH uint32_t ClassOf(uint32_t index)
{
    return index >> kSecondLevelLog2;
}

// Shifts take their count modulo 32 on this machine; the mask lets the compiler drop the masking.
HOT_PATH uint32_t ListBit(uint32_t index)
{
    return 1u << (index & (kSecondLevelCount - 1));
}

// After list index's head changed to head: clears the list's bit when it is now empty, without a
// branch, as whether a list empties follows no pattern; and the class's bit when that emptied the
// class, which is rare.
HOT_PATH void ClearIfEmptied(Control* control, const BlockHeader* head, uint32_t index)
{
    uint32_t first = ClassOf(index);
    uint32_t emptied = uint32_t(head == &control->nullBlock);
    uint32_t secondMap = control->secondLevelBitmap[first] & ~(emptied << (index & (kSecondLevelCount - 1)));
    control->secondLevelBitmap[first] = secondMap;
    if (secondMap == 0)
        control->firstLevelBitmap &= ~(1u << first);
}

HOT_PATH void RemoveFree(Control* control, BlockHeader* block, uint32_t index)
{
    BlockHeader* prev = block->prevFree;
    BlockHeader* next = block->nextFree;
    next->prevFree = prev;
    prev->nextFree = next;
    BlockHeader* head = control->lists[index];
    head = head == block ? next : head;
    control->lists[index] = head;
    ClearIfEmptied(control, head, index);
}

// The search takes the head of its list, whose previous link is the null block already.
HOT_PATH void RemoveHead(Control* control, BlockHeader* block, uint32_t index)
{
    BlockHeader* next = block->nextFree;
    next->prevFree = &control->nullBlock;
    control->lists[index] = next;
    ClearIfEmptied(control, next, index);
}

HOT_PATH void InsertFree(Control* control, BlockHeader* block, uint32_t index)
{
    BlockHeader* current = control->lists[index];
    block->nextFree = current;
    block->prevFree = &control->nullBlock;
    current->prevFree = block;
    control->lists[index] = block;
    control->firstLevelBitmap |= 1u << ClassOf(index);
    control->secondLevelBitmap[ClassOf(index)] |= ListBit(index);
}

HOT_PATH void Remove(Control* control, BlockHeader* block)
{
    RemoveFree(control, block, InsertIndex(BlockSize(block)));
}

// Size words stay addressable, a free block's own among them: only the bytes a caller could use are
// poisoned. Where a word shares a shadow granule with its neighbour the granule stays addressable.
HOT_PATH void PoisonFree(BlockHeader* block)
{
    VELTO_UNPOISON_MEMORY(&block->size, sizeof(block->size));
    VELTO_POISON_MEMORY(ToPointer(block), BlockSize(block));
}

// Also unpoisons the size word, which a split may have placed inside what was free space.
HOT_PATH void UnpoisonUsed(BlockHeader* block)
{
    VELTO_UNPOISON_MEMORY(&block->size, sizeof(block->size) + BlockSize(block));
}

HOT_PATH void Insert(Control* control, BlockHeader* block)
{
    InsertFree(control, block, InsertIndex(BlockSize(block)));
    PoisonFree(block);
}

HOT_PATH bool CanSplit(const BlockHeader* block, uint32_t size)
{
    return BlockSize(block) >= kSplitThreshold + size;
}

// Cuts block to size and returns the tail as a new block marked free; the caller fixes the tail's
// previous-free bit and files it.
HOT_PATH BlockHeader* Split(BlockHeader* block, uint32_t size)
{
    BlockHeader* remaining = reinterpret_cast<BlockHeader*>(Bytes(ToPointer(block)) + size - kHeaderOverhead);
    uint32_t remainingSize = BlockSize(block) - (size + kHeaderOverhead);
    remaining->size = remainingSize;
    SetSize(block, size);
    MarkFree(remaining);
    return remaining;
}

// Split of a free block: the block after it already has its previous-free bit set, so the tail only
// takes over its back pointer. That is a plain store; setting the bit again would read the far
// block's size word, a cache miss the search is otherwise left waiting on.
HOT_PATH BlockHeader* SplitFree(BlockHeader* block, uint32_t size)
{
    BlockHeader* remaining = reinterpret_cast<BlockHeader*>(Bytes(ToPointer(block)) + size - kHeaderOverhead);
    uint32_t remainingSize = BlockSize(block) - (size + kHeaderOverhead);
    remaining->size = remainingSize | kFreeBit;
    SetSize(block, size);
    LinkNext(remaining);
    return remaining;
}

HOT_PATH BlockHeader* Absorb(BlockHeader* prev, BlockHeader* block)
{
    prev->size += BlockSize(block) + kHeaderOverhead;
    LinkNext(prev);
    return prev;
}

HOT_PATH BlockHeader* MergeNext(Control* control, BlockHeader* block)
{
    BlockHeader* next = NextPhysical(block);
    if (IsFree(next))
    {
        Remove(control, next);
        block = Absorb(block, next);
    }
    return block;
}

// Trims a used block to size; the tail merges with a free block after it.
HOT_PATH void TrimUsed(Control* control, BlockHeader* block, uint32_t size)
{
    if (CanSplit(block, size))
    {
        BlockHeader* remaining = Split(block, size);
        remaining->size &= ~kPrevFreeBit;
        remaining = MergeNext(control, remaining);
        Insert(control, remaining);
    }
}

// Splits a leading gap off a free block as a free block of its own; returns the block after the gap.
HOT_PATH BlockHeader* TrimFreeLeading(Control* control, BlockHeader* block, uint32_t gap)
{
    BlockHeader* remaining = block;
    if (CanSplit(block, gap))
    {
        remaining = SplitFree(block, gap - kHeaderOverhead);
        remaining->size |= kPrevFreeBit;
        LinkNext(block);
        Insert(control, block);
    }
    return remaining;
}

HOT_PATH BlockHeader* LocateFree(Control* control, uint32_t size)
{
    if (size == 0)
        return nullptr;
    uint32_t index = SearchIndex(size);
    if (index == kListCount)
        return nullptr;

    uint32_t first = ClassOf(index);
    uint32_t secondMap = control->secondLevelBitmap[first] & (~0u << (index & (kSecondLevelCount - 1)));
    if (secondMap == 0)
    {
        uint32_t firstMap = control->firstLevelBitmap & (~0u << (first + 1));
        if (firstMap == 0)
            return nullptr;
        first = LowestSetBit(firstMap);
        secondMap = control->secondLevelBitmap[first];
    }
    index = (first << kSecondLevelLog2) + LowestSetBit(secondMap);
    BlockHeader* block = control->lists[index];
    RemoveHead(control, block, index);
    return block;
}

// Hands out a free block already taken off its list, trimmed to size. The block's size word is read
// once and each header written once: the tail (when split off) needs no previous-block pointer, as
// the block before it is in use, and the block after the tail keeps its previous-free bit.
HOT_PATH void* PrepareUsed(Control* control, BlockHeader* block, uint32_t size)
{
    if (!block)
        return nullptr;
    // Where a split tail's header will go: known before the block's own header arrives, so both
    // misses are under way at once.
    __builtin_prefetch(Bytes(ToPointer(block)) + size - kHeaderOverhead, 1);
    uint32_t word = block->size;
    uint32_t blockSize = word & ~(kFreeBit | kPrevFreeBit);
    if (blockSize >= kSplitThreshold + size)
    {
        BlockHeader* remaining = reinterpret_cast<BlockHeader*>(Bytes(ToPointer(block)) + size - kHeaderOverhead);
        uint32_t remainingSize = blockSize - (size + kHeaderOverhead);
        remaining->size = remainingSize | kFreeBit;
        reinterpret_cast<BlockHeader*>(Bytes(remaining) + kPointerOffset - kHeaderOverhead + remainingSize)
            ->prevPhysical = remaining;
        block->size = size | (word & kPrevFreeBit);
        Insert(control, remaining);
    }
    else
    {
        block->size = word & ~kFreeBit;
        BlockHeader* next = reinterpret_cast<BlockHeader*>(Bytes(block) + kPointerOffset - kHeaderOverhead + blockSize);
        next->size &= ~kPrevFreeBit;
    }
    UnpoisonUsed(block);
    return ToPointer(block);
}

HEAP_CODE bool IsPowerOfTwo(size_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

// Whether the used block can hold adjusted bytes without moving, merging its free successor if needed.
HEAP_CODE bool CanResizeInPlace(const BlockHeader* block, uint32_t adjusted)
{
    if (adjusted <= BlockSize(block))
        return true;
    const BlockHeader* next = NextPhysical(block);
    return IsFree(next) && adjusted <= BlockSize(block) + BlockSize(next) + kHeaderOverhead;
}

HEAP_CODE void* ResizeInPlace(Control* control, BlockHeader* block, uint32_t adjusted)
{
    if (adjusted > BlockSize(block))
    {
        MergeNext(control, block);
        MarkUsed(block);
    }
    TrimUsed(control, block, adjusted);
    UnpoisonUsed(block);
    return ToPointer(block);
}

HEAP_CODE void* MoveBlock(Control* control, void* ptr, void* moved, size_t size)
{
    if (!moved)
        return nullptr;
    std::memcpy(moved, ptr, std::min(size, size_t(BlockSize(FromPointer(ptr)))));
    tlsf_free(control, ptr);
    return moved;
}

HEAP_CODE void PrintBlock(void* ptr, size_t size, int used, void*)
{
    std::printf("\t%p %s size: %x (%p)\n", ptr, used ? "used" : "free", unsigned(size), Bytes(ptr) - kPointerOffset);
}

HEAP_CODE bool InPool(Control* control, const BlockHeader* block)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(block);
    return address >= reinterpret_cast<uintptr_t>(FirstBlock(control)) &&
           address <= reinterpret_cast<uintptr_t>(Sentinel(control)) && (address & (kAlignSize - 1)) == 0;
}

// The successor of a block whose size word may be damaged, or null when the size leads past the
// sentinel. The size is measured against the bytes left as integers first: a pool near the top of
// the address space would otherwise wrap the pointer before any range test could see it.
HEAP_CODE BlockHeader* NextInPool(Control* control, const BlockHeader* block)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(block);
    uintptr_t end = reinterpret_cast<uintptr_t>(Sentinel(control));
    if (address > end || NextOffset(block) > end - address)
        return nullptr;
    BlockHeader* next = NextPhysical(block);
    return InPool(control, next) ? next : nullptr;
}
} // namespace

HEAP_CODE tlsf_t tlsf_create(void* memory, size_t bytes)
{
    size_t poolBytes = bytes >= kTLSFOverhead ? (bytes - kTLSFOverhead) & ~size_t(kAlignSize - 1) : 0;
    if (!memory || poolBytes < kTLSFMinimumBlockSize || poolBytes > kTLSFMaximumBlockSize)
    {
        std::printf("tlsf_create: Pool size must be between %u and %u bytes.\n",
                    unsigned(kTLSFOverhead + kTLSFMinimumBlockSize), unsigned(kTLSFOverhead + kTLSFMaximumBlockSize));
        return nullptr;
    }

    Control* control = static_cast<Control*>(memory);
    control->nullBlock.size = 0;
    control->nullBlock.nextFree = &control->nullBlock;
    control->nullBlock.prevFree = &control->nullBlock;
    control->firstLevelBitmap = 0;
    for (uint32_t i = 0; i < kFirstLevelCount; ++i)
        control->secondLevelBitmap[i] = 0;
    for (uint32_t i = 0; i < kListCount; ++i)
        control->lists[i] = &control->nullBlock;

    BlockHeader* block = FirstBlock(control);
    block->size = uint32_t(poolBytes) | kFreeBit;
    Insert(control, block);
    BlockHeader* sentinel = LinkNext(block);
    sentinel->size = kPrevFreeBit;
    control->nullBlock.prevPhysical = sentinel;
    return control;
}

HEAP_CODE void tlsf_destroy(tlsf_t tlsf)
{
    // The owner hands the buffer back whole: no poisoned bytes may outlive the heap.
    Control* control = ControlOf(tlsf);
    BlockHeader* sentinel = Sentinel(control);
    VELTO_UNPOISON_MEMORY(control, size_t(Bytes(ToPointer(sentinel)) - Bytes(control)));
}

HEAP_CODE void* tlsf_malloc(tlsf_t tlsf, size_t size)
{
    Control* control = ControlOf(tlsf);
    uint32_t adjusted = AdjustRequest(size);
    return PrepareUsed(control, LocateFree(control, adjusted), adjusted);
}

HEAP_CODE void* tlsf_memalign(tlsf_t tlsf, size_t align, size_t size)
{
    if (align <= kAlignSize)
        return tlsf_malloc(tlsf, size);
    if (!IsPowerOfTwo(align))
        return nullptr;
    Control* control = ControlOf(tlsf);
    uint32_t adjusted = AdjustRequest(size);
    if (adjusted == 0)
        return nullptr;

    // Room for the worst gap in front; computed wide, as size + align can wrap in 32 bits.
    uint64_t withGap = (uint64_t(adjusted) + align + kSplitThreshold + (align - 1)) & ~uint64_t(align - 1);
    if (withGap > kLargestRequest)
        return nullptr;
    BlockHeader* block = LocateFree(control, uint32_t(withGap));
    if (!block)
        return nullptr;

    uintptr_t ptr = reinterpret_cast<uintptr_t>(ToPointer(block));
    uintptr_t aligned = AlignUp(ptr, uint32_t(align));
    uintptr_t gap = aligned - ptr;
    // A gap too small to become a free block of its own is widened to the next aligned address.
    if (gap != 0 && gap < kSplitThreshold)
    {
        uintptr_t offset = std::max(uintptr_t(kSplitThreshold) - gap, uintptr_t(align));
        aligned = AlignUp(aligned + offset, uint32_t(align));
        gap = aligned - ptr;
    }
    if (gap != 0)
        block = TrimFreeLeading(control, block, uint32_t(gap));
    return PrepareUsed(control, block, adjusted);
}

// The neighbours' size words are read once, before either merge, so both misses are under way
// together; the merged block's header and its successor's back pointer are written once at the end.
HEAP_CODE void tlsf_free(tlsf_t tlsf, void* ptr)
{
    if (!ptr)
        return;
    Control* control = ControlOf(tlsf);
    BlockHeader* block = FromPointer(ptr);
    uint32_t word = block->size;
    uint32_t size = word & ~(kFreeBit | kPrevFreeBit);
    BlockHeader* next = reinterpret_cast<BlockHeader*>(Bytes(block) + kPointerOffset - kHeaderOverhead + size);
    uint32_t nextWord = next->size;
    if (word & kPrevFreeBit)
    {
        BlockHeader* prev = block->prevPhysical;
        uint32_t prevSize = BlockSize(prev);
        RemoveFree(control, prev, InsertIndex(prevSize));
        size += prevSize + kHeaderOverhead;
        block = prev;
    }
    if (nextWord & kFreeBit)
    {
        uint32_t nextSize = nextWord & ~(kFreeBit | kPrevFreeBit);
        RemoveFree(control, next, InsertIndex(nextSize));
        size += nextSize + kHeaderOverhead;
        // The block after a free one already has its previous-free bit.
        next = reinterpret_cast<BlockHeader*>(Bytes(block) + kPointerOffset - kHeaderOverhead + size);
    }
    else
    {
        next->size = nextWord | kPrevFreeBit;
    }
    next->prevPhysical = block;
    // The block before a free block is never free: the merged block has no previous-free bit.
    block->size = size | kFreeBit;
    Insert(control, block);
}

HEAP_CODE void* tlsf_realloc(tlsf_t tlsf, void* ptr, size_t size)
{
    if (!ptr)
        return tlsf_malloc(tlsf, size);
    if (size == 0)
    {
        tlsf_free(tlsf, ptr);
        return nullptr;
    }
    if (size > kLargestRequest)
        return nullptr;
    Control* control = ControlOf(tlsf);
    BlockHeader* block = FromPointer(ptr);
    uint32_t adjusted = AdjustRequest(size);
    if (CanResizeInPlace(block, adjusted))
        return ResizeInPlace(control, block, adjusted);
    return MoveBlock(control, ptr, tlsf_malloc(tlsf, size), size);
}

HEAP_CODE void* tlsf_aligned_realloc(tlsf_t tlsf, void* ptr, size_t align, size_t size)
{
    if (!ptr)
        return tlsf_memalign(tlsf, align, size);
    if (size == 0)
    {
        tlsf_free(tlsf, ptr);
        return nullptr;
    }
    if (size > kLargestRequest || !IsPowerOfTwo(align))
        return nullptr;
    Control* control = ControlOf(tlsf);
    BlockHeader* block = FromPointer(ptr);
    uint32_t adjusted = AdjustRequest(size);
    if ((reinterpret_cast<uintptr_t>(ptr) & (align - 1)) == 0 && CanResizeInPlace(block, adjusted))
        return ResizeInPlace(control, block, adjusted);
    return MoveBlock(control, ptr, tlsf_memalign(tlsf, align, size), size);
}

HEAP_CODE size_t tlsf_overhead()
{
    return kTLSFOverhead;
}

HEAP_CODE int tlsf_check(tlsf_t tlsf)
{
    Control* control = ControlOf(tlsf);
    int faults = 0;

    // Physical walk: each block's previous-free bit must match the block before it, and a free
    // block must be named by its successor's previous-block word.
    BlockHeader* sentinel = Sentinel(control);
    BlockHeader* block = FirstBlock(control);
    bool prevFree = false;
    while (block != sentinel)
    {
        if (IsPrevFree(block) != prevFree)
            --faults;
        BlockHeader* next = NextInPool(control, block);
        if (IsSentinel(block) || !next)
        {
            // The recorded size does not lead to a block of this pool: the walk cannot go on.
            --faults;
            break;
        }
        if (IsFree(block) && next->prevPhysical != block)
            --faults;
        prevFree = IsFree(block);
        block = next;
    }
    if (block == sentinel && IsPrevFree(sentinel) != prevFree)
        --faults;

    uint32_t maxListed = uint32_t(Bytes(sentinel) - Bytes(FirstBlock(control))) / kSplitThreshold + 1;
    for (int i = 0; i < int(kFirstLevelCount); ++i)
    {
        bool classBit = (control->firstLevelBitmap & (1u << i)) != 0;
        if (classBit != (control->secondLevelBitmap[i] != 0))
            --faults;
        for (int j = 0; j < int(kSecondLevelCount); ++j)
        {
            bool listBit = (control->secondLevelBitmap[i] & (1u << j)) != 0;
            BlockHeader* listed = control->lists[i * kSecondLevelCount + j];
            if (listBit != (listed != &control->nullBlock))
                --faults;
            for (uint32_t count = 0; listed != &control->nullBlock; listed = listed->nextFree, ++count)
            {
                if (count > maxListed || !InPool(control, listed) || listed == sentinel)
                {
                    --faults;
                    break;
                }
                if (!IsFree(listed) || IsPrevFree(listed) || BlockSize(listed) < kMinimumBlockSize)
                    --faults;
                BlockHeader* next = NextInPool(control, listed);
                if (next && IsFree(next))
                    --faults;
                if (InsertIndex(BlockSize(listed)) != uint32_t(i) * kSecondLevelCount + uint32_t(j))
                    --faults;
            }
        }
    }
    return faults;
}

HEAP_CODE void tlsf_walk(tlsf_t tlsf, tlsf_walker walker, void* user)
{
    Control* control = ControlOf(tlsf);
    if (!walker)
        walker = &PrintBlock;
    BlockHeader* sentinel = Sentinel(control);
    for (BlockHeader* block = FirstBlock(control); block != sentinel && !IsSentinel(block);)
    {
        walker(ToPointer(block), BlockSize(block), !IsFree(block), user);
        BlockHeader* next = NextInPool(control, block);
        if (!next)
            break;
        block = next;
    }
}
