// The serialized shader records: a pass of 1,000 sub-programs read (names resolved) beside the same
// records written, the byte-swapping reader beside the plain one, the plain reader's block read of
// 10,000 keyword indices beside memcpy, and a program blob entry of 64 parameters parsed beside a bare
// loop of bounded word reads over its bytes.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Serialization/Streams/MemoryBlockSink.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"
#include "Runtime/Serialization/Transfer/DirectReader.h"
#include "Runtime/Serialization/Transfer/DirectWriter.h"
#include "Runtime/Serialization/Transfer/TypeTreeBuilder.h"
#include "Runtime/Shaders/PropertyNames/FastPropertyName.h"
#include "Runtime/Shaders/Serialized/ProgramBlob.h"
#include "Runtime/Shaders/Serialized/SerializedPass.h"
#include "Runtime/Shaders/ShaderModule.h"
#include "Tools/AssetFileWriter/AssetFileWriter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
void StartShaders()
{
    static bool s_Started = []
    {
        SetUpPlayerMemoryForBenchmarks();
        ShaderModuleInitialize();
        InitializePropertyNameRegistry();
        return true;
    }();
    (void)s_Started;
}

// 1,000 variants of the vertex stage, each with parameters of every kind and two keywords.
SerializedPass& BigPass()
{
    static SerializedPass* s_Pass = []
    {
        StartShaders();
        auto* pass = new SerializedPass();
        pass->m_ProgramMask = 1u << kProgramSlotVertex;
        for (int32_t i = 0; i < 1000; ++i)
        {
            SerializedSubProgram& sub = pass->m_Programs[kProgramSlotVertex].m_SubPrograms.emplace_back();
            sub.m_BlobIndex = uint32_t(i);
            sub.m_Channels.Bind(0, 0, false, nullptr);
            sub.m_Channels.Bind(1, 2, false, nullptr);
            sub.AddVectorParam("_Color", 0, 0, 0, 4);
            sub.AddVectorParam(("_Param" + std::to_string(i % 50)).c_str(), 16, 0, 0, 4);
            sub.AddTextureParam("_MainTex", 0, 0, 2);
            sub.AddConstantBuffer("PerDraw", 128);
            sub.AddMatrixParam("_World", 0, 0, 0, 4);
            sub.AddVectorParam("_Tint", 64, 0, 0, 4);
            sub.AddConstantBufferBinding("PerDraw", 0);
            sub.AddSampler(1, 0);
            sub.keywordSet.Enable(i % 32);
            sub.keywordSet.Enable(GetOrCreateShaderKeyword(("BENCH_" + std::to_string(i % 20)).c_str()));
        }
        return pass;
    }();
    return *s_Pass;
}

template <typename Record>
dynamic_array<uint8_t> Write(Record& record)
{
    dynamic_array<uint8_t> bytes(kLabelTempAlloc);
    MemoryBlockSink sink(&bytes);
    DirectWriter writer;
    writer.Init(&sink);
    record.Serialize(writer);
    writer.Complete();
    return bytes;
}

dynamic_array<uint8_t>& PassBytes(bool swapped)
{
    static dynamic_array<uint8_t> s_Plain = Write(BigPass());
    static dynamic_array<uint8_t> s_Swapped = []
    {
        dynamic_array<uint8_t> bytes = s_Plain;
        SerializedPass described;
        TypeTree tree;
        TypeTreeBuilder builder(tree, 0, nullptr, 0);
        builder.BeginField("Base", "SerializedPass", nullptr, 0);
        described.Serialize(builder);
        builder.EndField();
        SwapPayloadAlongTypeTree(tree, bytes.data(), bytes.size());
        return bytes;
    }();
    return swapped ? s_Swapped : s_Plain;
}

