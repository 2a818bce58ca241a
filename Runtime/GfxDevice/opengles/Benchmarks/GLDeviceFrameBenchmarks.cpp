// Draws, uploads and read-backs of the GL device on Mesa's llvmpipe, each beside the bare GL call on
// the same context (RunBeside: ratio = ours / reference): a repeated draw (SetShaders, SetTextures and
// DrawBuffers of one range) beside glDrawElements of the same buffers, and once more with state caching
// off (the fake-driver draw tests check that a repeated draw issues the draw call alone); a 1024 x 1024
// RGBA8 UploadTexture2D beside glTexSubImage2D of the same bytes; a 320 x 240 ReadbackImage beside
// glReadPixels into the same memory.

#include "Runtime/GfxDevice/GfxDeviceDescs.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/Programs/GfxPassPrograms.h"
#include "Runtime/GfxDevice/Programs/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/Benchmarks/LlvmpipeBenchmark.h"
#include "Runtime/GfxDevice/opengles/Buffers/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/Buffers/GfxBufferGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLProgramTestSupport.h"
#include "Runtime/Graphics/Formats/GraphicsFormat.h"
#include "Runtime/Graphics/Formats/TextureFormat.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
const char kUnlitColor[] = "#version 150\nuniform vec4 _Color;\n#ifdef VERTEX\nin vec4 in_POSITION0;\nvoid main() { "
                           "gl_Position = in_POSITION0; }\n#endif\n#ifdef FRAGMENT\nout vec4 SV_Target0;\nvoid "
                           "main() { SV_Target0 = _Color; }\n#endif\n";

void BM_RepeatedDrawBesideBareDrawElements(benchmark::State& state)
{
    const bool caching = state.range(0) != 0;
    OnLlvmpipe(state,
               [&](GfxDeviceGLES& device)
               {
                   gltest::ShaderNamesScope names;
                   SetMainGfxDevice(&device);
                   const std::string text = kUnlitColor;
                   GpuProgramCreateInfo info;
                   GpuProgram* program = device.CreateGpuProgram(8, text.data(), text.size(), &info);
                   const int32_t color = gltest::FindValue(info.reflectedParameters->GetValueParams(), "_Color");
                   const std::vector<uint8_t> values = gltest::MakeValueStream({{color, 1, {0.0f, 1.0f, 0.0f, 1.0f}}});
                   GfxPassPrograms programs;
                   programs.programs[0] = program;
                   programs.parameters[0] = info.reflectedParameters;
                   programs.values[0] = values.data();
                   programs.valueSizes[0] = uint32_t(values.size());

                   const float vertices[] = {-0.1f, -0.1f, 0, 1, -0.1f, 0.1f, 0, 1, 0.1f, -0.1f, 0, 1};
                   const uint16_t indices[] = {0, 1, 2};
                   GfxBufferDesc desc = {};
                   desc.size = sizeof(vertices);
                   desc.words[0] = kGfxBufferVertex;
                   GfxBuffer* vertexBuffer = device.CreateBuffer(desc, vertices);
                   desc.size = sizeof(indices);
                   desc.words[0] = kGfxBufferIndex;
                   GfxBuffer* indexBuffer = device.CreateBuffer(desc, indices);
                   VertexChannelLayout layout = {};
                   layout.channels[0] = {0, 0, 0, 4};
                   VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
                   const GfxVertexStream streams[1] = {{vertexBuffer, 16}};
                   const GfxDrawRange range = {0, 0, 3, 0, 0, 3, 1, 0};
                   const GfxTextureBinding binding = {0, -1, 0};
                   GLWrapper& api = device.GetWrapper();
                   api.stateCachingEnabled = caching;
                   auto draw = [&]
                   {
                       device.SetShaders(programs);
                       device.SetTextures(0, 1, &binding);
                       device.DrawBuffers(indexBuffer, streams, 1, &range, 1, declaration, 1u);
                   };
                   draw();
                   const uint32_t glIndices = GfxBufferGLES::From(indexBuffer)->GetData()->glBuffer;
                   RunBeside(state, 10000, draw,
                             [&]
                             {
                                 api.gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, glIndices);
                                 api.gl.glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, nullptr);
                             });
                   api.gl.glFinish();
                   api.stateCachingEnabled = true;
                   device.DeleteBuffer(vertexBuffer);
                   device.DeleteBuffer(indexBuffer);
                   device.DestroyGpuProgram(program);
                   SetMainGfxDevice(nullptr);
               });
}
BENCHMARK(BM_RepeatedDrawBesideBareDrawElements)->ArgName("caching")->Arg(1)->Arg(0);

void BM_UploadTexture2DBesideTexSubImage(benchmark::State& state)
{
    OnLlvmpipe(state,
               [&](GfxDeviceGLES& device)
               {
                   constexpr int32_t kEdge = 1024;
                   std::vector<uint8_t> pixels(size_t(kEdge) * kEdge * 4, 0x5A);
                   const TextureID ours = device.CreateTextureID();
                   GLWrapper& api = device.GetWrapper();
                   uint32_t reference = api.CreateTexture(GL_TEXTURE_2D, kFormatRGBA8_UNorm, 1, kEdge, kEdge, 1);
                   RunBeside(
                       state, 4,
                       [&] {
                           device.UploadTexture2D(ours, 2, pixels.data(), pixels.size(), kEdge, kEdge,
                                                  kFormatRGBA8_UNorm, 1, 0, 0);
                       },
                       [&]
                       {
                           api.BindTexture(reference, GL_TEXTURE_2D);
                           api.gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kEdge, kEdge, GL_RGBA, GL_UNSIGNED_BYTE,
                                                  pixels.data());
                       });
                   state.SetBytesProcessed(int64_t(state.iterations()) * 4 * 2 * int64_t(pixels.size()));
                   device.DeleteTexture(ours);
                   api.DeleteTexture(reference);
               });
}
BENCHMARK(BM_UploadTexture2DBesideTexSubImage);

void BM_ReadbackImageBesideReadPixels(benchmark::State& state)
{
    OnLlvmpipe(state,
               [&](GfxDeviceGLES& device)
               {
                   constexpr int32_t kWidth = 320, kHeight = 240;
                   std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4, 0);
                   GfxImage image(ImageSpan(kWidth, kHeight, kWidth * 4, kTexFormatRGBA32, pixels.data()));
                   const float clear[4] = {0.25f, 0.5f, 0.75f, 1.0f};
                   device.Clear(1, clear, 1.0f, 0);
                   GLWrapper& api = device.GetWrapper();
                   RunBeside(
                       state, 20, [&] { device.ReadbackImage(image, 0, 0, kWidth, kHeight, 0, 0); },
                       [&] { api.gl.glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data()); });
               });
}
BENCHMARK(BM_ReadbackImageBesideReadPixels);
} // namespace
