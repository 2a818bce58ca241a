// The wrapper's shadow hit (the state is already set) beside the same GL call made each time into
// Mesa's software renderer and beside a bare call through a function pointer into a no-op fake; and the
// format and vertex-type lookups beside std::unordered_map<int, ...>::find. The GL call counts of the
// shadow hits are reported (they must be 0).

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/Benchmarks/LlvmpipeBenchmark.h"
#include "Runtime/GfxDevice/opengles/GLDefaultState.h"
#include "Runtime/GfxDevice/opengles/GLTranslationTables.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/EGLTestPlatform.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/FakeGLDriver.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLTestSupport.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <unordered_map>

namespace
{
// One shadowed operation per name, with its state already set.
void WrapperHits(GLWrapper& api, benchmark::State& state)
{
    const ContextObjectHandle framebuffer = api.framebuffers[0];
    api.BindTexture(5, GL_TEXTURE_2D);
    api.UseProgram(0, false);
    api.EnableCapability(kGLCapDepthTest);
    for (auto _ : state)
    {
        api.BindTexture(5, GL_TEXTURE_2D);
        api.UseProgram(0, false);
        api.EnableCapability(kGLCapDepthTest);
        api.BindFramebuffer(0, framebuffer);
        benchmark::ClobberMemory();
    }
}

void BM_WrapperHitOnFake(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    gltest::FakeGLDriver fake;
    gltest::ResetGraphicsCaps();
    GLWrapper api;
    api.Init(12);
    gltest::FixedFramebufferLayer layer;
    ApplyDefaultGLState(api, layer);
    api.BindTexture(5, GL_TEXTURE_2D);
    fake.ClearCalls();
    WrapperHits(api, state);
    state.counters["gl_calls"] = double(fake.calls.size());
}
BENCHMARK(BM_WrapperHitOnFake);

// The reference: the same four calls made into a no-op function each time through pointers.
void APIENTRY NoOpBindTexture(GLenum, GLuint) {}
void APIENTRY NoOpUseProgram(GLuint) {}
void APIENTRY NoOpEnable(GLenum) {}
void APIENTRY NoOpBindFramebuffer(GLenum, GLuint) {}

void BM_BarePointerCallsIntoNoOps(benchmark::State& state)
{
    PFNGLBINDTEXTUREPROC bindTexture = &NoOpBindTexture;
    PFNGLUSEPROGRAMPROC useProgram = &NoOpUseProgram;
    PFNGLENABLEPROC enable = &NoOpEnable;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = &NoOpBindFramebuffer;
    benchmark::DoNotOptimize(bindTexture);
    benchmark::DoNotOptimize(useProgram);
    benchmark::DoNotOptimize(enable);
    benchmark::DoNotOptimize(bindFramebuffer);
    for (auto _ : state)
    {
        bindTexture(GL_TEXTURE_2D, 5);
        useProgram(0);
        enable(GL_DEPTH_TEST);
        bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BarePointerCallsIntoNoOps);

void BM_WrapperHitOnLlvmpipe(benchmark::State& state)
{
    OnLlvmpipe(state, [&state](GfxDeviceGLES& device) { WrapperHits(device.GetWrapper(), state); });
}
BENCHMARK(BM_WrapperHitOnLlvmpipe);

void BM_RawCallsIntoLlvmpipe(benchmark::State& state)
{
    OnLlvmpipe(state,
               [&state](GfxDeviceGLES& device)
               {
                   const GLFunctionTable& gl = device.GetWrapper().gl;
                   for (auto _ : state)
                   {
                       gl.glBindTexture(GL_TEXTURE_2D, 0);
                       gl.glUseProgram(0);
                       gl.glEnable(GL_DEPTH_TEST);
                       gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
                       benchmark::ClobberMemory();
                   }
               });
}
BENCHMARK(BM_RawCallsIntoLlvmpipe);

// Lookups of every graphics format and vertex channel format per iteration.
void BM_FormatAndVertexLookups(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    GraphicsCaps caps;
    auto tables = std::make_unique<GLTranslationTables>();
    InitGLTranslationTables(*tables, caps, 12);
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (int32_t pf = 0; pf < kPixelFormatCount; ++pf)
            sum += GetGLFormatEntry(*tables, pf).internalFormat;
        for (int32_t format = 0; format < kGLVertexFormatCount; ++format)
            sum += GetVertexType(*tables, format).type;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_FormatAndVertexLookups);

void BM_UnorderedMapLookups(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    GraphicsCaps caps;
    auto tables = std::make_unique<GLTranslationTables>();
    InitGLTranslationTables(*tables, caps, 12);
    using FormatMap = std::unordered_map<int, GLFormatEntry, std::hash<int>, std::equal_to<int>,
                                         MallocAllocator<std::pair<const int, GLFormatEntry>>>;
    using VertexMap = std::unordered_map<int, GLVertexType, std::hash<int>, std::equal_to<int>,
                                         MallocAllocator<std::pair<const int, GLVertexType>>>;
    FormatMap formats;
    VertexMap vertices;
    for (int32_t pf = 0; pf < kPixelFormatCount; ++pf)
        formats[pf] = GetGLFormatEntry(*tables, pf);
    for (int32_t format = 0; format < kGLVertexFormatCount; ++format)
        vertices[format] = GetVertexType(*tables, format);
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (int32_t pf = 0; pf < kPixelFormatCount; ++pf)
            sum += formats.find(pf)->second.internalFormat;
        for (int32_t format = 0; format < kGLVertexFormatCount; ++format)
            sum += vertices.find(format)->second.type;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_UnorderedMapLookups);
} // namespace

VELTO_BENCHMARK_PAIR("BM_WrapperHitOnFake", "BM_BarePointerCallsIntoNoOps");
VELTO_BENCHMARK_PAIR("BM_WrapperHitOnLlvmpipe", "BM_RawCallsIntoLlvmpipe");
VELTO_BENCHMARK_PAIR("BM_FormatAndVertexLookups", "BM_UnorderedMapLookups");
