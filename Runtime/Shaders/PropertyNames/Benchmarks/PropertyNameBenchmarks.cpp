// Naming a known property beside a std::map<std::string, int> find under a std::shared_mutex, and reading
// the name of a registered id beside a std::vector read: the registry's spin lock and strcmp-ordered map
// against the standard forms.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Shaders/PropertyNames/FastPropertyName.h"

#include <benchmark/benchmark.h>

#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace
{
constexpr int kNames = 200;

const std::vector<std::string>& Texts()
{
    static const std::vector<std::string> s_Texts = []
    {
        std::vector<std::string> texts;
        for (int i = 0; i < kNames; ++i)
            texts.push_back("_BenchProperty" + std::to_string(i * 7919));
        return texts;
    }();
    return s_Texts;
}

void StartRegistry()
{
    SetUpPlayerMemoryForBenchmarks();
    if (!IsPropertyNameRegistryCreated())
    {
        InitializePropertyNameRegistry();
        for (const std::string& text : Texts())
            FastPropertyName(text.c_str());
    }
}

void BM_SetNameKnown(benchmark::State& state)
{
    StartRegistry();
    const std::vector<std::string>& texts = Texts();
    size_t i = 0;
    for (auto _ : state)
    {
        FastPropertyName name;
        name.SetName(texts[i].c_str());
        benchmark::DoNotOptimize(name.index);
        i = i + 1 == texts.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_SetNameKnown);

void BM_ReferenceMapFindUnderSharedMutex(benchmark::State& state)
{
    const std::vector<std::string>& texts = Texts();
    std::map<std::string, int> map;
    for (int i = 0; i < kNames; ++i)
        map.emplace(texts[size_t(i)], i + 1);
    std::shared_mutex mutex;
    size_t i = 0;
    for (auto _ : state)
    {
        // Callers hold the text as a C string, as they do for SetName.
        const char* text = texts[i].c_str();
        int id = -1;
        {
            std::shared_lock<std::shared_mutex> lock(mutex);
            auto found = map.find(text);
            if (found != map.end())
                id = found->second;
        }
        benchmark::DoNotOptimize(id);
        i = i + 1 == texts.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_ReferenceMapFindUnderSharedMutex);

void BM_GetNameRegistered(benchmark::State& state)
{
    StartRegistry();
    std::vector<FastPropertyName> names(Texts().size());
    for (size_t i = 0; i < names.size(); ++i)
        names[i].SetName(Texts()[i].c_str());
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(names[i].GetName());
        i = i + 1 == names.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_GetNameRegistered);

void BM_ReferenceVectorRead(benchmark::State& state)
{
    std::vector<const char*> list;
    for (const std::string& text : Texts())
        list.push_back(text.c_str());
    std::vector<int> ids(list.size());
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = int(i);
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(list[size_t(ids[i])]);
        i = i + 1 == ids.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_ReferenceVectorRead);
} // namespace
