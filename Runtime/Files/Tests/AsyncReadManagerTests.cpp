#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/Tests/FilesTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace
{
class AsyncReadTest : public VirtualFileSystemTest
{
protected:
    void SetUp() override
    {
        VirtualFileSystemTest::SetUp();
        CreateAsyncReadManager();
    }
    void TearDown() override
    {
        DestroyAsyncReadManager();
        VirtualFileSystemTest::TearDown();
    }

    std::string MakeFile(const std::string& name, const std::string& bytes)
    {
        EXPECT_TRUE(WriteFileBytes(Path(name), bytes.data(), bytes.size()));
        return Path(name);
    }
    void Fill(FileReadRequest& request, const std::string& path, void* buffer, uint32_t size, uint64_t offset)
    {
        request.path = path.c_str();
        request.buffer = buffer;
        request.size = size;
        request.offset = offset;
    }
    void QueueAndWait(FileReadRequest& request)
    {
        QueueRead(request);
        request.WaitUntilDone();
    }
    // Queues the request and polls it, without waiting on it, for up to ten seconds: a lost wake-up fails
    // instead of hanging. A request still queued then is taken out of the queue (or waited for, when the
    // reader has just taken it) before it goes out of scope, and the answer is false.
    static bool QueueAndPoll(FileReadRequest& request)
    {
        QueueRead(request);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (request.state.load() == kFileReadQueued && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        if (request.state.load() != kFileReadQueued)
            return true;
        if (!TakeBackQueued(request))
            request.WaitUntilDone();
        return false;
    }
    // Which slots hold which paths, read under the cache mutex.
    std::vector<std::string> CachedPaths()
    {
        AsyncReadManager& manager = *GetAsyncReadManager();
        MutexLock lock(manager.GetCacheMutex());
        std::vector<std::string> paths;
        for (int32_t slot = 0; slot < OpenFileCache::kSlotCount; ++slot)
        {
            if (manager.GetCache().IsSlotOpen(slot))
                paths.emplace_back(manager.GetCache().SlotPath(slot).c_str());
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }
};

TEST_F(AsyncReadTest, TheTenMostRecentFilesStayOpen)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i)
        paths.push_back(MakeFile("file" + std::to_string(i + 10), "contents" + std::to_string(i + 10)));
    for (const std::string& path : paths)
    {
        char buffer[10] = {};
        FileReadRequest request;
        Fill(request, path, buffer, 10, 0);
        QueueAndWait(request);
        EXPECT_EQ(request.state.load(), kFileReadDone);
        EXPECT_EQ(std::string(buffer, 10), "contents" + path.substr(path.size() - 2));
    }
    std::vector<std::string> expected(paths.begin() + 2, paths.end());
    EXPECT_EQ(CachedPaths(), expected);
}

TEST_F(AsyncReadTest, RequestsForOneFileShareItsSlot)
{
    std::string path = MakeFile("shared", "0123456789");
    char first[4] = {};
    char second[4] = {};
    FileReadRequest a;
    FileReadRequest b;
    Fill(a, path, first, 4, 0);
    Fill(b, path, second, 4, 6);
    QueueAndWait(a);
    // Still served once gone from its folder: the cached descriptor is reused, not reopened.
    ASSERT_EQ(unlink(path.c_str()), 0);
    ReadSync(b);
    EXPECT_EQ(b.state.load(), kFileReadDone);
    EXPECT_EQ(std::string(second, 4), "6789");
    EXPECT_EQ(CachedPaths(), std::vector<std::string>{path});
    // Another spelling of the path is not the cached one, and closing it changes nothing.
    CloseCachedFile(EngineString((Path(".") + "/shared").c_str()));
    EXPECT_EQ(CachedPaths(), std::vector<std::string>{path});
    CloseCachedFile(EngineString(path.c_str()));
    EXPECT_TRUE(CachedPaths().empty());
    ReadSync(b);
    EXPECT_EQ(b.state.load(), kFileReadFailed);
}

// Files of one folder named apart by their last characters, so that only the last bytes of equally long
// path texts tell the slots apart: a slot closed, or taken over by another file, serves only the file it
// holds now, whichever slot was hit last.
TEST_F(AsyncReadTest, AReusedSlotServesOnlyTheFileNowInIt)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 11; ++i)
        paths.push_back(MakeFile("slot" + std::to_string(10 + i), "bytes of " + std::to_string(10 + i)));
    auto read = [&](int file)
    {
        char buffer[11] = {};
        FileReadRequest request;
        Fill(request, paths[file], buffer, 11, 0);
        QueueAndWait(request);
        EXPECT_EQ(request.state.load(), kFileReadDone);
        return std::string(buffer, 11);
    };
    auto bytes = [](int file) { return "bytes of " + std::to_string(10 + file); };
    // File 0's slot, freed by path, goes to file 1; file 0 is opened anew in the next free slot.
    EXPECT_EQ(read(0), bytes(0));
    CloseCachedFile(EngineString(paths[0].c_str()));
    EXPECT_EQ(read(1), bytes(1));
    EXPECT_EQ(read(0), bytes(0));
    for (int i = 2; i < 10; ++i)
        EXPECT_EQ(read(i), bytes(i));
    // Every slot is full; file 0 is used again, so file 10 replaces file 1, and file 1 then file 2.
    EXPECT_EQ(read(0), bytes(0));
    EXPECT_EQ(read(10), bytes(10));
    EXPECT_EQ(read(1), bytes(1));
    EXPECT_EQ(read(10), bytes(10));
    std::vector<std::string> expected = paths;
    expected.erase(expected.begin() + 2);
    EXPECT_EQ(CachedPaths(), expected);
}

