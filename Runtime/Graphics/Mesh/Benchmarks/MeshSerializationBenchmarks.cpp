// Reading a stored 65 535-vertex uncompressed mesh (positions, normals, texture coordinates, tangents, a
// skin and 100 000 indices) from memory beside memcpy of the same bytes: the vertex, index and skin bytes
// go as single block copies, so the read should reach at least 70 % of memcpy's bandwidth (target:
// ratio <= 1.43, time per byte).

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Graphics/Mesh/Benchmarks/MeshBenchmarkObjects.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"
#include "Runtime/Serialization/Transfer/ObjectMemoryStreams.h"
#include "Runtime/Serialization/Transfer/SerializeEntryPoints.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

namespace
{
constexpr uint32_t kVertexCount = 65535;
constexpr uint32_t kIndexCount = 100000;

// The stored bytes of the benchmark mesh, made once.
const dynamic_array<uint8_t>& StoredMesh()
{
    static dynamic_array<uint8_t>* stored = []
    {
        SetUpPlayerMemoryForBenchmarks();
        Mesh* mesh = NewMesh();
        mesh->ResizeVertices(kVertexCount, 0x8B);
        MeshDataBlock& block = mesh->GetWritableMeshData();
        uint8_t* bytes = block.vertexData.GetData();
        for (uint32_t i = 0; i < block.vertexData.GetDataSize(); ++i)
            bytes[i] = uint8_t(i * 13 + 5);
        block.indexBuffer.resize_uninitialized(kIndexCount * 2);
        for (uint32_t i = 0; i < kIndexCount; ++i)
        {
            const uint16_t index = uint16_t((i * 7) % kVertexCount);
            std::memcpy(block.indexBuffer.data() + i * 2, &index, 2);
        }
        block.subMeshes[0].indexCount = kIndexCount;
        block.skin.resize_uninitialized(kVertexCount);
        for (uint32_t v = 0; v < kVertexCount; ++v)
            block.skin[v] = {{0.5f, 0.25f, 0.25f, 0.0f}, {int32_t(v % 4), 1, 2, 0}};
        block.bindPoses.resize_uninitialized(4);
        for (Matrix4x4f& pose : block.bindPoses)
            pose.MakeIdentity();
        auto* out = new dynamic_array<uint8_t>(kLabelTempAlloc);
        WriteObjectToMemory(*mesh, *out, 0);
        DeleteMesh(mesh);
        return out;
    }();
    return *stored;
}

void BM_ReadStoredMesh(benchmark::State& state)
{
    const dynamic_array<uint8_t>& stored = StoredMesh();
    Mesh* mesh = NewMesh();
    for (auto _ : state)
    {
        MemoryBlockSource source(&stored);
        DirectReader reader(0, kLabelBaseObject);
        reader.Init(&source, 0, stored.size());
        mesh->ReadSerialized(reader);
        reader.End();
        benchmark::DoNotOptimize(mesh->GetVertexData().GetData());
    }
    if (mesh->GetVertexCount() != kVertexCount || mesh->GetTotalIndexCount() != kIndexCount ||
        mesh->GetMeshData().skin.size() != kVertexCount)
        state.SkipWithError("the read lost geometry");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stored.size()));
    DeleteMesh(mesh);
}
BENCHMARK(BM_ReadStoredMesh)->Unit(benchmark::kMicrosecond);

void BM_MemcpyStoredMesh(benchmark::State& state)
{
    const dynamic_array<uint8_t>& stored = StoredMesh();
    void* copy = std::malloc(stored.size());
    for (auto _ : state)
    {
        std::memcpy(copy, stored.data(), stored.size());
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stored.size()));
    std::free(copy);
}
BENCHMARK(BM_MemcpyStoredMesh)->Unit(benchmark::kMicrosecond);
} // namespace

VELTO_BENCHMARK_PAIR("BM_ReadStoredMesh", "BM_MemcpyStoredMesh");
