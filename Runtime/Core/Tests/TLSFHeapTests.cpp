#include "Runtime/Core/Memory/TLSFHeap.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
struct WalkedBlock
{
    void* ptr;
    size_t size;
    bool used;
};

std::vector<WalkedBlock> Walk(tlsf_t heap)
{
    std::vector<WalkedBlock> blocks;
    tlsf_walk(
        heap,
        [](void* ptr, size_t size, int used, void* user) {
            static_cast<std::vector<WalkedBlock>*>(user)->push_back({ptr, size, used != 0});
        },
        &blocks);
    return blocks;
}

// A heap over a 16-aligned buffer of the given size.
class TLSFHeapTest : public testing::Test
{
protected:
    tlsf_t Make(size_t bytes)
    {
        m_Buffer.reset(static_cast<uint8_t*>(std::aligned_alloc(16, (bytes + 15) & ~size_t(15))));
        return tlsf_create(m_Buffer.get(), bytes);
    }

    struct Free
    {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, Free> m_Buffer;
};

uintptr_t Address(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

// A buffer mapped as high in the 32-bit address space as the system allows, where a block's size
// added to its address wraps. A hint that is not honoured, or (under AddressSanitizer) a place the
// sanitizer does not cover, is passed over; the last resort lies wherever the system puts it.
class HighMapping
{
public:
    explicit HighMapping(size_t bytes) : m_Bytes(bytes)
    {
        for (uintptr_t hint : {0xF0000000u, 0xE0000000u, 0xD0000000u, 0xC0000000u, 0xB0000000u, 0u})
        {
            // Not even tried where the sanitizer could not follow: a mapping there, even one undone,
            // can steer the system's later placements out of its reach.
            if (hint != 0 && !Covered(reinterpret_cast<void*>(hint), bytes))
                continue;
            void* p =
                mmap(reinterpret_cast<void*>(hint), bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED)
                continue;
            if (Address(p) >= hint && Covered(p, bytes))
            {
                m_Memory = p;
                return;
            }
            munmap(p, bytes);
        }
    }
    ~HighMapping()
    {
        if (m_Memory)
            munmap(m_Memory, m_Bytes);
    }
    HighMapping(const HighMapping&) = delete;
    HighMapping& operator=(const HighMapping&) = delete;

    void* Get() const { return m_Memory; }
    bool IsHigh() const { return Address(m_Memory) >= 0xC0000000u; }

private:
    static bool Covered(void* p, size_t bytes)
    {
#if defined(__SANITIZE_ADDRESS__)
        // Memory beyond the sanitizer's shadow is reported as poisoned at its first byte; unmapped
        // memory within it is not.
        return __asan_region_is_poisoned(p, bytes) == nullptr;
#else
        (void)p;
        (void)bytes;
        return true;
#endif
    }

    void* m_Memory = nullptr;
    size_t m_Bytes;
};

bool AllBytesAre(const void* p, size_t size, uint8_t value)
{
    for (size_t i = 0; i < size; ++i)
        if (static_cast<const uint8_t*>(p)[i] != value)
            return false;
    return true;
}
} // namespace

TEST_F(TLSFHeapTest, PoolSizeLimits)
{
    EXPECT_EQ(tlsf_overhead(), 3196u);

    testing::internal::CaptureStdout();
    EXPECT_EQ(Make(3207), nullptr);
    // Just past the largest pool: refused before the buffer is touched.
    uint8_t small[16];
    EXPECT_EQ(tlsf_create(small, 1073745020u + 4), nullptr);
    std::string printed = testing::internal::GetCapturedStdout();
    const std::string message = "tlsf_create: Pool size must be between 3208 and 1073745020 bytes.\n";
    EXPECT_EQ(printed, message + message);

    tlsf_t heap = Make(3208);
    ASSERT_NE(heap, nullptr);
    auto blocks = Walk(heap);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].size, 12u);
    EXPECT_FALSE(blocks[0].used);
    EXPECT_EQ(tlsf_check(heap), 0);
}

