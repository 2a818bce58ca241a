// Memory files beside the standard containers they resemble: 64 KiB sequential writes then reads
// through a stream over a paged store beside memcpy into a std::vector; Exists and Open+Close among
// 10,000 memory entries beside std::map::find of the lower-cased key; listing a folder of 100 children
// beside a std::map range scan. The references allocate from the C library, not the player's heaps.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Files/DataStoreStream.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/MemoryBackend.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr uint64_t kChunk = 65536;
constexpr uint64_t kStreamBytes = 4u << 20;
constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;

using MallocString = std::basic_string<char, std::char_traits<char>, MallocAllocator<char>>;
using ReferenceMap = std::map<MallocString, int, std::less<>, MallocAllocator<std::pair<const MallocString, int>>>;

std::string EntryPath(int folder, int file)
{
    char text[64];
    std::snprintf(text, sizeof(text), "mem:/Folder%03d/File%05d.bin", folder, folder * kFilesPerFolder + file);
    return text;
}

MallocString LowerKey(const char* path)
{
    // The reference keys the text after the prefix, lowered, as the backend does.
    MallocString key(path + 5);
    for (char& c : key)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

struct MemoryWorld
{
    MemoryWorld()
    {
        SetUpPlayerMemoryForBenchmarks();
        backend = VELTO_NEW(MemoryBackend, kLabelFile)("mem:/");
        for (int folder = 0; folder < kFolders; ++folder)
        {
            std::string folderPath = EntryPath(folder, 0);
            folderPath.resize(folderPath.rfind('/'));
            FileEntry directory(folderPath.c_str(), backend);
            directory.CreateDirectory();
            reference.emplace(LowerKey(folderPath.c_str()), 0);
            for (int file = 0; file < kFilesPerFolder; ++file)
            {
                std::string path = EntryPath(folder, file);
                FileEntry entry(path.c_str(), backend);
                entry.CreateFile();
                reference.emplace(LowerKey(path.c_str()), 1);
                paths.push_back(path);
            }
        }
        // Visit the entries in a scattered order, the same for both sides.
        for (size_t i = 0; i < paths.size(); ++i)
            order.push_back((i * 7919) % paths.size());
    }

    MemoryBackend* backend;
    ReferenceMap reference;
    std::vector<std::string> paths;
    std::vector<size_t> order;
};

MemoryWorld& World()
{
    static MemoryWorld world;
    return world;
}

void BM_StoreStreamWriteThenRead(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    std::vector<uint8_t> chunk(kChunk, 0x5A);
    DataStoreStream stream(kLabelFile, nullptr, kFileOpenReadWrite);
    for (auto _ : state)
    {
        uint64_t count = 0;
        for (uint64_t at = 0; at < kStreamBytes; at += kChunk)
            stream.WriteAt(at, kChunk, chunk.data(), &count);
        stream.Seek(0, kSeekBegin);
        for (uint64_t at = 0; at < kStreamBytes; at += kChunk)
            stream.Read(kChunk, chunk.data(), &count);
        benchmark::DoNotOptimize(chunk.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kStreamBytes * 2));
}

void BM_VectorMemcpyWriteThenRead(benchmark::State& state)
{
    std::vector<uint8_t, MallocAllocator<uint8_t>> chunk(kChunk, 0x5A);
    std::vector<uint8_t, MallocAllocator<uint8_t>> content(kStreamBytes);
    for (auto _ : state)
    {
        for (uint64_t at = 0; at < kStreamBytes; at += kChunk)
            std::memcpy(content.data() + at, chunk.data(), kChunk);
        benchmark::ClobberMemory();
        for (uint64_t at = 0; at < kStreamBytes; at += kChunk)
            std::memcpy(chunk.data(), content.data() + at, kChunk);
        benchmark::DoNotOptimize(chunk.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kStreamBytes * 2));
}

void BM_MemoryExists(benchmark::State& state)
{
    MemoryWorld& world = World();
    std::vector<FileEntry> entries;
    entries.reserve(world.order.size());
    for (size_t index : world.order)
        entries.emplace_back(world.paths[index].c_str(), world.backend);
    size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(world.backend->Exists(entries[next]));
        next = next + 1 == entries.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_MemoryOpenClose(benchmark::State& state)
{
    MemoryWorld& world = World();
    std::vector<FileEntry> entries;
    entries.reserve(world.order.size());
    for (size_t index : world.order)
        entries.emplace_back(world.paths[index].c_str(), world.backend);
    size_t next = 0;
    for (auto _ : state)
    {
        FileEntry& entry = entries[next];
        benchmark::DoNotOptimize(world.backend->Open(entry, kFileOpenRead, 0));
        world.backend->Close(entry);
        next = next + 1 == entries.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_MapFindLoweredKey(benchmark::State& state)
{
    MemoryWorld& world = World();
    size_t next = 0;
    for (auto _ : state)
    {
        const std::string& path = world.paths[world.order[next]];
        benchmark::DoNotOptimize(world.reference.find(LowerKey(path.c_str())));
        next = next + 1 == world.order.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_MemoryEnumerate100(benchmark::State& state)
{
    MemoryWorld& world = World();
    FileEntry folder("mem:/Folder042", world.backend);
    dynamic_array<FileInfo> records;
    records.reserve(kFilesPerFolder);
    for (auto _ : state)
    {
        records.resize_uninitialized(0);
        world.backend->Enumerate(folder, records, false, nullptr, 0);
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * kFilesPerFolder);
}

void BM_MapRangeScan100(benchmark::State& state)
{
    MemoryWorld& world = World();
    // Each child is copied out as a record path, as a listing hands it on.
    std::vector<MallocString, MallocAllocator<MallocString>> names(kFilesPerFolder);
    const MallocString start = "folder042/";
    for (auto _ : state)
    {
        size_t count = 0;
        for (auto it = world.reference.lower_bound(start);
             it != world.reference.end() && it->first.compare(0, start.size(), start) == 0; ++it)
            names[count++].assign("mem:/").append(it->first);
        benchmark::DoNotOptimize(names.data());
    }
    state.SetItemsProcessed(state.iterations() * kFilesPerFolder);
}

const bool g_WorldReady = (World(), true);

BENCHMARK(BM_StoreStreamWriteThenRead);
BENCHMARK(BM_VectorMemcpyWriteThenRead);
BENCHMARK(BM_MemoryExists);
BENCHMARK(BM_MemoryOpenClose);
BENCHMARK(BM_MapFindLoweredKey);
BENCHMARK(BM_MemoryEnumerate100);
BENCHMARK(BM_MapRangeScan100);
} // namespace

VELTO_BENCHMARK_PAIR("BM_StoreStreamWriteThenRead", "BM_VectorMemcpyWriteThenRead");
VELTO_BENCHMARK_PAIR("BM_MemoryExists", "BM_MapFindLoweredKey");
VELTO_BENCHMARK_PAIR("BM_MemoryOpenClose", "BM_MapFindLoweredKey");
VELTO_BENCHMARK_PAIR("BM_MemoryEnumerate100", "BM_MapRangeScan100");
