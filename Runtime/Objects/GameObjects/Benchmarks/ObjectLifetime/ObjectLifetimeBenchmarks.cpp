// Adding and destroying by the object model's rules beside the plain steps they are made of: destroying a
// hierarchy of 10,000 objects (batched unregistration under one lock hold per 256 objects) against
// DeleteObjectNow on each object, and AddComponent of a class with two requirements (the checks, the add
// list, the messages and awakes) against producing and attaching the three classes directly. Ratios are
// read between the pairs of one run.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObjects/BatchDelete.h"
#include "Runtime/Objects/GameObjects/ComponentAdding.h"
#include "Runtime/Objects/GameObjects/ComponentRequirements.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"
#include "Runtime/Objects/GameObjects/ModuleClassRecords.h"
#include "Runtime/Objects/GameObjects/ObjectDestruction.h"
#include "Runtime/Objects/GameObjects/TransformBase.h"
#include "Runtime/Objects/Messages/MessageDispatchTable.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Objects/Tests/ClassStartupTestSupport.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
template <TypeRecord& Record>
class BenchComponent : public Component
{
public:
    BenchComponent(MemoryLabel label, CreationMode mode) : Component(label, mode) {}
    const TypeRecord* GetType() const override { return &Record; }
};

TypeRecord s_PlainComponentType;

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
};

void RegisterBenchTransform()
{
    RegisterCoreClassOf<BenchTransform>("Transform", CoreClassFactory::Default);
}

template <TypeRecord& Record>
void Register(const TypeRecord& base, const char* name, int32_t id)
{
    using T = BenchComponent<Record>;
    ClassRegistry::RegisterType(MakeTypeRegistration(Record, &base, name, id, DefaultObjectFactory<T>, sizeof(T)));
}

void RegisterBenchClasses()
{
    Register<s_PlainComponentType>(Component::s_Type, "PlainComponent", 1001);
    // HingeJoint2D requires Transform and Rigidbody2D, which requires Transform.
    Register<g_Rigidbody2DTypeRecord>(Component::s_Type, "Rigidbody2D", 50);
    // Under Component here: the stand-ins are plain components.
    Register<g_Joint2DTypeRecord>(Component::s_Type, "Joint2D", 230);
    Register<g_AnchoredJoint2DTypeRecord>(g_Joint2DTypeRecord, "AnchoredJoint2D", 229);
    Register<g_HingeJoint2DTypeRecord>(g_AnchoredJoint2DTypeRecord, "HingeJoint2D", 233);
}

template <typename T>
T* Make(const TypeRecord& type)
{
    return static_cast<T*>(Object::Produce(&type, 0, kLabelBaseObject, kCreateDefault));
}

struct Setup
{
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
        InitializeRegisteredClasses();
        CreateComponentRequirementStorage();
    }
};

void EnsureSetup()
{
    static Setup setup;
}

constexpr int kHierarchyObjects = 10000;
// Each game object: itself, a transform and two components; object i hangs under object (i - 1) / 8.
constexpr int kHierarchyGameObjects = kHierarchyObjects / 4;

// The tree, and in the order DeleteObjectNow is given them, its objects (children first).
GameObject* BuildTree(std::vector<Object*, MallocAllocator<Object*>>* order)
{
    std::vector<GameObject*, MallocAllocator<GameObject*>> tree;
    tree.reserve(kHierarchyGameObjects);
    for (int i = 0; i < kHierarchyGameObjects; ++i)
    {
        GameObject* gameObject = Make<GameObject>(GameObject::s_Type);
        gameObject->Reset();
        BenchTransform* transform = Make<BenchTransform>(BenchTransform::s_Type);
        gameObject->AttachComponentRaw(transform);
        gameObject->AttachComponentRaw(Make<Component>(s_PlainComponentType));
        gameObject->AttachComponentRaw(Make<Component>(s_PlainComponentType));
        if (i > 0)
        {
            TransformBase* parent = tree[(i - 1) / 8]->GetTransform();
            transform->SetParentInternal(parent);
            parent->GetChildrenInternal().push_back(transform);
        }
        tree.push_back(gameObject);
    }
    if (order != nullptr)
    {
        order->clear();
        for (int i = kHierarchyGameObjects - 1; i >= 0; --i)
        {
            for (const ComponentPair& pair : tree[i]->GetComponentList())
                order->push_back(pair.component);
            order->push_back(tree[i]);
        }
    }
    return tree[0];
}