TEST_F(TLSFHeapTest, SmallestAndEmptyRequests)
{
    tlsf_t heap = Make(3208);
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(tlsf_malloc(heap, 0), nullptr);
    EXPECT_EQ(tlsf_memalign(heap, 16, 0), nullptr);
    void* p = tlsf_malloc(heap, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(tlsf_block_size(p), 12u);
    EXPECT_EQ(tlsf_malloc(heap, 1), nullptr);
    EXPECT_EQ(tlsf_block_size(nullptr), 0u);
    tlsf_free(heap, p);
    tlsf_free(heap, nullptr);
    EXPECT_EQ(tlsf_check(heap), 0);
}

TEST_F(TLSFHeapTest, MallocSplitsAFreshPoolAndFreeMergesItBack)
{
    tlsf_t heap = Make(1 << 20);
    ASSERT_NE(heap, nullptr);
    const size_t poolSize = (1 << 20) - 3196;
    void* p = tlsf_malloc(heap, 100);
    ASSERT_NE(p, nullptr);
    auto blocks = Walk(heap);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].ptr, p);
    EXPECT_EQ(blocks[0].size, 100u);
    EXPECT_TRUE(blocks[0].used);
    EXPECT_EQ(blocks[1].size, poolSize - 100 - 4);
    EXPECT_FALSE(blocks[1].used);

    tlsf_free(heap, p);
    EXPECT_EQ(tlsf_check(heap), 0);
    testing::internal::CaptureStdout();
    tlsf_walk(heap, nullptr, nullptr);
    std::string printed = testing::internal::GetCapturedStdout();
    char expected[128];
    std::snprintf(expected, sizeof(expected), "\t%p free size: %x (%p)\n", p, unsigned(poolSize),
                  static_cast<uint8_t*>(p) - 8);
    EXPECT_EQ(printed, expected);
}

TEST_F(TLSFHeapTest, FreeMergesWithEachFreeNeighbourItHas)
{
    // Four used blocks of 64 bytes, then the rest of the pool. B (the second) is freed last, with A
    // before it and C after it freed first or not; D keeps the rest of the pool apart.
    struct Case
    {
        bool prevFree;
        bool nextFree;
    };
    for (Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}})
    {
        tlsf_t heap = Make(64 * 1024);
        ASSERT_NE(heap, nullptr);
        void* a = tlsf_malloc(heap, 64);
        void* b = tlsf_malloc(heap, 64);
        void* cBlock = tlsf_malloc(heap, 64);
        void* d = tlsf_malloc(heap, 64);
        ASSERT_TRUE(a && b && cBlock && d);
        if (c.prevFree)
            tlsf_free(heap, a);
        if (c.nextFree)
            tlsf_free(heap, cBlock);
        tlsf_free(heap, b);
        ASSERT_EQ(tlsf_check(heap), 0) << c.prevFree << c.nextFree;

        auto blocks = Walk(heap);
        size_t merged = 1 + c.prevFree + c.nextFree;
        ASSERT_EQ(blocks.size(), 6 - merged);
        const WalkedBlock& freed = blocks[c.prevFree ? 0 : 1];
        EXPECT_EQ(freed.ptr, c.prevFree ? a : b);
        EXPECT_EQ(freed.size, merged * 64 + (merged - 1) * 4);
        EXPECT_FALSE(freed.used);
        EXPECT_EQ(blocks[blocks.size() - 2].ptr, d);
        EXPECT_TRUE(blocks[blocks.size() - 2].used);

        // The merged block serves a request of its whole size in place.
        EXPECT_EQ(tlsf_malloc(heap, freed.size), freed.ptr);
        EXPECT_EQ(tlsf_check(heap), 0);
    }
}

