// Queued and synchronous 64 KiB reads of a cached file beside pread on an open descriptor, and a whole
// 1 MB file read into an engine string beside fread into a string, each pair in one benchmark.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Benchmarks/PairedBenchmark.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Files/VirtualFileSystem.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kRequestBytes = 65536;
constexpr uint32_t kRangeFileBytes = 4u << 20;
constexpr uint32_t kWholeFileBytes = 1000000;

struct ReadWorld
{
    ReadWorld()
    {
        SetUpPlayerMemoryForBenchmarks();
        // The path benchmarks linked into the same executable make the file system at start-up; a
        // second one would replace theirs and leave them a null one at exit.
        ownsFileSystem = !HasVirtualFileSystem();
        if (ownsFileSystem)
            CreateVirtualFileSystem();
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
        if (ownsFileSystem)
            DestroyVirtualFileSystem();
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
    bool ownsFileSystem = false;
    std::string folder;
    std::string rangePath;
    std::string wholePath;
};

ReadWorld& World()
{
    static ReadWorld world;
    return world;
}

uint64_t NextOffset(uint64_t& offset)
{
    uint64_t current = offset;
    offset = (offset + kRequestBytes) % kRangeFileBytes;
    return current;
}

// 64 KiB requests at successive offsets of the range file, served by serve, beside pread of the same
// ranges on a descriptor opened once (see PairedBenchmark).
void CompareRangeReads(benchmark::State& state, void (*serve)(FileReadRequest& request))
{
    ReadWorld& world = World();
    std::vector<char, MallocAllocator<char>> buffer(kRequestBytes);
    std::vector<char, MallocAllocator<char>> referenceBuffer(kRequestBytes);
    FileReadRequest request;
    request.path = world.rangePath.c_str();
    request.buffer = buffer.data();
    request.size = kRequestBytes;
    int descriptor = open(world.rangePath.c_str(), O_RDONLY);
    uint64_t offset = 0;
    uint64_t referenceOffset = 0;
    bool complete = true;
    {
        PairedBenchmark pair(state);
        for (auto _ : state)
        {
            pair.Sample(
                [&]
                {
                    request.offset = NextOffset(offset);
                    serve(request);
                    complete = complete && request.state.load() == kFileReadDone;
                    benchmark::DoNotOptimize(buffer.data());
                },
                [&]
                {
                    ssize_t got =
                        pread(descriptor, referenceBuffer.data(), kRequestBytes, off_t(NextOffset(referenceOffset)));
                    complete = complete && got == ssize_t(kRequestBytes);
                    benchmark::DoNotOptimize(referenceBuffer.data());
                });
        }
    }
    close(descriptor);
    if (!complete)
        state.SkipWithError("read failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * kRequestBytes);
}

void BM_QueueReadAndWaitVsPread(benchmark::State& state)
{
    CompareRangeReads(state,
                      [](FileReadRequest& request)
                      {
                          QueueRead(request);
                          request.WaitUntilDone();
                      });
}
BENCHMARK(BM_QueueReadAndWaitVsPread);

void BM_ReadSyncVsPread(benchmark::State& state)
{
    CompareRangeReads(state, [](FileReadRequest& request) { ReadSync(request); });
}
BENCHMARK(BM_ReadSyncVsPread);

// A whole 1 MB file into a new engine string beside fread into a string kept from one sample to the
// next: a fresh malloc of that size maps new pages each time, which under an emulator costs more than
// the read.
void BM_ReadWholeFileVsFread(benchmark::State& state)
{
    using MallocString = std::basic_string<char, std::char_traits<char>, MallocAllocator<char>>;
    ReadWorld& world = World();
    EngineString path(world.wholePath.c_str());
    MallocString referenceText;
    bool complete = true;
    {
        PairedBenchmark pair(state);
        for (auto _ : state)
        {
            pair.Sample(
                [&]
                {
                    EngineString text;
                    complete = ReadWholeFile(text, path) && complete;
                    benchmark::DoNotOptimize(text.c_str());
                },
                [&]
                {
                    FILE* stream = std::fopen(world.wholePath.c_str(), "rb");
                    std::fseek(stream, 0, SEEK_END);
                    long size = std::ftell(stream);
                    std::fseek(stream, 0, SEEK_SET);
                    referenceText.clear();
                    referenceText.resize(size_t(size));
                    size_t got = std::fread(referenceText.data(), 1, size_t(size), stream);
                    std::fclose(stream);
                    complete = complete && got == size_t(size);
                    benchmark::DoNotOptimize(referenceText.data());
                });
        }
    }
    if (!complete)
        state.SkipWithError("read failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * kWholeFileBytes);
}
BENCHMARK(BM_ReadWholeFileVsFread);
} // namespace
