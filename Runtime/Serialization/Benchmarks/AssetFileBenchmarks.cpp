// Opening a serialized file of 100 000 objects beside a plain read of its header and metadata, the open
// from memory beside the metadata parse alone, and looking objects up by local identifier beside
// std::lower_bound over a vector of the same identifiers; each pair in one benchmark (see
// PairedBenchmark).

#include "Runtime/Core/Benchmarks/PairedBenchmark.h"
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

uint32_t BigEndianWordAt(const dynamic_array<uint8_t>& bytes, uint32_t offset)
{
    return uint32_t(bytes[offset]) << 24 | uint32_t(bytes[offset + 1]) << 16 | uint32_t(bytes[offset + 2]) << 8 |
           uint32_t(bytes[offset + 3]);
}

// Opening the file beside the least any open must do: open it, read its header and metadata into a
// buffer with one pread, close it.
void BM_AssetFileInit(benchmark::State& state)
{
    BenchmarkFile& file = File();
    uint32_t headerAndMetadata = 20 + BigEndianWordAt(file.bytes, 0);
    std::vector<uint8_t, MallocAllocator<uint8_t>> buffer(headerAndMetadata);
    PairedBenchmark pair(state);
    pair.ReportOursPerItem("ns_per_entry", kObjectCount);
    for (auto _ : state)
    {
        pair.Sample(
            [&]
            {
                AssetFile asset(kLabelSerialization);
                int result = asset.Init(file.path.c_str(), nullptr, kBlockSize, false, 0);
                if (result != kAssetFileOk || asset.GetObjects().size() != uint32_t(kObjectCount))
                    state.SkipWithError("the file did not open");
            },
            [&]
            {
                int fd = open(file.path.c_str(), O_RDONLY);
                for (uint32_t done = 0; done < headerAndMetadata;)
                {
                    ssize_t n = pread(fd, buffer.data() + done, headerAndMetadata - done, off_t(done));
                    if (n <= 0)
                        break;
                    done += uint32_t(n);
                }
                close(fd);
            });
    }
}
BENCHMARK(BM_AssetFileInit)->Unit(benchmark::kMicrosecond);

// The same file from memory beside the metadata parse alone over bytes already in memory (no source
// reads, no header checks): what Init adds to the parse.
void BM_AssetFileInitFromMemory(benchmark::State& state)
{
    BenchmarkFile& file = File();
    MemoryBlockSource source(&file.bytes);
    uint32_t metadataSize = BigEndianWordAt(file.bytes, 0);
    uint32_t dataOffset = BigEndianWordAt(file.bytes, 12);
    PairedBenchmark pair(state);
    pair.ReportOursPerItem("ns_per_entry", kObjectCount);
    for (auto _ : state)
    {
        pair.Sample(
            [&]
            {
                AssetFile asset(kLabelSerialization);
                benchmark::DoNotOptimize(asset.InitWithSource(&source, false, nullptr, 0));
            },
            [&]
            {
                AssetFile asset(kLabelSerialization);
                if (!asset.ReadMetadata(17, dataOffset, file.bytes.data() + 20, metadataSize, file.bytes.size()))
                    state.SkipWithError("the metadata did not parse");
            });
    }
}
BENCHMARK(BM_AssetFileInitFromMemory)->Unit(benchmark::kMicrosecond);

// Every identifier, present ones and the gaps between them, in a scattered order.
std::vector<int64_t> Probes()
{
    std::vector<int64_t> probes;
    for (int i = 0; i < kObjectCount; ++i)
        probes.push_back(int64_t((uint32_t(i) * 2654435761u) % uint32_t(kObjectCount * 3)));
    return probes;
}

// Lookups by local identifier beside std::lower_bound over a vector of the same identifiers.
void BM_HasObject(benchmark::State& state)
{
    BenchmarkFile& file = File();
    MemoryBlockSource source(&file.bytes);
    AssetFile asset(kLabelSerialization);
    asset.InitWithSource(&source, false, nullptr, 0);
    std::vector<int64_t, MallocAllocator<int64_t>> identifiers;
    for (int i = 0; i < kObjectCount; ++i)
        identifiers.push_back(IdentifierAt(i));
    std::vector<int64_t> probes = Probes();
    PairedBenchmark pair(state);
    for (auto _ : state)
    {
        pair.Sample(
            [&]
            {
                int found = 0;
                for (int64_t id : probes)
                    found += asset.HasObject(id) ? 1 : 0;
                benchmark::DoNotOptimize(found);
            },
            [&]
            {
                int found = 0;
                for (int64_t id : probes)
                {
                    auto it = std::lower_bound(identifiers.begin(), identifiers.end(), id);
                    found += it != identifiers.end() && *it == id ? 1 : 0;
                }
                benchmark::DoNotOptimize(found);
            });
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjectCount);
}
BENCHMARK(BM_HasObject)->Unit(benchmark::kMicrosecond);
} // namespace

VELTO_BENCHMARK_PAIR("BM_AssetFileInit", "BM_PreadWholeFile");
VELTO_BENCHMARK_PAIR("BM_AssetFileInitFromMemory", "BM_PreadWholeFile");
VELTO_BENCHMARK_PAIR("BM_AssetFileReadMetadata", "BM_PreadWholeFile");
VELTO_BENCHMARK_PAIR("BM_HasObject", "BM_LowerBoundVector");
