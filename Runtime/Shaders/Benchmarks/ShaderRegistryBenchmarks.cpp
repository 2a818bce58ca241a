// Keyword and tag lookups of names already registered, on 1, 4 and 8 threads at once, beside a
// std::map<std::string, int> find under a std::shared_mutex: the registries' spin lock and byte-ordered
// (or case-folded) maps against the standard forms, scaling included.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Shaders/Keywords/ShaderKeywords.h"
#include "Runtime/Shaders/Tags/ShaderTags.h"

#include <benchmark/benchmark.h>

#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace
{
constexpr int kExtraNames = 40;

using ReferenceString = std::basic_string<char, std::char_traits<char>, MallocAllocator<char>>;
using ReferenceMap =
    std::map<ReferenceString, int, std::less<>, MallocAllocator<std::pair<const ReferenceString, int>>>;

struct Registries
{
    std::vector<std::string> keywords;
    std::vector<std::string> tags;
    ReferenceMap keywordMap;
    std::shared_mutex mutex;
};

Registries& Started()
{
    // Made once, before any thread of a run looks a name up.
    static Registries* s_Registries = []
    {
        SetUpPlayerMemoryForBenchmarks();
        auto* registries = new Registries();
        InitializeShaderKeywords();
        InitializeShaderTags();
        for (int i = 0; i < kBuiltinShaderKeywordCount; ++i)
            registries->keywords.push_back(GetShaderKeywordName(i));
        for (int i = 0; i < kExtraNames; ++i)
        {
            registries->keywords.push_back("_BENCH_KEYWORD_" + std::to_string(i * 31));
            GetOrCreateShaderKeyword(registries->keywords.back().c_str());
            registries->tags.push_back("BenchTag" + std::to_string(i * 31));
            GetOrCreateShaderTagId(registries->tags.back().c_str());
        }
        for (const char* tag : {"LightMode", "RenderType", "Queue", "ForwardBase", "ShadowCaster", "true"})
            registries->tags.push_back(tag);
        for (size_t i = 0; i < registries->keywords.size(); ++i)
            registries->keywordMap.emplace(ReferenceString(registries->keywords[i].c_str()), int(i));
        return registries;
    }();
    return *s_Registries;
}

// Each thread walks the names from its own start, so the threads look up different names at once.
template <typename LookUp>
void LookUpEach(benchmark::State& state, const std::vector<std::string>& names, LookUp lookUp)
{
    size_t i = size_t(state.thread_index()) * 7;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(lookUp(names[i % names.size()].c_str()));
        ++i;
    }
}

void BM_KeywordLookup(benchmark::State& state)
{
    LookUpEach(state, Started().keywords, [](const char* name) { return GetOrCreateShaderKeyword(name); });
}
BENCHMARK(BM_KeywordLookup)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

void BM_TagLookup(benchmark::State& state)
{
    LookUpEach(state, Started().tags, [](const char* name) { return GetOrCreateShaderTagId(name); });
}
BENCHMARK(BM_TagLookup)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

void BM_ReferenceMapUnderSharedMutex(benchmark::State& state)
{
    Registries& registries = Started();
    LookUpEach(state, registries.keywords,
               [&registries](const char* name)
               {
                   std::shared_lock<std::shared_mutex> lock(registries.mutex);
                   auto found = registries.keywordMap.find(name);
                   return found != registries.keywordMap.end() ? found->second : -1;
               });
}
BENCHMARK(BM_ReferenceMapUnderSharedMutex)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();
} // namespace
