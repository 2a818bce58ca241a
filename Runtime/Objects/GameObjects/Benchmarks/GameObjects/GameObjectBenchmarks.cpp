// Game objects beside the plain C++ they replace: finding a component by class against a dynamic_cast
// scan of the list; deactivating and activating a tree against a recursive walk with one virtual call
// per component; and a message to ten components, one of which handles it, against a virtual call per
// component. Ratios are read between the pairs of one run.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"
#include "Runtime/Objects/GameObjects/TransformBase.h"
#include "Runtime/Objects/Messages/MessageDispatchTable.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
int32_t s_Calls = 0;

class BenchComponent : public Component
{
public:
    BenchComponent(MemoryLabel label, CreationMode mode) : Component(label, mode) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
    void AwakeAfterLoad(int32_t) override { ++s_Calls; }
    void Deactivate(int32_t) override { ++s_Calls; }
    // The alternative to dispatch and to the pass: every component is asked.
    virtual void OnVisit(int32_t& count) {}
};

class BenchTarget : public BenchComponent
{
public:
    using BenchComponent::BenchComponent;
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
    void OnVisit(int32_t& count) override { ++count; }
};

class BenchTransform : public TransformBase
{
public:
    BenchTransform(MemoryLabel label, CreationMode mode) : TransformBase(label, mode) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
    void EnsureHierarchy() override {}
    void BuildHierarchy() override {}
    void DissolveHierarchy() override {}
    void SyncSerializedFromNode() override {}
    Vector3f GetLocalPosition() const override { return Vector3f(0, 0, 0); }
    Quaternionf GetLocalRotation() const override { return Quaternionf::identity; }
    Vector3f GetLocalScale() const override { return Vector3f(1, 1, 1); }
    void SetLocalPositionWithoutNotification(const Vector3f&) override {}
    void SetLocalRotationWithoutNotification(const Quaternionf&) override {}
    void SetLocalScaleWithoutNotification(const Vector3f&) override {}
    void AwakeAfterLoad(int32_t) override { ++s_Calls; }
    void Deactivate(int32_t) override { ++s_Calls; }
};

MessageDescriptor s_BenchMessage("OnGameObjectBenchmark", MessageOptionNone);

void CountMessage(Object*, int32_t, MessageData&)
{
    ++s_Calls;
}

void RegisterBenchTransform()
{
    RegisterCoreClassOf<BenchTransform>("Transform", CoreClassFactory::Default);
}

void RegisterBenchClasses()
{
    ClassRegistry::RegisterType(MakeTypeRegistration(BenchComponent::s_Type, &Component::s_Type, "BenchComponent", 1001,
                                                     DefaultObjectFactory<BenchComponent>, sizeof(BenchComponent)));
    ClassRegistry::RegisterType(MakeTypeRegistration(BenchTarget::s_Type, &BenchComponent::s_Type, "BenchTarget", 1002,
                                                     DefaultObjectFactory<BenchTarget>, sizeof(BenchTarget)));
}

template <typename T>
T* Make()
{
    return static_cast<T*>(Object::Produce(&T::s_Type, 0, kLabelBaseObject, kCreateDefault));
}

constexpr int kTreeSize = 1000;

struct Setup
{
    GameObject* eight = nullptr;
    // The references' lists, outside the engine's allocators.
    std::vector<Object*, MallocAllocator<Object*>> eightPointers;
    GameObject* root = nullptr;
    std::vector<GameObject*> tree;
    GameObject* ten = nullptr;
    std::vector<BenchComponent*, MallocAllocator<BenchComponent*>> tenPointers;

