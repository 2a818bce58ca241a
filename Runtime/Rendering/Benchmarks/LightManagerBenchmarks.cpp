// The light manager's bulk transform update with 1,000 lights of which 10 moved, beside updating
// those 10 lights alone (which needs knowing which moved). Both move the same 10 transforms per pass.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"
#include "Runtime/Objects/Messages/MessageDispatchTable.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Objects/Tests/ClassStartupTestSupport.h"
#include "Runtime/Rendering/Lighting/Light.h"
#include "Runtime/Rendering/Lighting/LightManager.h"
#include "Runtime/Rendering/RenderingSetup.h"
#include "Runtime/Serialization/SerializationSetup.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Transform/TransformSetup.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int kLights = 1000;
constexpr int kMoved = 10;

template <typename T>
T* Make()
{
    return static_cast<T*>(Object::Produce(&T::s_Type, 0, kLabelBaseObject, kCreateDefault));
}

// One world for the whole run: the classes can be registered only once per registry.
std::vector<Light*>& World()
{
    static std::vector<Light*> lights;
    if (!lights.empty())
        return lights;
    SetUpPlayerMemoryForBenchmarks();
    CreateClassRegistry();
    InitializeObjectMap();
    CreateEventManager();
    SetupObjectsLibrary();
    SetupSerializationLibrary();
    SetupGameObjectsLibrary();
    SetupTransformLibrary();
    SetupRenderingLibrary();
    InitializeRegisteredClasses();
    TransformChangeDispatch::InitializeClass();
    TransformHierarchyChangeDispatch::InitializeClass();
    Transform::TransformClassPostInitialize();
    CreateLightManager();
    for (int i = 0; i < kLights; ++i)
    {
        GameObject* gameObject = Make<GameObject>();
        gameObject->Reset();
        Transform* transform = Make<Transform>();
        transform->Reset();
        gameObject->AttachComponentRaw(transform);
        transform->AwakeAfterLoad(0);
        gameObject->Activate();
        Light* light = Make<Light>();
        light->Reset();
        gameObject->AddComponentInternal(light);
        lights.push_back(light);
    }
    GetLightManager()->UpdateChangedTransforms();
    return lights;
}

void MoveSome(const std::vector<Light*>& lights, float x)
{
    for (int i = 0; i < kMoved; ++i)
        lights[size_t(i * (kLights / kMoved))]->GetLightTransform()->SetPosition(Vector3f(x, float(i), 0.0f));
}

void BM_UpdateChangedTransforms(benchmark::State& state)
{
    std::vector<Light*>& lights = World();
    LightManager& manager = *GetLightManager();
    float x = 0.0f;
    for (auto _ : state)
    {
        MoveSome(lights, x += 1.0f);
        manager.UpdateChangedTransforms();
    }
}
BENCHMARK(BM_UpdateChangedTransforms);

void BM_ReferenceUpdateTheMovedAlone(benchmark::State& state)
{
    std::vector<Light*>& lights = World();
    float x = 0.0f;
    for (auto _ : state)
    {
        MoveSome(lights, x += 1.0f);
        for (int i = 0; i < kMoved; ++i)
            lights[size_t(i * (kLights / kMoved))]->UpdateTransform();
    }
    // The marks the reference leaves would otherwise be collected by the next benchmark's first pass.
    GetLightManager()->UpdateChangedTransforms();
}
BENCHMARK(BM_ReferenceUpdateTheMovedAlone);
} // namespace

VELTO_BENCHMARK_PAIR("BM_UpdateChangedTransforms", "BM_ReferenceUpdateTheMovedAlone");