// A request's path may be text its owner keeps and changes (a reference): the slot holds its own copy of
// the text it was opened with, so the changed text names the other file and is read from it.
TEST_F(AsyncReadTest, ACachedPathIsTheTextItWasOpenedWith)
{
    std::string first = MakeFile("text1", "first");
    std::string second = MakeFile("text2", "other");
    std::string text = first;
    char buffer[5] = {};
    FileReadRequest request;
    Fill(request, first, buffer, 5, 0);
    request.path = EngineString::Reference(text.c_str(), uint32_t(text.size()));
    ReadSync(request);
    EXPECT_EQ(std::string(buffer, 5), "first");
    text.replace(0, text.size(), second);
    ReadSync(request);
    EXPECT_EQ(request.state.load(), kFileReadDone);
    EXPECT_EQ(std::string(buffer, 5), "other");
    EXPECT_EQ(CachedPaths(), (std::vector<std::string>{first, second}));
}

// Path texts as long as the steps of the cache's comparison change (words, blocks, a block overlapping the
// one before), differing in one byte after the shared prefix, in the middle or last, or one byte longer:
// none is taken for another, and each finds its own file again.
TEST_F(VirtualFileSystemTest, CachedPathsDifferingInOneByteAreDifferentFiles)
{
    MinimalBackend backend("cmp:");
    ASSERT_TRUE(Vfs().AddBackend(&backend));
    {
        OpenFileCache cache(kLabelFile);
        for (uint32_t length : {5u, 7u, 8u, 9u, 15u, 16u, 17u, 20u, 31u, 32u, 33u, 48u, 50u})
        {
            std::string path = "cmp:" + std::string(length - 4, 'p');
            std::vector<std::string> others = {path + "p"};
            for (uint32_t at : {4u, length / 2, length - 1})
            {
                std::string other = path;
                other[std::max(at, 4u)] = 'q';
                others.push_back(other);
            }
            for (const std::string& other : others)
            {
                cache.CloseAll();
                File* first = cache.Get(EngineString(path.c_str()));
                File* second = cache.Get(EngineString(other.c_str()));
                ASSERT_NE(first, nullptr);
                ASSERT_NE(second, nullptr);
                EXPECT_NE(first, second) << path << " taken for " << other;
                EXPECT_EQ(cache.Get(EngineString(path.c_str())), first) << path;
                EXPECT_EQ(cache.Get(EngineString(other.c_str())), second) << other;
            }
        }
    }
    EXPECT_TRUE(Vfs().RemoveBackend(&backend));
}

