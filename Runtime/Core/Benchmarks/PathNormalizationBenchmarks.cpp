// NormalizePath beside std::filesystem::path::lexically_normal on a path with separator runs, "." and
// "..". A path's text cannot be given another allocator: the reference allocates through the program's
// operator new, which is the engine's, as its name says.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Paths/PathNormalization.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace
{
const char kPath[] = "/home/player//game_Data/./StreamingAssets/../Managed///Assembly-CSharp.dll";

void BM_NormalizePath(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    EngineString path(kPath);
    for (auto _ : state)
    {
        EngineString normalized = NormalizePath(path, false);
        benchmark::DoNotOptimize(normalized.c_str());
    }
}
BENCHMARK(BM_NormalizePath);

void BM_FilesystemLexicallyNormal_OnOurOperatorNew(benchmark::State& state)
{
    std::filesystem::path path(kPath);
    for (auto _ : state)
    {
        std::filesystem::path normalized = path.lexically_normal();
        benchmark::DoNotOptimize(normalized.c_str());
    }
}
BENCHMARK(BM_FilesystemLexicallyNormal_OnOurOperatorNew);
} // namespace

VELTO_BENCHMARK_PAIR("BM_NormalizePath", "BM_FilesystemLexicallyNormal_OnOurOperatorNew");
