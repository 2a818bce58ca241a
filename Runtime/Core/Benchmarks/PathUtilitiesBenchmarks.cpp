// PathJoin and PathParent beside std::filesystem::path's operator/ and parent_path. A path's text cannot
// be given another allocator: the references allocate through the program's operator new, which is the
// engine's, as their names say.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace
{
const char kFolder[] = "/home/player/.config/velto3d/Company";
const char kName[] = "Product/level12.assets";
const char kPath[] = "/home/player/.config/velto3d/Company/Product/level12.assets";

void BM_PathJoin(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    EngineString folder(kFolder);
    EngineString name(kName);
    for (auto _ : state)
    {
        EngineString joined = PathJoin(folder, name);
        benchmark::DoNotOptimize(joined.c_str());
    }
}
BENCHMARK(BM_PathJoin);

void BM_FilesystemPathAppend_OnOurOperatorNew(benchmark::State& state)
{
    std::filesystem::path folder(kFolder);
    std::filesystem::path name(kName);
    for (auto _ : state)
    {
        std::filesystem::path joined = folder / name;
        benchmark::DoNotOptimize(joined.c_str());
    }
}
BENCHMARK(BM_FilesystemPathAppend_OnOurOperatorNew);

void BM_PathParent(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    EngineString path(kPath);
    for (auto _ : state)
    {
        EngineString parent = PathParent(path);
        benchmark::DoNotOptimize(parent.c_str());
    }
}
BENCHMARK(BM_PathParent);

void BM_FilesystemParentPath_OnOurOperatorNew(benchmark::State& state)
{
    std::filesystem::path path(kPath);
    for (auto _ : state)
    {
        std::filesystem::path parent = path.parent_path();
        benchmark::DoNotOptimize(parent.c_str());
    }
}
BENCHMARK(BM_FilesystemParentPath_OnOurOperatorNew);
} // namespace

VELTO_BENCHMARK_PAIR("BM_PathJoin", "BM_FilesystemPathAppend_OnOurOperatorNew");
VELTO_BENCHMARK_PAIR("BM_PathParent", "BM_FilesystemParentPath_OnOurOperatorNew");
