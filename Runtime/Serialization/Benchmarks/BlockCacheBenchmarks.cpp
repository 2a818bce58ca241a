// Reading serialized bytes through the block cache beside the plain copies and file reads it stands in
// for, each pair in one benchmark (see PairedBenchmark): one memcpy of the whole buffer, one large
// pread, and a pread loop of block-sized reads.

#include "Runtime/Core/Benchmarks/PairedBenchmark.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Files/LocalBackend.h"
#include "Runtime/Files/VirtualFileSystem.h"
#include "Runtime/Serialization/Streams/BlockCacheReader.h"
#include "Runtime/Serialization/Streams/FileBlockSource.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"
#include "Runtime/Serialization/Tests/UncachedFolderBackend.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
constexpr uint32_t kStreamSize = 64u << 20;
constexpr uint32_t kFileBlock = 7168;

const dynamic_array<uint8_t>& MemoryStream()
{
    static dynamic_array<uint8_t> stream = []
    {
        dynamic_array<uint8_t> bytes;
        bytes.resize_uninitialized(kStreamSize);
        for (uint32_t i = 0; i < kStreamSize; ++i)
            bytes[i] = uint8_t(i * 31);
        return bytes;
    }();
    return stream;
}

using Bytes = std::vector<uint8_t, MallocAllocator<uint8_t>>;

Bytes& Destination()
{
    static Bytes destination(kStreamSize);
    return destination;
}

void CopyWhole(const dynamic_array<uint8_t>& stream, Bytes& out)
{
    std::memcpy(out.data(), stream.data(), kStreamSize);
}

// One large read of any length through the cache, whole blocks straight into the destination.
void ReadDirectThrough(CacheReaderBase& source, Bytes& out)
{
    BlockCacheReader reader;
    reader.Init(&source, 0, kStreamSize);
    reader.ReadDirect(out.data(), kStreamSize);
    benchmark::DoNotOptimize(reader.End());
}

void BM_ReadDirectMemory64MiB(benchmark::State& state)
{
    MemoryBlockSource source(&MemoryStream());
    Bytes& out = Destination();
    PairedBenchmark pair(state);
    for (auto _ : state)
        pair.Sample([&] { ReadDirectThrough(source, out); }, [&] { CopyWhole(MemoryStream(), out); });
    state.SetBytesProcessed(int64_t(state.iterations()) * kStreamSize);
}
BENCHMARK(BM_ReadDirectMemory64MiB)->Unit(benchmark::kMillisecond);

// 16 M 4-byte values one by one, as a visitor reads fields, beside one memcpy of the same bytes.
void BM_InlineReads4BytesMemory64MiB(benchmark::State& state)
{
    MemoryBlockSource source(&MemoryStream());
    Bytes& out = Destination();
    PairedBenchmark pair(state);
    for (auto _ : state)
    {
        pair.Sample(
            [&]
            {
                BlockCacheReader reader;
                reader.Init(&source, 0, kStreamSize);
                uint32_t* values = reinterpret_cast<uint32_t*>(out.data());
                for (uint32_t i = 0; i < kStreamSize / 4; ++i)
                    reader.ReadValue(values[i]);
                benchmark::DoNotOptimize(reader.End());
            },
            [&] { CopyWhole(MemoryStream(), out); });
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kStreamSize);
}
BENCHMARK(BM_InlineReads4BytesMemory64MiB)->Unit(benchmark::kMillisecond);

// The same values through a run, which holds the cursor outside the reader.
void BM_RunReads4BytesMemory64MiB(benchmark::State& state)
{
    MemoryBlockSource source(&MemoryStream());
    Bytes& out = Destination();
    PairedBenchmark pair(state);
    for (auto _ : state)
    {
        pair.Sample(
            [&]
            {
                BlockCacheReader reader;
                reader.Init(&source, 0, kStreamSize);
                uint32_t* values = reinterpret_cast<uint32_t*>(out.data());
                {
                    BlockCacheReader::Run run(reader);
                    for (uint32_t i = 0; i < kStreamSize / 4; ++i)
                        run.ReadValue(values[i]);
                }
                benchmark::DoNotOptimize(reader.End());
            },
            [&] { CopyWhole(MemoryStream(), out); });
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kStreamSize);
}
BENCHMARK(BM_RunReads4BytesMemory64MiB)->Unit(benchmark::kMillisecond);

// A warm 64 MiB file, written once per run and read through the page cache.
struct WarmFile
{
    std::string path;
    WarmFile()
    {
        char pattern[] = "/tmp/velto-blockcache-XXXXXX";
        int fd = mkstemp(pattern);
        path = pattern;
        const dynamic_array<uint8_t>& stream = MemoryStream();
        for (uint32_t written = 0; written < kStreamSize;)
        {
            ssize_t n = write(fd, stream.data() + written, kStreamSize - written);
            if (n <= 0)
                break;
            written += uint32_t(n);
        }
        close(fd);
        CreateVirtualFileSystem();
        CreateAsyncReadManager();
    }
    ~WarmFile()
    {
        DestroyAsyncReadManager();
        DestroyVirtualFileSystem();
        std::remove(path.c_str());
    }
};

