#include "Runtime/Objects/GameObjects/ComponentRequirements.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/ModuleClassRecords.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// A class the tables name: a row of the core class table, whose record is the one installed into the
// row when the rules are read, or a record of a module class.
struct ClassRef
{
    const char* coreRow;
    const TypeRecord* record;
};

constexpr ClassRef Core(const char* row)
{
    return ClassRef{row, nullptr};
}

constexpr ClassRef Module(const TypeRecord& record)
{
    return ClassRef{nullptr, &record};
}

const TypeRecord* Resolve(const ClassRef& ref)
{
    return ref.coreRow != nullptr ? GetCoreClassType(ref.coreRow) : ref.record;
}

struct ClassPair
{
    ClassRef first;
    ClassRef second;
};

// clang-format off
// The built-in requirements (class, required class), in their fixed order.
constexpr ClassPair kBuiltinPairs[] = {
    {Core("SpriteRenderer"), Core("Transform")},
    {Core("SpriteRenderer"), Core("Transform")},
    {Core("Light"), Core("Transform")},
    {Core("FlareLayer"), Core("Camera")},
    {Core("GUIElement"), Core("Transform")},
    {Core("GUITexture"), Core("Transform")},
    {Core("GUILayer"), Core("Camera")},
    {Core("Camera"), Core("Transform")},
    {Core("BillboardRenderer"), Core("Transform")},
    {Core("Halo"), Core("Transform")},
    {Core("MeshFilter"), Core("Transform")},
    {Core("SkinnedMeshRenderer"), Core("Transform")},
    {Core("Renderer"), Core("Transform")},
    {Core("TrailRenderer"), Core("Transform")},
    {Core("LineRenderer"), Core("Transform")},
    {Core("MeshRenderer"), Core("Transform")},
    {Core("SortingGroup"), Core("Transform")},
    {Module(g_ParticleSystemTypeRecord), Core("Transform")},
    {Module(g_ParticleSystemRendererTypeRecord), Core("Transform")},
    {Module(g_ParticleSystemRendererTypeRecord), Core("Transform")},
    {Module(g_WorldParticleColliderTypeRecord), Core("Transform")},
    {Module(g_RigidbodyTypeRecord), Core("Transform")},
    {Module(g_JointTypeRecord), Module(g_RigidbodyTypeRecord)},
    {Module(g_AbsentFromPlayerTypeRecords[0]), Module(g_RigidbodyTypeRecord)},
    {Module(g_AbsentFromPlayerTypeRecords[1]), Module(g_RigidbodyTypeRecord)},
    {Module(g_AbsentFromPlayerTypeRecords[2]), Module(g_RigidbodyTypeRecord)},
    {Module(g_AbsentFromPlayerTypeRecords[3]), Module(g_RigidbodyTypeRecord)},
    {Module(g_AbsentFromPlayerTypeRecords[4]), Module(g_RigidbodyTypeRecord)},
    {Module(g_ConstantForceTypeRecord), Module(g_RigidbodyTypeRecord)},
    {Module(g_ColliderTypeRecord), Core("Transform")},
    {Module(g_BoxColliderTypeRecord), Core("Transform")},
    {Module(g_SphereColliderTypeRecord), Core("Transform")},
    {Module(g_MeshColliderTypeRecord), Core("Transform")},
    {Module(g_CapsuleColliderTypeRecord), Core("Transform")},
    {Module(g_CharacterControllerTypeRecord), Core("Transform")},
    {Module(g_Rigidbody2DTypeRecord), Core("Transform")},
    {Module(g_Collider2DTypeRecord), Core("Transform")},
    {Module(g_CircleCollider2DTypeRecord), Core("Transform")},
    {Module(g_BoxCollider2DTypeRecord), Core("Transform")},
    {Module(g_EdgeCollider2DTypeRecord), Core("Transform")},
    {Module(g_CapsuleCollider2DTypeRecord), Core("Transform")},
    {Module(g_CompositeCollider2DTypeRecord), Module(g_Rigidbody2DTypeRecord)},
    {Module(g_CompositeCollider2DTypeRecord), Core("Transform")},
    {Module(g_PolygonCollider2DTypeRecord), Core("Transform")},
    {Module(g_Joint2DTypeRecord), Core("Transform")},
    {Module(g_Joint2DTypeRecord), Module(g_Rigidbody2DTypeRecord)},
    {Module(g_AnchoredJoint2DTypeRecord), Core("Transform")},
    {Module(g_AnchoredJoint2DTypeRecord), Module(g_Rigidbody2DTypeRecord)},
    {Module(g_SpringJoint2DTypeRecord), Core("Transform")},
    {Module(g_SpringJoint2DTypeRecord), Module(g_Rigidbody2DTypeRecord)},
    {Module(g_DistanceJoint2DTypeRecord), Core("Transform")},
    {Module(g_DistanceJoint2DTypeRecord), Module(g_Rigidbody2DTypeRecord)},
    {Module(g_FrictionJoint2DTypeRecord), Core("Transform")},
    {Module(g_FrictionJoint2DTypeRecord), Module(g_Rigidbody2DTypeRecord)},
    {Module(g_HingeJoint2DTypeRecord), Core("Transform")},
    {Module(g_HingeJoint2DTypeRecord), Module(g_Rigidbody2DTypeRecord)},
    {Module(g_RelativeJoint2DTypeRecord), Core("Transform")},
    {Module(g_RelativeJoint2DTypeRecord), Module(g_Rigidbody2DTypeRecord)},
    {Module(g_SliderJoint2DTypeRecord), Core("Transform")},
    {Module(g_SliderJoint2DTypeRecord), Module(g_Rigidbody2DTypeRecord)},
    {Module(g_TargetJoint2DTypeRecord), Core("Transform")},
    {Module(g_TargetJoint2DTypeRecord), Module(g_Rigidbody2DTypeRecord)},
    {Module(g_FixedJoint2DTypeRecord), Core("Transform")},
    {Module(g_FixedJoint2DTypeRecord), Module(g_Rigidbody2DTypeRecord)},
    {Module(g_WheelJoint2DTypeRecord), Core("Transform")},
    {Module(g_WheelJoint2DTypeRecord), Module(g_Rigidbody2DTypeRecord)},
    {Module(g_ConstantForce2DTypeRecord), Module(g_Rigidbody2DTypeRecord)},
    {Module(g_WheelColliderTypeRecord), Core("Transform")},
    {Module(g_ClothTypeRecord), Core("Transform")},
    {Module(g_ClothTypeRecord), Core("SkinnedMeshRenderer")},
    {Module(g_AudioListenerTypeRecord), Core("Transform")},
    {Module(g_AudioSourceTypeRecord), Core("Transform")},
    {Module(g_AudioReverbZoneTypeRecord), Core("Transform")},
    {Module(g_AudioLowPassFilterTypeRecord), Module(g_AudioBehaviourTypeRecord)},
    {Module(g_AudioHighPassFilterTypeRecord), Module(g_AudioBehaviourTypeRecord)},
    {Module(g_AudioDistortionFilterTypeRecord), Module(g_AudioBehaviourTypeRecord)},
    {Module(g_AudioEchoFilterTypeRecord), Module(g_AudioBehaviourTypeRecord)},
    {Module(g_AudioChorusFilterTypeRecord), Module(g_AudioBehaviourTypeRecord)},
    {Module(g_AudioReverbFilterTypeRecord), Module(g_AudioBehaviourTypeRecord)},
    {Module(g_AbsentFromPlayerTypeRecords[5]), Core("Transform")},
    {Module(g_TextMeshTypeRecord), Core("Transform")},
    {Module(g_TextMeshTypeRecord), Core("MeshRenderer")},
    {Module(g_CanvasTypeRecord), Core("RectTransform")},
    {Module(g_TerrainColliderTypeRecord), Core("Transform")},
    {Module(g_VideoPlayerTypeRecord), Core("Transform")},
    {Module(g_EllipsoidParticleEmitterTypeRecord), Core("Transform")},
    {Module(g_ParticleAnimatorTypeRecord), Core("Transform")},
    {Module(g_ParticleRendererTypeRecord), Core("Transform")},
    {Module(g_SpriteMaskTypeRecord), Core("Transform")},
};
static_assert(sizeof(kBuiltinPairs) / sizeof(kBuiltinPairs[0]) == kBuiltinComponentRequirementCount);

