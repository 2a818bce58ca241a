// Script-side creation beside its references in the same run: CreatePrimitive of a cube beside
// CreateGameObject with the same three component names, and a built-in resource fetched for a script
// beside the wrapper of the same object, and beside the three runtime queries any answer of it needs (the
// class of the type object, the wrapper's class and the class test), each a call into the runtime.

#include "Runtime/Mono/Benchmarks/BenchmarkRuntime.h"
#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Objects/GameObjects/ComponentAdding.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/ObjectDestruction.h"
#include "Runtime/Objects/ScriptCreation/BuiltinResourcesForScripts.h"
#include "Runtime/Objects/ScriptCreation/ScriptCreation.h"
#include "Runtime/Objects/ScriptCreation/Tests/ScriptCreationWorld.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int kBatch = 64;

bool WorldReady()
{
    static const bool ready = []
    {
        if (!BenchmarkRuntimeReady() || !scriptcreationtest::PrepareScriptCreationRuntime())
            return false;
        scriptcreationtest::StartScriptCreationWorld();
        return true;
    }();
    return ready;
}

// Creates a batch per step and destroys it untimed, so both sides measure creation alone.
template <class Create>
void RunCreation(benchmark::State& state, Create create)
{
    if (!WorldReady())
    {
        state.SkipWithError("the runtime or the test scripts did not load");
        return;
    }
    std::vector<GameObject*> made;
    made.reserve(kBatch);
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            made.push_back(create());
        benchmark::DoNotOptimize(made.data());
        state.PauseTiming();
        for (GameObject* gameObject : made)
            DestroyObjectImmediate(gameObject, false);
        made.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_CreatePrimitiveCube(benchmark::State& state)
{
    RunCreation(state, [] { return CreatePrimitive(kPrimitiveCube); });
}
BENCHMARK(BM_CreatePrimitiveCube);

void BM_CreateGameObjectWithTheCubesComponents(benchmark::State& state)
{
    RunCreation(state, [] { return CreateGameObject("Cube", {"MeshFilter", "BoxCollider", "MeshRenderer"}); });
}
BENCHMARK(BM_CreateGameObjectWithTheCubesComponents);

void BM_GetBuiltinResourceForScript(benchmark::State& state)
{
    if (!WorldReady())
    {
        state.SkipWithError("the runtime or the test scripts did not load");
        return;
    }
    MonoReflectionType* meshType = scriptcreationtest::TypeObjectOf(scriptcreationtest::EngineClass("Mesh"));
    const EngineString path("Cube.fbx");
    if (GetBuiltinResourceForScript(meshType, path) == nullptr)
    {
        state.SkipWithError("the cube mesh was not found");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(GetBuiltinResourceForScript(meshType, path));
}
BENCHMARK(BM_GetBuiltinResourceForScript);

void BM_GetOrCreateManagedWrapperOfTheSameObject(benchmark::State& state)
{
    if (!WorldReady())
    {
        state.SkipWithError("the runtime or the test scripts did not load");
        return;
    }
    Object* cube = scriptcreationtest::BuiltinMesh("Cube.fbx");
    if (GetOrCreateManagedWrapper(cube) == nullptr)
    {
        state.SkipWithError("the cube mesh has no wrapper");
        return;
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(cube);
        benchmark::DoNotOptimize(GetOrCreateManagedWrapper(cube));
    }
}
BENCHMARK(BM_GetOrCreateManagedWrapperOfTheSameObject);
void BM_TheRuntimeQueriesOfAFetch(benchmark::State& state)
{
    if (!WorldReady())
    {
        state.SkipWithError("the runtime or the test scripts did not load");
        return;
    }
    MonoReflectionType* meshType = scriptcreationtest::TypeObjectOf(scriptcreationtest::EngineClass("Mesh"));
    MonoObject* wrapper = GetOrCreateManagedWrapper(scriptcreationtest::BuiltinMesh("Cube.fbx"));
    if (wrapper == nullptr)
    {
        state.SkipWithError("the cube mesh has no wrapper");
        return;
    }
    for (auto _ : state)
    {
        MonoClass* requested = ManagedClassFromReflectionType(meshType);
        benchmark::DoNotOptimize(ManagedClassIsSubclassOfIgnoringInterfaces(mono_object_get_class(wrapper), requested));
    }
}
BENCHMARK(BM_TheRuntimeQueriesOfAFetch);
} // namespace
