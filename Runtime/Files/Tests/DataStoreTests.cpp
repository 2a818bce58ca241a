#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Files/DataStore.h"
#include "Runtime/Files/DataStoreStream.h"
#include "Tests/Support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace
{
// Stores are shared: tests hold them by their creation reference and give it back at the end.
template <typename Store>
struct Held
{
    template <typename... Args>
    explicit Held(MemoryLabel label, Args... args) : store(VELTO_NEW(Store, label)(label, args...))
    {
    }
    ~Held() { ReleaseIfNotNull(store); }
    Store* operator->() { return store; }
    Store* store;
};

std::vector<uint8_t> ReadAll(DataStore& store)
{
    std::vector<uint8_t> bytes(size_t(store.Size()));
    EXPECT_EQ(store.ReadAt(0, bytes.size(), bytes.data()), bytes.size());
    return bytes;
}

TEST(PagedMemoryStore, PagesAreMadeOnFirstWriteAndUnwrittenBytesReadAsZeros)
{
    Held<PagedMemoryStore> store(kLabelFile, 8192u);
    const uint8_t five[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(store->WriteAt(8192, 5, five), 5u);
    EXPECT_EQ(store->Size(), 8197u);
    EXPECT_EQ(store->AllocatedPageCount(), 1u);

    std::vector<uint8_t> bytes(8197, 0xEE);
    EXPECT_EQ(store->ReadAt(0, 8197, bytes.data()), 8197u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8192), std::vector<uint8_t>(8192, 0));
    EXPECT_EQ(std::memcmp(bytes.data() + 8192, five, 5), 0);
    uint8_t past[10];
    EXPECT_EQ(store->ReadAt(8197, 10, past), 0u);
    EXPECT_EQ(store->ReadAt(8190, 10, past), 7u);

    // A write into the middle of a new page leaves the rest of that page reading as zeros.
    EXPECT_EQ(store->WriteAt(3 * 8192 + 100, 1, five), 1u);
    uint8_t around[3] = {9, 9, 9};
    EXPECT_EQ(store->ReadAt(3 * 8192 + 99, 3, around), 2u);
    EXPECT_EQ(around[0], 0);
    EXPECT_EQ(around[1], 1);
}

TEST(PagedMemoryStore, SetLengthFreesCutPagesAndCutBytesDoNotComeBack)
{
    CountingAllocator counter;
    Held<PagedMemoryStore> store(counter.Label(), 8192u);
    std::vector<uint8_t> bytes(3 * 8192, 'x');
    ASSERT_EQ(store->WriteAt(0, bytes.size(), bytes.data()), bytes.size());
    EXPECT_EQ(store->AllocatedPageCount(), 3u);

    EXPECT_TRUE(store->SetLength(0));
    EXPECT_EQ(store->PageTableSize(), 1u);
    EXPECT_EQ(store->AllocatedPageCount(), 1u);
    EXPECT_EQ(store->Size(), 0u);

    // Truncate, then grow: the old bytes stay gone.
    ASSERT_EQ(store->WriteAt(0, 100, bytes.data()), 100u);
    EXPECT_TRUE(store->SetLength(10));
    EXPECT_TRUE(store->SetLength(20000));
    EXPECT_EQ(store->PageTableSize(), 20000u / 8192 + 1);
    std::vector<uint8_t> expected(20000, 0);
    std::memset(expected.data(), 'x', 10);
    EXPECT_EQ(ReadAll(*store.store), expected);
}

TEST(PagedMemoryStore, LockGivesPageZeroOrAFreshCopy)
{
    CountingAllocator counter;
    Held<PagedMemoryStore> store(counter.Label(), 8192u);
    void* data = reinterpret_cast<void*>(1);
    EXPECT_TRUE(store->Lock(data));
    EXPECT_EQ(data, nullptr);
    store->Unlock(data);

    std::vector<uint8_t> bytes(8193);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    ASSERT_EQ(store->WriteAt(0, 8192, bytes.data()), 8192u);
    uint32_t liveWithPage = counter.LiveBlocks();
    EXPECT_TRUE(store->Lock(data));
    EXPECT_EQ(counter.LiveBlocks(), liveWithPage);
    EXPECT_EQ(std::memcmp(data, bytes.data(), 8192), 0);
    store->Unlock(data);
    EXPECT_EQ(counter.LiveBlocks(), liveWithPage);

    ASSERT_EQ(store->WriteAt(8192, 1, bytes.data() + 8192), 1u);
    uint32_t liveWithTwoPages = counter.LiveBlocks();
    EXPECT_TRUE(store->Lock(data));
    EXPECT_EQ(counter.LiveBlocks(), liveWithTwoPages + 1);
    EXPECT_EQ(std::memcmp(data, bytes.data(), 8193), 0);
    store->Unlock(data);
    EXPECT_EQ(counter.LiveBlocks(), liveWithTwoPages);

    // Content that was only sized, never written, still locks as readable zeros.
    Held<PagedMemoryStore> sized(counter.Label(), 8192u);
    ASSERT_TRUE(sized->SetLength(100));
    EXPECT_TRUE(sized->Lock(data));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(data)[99], 0);
    sized->Unlock(data);
}

