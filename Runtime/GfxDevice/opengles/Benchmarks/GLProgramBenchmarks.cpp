// The GL device's program, buffer and state paths beside the raw GL work they replace, on Mesa's
// llvmpipe, each pair timed alternately in one run (RunBeside: ratio = ours / reference): an apply of 32
// unchanged vec4 values beside 32 glUniform4fv, unchanged uniform-buffer bytes beside glBufferSubData,
// a frame of 1,000 pooled dynamic buffers beside creating and deleting GL buffers and beside orphaning
// one buffer, setting the current blend object beside re-issuing its calls, the depth cache beside
// std::map of the packed key, and building a variant beside compiling and linking the same texts. The
// GL call count of the unchanged apply is reported on the recording fake (it must be 0).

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

void BM_ApplyUnchangedVectorsBesideUniform4fv(benchmark::State& state)
{
    OnLlvmpipe(state,
               [&state](GfxDeviceGLES& device)
               {
                   gltest::ShaderNamesScope names;
                   VectorProgram vectors;
                   MakeVectorProgram(device, vectors);
                   const GpuProgramParameters& parameters = *vectors.info.reflectedParameters;
                   const dynamic_array<ValueParameter>& values = parameters.GetValueParams();
                   std::vector<float> sent;
                   for (int32_t i = 0; i < 32; ++i)
                       sent.insert(sent.end(), {float(i), 0.5f, 0.25f, 1.0f});
                   const GLFunctionTable& gl = device.GetWrapper().gl;
                   vectors.program->ApplyParameters(parameters, vectors.stream.data(), vectors.stream.size());
                   RunBeside(
                       state, 100,
                       [&]
                       {
                           vectors.program->ApplyParameters(parameters, vectors.stream.data(), vectors.stream.size());
                           benchmark::ClobberMemory();
                       },
                       [&]
                       {
                           for (uint32_t i = 0; i < values.size(); ++i)
                               gl.glUniform4fv(values[i].index, 1, &sent[i * 4]);
                           benchmark::ClobberMemory();
                       });
                   delete vectors.program;
               });
}
BENCHMARK(BM_ApplyUnchangedVectorsBesideUniform4fv);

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

void BM_UnchangedUniformBufferBytesBesideBufferSubData(benchmark::State& state)
{
    OnLlvmpipe(state,
               [&state](GfxDeviceGLES& device)
               {
                   UniformBufferCache& cache = device.GetUniformBuffers();
                   const int32_t index = cache.CreateOrUpdateUniformBuffer(1, 256, nullptr);
                   const std::vector<uint8_t> bytes(256, 3);
                   cache.SetUniformBufferBytes(index, 0, bytes.data(), 256);
                   const GLFunctionTable& gl = device.GetWrapper().gl;
                   GLuint buffer = 0;
                   gl.glGenBuffers(1, &buffer);
                   gl.glBindBuffer(GL_UNIFORM_BUFFER, buffer);
                   gl.glBufferData(GL_UNIFORM_BUFFER, 256, bytes.data(), GL_DYNAMIC_DRAW);
                   RunBeside(
                       state, 1000,
                       [&]
                       {
                           cache.SetUniformBufferBytes(index, 0, bytes.data(), 256);
                           benchmark::ClobberMemory();
                       },
                       [&]
                       {
                           gl.glBufferSubData(GL_UNIFORM_BUFFER, 0, 256, bytes.data());
                           benchmark::ClobberMemory();
                       });
                   gl.glDeleteBuffers(1, &buffer);
               });
}
BENCHMARK(BM_UnchangedUniformBufferBytesBesideBufferSubData);

constexpr int32_t kBuffersPerFrame = 1000;
constexpr uint32_t kDynamicBytes = 256;

// One frame: each buffer filled, used and released, then the frame step.
void PooledFrame(DataBufferPoolGLES& pool, const std::vector<uint8_t>& bytes)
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

// Arg 0: beside a GL buffer made, filled and deleted for each; arg 1: beside one buffer orphaned
// (glBufferData with null) and filled for each.
void BM_PooledDynamicBuffersBeside(benchmark::State& state)
{
    const bool orphaning = state.range(0) == 1;
    OnLlvmpipe(state,
               [&state, orphaning](GfxDeviceGLES& device)
               {
                   DataBufferPoolGLES& pool = DataBufferPoolGLES::Get();
                   const GLFunctionTable& gl = device.GetWrapper().gl;
                   const std::vector<uint8_t> bytes(kDynamicBytes, 9);
                   GLuint orphaned = 0;
                   gl.glGenBuffers(1, &orphaned);
                   auto fresh = [&]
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
                   };
                   auto orphan = [&]
                   {
                       gl.glBindBuffer(GL_ARRAY_BUFFER, orphaned);
                       for (int32_t i = 0; i < kBuffersPerFrame; ++i)
                       {
                           gl.glBufferData(GL_ARRAY_BUFFER, kDynamicBytes, nullptr, GL_DYNAMIC_DRAW);
                           gl.glBufferSubData(GL_ARRAY_BUFFER, 0, kDynamicBytes, bytes.data());
                       }
                       benchmark::ClobberMemory();
                   };
                   // The pool reaches its working set first.
                   for (int32_t frame = 0; frame < 8; ++frame)
                       PooledFrame(pool, bytes);
                   auto pooled = [&] { PooledFrame(pool, bytes); };
                   if (orphaning)
                       RunBeside(state, 1, pooled, orphan);
                   else
                       RunBeside(state, 1, pooled, fresh);
                   gl.glDeleteBuffers(1, &orphaned);
                   state.counters["pooled"] = double(pool.FreeCount(kDataBufferVertexDynamic) + pool.PendingCount());
               });
}
BENCHMARK(BM_PooledDynamicBuffersBeside)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

