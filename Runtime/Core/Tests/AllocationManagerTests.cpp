#include "Runtime/Core/Memory/AllocationManager.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Memory/TempStackAllocator.h"
#include "Runtime/Core/Memory/ThreadLocalAllocator.h"
#include "Runtime/Core/Memory/ThreadRoutedAllocator.h"
#include "Runtime/Core/Memory/ThreadsafeLinearAllocator.h"
#include "Runtime/Core/Tests/MemoryTestHelpers.h"
#include "Tests/Support/CLibraryThread.h"
#include "Tests/Support/CoreLogCapture.h"
#include "Tests/Support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Made by a static initialiser, before main initialises the main thread's memory.
struct EarlyAllocation
{
    EarlyAllocation()
    {
        managerWasReady = GetAllocationManager().IsReady();
        block = MallocWithLabel(48, 16, kLabelString);
    }
    bool managerWasReady;
    void* block;
};
EarlyAllocation g_Early;

ThreadRoutedAllocator* Pair(MemoryLabel label)
{
    return static_cast<ThreadRoutedAllocator*>(GetAllocationManager().GetAllocator(label));
}

TempStackAllocator* ThreadStack()
{
    return GetAllocationManager().GetTempThreadAllocator()->GetThreadAllocator();
}
} // namespace

TEST(AllocationManager, BlockFromStaticInitialisationIsFreedThroughTheOwnerSearch)
{
    AllocationManager& manager = GetAllocationManager();
    ASSERT_FALSE(g_Early.managerWasReady);
    ASSERT_NE(g_Early.block, nullptr);
    MemoryAllocator* fallback = manager.GetFallbackHeap();
    EXPECT_EQ(manager.FindAllocatorContaining(g_Early.block), fallback);
    EXPECT_FALSE(manager.GetAllocator(kLabelString)->Contains(g_Early.block));

    uint32_t before = fallback->GetNumberOfAllocations();
    FreeWithLabel(g_Early.block, kLabelString);
    EXPECT_EQ(fallback->GetNumberOfAllocations(), before - 1);
    g_Early.block = nullptr;
}

TEST(AllocationManager, LabelsRouteToTheirAllocators)
{
    struct Case
    {
        MemoryLabel label;
        const char* allocator;
        MemoryLabel threadLabel;
    };
    const Case cases[] = {
        {0, "ALLOC_DEFAULT", 10},         {1, "ALLOC_TEMP_THREAD", 2},    {2, "ALLOC_TEMP_JOB", 2},
        {3, "ALLOC_DEFAULT", 10},         {5, "ALLOC_DEFAULT", 10},       {66, "ALLOC_DEFAULT", 10},
        {10, "ALLOC_DEFAULT_THREAD", 10}, {14, "ALLOC_GFX", 24},          {19, "ALLOC_GFX", 24},
        {18, "ALLOC_DEFAULT", 10},        {24, "ALLOC_GFX_THREAD", 24},   {22, "ALLOC_CACHEOBJECTS", 22},
        {37, "ALLOC_CACHEOBJECTS", 37},   {54, "ALLOC_CACHEOBJECTS", 54}, {57, "ALLOC_PROFILER", 57},
        {59, "ALLOC_PROFILER", 59},       {75, "ALLOC_TYPETREE", 75},     {121, "ALLOC_FALLBACK", 10},
        {137, "ALLOC_DEFAULT", 10},
    };
    AllocationManager& manager = GetAllocationManager();
    for (const Case& c : cases)
    {
        ASSERT_NE(manager.GetAllocator(c.label), nullptr) << c.label;
        EXPECT_STREQ(manager.GetAllocator(c.label)->GetName(), c.allocator) << c.label;
        EXPECT_EQ(manager.GetCorrespondingThreadLabel(c.label), c.threadLabel) << c.label;
    }
    EXPECT_EQ(manager.GetCorrespondingThreadLabel(200), 200);
    EXPECT_EQ(manager.GetAllocator(200), nullptr);
}

