// The GL device's program, buffer and state paths beside the raw GL work they replace, on Mesa's
// llvmpipe: an apply of 32 unchanged vec4 values beside 32 glUniform4fv, unchanged uniform-buffer bytes
// beside glBufferSubData, a frame of 1,000 pooled dynamic buffers beside creating and deleting GL
// buffers (and beside orphaning one buffer), setting the current blend object beside re-issuing its
// calls, the depth cache beside std::map of the packed key, and building a variant beside compiling and
// linking the same texts. The GL call counts of the unchanged paths are reported (they must be 0).

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/GfxDevice/opengles/Benchmarks/LlvmpipeBenchmark.h"
#include "Runtime/GfxDevice/opengles/Buffers/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/Programs/GpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLProgramTestSupport.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace
{
// The unlit-colour variant of the test fixtures.
const char kUnlitColor[] = "#version 150\nuniform vec4 _Color;\n#ifdef VERTEX\nin vec4 in_POSITION0;\nvoid main()\n{\n "
                           "   gl_Position = in_POSITION0;\n}\n#endif\n#ifdef FRAGMENT\nout vec4 SV_Target0;\nvoid "
                           "main()\n{\n    SV_Target0 = _Color;\n}\n#endif\n";

// A fragment stage that reads 32 separate vec4 uniforms.
std::string ThirtyTwoVectors()
{
    std::string declarations, sum;
    for (int32_t i = 0; i < 32; ++i)
    {
        declarations += "uniform vec4 _V" + std::to_string(i) + ";\n";
        sum += (i ? " + _V" : "_V") + std::to_string(i);
    }
    return "#version 150\n#ifdef VERTEX\nin vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n#endif\n"
           "#ifdef FRAGMENT\n" +
           declarations + "out vec4 c;\nvoid main() { c = " + sum + "; }\n#endif\n";
}

struct VectorProgram
{
    GpuProgramCreateInfo info;
    GpuProgramGLES* program = nullptr;
    std::vector<uint8_t> stream;
};

// The program of 32 vectors on the device and a stream that gives each of them one value.
void MakeVectorProgram(GfxDeviceGLES& device, VectorProgram& out)
{
    const std::string text = ThirtyTwoVectors();
    out.program = new GpuProgramGLES(device, text.data(), text.size(), &out.info);
    std::vector<gltest::StreamRecord> records;
    for (int32_t i = 0; i < 32; ++i)
    {
        const std::string name = "_V" + std::to_string(i);
        const int32_t index = gltest::FindValue(out.info.reflectedParameters->GetValueParams(), name.c_str());
        records.push_back({index, 1, {float(i), 0.5f, 0.25f, 1.0f}});
    }
    out.stream = gltest::MakeValueStream(records);
}

void BM_ApplyThirtyTwoUnchangedVectors(benchmark::State& state)
{
    OnLlvmpipe(state,
               [&state](GfxDeviceGLES& device)
               {
                   gltest::ShaderNamesScope names;
                   VectorProgram vectors;
                   MakeVectorProgram(device, vectors);
                   const GpuProgramParameters& parameters = *vectors.info.reflectedParameters;
                   vectors.program->ApplyParameters(parameters, vectors.stream.data(), vectors.stream.size());
                   for (auto _ : state)
                   {
                       vectors.program->ApplyParameters(parameters, vectors.stream.data(), vectors.stream.size());
                       benchmark::ClobberMemory();
                   }
                   delete vectors.program;
               });
}
BENCHMARK(BM_ApplyThirtyTwoUnchangedVectors);

// The same apply on the recording fake, for its GL call count.
void BM_ApplyThirtyTwoUnchangedVectorsOnFake(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    gltest::FakeGLDriver fake;
    gltest::ShaderNamesScope names;
    for (int32_t i = 0; i < 32; ++i)
        fake.uniforms.push_back({"_V" + std::to_string(i), 1, GL_FLOAT_VEC4, i});
    gltest::ConsoleRecorder quiet;
    gltest::FakeGLDeviceScope device(fake);
    VectorProgram vectors;
    MakeVectorProgram(*device, vectors);
    const GpuProgramParameters& parameters = *vectors.info.reflectedParameters;
    vectors.program->ApplyParameters(parameters, vectors.stream.data(), vectors.stream.size());
    fake.ClearCalls();
    for (auto _ : state)
    {
        vectors.program->ApplyParameters(parameters, vectors.stream.data(), vectors.stream.size());
        benchmark::ClobberMemory();
    }
    state.counters["gl_calls"] = double(fake.calls.size());
    delete vectors.program;
}
BENCHMARK(BM_ApplyThirtyTwoUnchangedVectorsOnFake);

void BM_ThirtyTwoUniform4fvIntoLlvmpipe(benchmark::State& state)
{
    OnLlvmpipe(state,
               [&state](GfxDeviceGLES& device)
               {
                   gltest::ShaderNamesScope names;
                   VectorProgram vectors;
                   MakeVectorProgram(device, vectors);
                   const GLFunctionTable& gl = device.GetWrapper().gl;
                   gl.glUseProgram(vectors.program->GetProgram());
                   const dynamic_array<ValueParameter>& values = vectors.info.reflectedParameters->GetValueParams();
                   const float value[4] = {1.0f, 0.5f, 0.25f, 1.0f};
                   for (auto _ : state)
                   {
                       for (const ValueParameter& parameter : values)
                           gl.glUniform4fv(parameter.index, 1, value);
                       benchmark::ClobberMemory();
                   }
                   delete vectors.program;
               });
}
BENCHMARK(BM_ThirtyTwoUniform4fvIntoLlvmpipe);

void BM_SetUniformBufferBytesUnchanged(benchmark::State& state)
{
    OnLlvmpipe(state,
               [&state](GfxDeviceGLES& device)
               {
                   UniformBufferCache& cache = device.GetUniformBuffers();
                   const int32_t index = cache.CreateOrUpdateUniformBuffer(1, 256, nullptr);
                   const std::vector<uint8_t> bytes(256, 3);
                   cache.SetUniformBufferBytes(index, 0, bytes.data(), 256);
                   for (auto _ : state)
                   {
                       cache.SetUniformBufferBytes(index, 0, bytes.data(), 256);
                       benchmark::ClobberMemory();
                   }
               });
}
BENCHMARK(BM_SetUniformBufferBytesUnchanged);

void BM_BufferSubDataOf256BytesIntoLlvmpipe(benchmark::State& state)
{
    OnLlvmpipe(state,
               [&state](GfxDeviceGLES& device)
               {
                   const GLFunctionTable& gl = device.GetWrapper().gl;
                   GLuint buffer = 0;
                   gl.glGenBuffers(1, &buffer);
                   gl.glBindBuffer(GL_UNIFORM_BUFFER, buffer);
                   const std::vector<uint8_t> bytes(256, 3);
                   gl.glBufferData(GL_UNIFORM_BUFFER, 256, bytes.data(), GL_DYNAMIC_DRAW);
                   for (auto _ : state)
                   {
                       gl.glBufferSubData(GL_UNIFORM_BUFFER, 0, 256, bytes.data());
                       benchmark::ClobberMemory();
                   }
                   gl.glDeleteBuffers(1, &buffer);
               });
}
BENCHMARK(BM_BufferSubDataOf256BytesIntoLlvmpipe);

constexpr int32_t kBuffersPerFrame = 1000;
constexpr uint32_t kDynamicBytes = 256;

// One frame per iteration: each buffer filled, used and released, then the frame step.
void BM_PooledDynamicBuffersPerFrame(benchmark::State& state)
{
    OnLlvmpipe(state,
               [&state](GfxDeviceGLES&)
               {
                   DataBufferPoolGLES& pool = DataBufferPoolGLES::Get();
                   const std::vector<uint8_t> bytes(kDynamicBytes, 9);
                   for (auto _ : state)
                   {
                       for (int32_t i = 0; i < kBuffersPerFrame; ++i)
                       {
                           DataBufferGLES* buffer = pool.Acquire(kDynamicBytes, kDataBufferVertexDynamic, false);
                           buffer->Upload(0, kDynamicBytes, bytes.data());
                           buffer->MarkUsed();
                           pool.Release(buffer);
                       }
                       pool.FrameStep();
                   }
                   state.counters["pooled"] = double(pool.FreeCount(kDataBufferVertexDynamic) + pool.PendingCount());
               });
}
BENCHMARK(BM_PooledDynamicBuffersPerFrame)->Unit(benchmark::kMillisecond);

void BM_GenDataDeleteBuffersPerFrame(benchmark::State& state)
{
    OnLlvmpipe(state,
               [&state](GfxDeviceGLES& device)
               {
                   const GLFunctionTable& gl = device.GetWrapper().gl;
                   const std::vector<uint8_t> bytes(kDynamicBytes, 9);
                   for (auto _ : state)
                   {
                       for (int32_t i = 0; i < kBuffersPerFrame; ++i)
                       {
                           GLuint buffer = 0;
                           gl.glGenBuffers(1, &buffer);
                           gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
                           gl.glBufferData(GL_ARRAY_BUFFER, kDynamicBytes, bytes.data(), GL_DYNAMIC_DRAW);
                           gl.glDeleteBuffers(1, &buffer);
                       }
                       benchmark::ClobberMemory();
                   }
               });
}
BENCHMARK(BM_GenDataDeleteBuffersPerFrame)->Unit(benchmark::kMillisecond);

void BM_OrphanOneBufferPerFrame(benchmark::State& state)
{
    OnLlvmpipe(state,
               [&state](GfxDeviceGLES& device)
               {
                   const GLFunctionTable& gl = device.GetWrapper().gl;
                   const std::vector<uint8_t> bytes(kDynamicBytes, 9);
                   GLuint buffer = 0;
                   gl.glGenBuffers(1, &buffer);
                   gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
                   for (auto _ : state)
                   {
                       for (int32_t i = 0; i < kBuffersPerFrame; ++i)
                       {
                           gl.glBufferData(GL_ARRAY_BUFFER, kDynamicBytes, nullptr, GL_DYNAMIC_DRAW);
                           gl.glBufferSubData(GL_ARRAY_BUFFER, 0, kDynamicBytes, bytes.data());
                       }
                       benchmark::ClobberMemory();
                   }
                   gl.glDeleteBuffers(1, &buffer);
               });
}
BENCHMARK(BM_OrphanOneBufferPerFrame)->Unit(benchmark::kMillisecond);

GfxBlendStateDesc AlphaBlend()
{
    GfxBlendStateDesc desc = DefaultBlendDescription();
    desc.targets[0].sourceColor = 5;
    desc.targets[0].destinationColor = 10;
    return desc;
}

// Through the device interface, as the renderer calls it, and on the GL device directly.
void BM_SetCurrentBlendStateThroughGfxDevice(benchmark::State& state)
{
    OnLlvmpipe(state,
               [&state](GfxDeviceGLES& glDevice)
               {
                   GfxDevice& device = glDevice;
                   DeviceBlendState* blend = device.CreateBlendState(AlphaBlend());
                   device.SetBlendState(blend);
                   for (auto _ : state)
                   {
                       device.SetBlendState(blend);
                       benchmark::ClobberMemory();
                   }
               });
}
BENCHMARK(BM_SetCurrentBlendStateThroughGfxDevice);

void BM_SetCurrentBlendState(benchmark::State& state)
{
    OnLlvmpipe(state,
               [&state](GfxDeviceGLES& device)
               {
                   DeviceBlendState* blend = device.CreateBlendState(AlphaBlend());
                   device.SetBlendState(blend);
                   for (auto _ : state)
                   {
                       device.GfxDeviceGLES::SetBlendState(blend);
                       benchmark::ClobberMemory();
                   }
               });
}
BENCHMARK(BM_SetCurrentBlendState);

void BM_ReissueBlendCallsIntoLlvmpipe(benchmark::State& state)
{
    OnLlvmpipe(state,
               [&state](GfxDeviceGLES& device)
               {
                   const GLFunctionTable& gl = device.GetWrapper().gl;
                   for (auto _ : state)
                   {
                       gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
                       gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
                       gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                       benchmark::ClobberMemory();
                   }
               });
}
BENCHMARK(BM_ReissueBlendCallsIntoLlvmpipe);

// Hits on a depth cache of the given number of entries: the 16 descriptions of the first eight compare
// functions in turn. Compare bytes past 8 are damaged data (reported once, kept as keys of their own),
// which lets the cache grow past the 18 real descriptions.
constexpr int32_t kDepthHitKeys = 16;

void BM_CreateDepthStateHits(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    const int32_t entries = int32_t(state.range(0));
    GLStateObjects objects;
    gltest::ConsoleRecorder quiet;
    for (int32_t i = 0; i < entries; ++i)
        objects.CreateDepthState(uint8_t(i & 1), uint8_t(i >> 1));
    int32_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(objects.CreateDepthState(uint8_t(i & 1), uint8_t(i >> 1)));
        i = i + 1 == kDepthHitKeys ? 0 : i + 1;
    }
}
BENCHMARK(BM_CreateDepthStateHits)->Arg(16)->Arg(256);

