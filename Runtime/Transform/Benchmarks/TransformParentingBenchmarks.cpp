// Re-parenting a 10-node subtree inside hierarchies of 100 and 100,000 nodes (the cost must not grow
// with the hierarchy: no node data moves), the same subtree across two hierarchies beside a memcpy of
// the moved nodes' bytes, and assembling 10,000 loaded transforms beside filling a std::vector of as
// many nodes in the same pre-order. The transforms stand alone, without game objects or dispatches.

#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tests/Support/CLibraryAllocator.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
struct Forest
{
    std::vector<std::unique_ptr<Transform>> owned;

    Transform* Make()
    {
        owned.push_back(std::make_unique<Transform>(kLabelBaseObject, kCreateDefault));
        Transform* t = owned.back().get();
        t->Reset();
        return t;
    }
    static void Link(Transform& child, Transform& parent)
    {
        child.SetParentInternal(&parent);
        parent.GetChildrenInternal().push_back(&child);
    }
    // A node with nine leaf children.
    Transform* MakeSubtree()
    {
        Transform* top = Make();
        for (int i = 0; i < 9; ++i)
            Link(*Make(), *top);
        return top;
    }
    ~Forest()
    {
        // Roots first: each takes its hierarchy with it.
        for (auto& t : owned)
        {
            if (t->GetParent() == nullptr)
                t->CleanupBeforeDelete();
        }
        for (auto& t : owned)
            t->SetHierarchyHandle(TransformHandle());
    }
};

// root(padding leaves..., a(subtree), b): the subtree moves between a and b.
void BM_SetParentInsideOneHierarchy(benchmark::State& state)
{
    const int32_t nodes = int32_t(state.range(0));
    Forest forest;
    Transform* root = forest.Make();
    for (int32_t i = 0; i < nodes - 13; ++i)
        Forest::Link(*forest.Make(), *root);
    Transform* a = forest.Make();
    Transform* b = forest.Make();
    Forest::Link(*a, *root);
    Forest::Link(*b, *root);
    Transform* subtree = forest.MakeSubtree();
    Forest::Link(*subtree, *a);
    root->BuildHierarchy();
    const TransformHierarchy* h = root->GetHierarchyHandle().hierarchy;
    bool toB = true;
    for (auto _ : state)
    {
        subtree->SetParent(toB ? b : a, kKeepLocalValues);
        toB = !toB;
    }
    if (root->GetHierarchyHandle().hierarchy != h || root->GetHierarchyCount() != uint32_t(nodes))
        state.SkipWithError("the move left its hierarchy");
}
BENCHMARK(BM_SetParentInsideOneHierarchy)->Arg(100)->Arg(100000);

void BM_SetParentAcrossHierarchies(benchmark::State& state)
{
    Forest forest;
    Transform* first = forest.Make();
    Transform* second = forest.Make();
    Transform* subtree = forest.MakeSubtree();
    Forest::Link(*subtree, *first);
    first->BuildHierarchy();
    second->BuildHierarchy();
    // Room for the subtree in both, so that no move reallocates.
    first->SetHierarchyCapacity(32);
    second->SetHierarchyCapacity(32);
    bool toSecond = true;
    for (auto _ : state)
    {
        subtree->SetParent(toSecond ? second : first, kKeepLocalValues);
        toSecond = !toSecond;
    }
}
BENCHMARK(BM_SetParentAcrossHierarchies);

// The bytes a moved node holds in the per-node arrays.
constexpr size_t kNodeBytes = sizeof(TransformTRS) + 6 * sizeof(int32_t) + 4 * sizeof(uint32_t) + sizeof(uint8_t);

void BM_MemcpyOfTenNodes(benchmark::State& state)
{
    CLibraryVector<unsigned char> from(10 * kNodeBytes, 1), to(10 * kNodeBytes);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        std::swap(from, to);
    }
}
BENCHMARK(BM_MemcpyOfTenNodes);

// root with 100 children of 99 leaves each: 10,000 transforms.
Transform* MakeLoadedTree(Forest& forest)
{
    Transform* root = forest.Make();
    for (int i = 0; i < 100; ++i)
    {
        Transform* mid = forest.Make();
        Forest::Link(*mid, *root);
        for (int j = 0; j < 99; ++j)
            Forest::Link(*forest.Make(), *mid);
    }
    return root;
}

void BM_BuildHierarchyOf10000(benchmark::State& state)
{
    Forest forest;
    Transform* root = MakeLoadedTree(forest);
    for (auto _ : state)
    {
        root->BuildHierarchy();
        state.PauseTiming();
        root->DissolveHierarchy();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildHierarchyOf10000);

struct PlainNode
{
    TransformTRS trs;
    int32_t parent;
    Transform* transform;
};

void BM_VectorFillOf10000InPreOrder(benchmark::State& state)
{
    Forest forest;
    Transform* root = MakeLoadedTree(forest);
    for (auto _ : state)
    {
        CLibraryVector<PlainNode> nodes;
        nodes.reserve(10000);
        CLibraryVector<std::pair<Transform*, int32_t>> pending;
        pending.push_back({root, -1});
        while (!pending.empty())
        {
            auto [t, parent] = pending.back();
            pending.pop_back();
            const int32_t slot = int32_t(nodes.size());
            TransformTRS trs;
            trs.position = t->m_LocalPosition;
            trs.rotation = t->m_LocalRotation;
            trs.scale = t->m_LocalScale;
            nodes.push_back({trs, parent, t});
            for (uint32_t i = t->GetChildCount(); i-- > 0;)
                pending.push_back({t->GetChildTransform(i), slot});
        }
        benchmark::DoNotOptimize(nodes.data());
    }
}
BENCHMARK(BM_VectorFillOf10000InPreOrder);
} // namespace

VELTO_BENCHMARK_PAIR("BM_SetParentAcrossHierarchies", "BM_MemcpyOfTenNodes");
VELTO_BENCHMARK_PAIR("BM_BuildHierarchyOf10000", "BM_VectorFillOf10000InPreOrder");