TEST(AllocationManager, AllocatorsAreListedInRegistrationOrder)
{
    AllocationManager& manager = GetAllocationManager();
    const char* expected[] = {"ALLOC_DEFAULT",  "ALLOC_TEMP_JOB", "ALLOC_GFX",        "ALLOC_CACHEOBJECTS",
                              "ALLOC_TYPETREE", "ALLOC_PROFILER", "ALLOC_TEMP_THREAD"};
    ASSERT_EQ(manager.GetAllocatorCount(), 7);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_STREQ(manager.GetAllocatorName(i), expected[i]);
        EXPECT_EQ(manager.GetAllocatorIndex(manager.GetAllocatorAt(i)), i);
    }
    EXPECT_STREQ(manager.GetAllocatorName(7), "Custom");
    EXPECT_STREQ(manager.GetAllocatorName(-1), "Custom");
    EXPECT_EQ(manager.GetAllocatorIndex(manager.GetFallbackHeap()), 7);
}

TEST(AllocationManager, ReallocStaysOnTheSameAllocatorOrMovesToTheLabelsOwn)
{
    MemoryAllocator* defaultMain = Pair(kLabelDefault)->GetMainMember();
    MemoryAllocator* typeTreeMain = Pair(kLabelTypeTree)->GetMainMember();

    char* p = static_cast<char*>(MallocWithLabel(100, 16, kLabelDefault));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 100; ++i)
        p[i] = char(i);
    // "String" shares "ALLOC_DEFAULT": the block grows where it is.
    char* grown = static_cast<char*>(ReallocWithLabel(p, 120, 16, kLabelString));
    EXPECT_EQ(grown, p);

    uint32_t defaultCount = defaultMain->GetNumberOfAllocations();
    uint32_t typeTreeCount = typeTreeMain->GetNumberOfAllocations();
    char* moved = static_cast<char*>(ReallocWithLabel(grown, 200, 16, kLabelTypeTree));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, grown);
    EXPECT_TRUE(typeTreeMain->Contains(moved));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(moved[i], char(i));
    EXPECT_EQ(defaultMain->GetNumberOfAllocations(), defaultCount - 1);
    EXPECT_EQ(typeTreeMain->GetNumberOfAllocations(), typeTreeCount + 1);
    FreeWithLabel(moved, kLabelTypeTree);
    EXPECT_EQ(typeTreeMain->GetNumberOfAllocations(), typeTreeCount);
}

TEST(AllocationManager, BlocksFreedUnderAnotherLabelReachTheirOwner)
{
    MemoryAllocator* defaultMain = Pair(kLabelDefault)->GetMainMember();
    uint32_t before = defaultMain->GetNumberOfAllocations();
    void* p = MallocWithLabel(64, 16, kLabelDefault);
    FreeWithLabel(p, kLabelTypeTree);
    EXPECT_EQ(defaultMain->GetNumberOfAllocations(), before);

    // Without any label at all, the owner search alone.
    MemoryAllocator* gfxMain = Pair(kLabelTexture)->GetMainMember();
    uint32_t gfxBefore = gfxMain->GetNumberOfAllocations();
    void* texture = MallocWithLabel(4096, 64, kLabelTexture);
    EXPECT_EQ(gfxMain->GetNumberOfAllocations(), gfxBefore + 1);
    FreeMemoryFromOwner(texture);
    FreeMemoryFromOwner(nullptr);
    EXPECT_EQ(gfxMain->GetNumberOfAllocations(), gfxBefore);

    // Memory of the C library that comes back through the manager is handed to free(); it cannot be
    // resized there, since no allocator knows its size.
    char* foreign = static_cast<char*>(std::malloc(40));
    std::memcpy(foreign, "C library", 10);
    EXPECT_EQ(GetAllocationManager().FindAllocatorContaining(foreign), nullptr);
    CoreLogCapture capture;
    EXPECT_EQ(ReallocWithLabel(foreign, 400, 16, kLabelTypeTree), nullptr);
    EXPECT_EQ(capture.Count("which no allocator holds; the block is left as it is"), 1u);
    EXPECT_STREQ(foreign, "C library");
    FreeWithLabel(foreign, kLabelDefault);
#ifndef NDEBUG
    EXPECT_EQ(capture.Count("it is handed to the C library"), 1u);
#endif
}