TEST_F(TLSFHeapTest, BlocksSplitOnlyWithSixteenBytesToSpareAndTheLastBlockComesBackWhole)
{
    // A free block of 64 bytes between used ones, asked for with 16 and with 12 bytes to spare.
    struct Case
    {
        size_t request;
        size_t expectedSize;
        bool split;
    };
    for (Case c : {Case{48, 48, true}, Case{52, 64, false}, Case{64, 64, false}})
    {
        tlsf_t heap = Make(64 * 1024);
        ASSERT_NE(heap, nullptr);
        void* a = tlsf_malloc(heap, 64);
        void* guard = tlsf_malloc(heap, 16);
        ASSERT_TRUE(a && guard);
        tlsf_free(heap, a);
        void* p = tlsf_malloc(heap, c.request);
        EXPECT_EQ(p, a) << c.request;
        EXPECT_EQ(tlsf_block_size(p), c.expectedSize) << c.request;
        EXPECT_EQ(tlsf_check(heap), 0) << c.request;
        auto blocks = Walk(heap);
        ASSERT_EQ(blocks.size(), c.split ? 4u : 3u) << c.request;
        if (c.split)
        {
            EXPECT_EQ(blocks[1].size, 12u);
            EXPECT_FALSE(blocks[1].used);
        }
    }

    // A request for a whole (small) pool takes the block that ends at the pool's sentinel; freeing
    // it leaves the sentinel marked as following a free block.
    tlsf_t heap = Make(tlsf_overhead() + 100);
    ASSERT_NE(heap, nullptr);
    size_t poolSize = Walk(heap)[0].size;
    ASSERT_EQ(poolSize, 100u);
    void* whole = tlsf_malloc(heap, poolSize);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(tlsf_malloc(heap, 1), nullptr);
    EXPECT_EQ(tlsf_check(heap), 0);
    tlsf_free(heap, whole);
    EXPECT_EQ(tlsf_check(heap), 0);
    EXPECT_EQ(tlsf_malloc(heap, poolSize), whole);
}

// The list a block of size s is filed in, as f * 32 + l: below 128 bytes class 0 at steps of 4, above
// it 32 lists to each power of two.
int ListOfSize(size_t s)
{
    if (s < 128)
        return int(s / 4);
    int high = 31 - __builtin_clz(uint32_t(s));
    return (high - 6) * 32 + int(s >> (high - 5)) - 32;
}

// The list a search for a request starts at: the request as the heap adjusts it, rounded up from 32
// bytes on so that every block of the list holds it.
int SearchListOf(size_t request)
{
    size_t s = std::max<size_t>(12, (request + 3) & ~size_t(3));
    if (s >= 32)
        s += (size_t(1) << (31 - __builtin_clz(uint32_t(s)) - 5)) - 1;
    return ListOfSize(s);
}

TEST_F(TLSFHeapTest, EverySearchTakesTheFirstListAtOrAboveItsRequest)
{
    // One free block in each of these lists, kept apart by used guards: sizes on both sides of the
    // class boundaries, the smallest block and the last list of a class among them. The rest of the
    // pool lies in a list above them all.
    const size_t sizes[] = {12,  16,  60,   64,   68,   124,  128,  132,  252,  256,  264, 508,
                            512, 528, 1000, 1024, 1056, 2040, 2048, 2112, 4092, 4096, 4224};
    tlsf_t heap = Make(256 * 1024);
    ASSERT_NE(heap, nullptr);
    struct FreeBlock
    {
        void* ptr;
        int list;
    };
    std::vector<FreeBlock> blocks;
    for (size_t size : sizes)
    {
        void* p = tlsf_malloc(heap, size);
        ASSERT_NE(tlsf_malloc(heap, 12), nullptr);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(tlsf_block_size(p), size);
        blocks.push_back({p, ListOfSize(size)});
    }
    for (const FreeBlock& block : blocks)
        tlsf_free(heap, block.ptr);
    auto walked = Walk(heap);
    ASSERT_FALSE(walked.back().used);
    blocks.push_back({walked.back().ptr, ListOfSize(walked.back().size)});
    for (size_t i = 1; i < blocks.size(); ++i)
        ASSERT_LT(blocks[i - 1].list, blocks[i].list);
    ASSERT_EQ(tlsf_check(heap), 0);

    // The chosen block is handed out (split or not) and freed again, which restores the heap.
    for (size_t request = 1; request <= 4400; ++request)
    {
        int search = SearchListOf(request);
        auto expected =
            std::find_if(blocks.begin(), blocks.end(), [&](const FreeBlock& b) { return b.list >= search; });
        ASSERT_NE(expected, blocks.end());
        void* p = tlsf_malloc(heap, request);
        ASSERT_EQ(p, expected->ptr) << request;
        ASSERT_GE(tlsf_block_size(p), request);
        tlsf_free(heap, p);
    }
    EXPECT_EQ(tlsf_check(heap), 0);
    EXPECT_EQ(Walk(heap).size(), walked.size());
}

