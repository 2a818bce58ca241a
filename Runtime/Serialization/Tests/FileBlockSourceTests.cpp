#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Files/LocalBackend.h"
#include "Runtime/Files/VirtualFileSystem.h"
#include "Runtime/Serialization/Streams/BlockCacheReader.h"
#include "Runtime/Serialization/Streams/FileBlockSource.h"
#include "Runtime/Serialization/Tests/UncachedFolderBackend.h"
#include "Tests/Support/CoreLogCapture.h"
#include "Tests/Support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t kBlock = 7168;
constexpr uint32_t kFileSize = kBlock * 3 + 10;

uint8_t ByteAt(uint32_t position)
{
    return uint8_t(position * 13 + (position >> 9));
}

class FileBlockSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateVirtualFileSystem();
        CreateAsyncReadManager();
        std::vector<uint8_t> bytes(kFileSize);
        for (uint32_t i = 0; i < kFileSize; ++i)
            bytes[i] = ByteAt(i);
        m_Path = m_Scratch.Join("level0");
        ASSERT_TRUE(WriteFileBytes(m_Path, bytes.data(), bytes.size()));
    }
    void TearDown() override
    {
        DestroyAsyncReadManager();
        DestroyVirtualFileSystem();
    }

    static void ExpectBlock(const uint8_t* begin, const uint8_t* end, uint32_t blockIndex, uint32_t length)
    {
        ASSERT_EQ(uint32_t(end - begin), length);
        for (uint32_t i = 0; i < length; ++i)
            ASSERT_EQ(begin[i], ByteAt(blockIndex * kBlock + i)) << "at " << i;
    }

    ScratchDirectory m_Scratch;
    std::string m_Path;
};

