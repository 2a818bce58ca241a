// Reading serialized bytes through the block cache beside the plain copies and file reads it stands in
// for: one memcpy of the whole buffer, one large pread, and a pread loop of block-sized reads.

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Serialization/Streams/BlockCacheReader.h"
#include "Runtime/Serialization/Streams/FileBlockSource.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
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

std::vector<uint8_t>& Destination()
{
    static std::vector<uint8_t> destination(kStreamSize);
    return destination;
}

void BM_Memcpy64MiB(benchmark::State& state)
{
    const dynamic_array<uint8_t>& stream = MemoryStream();
    std::vector<uint8_t>& out = Destination();
    for (auto _ : state)
    {
        std::memcpy(out.data(), stream.data(), kStreamSize);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kStreamSize);
}
BENCHMARK(BM_Memcpy64MiB)->Unit(benchmark::kMillisecond);

void BM_ReadDirectMemory64MiB(benchmark::State& state)
{
    MemoryBlockSource source(&MemoryStream());
    std::vector<uint8_t>& out = Destination();
    for (auto _ : state)
    {
        BlockCacheReader reader;
        reader.Init(&source, 0, kStreamSize);
        reader.ReadDirect(out.data(), kStreamSize);
        benchmark::DoNotOptimize(reader.End());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kStreamSize);
}
BENCHMARK(BM_ReadDirectMemory64MiB)->Unit(benchmark::kMillisecond);

void BM_InlineReads4BytesMemory64MiB(benchmark::State& state)
{
    MemoryBlockSource source(&MemoryStream());
    std::vector<uint8_t>& out = Destination();
    for (auto _ : state)
    {
        BlockCacheReader reader;
        reader.Init(&source, 0, kStreamSize);
        uint32_t* values = reinterpret_cast<uint32_t*>(out.data());
        for (uint32_t i = 0; i < kStreamSize / 4; ++i)
            reader.ReadValue(values[i]);
        benchmark::DoNotOptimize(reader.End());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kStreamSize);
}
BENCHMARK(BM_InlineReads4BytesMemory64MiB)->Unit(benchmark::kMillisecond);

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

void BM_PreadWhole64MiB(benchmark::State& state)
{
    int fd = open(File().path.c_str(), O_RDONLY);
    std::vector<uint8_t>& out = Destination();
    for (auto _ : state)
    {
        for (uint32_t done = 0; done < kStreamSize;)
        {
            ssize_t n = pread(fd, out.data() + done, kStreamSize - done, done);
            if (n <= 0)
                break;
            done += uint32_t(n);
        }
        benchmark::ClobberMemory();
    }
    close(fd);
    state.SetBytesProcessed(int64_t(state.iterations()) * kStreamSize);
}
BENCHMARK(BM_PreadWhole64MiB)->Unit(benchmark::kMillisecond);

void BM_PreadBlockLoop64MiB(benchmark::State& state)
{
    int fd = open(File().path.c_str(), O_RDONLY);
    std::vector<uint8_t>& out = Destination();
    for (auto _ : state)
    {
        for (uint32_t done = 0; done < kStreamSize; done += kFileBlock)
        {
            uint32_t size = kStreamSize - done < kFileBlock ? kStreamSize - done : kFileBlock;
            benchmark::DoNotOptimize(pread(fd, out.data() + done, size, done));
        }
        benchmark::ClobberMemory();
    }
    close(fd);
    state.SetBytesProcessed(int64_t(state.iterations()) * kStreamSize);
}
BENCHMARK(BM_PreadBlockLoop64MiB)->Unit(benchmark::kMillisecond);

void BM_ReadDirectFile64MiB(benchmark::State& state)
{
    FileBlockSource source(kLabelFile, File().path.c_str(), kFileBlock, false);
    std::vector<uint8_t>& out = Destination();
    for (auto _ : state)
    {
        BlockCacheReader reader;
        reader.Init(&source, 0, kStreamSize);
        reader.ReadDirect(out.data(), kStreamSize);
        benchmark::DoNotOptimize(reader.End());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kStreamSize);
}
BENCHMARK(BM_ReadDirectFile64MiB)->Unit(benchmark::kMillisecond);

void BM_BlockReadsFile64MiB(benchmark::State& state)
{
    FileBlockSource source(kLabelFile, File().path.c_str(), kFileBlock, state.range(0) != 0);
    std::vector<uint8_t>& out = Destination();
    for (auto _ : state)
    {
        BlockCacheReader reader;
        reader.Init(&source, 0, kStreamSize);
        for (uint32_t done = 0; done < kStreamSize; done += kFileBlock)
        {
            uint32_t size = kStreamSize - done < kFileBlock ? kStreamSize - done : kFileBlock;
            reader.Read(out.data() + done, size);
        }
        benchmark::DoNotOptimize(reader.End());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kStreamSize);
}
BENCHMARK(BM_BlockReadsFile64MiB)->Arg(0)->Arg(1)->ArgName("prefetch")->Unit(benchmark::kMillisecond);

// The source alone: one synchronous block read per lock, no copy out of the slot.
void BM_LockBlocksFile64MiB(benchmark::State& state)
{
    FileBlockSource source(kLabelFile, File().path.c_str(), kFileBlock, false);
    for (auto _ : state)
    {
        for (uint32_t block = 0; block * kFileBlock < kStreamSize; ++block)
        {
            uint8_t* begin = nullptr;
            uint8_t* end = nullptr;
            source.LockCacheBlock(block, &begin, &end);
            benchmark::DoNotOptimize(begin);
            source.UnlockCacheBlock(block);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kStreamSize);
}
BENCHMARK(BM_LockBlocksFile64MiB)->Unit(benchmark::kMillisecond);
} // namespace

VELTO_BENCHMARK_PAIR("BM_ReadDirectMemory64MiB", "BM_Memcpy64MiB");
VELTO_BENCHMARK_PAIR("BM_InlineReads4BytesMemory64MiB", "BM_Memcpy64MiB");
VELTO_BENCHMARK_PAIR("BM_ReadDirectFile64MiB", "BM_PreadWhole64MiB");
VELTO_BENCHMARK_PAIR("BM_BlockReadsFile64MiB/prefetch:0", "BM_PreadBlockLoop64MiB");
VELTO_BENCHMARK_PAIR("BM_BlockReadsFile64MiB/prefetch:1", "BM_PreadBlockLoop64MiB");
VELTO_BENCHMARK_PAIR("BM_LockBlocksFile64MiB", "BM_PreadBlockLoop64MiB");
