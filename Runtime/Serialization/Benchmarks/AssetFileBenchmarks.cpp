// Opening a serialized file of 100 000 objects beside a plain pread of its bytes, and looking objects up
// by local identifier beside std::lower_bound over a vector of the same identifiers.

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialization/AssetFiles/AssetFile.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tools/AssetFileWriter/AssetFileWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kObjectCount = 100000;
constexpr uint32_t kBlockSize = 7168;

// Identifiers with gaps, as files made by editing have them.
int64_t IdentifierAt(int index)
{
    return int64_t(index) * 3 + 1;
}

struct BenchmarkFile
{
    std::string path;
    dynamic_array<uint8_t> bytes{kLabelTempAlloc};

    BenchmarkFile()
    {
        CreateClassRegistry();
        CreateVirtualFileSystem();
        CreateAsyncReadManager();
        AssetFileWriter writer;
        writer.AddType(1);
        writer.objects.reserve(kObjectCount);
        for (int i = 0; i < kObjectCount; ++i)
            writer.AddObject(IdentifierAt(i), 0, std::vector<uint8_t>(16, uint8_t(i)));
        bytes = writer.Build();
        char pattern[] = "/tmp/velto-assetfile-XXXXXX";
        int fd = mkstemp(pattern);
        path = pattern;
        close(fd);
        writer.WriteToFile(path);
    }
    ~BenchmarkFile()
    {
        DestroyAsyncReadManager();
        DestroyVirtualFileSystem();
        DestroyClassRegistry();
        std::remove(path.c_str());
    }
};

BenchmarkFile& File()
{
    static BenchmarkFile file;
    return file;
}

void ReportPerEntry(benchmark::State& state)
{
    state.counters["us_per_entry"] = benchmark::Counter(
        double(kObjectCount) / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PreadWholeFile(benchmark::State& state)
{
    BenchmarkFile& file = File();
    std::vector<uint8_t> out(file.bytes.size());
    int fd = open(file.path.c_str(), O_RDONLY);
    for (auto _ : state)
    {
        for (size_t done = 0; done < out.size();)
        {
            ssize_t n = pread(fd, out.data() + done, out.size() - done, off_t(done));
            if (n <= 0)
                break;
            done += size_t(n);
        }
        benchmark::ClobberMemory();
    }
    close(fd);
    ReportPerEntry(state);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_PreadWholeFile)->Unit(benchmark::kMicrosecond);

void BM_AssetFileInit(benchmark::State& state)
{
    BenchmarkFile& file = File();
    for (auto _ : state)
    {
        AssetFile asset(kLabelSerialization);
        int result = asset.Init(file.path.c_str(), nullptr, kBlockSize, false, 0);
        benchmark::DoNotOptimize(result);
        if (result != kAssetFileOk || asset.GetObjects().size() != uint32_t(kObjectCount))
            state.SkipWithError("the file did not open");
    }
    ReportPerEntry(state);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.bytes.size()));
}
BENCHMARK(BM_AssetFileInit)->Unit(benchmark::kMicrosecond);

// The same file from memory: the parse without the file system.
void BM_AssetFileInitFromMemory(benchmark::State& state)
{
    BenchmarkFile& file = File();
    MemoryBlockSource source(&file.bytes);
    for (auto _ : state)
    {
        AssetFile asset(kLabelSerialization);
        benchmark::DoNotOptimize(asset.InitWithSource(&source, false, nullptr, 0));
    }
    ReportPerEntry(state);
}
BENCHMARK(BM_AssetFileInitFromMemory)->Unit(benchmark::kMicrosecond);

// The metadata parse alone, over bytes already in memory: no source reads, no header checks.
void BM_AssetFileReadMetadata(benchmark::State& state)
{
    BenchmarkFile& file = File();
    uint32_t metadataSize = uint32_t(file.bytes[0]) << 24 | uint32_t(file.bytes[1]) << 16 |
                            uint32_t(file.bytes[2]) << 8 | uint32_t(file.bytes[3]);
    uint32_t dataOffset = uint32_t(file.bytes[12]) << 24 | uint32_t(file.bytes[13]) << 16 |
                          uint32_t(file.bytes[14]) << 8 | uint32_t(file.bytes[15]);
    for (auto _ : state)
    {
        AssetFile asset(kLabelSerialization);
        if (!asset.ReadMetadata(17, dataOffset, file.bytes.data() + 20, metadataSize, file.bytes.size()))
            state.SkipWithError("the metadata did not parse");
    }
    ReportPerEntry(state);
}
BENCHMARK(BM_AssetFileReadMetadata)->Unit(benchmark::kMicrosecond);

// Every identifier, present ones and the gaps between them, in a scattered order.
std::vector<int64_t> Probes()
{
    std::vector<int64_t> probes;
    for (int i = 0; i < kObjectCount; ++i)
        probes.push_back(int64_t((uint32_t(i) * 2654435761u) % uint32_t(kObjectCount * 3)));
    return probes;
}

void BM_HasObject(benchmark::State& state)
{
    BenchmarkFile& file = File();
    MemoryBlockSource source(&file.bytes);
    AssetFile asset(kLabelSerialization);
    asset.InitWithSource(&source, false, nullptr, 0);
    std::vector<int64_t> probes = Probes();
    for (auto _ : state)
    {
        int found = 0;
        for (int64_t id : probes)
            found += asset.HasObject(id) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjectCount);
}
BENCHMARK(BM_HasObject)->Unit(benchmark::kMicrosecond);

void BM_LowerBoundVector(benchmark::State& state)
{
    std::vector<int64_t> identifiers;
    for (int i = 0; i < kObjectCount; ++i)
        identifiers.push_back(IdentifierAt(i));
    std::vector<int64_t> probes = Probes();
    for (auto _ : state)
    {
        int found = 0;
        for (int64_t id : probes)
        {
            auto it = std::lower_bound(identifiers.begin(), identifiers.end(), id);
            found += it != identifiers.end() && *it == id ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjectCount);
}
BENCHMARK(BM_LowerBoundVector)->Unit(benchmark::kMicrosecond);
} // namespace

VELTO_BENCHMARK_PAIR("BM_AssetFileInit", "BM_PreadWholeFile");
VELTO_BENCHMARK_PAIR("BM_AssetFileInitFromMemory", "BM_PreadWholeFile");
VELTO_BENCHMARK_PAIR("BM_AssetFileReadMetadata", "BM_PreadWholeFile");
VELTO_BENCHMARK_PAIR("BM_HasObject", "BM_LowerBoundVector");
