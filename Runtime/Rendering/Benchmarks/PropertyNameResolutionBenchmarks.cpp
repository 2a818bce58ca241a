// Starting the shader property name registry with the 181 built-in names waiting in its queue, beside
// inserting the same texts into a std::unordered_map<std::string, int> (target: at most 1.2x). Both
// include their allocations; the registry's built-in parameter tables are made outside the timing.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/GfxDevice/InstancingPropertyNames.h"
#include "Runtime/Graphics/Texture/TexturePropertyNames.h"
#include "Runtime/Rendering/BuiltinPropertyNames.h"
#include "Runtime/Shaders/PropertyNames/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/PropertyNames/ShaderModulePropertyNames.h"

#include <benchmark/benchmark.h>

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
        const PropertyNameGroupView groups[] = {g_SpriteRenderDataPropertyNames.View(),
                                                g_LightRenderDataPropertyNames.View(),
                                                g_LensFlaresPropertyNames.View(),
                                                g_RenderPreparationPropertyNames.View(),
                                                g_CameraTexturesPropertyNames.View(),
                                                g_CameraTargetsPropertyNames.View(),
                                                g_GUITextureDrawingPropertyNames.View(),
                                                g_CullingPropertyNames.View(),
                                                g_LightingPropertyNames.View(),
                                                g_DeferredLightingPropertyNames.View(),
                                                g_MotionVectorsPropertyNames.View(),
                                                g_LightPrePassPropertyNames.View(),
                                                g_ForwardLightingPropertyNames.View(),
                                                g_ScreenSpaceShadowsPropertyNames.View(),
                                                g_ShadowMapsPropertyNames.View(),
                                                g_BillboardsPropertyNames.View(),
                                                g_LineRenderersPropertyNames.View(),
                                                g_TexturesPropertyNames.View(),
                                                g_StereoPropertyNames.View(),
                                                g_GrabPassPropertyNames.View(),
                                                g_InstancingPropertyNames.View(),
                                                g_TreeWindPropertyNames.View(),
                                                g_TerrainPropertyNames.View(),
                                                g_DetailAndGrassPropertyNames.View(),
                                                g_SplatMapsPropertyNames.View(),
                                                g_TreeWindSettingsPropertyNames.View(),
                                                g_TreeWindQualityPropertyNames.View(),
                                                g_TreeBillboardsPropertyNames.View(),
                                                g_ParticleColorsPropertyNames.View(),
                                                g_ParticleTexturesPropertyNames.View(),
                                                g_CanvasUIPropertyNames.View(),
                                                g_VRDisplaysPropertyNames.View(),
                                                g_GIOutputBoostPropertyNames.View()};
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
    ReferenceMap* map = new ReferenceMap;
    for (auto _ : state)
    {
        state.PauseTiming();
        delete map;
        map = new ReferenceMap;
        state.ResumeTiming();
        int next = 1;
        for (const char* text : texts)
        {
            if (map->try_emplace(Text(text), next).second)
                ++next;
        }
    }
    benchmark::DoNotOptimize(map->size());
    delete map;
}
BENCHMARK(BM_ReferenceUnorderedMapInsert);
} // namespace
