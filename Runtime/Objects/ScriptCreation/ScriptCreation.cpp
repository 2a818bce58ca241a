#include "Runtime/Objects/ScriptCreation/ScriptCreation.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Loading/BuiltinResources.h"
#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptLists.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/ComponentAdding.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/ModuleClassRecords.h"
#include "Runtime/Objects/ModuleInterfaces/MeshAndMaterialAccess.h"
#include "Runtime/Objects/ModuleInterfaces/PhysicsModuleInterface.h"

namespace
{
constexpr float kPrimitiveCapsuleHeight = 2.0f;

// clang-format off
const PrimitiveTypeInfo kPrimitiveTypes[kPrimitiveTypeCount] = {
    {"Sphere",   "SphereCollider",  "New-Sphere.fbx"},
    {"Capsule",  "CapsuleCollider", "New-Capsule.fbx"},
    {"Cylinder", "CapsuleCollider", "New-Cylinder.fbx"},
    {"Cube",     "BoxCollider",     "Cube.fbx"},
    {"Plane",    "MeshCollider",    "New-Plane.fbx"},
    {"Quad",     "MeshCollider",    "Quad.fbx"},
};
// clang-format on

// Each step of building a primitive runs code of other classes (loading, resets, messages): the object is
// looked up again only when something was deleted meanwhile.
class PrimitiveUnderConstruction
{
public:
    explicit PrimitiveUnderConstruction(GameObject& gameObject)
        : m_GameObject(&gameObject), m_ID(gameObject.GetInstanceID()), m_Deletions(GetObjectDeletionCount())
    {
    }
    GameObject* Get()
    {
        if (m_GameObject != nullptr && GetObjectDeletionCount() != m_Deletions)
        {
            m_GameObject = ResolveLiveGameObject(m_ID);
            m_Deletions = GetObjectDeletionCount();
        }
        return m_GameObject;
    }
    Component* Find(const TypeRecord* type)
    {
        GameObject* gameObject = Get();
        return gameObject != nullptr && type != nullptr ? gameObject->FindComponentByType(*type) : nullptr;
    }

private:
    GameObject* m_GameObject;
    InstanceID m_ID;
    uint32_t m_Deletions;
};

InstanceID BuiltinMeshID(const char* meshName)
{
    BuiltinResources* resources = GetBuiltinResources();
    const TypeRecord* meshType = FindTypeByName("Mesh");
    if (resources == nullptr || meshType == nullptr)
        return 0;
    Object* mesh = resources->GetResource(*meshType, EngineString(meshName));
    return mesh != nullptr ? mesh->GetInstanceID() : 0;
}

InstanceID DefaultMaterialID()
{
    IDefaultMaterialSource* source = InterfaceSlot<IDefaultMaterialSource>::Get();
    Object* material = source != nullptr ? source->GetDefaultMaterial() : nullptr;
    return material != nullptr ? material->GetInstanceID() : 0;
}

void AdjustCollider(PrimitiveUnderConstruction& primitive, int32_t type)
{
    switch (type)
    {
    case kPrimitiveCapsule:
    case kPrimitiveCylinder:
        // The physics module is asked for only when there is a capsule to change.
        if (Component* capsule = primitive.Find(&g_CapsuleColliderTypeRecord))
        {
            if (PhysicsModuleInterface* physics = GetPhysicsModuleInterface())
                physics->SetCapsuleHeight(*capsule, kPrimitiveCapsuleHeight);
        }
        break;
    case kPrimitiveCube:
    case kPrimitivePlane:
    case kPrimitiveQuad:
        // Its reset fits the collider to the mesh, which was not there when it was added.
        if (Component* collider = primitive.Find(&g_ColliderTypeRecord))
            ResetAndAwake(*collider);
        break;
    default:
        break;
    }
}

void LogAgainst(const char* message, LogMode mode, InstanceID context)
{
    LogMessage(message, 0, "", 0, mode, context);
}
} // namespace

const PrimitiveTypeInfo* GetPrimitiveTypeInfo(int32_t type)
{
    return type >= 0 && type < kPrimitiveTypeCount ? &kPrimitiveTypes[type] : nullptr;
}

GameObject* CreatePrimitive(int32_t type)
{
    const PrimitiveTypeInfo* info = GetPrimitiveTypeInfo(type);
    return info != nullptr ? CreatePrimitive(EngineString(info->defaultName), type) : nullptr;
}

