#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Files/DataStoreStream.h"
#include "Runtime/Files/DataStreamFileOperations.h"
#include "Runtime/Files/FileHandle.h"
#include "Tests/Support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace
{
// A store of ten bytes "0123456789" held by its creation reference.
struct TenBytes
{
    TenBytes() : store(VELTO_NEW(PagedMemoryStore, kLabelFile)(kLabelFile, 8192u))
    {
        store->WriteAt(0, 10, "0123456789");
    }
    ~TenBytes() { store->Release(); }
    DataStore* store;
};

TEST(DataStoreStream, ReadOnlyStreamReadsUpToTheEndAndRefusesChanges)
{
    TenBytes ten;
    DataStoreStream stream(kLabelFile, ten.store, kFileOpenRead);
    EXPECT_EQ(ten.store->RefCount(), 2);
    char buffer[4] = {};
    uint64_t read = 99;
    EXPECT_TRUE(stream.ReadAt(8, 4, buffer, &read));
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(std::memcmp(buffer, "89", 2), 0);
    EXPECT_EQ(stream.Tell(), 10u);
    read = 99;
    EXPECT_TRUE(stream.ReadAt(10, 4, buffer, &read));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(stream.Seek(2, kSeekBegin));
    EXPECT_TRUE(stream.Read(3, buffer, &read));
    EXPECT_EQ(std::memcmp(buffer, "234", 3), 0);
    EXPECT_EQ(stream.Tell(), 5u);

    uint64_t written = 99;
    EXPECT_FALSE(stream.WriteAt(0, 1, "x", &written));
    EXPECT_FALSE(stream.Write(1, "x", &written));
    EXPECT_FALSE(stream.SetLength(0));
    EXPECT_EQ(stream.Size(), 10u);
    EXPECT_TRUE(stream.Flush());
}

TEST(DataStoreStream, SeekCountsBackFromTheEndAndRefusesTargetsPastIt)
{
    TenBytes ten;
    DataStoreStream stream(kLabelFile, ten.store, kFileOpenRead);
    struct Case
    {
        uint64_t start;
        uint64_t offset;
        SeekOrigin origin;
        bool succeeds;
        uint64_t position;
    };
    const Case cases[] = {
        {0, 3, kSeekEnd, true, 7},
        {0, 0, kSeekEnd, true, 10},
        {0, 11, kSeekEnd, false, 0},
        {4, 6, kSeekCurrent, true, 10},
        {4, 7, kSeekCurrent, false, 4},
        {4, 10, kSeekBegin, true, 10},
        {4, 11, kSeekBegin, false, 4},
        {4, 5, SeekOrigin(0), true, 5},
        {6, ~uint64_t(0), kSeekCurrent, true, 5},
        {6, ~uint64_t(6), kSeekCurrent, false, 6},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(stream.Seek(c.start, kSeekBegin));
        EXPECT_EQ(stream.Seek(c.offset, c.origin), c.succeeds) << c.offset << " " << c.origin;
        EXPECT_EQ(stream.Tell(), c.position) << c.offset << " " << c.origin;
    }
}

TEST(DataStoreStream, ModesDecideReadsAndWrites)
{
    struct Case
    {
        int32_t mode;
        bool reads;
        bool writes;
    };
    const Case cases[] = {{kFileOpenRead, true, false},
                          {kFileOpenWrite, false, true},
                          {kFileOpenReadWrite, true, true},
                          {kFileOpenAppend, false, true},
                          {7, false, true}};
    for (const Case& c : cases)
    {
        TenBytes ten;
        DataStoreStream stream(kLabelFile, ten.store, c.mode);
        char buffer[2];
        uint64_t count = 0;
        EXPECT_EQ(stream.ReadAt(0, 2, buffer, &count), c.reads) << c.mode;
        EXPECT_EQ(stream.WriteAt(12, 2, "ab", &count), c.writes) << c.mode;
        EXPECT_EQ(stream.SetLength(3), c.writes) << c.mode;
        // The stream never truncates or moves by itself.
        EXPECT_EQ(ten.store->Size(), c.writes ? 3u : 10u) << c.mode;
    }
}

TEST(DataStoreStream, WritesStopAtTheStoreLimitAndLengthsBeyondAreRefused)
{
    DataStoreStream stream(kLabelFile, nullptr, kFileOpenReadWrite);
    ASSERT_TRUE(stream.IsOpen());
    uint64_t written = 0;
    EXPECT_TRUE(stream.WriteAt(kMaxDataStoreSize - 2, 5, "abcde", &written));
    EXPECT_EQ(written, 2u);
    EXPECT_EQ(stream.Tell(), kMaxDataStoreSize);
    EXPECT_FALSE(stream.SetLength(kMaxDataStoreSize + 1));
    EXPECT_EQ(stream.Size(), kMaxDataStoreSize);
}

TEST(DataStoreStream, CloseDropsOnlyThisStreamsReference)
{
    CountingAllocator counter;
    DataStoreStream* first = VELTO_NEW(DataStoreStream, kLabelFile)(counter.Label(), nullptr, kFileOpenReadWrite);
    uint64_t count = 0;
    first->Write(5, "hello", &count);
    DataStoreStream second(kLabelFile, first->Store(), kFileOpenRead);
    EXPECT_TRUE(first->Close());
    EXPECT_FALSE(first->IsOpen());
    EXPECT_EQ(first->Size(), 0u);
    EXPECT_TRUE(first->Close());
    char buffer[1];
    EXPECT_FALSE(first->ReadAt(0, 1, buffer, &count));
    EXPECT_FALSE(first->Seek(0, kSeekBegin));
    EXPECT_FALSE(first->SetLength(0));
    VELTO_DELETE(first, kLabelFile);

    char back[6] = {};
    EXPECT_TRUE(second.ReadAt(0, 5, back, &count));
    EXPECT_STREQ(back, "hello");
    EXPECT_GT(counter.LiveBlocks(), 0u);
    second.Close();
    // The store the first stream made goes with the last reference, under its label.
    EXPECT_EQ(counter.LiveBlocks(), 0u);
}

// Records its own end, so tests see when an adapter frees it.
class WatchedStream : public DataStoreStream
{
public:
    WatchedStream(bool* destroyed) : DataStoreStream(kLabelFile, nullptr, kFileOpenReadWrite), m_Destroyed(destroyed) {}
    ~WatchedStream() override { *m_Destroyed = true; }

private:
    bool* m_Destroyed;
};

TEST(StreamFileEntry, AnOwningAdapterEndsItsStreamAtTheHandlesCloseANonOwningOneOnlyItself)
{
    for (bool owns : {true, false})
    {
        CountingAllocator counter;
        bool destroyed = false;
        // An owned stream is freed under the adapter's label, so it is made under it.
        WatchedStream* stream = VELTO_NEW(WatchedStream, counter.Label())(&destroyed);
        FileHandle handle;
        {
            StreamFileEntry entry = MakeStreamFileEntry(counter.Label(), stream, owns);
            ASSERT_TRUE(entry.IsValid());
            EXPECT_EQ(entry.Entry().backend, nullptr);
            EXPECT_STREQ(entry.Entry().path, "");
            ASSERT_TRUE(handle.Open(entry.Entry(), kFileOpenReadWrite));
        }
        // The handle's share keeps the adapter after the entry went.
        EXPECT_EQ(counter.LiveBlocks(), 2u);
        uint64_t count = 0;
        EXPECT_TRUE(handle.Write(3, "abc", &count));
        EXPECT_TRUE(handle.Seek(1, kSeekBegin));
        EXPECT_EQ(handle.Tell(), 1u);
        EXPECT_EQ(handle.Size(), 3u);
        EXPECT_TRUE(handle.Close());
        EXPECT_EQ(handle.Entry().operations, nullptr);
        EXPECT_EQ(handle.Entry().openFile, nullptr);
        EXPECT_EQ(counter.LiveBlocks(), owns ? 0u : 1u);
        EXPECT_EQ(destroyed, owns);
        if (!owns)
            VELTO_DELETE(stream, counter.Label());
    }
}

TEST(StreamFileEntry, AnEntryNeverOpenedFreesItsAdapterAndStreamWithItself)
{
    CountingAllocator counter;
    bool destroyed = false;
    {
        StreamFileEntry entry =
            MakeStreamFileEntry(counter.Label(), VELTO_NEW(WatchedStream, counter.Label())(&destroyed));
        StreamFileEntry moved = std::move(entry);
        EXPECT_FALSE(entry.IsValid());
        EXPECT_EQ(entry.Entry().operations, nullptr);
        EXPECT_TRUE(moved.IsValid());
    }
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(counter.LiveBlocks(), 0u);
}

TEST(StreamFileEntry, AMemoryFileEntryReadsItsBufferOnceThroughAHandle)
{
    uint8_t buffer[100];
    for (int i = 0; i < 100; ++i)
        buffer[i] = uint8_t(i);
    StreamFileEntry entry = CreateMemoryFileEntry(kLabelFile, kFileOpenRead, buffer, 100, false);
    {
        FileHandle handle;
        ASSERT_TRUE(handle.Open(entry.Entry(), kFileOpenRead));
        EXPECT_EQ(handle.Size(), 100u);
        uint8_t back[120];
        uint64_t count = 0;
        EXPECT_TRUE(handle.Read(120, back, &count));
        EXPECT_EQ(count, 100u);
        EXPECT_EQ(std::memcmp(back, buffer, 100), 0);
        EXPECT_FALSE(handle.Write(1, "x", &count));
        EXPECT_TRUE(handle.Close());
        EXPECT_EQ(handle.Entry().operations, nullptr);
    }
    // The caller's entry does not dangle: its adapter lives, and refuses a second opening.
    FileHandle again;
    EXPECT_FALSE(again.Open(entry.Entry(), kFileOpenRead));
    EXPECT_EQ(entry.Entry().Size(), 0u);
}

TEST(StreamFileEntry, AMemoryFileEntryThatTakesItsBufferFreesItWithTheLabel)
{
    CountingAllocator counter;
    {
        void* bytes = MallocWithLabel(16, 16, counter.Label());
        std::memset(bytes, 'q', 16);
        StreamFileEntry entry = CreateMemoryFileEntry(counter.Label(), kFileOpenReadWrite, bytes, 16, true);
        FileHandle handle;
        ASSERT_TRUE(handle.Open(entry.Entry(), kFileOpenReadWrite));
        uint64_t count = 0;
        EXPECT_TRUE(handle.WriteAt(16, 4, "more", &count));
        EXPECT_EQ(count, 4u);
        EXPECT_EQ(handle.Size(), 20u);
    }
    EXPECT_EQ(counter.LiveBlocks(), 0u);
}
} // namespace
