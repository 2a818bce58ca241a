// Instantiation of a 1,000-node hierarchy (a Transform and two serialized components per node) beside
// producing as many objects and copying each data-carrying pair with CopySerialized, which is the work
// a copy cannot avoid; and the load-time check of a sound 10-component game object beside asking the
// object map about each of its component ids. Ratios are read between the pairs of one run.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"
#include "Runtime/Objects/GameObjects/ObjectDestruction.h"
#include "Runtime/Objects/Instantiation/Instantiation.h"
#include "Runtime/Objects/Messages/MessageDispatchTable.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"
#include "Runtime/Objects/Tests/ClassStartupTestSupport.h"
#include "Runtime/Serialization/Transfer/ObjectMemoryStreams.h"
#include "Runtime/Serialization/Transfer/SerializeEntryPoints.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Transform/TransformSetup.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int kNodes = 1000;
constexpr int kFanOut = 8;
constexpr int kCheckedComponents = 10;

class BenchLinker : public Component
{
public:
    BenchLinker(MemoryLabel label, CreationMode mode) : Component(label, mode) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        Component::Serialize(transfer);
        transfer.Transfer(target, "m_Target");
        transfer.Transfer(values, "m_Values");
    }
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS
    PPtr<Object> target;
    dynamic_array<float> values{kLabelDynamicArray};
};
VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(BenchLinker)

void RegisterBenchClasses()
{
    ClassRegistry::RegisterType(MakeTypeRegistration(BenchLinker::s_Type, &Component::s_Type, "BenchLinker", 1301,
                                                     DefaultObjectFactory<BenchLinker>, sizeof(BenchLinker)));
}

template <typename T>
T* Make()
{
    T* object = static_cast<T*>(Object::Produce(&T::s_Type, 0, kLabelBaseObject, kCreateDefault));
    object->Reset();
    return object;
}

Transform* MakeNode(Transform* parent)
{
    GameObject* gameObject = Make<GameObject>();
    gameObject->SetName("Node");
    Transform* transform = Make<Transform>();
    gameObject->AttachComponentRaw(transform);
    for (int i = 0; i < 2; ++i)
    {
        BenchLinker* linker = Make<BenchLinker>();
        linker->values.resize(8, 1.5f);
        gameObject->AttachComponentRaw(linker);
    }
    if (parent != nullptr)
    {
        transform->SetParentInternal(parent);
        parent->GetChildrenInternal().push_back(transform);
    }
    return transform;
}

struct Setup
{
    Transform* root = nullptr;
    std::vector<Transform*> nodes;
    GameObject* checked = nullptr;
    std::vector<InstanceID> checkedIds;

    Setup()
    {
        SetUpPlayerMemoryForBenchmarks();
        CreateClassRegistry();
        InitializeObjectMap();
        CreateEventManager();
        SetupObjectsLibrary();
        SetupGameObjectsLibrary();
        SetupTransformLibrary();
        SetModuleClassRegistration(RegisterBenchClasses);
        InitializeRegisteredClasses();
        TransformChangeDispatch::InitializeClass();
        TransformHierarchyChangeDispatch::InitializeClass();
        Transform::TransformClassPostInitialize();

        root = MakeNode(nullptr);
        nodes.push_back(root);
        for (int i = 1; i < kNodes; ++i)
            nodes.push_back(MakeNode(nodes[size_t((i - 1) / kFanOut)]));
        root->BuildHierarchy();
        // References across the tree, as scenes have them.
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            GameObject& gameObject = nodes[i]->GetGameObject();
            static_cast<BenchLinker*>(gameObject.GetComponentAtIndex(1))->target = nodes[(i * 7) % nodes.size()];
            static_cast<BenchLinker*>(gameObject.GetComponentAtIndex(2))->target = &root->GetGameObject();
        }

        checked = &MakeNode(nullptr)->GetGameObject();
        static_cast<Transform*>(checked->GetTransform())->BuildHierarchy();
        while (checked->GetComponentCount() < uint32_t(kCheckedComponents))
            checked->AttachComponentRaw(Make<BenchLinker>());
        for (const ComponentPair& pair : checked->GetComponentList())
            checkedIds.push_back(pair.component->GetInstanceID());
    }
};

Setup& GetSetup()
{
    static Setup setup;
    return setup;
}

void BM_InstantiateHierarchy(benchmark::State& state)
{
    Setup& setup = GetSetup();
    GameObject& source = setup.root->GetGameObject();
    for (auto _ : state)
    {
        Object* copy = Instantiate(source, Vector3f(1, 2, 3), Quaternionf::identity);
        benchmark::DoNotOptimize(copy);
        state.PauseTiming();
        DestroyObjectImmediate(copy);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InstantiateHierarchy)->Unit(benchmark::kMillisecond);

// The reference: the same objects produced, and each data-carrying component copied field by field.
void BM_ProduceAndCopySerialized(benchmark::State& state)
{
    Setup& setup = GetSetup();
    std::vector<Object*> made;
    made.reserve(size_t(kNodes) * 4);
    for (auto _ : state)
    {
        for (Transform* node : setup.nodes)
        {
            made.push_back(Object::Produce(&GameObject::s_Type, 0, kLabelBaseObject, kCreateDefault));
            made.push_back(Object::Produce(&Transform::s_Type, 0, kLabelBaseObject, kCreateDefault));
            GameObject& gameObject = node->GetGameObject();
            for (uint32_t i = 1; i < 3; ++i)
            {
                Object* linker = Object::Produce(&BenchLinker::s_Type, 0, kLabelBaseObject, kCreateDefault);
                CopySerialized(*gameObject.GetComponentAtIndex(i), *linker);
                made.push_back(linker);
            }
        }
        benchmark::DoNotOptimize(made.data());
        state.PauseTiming();
        for (Object* object : made)
            DeleteObjectIgnoringStore(object);
        made.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProduceAndCopySerialized)->Unit(benchmark::kMillisecond);

void BM_CheckConsistencySoundObject(benchmark::State& state)
{
    GameObject* checked = GetSetup().checked;
    for (auto _ : state)
    {
        checked->CheckConsistency();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CheckConsistencySoundObject);

void BM_IsObjectAvailableOverComponentIds(benchmark::State& state)
{
    const std::vector<InstanceID>& ids = GetSetup().checkedIds;
    for (auto _ : state)
    {
        for (InstanceID id : ids)
            benchmark::DoNotOptimize(IsObjectAvailable(id));
    }
}
BENCHMARK(BM_IsObjectAvailableOverComponentIds);
} // namespace

VELTO_BENCHMARK_PAIR("BM_InstantiateHierarchy", "BM_ProduceAndCopySerialized");
VELTO_BENCHMARK_PAIR("BM_CheckConsistencySoundObject", "BM_IsObjectAvailableOverComponentIds");