    Setup()
    {
        SetUpPlayerMemoryForBenchmarks();
        CreateClassRegistry();
        InitializeObjectMap();
        CreateEventManager();
        SetupObjectsLibrary();
        SetupGameObjectsLibrary();
        InstallCoreClassRegistration("Transform", &BenchTransform::s_Type, RegisterBenchTransform);
        SetModuleClassRegistration(RegisterBenchClasses);
        RegisterAllCoreClasses();
        ClassRegistry::BuildRuntimeTypeIndices();
        MessageDispatchTable& table = GetMessageDispatchTable();
        table.Initialize(Object::s_Type);
        ClassRegistry::InitializeAllClasses();
        table.SetMessageCallback(BenchTarget::s_Type, s_BenchMessage, CountMessage, nullptr);
        table.BuildMessageBits();

        // Seven components of one class and the one looked for last.
        eight = Make<GameObject>();
        for (int i = 0; i < 8; ++i)
        {
            BenchComponent* component = i == 7 ? Make<BenchTarget>() : Make<BenchComponent>();
            eight->AttachComponentRaw(component);
            eightPointers.push_back(component);
        }

        // Each object a transform and two components; object i hangs under object (i - 1) / 8.
        for (int i = 0; i < kTreeSize; ++i)
        {
            GameObject* gameObject = Make<GameObject>();
            gameObject->Reset();
            BenchTransform* transform = Make<BenchTransform>();
            gameObject->AttachComponentRaw(transform);
            gameObject->AttachComponentRaw(Make<BenchComponent>());
            gameObject->AttachComponentRaw(Make<BenchComponent>());
            if (i > 0)
            {
                TransformBase* parent = tree[(i - 1) / 8]->GetTransform();
                transform->SetParentInternal(parent);
                parent->GetChildrenInternal().push_back(transform);
            }
            tree.push_back(gameObject);
        }
        root = tree[0];
        root->SetActiveRecursively(true);

        ten = Make<GameObject>();
        for (int i = 0; i < 10; ++i)
        {
            BenchComponent* component = i == 4 ? Make<BenchTarget>() : Make<BenchComponent>();
            ten->AttachComponentRaw(component);
            tenPointers.push_back(component);
        }
    }
};

Setup& GetSetup()
{
    static Setup setup;
    return setup;
}

void BM_FindComponentByTypeOfEight(benchmark::State& state)
{
    Setup& setup = GetSetup();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(setup.eight);
        benchmark::DoNotOptimize(setup.eight->FindComponentByType(BenchTarget::s_Type));
    }
}
BENCHMARK(BM_FindComponentByTypeOfEight);

void BM_DynamicCastScanOfEight(benchmark::State& state)
{
    Setup& setup = GetSetup();
    for (auto _ : state)
    {
        BenchTarget* found = nullptr;
        for (Object* object : setup.eightPointers)
        {
            benchmark::DoNotOptimize(object);
            if ((found = dynamic_cast<BenchTarget*>(object)) != nullptr)
                break;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_DynamicCastScanOfEight);

void BM_DeactivateAndActivateTree(benchmark::State& state)
{
    Setup& setup = GetSetup();
    for (auto _ : state)
    {
        setup.root->SetActive(false);
        setup.root->SetActive(true);
    }
    benchmark::DoNotOptimize(s_Calls);
}
BENCHMARK(BM_DeactivateAndActivateTree)->Unit(benchmark::kMicrosecond);

void VisitRecursively(GameObject& gameObject, int32_t& count)
{
    for (const ComponentPair& pair : gameObject.GetComponentList())
        static_cast<BenchComponent*>(pair.component)->OnVisit(count);
    TransformBase* transform = static_cast<TransformBase*>(gameObject.GetComponentAtIndex(0));
    for (uint32_t i = 0; i < transform->GetChildCount(); ++i)
        VisitRecursively(*transform->GetChild(i)->GetGameObjectPtr(), count);
}

// Two walks, as the pair of calls above makes two passes.
void BM_RecursiveVirtualWalkTwice(benchmark::State& state)
{
    Setup& setup = GetSetup();
    int32_t count = 0;
    for (auto _ : state)
    {
        VisitRecursively(*setup.root, count);
        VisitRecursively(*setup.root, count);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_RecursiveVirtualWalkTwice)->Unit(benchmark::kMicrosecond);

void BM_SendMessageToTenComponents(benchmark::State& state)
{
    Setup& setup = GetSetup();
    MessageData none;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(setup.ten);
        setup.ten->SendMessage(s_BenchMessage, none);
    }
    benchmark::DoNotOptimize(s_Calls);
}
BENCHMARK(BM_SendMessageToTenComponents);

void BM_VirtualCallPerComponentOfTen(benchmark::State& state)
{
    Setup& setup = GetSetup();
    int32_t count = 0;
    for (auto _ : state)
    {
        for (BenchComponent* component : setup.tenPointers)
        {
            benchmark::DoNotOptimize(component);
            component->OnVisit(count);
        }
    }
    benchmark::DoNotOptimize(count);
}
BENCHMARK(BM_VirtualCallPerComponentOfTen);
} // namespace

VELTO_BENCHMARK_PAIR("BM_FindComponentByTypeOfEight", "BM_DynamicCastScanOfEight");
VELTO_BENCHMARK_PAIR("BM_DeactivateAndActivateTree", "BM_RecursiveVirtualWalkTwice");
VELTO_BENCHMARK_PAIR("BM_SendMessageToTenComponents", "BM_VirtualCallPerComponentOfTen");