// (class, class that may not already be on the game object). Directed: the 3D and 2D physics classes
// exclude each other both ways; the fixed-step 2D behaviours and the effectors have no reverse rows, and
// an effector excludes every other effector.
constexpr ClassPair kConflictPairs[] = {
    {Core("MeshFilter"), Module(g_TextMeshTypeRecord)},
    {Core("MeshFilter"), Core("SpriteRenderer")},
    {Module(g_TextMeshTypeRecord), Core("MeshFilter")},
    {Core("MeshRenderer"), Core("SpriteRenderer")},
    {Core("SpriteRenderer"), Core("MeshFilter")},
    {Core("SpriteRenderer"), Core("MeshRenderer")},
    {Module(g_RigidbodyTypeRecord), Module(g_Rigidbody2DTypeRecord)},
    {Module(g_RigidbodyTypeRecord), Module(g_Collider2DTypeRecord)},
    {Module(g_RigidbodyTypeRecord), Module(g_Joint2DTypeRecord)},
    {Module(g_ColliderTypeRecord), Module(g_Rigidbody2DTypeRecord)},
    {Module(g_ColliderTypeRecord), Module(g_Collider2DTypeRecord)},
    {Module(g_ColliderTypeRecord), Module(g_Joint2DTypeRecord)},
    {Module(g_JointTypeRecord), Module(g_Rigidbody2DTypeRecord)},
    {Module(g_JointTypeRecord), Module(g_Collider2DTypeRecord)},
    {Module(g_JointTypeRecord), Module(g_Joint2DTypeRecord)},
    {Module(g_ConstantForceTypeRecord), Module(g_Rigidbody2DTypeRecord)},
    {Module(g_ConstantForceTypeRecord), Module(g_Collider2DTypeRecord)},
    {Module(g_ConstantForceTypeRecord), Module(g_Joint2DTypeRecord)},
    {Module(g_Rigidbody2DTypeRecord), Module(g_RigidbodyTypeRecord)},
    {Module(g_Rigidbody2DTypeRecord), Module(g_ColliderTypeRecord)},
    {Module(g_Rigidbody2DTypeRecord), Module(g_JointTypeRecord)},
    {Module(g_Rigidbody2DTypeRecord), Module(g_ConstantForceTypeRecord)},
    {Module(g_Collider2DTypeRecord), Module(g_RigidbodyTypeRecord)},
    {Module(g_Collider2DTypeRecord), Module(g_ColliderTypeRecord)},
    {Module(g_Collider2DTypeRecord), Module(g_JointTypeRecord)},
    {Module(g_Collider2DTypeRecord), Module(g_ConstantForceTypeRecord)},
    {Module(g_Joint2DTypeRecord), Module(g_RigidbodyTypeRecord)},
    {Module(g_Joint2DTypeRecord), Module(g_ColliderTypeRecord)},
    {Module(g_Joint2DTypeRecord), Module(g_JointTypeRecord)},
    {Module(g_Joint2DTypeRecord), Module(g_ConstantForceTypeRecord)},
    {Module(g_PhysicsUpdateBehaviour2DTypeRecord), Module(g_RigidbodyTypeRecord)},
    {Module(g_PhysicsUpdateBehaviour2DTypeRecord), Module(g_ColliderTypeRecord)},
    {Module(g_PhysicsUpdateBehaviour2DTypeRecord), Module(g_JointTypeRecord)},
    {Module(g_Effector2DTypeRecord), Module(g_RigidbodyTypeRecord)},
    {Module(g_Effector2DTypeRecord), Module(g_ColliderTypeRecord)},
    {Module(g_Effector2DTypeRecord), Module(g_Effector2DTypeRecord)},
};
static_assert(sizeof(kConflictPairs) / sizeof(kConflictPairs[0]) == 36);