TEST(AllocationManager, BlocksFreedUnderATemporaryLabelTheyWereNotMadeUnderReachTheirOwner)
{
    MemoryAllocator* typeTreeMain = Pair(kLabelTypeTree)->GetMainMember();
    uint32_t before = typeTreeMain->GetNumberOfAllocations();
    // "TempOverflow" goes straight to its allocator; "TempAlloc" and "TempJobAlloc" pass the block on
    // from the thread's stack and the job allocator. None of them holds it.
    for (MemoryLabel wrong : {kLabelTempOverflow, kLabelTempAlloc, kLabelTempJobAlloc})
    {
        void* p = MallocWithLabel(64, 16, kLabelTypeTree);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(typeTreeMain->GetNumberOfAllocations(), before + 1);
        CoreLogCapture capture;
        FreeWithLabel(p, wrong);
        EXPECT_EQ(typeTreeMain->GetNumberOfAllocations(), before) << wrong;
        EXPECT_EQ(capture.Count("Invalid memory pointer"), 0u) << wrong;
    }

    // Resized under "TempOverflow", the block moves out of its owner with its contents.
    char* q = static_cast<char*>(MallocWithLabel(64, 16, kLabelTypeTree));
    ASSERT_NE(q, nullptr);
    std::memcpy(q, "type tree", 10);
    char* moved = static_cast<char*>(ReallocWithLabel(q, 200, 16, kLabelTempOverflow));
    ASSERT_NE(moved, nullptr);
    EXPECT_STREQ(moved, "type tree");
    EXPECT_EQ(typeTreeMain->GetNumberOfAllocations(), before);
    EXPECT_TRUE(Pair(kLabelTempOverflow)->Contains(moved));
    FreeWithLabel(moved, kLabelTempOverflow);
}

TEST(AllocationManager, ABlockOfAnotherThreadsStackIsNotHandedToTheCLibrary)
{
    std::atomic<int> step{0};
    std::atomic<char*> block{nullptr};
    auto WaitFor = [&](int value)
    {
        while (step.load() != value)
            std::this_thread::yield();
    };
    std::thread worker(
        [&]
        {
            GetAllocationManager().ThreadInitialize(65536);
            auto* p = static_cast<char*>(MallocWithLabel(100, 16, kLabelTempAlloc));
            std::memcpy(p, "stack", 6);
            block = p;
            step = 1;
            WaitFor(2);
            // The block is still whole and still the stack's: its own thread frees it.
            EXPECT_STREQ(p, "stack");
            EXPECT_EQ(ThreadStack()->GetTop(), p);
            FreeWithLabel(p, kLabelTempAlloc);
            EXPECT_EQ(ThreadStack()->GetTop(), nullptr);
            GetAllocationManager().ThreadCleanup();
        });
    WaitFor(1);
    {
        CoreLogCapture capture;
        FreeWithLabel(block.load(), kLabelDefault);
        EXPECT_EQ(capture.Count("a block of another thread's temporary stack; it is left in place"), 1u);
        EXPECT_EQ(capture.Count("it is handed to the C library"), 0u);
    }
    step = 2;
    worker.join();
}

TEST(AllocationManager, InvalidLabelsAreServedAsDefault)
{
    AllocationManager& manager = GetAllocationManager();
    CountingAllocator custom("RECORDING", CountingAllocator::Unregistered{});
    MemoryLabel used = manager.RegisterCustomAllocator(&custom);
    MemoryLabel freeSlot = manager.RegisterCustomAllocator(&custom);
    manager.RemoveCustomAllocator(freeSlot);

    MemoryAllocator* defaultMain = Pair(kLabelDefault)->GetMainMember();
    for (MemoryLabel label : {MemoryLabel(-1), MemoryLabel(-100000), freeSlot,
                              MemoryLabel(kFirstCustomMemoryLabel + 512), MemoryLabel(0x7FFFFFFF)})
    {
        uint32_t before = defaultMain->GetNumberOfAllocations();
        {
            CoreLogCapture capture;
            void* p = MallocWithLabel(32, 16, label);
            ASSERT_NE(p, nullptr) << label;
            EXPECT_TRUE(defaultMain->Contains(p)) << label;
            p = ReallocWithLabel(p, 64, 16, label);
            EXPECT_TRUE(defaultMain->Contains(p)) << label;
            FreeWithLabel(p, label);
            EXPECT_EQ(capture.Count("has no allocator"), 3u) << label;
        }
        EXPECT_EQ(defaultMain->GetNumberOfAllocations(), before) << label;
    }
    EXPECT_EQ(custom.GetNumberOfAllocations(), 0u);
    manager.RemoveCustomAllocator(used);
}

