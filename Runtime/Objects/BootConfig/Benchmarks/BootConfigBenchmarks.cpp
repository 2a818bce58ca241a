// Parsing a boot configuration of 100 key=value lines (and freeing it) beside splitting the same text
// with std::istringstream and std::getline into (key, value) string pairs. The reference strings and
// stream allocate from the C library's malloc, not through the program's allocators; the store's two
// records per line come from the heap that serves "Bootstrap" before start-up, which dominates its time.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Objects/BootConfig/BootConfigData.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
using MallocString = std::basic_string<char, std::char_traits<char>, MallocAllocator<char>>;
using MallocStream = std::basic_istringstream<char, std::char_traits<char>, MallocAllocator<char>>;
using MallocPairs =
    std::vector<std::pair<MallocString, MallocString>, MallocAllocator<std::pair<MallocString, MallocString>>>;

// Typical settings: a few known keys and numbered ones, values of a few to some tens of characters.
std::string HundredLines()
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "setting-" + std::to_string(i) + "=value of setting number " + std::to_string(i) + "\n";
    return text;
}

void BM_BootConfigParseText(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    const std::string text = HundredLines();
    for (auto _ : state)
    {
        BootConfigData config(kLabelBootstrap);
        config.ParseText(text.c_str(), nullptr, 0);
        benchmark::DoNotOptimize(config.GetKeyCount());
    }
}
BENCHMARK(BM_BootConfigParseText);

void BM_IStringStreamGetlineSplit(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    const std::string source = HundredLines();
    const MallocString text(source.data(), source.size());
    for (auto _ : state)
    {
        MallocStream stream(text);
        MallocPairs pairs;
        MallocString line;
        while (std::getline(stream, line))
        {
            size_t equals = line.find('=');
            if (equals == MallocString::npos)
                pairs.emplace_back(line, MallocString());
            else
                pairs.emplace_back(line.substr(0, equals), line.substr(equals + 1));
        }
        benchmark::DoNotOptimize(pairs.size());
    }
}
BENCHMARK(BM_IStringStreamGetlineSplit);
} // namespace

VELTO_BENCHMARK_PAIR("BM_BootConfigParseText", "BM_IStringStreamGetlineSplit");