// A device under one folder whose one offset can be made slow, to hold that read in flight for a while, or
// until the test releases it.
class DeviceBackend : public UncachedFolderBackend
{
public:
    using UncachedFolderBackend::UncachedFolderBackend;
    bool ReadAt(FileEntry& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* count) override
    {
        bool slow = int64_t(offset) == slowOffset.load();
        if (slow)
        {
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_SlowReadThread = std::this_thread::get_id();
            }
            slowStarted.store(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            while (!slowReleased.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        bool read = LocalBackend::ReadAt(entry, offset, size, buffer, count);
        if (slow)
            slowFinished.store(true);
        return read;
    }
    // False when the slow read has not begun within seconds.
    bool WaitForSlowRead()
    {
        for (int i = 0; i < 5000 && !slowStarted.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return slowStarted.load();
    }
    std::thread::id SlowReadThread()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_SlowReadThread;
    }

    std::atomic<int64_t> slowOffset{-1};
    std::atomic<bool> slowStarted{false};
    std::atomic<bool> slowFinished{false};
    std::atomic<bool> slowReleased{true};

private:
    std::mutex m_Mutex;
    std::thread::id m_SlowReadThread;
};

class DeviceFileBlockSourceTest : public FileBlockSourceTest
{
protected:
    void SetUp() override
    {
        FileBlockSourceTest::SetUp();
        GetVirtualFileSystem()->AddBackend(&m_Device);
    }
    void TearDown() override
    {
        GetVirtualFileSystem()->RemoveBackend(&m_Device);
        FileBlockSourceTest::TearDown();
    }
    DeviceBackend m_Device{m_Scratch.Path()};
};

// Whether the file system here can tell that a file's bytes are in memory; else every read ahead queues.
bool CachedReadsWork(const std::string& path)
{
    uint8_t byte = 0;
    FileReadRequest request;
    request.path = GetAbsolutePath(EngineString(path.c_str()));
    request.buffer = &byte;
    request.size = 1;
    bool works = ReadSyncIfCached(request);
    CloseCachedFile(request.path);
    return works;
}
} // namespace

TEST_F(FileBlockSourceTest, BlocksOfAFileWithoutPrefetch)
{
    FileBlockSource source(kLabelFile, m_Path.c_str(), kBlock, false);
    EXPECT_EQ(source.GetFileSize(), kFileSize);
    EXPECT_EQ(source.GetCacheSize(), kBlock);
    EXPECT_STREQ(source.GetPathName().c_str(), m_Path.c_str());
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    for (uint32_t block = 0; block < 4; ++block)
    {
        source.LockCacheBlock(block, &begin, &end);
        ExpectBlock(begin, end, block, block == 3 ? 10 : kBlock);
        source.UnlockCacheBlock(block);
    }
    EXPECT_EQ(source.GetBlockReadCount(), 4u);

    source.LockCacheBlock(2, &begin, &end);
    source.UnlockCacheBlock(2);
    source.LockCacheBlock(2, &begin, &end);
    source.UnlockCacheBlock(2);
    EXPECT_EQ(source.GetBlockReadCount(), 5u); // the relock read nothing

    // Every miss lands in slot 1: alternating blocks read once per lock.
    for (uint32_t i = 0; i < 4; ++i)
    {
        source.LockCacheBlock(i % 2, &begin, &end);
        ExpectBlock(begin, end, i % 2, kBlock);
        source.UnlockCacheBlock(i % 2);
    }
    EXPECT_EQ(source.GetBlockReadCount(), 9u);
    EXPECT_EQ(source.GetSlotBlock(0), -1);

    // Past the end of the file a block is empty.
    source.LockCacheBlock(4, &begin, &end);
    EXPECT_EQ(begin, end);
    EXPECT_EQ(source.GetBlockReadCount(), 9u);
}

TEST_F(FileBlockSourceTest, PrefetchQueuesTheNextBlockIntoTheOtherSlot)
{
    FileBlockSource source(kLabelFile, m_Path.c_str(), kBlock, true);
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    source.LockCacheBlock(0, &begin, &end);
    ExpectBlock(begin, end, 0, kBlock);
    EXPECT_EQ(source.GetSlotBlock(1), 0);
    EXPECT_EQ(source.GetSlotBlock(0), 1);
    EXPECT_EQ(source.GetBlockReadCount(), 2u);
    source.UnlockCacheBlock(0);

    source.LockCacheBlock(1, &begin, &end);
    ExpectBlock(begin, end, 1, kBlock);
    EXPECT_EQ(source.GetSlotBlock(1), 2); // block 2 went into block 0's slot
    EXPECT_EQ(source.GetBlockReadCount(), 3u);
    source.UnlockCacheBlock(1);

    source.LockCacheBlock(2, &begin, &end);
    ExpectBlock(begin, end, 2, kBlock);
    source.UnlockCacheBlock(2);
    source.LockCacheBlock(3, &begin, &end);
    ExpectBlock(begin, end, 3, 10);
    source.UnlockCacheBlock(3);
    EXPECT_EQ(source.GetBlockReadCount(), 4u);
}

TEST_F(FileBlockSourceTest, DirectReadPastTheEndReadsWhatTheFileHolds)
{
    FileBlockSource source(kLabelFile, m_Path.c_str(), kBlock, false);
    std::vector<uint8_t> bytes(100, 0xFF);
    CoreLogCapture capture;
    EXPECT_TRUE(source.DirectRead(bytes.data(), 1000, 100));
    EXPECT_EQ(capture.Count("m_FileSize - position < size"), 0u);
    EXPECT_FALSE(source.DirectRead(bytes.data(), kFileSize - 40, 100));
    EXPECT_EQ(capture.Count("m_FileSize - position < size"), 1u);
    EXPECT_EQ(capture.Lines().back().mode, 0x8011u);
    for (uint32_t i = 0; i < 40; ++i)
        ASSERT_EQ(bytes[i], ByteAt(kFileSize - 40 + i));
    for (uint32_t i = 40; i < 100; ++i)
        ASSERT_EQ(bytes[i], 0);
}

TEST_F(FileBlockSourceTest, AShortReadIsReportedAsDamageByTheReader)
{
    FileBlockSource source(kLabelFile, m_Path.c_str(), kBlock, false);
    // The file shrinks after the source took its size.
    std::vector<uint8_t> shorter(kBlock + 100, 1);
    ASSERT_TRUE(WriteFileBytes(m_Path, shorter.data(), shorter.size()));
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    source.LockCacheBlock(2, &begin, &end);
    EXPECT_EQ(begin, end);
    source.UnlockCacheBlock(2);
    EXPECT_EQ(source.GetBlockReadCount(), 1u);
    EXPECT_EQ(source.GetSlotBlock(1), -1); // the failed slot is read again when next asked for

    CoreLogCapture capture;
    BlockCacheReader reader;
    reader.Init(&source, kBlock * 2, 100);
    EXPECT_TRUE(reader.HasError());
    uint32_t value = 5;
    reader.ReadValue(value);
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(capture.Contains("' is corrupted! Remove it and launch velto again!\n[Position out of bounds!]"));
    reader.End();
}

TEST_F(FileBlockSourceTest, ReaderOverAFile)
{
    FileBlockSource source(kLabelFile, m_Path.c_str(), kBlock, true);
    BlockCacheReader reader;
    reader.Init(&source, 0, kFileSize);
    std::vector<uint8_t> bytes(kFileSize);
    reader.Skip(3);
    reader.ReadDirect(bytes.data(), kFileSize - 3);
    for (uint32_t i = 0; i + 3 < kFileSize; ++i)
        ASSERT_EQ(bytes[i], ByteAt(i + 3));
    EXPECT_EQ(reader.End(), kFileSize);
    EXPECT_FALSE(reader.HasError());
}

TEST_F(FileBlockSourceTest, FilesOf4GiBOrMoreAreRefused)
{
    // A sparse file: its size costs no disk space.
    std::string huge = m_Scratch.Join("huge.res");
    int fd = open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate64(fd, (int64_t(1) << 32) + 16), 0);
    close(fd);