TEST(AllocationManager, CustomAllocatorSlots)
{
    AllocationManager& manager = GetAllocationManager();
    CountingAllocator custom("RECORDING", CountingAllocator::Unregistered{});
    std::vector<MemoryLabel> labels;
    for (int i = 0; i < AllocationManager::kMaxCustomAllocators; ++i)
        labels.push_back(manager.RegisterCustomAllocator(&custom));
    for (int i = 0; i < AllocationManager::kMaxCustomAllocators; ++i)
        ASSERT_EQ(labels[i], kFirstCustomMemoryLabel + i);
    {
        CoreLogCapture capture;
        EXPECT_EQ(manager.RegisterCustomAllocator(&custom), -1);
        EXPECT_EQ(capture.Count("No free custom allocator slot"), 1u);
    }

    // A custom label routes to its allocator, which the owner search and the totals also see.
    uint32_t totalBefore = manager.GetTotalAllocatedMemory();
    void* p = MallocWithLabel(1000, 16, labels[3]);
    ASSERT_TRUE(custom.Contains(p));
    EXPECT_EQ(manager.FindAllocatorContaining(p), &custom);
    EXPECT_EQ(manager.GetTotalAllocatedMemory(), totalBefore + 1000u * AllocationManager::kMaxCustomAllocators);
    FreeWithLabel(p, kLabelDefault);
    EXPECT_EQ(custom.GetNumberOfAllocations(), 0u);

    // Removed slots are handed out again, the last removed first.
    manager.RemoveCustomAllocator(labels[10]);
    manager.RemoveCustomAllocator(labels[7]);
    EXPECT_EQ(manager.GetCustomAllocator(labels[7]), nullptr);
    EXPECT_EQ(manager.GetCustomAllocator(labels[8]), &custom);
    EXPECT_EQ(manager.RegisterCustomAllocator(&custom), labels[7]);
    EXPECT_EQ(manager.RegisterCustomAllocator(&custom), labels[10]);
    {
        CoreLogCapture capture;
        manager.RemoveCustomAllocator(kLabelDefault);
        manager.RemoveCustomAllocator(kFirstCustomMemoryLabel + 512);
        EXPECT_EQ(capture.Count("is not a registered custom allocator"), 2u);
    }
    for (MemoryLabel label : labels)
        manager.RemoveCustomAllocator(label);
    EXPECT_EQ(manager.GetCustomAllocator(labels[0]), nullptr);
}

TEST(AllocationManager, TotalsSumTheRegisteredAllocators)
{
    AllocationManager& manager = GetAllocationManager();
    uint32_t allocated = manager.GetTotalAllocatedMemory();
    uint32_t reserved = manager.GetTotalReservedMemory();
    EXPECT_GE(reserved, allocated);
    EXPECT_EQ(manager.GetTotalUnusedReservedMemory(), reserved - allocated);

    void* big = MallocWithLabel(8 * 1024 * 1024, 16, kLabelDefault);
    EXPECT_GE(manager.GetTotalAllocatedMemory(), allocated + 8u * 1024 * 1024);
    EXPECT_GE(manager.GetTotalReservedMemory(), reserved + 8u * 1024 * 1024);
    FreeWithLabel(big, kLabelDefault);
    EXPECT_EQ(manager.GetTotalAllocatedMemory(), allocated);

    uint32_t profiler = manager.GetProfilerAllocatedMemory();
    void* sample = MallocWithLabel(256, 16, kLabelMemoryProfiler);
    EXPECT_GE(manager.GetProfilerAllocatedMemory(), profiler + 256);
    FreeWithLabel(sample, kLabelMemoryProfiler);
}