struct PackedDepthObject
{
    uint8_t depthWrite;
    uint8_t compareFunction;
};

void BM_StdMapOfPackedDepthKeys(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    const int32_t entries = int32_t(state.range(0));
    std::map<uint16_t, PackedDepthObject, std::less<uint16_t>,
             MallocAllocator<std::pair<const uint16_t, PackedDepthObject>>>
        map;
    for (int32_t i = 0; i < entries; ++i)
        map[uint16_t((i & 1) | ((i >> 1) << 8))] = {uint8_t(i & 1), uint8_t(i >> 1)};
    int32_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&map.find(uint16_t((i & 1) | ((i >> 1) << 8)))->second);
        i = i + 1 == kDepthHitKeys ? 0 : i + 1;
    }
}
BENCHMARK(BM_StdMapOfPackedDepthKeys)->Arg(16)->Arg(256);

void BM_BuildUnlitColorVariant(benchmark::State& state)
{
    OnLlvmpipe(state,
               [&state](GfxDeviceGLES& device)
               {
                   gltest::ShaderNamesScope names;
                   for (auto _ : state)
                   {
                       GpuProgramCreateInfo info;
                       GpuProgramGLES program(device, kUnlitColor, sizeof(kUnlitColor) - 1, &info);
                       benchmark::DoNotOptimize(program.GetProgram());
                   }
               });
}
BENCHMARK(BM_BuildUnlitColorVariant)->Unit(benchmark::kMillisecond);

