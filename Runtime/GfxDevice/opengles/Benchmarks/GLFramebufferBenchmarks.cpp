// The framebuffer layer and texture units on Mesa's llvmpipe, each pair timed alternately in one run
// (RunBeside: ratio = ours / reference): a framebuffer cache hit among 100 keys beside making, attaching
// and deleting a framebuffer; re-binding the bound target beside raw framebuffer, viewport and scissor
// calls (the GL calls of ours are counted: they must be 0); an unchanged texture-unit bind beside the
// three raw calls; and a blit-shader rectangle beside glBlitFramebuffer of the same rectangle, both
// finished, on the wall clock (the renderer's threads do the work).

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/Benchmarks/LlvmpipeBenchmark.h"
#include "Runtime/GfxDevice/opengles/State/ProgramApplicationGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLCallCounter.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/RenderTargetTestSupport.h"
#include "Runtime/GfxDevice/opengles/Textures/TextureRecordsGLES.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace
{

void BM_FramebufferCacheHitBesideCreation(benchmark::State& state)
{
    OnLlvmpipe(
        state,
        [&](GfxDeviceGLES& device)
        {
            FramebufferManagerGLES& framebuffers = *device.GetFramebuffers();
            std::vector<RenderSurfaceHandle> surfaces;
            std::vector<RenderTargetSetup> setups;
            for (int32_t i = 0; i < 100; ++i)
            {
                surfaces.push_back(device.CreateRenderColorSurface(device.CreateTextureID(), 4, 4, 1, 1, 2, 0, 0));
                setups.push_back(gltest::OneColourTarget(surfaces.back(), nullptr));
                framebuffers.GetOrCreateFramebuffer(setups.back());
            }
            RenderSurfaceHandle depth = device.CreateRenderDepthSurface(0, 4, 4, 1, 1, 2, 2, 0);
            const uint32_t texture = FindTextureRecord(surfaces[0]->textureID)->texture;
            const uint32_t renderbuffer = AsGLSurface(*depth).renderbuffer;
            const GLFunctionTable& gl = device.GetWrapper().gl;
            uint32_t next = 0;
            RunBeside(
                state, 1000,
                [&]
                {
                    next = (next + 37) % 100;
                    benchmark::DoNotOptimize(framebuffers.GetOrCreateFramebuffer(setups[next]));
                },
                [&]
                {
                    GLuint name = 0;
                    gl.glGenFramebuffers(1, &name);
                    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, name);
                    gl.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
                    gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                                 renderbuffer);
                    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
                    gl.glDeleteFramebuffers(1, &name);
                });
            for (RenderSurfaceHandle& surface : surfaces)
                device.DestroyRenderSurface(surface);
            device.DestroyRenderSurface(depth);
        });
}
BENCHMARK(BM_FramebufferCacheHitBesideCreation);

void BM_RebindBoundTargetBesideRawCalls(benchmark::State& state)
{
    OnLlvmpipe(state,
               [&](GfxDeviceGLES& device)
               {
                   FramebufferManagerGLES& framebuffers = *device.GetFramebuffers();
                   RenderSurfaceHandle color =
                       device.CreateRenderColorSurface(device.CreateTextureID(), 64, 64, 1, 1, 2, 0, 0);
                   framebuffers.RequestRenderTargets(gltest::OneColourTarget(color, nullptr));
                   framebuffers.ApplyPendingTarget();
                   const RenderTargetSetup bound = framebuffers.BoundSetup();
                   const GLuint name = framebuffers.BoundFramebuffer().name;
                   // The reference calls the driver directly, past the counted table.
                   const GLFunctionTable gl = device.GetWrapper().gl;
                   double calls = 0;
                   {
                       gltest::GLCallCounter counter(device.GetWrapper());
                       RunBeside(
                           state, 100,
                           [&]
                           {
                               framebuffers.RequestRenderTargets(bound);
                               framebuffers.ApplyPendingTarget();
                           },
                           [&]
                           {
                               gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, name);
                               gl.glViewport(0, 0, 64, 64);
                               gl.glScissor(0, 0, 64, 64);
                           });
                       calls = double(counter.Count("glViewport") + counter.Count("glScissor") +
                                      counter.Count("glGenFramebuffers") + counter.Count("glBindFramebuffer"));
                   }
                   state.counters["gl_calls"] = calls;
                   framebuffers.RequestRenderTargets(framebuffers.BackBufferSetup());
                   framebuffers.ApplyPendingTarget();
                   device.DestroyRenderSurface(color);
               });
}
BENCHMARK(BM_RebindBoundTargetBesideRawCalls);