TEST(AllocationManager, TempAllocComesFromTheThreadsStack)
{
    AllocationManager& manager = GetAllocationManager();
    TempStackAllocator* stack = ThreadStack();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->GetBlockSize(), 1024u * 1024);
    EXPECT_EQ(stack->GetFallbackLabel(), kLabelTempJobAlloc);

    void* p = MallocWithLabel(64, 16, kLabelTempAlloc);
    EXPECT_EQ(stack->GetTop(), p);
    FreeWithLabel(p, kLabelTempAlloc);
    EXPECT_EQ(stack->GetTop(), nullptr);

    // What the main thread's stack cannot hold goes to "TempJobAlloc" and is freed through the stack.
    auto* tempJob = static_cast<ThreadsafeLinearAllocator*>(manager.GetAllocator(kLabelTempJobAlloc));
    void* a = MallocWithLabel(600 * 1024, 16, kLabelTempAlloc);
    EXPECT_EQ(stack->GetTop(), a);
    size_t tempJobBefore = tempJob->GetAllocatedMemorySize();
    void* b = MallocWithLabel(600 * 1024, 16, kLabelTempAlloc);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(stack->GetTop(), a);
    EXPECT_GT(tempJob->GetAllocatedMemorySize(), tempJobBefore);
    FreeWithLabel(b, kLabelTempAlloc);
    FreeWithLabel(a, kLabelTempAlloc);
    EXPECT_EQ(tempJob->GetAllocatedMemorySize(), tempJobBefore);
    EXPECT_EQ(stack->GetTop(), nullptr);

    // Reallocating under "TempAlloc" beyond the stack moves the block out of it.
    char* small = static_cast<char*>(MallocWithLabel(16, 16, kLabelTempAlloc));
    std::memcpy(small, "temporary", 10);
    char* large = static_cast<char*>(ReallocWithLabel(small, 2 * 1024 * 1024, 16, kLabelTempAlloc));
    ASSERT_NE(large, nullptr);
    EXPECT_STREQ(large, "temporary");
    EXPECT_EQ(stack->GetTop(), nullptr);
    FreeWithLabel(large, kLabelTempAlloc);
}

TEST(AllocationManager, TempAllocServesEveryAlignmentFromTheStackAndReclaimsOutOfOrderFrees)
{
    TempStackAllocator* stack = ThreadStack();
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(stack->GetTop(), nullptr);
    const size_t allocatedBefore = stack->GetAllocatedMemorySize();
    const size_t countBefore = stack->GetNumberOfAllocations();

    // Alignments up to 16 take the inline bump, larger ones the general one; all are served from the
    // stack, each right after the one before it (start rounded up, then the header space).
    struct Case
    {
        size_t alignment;
        size_t served;
    };
    const Case cases[] = {{1, 16}, {2, 16}, {8, 16}, {16, 16}, {17, 32}, {32, 32}, {256, 256}};
    std::vector<char*> blocks;
    const char* end = stack->GetBlockStart();
    for (const Case& c : cases)
    {
        // Odd sizes, so that no block leaves the next one aligned by chance.
        size_t size = 3 + 10 * blocks.size();
        auto* p = static_cast<char*>(MallocWithLabel(size, c.alignment, kLabelTempAlloc));
        ASSERT_NE(p, nullptr) << c.alignment;
        uintptr_t start = (reinterpret_cast<uintptr_t>(end) + c.served - 1) & ~uintptr_t(c.served - 1);
        uintptr_t header = (8 + c.served - 1) & ~uintptr_t(c.served - 1);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p), start + header) << c.alignment;
        EXPECT_EQ(stack->GetTop(), p);
        blocks.push_back(p);
        end = p + size;
    }
    EXPECT_EQ(stack->GetNumberOfAllocations(), countBefore + blocks.size());

    // Freed out of order: every other block first (only marked), then the rest from the top down;
    // the stack is empty at the end and the counts are back where they were.
    // The last block is even and the top: freeing it pops it, down to the odd one below.
    ASSERT_EQ(blocks.size() % 2, 1u);
    for (size_t i = 0; i < blocks.size(); i += 2)
        FreeWithLabel(blocks[i], kLabelTempAlloc);
    EXPECT_EQ(stack->GetTop(), blocks[blocks.size() - 2]);
    for (size_t i = blocks.size(); i-- > 0;)
    {
        if (i % 2 == 1)
        {
            FreeWithLabel(blocks[i], kLabelTempAlloc);
            // What lies below is freed already, down to the previous odd block.
            EXPECT_EQ(stack->GetTop(), i >= 3 ? blocks[i - 2] : nullptr) << i;
        }
    }
    EXPECT_EQ(stack->GetTop(), nullptr);
    EXPECT_EQ(stack->GetAllocatedMemorySize(), allocatedBefore);
    EXPECT_EQ(stack->GetNumberOfAllocations(), countBefore);
}