TEST_F(TLSFHeapTest, MemalignAlignsWhateverGapTheFoundBlockLeaves)
{
    // Fillers of every size move the free block's start through all offsets modulo 64, among them
    // the one 4 bytes past a multiple of 64 and gaps too small to become free blocks.
    bool sawFourPast = false;
    for (size_t filler = 12; filler < 12 + 64; filler += 4)
    {
        tlsf_t heap = Make(64 * 1024);
        ASSERT_NE(heap, nullptr);
        void* first = tlsf_malloc(heap, filler);
        ASSERT_NE(first, nullptr);
        uintptr_t freeStart = Address(first) + tlsf_block_size(first) + 4;
        sawFourPast |= freeStart % 64 == 4;

        void* aligned = tlsf_memalign(heap, 64, 40);
        ASSERT_NE(aligned, nullptr) << filler;
        EXPECT_EQ(Address(aligned) % 64, 0u) << filler;
        EXPECT_GE(tlsf_block_size(aligned), 40u);
        EXPECT_EQ(tlsf_check(heap), 0) << filler;
        std::memset(aligned, 0x5A, 40);
        tlsf_free(heap, aligned);
        tlsf_free(heap, first);
        EXPECT_EQ(Walk(heap).size(), 1u);
    }
    EXPECT_TRUE(sawFourPast);
}

TEST_F(TLSFHeapTest, ReallocGrowsInPlaceBesideAFreeNeighbourAndMovesBesideAUsedOne)
{
    tlsf_t heap = Make(64 * 1024);
    ASSERT_NE(heap, nullptr);
    void* a = tlsf_malloc(heap, 64);
    void* b = tlsf_malloc(heap, 64);
    void* c = tlsf_malloc(heap, 64);
    std::memset(a, 0x11, 64);
    tlsf_free(heap, b);
    void* grown = tlsf_realloc(heap, a, 128);
    EXPECT_EQ(grown, a);
    EXPECT_GE(tlsf_block_size(grown), 128u);
    EXPECT_EQ(tlsf_check(heap), 0);

    // c's successor is used: growing c must move it.
    void* d = tlsf_malloc(heap, 64);
    std::memset(c, 0x22, 64);
    void* moved = tlsf_realloc(heap, c, 256);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, c);
    EXPECT_TRUE(AllBytesAre(moved, 64, 0x22));
    EXPECT_EQ(tlsf_check(heap), 0);

    // Shrinking trims in place; size 0 frees.
    EXPECT_EQ(tlsf_realloc(heap, moved, 16), moved);
    EXPECT_EQ(tlsf_block_size(moved), 16u);
    EXPECT_EQ(tlsf_realloc(heap, moved, 0), nullptr);
    void* e = tlsf_aligned_realloc(heap, d, 256, 64);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Address(e) % 256, 0u);
    EXPECT_EQ(tlsf_check(heap), 0);
}

TEST_F(TLSFHeapTest, RequestsBeyondTheMaximumFailAndLeaveTheBlock)
{
    tlsf_t heap = Make(64 * 1024);
    ASSERT_NE(heap, nullptr);
    void* p = tlsf_malloc(heap, 32);
    ASSERT_NE(p, nullptr);
    std::memset(p, 0x33, 32);
    const size_t largest = (size_t(1) << 30) - 1;
    struct Case
    {
        size_t align;
        size_t size;
    };
    // size + align + 16 wraps in 32 bits, or exceeds the largest request, in each case.
    const Case cases[] = {{4096, largest - 100}, {size_t(1) << 31, 16}, {size_t(1) << 29, size_t(1) << 29}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(tlsf_memalign(heap, c.align, c.size), nullptr) << c.align << " " << c.size;
        EXPECT_EQ(tlsf_aligned_realloc(heap, p, c.align, c.size), nullptr);
    }
    EXPECT_EQ(tlsf_malloc(heap, largest + 1), nullptr);
    EXPECT_EQ(tlsf_malloc(heap, SIZE_MAX), nullptr);
    EXPECT_EQ(tlsf_realloc(heap, p, largest + 1), nullptr);
    EXPECT_EQ(tlsf_memalign(heap, 48, 16), nullptr);
    EXPECT_TRUE(AllBytesAre(p, 32, 0x33));
    EXPECT_EQ(tlsf_check(heap), 0);
}

