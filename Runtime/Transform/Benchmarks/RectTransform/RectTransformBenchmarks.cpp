// Rect transforms beside the plain code they stand for: reading the cached rect of a clean rect
// transform against reading a Rectf member, and a size change of a parent with 1,000 stretched rect
// children (each child's rect changes, its position does not) against the same layout arithmetic in a
// plain loop over a std::vector of layout records. Ratios are read between the pairs of one run.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"
#include "Runtime/Objects/Messages/MessageDispatchTable.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Objects/Tests/ClassStartupTestSupport.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Transform/TransformSetup.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int kChildren = 1000;

template <typename T>
T* Make()
{
    return static_cast<T*>(Object::Produce(&T::s_Type, 0, kLabelBaseObject, kCreateDefault));
}

RectTransform* MakeRectOnGameObject()
{
    GameObject* gameObject = Make<GameObject>();
    gameObject->Reset();
    RectTransform* rect = Make<RectTransform>();
    rect->Reset();
    gameObject->AttachComponentRaw(rect);
    return rect;
}

struct Setup
{
    RectTransform* single = nullptr;
    RectTransform* parent = nullptr;

    Setup()
    {
        SetUpPlayerMemoryForBenchmarks();
        CreateClassRegistry();
        InitializeObjectMap();
        CreateEventManager();
        SetupObjectsLibrary();
        SetupGameObjectsLibrary();
        SetupTransformLibrary();
        InitializeRegisteredClasses();
        TransformChangeDispatch::InitializeClass();
        TransformHierarchyChangeDispatch::InitializeClass();
        Transform::TransformClassPostInitialize();

        single = MakeRectOnGameObject();
        single->BuildHierarchy();
        single->GetRect();

        parent = MakeRectOnGameObject();
        for (int i = 0; i < kChildren; ++i)
        {
            RectTransform* child = MakeRectOnGameObject();
            child->m_AnchorMin = Vector2f(0, 0);
            child->m_AnchorMax = Vector2f(1, 1);
            child->m_SizeDelta = Vector2f(-float(i % 7), -float(i % 5));
            child->SetParentInternal(parent);
            parent->GetChildrenInternal().push_back(child);
        }
        parent->BuildHierarchy();
        for (uint32_t i = 0; i < parent->GetChildCount(); ++i)
            static_cast<RectTransform*>(parent->GetChild(i))->GetRect();
    }
};

Setup& GetSetup()
{
    static Setup setup;
    return setup;
}

void BM_RectTransformGetRectClean(benchmark::State& state)
{
    RectTransform* t = GetSetup().single;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(t);
        Rectf r = t->GetRect();
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_RectTransformGetRectClean);

struct PlainHolder
{
    bool flag;
    Rectf rect;
};

void BM_PlainRectMemberRead(benchmark::State& state)
{
    PlainHolder holder{false, Rectf(-50, -50, 100, 100)};
    PlainHolder* p = &holder;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(p);
        Rectf r = p->rect;
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_PlainRectMemberRead);

void BM_RectTransformParentSizeChange(benchmark::State& state)
{
    RectTransform* parent = GetSetup().parent;
    bool wide = true;
    for (auto _ : state)
    {
        parent->SetLayoutValue(RectTransformField::SizeDelta, wide ? Vector2f(120, 100) : Vector2f(100, 100));
        wide = !wide;
    }
    state.SetItemsProcessed(state.iterations() * kChildren);
}
BENCHMARK(BM_RectTransformParentSizeChange);

// The layout of one child as a plain record: the same fields and the same arithmetic.
struct PlainLayout
{
    Vector2f anchorMin, anchorMax, anchoredPosition, sizeDelta, pivot;
    Rectf rect;
    Vector3f localPosition;
};

void BM_PlainLayoutLoop(benchmark::State& state)
{
    std::vector<PlainLayout, MallocAllocator<PlainLayout>> children(kChildren);
    for (int i = 0; i < kChildren; ++i)
    {
        PlainLayout& c = children[size_t(i)];
        c = PlainLayout{{0, 0}, {1, 1}, {0, 0}, {-float(i % 7), -float(i % 5)}, {0.5f, 0.5f}, {0, 0, 0, 0}, {0, 0, 0}};
    }
    bool wide = true;
    uint32_t changes = 0;
    for (auto _ : state)
    {
        const float width = wide ? 120.0f : 100.0f;
        const Rectf p(-width * 0.5f, -50.0f, width, 100.0f);
        wide = !wide;
        for (PlainLayout& c : children)
        {
            const float minX = c.anchorMin.x * p.width + p.x;
            const float minY = c.anchorMin.y * p.height + p.y;
            const float maxX = p.width * c.anchorMax.x + p.x;
            const float maxY = p.height * c.anchorMax.y + p.y;
            const Rectf r(c.anchoredPosition.x + minX - c.pivot.x * c.sizeDelta.x,
                          c.anchoredPosition.y + minY - c.pivot.y * c.sizeDelta.y, (maxX - minX) + c.sizeDelta.x,
                          (maxY - minY) + c.sizeDelta.y);
            const Vector3f position(r.x + r.width * c.pivot.x, r.y + r.height * c.pivot.y, c.localPosition.z);
            if (!(position == c.localPosition))
                c.localPosition = position;
            const Rectf n(-r.width * c.pivot.x, -r.height * c.pivot.y, r.width, r.height);
            if (!(n == c.rect))
            {
                c.rect = n;
                ++changes;
            }
        }
        benchmark::DoNotOptimize(children.data());
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(changes);
    state.SetItemsProcessed(state.iterations() * kChildren);
}
BENCHMARK(BM_PlainLayoutLoop);
} // namespace

VELTO_BENCHMARK_PAIR("BM_RectTransformGetRectClean", "BM_PlainRectMemberRead");
VELTO_BENCHMARK_PAIR("BM_RectTransformParentSizeChange", "BM_PlainLayoutLoop");