    CoreLogCapture capture;
    FileBlockSource source(kLabelFile, huge.c_str(), kBlock, false);
    EXPECT_EQ(source.GetFileSize(), 0u);
    EXPECT_TRUE(capture.Contains("files of 4 GiB or more cannot be read"));
    EXPECT_TRUE(capture.Contains(huge));

    ResourceImage image(huge.c_str());
    EXPECT_FALSE(image.IsLoaded());
    EXPECT_EQ(image.GetSize(), 0u);
    EXPECT_TRUE(capture.Contains("files of 4 GiB or more are not supported"));
}

TEST_F(FileBlockSourceTest, ReadsWithPrefetchDeliverTheBytesOfReadsWithout)
{
    // Enough blocks for the source to look many times whether the bytes ahead are in memory, and to read
    // plainly between the looks.
    constexpr uint32_t kBlocks = 600;
    constexpr uint32_t kSize = kBlock * kBlocks + 123;
    std::vector<uint8_t> bytes(kSize);
    for (uint32_t i = 0; i < kSize; ++i)
        bytes[i] = ByteAt(i);
    std::string path = m_Scratch.Join("large");
    ASSERT_TRUE(WriteFileBytes(path, bytes.data(), bytes.size()));

    for (bool prefetch : {false, true})
    {
        FileBlockSource source(kLabelFile, path.c_str(), kBlock, prefetch);
        // Sequential reads in steps that cross block ends, then scalars read back to front.
        std::vector<uint8_t> read(kSize, 0);
        BlockCacheReader reader;
        reader.Init(&source, 0, kSize);
        for (uint32_t done = 0; done < kSize;)
        {
            uint32_t step = kSize - done < 5000 ? kSize - done : 5000;
            reader.Read(read.data() + done, step);
            done += step;
        }
        EXPECT_FALSE(reader.HasError()) << prefetch;
        reader.End();
        ASSERT_TRUE(read == bytes) << prefetch;

        reader.Init(&source, 0, kSize);
        for (uint32_t block = kBlocks; block-- > 0;)
        {
            reader.SetPosition(block * kBlock + 7);
            uint32_t value = 0;
            reader.ReadValue(value);
            uint32_t expected = 0;
            std::memcpy(&expected, bytes.data() + block * kBlock + 7, 4);
            ASSERT_EQ(value, expected) << prefetch << " block " << block;
        }
        EXPECT_FALSE(reader.HasError()) << prefetch;
        reader.End();
        EXPECT_GE(source.GetBlockReadCount(), kBlocks) << prefetch;
    }
}

