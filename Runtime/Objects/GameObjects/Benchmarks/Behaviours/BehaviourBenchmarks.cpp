// Behaviours beside the plain C++ they replace: a tick of 10,000 behaviours over three execution orders
// against a loop of virtual calls over a std::vector of the same behaviours in the same order; and the
// requirement queries of the adding code against a scan of the 89 built-in pairs with IsDerivedFrom,
// which the expansion at build time replaces. Ratios are read between the pairs of one run. The tick
// also reports what the list's allocator handed out during its ticks, and the engine's allocated bytes.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/GameObjects/BehaviourUpdateList.h"
#include "Runtime/Objects/GameObjects/ComponentRequirements.h"
#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"
#include "Runtime/Objects/GameObjects/ModuleClassRecords.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tests/Support/CountingAllocator.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
int32_t s_Calls = 0;

class BenchBehaviour : public Behaviour
{
public:
    BenchBehaviour(MemoryLabel label, CreationMode mode) : Behaviour(label, mode), node(this) {}
    void AddToUpdateLists() override {}
    void RemoveFromUpdateLists() override { BehaviourUpdateList::RemoveBehaviour(node); }
    void Update() override { ++s_Calls; }

    BehaviourListNode node;
};

constexpr int32_t kBehaviourCount = 10000;
constexpr int32_t kOrders[] = {-1, 0, 100};

struct TickSetup
{
    CountingAllocator counting;
    UpdateBehaviourList list{counting.Label()};
    // The reference's array, outside the engine's allocators, in the order the tick calls.
    std::vector<Behaviour*, MallocAllocator<Behaviour*>> pointers;

    TickSetup()
    {
        SetUpPlayerMemoryForBenchmarks();
        std::vector<BenchBehaviour*, MallocAllocator<BenchBehaviour*>> made;
        // Made interleaved, as behaviours of several orders come and go in a scene.
        for (int32_t i = 0; i < kBehaviourCount; ++i)
        {
            void* memory = MallocWithLabel(sizeof(BenchBehaviour), 16, kLabelBaseObject);
            BenchBehaviour* behaviour = new (memory) BenchBehaviour(kLabelBaseObject, kCreateDefault);
            list.AddBehaviour(behaviour->node, kOrders[i % 3]);
            made.push_back(behaviour);
        }
        for (int32_t order = 0; order < 3; ++order)
        {
            for (int32_t i = order; i < kBehaviourCount; i += 3)
                pointers.push_back(made[uint32_t(i)]);
        }
        list.Tick();
        counting.ResetCounts();
    }
};

TickSetup& GetTickSetup()
{
    static TickSetup* setup = new TickSetup;
    return *setup;
}

void BM_TickOfTenThousandBehavioursOverThreeOrders(benchmark::State& state)
{
    TickSetup& setup = GetTickSetup();
    uint32_t before = GetAllocationManager().GetTotalAllocatedMemory();
    setup.counting.ResetCounts();
    for (auto _ : state)
        setup.list.Tick();
    // Read before the counters, whose map allocates.
    double listAllocations = double(setup.counting.Requests());
    double engineBytes = double(GetAllocationManager().GetTotalAllocatedMemory() - before);
    state.counters["list_allocations"] = listAllocations;
    state.counters["engine_bytes_allocated"] = engineBytes;
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
    benchmark::DoNotOptimize(s_Calls);
}
BENCHMARK(BM_TickOfTenThousandBehavioursOverThreeOrders);