TEST_F(AsyncReadTest, ShortReadsAndFailures)
{
    std::string bytes(200, 'a');
    for (size_t i = 150; i < 200; ++i)
        bytes[i] = char('0' + i % 10);
    std::string path = MakeFile("short", bytes);
    std::string buffer(100, '-');
    FileReadRequest request;
    Fill(request, path, buffer.data(), 100, 150);
    QueueAndWait(request);
    EXPECT_EQ(request.state.load(), kFileReadFailed);
    EXPECT_EQ(buffer.substr(0, 50), bytes.substr(150));
    EXPECT_EQ(buffer[50], '-');

    // Offsets beyond 32 bits reach the file as they are.
    std::string big = Path("big");
    ASSERT_TRUE(WriteFileBytes(big, "", 0));
    int descriptor = open(big.c_str(), O_WRONLY);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(pwrite(descriptor, "far", 3, (5ll << 30) + 7), 3);
    close(descriptor);
    char far[3] = {};
    Fill(request, big, far, 3, (5ull << 30) + 7);
    QueueAndWait(request);
    EXPECT_EQ(request.state.load(), kFileReadDone);
    EXPECT_EQ(std::string(far, 3), "far");

    // Fill every slot, then ask for a missing file: the least recently used slot is closed and left
    // free.
    for (int i = 0; i < 9; ++i)
    {
        char one = 0;
        FileReadRequest fill;
        Fill(fill, MakeFile("fill" + std::to_string(i), "x"), &one, 1, 0);
        ReadSync(fill);
        ASSERT_EQ(fill.state.load(), kFileReadDone);
    }
    ASSERT_EQ(CachedPaths().size(), 10u);
    CoreLogCapture capture;
    char unused[4];
    std::string missing = Path("missing");
    Fill(request, missing, unused, 4, 0);
    QueueAndWait(request);
    EXPECT_EQ(request.state.load(), kFileReadFailed);
    EXPECT_EQ(capture.Count("Could not open file " + missing + " for read"), 1u);
    std::vector<std::string> cached = CachedPaths();
    EXPECT_EQ(cached.size(), 9u);
    EXPECT_EQ(std::count(cached.begin(), cached.end(), path), 0);

    // An empty path fails without a report and without reading through a free slot.
    capture.Clear();
    FileReadRequest empty;
    empty.buffer = unused;
    empty.size = 1;
    QueueAndWait(empty);
    EXPECT_EQ(empty.state.load(), kFileReadFailed);
    ReadSync(empty);
    EXPECT_EQ(empty.state.load(), kFileReadFailed);
    EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(AsyncReadTest, CancelledRequestsFailWithoutOpening)
{
    std::string path = MakeFile("cancel", "abcd");
    char buffer[4] = {};
    FileReadRequest request;
    Fill(request, path, buffer, 4, 0);
    request.cancelled.store(1);
    QueueAndWait(request);
    EXPECT_EQ(request.state.load(), kFileReadFailed);
    EXPECT_TRUE(CachedPaths().empty());
    EXPECT_EQ(buffer[0], 0);
}

// A request still waiting in the queue comes back untouched; one the reader has taken is its own.
TEST_F(AsyncReadTest, OnlyARequestTheReaderHasNotTakenComesBack)
{
    std::string path = MakeFile("back", "abcdefgh");
    char first[4] = {};
    char second[4] = {};
    FileReadRequest taken;
    FileReadRequest waiting;
    Fill(taken, path, first, 4, 0);
    Fill(waiting, path, second, 4, 4);
    EXPECT_FALSE(TakeBackQueued(waiting)); // never queued
    {
        // The reader blocks on the cache mutex inside the first read it takes.
        MutexLock hold(GetAsyncReadManager()->GetCacheMutex());
        QueueRead(taken);
        while (TakeBackQueued(taken))
        {
            QueueRead(taken);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        QueueRead(waiting);
        EXPECT_TRUE(TakeBackQueued(waiting));
        EXPECT_EQ(waiting.state.load(), kFileReadIdle);
        EXPECT_FALSE(TakeBackQueued(waiting));
    }
    taken.WaitUntilDone();
    EXPECT_EQ(taken.state.load(), kFileReadDone);
    EXPECT_EQ(std::string(first, 4), "abcd");
    // A request taken back can be read anew.
    QueueAndWait(waiting);
    EXPECT_EQ(std::string(second, 4), "efgh");
}

TEST_F(AsyncReadTest, WaitingOnARequestThatIsNotQueuedReturnsAtOnce)
{
    FileReadRequest request;
    EXPECT_EQ(request.state.load(), kFileReadIdle);
    request.WaitUntilDone();
    GetAsyncReadManager()->SetRequestState(request, kFileReadDone);
    request.WaitUntilDone();
    GetAsyncReadManager()->SetRequestState(request, kFileReadFailed);
    request.WaitUntilDone();
    EXPECT_EQ(request.state.load(), kFileReadFailed);
    EXPECT_FALSE(request.waiting.load());
}

TEST_F(AsyncReadTest, ManyThreadsQueueAtOnce)
{
    std::string path = MakeFile("many", std::string(4096, 'm'));
    constexpr int kThreads = 4;
    constexpr int kRequests = 40;
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kRequests; ++i)
                {
                    char buffer[64];
                    FileReadRequest request;
                    Fill(request, path, buffer, 64, uint64_t((t * kRequests + i) * 16));
                    QueueAndWait(request);
                    if (request.state.load() == kFileReadDone && buffer[63] == 'm')
                        ++done;
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(done.load(), kThreads * kRequests);
}

// The reader is woken only when it sleeps: requests queued at every distance from its last one (at once,
// while it still looks for work, as it gives up looking, long after it sleeps) must each be read. The
// owners poll the state instead of waiting, so nothing but the reader's own wake-up completes them, and a
// lost wake-up shows as a request still queued at the deadline rather than as a hang.
TEST_F(AsyncReadTest, EveryRequestWakesASleepingReader)
{
    std::string path = MakeFile("wake", std::string(256, 'w'));
    constexpr int kThreads = 3;
    constexpr int kRequests = 300;
    const std::chrono::microseconds kGaps[] = {std::chrono::microseconds(0), std::chrono::microseconds(5),
                                               std::chrono::microseconds(40), std::chrono::microseconds(60),
                                               std::chrono::microseconds(150)};
    std::atomic<int> read{0};
    std::atomic<int> stuck{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                char buffer[16];
                FileReadRequest request;
                Fill(request, path, buffer, 16, uint64_t(t * 16));
                for (int i = 0; i < kRequests && stuck.load() == 0; ++i)
                {
                    // Busy gaps keep the timing exact; a sleep may last much longer, which also serves.
                    auto gapEnd = std::chrono::steady_clock::now() + kGaps[(i + t) % 5];
                    while (std::chrono::steady_clock::now() < gapEnd)
                    {
                    }
                    buffer[0] = 0;
                    if (!QueueAndPoll(request))
                        ++stuck;
                    else if (request.state.load() == kFileReadDone && buffer[0] == 'w')
                        ++read;
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(stuck.load(), 0);
    EXPECT_EQ(read.load(), kThreads * kRequests);
}

// After a run of requests their waiters read themselves, the reader looks at the queue seldom: requests
// nobody waits for, queued at once or after a pause (while it still looks, or once it sleeps), are read
// all the same, by the reader alone.
TEST_F(AsyncReadTest, RequestsNobodyWaitsForAreReadAfterWaitersReadTheirOwn)
{
    std::string path = MakeFile("after", std::string(64, 'a'));
    const std::chrono::microseconds kGaps[] = {std::chrono::microseconds(0), std::chrono::microseconds(20),
                                               std::chrono::microseconds(2000)};
    char buffer[8] = {};
    FileReadRequest request;
    Fill(request, path, buffer, 8, 0);
    int read = 0;
    // A wake-up left over from an earlier sleep can hide a lost one: each gap is tried a few times.
    for (int round = 0; round < 12; ++round)
    {
        std::chrono::microseconds gap = kGaps[round % 3];
        for (int i = 0; i < 300; ++i)
            QueueAndWait(request);
        std::this_thread::sleep_for(gap);
        for (int i = 0; i < 20; ++i)
        {
            buffer[0] = 0;
            if (!QueueAndPoll(request))
            {
                ADD_FAILURE() << "still queued after a gap of " << gap.count() << " us, request " << i;
                return;
            }
            read += request.state.load() == kFileReadDone && buffer[0] == 'a';
        }
    }
    EXPECT_EQ(read, 12 * 20);
}

// Notes which thread read which offset, in the order of the reads.
class ThreadRecordingBackend : public MinimalBackend
{
public:
    struct Read
    {
        std::thread::id thread;
        uint64_t offset;
    };
    ThreadRecordingBackend() : MinimalBackend("record:") {}
    bool ReadAt(FileEntry&, uint64_t offset, uint64_t size, void* buffer, uint64_t* count) override
    {
        {
            std::lock_guard<std::mutex> lock(m_ReadsMutex);
            m_Reads.push_back({std::this_thread::get_id(), offset});
        }
        std::memset(buffer, int('a' + offset % 26), size_t(size));
        *count = size;
        return true;
    }
    std::vector<Read> Reads()
    {
        std::lock_guard<std::mutex> lock(m_ReadsMutex);
        return m_Reads;
    }

private:
    std::mutex m_ReadsMutex;
    std::vector<Read> m_Reads;
};

class WaitingThreadReadTest : public AsyncReadTest
{
protected:
    void SetUp() override
    {
        AsyncReadTest::SetUp();
        ASSERT_TRUE(Vfs().AddBackend(&m_Backend));
    }
    void TearDown() override
    {
        // The manager's cached descriptor of the backend's file goes before the backend does.
        CloseAllCachedFiles();
        EXPECT_TRUE(Vfs().RemoveBackend(&m_Backend));
        AsyncReadTest::TearDown();
    }
    ThreadRecordingBackend m_Backend;
};

// A request nobody has started is read by the thread that waits for it, with the reader's result.
TEST_F(WaitingThreadReadTest, AWaiterReadsItsOwnRequestWhenNothingIsAheadOfIt)
{
    char buffer[8] = {};
    FileReadRequest request;
    request.path = "record:file";
    request.buffer = buffer;
    request.size = 8;
    // The reader may take a request before its waiter gets to it; over many tries the waiter comes first.
    bool readHere = false;
    for (uint64_t attempt = 0; attempt < 200 && !readHere; ++attempt)
    {
        request.offset = attempt;
        QueueRead(request);
        request.WaitUntilDone();
        ASSERT_EQ(request.state.load(), kFileReadDone);
        ASSERT_EQ(buffer[7], char('a' + attempt % 26));
        std::vector<ThreadRecordingBackend::Read> reads = m_Backend.Reads();
        ASSERT_EQ(reads.size(), attempt + 1);
        readHere = reads.back().thread == std::this_thread::get_id();
    }
    EXPECT_TRUE(readHere);
}

// A waiter never reads its request ahead of one the reader took before it: it sleeps until the reader has
// read both, in their order.
TEST_F(WaitingThreadReadTest, AWaiterDoesNotOvertakeTheReader)
{
    char first[4] = {};
    char second[4] = {};
    FileReadRequest taken;
    FileReadRequest behind;
    Fill(taken, "record:file", first, 4, 1);
    Fill(behind, "record:file", second, 4, 2);
    std::thread::id waiterThread;
    // The reader blocks on the cache mutex inside the first read it takes.
    Mutex& cacheMutex = GetAsyncReadManager()->GetCacheMutex();
    cacheMutex.Lock();
    QueueRead(taken);
    while (TakeBackQueued(taken))
    {
        QueueRead(taken);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    QueueRead(behind);
    std::thread waiter(
        [&]
        {
            waiterThread = std::this_thread::get_id();
            behind.WaitUntilDone();
        });
    // A waiter that read here would block on the held cache mutex and never flag that it sleeps.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!behind.waiting.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_TRUE(behind.waiting.load());
    cacheMutex.Unlock();
    waiter.join();
    taken.WaitUntilDone();
    EXPECT_EQ(taken.state.load(), kFileReadDone);
    EXPECT_EQ(behind.state.load(), kFileReadDone);
    EXPECT_EQ(std::string(second, 4), "cccc");
    std::vector<ThreadRecordingBackend::Read> reads = m_Backend.Reads();
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].offset, 1u);
    EXPECT_EQ(reads[1].offset, 2u);
    EXPECT_EQ(reads[0].thread, reads[1].thread);
    EXPECT_NE(reads[1].thread, waiterThread);
}

// Shutdown while a request is being read, whether its waiter or the reader took it: the manager goes only
// once the read has ended (a sanitizer run sees a waiter that would finish on a destroyed manager).
TEST_F(WaitingThreadReadTest, ShutdownLetsARequestBeingReadEnd)
{
    for (int round = 0; round < 4; ++round)
    {
        auto* manager = new AsyncReadManager();
        char buffer[4] = {};
        FileReadRequest request;
        Fill(request, "record:file", buffer, 4, 3);
        Mutex& cacheMutex = manager->GetCacheMutex();
        cacheMutex.Lock();
        // Queued and waited for at once, the request is mostly read by its waiter, else by the reader.
        std::thread waiter(
            [&]
            {
                manager->QueueRead(request);
                request.WaitUntilDone(*manager);
            });
        // Queued first: on a loaded machine the waiter may start late, and a manager destroyed before the
        // request is queued would be used after it went. Nobody can finish the read while the cache is held.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (request.state.load() != kFileReadQueued && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        EXPECT_EQ(request.state.load(), kFileReadQueued);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::atomic<bool> destroyed{false};
        std::thread destroyer(
            [&]
            {
                delete manager;
                destroyed.store(true);
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_FALSE(destroyed.load());
        cacheMutex.Unlock();
        destroyer.join();
        waiter.join();
        EXPECT_EQ(request.state.load(), kFileReadDone);
        EXPECT_EQ(std::string(buffer, 4), "dddd");
    }
}

// Its open waits until the test releases it.
class GateBackend : public MinimalBackend
{
public:
    GateBackend() : MinimalBackend("gate:") { bytesPerRead = 4; }
    bool Open(FileEntry& entry, FileOpenMode mode, uint32_t flags) override
    {
        entered.store(true);
        while (!released.load())
            std::this_thread::yield();
        return MinimalBackend::Open(entry, mode, flags);
    }
    std::atomic<bool> entered{false};
    std::atomic<bool> released{false};
};

TEST_F(VirtualFileSystemTest, ShutdownFailsTheRequestsStillQueued)
{
    // An empty queue: the one wake-up at shutdown is enough.
    {
        auto start = std::chrono::steady_clock::now();
        AsyncReadManager idle;
        (void)idle;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }

    // The reader blocks in the gate's open until the test lets it go, so the later requests stay queued.
    GateBackend gate;
    ASSERT_TRUE(Vfs().AddBackend(&gate));
    ASSERT_TRUE(WriteFileBytes(Path("plain"), "abcd", 4));
    auto* manager = new AsyncReadManager();
    char blockedBuffer[4] = {};
    FileReadRequest blocked;
    blocked.path = "gate:file";
    blocked.buffer = blockedBuffer;
    blocked.size = 4;
    manager->QueueRead(blocked);
    while (!gate.entered.load())
        std::this_thread::yield();

    char buffers[2][4];
    FileReadRequest queued[2];
    for (int i = 0; i < 2; ++i)
    {
        queued[i].path = Path("plain").c_str();
        queued[i].buffer = buffers[i];
        queued[i].size = 4;
        manager->QueueRead(queued[i]);
    }
    std::thread waiter([&] { queued[0].WaitUntilDone(*manager); });
    while (!queued[0].waiting.load())
        std::this_thread::yield();
    std::thread destroyer([&] { delete manager; });
    while (!manager->IsStopRequested())
        std::this_thread::yield();
    gate.released.store(true);
    destroyer.join();
    waiter.join();
    EXPECT_EQ(blocked.state.load(), kFileReadDone);
    EXPECT_EQ(std::string(blockedBuffer, 4), "mmmm");
    EXPECT_EQ(queued[0].state.load(), kFileReadFailed);
    EXPECT_EQ(queued[1].state.load(), kFileReadFailed);
    EXPECT_TRUE(Vfs().RemoveBackend(&gate));
}
} // namespace
