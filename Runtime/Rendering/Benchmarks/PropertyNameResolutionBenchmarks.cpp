// Starting the shader property name registry with the 181 built-in names waiting in its queue, beside
// inserting the same texts into a std::unordered_map<std::string, int> (target: at most 1.2x). Both
// include their allocations; the registry's built-in parameter tables are made outside the timing.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/GfxDevice/InstancingPropertyNames.h"
#include "Runtime/Graphics/Texture/TexturePropertyNames.h"
#include "Runtime/Rendering/BuiltinPropertyNames.h"
#include "Runtime/Shaders/PropertyNames/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/PropertyNames/ShaderModulePropertyNames.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{
const std::vector<const char*>& BuiltinTexts()
{
    static const std::vector<const char*> s_Texts = []
    {
        std::vector<const char*> texts;
        std::vector<PropertyNameGroupView> groups(GetRenderingPropertyNameGroups(),
                                                  GetRenderingPropertyNameGroups() + kRenderingPropertyNameGroupCount);
        groups.push_back(g_TexturesPropertyNames.View());
        groups.push_back(g_StereoPropertyNames.View());
        groups.push_back(g_GrabPassPropertyNames.View());
        groups.push_back(g_InstancingPropertyNames.View());
        for (const PropertyNameGroupView& group : groups)
            texts.insert(texts.end(), group.texts, group.texts + group.count);
        return texts;
    }();
    return s_Texts;
}

void BM_ResolvePendingBuiltinNames(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    const std::vector<const char*>& texts = BuiltinTexts();
    std::vector<FastPropertyName> ids(texts.size());
    // Resolves what static initialisation queued.
    InitializePropertyNameRegistry();
    for (auto _ : state)
    {
        state.PauseTiming();
        CleanupPropertyNameRegistry();
        BuildBuiltinShaderParamNames();
        for (size_t i = 0; i < texts.size(); ++i)
            ids[i].SetName(texts[i]);
        state.ResumeTiming();
        InitializePropertyNameRegistry();
    }
    benchmark::DoNotOptimize(ids.data());
}
BENCHMARK(BM_ResolvePendingBuiltinNames);

using Text = std::basic_string<char, std::char_traits<char>, MallocAllocator<char>>;
struct TextHash
{
    size_t operator()(const Text& text) const { return std::hash<std::string_view>()(text); }
};
using ReferenceMap =
    std::unordered_map<Text, int, TextHash, std::equal_to<Text>, MallocAllocator<std::pair<const Text, int>>>;

void BM_ReferenceUnorderedMapInsert(benchmark::State& state)
{
    const std::vector<const char*>& texts = BuiltinTexts();
    // The map object itself on the C library's heap too, made again (untimed) before each pass.
    auto make = [] { return new (std::malloc(sizeof(ReferenceMap))) ReferenceMap; };
    auto destroy = [](ReferenceMap* made)
    {
        made->~ReferenceMap();
        std::free(made);
    };
    ReferenceMap* map = make();
    for (auto _ : state)
    {
        state.PauseTiming();
        destroy(map);
        map = make();
        state.ResumeTiming();
        int next = 1;
        for (const char* text : texts)
        {
            if (map->try_emplace(Text(text), next).second)
                ++next;
        }
    }
    benchmark::DoNotOptimize(map->size());
    destroy(map);
}
BENCHMARK(BM_ReferenceUnorderedMapInsert);
} // namespace

VELTO_BENCHMARK_PAIR("BM_ResolvePendingBuiltinNames", "BM_ReferenceUnorderedMapInsert");