template <class Reader>
void ReadPass(benchmark::State& state, bool swapped)
{
    dynamic_array<uint8_t>& bytes = PassBytes(swapped);
    for (auto _ : state)
    {
        MemoryBlockSource source(&bytes);
        Reader reader;
        reader.Init(&source, 0, bytes.size());
        SerializedPass pass;
        pass.Serialize(reader);
        reader.End();
        benchmark::DoNotOptimize(pass.m_NameIndices.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void BM_PassWrite1000SubPrograms(benchmark::State& state)
{
    SerializedPass& pass = BigPass();
    for (auto _ : state)
    {
        dynamic_array<uint8_t> bytes = Write(pass);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_PassWrite1000SubPrograms)->Unit(benchmark::kMillisecond);

void BM_PassRead1000SubPrograms(benchmark::State& state)
{
    ReadPass<DirectReader>(state, false);
}
BENCHMARK(BM_PassRead1000SubPrograms)->Unit(benchmark::kMillisecond);

void BM_PassReadSwapped1000SubPrograms(benchmark::State& state)
{
    ReadPass<SwappingDirectReader>(state, true);
}
BENCHMARK(BM_PassReadSwapped1000SubPrograms)->Unit(benchmark::kMillisecond);

// A sub-program whose only content is 10,000 keyword indices.
dynamic_array<uint8_t>& KeywordBytes()
{
    static dynamic_array<uint8_t> s_Bytes = []
    {
        StartShaders();
        SerializedSubProgram sub;
        for (uint32_t i = 0; i < 10000; ++i)
            sub.m_KeywordIndices.push_back(uint16_t(i));
        return Write(sub);
    }();
    return s_Bytes;
}

void BM_KeywordIndicesRead10000(benchmark::State& state)
{
    dynamic_array<uint8_t>& bytes = KeywordBytes();
    dynamic_array<uint16_t> indices(kLabelTempAlloc);
    for (auto _ : state)
    {
        MemoryBlockSource source(&bytes);
        DirectReader reader;
        // The array's own bytes: its count at offset 12, then the indices.
        reader.Init(&source, 12, 4 + 20000);
        reader.Transfer(indices, "m_KeywordIndices");
        reader.End();
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 20000);
}
BENCHMARK(BM_KeywordIndicesRead10000);

void BM_KeywordIndicesMemcpy10000(benchmark::State& state)
{
    dynamic_array<uint8_t>& bytes = KeywordBytes();
    dynamic_array<uint16_t> indices(kLabelTempAlloc);
    for (auto _ : state)
    {
        indices.resize_uninitialized(10000);
        std::memcpy(indices.data(), bytes.data() + 16, 20000);
        benchmark::DoNotOptimize(indices.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 20000);
}
BENCHMARK(BM_KeywordIndicesMemcpy10000);

// An entry of 64 parameters: 32 in the global buffer, 32 in a second one.
std::vector<uint8_t>& BlobEntry()
{
    static std::vector<uint8_t> s_Bytes = []
    {
        StartShaders();
        std::vector<uint8_t> bytes;
        auto word = [&](uint32_t value)
        {
            for (int32_t shift = 0; shift < 32; shift += 8)
                bytes.push_back(uint8_t(value >> shift));
        };
        auto text = [&](const std::string& value)
        {
            word(uint32_t(value.size()));
            bytes.insert(bytes.end(), value.begin(), value.end());
            while (bytes.size() % 4 != 0)
                bytes.push_back(0);
        };
        for (uint32_t value : {kProgramBlobMagic, 0u, 0u, 0u, 0u, 0u})
            word(value);
        word(1);
        text("FOG_LINEAR");
        text("void main() {}");
        word(1);
        word(0);
        word(2);
        for (const char* buffer : {"$Globals", "PerDraw"})
        {
            text(buffer);
            word(512);
            word(32);
            for (uint32_t i = 0; i < 32; ++i)
            {
                text("_Parameter" + std::to_string(i));
                for (uint32_t value : {0u, 1u, 4u, i % 4 == 0 ? 1u : 0u, 0u, i * 16})
                    word(value);
            }
        }
        word(0);
        return bytes;
    }();
    return s_Bytes;
}

void BM_ProgramBlobRead64Parameters(benchmark::State& state)
{
    std::vector<uint8_t>& bytes = BlobEntry();
    for (auto _ : state)
    {
        SerializedSubProgram* description = ReadProgramBlobDescription(bytes.data(), bytes.data() + bytes.size());
        benchmark::DoNotOptimize(description);
        VELTO_DELETE(description, kLabelShader);
    }
}
BENCHMARK(BM_ProgramBlobRead64Parameters);

void BM_ProgramBlobBoundedWordLoop(benchmark::State& state)
{
    std::vector<uint8_t>& bytes = BlobEntry();
    for (auto _ : state)
    {
        const uint8_t* cursor = bytes.data();
        const uint8_t* end = bytes.data() + bytes.size();
        uint32_t sum = 0;
        uint32_t value;
        while (ReadBlobWord(cursor, end, value))
            sum += value;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ProgramBlobBoundedWordLoop);
} // namespace