TEST_F(FileBlockSourceTest, ABlockAheadInThePageCacheIsReadAtOnceAndCanBeReplacedBeforeUse)
{
    if (!CachedReadsWork(m_Path))
        GTEST_SKIP() << "no reads that refuse to wait here";
    FileBlockSource source(kLabelFile, m_Path.c_str(), kBlock, true);
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    source.LockCacheBlock(0, &begin, &end);
    source.UnlockCacheBlock(0);
    EXPECT_EQ(source.GetSlotBlock(0), 1);
    EXPECT_FALSE(source.IsSlotInFlight(0)); // read on this thread, nothing queued
    EXPECT_EQ(source.GetBlockReadCount(), 2u);

    // A jump replaces block 1 before it is used; asked for later, it is read again.
    source.LockCacheBlock(2, &begin, &end);
    ExpectBlock(begin, end, 2, kBlock);
    source.UnlockCacheBlock(2);
    EXPECT_EQ(source.GetSlotBlock(0), 3);
    source.LockCacheBlock(1, &begin, &end);
    ExpectBlock(begin, end, 1, kBlock);
    source.UnlockCacheBlock(1);
    EXPECT_EQ(source.GetBlockReadCount(), 6u);

    // The block ahead of the last one is past the end: nothing is read for it.
    source.LockCacheBlock(3, &begin, &end);
    ExpectBlock(begin, end, 3, 10);
    source.UnlockCacheBlock(3);
    EXPECT_EQ(source.GetBlockReadCount(), 7u);
    EXPECT_EQ(source.GetSlotBlock(0), 2);
}

TEST_F(DeviceFileBlockSourceTest, AheadOfADeviceTheBackgroundReaderReadsWhileTheCallerJumpsBack)
{
    m_Device.slowOffset.store(2 * kBlock);
    FileBlockSource source(kLabelFile, m_Path.c_str(), kBlock, true);
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    source.LockCacheBlock(1, &begin, &end);
    ExpectBlock(begin, end, 1, kBlock);
    source.UnlockCacheBlock(1);
    ASSERT_TRUE(m_Device.WaitForSlowRead());
    EXPECT_NE(m_Device.SlowReadThread(), std::this_thread::get_id());
    EXPECT_EQ(source.GetSlotBlock(0), 2);

    // Back to block 0 while block 2 is still being read: the late prefetch must not land in the block
    // in use, and whichever way the race goes every block reads right.
    source.LockCacheBlock(0, &begin, &end);
    ExpectBlock(begin, end, 0, kBlock);
    source.UnlockCacheBlock(0);
    for (uint32_t block : {2u, 3u, 1u, 2u})
    {
        source.LockCacheBlock(block, &begin, &end);
        ExpectBlock(begin, end, block, block == 3 ? 10 : kBlock);
        source.UnlockCacheBlock(block);
    }
}

TEST_F(DeviceFileBlockSourceTest, ClosingWaitsForAPrefetchBeingRead)
{
    m_Device.slowOffset.store(kBlock);
    m_Device.slowReleased.store(false);
    std::thread releaser;
    {
        FileBlockSource source(kLabelFile, m_Path.c_str(), kBlock, true);
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        source.LockCacheBlock(0, &begin, &end);
        source.UnlockCacheBlock(0);
        bool started = m_Device.WaitForSlowRead();
        if (!started)
            m_Device.slowReleased.store(true); // a failure must not hang the close
        ASSERT_TRUE(started);
        EXPECT_TRUE(source.IsSlotInFlight(0));
        releaser = std::thread(
            [this]
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                m_Device.slowReleased.store(true);
            });
    }
    // Had it returned earlier, the reader would be writing into freed buffers.
    EXPECT_TRUE(m_Device.slowFinished.load());
    releaser.join();
}