WarmFile& File()
{
    static WarmFile file;
    return file;
}

void PreadWhole(int fd, Bytes& out)
{
    for (uint32_t done = 0; done < kStreamSize;)
    {
        ssize_t n = pread(fd, out.data() + done, kStreamSize - done, done);
        if (n <= 0)
            break;
        done += uint32_t(n);
    }
}

// The reference of block-wise reads: one pread per block straight into the destination.
void PreadBlocks(int fd, uint8_t* out)
{
    for (uint32_t done = 0; done < kStreamSize; done += kFileBlock)
    {
        uint32_t size = kStreamSize - done < kFileBlock ? kStreamSize - done : kFileBlock;
        benchmark::DoNotOptimize(pread(fd, out + done, size, done));
    }
}

// Every byte of the file through the cache in block-sized reads, as a parse of large objects reads it.
void ReadBlockwise(FileBlockSource& source, Bytes& out)
{
    BlockCacheReader reader;
    reader.Init(&source, 0, kStreamSize);
    for (uint32_t done = 0; done < kStreamSize; done += kFileBlock)
    {
        uint32_t size = kStreamSize - done < kFileBlock ? kStreamSize - done : kFileBlock;
        reader.Read(out.data() + done, size);
    }
    benchmark::DoNotOptimize(reader.End());
}

struct Descriptor
{
    int fd = open(File().path.c_str(), O_RDONLY);
    ~Descriptor() { close(fd); }
};

void BM_ReadDirectFile64MiB(benchmark::State& state)
{
    FileBlockSource source(kLabelFile, File().path.c_str(), kFileBlock, false);
    Descriptor file;
    Bytes& out = Destination();
    PairedBenchmark pair(state);
    for (auto _ : state)
        pair.Sample([&] { ReadDirectThrough(source, out); }, [&] { PreadWhole(file.fd, out); });
    state.SetBytesProcessed(int64_t(state.iterations()) * kStreamSize);
}
BENCHMARK(BM_ReadDirectFile64MiB)->Unit(benchmark::kMillisecond);

// Block-wise reads beside a pread loop of the same blocks, with prefetch off and on.
void BM_BlockReadsFile64MiB(benchmark::State& state)
{
    FileBlockSource source(kLabelFile, File().path.c_str(), kFileBlock, state.range(0) != 0);
    Descriptor file;
    Bytes& out = Destination();
    PairedBenchmark pair(state);
    for (auto _ : state)
        pair.Sample([&] { ReadBlockwise(source, out); }, [&] { PreadBlocks(file.fd, out.data()); });
    state.SetBytesProcessed(int64_t(state.iterations()) * kStreamSize);
}
BENCHMARK(BM_BlockReadsFile64MiB)->Arg(0)->Arg(1)->ArgName("prefetch")->Unit(benchmark::kMillisecond);

// Prefetch on beside prefetch off, on the same sequential reads: prefetch must never cost time.
void BM_BlockReadsPrefetchOnVsOff64MiB(benchmark::State& state)
{
    FileBlockSource prefetching(kLabelFile, File().path.c_str(), kFileBlock, true);
    FileBlockSource plain(kLabelFile, File().path.c_str(), kFileBlock, false);
    Bytes& out = Destination();
    PairedBenchmark pair(state);
    for (auto _ : state)
        pair.Sample([&] { ReadBlockwise(prefetching, out); }, [&] { ReadBlockwise(plain, out); });
    state.SetBytesProcessed(int64_t(state.iterations()) * kStreamSize);
}
BENCHMARK(BM_BlockReadsPrefetchOnVsOff64MiB)->Unit(benchmark::kMillisecond);

// Two sources without prefetch, as above: how far two equal sources differ in one run (their buffers lie
// apart, and memory placement alone moves a copy by a percent), the floor the row above is read against.
void BM_BlockReadsPrefetchOffVsOff64MiB(benchmark::State& state)
{
    FileBlockSource first(kLabelFile, File().path.c_str(), kFileBlock, false);
    FileBlockSource second(kLabelFile, File().path.c_str(), kFileBlock, false);
    Bytes& out = Destination();
    PairedBenchmark pair(state);
    for (auto _ : state)
        pair.Sample([&] { ReadBlockwise(first, out); }, [&] { ReadBlockwise(second, out); });
    state.SetBytesProcessed(int64_t(state.iterations()) * kStreamSize);
}
BENCHMARK(BM_BlockReadsPrefetchOffVsOff64MiB)->Unit(benchmark::kMillisecond);