void BM_UnchangedTextureUnitBesideRawCalls(benchmark::State& state)
{
    OnLlvmpipe(state,
               [&](GfxDeviceGLES& device)
               {
                   GLWrapper& api = device.GetWrapper();
                   DeviceStateGLES& deviceState = device.GetDeviceState();
                   const uint32_t texture = api.CreateTexture(GL_TEXTURE_2D, 8, 1, 4, 4, 1);
                   BindTextureToUnit(deviceState, texture, GL_TEXTURE_2D, 3, 5);
                   const GLuint sampler = deviceState.samplerSlots[5];
                   const GLFunctionTable& gl = api.gl;
                   RunBeside(
                       state, 1000, [&] { BindTextureToUnit(deviceState, texture, GL_TEXTURE_2D, 3, 5); },
                       [&]
                       {
                           gl.glActiveTexture(GL_TEXTURE3);
                           gl.glBindSampler(3, sampler);
                           gl.glBindTexture(GL_TEXTURE_2D, texture);
                       });
                   uint32_t name = texture;
                   api.DeleteTexture(name);
               });
}
BENCHMARK(BM_UnchangedTextureUnitBesideRawCalls);

void BM_BlitRectBesideBlitFramebuffer(benchmark::State& state)
{
    OnLlvmpipe(state,
               [&](GfxDeviceGLES& device)
               {
                   GLWrapper& api = device.GetWrapper();
                   FramebufferManagerGLES& framebuffers = *device.GetFramebuffers();
                   RenderSurfaceHandle source =
                       device.CreateRenderColorSurface(device.CreateTextureID(), 64, 64, 1, 1, 2, 0, 0);
                   RenderSurfaceHandle target =
                       device.CreateRenderColorSurface(device.CreateTextureID(), 64, 64, 1, 1, 2, 0, 0);
                   const ContextObjectHandle sourceFramebuffer = framebuffers.FramebufferForColorSurface(source);
                   framebuffers.RequestRenderTargets(gltest::OneColourTarget(target, nullptr));
                   framebuffers.ApplyPendingTarget();
                   BlitShader& blit = framebuffers.GetBlitShader();
                   if (!blit.Init(device, api, 1, false))
                   {
                       state.SkipWithError("the blit shader does not build");
                       return;
                   }
                   const GLFunctionTable& gl = api.gl;
                   const GfxRectInt whole = {0, 0, 64, 64};
                   double oursSeconds = 0.0, referenceSeconds = 0.0;
                   uint64_t operations = 0;
                   using Clock = std::chrono::steady_clock;
                   for (auto _ : state)
                   {
                       const auto start = Clock::now();
                       for (int32_t i = 0; i < 20; ++i)
                       {
                           blit.BlitRect(device, api, 64, 64, source->textureID, 0, 0, 64, 64, whole);
                           gl.glFinish();
                       }
                       const auto middle = Clock::now();
                       for (int32_t i = 0; i < 20; ++i)
                       {
                           api.BlitFramebuffer(sourceFramebuffer, 3, framebuffers.BoundFramebuffer(), kNoContextObject,
                                               whole, whole, 0);
                           gl.glFinish();
                       }
                       const auto end = Clock::now();
                       oursSeconds += std::chrono::duration<double>(middle - start).count();
                       referenceSeconds += std::chrono::duration<double>(end - middle).count();
                       operations += 20;
                   }
                   if (operations)
                   {
                       state.counters["ours_ns"] = oursSeconds / double(operations) * 1e9;
                       state.counters["reference_ns"] = referenceSeconds / double(operations) * 1e9;
                       state.counters["ratio"] = referenceSeconds > 0.0 ? oursSeconds / referenceSeconds : 0.0;
                   }
                   framebuffers.RequestRenderTargets(framebuffers.BackBufferSetup());
                   framebuffers.ApplyPendingTarget();
                   device.DestroyRenderSurface(source);
                   device.DestroyRenderSurface(target);
               });
}
BENCHMARK(BM_BlitRectBesideBlitFramebuffer)->Unit(benchmark::kMicrosecond);
} // namespace