TEST(AllocationManager, TempAllocRequestsTheStackCannotTakeAreCheckedAndServedElsewhere)
{
    TempStackAllocator* stack = ThreadStack();
    ASSERT_NE(stack, nullptr);
    AllocationManager& manager = GetAllocationManager();
    CoreLogCapture capture;

    // Size 0 is served as 1 byte, from the stack.
    void* empty = MallocWithLabel(0, 16, kLabelTempAlloc);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(stack->GetTop(), empty);
    FreeWithLabel(empty, kLabelTempAlloc);
    EXPECT_EQ(stack->GetTop(), nullptr);

    // An alignment beyond the stack's block is served by its fallback ("TempJobAlloc", which passes a
    // request that large on to "TempOverflow"), at that alignment.
    auto* tempJob = static_cast<ThreadsafeLinearAllocator*>(manager.GetAllocator(kLabelTempJobAlloc));
    const int overflowBefore = tempJob->GetOverflowAllocationCount();
    const size_t beyond = 2 * stack->GetBlockSize();
    void* aligned = MallocWithLabel(64, beyond, kLabelTempAlloc);
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % beyond, 0u);
    EXPECT_EQ(stack->GetTop(), nullptr);
    EXPECT_EQ(tempJob->GetOverflowAllocationCount(), overflowBefore + 1);
    FreeWithLabel(aligned, kLabelTempAlloc);
    EXPECT_EQ(tempJob->GetOverflowAllocationCount(), overflowBefore);

    // A misaligned request is refused with its error, as under any label.
    EXPECT_EQ(MallocWithLabel(64, 48, kLabelTempAlloc, kAllocateOptionCallerHandlesFailure), nullptr);
    EXPECT_TRUE(capture.Contains("it must be a power of two"));
    EXPECT_EQ(stack->GetTop(), nullptr);
}

TEST(AllocationManager, WorkerThreadsGetAndLoseTheirStacks)
{
    AllocationManager& manager = GetAllocationManager();
    MemoryAllocator* threadAllocator = manager.GetTempThreadAllocator();
    MemoryAllocator* defaultThread = Pair(kLabelDefault)->GetThreadMember();
    size_t reservedBefore = threadAllocator->GetReservedMemorySize();
    uint32_t threadHeapCount = defaultThread->GetNumberOfAllocations();

    RunOnWorker(
        [&]
        {
            EXPECT_EQ(manager.GetTempAllocatorSize(), 0u);
            manager.ThreadInitialize(65536);
            TempStackAllocator* stack = ThreadStack();
            ASSERT_NE(stack, nullptr);
            EXPECT_EQ(stack->GetFallbackLabel(), kLabelTempOverflow);
            EXPECT_EQ(manager.GetTempAllocatorSize(), 65536u);
            EXPECT_EQ(threadAllocator->GetReservedMemorySize(), reservedBefore + 65536);
            // The stack object itself lives under "Manager" on this thread's heap.
            EXPECT_EQ(defaultThread->GetNumberOfAllocations(), threadHeapCount + 1);

            void* p = MallocWithLabel(100, 16, kLabelTempAlloc);
            EXPECT_EQ(stack->GetTop(), p);
            // Oversized for this stack: served by "TempOverflow", the thread's heap.
            void* big = MallocWithLabel(100000, 16, kLabelTempAlloc);
            EXPECT_TRUE(defaultThread->Contains(big));
            FreeWithLabel(big, kLabelTempAlloc);
            FreeWithLabel(p, kLabelTempAlloc);

            manager.ThreadCleanup();
            EXPECT_EQ(ThreadStack(), nullptr);
            EXPECT_EQ(threadAllocator->GetReservedMemorySize(), reservedBefore);
            EXPECT_EQ(defaultThread->GetNumberOfAllocations(), threadHeapCount);
        });

    // A thread that never got a stack is served by "TempOverflow", and freeing under "TempAlloc"
    // reaches it.
    RunOnWorker(
        [&]
        {
            uint32_t before = defaultThread->GetNumberOfAllocations();
            void* p = MallocWithLabel(64, 16, kLabelTempAlloc);
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(defaultThread->Contains(p));
            p = ReallocWithLabel(p, 128, 16, kLabelTempAlloc);
            EXPECT_TRUE(defaultThread->Contains(p));
            FreeWithLabel(p, kLabelTempAlloc);
            EXPECT_EQ(defaultThread->GetNumberOfAllocations(), before);
        });
}