void BM_DestroyGameObjectHierarchyOf10000(benchmark::State& state)
{
    EnsureSetup();
    uint32_t flushes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        GameObject* root = BuildTree(nullptr);
        uint32_t before = GetBatchDeleteFlushCount();
        state.ResumeTiming();
        DestroyGameObjectHierarchy(*root);
        state.PauseTiming();
        flushes = GetBatchDeleteFlushCount() - before;
        state.ResumeTiming();
    }
    state.counters["lock_holds"] = double(flushes);
}
BENCHMARK(BM_DestroyGameObjectHierarchyOf10000)->Unit(benchmark::kMillisecond);

void BM_DeleteObjectNowEachOf10000(benchmark::State& state)
{
    EnsureSetup();
    std::vector<Object*, MallocAllocator<Object*>> order;
    order.reserve(kHierarchyObjects);
    for (auto _ : state)
    {
        state.PauseTiming();
        BuildTree(&order);
        state.ResumeTiming();
        for (Object* object : order)
            DeleteObjectNow(object);
    }
}
BENCHMARK(BM_DeleteObjectNowEachOf10000)->Unit(benchmark::kMillisecond);

constexpr int kObjectsPerRound = 256;

void DeleteRound(std::vector<GameObject*, MallocAllocator<GameObject*>>& objects)
{
    for (GameObject* gameObject : objects)
        DeleteGameObjectWithoutStore(*gameObject);
    objects.clear();
}

void MakeRound(std::vector<GameObject*, MallocAllocator<GameObject*>>& objects)
{
    for (int i = 0; i < kObjectsPerRound; ++i)
    {
        GameObject* gameObject = Make<GameObject>(GameObject::s_Type);
        gameObject->Reset();
        gameObject->Activate();
        objects.push_back(gameObject);
    }
}

void BM_AddComponentWithTwoRequirements(benchmark::State& state)
{
    EnsureSetup();
    std::vector<GameObject*, MallocAllocator<GameObject*>> objects;
    objects.reserve(kObjectsPerRound);
    for (auto _ : state)
    {
        state.PauseTiming();
        MakeRound(objects);
        state.ResumeTiming();
        for (GameObject* gameObject : objects)
            benchmark::DoNotOptimize(AddComponent(*gameObject, &g_HingeJoint2DTypeRecord, nullptr, nullptr));
        state.PauseTiming();
        DeleteRound(objects);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjectsPerRound);
}
BENCHMARK(BM_AddComponentWithTwoRequirements);

void BM_ProduceAndAttachThreeClasses(benchmark::State& state)
{
    EnsureSetup();
    std::vector<GameObject*, MallocAllocator<GameObject*>> objects;
    objects.reserve(kObjectsPerRound);
    for (auto _ : state)
    {
        state.PauseTiming();
        MakeRound(objects);
        state.ResumeTiming();
        for (GameObject* gameObject : objects)
        {
            Component* transform = Make<Component>(BenchTransform::s_Type);
            gameObject->AddComponentAtFront(transform);
            gameObject->AddComponentInternal(Make<Component>(g_Rigidbody2DTypeRecord));
            Component* joint = Make<Component>(g_HingeJoint2DTypeRecord);
            gameObject->AddComponentInternal(joint);
            benchmark::DoNotOptimize(joint);
        }
        state.PauseTiming();
        DeleteRound(objects);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjectsPerRound);
}
BENCHMARK(BM_ProduceAndAttachThreeClasses);
} // namespace

VELTO_BENCHMARK_PAIR("BM_DestroyGameObjectHierarchyOf10000", "BM_DeleteObjectNowEachOf10000");
VELTO_BENCHMARK_PAIR("BM_AddComponentWithTwoRequirements", "BM_ProduceAndAttachThreeClasses");
