// Reads of a leaf's world values beside glm composing the same TRS chain, a notifying write over a wide
// subtree beside a plain OR loop over as many masks, and change collection beside a flat scan of the
// same masks. The references run on storage from the C library made before timing starts; glm runs its
// SIMD path (intrinsics and aligned types, set by the program's build).

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformWorldMath.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tests/Support/CLibraryAllocator.h"

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
struct HierarchyDeleter
{
    void operator()(TransformHierarchy* h) const { TransformHierarchy::Destroy(h); }
};
using HierarchyPtr = std::unique_ptr<TransformHierarchy, HierarchyDeleter>;

// A hierarchy of the given parents (parents[i] < i) with its chain in index order, nodes unwatched.
HierarchyPtr MakeHierarchy(const std::vector<int32_t>& parents)
{
    const uint32_t count = uint32_t(parents.size());
    HierarchyPtr h(TransformHierarchy::Create(count, kLabelTransform));
    h->TakeRunFromFreeList(int32_t(count) - 1);
    for (uint32_t i = 0; i < count; ++i)
    {
        const float f = float(i);
        const Quaternionf q = NormalizeRotationSafe(Quaternionf(std::sin(f), std::cos(f * 0.7f), 0.3f, 1.5f));
        h->SetNodeTRS(int32_t(i), Vector3f(0.1f * f, 1.0f, -0.5f), q, Vector3f(1.01f, 0.99f, 1.0f));
        h->parentIndices[i] = parents[i];
        h->deepChildCount[i] = 1;
        h->transforms[i] = nullptr;
        h->nodeIds[i] = -1;
        h->changeBytes[i] = 0;
        h->changedSystemMasks[i] = 0;
        h->interestedSystemMasks[i] = 0;
        h->hierarchySystemMasks[i] = 0;
        h->SetMessageBit(int32_t(i), false);
    }
    for (int32_t i = int32_t(count) - 1; i > 0; --i)
        h->deepChildCount[parents[size_t(i)]] += h->deepChildCount[i];
    return h;
}

HierarchyPtr MakeChain(int32_t depth)
{
    std::vector<int32_t> parents(static_cast<size_t>(depth) + 1);
    for (size_t i = 0; i < parents.size(); ++i)
        parents[i] = int32_t(i) - 1;
    return MakeHierarchy(parents);
}

struct GlmNode
{
    glm::vec3 position;
    glm::quat rotation;
    glm::vec3 scale;
};

CLibraryVector<GlmNode> GlmChain(const TransformHierarchy& h, int32_t leaf)
{
    CLibraryVector<GlmNode> nodes;
    for (int32_t n = leaf; n != -1; n = h.parentIndices[n])
    {
        const TransformTRS& trs = h.localTRS[n];
        nodes.push_back({glm::vec3(trs.position.x, trs.position.y, trs.position.z),
                         glm::quat(trs.rotation.w, trs.rotation.x, trs.rotation.y, trs.rotation.z),
                         glm::vec3(trs.scale.x, trs.scale.y, trs.scale.z)});
    }
    return nodes;
}

