// What scripts feel each frame, beside the runtime's bare invoke of the same managed methods: the Update
// list over behaviours with an empty Update, one yield-null step of many coroutines (queueing included),
// and an int message. Its own program: the world of real game objects owns the object system.

#include "Runtime/Mono/Benchmarks/Behaviours/BehaviourBenchmarkWorld.h"
#include "Runtime/Objects/Messages/MessageDescriptor.h"
#include "Runtime/Objects/Registration/NonObjectTypes.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace
{
using namespace scriptworld;

MessageDescriptor g_BenchmarkPing("OnBenchmarkPing", MessageOptionToScripts, &NonObjectTypes::Int);

// The behaviours of a benchmark, removed again when it ends.
class Behaviours
{
public:
    explicit Behaviours(int64_t count)
    {
        for (int64_t i = 0; i < count; ++i)
        {
            GameObject* owner = MakeGameObject();
            owners.push_back(owner);
            behaviours.push_back(AddScriptOfClass(*owner, ScriptClass("EmptyUpdate")));
        }
        // Started, so that the list runs only Update.
        GetUpdateBehaviourList()->Tick();
    }
    ~Behaviours()
    {
        for (GameObject* owner : owners)
            DestroyObjectImmediate(owner);
    }
    std::vector<GameObject*> owners;
    std::vector<MonoBehaviour*> behaviours;
};

ManagedMethodRef EmptyUpdateMethod(const char* name)
{
    return FindMethodInClass(ScriptClass("EmptyUpdate"), name);
}

void BM_RuntimeInvoke_EmptyUpdateLoop(benchmark::State& state)
{
    if (!BenchmarkWorldReady())
        return state.SkipWithError("the runtime or the test scripts did not load");
    Behaviours world(state.range(0));
    MonoMethod* update = EmptyUpdateMethod("Update").method;
    for (auto _ : state)
    {
        for (MonoBehaviour* behaviour : world.behaviours)
        {
            MonoObject* exception = nullptr;
            benchmark::DoNotOptimize(
                g_MonoFunctions.mono_runtime_invoke(update, behaviour->GetInstance(), nullptr, &exception));
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RuntimeInvoke_EmptyUpdateLoop)->Arg(1)->Arg(100)->Arg(1000);

void BM_UpdateList_EmptyUpdate(benchmark::State& state)
{
    if (!BenchmarkWorldReady())
        return state.SkipWithError("the runtime or the test scripts did not load");
    Behaviours world(state.range(0));
    BehaviourUpdateList* list = GetUpdateBehaviourList();
    for (auto _ : state)
        list->Tick();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdateList_EmptyUpdate)->Arg(1)->Arg(100)->Arg(1000);

constexpr int64_t kCoroutines = 1000;

// Reference: per coroutine the two managed calls of a step, made bare.
void BM_RuntimeInvoke_TwoCallsPerCoroutine(benchmark::State& state)
{
    if (!BenchmarkWorldReady())
        return state.SkipWithError("the runtime or the test scripts did not load");
    const CachedManagedClasses* cached = GetCachedManagedClasses();
    const CorlibClasses& corlib = GetCorlibClasses();
    MonoObject* exception = nullptr;
    // The collector does not scan the native heap: the handles keep the enumerators alive.
    std::vector<MonoObject*> enumerators;
    std::vector<MonoGCHandle> handles;
    MonoMethod* current = nullptr;
    for (int64_t i = 0; i < kCoroutines; ++i)
    {
        MonoObject* enumerator =
            InvokeManagedMethod(FindMethodInClass(ScriptClass("EmptyUpdate"), "Forever"), nullptr, nullptr, &exception);
        handles.push_back(g_MonoFunctions.mono_gchandle_new(enumerator, 1));
        enumerators.push_back(enumerator);
        current = ResolveVirtualMethod(enumerator, corlib.getCurrent).method;
    }
    MonoMethod* moveNext = cached->setupCoroutine_InvokeMoveNext.method;
    for (auto _ : state)
    {
        for (MonoObject* enumerator : enumerators)
        {
            uint8_t result = 0;
            void* pointer = &result;
            void* arguments[] = {enumerator, &pointer};
            benchmark::DoNotOptimize(g_MonoFunctions.mono_runtime_invoke(moveNext, nullptr, arguments, &exception));
            benchmark::DoNotOptimize(g_MonoFunctions.mono_runtime_invoke(current, enumerator, nullptr, &exception));
        }
    }
    for (MonoGCHandle handle : handles)
        g_MonoFunctions.mono_gchandle_free(handle);
    state.SetItemsProcessed(state.iterations() * kCoroutines);
}
BENCHMARK(BM_RuntimeInvoke_TwoCallsPerCoroutine);

int64_t g_LookupsByName = 0;
MonoMethod* (*g_RealMethodFromName)(MonoClass*, const char*, int32_t) = nullptr;
MonoMethod* (*g_RealGetMethods)(MonoClass*, void**) = nullptr;
MonoMethod* CountingMethodFromName(MonoClass* klass, const char* name, int32_t count)
{
    ++g_LookupsByName;
    return g_RealMethodFromName(klass, name, count);
}
MonoMethod* CountingGetMethods(MonoClass* klass, void** iterator)
{
    ++g_LookupsByName;
    return g_RealGetMethods(klass, iterator);
}

void BM_CoroutineStep_YieldNull(benchmark::State& state)
{
    if (!BenchmarkWorldReady())
        return state.SkipWithError("the runtime or the test scripts did not load");
    Behaviours world(1);
    MonoBehaviour* host = world.behaviours.front();
    MonoObject* exception = nullptr;
    for (int64_t i = 0; i < kCoroutines; ++i)
        host->StartCoroutineFromEnumerator(InvokeManagedMethod(FindMethodInClass(ScriptClass("EmptyUpdate"), "Forever"),
                                                               nullptr, nullptr, &exception));
    g_RealMethodFromName = g_MonoFunctions.mono_class_get_method_from_name;
    g_RealGetMethods = g_MonoFunctions.mono_class_get_methods;
    g_MonoFunctions.mono_class_get_method_from_name = &CountingMethodFromName;
    g_MonoFunctions.mono_class_get_methods = &CountingGetMethods;
    g_LookupsByName = 0;
    for (auto _ : state)
    {
        // Each frame's pass after Update steps every coroutine once, and each queues its next frame.
        ++g_BenchmarkClock.frameCount;
        g_BenchmarkClock.frameTime += 1.0;
        g_BenchmarkCalls->Update(kRunDynamicFrameRate);
    }
    g_MonoFunctions.mono_class_get_method_from_name = g_RealMethodFromName;
    g_MonoFunctions.mono_class_get_methods = g_RealGetMethods;
    state.counters["lookups_by_name"] = double(g_LookupsByName);
    state.SetItemsProcessed(state.iterations() * kCoroutines);
    host->StopAllCoroutines();
}
BENCHMARK(BM_CoroutineStep_YieldNull);

void BM_RuntimeInvoke_IntMethod(benchmark::State& state)
{
    if (!BenchmarkWorldReady())
        return state.SkipWithError("the runtime or the test scripts did not load");
    Behaviours world(1);
    MonoObject* instance = world.behaviours.front()->GetInstance();
    MonoMethod* ping = EmptyUpdateMethod("OnBenchmarkPing").method;
    int32_t value = 7;
    void* arguments[] = {&value};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(g_MonoFunctions.mono_runtime_invoke(ping, instance, arguments, &exception));
    }
}
BENCHMARK(BM_RuntimeInvoke_IntMethod);

void BM_HandleMessage_Int(benchmark::State& state)
{
    if (!BenchmarkWorldReady())
        return state.SkipWithError("the runtime or the test scripts did not load");
    Behaviours world(1);
    MonoBehaviour* behaviour = world.behaviours.front();
    for (auto _ : state)
    {
        MessageData data = MessageData::Value(NonObjectTypes::Int, 7);
        MonoBehaviour::HandleMessage(behaviour, g_BenchmarkPing.messageID, data);
    }
}
BENCHMARK(BM_HandleMessage_Int);
} // namespace

VELTO_BENCHMARK_PAIR("BM_UpdateList_EmptyUpdate", "BM_RuntimeInvoke_EmptyUpdateLoop");
VELTO_BENCHMARK_PAIR("BM_CoroutineStep_YieldNull", "BM_RuntimeInvoke_TwoCallsPerCoroutine");
VELTO_BENCHMARK_PAIR("BM_HandleMessage_Int", "BM_RuntimeInvoke_IntMethod");