TEST_F(TLSFHeapTest, RandomMixStaysConsistentAndCheckFindsACorruptedHeader)
{
    tlsf_t heap = Make(1 << 20);
    ASSERT_NE(heap, nullptr);
    struct Live
    {
        uint8_t* ptr;
        size_t size;
        uint8_t fill;
    };
    std::vector<Live> live;
    std::mt19937 random(1234);
    for (int step = 0; step < 4000; ++step)
    {
        if (step % 97 == 0)
        {
            ASSERT_EQ(tlsf_check(heap), 0) << step;
        }
        unsigned op = random() % 5;
        size_t size = random() % 8 == 0 ? 1 + random() % 20000 : 1 + random() % 300;
        uint8_t fill = uint8_t(step);
        if (op <= 1 || live.empty())
        {
            void* p = op == 0 ? tlsf_malloc(heap, size) : tlsf_memalign(heap, size_t(8) << (random() % 6), size);
            if (p)
            {
                std::memset(p, fill, size);
                live.push_back({static_cast<uint8_t*>(p), size, fill});
            }
            continue;
        }
        size_t index = random() % live.size();
        Live& block = live[index];
        ASSERT_TRUE(AllBytesAre(block.ptr, block.size, block.fill)) << step;
        if (op == 2)
        {
            tlsf_free(heap, block.ptr);
            live.erase(live.begin() + long(index));
            continue;
        }
        size_t align = size_t(16) << (random() % 3);
        void* p = op == 3 ? tlsf_realloc(heap, block.ptr, size) : tlsf_aligned_realloc(heap, block.ptr, align, size);
        if (!p)
            continue;
        if (op == 4)
        {
            EXPECT_EQ(Address(p) % align, 0u);
        }
        ASSERT_TRUE(AllBytesAre(p, std::min(size, block.size), block.fill)) << step;
        std::memset(p, fill, size);
        block = {static_cast<uint8_t*>(p), size, fill};
    }
    ASSERT_EQ(tlsf_check(heap), 0);
    ASSERT_FALSE(live.empty());

    // Mark a used block free behind the heap's back.
    uint32_t* sizeWord = reinterpret_cast<uint32_t*>(live[0].ptr) - 1;
    *sizeWord |= 1u;
    EXPECT_LT(tlsf_check(heap), 0);
    *sizeWord &= ~1u;
    EXPECT_EQ(tlsf_check(heap), 0);
    // A size that runs past the pool is found without walking out of the buffer.
    uint32_t saved = *sizeWord;
    *sizeWord = 0x3FFFFFF0u;
    EXPECT_LT(tlsf_check(heap), 0);
    *sizeWord = saved;
    EXPECT_EQ(tlsf_check(heap), 0);
}

TEST_F(TLSFHeapTest, CheckAndWalkStopAtADamagedSizeInAPoolAtTheTopOfTheAddressSpace)
{
    const size_t bytes = 256 * 1024;
    HighMapping mapping(bytes);
    ASSERT_NE(mapping.Get(), nullptr);
    if (!mapping.IsHigh())
    {
        std::printf("note: no usable mapping above 0xC0000000; the pool lies at %p, where sizes cannot wrap\n",
                    mapping.Get());
    }
    tlsf_t heap = tlsf_create(mapping.Get(), bytes);
    ASSERT_NE(heap, nullptr);
    void* a = tlsf_malloc(heap, 64);
    void* b = tlsf_malloc(heap, 64);
    void* c = tlsf_malloc(heap, 64);
    ASSERT_TRUE(a && b && c);
    tlsf_free(heap, b);
    ASSERT_EQ(tlsf_check(heap), 0);

    // The largest size word there is: from any block above 0xC0000000 it reaches past 2^32.
    const uint32_t kHugeSize = 0x3FFFFFFCu;
    struct Case
    {
        void* block;
        uint32_t flags;
    };
    // A used block on the physical walk, and a free one that the list walk reaches as well.
    for (const Case& damaged : {Case{a, 0u}, Case{b, 1u}})
    {
        uint32_t* sizeWord = static_cast<uint32_t*>(damaged.block) - 1;
        uint32_t saved = *sizeWord;
        *sizeWord = kHugeSize | damaged.flags;
        EXPECT_LT(tlsf_check(heap), 0);
        auto blocks = Walk(heap);
        ASSERT_FALSE(blocks.empty());
        EXPECT_EQ(blocks.back().ptr, damaged.block);
        *sizeWord = saved;
        EXPECT_EQ(tlsf_check(heap), 0);
    }
    EXPECT_EQ(Walk(heap).size(), 4u);
    tlsf_destroy(heap);
}

