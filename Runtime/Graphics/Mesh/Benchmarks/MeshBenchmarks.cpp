// The mesh's copy on write, bounds and shared block references, each beside its plain counterpart in one
// run: UnshareMeshData of 65 535 vertices and 100 000 indices beside allocating and memcpy-ing the same
// bytes (target: ratio <= 1.2); RecalculateBounds of 65 535 positions beside a min/max loop over a
// std::vector<Vector3f> (target: ratio <= 1.2); AcquireMeshDataBlock and release on 4 threads beside
// copying a std::shared_ptr (target: ratio <= 1).

#include "Runtime/Core/Benchmarks/PairedBenchmark.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr uint32_t kVertexCount = 65535;
constexpr uint32_t kIndexCount = 100000;

float Pseudo(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return float(state >> 8) * (200.0f / 16777216.0f) - 100.0f;
}

Mesh* MakeBenchmarkMesh(uint32_t channels, uint32_t indexCount)
{
    SetUpPlayerMemoryForBenchmarks();
    void* memory = MallocWithLabel(sizeof(Mesh), 16, kLabelBaseObject);
    Mesh* mesh = new (memory) Mesh(kLabelBaseObject, kCreateDefault);
    mesh->ResizeVertices(kVertexCount, channels);
    MeshDataBlock& block = mesh->GetWritableMeshData();
    uint32_t state = 2463534242u;
    float* values = reinterpret_cast<float*>(block.vertexData.GetData());
    for (uint32_t i = 0; i < block.vertexData.GetDataSize() / 4; ++i)
        values[i] = Pseudo(state);
    block.indexBuffer.resize(indexCount * 2);
    for (uint32_t i = 0; i < indexCount * 2; ++i)
        block.indexBuffer[i] = uint8_t(i * 7);
    return mesh;
}

void DestroyBenchmarkMesh(Mesh* mesh)
{
    mesh->~Mesh();
    FreeWithLabel(mesh, kLabelBaseObject);
}

void BM_UnshareMeshData(benchmark::State& state)
{
    Mesh* mesh = MakeBenchmarkMesh(0x03, kIndexCount);
    const VertexData& vertices = mesh->GetVertexData();
    const uint32_t vertexBytes = vertices.GetDataSize();
    MeshDataBlock* held = nullptr;
    void* copies[2] = {};
    PairedBenchmark pair(state);
    for (auto _ : state)
        pair.Sample(
            [&]
            {
                held = mesh->AcquireMeshDataBlock();
                mesh->UnshareMeshData();
            },
            [&]
            {
                const MeshDataBlock& block = mesh->GetMeshData();
                copies[0] = std::malloc(vertexBytes);
                std::memcpy(copies[0], block.vertexData.GetData(), vertexBytes);
                copies[1] = std::malloc(block.indexBuffer.size());
                std::memcpy(copies[1], block.indexBuffer.data(), block.indexBuffer.size());
                benchmark::DoNotOptimize(copies[1]);
            },
            [&]
            {
                ReleaseMeshDataBlock(held);
                held = nullptr;
                for (void*& copy : copies)
                {
                    std::free(copy);
                    copy = nullptr;
                }
            });
    if (mesh->GetMeshData().indexBuffer.size() != kIndexCount * 2)
        state.SkipWithError("the copy lost indices");
    DestroyBenchmarkMesh(mesh);
}
BENCHMARK(BM_UnshareMeshData)->Unit(benchmark::kMicrosecond);

void BM_RecalculateBounds(benchmark::State& state)
{
    Mesh* mesh = MakeBenchmarkMesh(0x01, 0);
    std::vector<Vector3f, MallocAllocator<Vector3f>> positions(kVertexCount);
    mesh->GetVertices(positions.data());
    AABB reference;
    PairedBenchmark pair(state);
    for (auto _ : state)
        pair.Sample([&] { mesh->RecalculateBounds(); },
                    [&]
                    {
                        BoundsMinMax box = BoundsMinMax::empty;
                        for (const Vector3f& p : positions)
                            box.Encapsulate(p);
                        reference = AABB((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
                        benchmark::DoNotOptimize(reference);
                    });
    if (!(reference.m_Center == mesh->GetBounds().m_Center) || !(reference.m_Extent == mesh->GetBounds().m_Extent))
        state.SkipWithError("the bounds and the plain loop disagree");
    DestroyBenchmarkMesh(mesh);
}
BENCHMARK(BM_RecalculateBounds)->Unit(benchmark::kMicrosecond);

constexpr uint32_t kReferencesPerIteration = 4096;
Mesh* s_SharedMesh = nullptr;
std::shared_ptr<int>* s_SharedPointer = nullptr;

void SetUpSharedHolders()
{
    [[maybe_unused]] static const bool done = []
    {
        s_SharedMesh = MakeBenchmarkMesh(0x01, 3);
        s_SharedPointer = new std::shared_ptr<int>(std::allocate_shared<int>(MallocAllocator<int>(), 1));
        return true;
    }();
}

void BM_AcquireMeshDataBlock(benchmark::State& state)
{
    SetUpSharedHolders();
    for (auto _ : state)
        for (uint32_t n = 0; n < kReferencesPerIteration; ++n)
        {
            MeshDataBlock* block = s_SharedMesh->AcquireMeshDataBlock();
            benchmark::DoNotOptimize(block);
            ReleaseMeshDataBlock(block);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kReferencesPerIteration);
}
BENCHMARK(BM_AcquireMeshDataBlock)->Threads(4)->UseRealTime();

void BM_SharedPtrCopy(benchmark::State& state)
{
    SetUpSharedHolders();
    for (auto _ : state)
        for (uint32_t n = 0; n < kReferencesPerIteration; ++n)
        {
            std::shared_ptr<int> copy = *s_SharedPointer;
            benchmark::DoNotOptimize(copy);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kReferencesPerIteration);
}
BENCHMARK(BM_SharedPtrCopy)->Threads(4)->UseRealTime();
} // namespace

VELTO_BENCHMARK_PAIR("BM_AcquireMeshDataBlock", "BM_SharedPtrCopy");