// A file on a slow device: the local disk under one folder, whose bytes are never in memory and whose
// every read first waits as a device would (a sleep, not a busy loop: the waiting thread frees its core).
class SlowDeviceBackend : public UncachedFolderBackend
{
public:
    using UncachedFolderBackend::UncachedFolderBackend;
    bool ReadAt(FileEntry& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* count) override
    {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        return LocalBackend::ReadAt(entry, offset, size, buffer, count);
    }
};

constexpr uint32_t kSlowFileSize = 2u << 20;

struct SlowDeviceFile
{
    std::string folder;
    std::string path;
    SlowDeviceBackend* backend = nullptr;
    SlowDeviceFile()
    {
        File(); // the file system and the reader
        char pattern[] = "/tmp/velto-slowdevice-XXXXXX";
        folder = mkdtemp(pattern);
        path = folder + "/level0";
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        (void)!write(fd, MemoryStream().data(), kSlowFileSize);
        close(fd);
        backend = new SlowDeviceBackend(folder);
        GetVirtualFileSystem()->AddBackend(backend);
    }
    ~SlowDeviceFile()
    {
        GetVirtualFileSystem()->RemoveBackend(backend);
        delete backend;
        std::remove(path.c_str());
        rmdir(folder.c_str());
    }
};

// Block-wise reads of the slow device's file, each block worked on (a checksum of some rounds, about as
// long as a device read) before the next is read: what prefetch is for, reading the next block while
// this one is parsed. Prefetch on beside off.
void BM_BlockReadsSlowDevicePrefetchOnVsOff2MiB(benchmark::State& state)
{
    static SlowDeviceFile file;
    FileBlockSource prefetching(kLabelFile, file.path.c_str(), kFileBlock, true);
    FileBlockSource plain(kLabelFile, file.path.c_str(), kFileBlock, false);
    std::vector<uint8_t> block(kFileBlock);
    auto readAndWork = [&](FileBlockSource& source)
    {
        BlockCacheReader reader;
        reader.Init(&source, 0, kSlowFileSize);
        uint32_t sum = 0;
        for (uint32_t done = 0; done < kSlowFileSize; done += kFileBlock)
        {
            uint32_t size = kSlowFileSize - done < kFileBlock ? kSlowFileSize - done : kFileBlock;
            reader.Read(block.data(), size);
            for (int round = 0; round < 12; ++round)
            {
                for (uint32_t i = 0; i < size; ++i)
                    sum = (sum ^ block[i]) * 16777619u;
            }
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(reader.End());
    };
    PairedBenchmark pair(state);
    for (auto _ : state)
        pair.Sample([&] { readAndWork(prefetching); }, [&] { readAndWork(plain); });
    state.SetBytesProcessed(int64_t(state.iterations()) * kSlowFileSize);
}
BENCHMARK(BM_BlockReadsSlowDevicePrefetchOnVsOff2MiB)->Unit(benchmark::kMillisecond);

// The source alone: one synchronous block read per lock, no copy out of the slot, beside a pread loop
// into one block buffer.
void BM_LockBlocksFile64MiB(benchmark::State& state)
{
    FileBlockSource source(kLabelFile, File().path.c_str(), kFileBlock, false);
    Descriptor file;
    Bytes slot(kFileBlock);
    PairedBenchmark pair(state);
    for (auto _ : state)
    {
        pair.Sample(
            [&]
            {
                for (uint32_t block = 0; block * kFileBlock < kStreamSize; ++block)
                {
                    uint8_t* begin = nullptr;
                    uint8_t* end = nullptr;
                    source.LockCacheBlock(block, &begin, &end);
                    benchmark::DoNotOptimize(begin);
                    source.UnlockCacheBlock(block);
                }
            },
            [&]
            {
                for (uint32_t done = 0; done < kStreamSize; done += kFileBlock)
                {
                    uint32_t size = kStreamSize - done < kFileBlock ? kStreamSize - done : kFileBlock;
                    benchmark::DoNotOptimize(pread(file.fd, slot.data(), size, done));
                }
            });
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kStreamSize);
}
BENCHMARK(BM_LockBlocksFile64MiB)->Unit(benchmark::kMillisecond);
} // namespace

VELTO_BENCHMARK_PAIR("BM_ReadDirectMemory64MiB", "BM_Memcpy64MiB");
VELTO_BENCHMARK_PAIR("BM_InlineReads4BytesMemory64MiB", "BM_Memcpy64MiB");
VELTO_BENCHMARK_PAIR("BM_RunReads4BytesMemory64MiB", "BM_Memcpy64MiB");
VELTO_BENCHMARK_PAIR("BM_ReadDirectFile64MiB", "BM_PreadWhole64MiB");
VELTO_BENCHMARK_PAIR("BM_BlockReadsFile64MiB/prefetch:0", "BM_PreadBlockLoop64MiB");
VELTO_BENCHMARK_PAIR("BM_BlockReadsFile64MiB/prefetch:1", "BM_PreadBlockLoop64MiB");
VELTO_BENCHMARK_PAIR("BM_LockBlocksFile64MiB", "BM_PreadBlockLoop64MiB");
