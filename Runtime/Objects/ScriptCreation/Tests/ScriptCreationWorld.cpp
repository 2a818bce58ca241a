#include "Runtime/Objects/ScriptCreation/Tests/ScriptCreationWorld.h"

#include "Runtime/Files/VirtualFileSystem.h"
#include "Runtime/Loading/BuiltinResources.h"
#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/ManagedMethodLookups.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/GameObjects/ModuleClassRecords.h"
#include "Runtime/Objects/GameObjects/ObjectDestruction.h"
#include "Runtime/Objects/Messages/MessageDispatchTable.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"
#include "Runtime/Objects/Tests/ClassStartupTestSupport.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"
#include "Runtime/Serialization/SerializationSetup.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Transform/TransformSetup.h"

namespace scriptcreationtest
{
namespace
{
template <TypeRecord& Record>
class ColliderOf : public TestCollider
{
public:
    ColliderOf(MemoryLabel label, CreationMode mode) : TestCollider(label, mode) {}
    const TypeRecord* GetType() const override { return &Record; }
};

class AbstractCollider : public TestCollider
{
public:
    AbstractCollider(MemoryLabel label, CreationMode mode) : TestCollider(label, mode) {}
    const TypeRecord* GetType() const override { return &g_ColliderTypeRecord; }
};

TypeRecord* const kColliderRecords[] = {&g_ColliderTypeRecord, &g_SphereColliderTypeRecord,
                                        &g_CapsuleColliderTypeRecord, &g_BoxColliderTypeRecord,
                                        &g_MeshColliderTypeRecord};

template <TypeRecord& Record>
void RegisterCollider(const char* name, int32_t persistentTypeID)
{
    ClassRegistry::RegisterType(MakeTypeRegistration(Record, &g_ColliderTypeRecord, name, persistentTypeID,
                                                     DefaultObjectFactory<ColliderOf<Record>>,
                                                     sizeof(ColliderOf<Record>)));
}

// As the physics module registers them.
void RegisterColliders()
{
    ClassRegistry::RegisterType(MakeTypeRegistration(g_ColliderTypeRecord, &Component::s_Type, "Collider", 56, nullptr,
                                                     sizeof(AbstractCollider), true));
    RegisterCollider<g_SphereColliderTypeRecord>("SphereCollider", 135);
    RegisterCollider<g_CapsuleColliderTypeRecord>("CapsuleCollider", 136);
    RegisterCollider<g_BoxColliderTypeRecord>("BoxCollider", 65);
    RegisterCollider<g_MeshColliderTypeRecord>("MeshCollider", 64);
}

template <class T>
void InstallInRow(CoreClassFactory factory)
{
    static CoreClassFactory s_Factory;
    s_Factory = factory;
    InstallCoreClassRegistration(T::kName, &T::s_Type, [] { RegisterCoreClassOf<T>(T::kName, s_Factory); });
}

TypeRecord* const kTestRecords[] = {&TestMesh::s_Type, &TestMaterial::s_Type, &TestMeshFilter::s_Type,
                                    &TestRenderer::s_Type, &TestMeshRenderer::s_Type};
const char* const kInstalledRows[] = {"Mesh",          "Material",   "MeshFilter",  "Renderer",        "MeshRenderer",
                                      "GameObject",    "Component",  "Behaviour",   "EditorExtension", "NamedObject",
                                      "MonoBehaviour", "MonoScript", "MonoManager", "Transform",       "RectTransform",
                                      "TextAsset"};

const char* const kPrimitiveMeshes[] = {"New-Sphere.fbx", "New-Capsule.fbx", "New-Cylinder.fbx",
                                        "Cube.fbx",       "New-Plane.fbx",   "Quad.fbx"};

MonoManager* s_Manager = nullptr;
} // namespace

InstanceID TestCollider::CurrentMesh() const
{
    GameObject* gameObject = GetGameObjectPtr();
    Component* filter = gameObject != nullptr ? gameObject->FindComponentByType(TestMeshFilter::s_Type) : nullptr;
    return filter != nullptr ? static_cast<TestMeshFilter*>(filter)->mesh : 0;
}

void TestCollider::AwakeAfterLoad(int32_t)
{
    ++awakes;
    meshAtLastAwake = CurrentMesh();
    if (State().destroyOnAwake || (State().destroyOnRefit && meshAtLastAwake != 0))
        DestroyObjectImmediate(GetGameObjectPtr(), false);
}

void TestMeshFilters::SetSharedMesh(Component& meshFilter, InstanceID mesh)
{
    auto& filter = static_cast<TestMeshFilter&>(meshFilter);
    filter.mesh = mesh;
    ++filter.meshSets;
}

void TestRenderers::SetMaterial(Component& renderer, InstanceID material, int32_t index)
{
    auto& target = static_cast<TestRenderer&>(renderer);
    if (index >= 0 && uint32_t(index) < target.materials.size())
        target.materials[uint32_t(index)] = material;
}

void TestPhysics::SetCapsuleHeight(Component& capsuleCollider, float height)
{
    static_cast<TestCollider&>(capsuleCollider).height = height;
    ++capsuleHeightSets;
}

WorldState& State()
{
    static WorldState state;
    return state;
}

bool PrepareScriptCreationRuntime()
{
    static bool loaded = false;
    if (s_Manager == nullptr)
    {
        VirtualFileSystem::SetCurrentDirectory(MonoTestDataFolder().c_str());
        s_Manager = new MonoManager(kLabelBaseObject, kCreateDefault);
        for (const char* name : {"VeltoEngine.dll", kScriptsAssembly})
            s_Manager->GetAssemblyNames().emplace_back(name);
        AssemblyMask mask(2);
        mask.Set(0);
        mask.Set(1);
        loaded = !s_Manager->LoadAssemblies(mask);
        RunManagedDomainLoadCallbacks(s_Manager->GetCorlibClasses());
    }
    return loaded;
}

void StartScriptCreationWorld(const WorldOptions& options)
{
    CreateManagedAttributeManager();
    CreateClassRegistry();
    InitializeObjectMap();
    CreateEventManager();
    SetupObjectsLibrary();
    SetupSerializationLibrary();
    SetupGameObjectsLibrary();
    SetupTransformLibrary();
    SetupMonoLibrary();
    InstallInRow<TestMesh>(CoreClassFactory::Default);
    InstallInRow<TestMaterial>(CoreClassFactory::Default);
    if (options.meshComponents)
    {
        InstallInRow<TestMeshFilter>(CoreClassFactory::Default);
        InstallInRow<TestRenderer>(CoreClassFactory::None);
        InstallInRow<TestMeshRenderer>(CoreClassFactory::Default);
    }
    SetModuleClassRegistration(options.colliders ? &RegisterColliders : nullptr);
    InitializeRegisteredClasses();
    TransformChangeDispatch::InitializeClass();
    TransformHierarchyChangeDispatch::InitializeClass();
    Transform::TransformClassPostInitialize();
    InitializeManagerTable();
    SetManagerInTable(kMonoManagerSlot, s_Manager);
    s_Manager->RebuildEngineTypeClassTables();
    s_Manager->GetScripts().clear();

    CreateObjectStore();
    CreateBuiltinResources();
    InitializeBuiltinResources();
    const TypeRecord& meshType = *FindTypeByName("Mesh");
    for (const char* name : kPrimitiveMeshes)
    {
        const InstanceID id = GetBuiltinResources()->FindInstanceID(meshType, name);
        Object* mesh = Object::Produce(&TestMesh::s_Type, id, kLabelBaseObject, kCreateDefault);
        mesh->SetName(name);
    }

    WorldState& state = State();
    state = WorldState();
    state.defaultMaterial.material = Object::Produce(&TestMaterial::s_Type, 0, kLabelBaseObject, kCreateDefault);
    state.defaultMaterial.material->SetName("Default-Material");
    InterfaceSlot<IMeshFilterAccess>::Set(&state.meshFilters);
    InterfaceSlot<IRendererAccess>::Set(&state.renderers);
    InterfaceSlot<IDefaultMaterialSource>::Set(&state.defaultMaterial);
    SetModuleInterface(static_cast<PhysicsModuleInterface*>(&state.physics));
}

void StopScriptCreationWorld()
{
    SetModuleInterface(static_cast<PhysicsModuleInterface*>(nullptr));
    InterfaceSlot<IDefaultMaterialSource>::Set(nullptr);
    InterfaceSlot<IRendererAccess>::Set(nullptr);
    InterfaceSlot<IMeshFilterAccess>::Set(nullptr);
    DestroyBuiltinResources();
    dynamic_array<Object*> live(kLabelTempAlloc);
    Object::FindObjectsOfType(Object::s_Type, live, false);
    for (Object* object : live)
        DeleteObjectIgnoringStore(object);
    s_Manager->GetScripts().clear();
    Transform::TransformClassCleanup();
    TransformHierarchyChangeDispatch::CleanupClass();
    TransformChangeDispatch::CleanupClass();
    ClassRegistry::CleanupAllClasses();
    GetMessageDispatchTable().Cleanup();
    for (const char* row : kInstalledRows)
        InstallCoreClassRegistration(row, nullptr, nullptr);
    SetModuleClassRegistration(nullptr);
    DestroyObjectStore();
    DestroyEventManager();
    CleanupObjectMap();
    DestroyClassRegistry();
    GetManagerContext() = ManagerTable{};
    // A record keeps its indices after its registry is gone: the next world may leave it unregistered.
    for (TypeRecord* record : kColliderRecords)
        *record = TypeRecord{};
    for (TypeRecord* record : kTestRecords)
        *record = TypeRecord{};
}

MonoClass* CaseClass(const char* name, const char* nameSpace)
{
    return FindManagedClass(kScriptsAssembly, nameSpace, name);
}

MonoClass* EngineClass(const char* name)
{
    return FindManagedClass("VeltoEngine.dll", "VeltoEngine", name);
}

MonoReflectionType* TypeObjectOf(MonoClass* klass)
{
    return GetManagedTypeObject(klass);
}

Object* BuiltinMesh(const char* name)
{
    BuiltinResources* resources = GetBuiltinResources();
    const TypeRecord* meshType = FindTypeByName("Mesh");
    if (resources == nullptr || meshType == nullptr)
        return nullptr;
    return InstanceIDToObject(resources->FindInstanceID(*meshType, name));
}

uint32_t CountLiveObjects()
{
    dynamic_array<Object*> live(kLabelTempAlloc);
    Object::FindObjectsOfType(Object::s_Type, live, false);
    return live.size();
}
} // namespace scriptcreationtest