// Classes of which a game object may hold more than one component; not extended to derived classes.
constexpr ClassRef kMultipleAllowed[] = {
    Module(g_SpringJoint2DTypeRecord),     Module(g_DistanceJoint2DTypeRecord),  Module(g_FixedJoint2DTypeRecord),
    Module(g_FrictionJoint2DTypeRecord),   Module(g_HingeJoint2DTypeRecord),     Module(g_RelativeJoint2DTypeRecord),
    Module(g_TargetJoint2DTypeRecord),     Module(g_SliderJoint2DTypeRecord),    Module(g_WheelJoint2DTypeRecord),
    Module(g_ConstantForce2DTypeRecord),   Module(g_HingeJointTypeRecord),       Module(g_FixedJointTypeRecord),
    Module(g_CharacterJointTypeRecord),    Module(g_ConfigurableJointTypeRecord), Module(g_SpringJointTypeRecord),
    Module(g_AudioSourceTypeRecord),       Module(g_VideoPlayerTypeRecord),      Module(g_OffMeshLinkTypeRecord),
    Core("Skybox"),                        Core("MonoBehaviour"),                Core("NetworkView"),
    Module(g_BoxColliderTypeRecord),       Module(g_SphereColliderTypeRecord),   Module(g_CapsuleColliderTypeRecord),
    Module(g_MeshColliderTypeRecord),      Module(g_CircleCollider2DTypeRecord), Module(g_BoxCollider2DTypeRecord),
    Module(g_EdgeCollider2DTypeRecord),    Module(g_PolygonCollider2DTypeRecord), Module(g_CapsuleCollider2DTypeRecord),
};
static_assert(sizeof(kMultipleAllowed) / sizeof(kMultipleAllowed[0]) == 30);
// clang-format on

