// The managed call record beside the runtime's bare invoke, and the wrapper of an already wrapped
// object beside reading the handle's cached pointer.

#include "Runtime/Mono/Benchmarks/BenchmarkRuntime.h"
#include "Runtime/Mono/ManagedMethodCall.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/Tests/Support/EngineTypesFixture.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

namespace
{
MonoMethod* EmptyMethod()
{
    static MonoMethod* method = TestScriptMethod("Calls", "Empty", 0);
    return method;
}

// Reference: what the record hands to the runtime, called directly.
void BM_RuntimeInvoke_EmptyMethod(benchmark::State& state)
{
    if (!BenchmarkRuntimeReady() || EmptyMethod() == nullptr)
        return state.SkipWithError("the runtime or the test scripts did not load");
    MonoMethod* method = EmptyMethod();
    void* arguments[12] = {};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(g_MonoFunctions.mono_runtime_invoke(method, nullptr, arguments, &exception));
    }
}
BENCHMARK(BM_RuntimeInvoke_EmptyMethod);

void BM_ManagedMethodCall_Invoke_EmptyMethod(benchmark::State& state)
{
    if (!BenchmarkRuntimeReady() || EmptyMethod() == nullptr)
        return state.SkipWithError("the runtime or the test scripts did not load");
    const ManagedMethodRef method{EmptyMethod(), 0};
    for (auto _ : state)
    {
        ManagedMethodCall call(method);
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(call.Invoke(&exception));
    }
}
BENCHMARK(BM_ManagedMethodCall_Invoke_EmptyMethod);

void BM_ManagedMethodCall_InvokeChecked_EmptyMethod(benchmark::State& state)
{
    if (!BenchmarkRuntimeReady() || EmptyMethod() == nullptr)
        return state.SkipWithError("the runtime or the test scripts did not load");
    const ManagedMethodRef method{EmptyMethod(), 0};
    for (auto _ : state)
    {
        ManagedMethodCall call(method);
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(call.InvokeChecked(&exception));
    }
}
BENCHMARK(BM_ManagedMethodCall_InvokeChecked_EmptyMethod);

// Counts the runtime calls a wrapped object's lookup could make.
int g_RuntimeCalls = 0;
MonoObject* (*g_RealGetTarget)(MonoGCHandle) = nullptr;
MonoObject* (*g_RealObjectNew)(MonoDomain*, MonoClass*) = nullptr;
MonoObject* CountingGetTarget(MonoGCHandle handle)
{
    ++g_RuntimeCalls;
    return g_RealGetTarget(handle);
}
MonoObject* CountingObjectNew(MonoDomain* domain, MonoClass* klass)
{
    ++g_RuntimeCalls;
    return g_RealObjectNew(domain, klass);
}

Object* WrappedCamera()
{
    static Object* camera = []() -> Object*
    {
        if (BenchmarkEngineTypesReady() == nullptr)
            return nullptr;
        Object* object = enginetypes::Make<enginetypes::Camera>();
        return GetOrCreateManagedWrapper(object) != nullptr ? object : nullptr;
    }();
    return camera;
}

// Reference: the cached pointer read straight from the handle.
void BM_ReadCachedWrapperPointer(benchmark::State& state)
{
    if (!BenchmarkRuntimeReady() || WrappedCamera() == nullptr)
        return state.SkipWithError("no wrapped object");
    Object* volatile object = WrappedCamera();
    for (auto _ : state)
        benchmark::DoNotOptimize(object->GetManagedHandle().cachedObject);
}
BENCHMARK(BM_ReadCachedWrapperPointer);

void BM_GetOrCreateManagedWrapper_Wrapped(benchmark::State& state)
{
    if (!BenchmarkRuntimeReady() || WrappedCamera() == nullptr)
        return state.SkipWithError("no wrapped object");
    Object* volatile object = WrappedCamera();
    g_RealGetTarget = g_MonoFunctions.mono_gchandle_get_target;
    g_RealObjectNew = g_MonoFunctions.mono_object_new;
    g_MonoFunctions.mono_gchandle_get_target = &CountingGetTarget;
    g_MonoFunctions.mono_object_new = &CountingObjectNew;
    g_RuntimeCalls = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(GetOrCreateManagedWrapper(object));
    g_MonoFunctions.mono_gchandle_get_target = g_RealGetTarget;
    g_MonoFunctions.mono_object_new = g_RealObjectNew;
    state.counters["runtime_calls"] = g_RuntimeCalls;
}
BENCHMARK(BM_GetOrCreateManagedWrapper_Wrapped);
} // namespace

VELTO_BENCHMARK_PAIR("BM_ManagedMethodCall_Invoke_EmptyMethod", "BM_RuntimeInvoke_EmptyMethod");
VELTO_BENCHMARK_PAIR("BM_ManagedMethodCall_InvokeChecked_EmptyMethod", "BM_RuntimeInvoke_EmptyMethod");
VELTO_BENCHMARK_PAIR("BM_GetOrCreateManagedWrapper_Wrapped", "BM_ReadCachedWrapperPointer");