TEST(PagedMemoryStore, TheFourGibibyteLimitCutsWritesAndRefusesLengths)
{
    Held<PagedMemoryStore> store(kLabelFile, 8192u);
    const char text[8] = "abcdefg";
    EXPECT_EQ(store->WriteAt(kMaxDataStoreSize - 3, 8, text), 3u);
    EXPECT_EQ(store->Size(), kMaxDataStoreSize);
    EXPECT_EQ(store->PageTableSize(), uint32_t(kMaxDataStoreSize / 8192 + 1));
    EXPECT_EQ(store->WriteAt(kMaxDataStoreSize, 1, text), 0u);
    EXPECT_EQ(store->WriteAt(~uint64_t(0), 8, text), 0u);
    EXPECT_EQ(store->PageTableSize(), uint32_t(kMaxDataStoreSize / 8192 + 1));
    char back[4] = {};
    EXPECT_EQ(store->ReadAt(kMaxDataStoreSize - 3, 4, back), 3u);
    EXPECT_STREQ(back, "abc");

    EXPECT_FALSE(store->SetLength(kMaxDataStoreSize + 1));
    EXPECT_EQ(store->Size(), kMaxDataStoreSize);
    EXPECT_TRUE(store->SetLength(0));
}

TEST(PagedMemoryStore, CloneCopiesWrittenPagesOnly)
{
    Held<PagedMemoryStore> store(kLabelFile, 8192u);
    const char text[] = "late";
    store->WriteAt(5 * 8192, 4, text);
    DataStore* copy = store->Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->RefCount(), 1);
    EXPECT_EQ(copy->GetMemoryLabel(), kLabelFile);
    EXPECT_EQ(static_cast<PagedMemoryStore*>(copy)->AllocatedPageCount(), 1u);
    EXPECT_EQ(ReadAll(*copy), ReadAll(*store.store));
    store->WriteAt(5 * 8192, 4, "LATE");
    char back[5] = {};
    copy->ReadAt(5 * 8192, 4, back);
    EXPECT_STREQ(back, "late");
    copy->Release();
}

