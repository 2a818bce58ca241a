#include "Runtime/Core/Memory/PagePool.h"
#include "Tests/Support/CoreLogCapture.h"
#include "Tests/Support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

TEST(PagePool, AllocatorTakesLargerPagesOnlyForLargeRequests)
{
    CountingAllocator counter;
    PagePool pool;
    pool.Initialize("Test", counter.Label());
    {
        PageAllocator allocator(pool);
        EXPECT_EQ(counter.lastSize, 32768u);
        char* first = static_cast<char*>(allocator.Allocate(10));
        char* second = static_cast<char*>(allocator.Allocate(6));
        EXPECT_EQ(second, first + 10);

        // 40,000 bytes do not fit the first page: a page of exactly that size is taken.
        char* big = static_cast<char*>(allocator.Allocate(40000));
        EXPECT_EQ(counter.lastSize, 40000u);
        EXPECT_EQ(allocator.GetPageSize(), 40000u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(big) % 64, 0u);
        // The full page leaves the next 100 bytes to a default page.
        allocator.Allocate(100);
        EXPECT_EQ(counter.lastSize, 32768u);
        EXPECT_EQ(allocator.GetUsed(), 100u);
        EXPECT_EQ(pool.GetPageCount(), 3u);
    }
    EXPECT_EQ(counter.LiveBlocks(), 3u);
    pool.ReleaseAll();
    EXPECT_EQ(counter.LiveBlocks(), 0u);
    EXPECT_EQ(pool.GetPageCount(), 0u);
}

TEST(PagePool, BeyondTheLastPageThePoolAndItsAllocatorsGiveNull)
{
    PagePool pool;
    pool.Initialize("RenderNodeQueue", kLabelManager);
    for (uint32_t i = 0; i < PagePool::kMaxPages; ++i)
        ASSERT_NE(pool.NewPage(16), nullptr);
    {
        CoreLogCapture capture;
        EXPECT_EQ(pool.NewPage(16), nullptr);
        ASSERT_EQ(capture.Lines().size(), 1u);
        EXPECT_EQ(capture.Lines()[0].text,
                  "RenderNodeQueue Page Allocator out of memory. Maximum allowed memory: 256.0 MB");
        EXPECT_EQ(capture.Lines()[0].mode, 0x11u);

        // A refused page is never made current: every request asks the pool again and gets null.
        PageAllocator allocator(pool);
        EXPECT_EQ(allocator.Allocate(8), nullptr);
        EXPECT_EQ(allocator.Allocate(8), nullptr);
        EXPECT_EQ(capture.Count("Page Allocator out of memory"), 4u);
    }
    // The count went on counting; only the real pages are freed.
    EXPECT_EQ(pool.GetPageCount(), PagePool::kMaxPages + 4);
    pool.ReleaseAll();
    EXPECT_EQ(pool.GetPageCount(), 0u);
    EXPECT_NE(pool.NewPage(16), nullptr);
    pool.ReleaseAll();
}

TEST(PagePool, ThreadsTakeDistinctPagesFromOnePool)
{
    PagePool pool;
    pool.Initialize("Test", kLabelManager);
    constexpr int kThreads = 4;
    constexpr int kPagesPerThread = 200;
    std::vector<std::vector<void*>> pages(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&pool, &pages, t]
            {
                for (int i = 0; i < kPagesPerThread; ++i)
                    pages[t].push_back(pool.NewPage(64));
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::vector<void*> all;
    for (const std::vector<void*>& list : pages)
        all.insert(all.end(), list.begin(), list.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::unique(all.begin(), all.end()), all.end());
    EXPECT_EQ(pool.GetPageCount(), uint32_t(kThreads * kPagesPerThread));
    pool.ReleaseAll();
}

TEST(PagePool, DefaultAllocatorGivesNull)
{
    PageAllocator allocator;
    EXPECT_EQ(allocator.Allocate(1), nullptr);
}