// The reference: the two stage texts the variant compiles, compiled and linked bare.
void BM_CompileAndLinkUnlitColorTexts(benchmark::State& state)
{
    OnLlvmpipe(state,
               [&state](GfxDeviceGLES& device)
               {
                   const GLFunctionTable& gl = device.GetWrapper().gl;
                   const char* vertex = "#version 150\nuniform vec4 _Color;\nin vec4 in_POSITION0;\nvoid main()\n{\n "
                                        "   gl_Position = in_POSITION0;\n}";
                   const char* fragment = "#version 150\nuniform vec4 _Color;\nout vec4 SV_Target0;\nvoid main()\n{\n "
                                          "   SV_Target0 = _Color;\n}";
                   for (auto _ : state)
                   {
                       const GLuint vs = gl.glCreateShader(GL_VERTEX_SHADER);
                       gl.glShaderSource(vs, 1, &vertex, nullptr);
                       gl.glCompileShader(vs);
                       const GLuint fs = gl.glCreateShader(GL_FRAGMENT_SHADER);
                       gl.glShaderSource(fs, 1, &fragment, nullptr);
                       gl.glCompileShader(fs);
                       const GLuint program = gl.glCreateProgram();
                       gl.glAttachShader(program, vs);
                       gl.glAttachShader(program, fs);
                       gl.glBindAttribLocation(program, 0, "in_POSITION0");
                       gl.glLinkProgram(program);
                       GLint linked = 0;
                       gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
                       benchmark::DoNotOptimize(linked);
                       gl.glDeleteShader(vs);
                       gl.glDeleteShader(fs);
                       gl.glDeleteProgram(program);
                   }
               });
}
BENCHMARK(BM_CompileAndLinkUnlitColorTexts)->Unit(benchmark::kMillisecond);
} // namespace