TEST(AllocationManager, RequestedTempAllocatorSizeAppliesOnceTheStackIsEmpty)
{
    AllocationManager& manager = GetAllocationManager();
    EXPECT_FALSE(manager.SetTempAllocatorRequestedSize(1048575));
    EXPECT_EQ(manager.GetTempAllocatorSize(), 1048576u);

    void* live = MallocWithLabel(64, 16, kLabelTempAlloc);
    EXPECT_TRUE(manager.SetTempAllocatorRequestedSize(2097152));
    manager.TempAllocatorFrameMaintenance();
    EXPECT_EQ(manager.GetTempAllocatorSize(), 1048576u);
    FreeWithLabel(live, kLabelTempAlloc);
    manager.TempAllocatorFrameMaintenance();
    EXPECT_EQ(manager.GetTempAllocatorSize(), 2097152u);

    // Back to the start-up size; the stack is empty, so at once.
    EXPECT_TRUE(manager.SetTempAllocatorRequestedSize(1048576));
    EXPECT_EQ(manager.GetTempAllocatorSize(), 1048576u);

    RunOnWorker([&] { EXPECT_FALSE(manager.SetTempAllocatorRequestedSize(2097152)); });
}

TEST(AllocationManager, SecondMainThreadInitialisationDoesNothing)
{
    AllocationManager& manager = GetAllocationManager();
    TempStackAllocator* stack = ThreadStack();
    InitializeMainThreadMemory();
    manager.ThreadInitialize(65536);
    EXPECT_EQ(manager.GetAllocatorCount(), 7);
    EXPECT_EQ(ThreadStack(), stack);
    RunOnWorker(
        [&]
        {
            InitializeMainThreadMemory();
            EXPECT_EQ(manager.GetAllocatorCount(), 7);
        });
}

