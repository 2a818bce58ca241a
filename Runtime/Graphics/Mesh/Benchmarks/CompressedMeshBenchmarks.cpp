// The decoding of compressed meshes: UnpackFloats of 10^6 values at 16 bits beside a loop converting
// 10^6 uint16_t to float with the same double-precision scale and start (target: ratio <= 3); and
// DecompressMesh of a 65 535-vertex level-1 mesh (positions, normals, tangents, colours, one texture
// coordinate channel, a skin and 65 535 triangles), reported in MB/s of rebuilt vertex, index and skin bytes.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Graphics/Mesh/Benchmarks/MeshBenchmarkObjects.h"
#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t kValueCount = 1000000;
constexpr uint32_t kVertexCount = 65535;

uint32_t Pseudo(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// 10^6 values over [-50, 50] packed at 16 bits.
const PackedBitVectorFloat& SixteenBitVector()
{
    static const PackedBitVectorFloat* vector = []
    {
        SetUpPlayerMemoryForBenchmarks();
        std::vector<float, MallocAllocator<float>> values(kValueCount);
        uint32_t state = 2463534242u;
        for (float& v : values)
            v = float(Pseudo(state) >> 8) * (100.0f / 16777216.0f) - 50.0f;
        auto* packed = new PackedBitVectorFloat();
        PackFloats(*packed, values.data(), 1, 4, int32_t(kValueCount), 16, false);
        return packed;
    }();
    return *vector;
}

void BM_UnpackFloats16Bits(benchmark::State& state)
{
    const PackedBitVectorFloat& vector = SixteenBitVector();
    std::vector<float, MallocAllocator<float>> out(kValueCount);
    for (auto _ : state)
    {
        UnpackFloats(vector, out.data(), 1, 4, 0, -1);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kValueCount);
}
BENCHMARK(BM_UnpackFloats16Bits)->Unit(benchmark::kMicrosecond);

// The same codes as plain 16-bit integers, scaled as the unpacker scales them.
void BM_ConvertUInt16ToFloat(benchmark::State& state)
{
    const PackedBitVectorFloat& vector = SixteenBitVector();
    std::vector<uint16_t, MallocAllocator<uint16_t>> codes(kValueCount);
    std::memcpy(codes.data(), vector.m_Data.data(), size_t(kValueCount) * 2);
    std::vector<float, MallocAllocator<float>> out(kValueCount);
    const double scale = double(vector.m_Range) / 65535.0;
    const double start = vector.m_Start;
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kValueCount; ++i)
            out[i] = float(double(codes[i]) * scale + start);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    std::vector<float, MallocAllocator<float>> unpacked(kValueCount);
    UnpackFloats(vector, unpacked.data(), 1, 4, 0, -1);
    if (std::memcmp(unpacked.data(), out.data(), size_t(kValueCount) * 4) != 0)
        state.SkipWithError("the unpacker and the plain loop disagree");
    state.SetItemsProcessed(int64_t(state.iterations()) * kValueCount);
}
BENCHMARK(BM_ConvertUInt16ToFloat)->Unit(benchmark::kMicrosecond);

VELTO_BENCHMARK_PAIR("BM_UnpackFloats16Bits", "BM_ConvertUInt16ToFloat");

// A level-1 record of a skinned mesh with every common channel.
const CompressedMesh& LevelOneRecord()
{
    static const CompressedMesh* record = []
    {
        SetUpPlayerMemoryForBenchmarks();
        Mesh* mesh = NewMesh();
        const uint32_t channels = 0x87 | (1u << kShaderChannelTexCoord0);
        mesh->ResizeVertices(kVertexCount, channels);
        MeshDataBlock& block = mesh->GetWritableMeshData();
        VertexData& data = block.vertexData;
        uint32_t state = 2463534242u;
        auto unit = [&] { return float(Pseudo(state) >> 8) * (2.0f / 16777216.0f) - 1.0f; };
        for (uint32_t v = 0; v < kVertexCount; ++v)
        {
            float* position = reinterpret_cast<float*>(data.GetChannelData(kShaderChannelVertex) +
                                                       v * data.GetChannelStride(kShaderChannelVertex));
            for (int c = 0; c < 3; ++c)
                position[c] = unit() * 10.0f;
            float* normal = reinterpret_cast<float*>(data.GetChannelData(kShaderChannelNormal) +
                                                     v * data.GetChannelStride(kShaderChannelNormal));
            float* tangent = reinterpret_cast<float*>(data.GetChannelData(kShaderChannelTangent) +
                                                      v * data.GetChannelStride(kShaderChannelTangent));
            const float x = unit();
            const float y = unit() * std::sqrt(1.0f - x * x);
            normal[0] = tangent[1] = x;
            normal[1] = tangent[0] = y;
            normal[2] = tangent[2] = std::sqrt(std::fmax(0.0f, 1.0f - x * x - y * y));
            tangent[3] = v % 2 == 0 ? 1.0f : -1.0f;
            float* uv = reinterpret_cast<float*>(data.GetChannelData(kShaderChannelTexCoord0) +
                                                 v * data.GetChannelStride(kShaderChannelTexCoord0));
            uv[0] = unit();
            uv[1] = unit();
            uint8_t* color = data.GetChannelData(kShaderChannelColor) + v * data.GetChannelStride(kShaderChannelColor);
            const uint32_t bits = Pseudo(state);
            std::memcpy(color, &bits, 4);
            const float w0 = 0.5f + unit() * 0.25f;
            block.skin.push_back(BoneWeights4{{w0, 1.0f - w0, 0, 0}, {int32_t(v % 40), int32_t((v + 1) % 40), 0, 0}});
        }
        for (uint32_t t = 0; t < kVertexCount; ++t)
            for (uint32_t k = 0; k < 3; ++k)
            {
                const uint16_t index = uint16_t(Pseudo(state) % kVertexCount);
                block.indexBuffer.push_back(uint8_t(index));
                block.indexBuffer.push_back(uint8_t(index >> 8));
            }
        auto* compressed = new CompressedMesh();
        CompressMesh(*compressed, *mesh, GetMeshCompressionBits(1));
        DeleteMesh(mesh);
        return compressed;
    }();
    return *record;
}

void BM_DecompressMeshLevel1(benchmark::State& state)
{
    const CompressedMesh& record = LevelOneRecord();
    Mesh* mesh = NewMesh();
    uint64_t bytes = 0;
    for (auto _ : state)
    {
        if (!DecompressMesh(record, *mesh))
        {
            state.SkipWithError("the record did not decompress");
            break;
        }
        const MeshDataBlock& block = mesh->GetMeshData();
        bytes += block.vertexData.GetDataSize() + block.indexBuffer.size() + block.skin.size() * sizeof(BoneWeights4);
        benchmark::DoNotOptimize(block.vertexData.GetData());
    }
    state.SetBytesProcessed(int64_t(bytes));
    DeleteMesh(mesh);
}
BENCHMARK(BM_DecompressMeshLevel1)->Unit(benchmark::kMillisecond);
} // namespace