void BM_VectorOfVirtualCallsOverTheSameBehaviours(benchmark::State& state)
{
    TickSetup& setup = GetTickSetup();
    for (auto _ : state)
    {
        for (Behaviour* behaviour : setup.pointers)
            behaviour->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
    benchmark::DoNotOptimize(s_Calls);
}
BENCHMARK(BM_VectorOfVirtualCallsOverTheSameBehaviours);

// ---- Requirement queries ----

struct Stub
{
    TypeRecord* record;
    const char* base;
    const char* name;
    int32_t persistentTypeID;
    bool isAbstract;
};
// Every module class the tables name, with its base, as a complete player registers them.
const Stub kStubs[] = {
    {&g_RigidbodyTypeRecord, "Component", "Rigidbody", 54, false},
    {&g_ColliderTypeRecord, "Component", "Collider", 56, true},
    {&g_BoxColliderTypeRecord, "Collider", "BoxCollider", 65, false},
    {&g_SphereColliderTypeRecord, "Collider", "SphereCollider", 135, false},
    {&g_MeshColliderTypeRecord, "Collider", "MeshCollider", 64, false},
    {&g_CapsuleColliderTypeRecord, "Collider", "CapsuleCollider", 136, false},
    {&g_CharacterControllerTypeRecord, "Collider", "CharacterController", 143, false},
    {&g_WheelColliderTypeRecord, "Collider", "WheelCollider", 146, false},
    {&g_TerrainColliderTypeRecord, "Collider", "TerrainCollider", 154, false},
    {&g_JointTypeRecord, "Component", "Joint", 57, true},
    {&g_HingeJointTypeRecord, "Joint", "HingeJoint", 59, false},
    {&g_FixedJointTypeRecord, "Joint", "FixedJoint", 138, false},
    {&g_SpringJointTypeRecord, "Joint", "SpringJoint", 145, false},
    {&g_CharacterJointTypeRecord, "Joint", "CharacterJoint", 144, false},
    {&g_ConfigurableJointTypeRecord, "Joint", "ConfigurableJoint", 153, false},
    {&g_ConstantForceTypeRecord, "Behaviour", "ConstantForce", 75, false},
    {&g_ClothTypeRecord, "Behaviour", "Cloth", 183, false},
    {&g_Rigidbody2DTypeRecord, "Component", "Rigidbody2D", 50, false},
    {&g_Collider2DTypeRecord, "Behaviour", "Collider2D", 53, true},
    {&g_CircleCollider2DTypeRecord, "Collider2D", "CircleCollider2D", 58, false},
    {&g_BoxCollider2DTypeRecord, "Collider2D", "BoxCollider2D", 61, false},
    {&g_EdgeCollider2DTypeRecord, "Collider2D", "EdgeCollider2D", 68, false},
    {&g_CapsuleCollider2DTypeRecord, "Collider2D", "CapsuleCollider2D", 70, false},
    {&g_CompositeCollider2DTypeRecord, "Collider2D", "CompositeCollider2D", 66, false},
    {&g_PolygonCollider2DTypeRecord, "Collider2D", "PolygonCollider2D", 60, false},
    {&g_Joint2DTypeRecord, "Behaviour", "Joint2D", 230, true},
    {&g_AnchoredJoint2DTypeRecord, "Joint2D", "AnchoredJoint2D", 229, true},
    {&g_SpringJoint2DTypeRecord, "AnchoredJoint2D", "SpringJoint2D", 231, false},
    {&g_DistanceJoint2DTypeRecord, "AnchoredJoint2D", "DistanceJoint2D", 232, false},
    {&g_FrictionJoint2DTypeRecord, "AnchoredJoint2D", "FrictionJoint2D", 256, false},
    {&g_HingeJoint2DTypeRecord, "AnchoredJoint2D", "HingeJoint2D", 233, false},
    {&g_RelativeJoint2DTypeRecord, "Joint2D", "RelativeJoint2D", 254, false},
    {&g_SliderJoint2DTypeRecord, "AnchoredJoint2D", "SliderJoint2D", 234, false},
    {&g_TargetJoint2DTypeRecord, "Joint2D", "TargetJoint2D", 257, false},
    {&g_FixedJoint2DTypeRecord, "AnchoredJoint2D", "FixedJoint2D", 255, false},
    {&g_WheelJoint2DTypeRecord, "AnchoredJoint2D", "WheelJoint2D", 235, false},
    {&g_PhysicsUpdateBehaviour2DTypeRecord, "Behaviour", "PhysicsUpdateBehaviour2D", 246, true},
    {&g_ConstantForce2DTypeRecord, "PhysicsUpdateBehaviour2D", "ConstantForce2D", 247, false},
    {&g_Effector2DTypeRecord, "Behaviour", "Effector2D", 248, true},
    {&g_AudioBehaviourTypeRecord, "Behaviour", "AudioBehaviour", 180, true},
    {&g_AudioListenerTypeRecord, "AudioBehaviour", "AudioListener", 81, false},
    {&g_AudioSourceTypeRecord, "AudioBehaviour", "AudioSource", 82, false},
    {&g_AudioReverbZoneTypeRecord, "Behaviour", "AudioReverbZone", 167, false},
    {&g_AudioLowPassFilterTypeRecord, "Behaviour", "AudioLowPassFilter", 169, false},
    {&g_AudioHighPassFilterTypeRecord, "Behaviour", "AudioHighPassFilter", 165, false},
    {&g_AudioDistortionFilterTypeRecord, "Behaviour", "AudioDistortionFilter", 170, false},
    {&g_AudioEchoFilterTypeRecord, "Behaviour", "AudioEchoFilter", 168, false},
    {&g_AudioChorusFilterTypeRecord, "Behaviour", "AudioChorusFilter", 166, false},
    {&g_AudioReverbFilterTypeRecord, "Behaviour", "AudioReverbFilter", 164, false},
    {&g_ParticleSystemTypeRecord, "Component", "ParticleSystem", 198, false},
    {&g_ParticleSystemRendererTypeRecord, "Renderer", "ParticleSystemRenderer", 199, false},
    {&g_WorldParticleColliderTypeRecord, "Component", "WorldParticleCollider", 76, false},
    {&g_EllipsoidParticleEmitterTypeRecord, "Component", "EllipsoidParticleEmitter", 15, false},
    {&g_ParticleAnimatorTypeRecord, "Component", "ParticleAnimator", 12, false},
    {&g_ParticleRendererTypeRecord, "Renderer", "ParticleRenderer", 26, false},
    {&g_CanvasTypeRecord, "Behaviour", "Canvas", 223, false},
    {&g_TextMeshTypeRecord, "Component", "TextMesh", 102, false},
    {&g_SpriteMaskTypeRecord, "Renderer", "SpriteMask", 331, false},
    {&g_VideoPlayerTypeRecord, "Behaviour", "VideoPlayer", 328, false},
    {&g_OffMeshLinkTypeRecord, "Behaviour", "OffMeshLink", 191, false},
};

struct QuerySetup
{
    std::vector<const TypeRecord*, MallocAllocator<const TypeRecord*>> queried;
    const BuiltinComponentRequirement* pairs = nullptr;
    uint32_t pairCount = 0;

    QuerySetup()
    {
        SetUpPlayerMemoryForBenchmarks();
        CreateClassRegistry();
        InitializeObjectMap();
        CreateEventManager();
        SetupObjectsLibrary();
        SetupGameObjectsLibrary();
        RegisterAllCoreClasses();
        for (const Stub& stub : kStubs)
            ClassRegistry::RegisterType(MakeTypeRegistration(*stub.record, FindTypeByName(stub.base), stub.name,
                                                             stub.persistentTypeID, nullptr, 0, stub.isAbstract));
        ClassRegistry::BuildRuntimeTypeIndices();
        CreateComponentRequirementStorage();
        BuildComponentRequirementTables();
        // What adding components asks about most: transforms, renderers, colliders, joints, scripts.
        for (const char* name :
             {"Transform", "MeshRenderer", "BoxCollider", "SphereCollider", "Rigidbody", "HingeJoint", "BoxCollider2D",
              "SpringJoint2D", "AudioSource", "AudioEchoFilter", "Canvas", "MonoBehaviour", "Camera", "Light"})
            queried.push_back(FindTypeByName(name));
        pairs = GetBuiltinComponentRequirements(pairCount);
    }
};

QuerySetup& GetQuerySetup()
{
    static QuerySetup* setup = new QuerySetup;
    return *setup;
}

bool HasIndex(const TypeRecord* type)
{
    return type->runtimeTypeIndex != kRuntimeTypeIndexUnassigned;
}

void BM_RequiredAndMultipleFromTheTables(benchmark::State& state)
{
    QuerySetup& setup = GetQuerySetup();
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (const TypeRecord* type : setup.queried)
        {
            benchmark::DoNotOptimize(type);
            const ComponentTypeList& required = GetRequiredComponentTypes(*type);
            for (const TypeRecord* each : required)
                sum += each->runtimeTypeIndex;
            sum += AllowsMultipleComponents(*type) ? 1 : 0;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(setup.queried.size()));
}
BENCHMARK(BM_RequiredAndMultipleFromTheTables);

// The same answers without the expansion: every pair whose class the queried class derives from, each
// required class once.
void BM_RequiredByScanningThePairs(benchmark::State& state)
{
    QuerySetup& setup = GetQuerySetup();
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (const TypeRecord* type : setup.queried)
        {
            benchmark::DoNotOptimize(type);
            const TypeRecord* found[8];
            uint32_t foundCount = 0;
            for (uint32_t i = 0; i < setup.pairCount; ++i)
            {
                const BuiltinComponentRequirement& pair = setup.pairs[i];
                if (!HasIndex(pair.component) || !HasIndex(pair.required) || !type->IsDerivedFrom(*pair.component))
                    continue;
                bool seen = false;
                for (uint32_t j = 0; j < foundCount; ++j)
                    seen = seen || found[j] == pair.required;
                if (!seen && foundCount < 8)
                    found[foundCount++] = pair.required;
            }
            for (uint32_t j = 0; j < foundCount; ++j)
                sum += found[j]->runtimeTypeIndex;
            sum += AllowsMultipleComponents(*type) ? 1 : 0;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(setup.queried.size()));
}
BENCHMARK(BM_RequiredByScanningThePairs);
} // namespace

VELTO_BENCHMARK_PAIR("BM_TickOfTenThousandBehavioursOverThreeOrders", "BM_VectorOfVirtualCallsOverTheSameBehaviours");
VELTO_BENCHMARK_PAIR("BM_RequiredAndMultipleFromTheTables", "BM_RequiredByScanningThePairs");