GameObject* CreatePrimitive(const EngineString& name, int32_t type)
{
    const PrimitiveTypeInfo* info = GetPrimitiveTypeInfo(type);
    if (info == nullptr)
        return nullptr;
    GameObject* created = CreateGameObject(name.c_str(), {"MeshFilter", info->colliderClassName, "MeshRenderer"});
    if (created == nullptr)
        return nullptr;
    PrimitiveUnderConstruction primitive(*created);

    // A component whose class this build lacks, or that failed to add, skips its step.
    const InstanceID mesh = BuiltinMeshID(info->meshName);
    IMeshFilterAccess* meshFilters = InterfaceSlot<IMeshFilterAccess>::Get();
    if (Component* meshFilter = primitive.Find(FindTypeByName("MeshFilter")); meshFilter != nullptr && meshFilters)
        meshFilters->SetSharedMesh(*meshFilter, mesh);

    AdjustCollider(primitive, type);

    const InstanceID material = DefaultMaterialID();
    IRendererAccess* renderers = InterfaceSlot<IRendererAccess>::Get();
    if (Component* renderer = primitive.Find(FindTypeByName("Renderer")); renderer != nullptr && renderers)
        renderers->SetMaterial(*renderer, material, 0);
    return primitive.Get();
}

GameObject* ScriptCreateGameObject(const char* name)
{
    return CreateGameObject(name != nullptr ? name : "New Game Object", {"Transform"});
}

MonoObject* ScriptAddComponentByName(GameObject& gameObject, const char* className)
{
    const InstanceID gameObjectID = gameObject.GetInstanceID();
    EngineString error;
    if (Component* component = AddComponentByName(gameObject, className, &error))
        return GetOrCreateManagedWrapper(component);
    LogAgainst(error.c_str(), kLogModeLog, gameObjectID);
    return nullptr;
}

MonoObject* ScriptAddComponentByType(GameObject* gameObject, MonoReflectionType* typeObject)
{
    const InstanceID gameObjectID = gameObject != nullptr ? gameObject->GetInstanceID() : 0;
    MonoClass* klass = ManagedClassFromReflectionType(typeObject);
    if (klass == nullptr)
    {
        LogAgainst("AddComponent asking for invalid type", kLogModeWarning, gameObjectID);
        return nullptr;
    }
    const CachedManagedClasses* cached = GetCachedManagedClasses();
    MonoClass* monoBehaviour = cached != nullptr ? cached->monoBehaviour : nullptr;
    if (monoBehaviour != nullptr && klass == monoBehaviour)
    {
        LogAgainst("AddComponent with MonoBehaviour is not allowed. Create a class that derives from MonoBehaviour "
                   "and add it instead.",
                   kLogModeError, gameObjectID);
        return nullptr;
    }

    const bool isScriptClass =
        monoBehaviour != nullptr && ManagedClassIsSubclassOfIgnoringInterfaces(klass, monoBehaviour);
    const TypeRecord* type = nullptr;
    if (isScriptClass)
        type = &GetMonoBehaviourTypeRecord();
    else
    {
        // By the name alone: a class of another namespace named like an engine class stands for it.
        const char* className = mono_class_get_name(klass);
        type = FindTypeByName(className, 0);
        if (type == nullptr)
        {
            EngineString message =
                FormatString("AddComponent asking for \"%s\" which is not a Velto engine type.", className);
            LogAgainst(message.c_str(), kLogModeWarning, gameObjectID);
            return nullptr;
        }
    }
    // The binding refuses a missing game object before it gets here; there is nothing to add to.
    if (gameObject == nullptr)
        return nullptr;
    if (isScriptClass)
    {
        MonoManager* manager = GetMonoManager();
        if (manager == nullptr || FindMonoScriptForClass(manager->GetScripts(), klass) == nullptr)
            CreateMonoScriptForClass(klass);
    }

    EngineString error;
    if (Component* component = AddComponent(*gameObject, type, isScriptClass ? klass : nullptr, &error))
        return GetOrCreateManagedWrapper(component);
    // Script code run by the adding may have destroyed the game object; it is not loaded again for a log
    // line.
    if (!error.empty())
        LogAgainst(error.c_str(), kLogModeLog, InstanceIDToObject(gameObjectID) != nullptr ? gameObjectID : 0);
    return nullptr;
}