// A freed small block waits in its pair's main heap and serves the next request of its size straight
// from the entry points; the counts of the heap and of the manager must not see the difference.
TEST(AllocationManager, AFreedSmallBlockOfEveryPairedLabelServesTheNextRequestWithExactCounts)
{
    struct Case
    {
        MemoryLabel label;
        size_t size;
    };
    const Case cases[] = {
        {0, 16},   {kLabelTempOverflow, 100},    {kLabelDefault, 1},    {kLabelNewDelete, 1024},
        {14, 400}, {kLabelTextureCache, 48},     {kLabelTypeTree, 777}, {kLabelProfiler, 1000},
        {66, 64},  {kLabelAssetReference, 1009},
    };
    AllocationManager& manager = GetAllocationManager();
    for (const Case& c : cases)
    {
        MemoryAllocator* main = Pair(c.label)->GetMainMember();
        // The pool's last block is never kept waiting: a neighbour keeps the pool in use.
        void* neighbour = MallocWithLabel(c.size, 16, c.label);
        size_t allocated = main->GetAllocatedMemorySize();
        uint32_t count = main->GetNumberOfAllocations();
        uint32_t total = manager.GetTotalAllocatedMemory();

        void* p = MallocWithLabel(c.size, 8, c.label);
        ASSERT_TRUE(main->Contains(p)) << c.label;
        size_t blockSize = main->GetPtrSize(p);
        EXPECT_GE(blockSize, c.size);
        EXPECT_EQ(main->GetAllocatedMemorySize(), allocated + blockSize) << c.label;
        FreeWithLabel(p, c.label);
        EXPECT_EQ(main->GetAllocatedMemorySize(), allocated) << c.label;
        EXPECT_EQ(main->GetNumberOfAllocations(), count) << c.label;
        EXPECT_EQ(manager.GetTotalAllocatedMemory(), total) << c.label;

        size_t peak = main->GetPeakAllocatedMemorySize();
        void* again = MallocWithLabel(c.size, 16, c.label);
        EXPECT_EQ(again, p) << c.label;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(again) % 16, 0u);
        EXPECT_EQ(main->GetAllocatedMemorySize(), allocated + blockSize) << c.label;
        EXPECT_EQ(main->GetNumberOfAllocations(), count + 1) << c.label;
        EXPECT_EQ(manager.GetTotalAllocatedMemory(), total + blockSize) << c.label;
        EXPECT_GE(main->GetPeakAllocatedMemorySize(), allocated + blockSize);
        EXPECT_GE(main->GetPeakAllocatedMemorySize(), peak);
        size_t neighbourSize = main->GetPtrSize(neighbour);
        FreeWithLabel(again, c.label);
        FreeWithLabel(neighbour, c.label);
        EXPECT_EQ(main->GetAllocatedMemorySize(), allocated - neighbourSize) << c.label;
        EXPECT_EQ(main->GetNumberOfAllocations(), count - 1) << c.label;
    }
}

// The entry points' shortcut belongs to the main thread with an empty deferred-free queue: a worker's
// requests go to the thread member, and the main thread's next request flushes what a worker queued even
// when a block of its size is waiting.
TEST(AllocationManager, WorkersAndQueuedFreesBypassTheWaitingBlocks)
{
    ThreadRoutedAllocator* pair = Pair(kLabelDefault);
    MemoryAllocator* main = pair->GetMainMember();
    MemoryAllocator* thread = pair->GetThreadMember();
    GetAllocationManager().FrameMaintenance(false);
    void* neighbour = MallocWithLabel(200, 16, kLabelDefault);
    void* waiting = MallocWithLabel(200, 16, kLabelDefault);
    void* handedOver = MallocWithLabel(200, 16, kLabelDefault);
    FreeWithLabel(waiting, kLabelDefault);
    uint32_t mainCount = main->GetNumberOfAllocations();

    void* fromWorker = nullptr;
    // Started from the C library, so that the thread's own start record is no block of the main heap.
    CLibraryThread(
        [&]
        {
            fromWorker = MallocWithLabel(200, 16, kLabelDefault);
            FreeWithLabel(handedOver, kLabelDefault);
        })
        .join();
    ASSERT_NE(fromWorker, nullptr);
    EXPECT_TRUE(thread->Contains(fromWorker));
    EXPECT_FALSE(main->Contains(fromWorker));
    EXPECT_EQ(pair->GetQueuedFreeCount(), 1u);
    EXPECT_EQ(main->GetNumberOfAllocations(), mainCount);

    uint32_t threadCount = thread->GetNumberOfAllocations();
    FreeWithLabel(fromWorker, kLabelDefault);
    EXPECT_EQ(thread->GetNumberOfAllocations(), threadCount - 1);

    void* next = MallocWithLabel(200, 16, kLabelDefault);
    EXPECT_EQ(pair->GetQueuedFreeCount(), 0u);
    // The queued block went back before the request was served.
    EXPECT_EQ(main->GetNumberOfAllocations(), mainCount);
    EXPECT_TRUE(main->Contains(next));
    FreeWithLabel(next, kLabelDefault);
    FreeWithLabel(neighbour, kLabelDefault);
}