void BM_GetLocalToWorldMatrix(benchmark::State& state)
{
    HierarchyPtr h = MakeChain(int32_t(state.range(0)));
    const TransformHandle leaf{h.get(), int32_t(state.range(0))};
    for (auto _ : state)
    {
        Matrix4x4f m = GetLocalToWorldMatrix(leaf);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_GetLocalToWorldMatrix)->Arg(1)->Arg(8)->Arg(64)->Arg(512);

void BM_GlmComposeTRSChain(benchmark::State& state)
{
    HierarchyPtr h = MakeChain(int32_t(state.range(0)));
    const CLibraryVector<GlmNode> nodes = GlmChain(*h, int32_t(state.range(0)));
    for (auto _ : state)
    {
        glm::mat4 m(1.0f);
        for (const GlmNode& node : nodes)
        {
            const glm::mat4 local = glm::translate(glm::mat4(1.0f), node.position) * glm::mat4_cast(node.rotation) *
                                    glm::scale(glm::mat4(1.0f), node.scale);
            m = local * m;
        }
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_GlmComposeTRSChain)->Arg(1)->Arg(8)->Arg(64)->Arg(512);

void BM_GetWorldPosition(benchmark::State& state)
{
    HierarchyPtr h = MakeChain(int32_t(state.range(0)));
    const TransformHandle leaf{h.get(), int32_t(state.range(0))};
    for (auto _ : state)
    {
        Vector3f p = GetWorldPosition(leaf);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_GetWorldPosition)->Arg(1)->Arg(8)->Arg(64)->Arg(512);

// A root with 10,000 children, each watched by the given number of systems.
void BM_SetLocalPositionOnWideRoot(benchmark::State& state)
{
    constexpr int32_t kChildren = 10000;
    TransformChangeDispatch::InitializeClass();
    TransformChangeDispatch& dispatch = *TransformChangeDispatch::Get();
    std::vector<int32_t> systems;
    for (int64_t i = 0; i < state.range(0); ++i)
        systems.push_back(dispatch.RegisterSystem(kInterestPosition));
    std::vector<int32_t> parents(kChildren + 1, 0);
    parents[0] = -1;
    HierarchyPtr h = MakeHierarchy(parents);
    for (int32_t n = 0; n <= kChildren; ++n)
        for (int32_t system : systems)
            dispatch.SetSystemInterested(*h, n, system, true);
    Transform root(kLabelDefault, kCreateDefault);
    root.SetHierarchyHandle(TransformHandle{h.get(), 0});
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 1.0f;
        root.SetLocalPosition(Vector3f(x, 0, 0));
    }
    root.SetHierarchyHandle(TransformHandle());
    h.reset();
    TransformChangeDispatch::CleanupClass();
}
BENCHMARK(BM_SetLocalPositionOnWideRoot)->Arg(1)->Arg(8);

void BM_OrTenThousandMasks(benchmark::State& state)
{
    CLibraryVector<uint32_t> masks(10001, 0);
    uint32_t bit = 1;
    for (auto _ : state)
    {
        for (uint32_t& mask : masks)
            mask |= bit;
        bit = bit * 2 + 1;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OrTenThousandMasks);

constexpr int32_t kHierarchies = 1000;
constexpr int32_t kNodesEach = 100;

// 1,000 watched hierarchies of 100 nodes; every node changed before each collection.
void BM_GetChangedTransforms(benchmark::State& state)
{
    const int32_t workers = int32_t(state.range(0));
    if (workers > 0)
        CreateJobSystem("Benchmark Jobs", "Worker Thread", workers);
    TransformChangeDispatch::InitializeClass();
    TransformChangeDispatch& dispatch = *TransformChangeDispatch::Get();
    const int32_t system = dispatch.RegisterSystem(kInterestPosition);
    std::vector<int32_t> parents(kNodesEach);
    for (int32_t i = 0; i < kNodesEach; ++i)
        parents[size_t(i)] = i == 0 ? -1 : (i - 1) / 4;
    std::vector<HierarchyPtr> hierarchies;
    for (int32_t i = 0; i < kHierarchies; ++i)
    {
        hierarchies.push_back(MakeHierarchy(parents));
        for (int32_t n = 0; n < kNodesEach; ++n)
            dispatch.SetSystemInterested(*hierarchies.back(), n, system, true);
    }
    dynamic_array<TransformHandle> out(kLabelDynamicArray);
    out.reserve(kHierarchies * kNodesEach);
    for (auto _ : state)
    {
        state.PauseTiming();
        for (HierarchyPtr& h : hierarchies)
        {
            h->QueueSystemChanges(0, 1u << system);
            dispatch.QueueHierarchy(*h);
        }
        state.ResumeTiming();
        dispatch.GetChangedTransforms(system, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kHierarchies * kNodesEach);
    hierarchies.clear();
    TransformChangeDispatch::CleanupClass();
    if (workers > 0)
        DestroyJobSystem();
}
BENCHMARK(BM_GetChangedTransforms)->Arg(0)->Arg(1)->Arg(3)->Arg(7)->UseRealTime();

void BM_FlatMaskScan(benchmark::State& state)
{
    const uint32_t bit = 1;
    CLibraryVector<uint32_t> masks(size_t(kHierarchies) * kNodesEach);
    CLibraryVector<TransformHandle> out(masks.size());
    for (auto _ : state)
    {
        state.PauseTiming();
        for (uint32_t& mask : masks)
            mask |= bit;
        state.ResumeTiming();
        size_t count = 0;
        for (size_t i = 0; i < masks.size(); ++i)
        {
            if (masks[i] & bit)
            {
                masks[i] &= ~bit;
                out[count++] = TransformHandle{nullptr, int32_t(i)};
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * kHierarchies * kNodesEach);
}
BENCHMARK(BM_FlatMaskScan)->UseRealTime();
} // namespace

VELTO_BENCHMARK_PAIR("BM_GetLocalToWorldMatrix", "BM_GlmComposeTRSChain");
VELTO_BENCHMARK_PAIR("BM_GetWorldPosition", "BM_GlmComposeTRSChain");
VELTO_BENCHMARK_PAIR("BM_SetLocalPositionOnWideRoot", "BM_OrTenThousandMasks");
VELTO_BENCHMARK_PAIR("BM_GetChangedTransforms", "BM_FlatMaskScan");
