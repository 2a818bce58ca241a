// Transform and MonoBehaviour bindings beside their references in the same run: Transform.position read
// from a script beside an internal call that writes one Vector3 and looks nothing up; a coroutine start
// of a one-yield enumerator beside the two MoveNext calls its life takes; GetChild over 1,000 children
// beside reading the child list and asking for the wrapper directly.

#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "artifacts/generated/common/runtime/Benchmarks/BindingBenchmarkWorld.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingTransforms.h"

#include <benchmark/benchmark.h>

using namespace bindingtest;

namespace
{
// A child under a turned and scaled parent, so the read walks one level of the hierarchy.
Transform* PosedChild()
{
    static Transform* child = []
    {
        Transform* parent = TransformOf(MakeGameObject("Parent"));
        parent->SetPosition(Vector3f(1, 2, 3));
        parent->SetRotation(Quaternionf(0, 0.70710677f, 0, 0.70710677f));
        parent->SetLocalScale(Vector3f(2, 2, 2));
        Transform* made = TransformOf(MakeGameObject("Child"));
        made->SetParent(parent);
        made->SetLocalPosition(Vector3f(1, 0, 0));
        return made;
    }();
    return child;
}

Transform* Root()
{
    static Transform* root = []
    {
        Transform* made = TransformOf(MakeGameObject("Root"));
        made->SetPosition(Vector3f(1, 2, 3));
        return made;
    }();
    return root;
}

// Arguments: the reads, and 0 for a root or 1 for the posed child (one level of world math more).
void BM_TransformPositionFromAScript(benchmark::State& state)
{
    if (!BindingBenchmarkWorldReady())
        return state.SkipWithError("the runtime did not start");
    MonoObject* transform = WrapperOf(state.range(1) == 0 ? Root() : PosedChild());
    int32_t count = int32_t(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(RunScriptObject("BindingBenchmarkLoops", "PositionLoop", {transform, &count}));
    // Storing the same values again must report nothing: 1 here would be a notification.
    MonoObject* changed = RunScriptObject("BindingBenchmarkLoops", "SameValuesLoop", {transform, &count});
    state.counters["changed_by_same_values"] = changed != nullptr && UnboxManagedBoolean(changed) ? 1 : 0;
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TransformPositionFromAScript)
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The reference: an internal call that writes one Vector3 through its out address.
void BM_BareVector3OutFromAScript(benchmark::State& state)
{
    if (!BindingBenchmarkWorldReady())
        return state.SkipWithError("the runtime did not start");
    int32_t count = int32_t(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(RunScriptObject("BindingBenchmarkLoops", "BareVector3Loop", {&count}));
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_BareVector3OutFromAScript)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);

constexpr int32_t kEnumeratorBatch = 1000;

MonoBehaviour* CoroutineHost()
{
    static MonoBehaviour* host = AddScript(*MakeGameObject("Host"), "InvokeTarget");
    return host;
}

MonoArray* FreshEnumerators()
{
    int32_t count = kEnumeratorBatch;
    return reinterpret_cast<MonoArray*>(RunScriptObject("BindingBenchmarkLoops", "Enumerators", {&count}));
}

MonoObject* EnumeratorAt(MonoArray* enumerators, int32_t index)
{
    return reinterpret_cast<MonoObject*>(ManagedArrayGetElement(enumerators, index));
}

// StartCoroutine_Auto_Internal's registered entry, as a script's call reaches it, on 1,000 enumerators
// that each yield once (each start makes a record, a managed Coroutine and a queued continuation).
void BM_StartCoroutineOfAOneYieldEnumerator(benchmark::State& state)
{
    if (!BindingBenchmarkWorldReady())
        return state.SkipWithError("the runtime did not start");
    using Start = MonoObject* (*)(MonoObject*, MonoObject*);
    auto start = reinterpret_cast<Start>(RegisteredFunction("VeltoEngine.MonoBehaviour::StartCoroutine_Auto_Internal"));
    MonoBehaviour* host = CoroutineHost();
    MonoObject* wrapper = WrapperOf(host);
    for (auto _ : state)
    {
        state.PauseTiming();
        MonoArray* enumerators = FreshEnumerators();
        state.ResumeTiming();
        for (int32_t i = 0; i < kEnumeratorBatch; ++i)
            benchmark::DoNotOptimize(start(wrapper, EnumeratorAt(enumerators, i)));
        state.PauseTiming();
        host->StopAllCoroutines();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEnumeratorBatch);
}
BENCHMARK(BM_StartCoroutineOfAOneYieldEnumerator)->Iterations(20)->Unit(benchmark::kMillisecond);

// The reference: two bare MoveNext invokes per enumerator.
void BM_TwoBareMoveNextInvokes(benchmark::State& state)
{
    if (!BindingBenchmarkWorldReady())
        return state.SkipWithError("the runtime did not start");
    MonoArray* first = FreshEnumerators();
    MonoMethod* moveNext =
        g_MonoFunctions.mono_class_get_method_from_name(mono_object_get_class(EnumeratorAt(first, 0)), "MoveNext", 0);
    if (moveNext == nullptr)
        return state.SkipWithError("no MoveNext");
    for (auto _ : state)
    {
        state.PauseTiming();
        MonoArray* enumerators = FreshEnumerators();
        state.ResumeTiming();
        for (int32_t i = 0; i < kEnumeratorBatch; ++i)
        {
            MonoObject* enumerator = EnumeratorAt(enumerators, i);
            MonoObject* exception = nullptr;
            benchmark::DoNotOptimize(g_MonoFunctions.mono_runtime_invoke(moveNext, enumerator, nullptr, &exception));
            benchmark::DoNotOptimize(g_MonoFunctions.mono_runtime_invoke(moveNext, enumerator, nullptr, &exception));
        }
    }
    state.SetItemsProcessed(state.iterations() * kEnumeratorBatch);
}
BENCHMARK(BM_TwoBareMoveNextInvokes)->Iterations(20)->Unit(benchmark::kMillisecond);

constexpr uint32_t kChildren = 1000;

// A parent with 1,000 children whose wrappers exist already.
Transform* WideParent()
{
    static Transform* parent = []
    {
        Transform* made = TransformOf(MakeGameObject("Wide"));
        made->SetHierarchyCapacity(kChildren + 1);
        for (uint32_t i = 0; i < kChildren; ++i)
        {
            Transform* child = TransformOf(MakeGameObject("Leaf"));
            child->SetParent(made);
            WrapperOf(child);
        }
        return made;
    }();
    return parent;
}

void BM_GetChildOverAThousandChildren(benchmark::State& state)
{
    if (!BindingBenchmarkWorldReady())
        return state.SkipWithError("the runtime did not start");
    using GetChild = MonoObject* (*)(MonoObject*, int32_t);
    auto getChild = reinterpret_cast<GetChild>(RegisteredFunction("VeltoEngine.Transform::GetChild"));
    MonoObject* parent = WrapperOf(WideParent());
    for (auto _ : state)
    {
        for (int32_t i = 0; i < int32_t(kChildren); ++i)
            benchmark::DoNotOptimize(getChild(parent, i));
    }
    state.SetItemsProcessed(state.iterations() * kChildren);
}
BENCHMARK(BM_GetChildOverAThousandChildren);

// Not the reference, but what separates the call from the body: the same reads through a function
// pointer, as the entry is reached.
[[gnu::noinline]] MonoObject* ChildWrapperDirectly(Transform* parent, int32_t index)
{
    return GetOrCreateManagedWrapper(parent->GetChildrenInternal()[uint32_t(index)]);
}

void BM_ChildListAndWrapperThroughAFunctionPointer(benchmark::State& state)
{
    if (!BindingBenchmarkWorldReady())
        return state.SkipWithError("the runtime did not start");
    Transform* parent = WideParent();
    MonoObject* (*volatile call)(Transform*, int32_t) = &ChildWrapperDirectly;
    for (auto _ : state)
    {
        for (int32_t i = 0; i < int32_t(kChildren); ++i)
            benchmark::DoNotOptimize(call(parent, i));
    }
    state.SetItemsProcessed(state.iterations() * kChildren);
}
BENCHMARK(BM_ChildListAndWrapperThroughAFunctionPointer);

// The reference: the child list read and the wrapper asked for directly.
void BM_ChildListAndWrapperDirectly(benchmark::State& state)
{
    if (!BindingBenchmarkWorldReady())
        return state.SkipWithError("the runtime did not start");
    Transform* parent = WideParent();
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kChildren; ++i)
            benchmark::DoNotOptimize(GetOrCreateManagedWrapper(parent->GetChildrenInternal()[i]));
    }
    state.SetItemsProcessed(state.iterations() * kChildren);
}
BENCHMARK(BM_ChildListAndWrapperDirectly);
} // namespace