GfxBlendStateDesc AlphaBlend()
{
    GfxBlendStateDesc desc = DefaultBlendDescription();
    desc.targets[0].sourceColor = 5;
    desc.targets[0].destinationColor = 10;
    return desc;
}

// Through the device interface, as the renderer calls it.
void BM_SetCurrentBlendStateBesideReissuedCalls(benchmark::State& state)
{
    OnLlvmpipe(state,
               [&state](GfxDeviceGLES& glDevice)
               {
                   GfxDevice& device = glDevice;
                   DeviceBlendState* blend = device.CreateBlendState(AlphaBlend());
                   device.SetBlendState(blend);
                   const GLFunctionTable& gl = glDevice.GetWrapper().gl;
                   RunBeside(
                       state, 1000,
                       [&]
                       {
                           device.SetBlendState(blend);
                           benchmark::ClobberMemory();
                       },
                       [&]
                       {
                           gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
                           gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
                           gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                           benchmark::ClobberMemory();
                       });
               });
}
BENCHMARK(BM_SetCurrentBlendStateBesideReissuedCalls);

// Hits on a depth cache of the given number of entries: the 16 descriptions of the first eight compare
// functions in turn. Compare bytes past 8 are damaged data (reported once, kept as keys of their own),
// which lets the cache grow past the 18 real descriptions.
constexpr int32_t kDepthHitKeys = 16;

struct PackedDepthObject
{
    uint8_t depthWrite;
    uint8_t compareFunction;
};

void BM_CreateDepthStateHitsBesideStdMap(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    const int32_t entries = int32_t(state.range(0));
    GLStateObjects objects;
    gltest::ConsoleRecorder quiet;
    std::map<uint16_t, PackedDepthObject, std::less<uint16_t>,
             MallocAllocator<std::pair<const uint16_t, PackedDepthObject>>>
        map;
    for (int32_t i = 0; i < entries; ++i)
    {
        objects.CreateDepthState(uint8_t(i & 1), uint8_t(i >> 1));
        map[uint16_t((i & 1) | ((i >> 1) << 8))] = {uint8_t(i & 1), uint8_t(i >> 1)};
    }
    int32_t i = 0, j = 0;
    RunBeside(
        state, 1000,
        [&]
        {
            benchmark::DoNotOptimize(objects.CreateDepthState(uint8_t(i & 1), uint8_t(i >> 1)));
            i = i + 1 == kDepthHitKeys ? 0 : i + 1;
        },
        [&]
        {
            benchmark::DoNotOptimize(&map.find(uint16_t((j & 1) | ((j >> 1) << 8)))->second);
            j = j + 1 == kDepthHitKeys ? 0 : j + 1;
        });
}
BENCHMARK(BM_CreateDepthStateHitsBesideStdMap)->Arg(16)->Arg(256);

// Beside the two stage texts the variant compiles, compiled and linked bare.
void BM_BuildUnlitColorVariantBesideCompileAndLink(benchmark::State& state)
{
    OnLlvmpipe(state,
               [&state](GfxDeviceGLES& device)
               {
                   gltest::ShaderNamesScope names;
                   const GLFunctionTable& gl = device.GetWrapper().gl;
                   // Exactly the texts the variant compiles: the common part, its line break, the stage.
                   const char* vertex = "#version 150\nuniform vec4 _Color;\n\nin vec4 in_POSITION0;\nvoid main()\n{\n "
                                        "   gl_Position = in_POSITION0;\n}";
                   const char* fragment = "#version 150\nuniform vec4 _Color;\n\nout vec4 SV_Target0;\nvoid "
                                          "main()\n{\n    SV_Target0 = _Color;\n}";
                   RunBeside(
                       state, 1,
                       [&]
                       {
                           GpuProgramCreateInfo info;
                           GpuProgramGLES program(device, kUnlitColor, sizeof(kUnlitColor) - 1, &info);
                           benchmark::DoNotOptimize(program.GetProgram());
                       },
                       [&]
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
                       });
               });
}
BENCHMARK(BM_BuildUnlitColorVariantBesideCompileAndLink)->Unit(benchmark::kMillisecond);
} // namespace