BuiltinComponentRequirement s_BuiltinRequirements[kBuiltinComponentRequirementCount] = {};

// The map from class to rules is a table indexed by the exact class's runtime type index.
using ClassRulesTable = std::vector<ComponentRules, LabelledStlAllocator<ComponentRules, kLabelResource>>;

struct ComponentRequirementStorage
{
    ClassRulesTable rules;
    bool built = false;
    uint32_t buildCount = 0;
};

ComponentRequirementStorage* s_Storage = nullptr;
// What a class without an index gets; never written.
const ComponentRules s_NoRules;

bool HasRuntimeTypeIndex(const TypeRecord* type)
{
    return type != nullptr && type->runtimeTypeIndex != kRuntimeTypeIndexUnassigned;
}

bool ByRuntimeTypeIndex(const TypeRecord* a, const TypeRecord* b)
{
    return a->runtimeTypeIndex < b->runtimeTypeIndex;
}

void InsertSorted(ComponentTypeList& list, const TypeRecord* type)
{
    ComponentTypeList::iterator position = std::lower_bound(list.begin(), list.end(), type, ByRuntimeTypeIndex);
    if (position == list.end() || *position != type)
        list.insert(position, type);
}

ComponentRules* RulesEntry(ComponentRequirementStorage& storage, const TypeRecord& type)
{
    return type.runtimeTypeIndex < storage.rules.size() ? &storage.rules[type.runtimeTypeIndex] : nullptr;
}

// Puts added into the chosen list of the class and of every class derived from it.
void AddToClassAndDerived(ComponentRequirementStorage& storage, ComponentTypeList ComponentRules::*which,
                          const TypeRecord& type, const TypeRecord& added, dynamic_array<const TypeRecord*>& derived)
{
    derived.resize_uninitialized(0);
    FindAllDerivedTypes(type, derived, 0);
    for (const TypeRecord* each : derived)
    {
        if (ComponentRules* rules = RulesEntry(storage, *each))
            InsertSorted(rules->*which, &added);
    }
    if (ComponentRules* own = RulesEntry(storage, type))
        InsertSorted(own->*which, &added);
}

