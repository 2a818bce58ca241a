// The download cache's index walk and eviction, beside the standard library doing the same walk:
//   the index walk of 1 k and 10 k version folders (each with its "__info" and a data file), beside
//   std::filesystem::recursive_directory_iterator summing the file sizes: at most 1.5 times its time (the
//   iterator's paths cannot be given another allocator: they come from the program's operator new, the
//   engine's, as the reference's name says);
//   MakeRoom evicting 1 k entries: reported.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Files/VirtualFileSystem.h"
#include "Runtime/Loading/Cache/CacheFiles.h"
#include "Runtime/Loading/Cache/CacheFolder.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace
{
// The scratch folders of the run, removed when the program ends (the trees hold thousands of folders).
struct ScratchFolders
{
    std::vector<std::string> paths;
    ~ScratchFolders()
    {
        std::error_code ignored;
        for (const std::string& path : paths)
            std::filesystem::remove_all(path, ignored);
    }
};
ScratchFolders g_ScratchFolders;

std::string MakeScratch()
{
    SetUpPlayerMemoryForBenchmarks();
    if (GetVirtualFileSystem() == nullptr)
        CreateVirtualFileSystem();
    char pattern[] = "/tmp/velto-cache-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return "/tmp";
    g_ScratchFolders.paths.emplace_back(pattern);
    return pattern;
}

void MakeVersions(const std::string& cache, int count, const char* bundle)
{
    for (int i = 0; i < count; ++i)
    {
        char name[64];
        std::snprintf(name, sizeof(name), "/%s%d/%032x", bundle, i / 100, i);
        std::string folder = cache + name;
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/__info") << "-1\n" << (GetCacheTimestamp() - i) << "\n1\n__data\n";
        std::ofstream(folder + "/__data") << std::string(64, 'x');
    }
}

// One tree per size, kept for the whole run.
const std::string& TreeOf(int count)
{
    static std::string trees[2];
    std::string& tree = trees[count > 1000 ? 1 : 0];
    if (tree.empty())
    {
        tree = MakeScratch() + "/cache";
        MakeVersions(tree, count, "b");
    }
    return tree;
}

void CacheIndexWalk(benchmark::State& state)
{
    const std::string& tree = TreeOf(int(state.range(0)));
    CacheFolder* cache = new CacheFolder();
    cache->SetPath(EngineString(tree.c_str()));
    for (auto _ : state)
    {
        cache->StartIndex();
        cache->WaitForIndex();
        benchmark::DoNotOptimize(cache->GetSpaceUsed());
    }
    cache->Release();
}

void ReferenceRecursiveDirectoryIterator_OnOurOperatorNew(benchmark::State& state)
{
    const std::string& tree = TreeOf(int(state.range(0)));
    for (auto _ : state)
    {
        uintmax_t total = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(tree))
            if (entry.is_regular_file())
                total += entry.file_size();
        benchmark::DoNotOptimize(total);
    }
}

void MakeRoomEvicting1k(benchmark::State& state)
{
    std::string root = MakeScratch();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::string tree = root + "/evict";
        MakeVersions(tree, 1000, "e");
        CacheFolder* cache = new CacheFolder();
        cache->SetPath(EngineString(tree.c_str()));
        cache->StartIndex();
        cache->WaitForIndex();
        cache->SetMaximumSpace(cache->GetSpaceUsed());
        state.ResumeTiming();
        benchmark::DoNotOptimize(cache->MakeRoomInQuota(uint64_t(cache->GetSpaceUsed())));
        state.PauseTiming();
        cache->Release();
        std::filesystem::remove_all(tree);
        state.ResumeTiming();
    }
}

BENCHMARK(CacheIndexWalk)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReferenceRecursiveDirectoryIterator_OnOurOperatorNew)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(MakeRoomEvicting1k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
} // namespace

VELTO_BENCHMARK_PAIR("CacheIndexWalk", "ReferenceRecursiveDirectoryIterator_OnOurOperatorNew");