TEST_F(TLSFHeapTest, FreeSpaceIsPoisonedForTheSanitizer)
{
#if defined(__SANITIZE_ADDRESS__)
    const size_t bytes = 64 * 1024;
    tlsf_t heap = Make(bytes);
    ASSERT_NE(heap, nullptr);
    auto Poisoned = [](const void* p) { return __asan_address_is_poisoned(p) != 0; };
    auto Live = [](const void* p)
    { return __asan_region_is_poisoned(const_cast<void*>(p), tlsf_block_size(p)) == nullptr; };
    auto* fresh = static_cast<uint8_t*>(Walk(heap)[0].ptr);
    EXPECT_TRUE(Poisoned(fresh));
    EXPECT_TRUE(Poisoned(fresh + 1000));

    auto* a = static_cast<uint8_t*>(tlsf_malloc(heap, 64));
    auto* b = static_cast<uint8_t*>(tlsf_malloc(heap, 64));
    auto* c = static_cast<uint8_t*>(tlsf_malloc(heap, 64));
    auto* d = static_cast<uint8_t*>(tlsf_memalign(heap, 64, 32));
    ASSERT_TRUE(a && b && c && d);
    EXPECT_TRUE(Live(a) && Live(b) && Live(c) && Live(d));
    // The tail of the pool, split off by the last request, stays poisoned, and so does the gap the
    // aligned request left in front of d.
    EXPECT_TRUE(Poisoned(d + tlsf_block_size(d) + 8));
    ASSERT_GE(d - (c + tlsf_block_size(c)), 16);
    EXPECT_TRUE(Poisoned(c + tlsf_block_size(c) + 8));

    tlsf_free(heap, b);
    EXPECT_TRUE(Poisoned(b));
    EXPECT_TRUE(Poisoned(b + 32));
    EXPECT_TRUE(Live(a) && Live(c));
    EXPECT_EQ(tlsf_check(heap), 0);

    // Growing in place takes b's space back from the poison.
    auto* grown = static_cast<uint8_t*>(tlsf_realloc(heap, a, 96));
    ASSERT_EQ(grown, a);
    EXPECT_TRUE(Live(a));
    std::memset(a, 0x44, 96);
    // Only that gap lies between c and d, so c must move: the copy reads only live bytes, and the old
    // block is poisoned.
    std::memset(c, 0x55, 64);
    auto* moved = static_cast<uint8_t*>(tlsf_realloc(heap, c, 4000));
    ASSERT_NE(moved, c);
    EXPECT_TRUE(Live(moved));
    EXPECT_TRUE(AllBytesAre(moved, 64, 0x55));
    EXPECT_TRUE(Poisoned(c));
    EXPECT_EQ(tlsf_check(heap), 0);

    // Merged back into one free block, the whole pool is poisoned again.
    tlsf_free(heap, a);
    tlsf_free(heap, moved);
    tlsf_free(heap, d);
    ASSERT_EQ(Walk(heap).size(), 1u);
    EXPECT_TRUE(Poisoned(a));
    EXPECT_TRUE(Poisoned(moved + 2000));
    EXPECT_EQ(tlsf_check(heap), 0);

    // Destroying the heap hands back a buffer with nothing poisoned.
    tlsf_destroy(heap);
    EXPECT_EQ(__asan_region_is_poisoned(m_Buffer.get(), bytes), nullptr);
#else
    GTEST_SKIP() << "free space is only poisoned in the AddressSanitizer build";
#endif
}