TEST(ContiguousMemoryStore, ABorrowedBufferNeverGrowsInPlace)
{
    uint8_t buffer[100];
    std::memset(buffer, 'b', sizeof(buffer));
    CountingAllocator counter;
    Held<ContiguousMemoryStore> store(counter.Label(), static_cast<void*>(buffer), 100u, false);
    const std::vector<uint8_t> twenty(20, 'w');
    EXPECT_EQ(store->WriteAt(90, 20, twenty.data()), 10u);
    EXPECT_EQ(buffer[99], 'w');
    EXPECT_EQ(store->WriteAt(100, 1, twenty.data()), 0u);
    EXPECT_EQ(store->Size(), 100u);
    EXPECT_FALSE(store->OwnsData());
    EXPECT_EQ(counter.LiveBlocks(), 1u); // the store itself

    EXPECT_TRUE(store->SetLength(200));
    EXPECT_TRUE(store->OwnsData());
    EXPECT_EQ(store->Capacity(), 200u);
    EXPECT_EQ(counter.LiveBlocks(), 2u);
    std::vector<uint8_t> expected(buffer, buffer + 100);
    expected.resize(200, 0);
    EXPECT_EQ(ReadAll(*store.store), expected);
    // The caller's bytes are no longer written.
    store->WriteAt(0, 1, "z");
    EXPECT_EQ(buffer[0], 'b');

    void* data = nullptr;
    EXPECT_TRUE(store->Lock(data));
    EXPECT_EQ(static_cast<uint8_t*>(data)[0], 'z');
    store->Unlock(data);
}

TEST(ContiguousMemoryStore, OwnedBuffersGrowAndGapsReadAsZeros)
{
    CountingAllocator counter;
    {
        void* given = MallocWithLabel(4, 16, counter.Label());
        std::memcpy(given, "own!", 4);
        Held<ContiguousMemoryStore> owned(counter.Label(), given, 4u, true);
        EXPECT_EQ(owned->WriteAt(10, 2, "ok"), 2u);
        EXPECT_EQ(owned->Size(), 12u);
        std::vector<uint8_t> expected = {'o', 'w', 'n', '!', 0, 0, 0, 0, 0, 0, 'o', 'k'};
        EXPECT_EQ(ReadAll(*owned.store), expected);
        EXPECT_FALSE(owned->SetLength(kMaxDataStoreSize + 1));
        EXPECT_EQ(owned->WriteAt(kMaxDataStoreSize, 1, "x"), 0u);

        Held<ContiguousMemoryStore> reserved(counter.Label(), static_cast<void*>(nullptr), 64u, false);
        EXPECT_EQ(reserved->Size(), 0u);
        EXPECT_EQ(reserved->Capacity(), 64u);
        void* data = reinterpret_cast<void*>(1);
        reserved->Lock(data);
        EXPECT_EQ(data, nullptr);
        reserved->Unlock(data);

        DataStore* copy = owned->Clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(ReadAll(*copy), expected);
        copy->Release();
    }
    // The taken buffer went with its store, under the store's label.
    EXPECT_EQ(counter.LiveBlocks(), 0u);
}

TEST(PagedMemoryStore, StreamsOnFourThreadsShareOneStore)
{
    DataStore* store = VELTO_NEW(PagedMemoryStore, kLabelFile)(kLabelFile, 8192u);
    constexpr int kThreads = 4;
    constexpr uint64_t kSlice = 3 * 8192 + 17;
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
    {
        DataStoreStream* stream = VELTO_NEW(DataStoreStream, kLabelFile)(kLabelFile, store, kFileOpenReadWrite);
        threads.emplace_back(
            [stream, t, &failures]
            {
                std::vector<uint8_t> mine(kSlice, uint8_t('a' + t));
                std::vector<uint8_t> back(kSlice);
                for (int round = 0; round < 20; ++round)
                {
                    uint64_t done = 0;
                    stream->Seek(0, kSeekBegin);
                    stream->WriteAt(t * kSlice, kSlice, mine.data(), &done);
                    uint64_t got = 0;
                    stream->ReadAt(t * kSlice, kSlice, back.data(), &got);
                    if (done != kSlice || got != kSlice || back != mine)
                        ++failures[t];
                    void* whole = nullptr;
                    DataStore* shared = stream->Store();
                    shared->Lock(whole);
                    shared->Unlock(whole);
                }
                VELTO_DELETE(stream, kLabelFile);
            });
    }
    // The creator lets go while the streams still work.
    store->Release();
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
}
} // namespace
