// Queued (waited for, or polled while the reader thread serves them) and synchronous 4 KiB and 64 KiB
// reads of a cached file beside pread on an open descriptor, and a whole 1 MB file read into an engine
// string beside fread into a std::string (over the C library's heap).

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/Benchmarks/BenchmarkFileSystem.h"
#include "Runtime/Files/FileUtilities.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kRangeFileBytes = 4u << 20;
constexpr uint32_t kWholeFileBytes = 1000000;

struct ReadWorld
{
    ReadWorld()
    {
        UseBenchmarkFileSystem();
        CreateAsyncReadManager();
        char pattern[] = "/tmp/velto-read-bench-XXXXXX";
        folder = mkdtemp(pattern);
        rangePath = folder + "/ranges.bin";
        wholePath = folder + "/whole.bin";
        Write(rangePath, kRangeFileBytes);
        Write(wholePath, kWholeFileBytes);
    }
    ~ReadWorld()
    {
        DestroyAsyncReadManager();
        unlink(rangePath.c_str());
        unlink(wholePath.c_str());
        rmdir(folder.c_str());
    }
    static void Write(const std::string& path, uint32_t size)
    {
        std::vector<char> bytes(size);
        for (uint32_t i = 0; i < size; ++i)
            bytes[i] = char(i * 7);
        FILE* stream = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, size, stream);
        std::fclose(stream);
    }
    std::string folder;
    std::string rangePath;
    std::string wholePath;
};

ReadWorld& World()
{
    static ReadWorld world;
    return world;
}

uint64_t NextOffset(uint64_t& offset, uint32_t size)
{
    uint64_t current = offset;
    offset = (offset + size) % kRangeFileBytes;
    return current;
}

// Serves requests of the benchmark's size at successive offsets of the range file, one per iteration.
void RunRangeReads(benchmark::State& state, void (*serve)(FileReadRequest& request))
{
    ReadWorld& world = World();
    const uint32_t kRequestBytes = uint32_t(state.range(0));
    CLibraryVector<char> buffer(kRequestBytes);
    FileReadRequest request;
    request.path = world.rangePath.c_str();
    request.buffer = buffer.data();
    request.size = kRequestBytes;
    uint64_t offset = 0;
    for (auto _ : state)
    {
        request.offset = NextOffset(offset, kRequestBytes);
        serve(request);
        benchmark::DoNotOptimize(buffer.data());
    }
    if (request.state.load() != kFileReadDone)
        state.SkipWithError("read failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * kRequestBytes);
}

void BM_QueueReadAndWait(benchmark::State& state)
{
    RunRangeReads(state,
                  [](FileReadRequest& request)
                  {
                      QueueRead(request);
                      request.WaitUntilDone();
                  });
}
BENCHMARK(BM_QueueReadAndWait)->Arg(4096)->Arg(65536);

// The hand-off to the reader thread alone: a waiter reads a request nobody has started itself, so this
// owner polls the state instead of waiting.
void BM_QueueReadAndPoll(benchmark::State& state)
{
    RunRangeReads(state,
                  [](FileReadRequest& request)
                  {
                      QueueRead(request);
                      while (request.state.load() == kFileReadQueued)
                          __builtin_ia32_pause();
                  });
}
BENCHMARK(BM_QueueReadAndPoll)->Arg(4096)->Arg(65536);

void BM_ReadSync(benchmark::State& state)
{
    RunRangeReads(state, [](FileReadRequest& request) { ReadSync(request); });
}
BENCHMARK(BM_ReadSync)->Arg(4096)->Arg(65536);

void BM_PreadOnOpenDescriptor(benchmark::State& state)
{
    ReadWorld& world = World();
    const uint32_t kRequestBytes = uint32_t(state.range(0));
    CLibraryVector<char> buffer(kRequestBytes);
    int descriptor = open(world.rangePath.c_str(), O_RDONLY);
    uint64_t offset = 0;
    for (auto _ : state)
    {
        ssize_t got = pread(descriptor, buffer.data(), kRequestBytes, off_t(NextOffset(offset, kRequestBytes)));
        benchmark::DoNotOptimize(got);
    }
    close(descriptor);
    state.SetBytesProcessed(int64_t(state.iterations()) * kRequestBytes);
}
BENCHMARK(BM_PreadOnOpenDescriptor)->Arg(4096)->Arg(65536);

void BM_ReadWholeFile(benchmark::State& state)
{
    ReadWorld& world = World();
    EngineString path(world.wholePath.c_str());
    for (auto _ : state)
    {
        EngineString text;
        bool read = ReadWholeFile(text, path);
        benchmark::DoNotOptimize(read);
        benchmark::DoNotOptimize(text.c_str());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWholeFileBytes);
}
BENCHMARK(BM_ReadWholeFile);

void BM_FreadIntoStdString(benchmark::State& state)
{
    ReadWorld& world = World();
    for (auto _ : state)
    {
        FILE* stream = std::fopen(world.wholePath.c_str(), "rb");
        std::fseek(stream, 0, SEEK_END);
        long size = std::ftell(stream);
        std::fseek(stream, 0, SEEK_SET);
        CLibraryString text;
        text.resize(size_t(size));
        size_t got = std::fread(text.data(), 1, size_t(size), stream);
        std::fclose(stream);
        benchmark::DoNotOptimize(got);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWholeFileBytes);
}
BENCHMARK(BM_FreadIntoStdString);
} // namespace

VELTO_BENCHMARK_PAIR("BM_QueueReadAndWait", "BM_PreadOnOpenDescriptor");
VELTO_BENCHMARK_PAIR("BM_QueueReadAndPoll", "BM_PreadOnOpenDescriptor");
VELTO_BENCHMARK_PAIR("BM_ReadSync", "BM_PreadOnOpenDescriptor");
VELTO_BENCHMARK_PAIR("BM_ReadWholeFile", "BM_FreadIntoStdString");
