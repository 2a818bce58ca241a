// NormalizePath beside std::filesystem::path::lexically_normal on a path with separator runs, "." and
// "..".

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Paths/PathNormalization.h"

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

void BM_FilesystemLexicallyNormal(benchmark::State& state)
{
    std::filesystem::path path(kPath);
    for (auto _ : state)
    {
        std::filesystem::path normalized = path.lexically_normal();
        benchmark::DoNotOptimize(normalized.c_str());
    }
}
BENCHMARK(BM_FilesystemLexicallyNormal);
} // namespace