void AddComponentConflict(ComponentRequirementStorage& storage, const TypeRecord* type, const TypeRecord* conflicting,
                          dynamic_array<const TypeRecord*>& derived)
{
    if (!HasRuntimeTypeIndex(type) || !HasRuntimeTypeIndex(conflicting))
        return;
    AddToClassAndDerived(storage, &ComponentRules::conflicting, *type, *conflicting, derived);
}

ComponentRequirementStorage& Storage()
{
    if (s_Storage == nullptr)
        CreateComponentRequirementStorage();
    // The allocator has reported the failure; no query could be answered.
    if (s_Storage == nullptr)
        std::abort();
    return *s_Storage;
}

void PublishRules(const ComponentRequirementStorage* storage)
{
    detail::g_ComponentRulesByIndex = storage != nullptr ? storage->rules.data() : nullptr;
    detail::g_ComponentRulesCount = storage != nullptr ? uint32_t(storage->rules.size()) : 0;
}
} // namespace

const ComponentRules* detail::g_ComponentRulesByIndex = nullptr;
uint32_t detail::g_ComponentRulesCount = 0;

const ComponentRules& detail::GetComponentRulesSlow(const TypeRecord& type)
{
    if (s_Storage == nullptr || !s_Storage->built)
        BuildComponentRequirementTables();
    if (type.runtimeTypeIndex < g_ComponentRulesCount)
        return g_ComponentRulesByIndex[type.runtimeTypeIndex];
    return s_NoRules;
}

const BuiltinComponentRequirement* GetBuiltinComponentRequirements(uint32_t& count)
{
    count = kBuiltinComponentRequirementCount;
    return s_BuiltinRequirements;
}

void InitBuiltinComponentRequirements()
{
    for (uint32_t i = 0; i < kBuiltinComponentRequirementCount; ++i)
        s_BuiltinRequirements[i] = {Resolve(kBuiltinPairs[i].first), Resolve(kBuiltinPairs[i].second)};
}

void BuildComponentRequirementTables()
{
    ComponentRequirementStorage& storage = Storage();
    storage.built = true;
    ++storage.buildCount;
    // Every class has its (possibly empty) rules from the start, so the lists never move afterwards.
    storage.rules.clear();
    storage.rules.resize(GetRuntimeTypeCount());

    // Libraries install their classes into core rows after static initialisation.
    InitBuiltinComponentRequirements();
    dynamic_array<const TypeRecord*> derived(kLabelTempAlloc);
    for (const BuiltinComponentRequirement& pair : s_BuiltinRequirements)
    {
        if (!HasRuntimeTypeIndex(pair.component) || !HasRuntimeTypeIndex(pair.required))
            continue;
        AddToClassAndDerived(storage, &ComponentRules::required, *pair.component, *pair.required, derived);
    }
    for (const ClassPair& pair : kConflictPairs)
        AddComponentConflict(storage, Resolve(pair.first), Resolve(pair.second), derived);
    for (const ClassRef& ref : kMultipleAllowed)
    {
        const TypeRecord* type = Resolve(ref);
        if (HasRuntimeTypeIndex(type))
        {
            if (ComponentRules* rules = RulesEntry(storage, *type))
                rules->multipleAllowed = true;
        }
    }
    PublishRules(&storage);
}

void CreateComponentRequirementStorage()
{
    if (s_Storage == nullptr)
        s_Storage = VELTO_NEW(ComponentRequirementStorage, kLabelResource)();
}

void DestroyComponentRequirementStorage()
{
    PublishRules(nullptr);
    VELTO_DELETE(s_Storage, kLabelResource);
    s_Storage = nullptr;
}

uint32_t GetComponentRequirementBuildCount()
{
    return s_Storage != nullptr ? s_Storage->buildCount : 0;
}
