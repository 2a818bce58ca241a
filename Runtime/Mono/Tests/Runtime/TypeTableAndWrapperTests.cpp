#include "Runtime/Loading/UnloadUnusedAssets.h"
#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/IScriptFieldTransfer.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/ManagedExceptions.h"
#include "Runtime/Mono/ManagedMethodCall.h"
#include "Runtime/Mono/ManagedMethodLookups.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Tests/Support/EngineTypesFixture.h"
#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"
#include "Runtime/Mono/Tests/Support/MonoRuntimeEnvironment.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"
#include "Runtime/Objects/IObjectStore.h"
#include "Runtime/Objects/IScriptBridge.h"
#include "Runtime/Objects/InstanceIdMap.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace enginetypes;

namespace
{
MonoClass* EngineClass(const char* name, const char* nameSpace = "VeltoEngine")
{
    return FindManagedClass("VeltoEngine.dll", nameSpace, name);
}

class EngineTypeTables : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RuntimeStarted());
        m_Manager = &ManagerWithScripts();
        StartEngineTypes();
    }
    void TearDown() override
    {
        InterfaceSlot<IObjectStore>::Set(nullptr);
        StopEngineTypes();
    }

    MonoManager* m_Manager = nullptr;
};
} // namespace

TEST_F(EngineTypeTables, EngineTypesAndManagedClassesMapBothWays)
{
    m_Manager->RebuildEngineTypeClassTables();
    auto classOf = [&](const TypeRecord& type) { return m_Manager->GetClassForTypeIndex(type.runtimeTypeIndex); };
    ASSERT_EQ(m_Manager->GetClassesByTypeIndex().size(), GetRuntimeTypeCount());
    EXPECT_EQ(classOf(Object::s_Type), EngineClass("Object"));
    EXPECT_EQ(m_Manager->FindEngineTypeForClass(EngineClass("Object")), &Object::s_Type);
    EXPECT_EQ(classOf(Camera::s_Type), EngineClass("Camera"));
    EXPECT_EQ(m_Manager->FindEngineTypeForClass(EngineClass("Camera")), &Camera::s_Type);
    EXPECT_EQ(g_MonoFunctions.mono_class_get_userdata(EngineClass("Camera")), &Camera::s_Type);

    // Without a class of its own name: the nearest base's class, and no pair.
    EXPECT_EQ(classOf(Light::s_Type), EngineClass("Behaviour"));
    EXPECT_EQ(classOf(enginetypes::GameManager::s_Type), EngineClass("Object"));
    EXPECT_EQ(classOf(EditorExtension::s_Type), EngineClass("Object"));
    const dynamic_array<ManagedClassTypePair>& pairs = m_Manager->GetTypesByClass();
    for (uint32_t i = 0; i < pairs.size(); ++i)
    {
        EXPECT_NE(pairs[i].type, &Light::s_Type);
        EXPECT_NE(pairs[i].type, &EditorExtension::s_Type);
        if (i > 0)
        {
            EXPECT_LT(reinterpret_cast<uintptr_t>(pairs[i - 1].klass), reinterpret_cast<uintptr_t>(pairs[i].klass));
        }
    }
    EXPECT_EQ(m_Manager->FindEngineTypeForClass(EngineClass("Behaviour")), &Behaviour::s_Type);

    // The non-object types.
    const TypeRecord* collision = m_Manager->FindEngineTypeForClass(EngineClass("Collision"));
    ASSERT_NE(collision, nullptr);
    EXPECT_STREQ(collision->name, "Collision");
    const TypeRecord* boolean = m_Manager->FindEngineTypeForClass(GetCorlibClasses().boolean);
    ASSERT_NE(boolean, nullptr);
    EXPECT_STREQ(boolean->name, "bool");
    EXPECT_EQ(m_Manager->FindEngineTypeForClass(TestScriptClass("NotAnObject")), nullptr);

    // Conversions over both kinds of types.
    EXPECT_EQ(GetTypeForManagedClass(GetCorlibClasses().int32), &NonObjectTypes::Int);
    EXPECT_EQ(GetTypeForManagedClass(EngineClass("Transform")), &Transform::s_Type);
    EXPECT_EQ(GetTypeForManagedClass(TestScriptClass("NotAnObject")), nullptr);
    EXPECT_EQ(GetTypeForManagedClass(nullptr), nullptr);
    EXPECT_EQ(GetManagedClassForType(&NonObjectTypes::Float), GetCorlibClasses().single);
    EXPECT_EQ(GetManagedClassForType(&Light::s_Type), EngineClass("Behaviour"));
    EXPECT_EQ(GetTypeForReflectionType(GetReflectionTypeForType(&Camera::s_Type)), &Camera::s_Type);
    EXPECT_EQ(GetReflectionTypeForType(&NonObjectTypes::Collision2D), nullptr);

    // The class-cache reset forgets the engine types' classes with the core-library record.
    const CorlibClasses kept = m_Manager->GetCorlibClasses();
    m_Manager->ClearClassCaches();
    EXPECT_TRUE(m_Manager->GetClassesByTypeIndex().empty());
    EXPECT_EQ(m_Manager->GetClassForTypeIndex(Camera::s_Type.runtimeTypeIndex), nullptr);
    EXPECT_EQ(m_Manager->GetCorlibClasses().int32, nullptr);
    m_Manager->GetCorlibClasses() = kept;
    m_Manager->RebuildEngineTypeClassTables();
}

TEST_F(EngineTypeTables, EngineClassesAreSearchedInTheEngineNamespaces)
{
    MonoClass* video = FindEngineManagedClass("VideoPlayer");
    ASSERT_NE(video, nullptr);
    EXPECT_STREQ(mono_class_get_namespace(video), "VeltoEngine.Video");
    EXPECT_EQ(FindEngineManagedClass("Camera"), EngineClass("Camera"));
    EXPECT_EQ(FindEngineManagedClass("NoSuchClass"), nullptr);
    EXPECT_EQ(FindNearestEngineManagedClass(&Light::s_Type, EngineClass("Component")), EngineClass("Behaviour"));
    EXPECT_EQ(FindNearestEngineManagedClass(&enginetypes::GameManager::s_Type, EngineClass("Component")), nullptr);

    EXPECT_TRUE(IsCorlibDictionaryType(FindManagedClass("mscorlib.dll", "System.Collections.Generic", "Dictionary`2")));
    EXPECT_FALSE(IsCorlibDictionaryType(FindManagedClass("mscorlib.dll", "System.Collections.Generic", "List`1")));
    EXPECT_STREQ(GetDefaultScriptAssemblyName().c_str(), "Assembly-CSharp.dll");
    EXPECT_STREQ(GetDefaultFirstPassScriptAssemblyName().c_str(), "Assembly-CSharp-firstpass.dll");
    EXPECT_EQ(CreateInstanceOfClass(nullptr), nullptr);
    EXPECT_EQ(mono_object_get_class(CreateInstanceOfClass(EngineClass("Camera"))), EngineClass("Camera"));
}

namespace
{
std::vector<void*> g_FreedInfos;
// Records the serialization records it is asked to free.
class RecordingFieldTransfer : public IScriptFieldTransfer
{
public:
    void TransferScriptFields(TypeTreeBuilder&, MonoObject*, MonoClass*, MonoScriptCache*) override {}
    void TransferScriptFields(DirectReader&, MonoObject*, MonoClass*, MonoScriptCache*) override {}
    void TransferScriptFields(SwappingDirectReader&, MonoObject*, MonoClass*, MonoScriptCache*) override {}
    void TransferScriptFields(DirectWriter&, MonoObject*, MonoClass*, MonoScriptCache*) override {}
    void TransferScriptFields(ConvertingReader&, MonoObject*, MonoClass*, MonoScriptCache*) override {}
    void TransferScriptFields(ReferenceRemapper&, MonoObject*, MonoClass*, MonoScriptCache*) override {}
    void FreeScriptFieldCommands(void* record) override { g_FreedInfos.push_back(record); }
    void ClearManagedSerializationCache() override {}
    void RebuildBuiltinSerializationTypes() override {}
};
RecordingFieldTransfer g_RecordingTransfer;

// A record whose destruction shows as its serialization record being released.
MonoScriptCache* TracedCache(MonoClass* klass, uintptr_t tag)
{
    MonoScriptCache* cache = AllocateMonoScriptCache(klass, 0);
    cache->serializationInfo.store(reinterpret_cast<void*>(tag));
    return cache;
}

bool Destroyed(uintptr_t tag)
{
    for (void* info : g_FreedInfos)
        if (info == reinterpret_cast<void*>(tag))
            return true;
    return false;
}
} // namespace

TEST_F(EngineTypeTables, ScriptCacheHoldsAndTheRegistry)
{
    IScriptFieldTransfer* previous = GetScriptFieldTransfer();
    InstallScriptFieldTransfer(&g_RecordingTransfer);
    g_FreedInfos.clear();
    MonoClass* klass = TestScriptClass("PlainScript");
    const int32_t key = ScriptCacheKeyForClass(klass);
    EXPECT_EQ(key, ~int32_t(reinterpret_cast<uintptr_t>(klass)));

    MonoScriptCache* once = TracedCache(klass, 1);
    EXPECT_EQ(once->GetRefCount(), 1);
    RetainMonoScriptCache(once);
    EXPECT_EQ(once->GetRefCount(), 2);
    EXPECT_EQ(m_Manager->FindScriptCache(key), once);
    ReleaseMonoScriptCache(once);
    EXPECT_EQ(m_Manager->FindScriptCache(key), nullptr) << "erased with the registry's hold";
    EXPECT_TRUE(Destroyed(1));

    MonoScriptCache* twice = TracedCache(klass, 2);
    RetainMonoScriptCache(twice);
    RetainMonoScriptCache(twice);
    EXPECT_EQ(twice->GetRefCount(), 3);
    ReleaseMonoScriptCache(twice);
    EXPECT_EQ(twice->GetRefCount(), 2);
    EXPECT_EQ(m_Manager->FindScriptCache(key), twice);
    EXPECT_FALSE(Destroyed(2));

    // A second record of the same class loses the entry; its last holder's release destroys it.
    MonoScriptCache* loser = TracedCache(klass, 3);
    RetainMonoScriptCache(loser);
    EXPECT_EQ(m_Manager->FindScriptCache(key), twice);
    ReleaseMonoScriptCache(loser);
    EXPECT_TRUE(Destroyed(3));
    EXPECT_EQ(m_Manager->FindScriptCache(key), twice);

    // Never retained: destroyed at once, the registry untouched.
    MonoScriptCache* unheld = TracedCache(klass, 4);
    ReleaseMonoScriptCache(unheld);
    EXPECT_TRUE(Destroyed(4));
    EXPECT_EQ(m_Manager->FindScriptCache(key), twice);

    MonoScriptCache* other = TracedCache(TestScriptClass("AssetScript"), 5);
    RetainMonoScriptCache(other);
    dynamic_array<MonoScriptCache*> all(kLabelTempAlloc);
    m_Manager->CollectScriptCaches(all);
    EXPECT_EQ(all.size(), 2u);
    ReleaseMonoScriptCache(other);
    // The last holder's release leaves the registry's hold alone: erased and destroyed.
    ReleaseMonoScriptCache(twice);
    EXPECT_TRUE(Destroyed(2));
    EXPECT_TRUE(Destroyed(5));
    EXPECT_EQ(m_Manager->FindScriptCache(key), nullptr);
    InstallScriptFieldTransfer(previous);
}

namespace
{
MonoString* NativeState(MonoObject* target)
{
    Object* object = target != nullptr ? static_cast<Object*>(GetManagedObjectNativePointer(target)) : nullptr;
    if (object == nullptr)
        RaiseNullReferenceForWrapper(target);
    return CreateManagedString("alive");
}

std::string StateOf(MonoObject* wrapper)
{
    static bool registered = false;
    if (!registered)
    {
        registered = true;
        RegisterInternalCall<&NativeState>("VeltoTests.Bindings::NativeState");
    }
    void* arguments[] = {wrapper};
    MonoObject* exception = nullptr;
    MonoObject* result = InvokeTestScriptMethod("Bindings", "StateOf", arguments, 1, &exception);
    return exception == nullptr ? ManagedObjectToUtf8(result).c_str() : "threw";
}

// Loads a persistent camera for one id.
class OneObjectStore : public IObjectStore
{
public:
    explicit OneObjectStore(InstanceID id) : m_ID(id) {}
    Object* LoadObject(InstanceID id) override
    {
        if (id != m_ID)
            return nullptr;
        ++loads;
        Object* object = Make<Camera>(id);
        object->SetIsPersistent(true);
        return object;
    }
    Object* InstanceIDToObjectThreadSafe(InstanceID id) override { return nullptr; }
    Object* FindProducedObject(InstanceID) override { return nullptr; }
    bool IsObjectAvailable(InstanceID id) override { return id == m_ID; }
    void MakeObjectUnpersistent(InstanceID, UnpersistKind) override {}
    void InstanceIDToFileReference(InstanceID, FileReference&) override {}
    void FileReferenceToInstanceID(const FileReference&, InstanceID&) override {}
    int loads = 0;

private:
    InstanceID m_ID;
};
} // namespace

TEST_F(EngineTypeTables, WrappersNeedTheClassTables)
{
    if (!m_Manager->GetClassesByTypeIndex().empty())
        GTEST_SKIP() << "the tables were built by an earlier test of this process";
    Camera* camera = Make<Camera>();
    EXPECT_EQ(GetOrCreateManagedWrapper(camera), nullptr);
    EXPECT_TRUE(camera->GetManagedHandle().IsEmpty());
}

TEST_F(EngineTypeTables, OneWrapperPerObjectBoundBothWaysUntilDestruction)
{
    m_Manager->RebuildEngineTypeClassTables();
    Camera* camera = Make<Camera>();
    MonoObject* wrapper = GetOrCreateManagedWrapper(camera);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(mono_object_get_class(wrapper), EngineClass("Camera"));
    EXPECT_EQ(GetOrCreateManagedWrapper(camera), wrapper);
    EXPECT_EQ(GetManagedObjectNativePointer(wrapper), camera);
    EXPECT_EQ(camera->GetManagedHandle().kind, kManagedHandleStrongCached);
    EXPECT_EQ(ManagedObjectToInstanceID(wrapper), camera->GetInstanceID());
    EXPECT_EQ(GetManagedWrapperForInstanceID(camera->GetInstanceID()), wrapper);
    EXPECT_EQ(StateOf(wrapper), "alive");

    // A second managed object is left unbound: the object keeps its wrapper.
    MonoObject* late = CreateManagedObject(EngineClass("Camera"));
    EXPECT_EQ(BindManagedWrapper(late, camera), wrapper);
    EXPECT_EQ(GetManagedObjectNativePointer(late), nullptr);

    MonoObject* constructed = nullptr;
    Transform* transform = Make<Transform>();
    MonoObject* transformWrapper = CreateManagedWrapperAndConstruct(EngineClass("Transform"), transform, &constructed);
    ASSERT_NE(transformWrapper, nullptr);
    EXPECT_EQ(constructed, nullptr) << "no exception";
    EXPECT_EQ(GetOrCreateManagedWrapper(transform), transformWrapper);
    EXPECT_EQ(CreateManagedWrapper(EngineClass("Transform"), transform), transformWrapper) << "the kept one wins";

    EXPECT_EQ(mono_object_get_class(GetOrCreateManagedWrapper(Make<Light>())), EngineClass("Behaviour"));
    EXPECT_EQ(GetOrCreateManagedWrapper(Make<enginetypes::MonoBehaviour>()), nullptr) << "no script instance yet";
    EXPECT_EQ(GetOrCreateManagedWrapper(nullptr), nullptr);
    EXPECT_EQ(GetManagedWrapperForInstanceID(0), nullptr);
    EXPECT_EQ(ManagedObjectToInstanceID(nullptr), 0);

    const InstanceID id = camera->GetInstanceID();
    DeleteObjectNow(camera);
    EXPECT_EQ(ManagedObjectToInstanceID(wrapper), 0);
    EXPECT_EQ(GetManagedWrapperForInstanceID(id), nullptr);
    EXPECT_EQ(StateOf(wrapper), "NullReferenceException");
}

TEST_F(EngineTypeTables, APersistentObjectIsLoadedForItsWrapper)
{
    m_Manager->RebuildEngineTypeClassTables();
    OneObjectStore store(40);
    InterfaceSlot<IObjectStore>::Set(&store);
    MonoObject* wrapper = GetManagedWrapperForInstanceID(40);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(store.loads, 1);
    Object* loaded = GetInstanceIdMap().Find(40);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(GetManagedObjectNativePointer(wrapper), loaded);
    EXPECT_EQ(GetManagedWrapperForInstanceID(40), wrapper);
    EXPECT_EQ(store.loads, 1);
    EXPECT_EQ(GetManagedWrapperForInstanceID(41), nullptr);
}

TEST_F(EngineTypeTables, EngineTypesOfManagedClassesByName)
{
    m_Manager->RebuildEngineTypeClassTables();
    struct Case
    {
        MonoClass* klass;
        const TypeRecord* type;
        const char* what;
    } cases[] = {
        {EngineClass("ScriptableObject"), &enginetypes::MonoBehaviour::s_Type, "ScriptableObject"},
        {TestScriptClass("AssetScript"), &enginetypes::MonoBehaviour::s_Type, "a ScriptableObject script"},
        {TestScriptClass("PlainScript"), &enginetypes::MonoBehaviour::s_Type, "a MonoBehaviour script"},
        {TestScriptClass("Camera"), &enginetypes::MonoBehaviour::s_Type, "a script named like an engine type"},
        {TestScriptClass("OwnComponent"), &Component::s_Type, "a Component script"},
        {EngineClass("Camera"), &Camera::s_Type, "an engine class"},
        {TestScriptClass("NotAnObject"), nullptr, "a class outside Object"},
        {nullptr, nullptr, "null"},
    };
    for (const Case& item : cases)
        EXPECT_EQ(GetEngineTypeForManagedClass(item.klass), item.type) << item.what;

    EXPECT_EQ(ManagedClassForTypeOrBase(Light::s_Type), EngineClass("Behaviour"));
    EXPECT_EQ(GetManagedClassForEngineType(Camera::s_Type), EngineClass("Camera"));

    MonoObject* values[] = {CreateManagedObject(EngineClass("Camera")), nullptr};
    MonoArray* array = CreateManagedArrayOfObjects(values, 2, EngineClass("Object"));
    ASSERT_EQ(ManagedArrayLength(array), 2u);
    EXPECT_EQ(reinterpret_cast<MonoObject*>(ManagedArrayGetElement(array, 0)), values[0]);
    EXPECT_EQ(ManagedArrayGetElement(array, 1), 0u);
}

TEST_F(EngineTypeTables, TheObjectModelReachesCallsAndWrappersThroughTheBridge)
{
    m_Manager->RebuildEngineTypeClassTables();
    IScriptBridge* bridge = GetScriptBridge();
    ASSERT_NE(bridge, nullptr);
    const CachedManagedClasses* record = GetCachedManagedClasses();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(bridge->GetCachedManagedClasses(), record);
    EXPECT_EQ(bridge->GetCachedManagedMethod("RectTransform.SendReapplyDrivenProperties").method,
              record->rectTransform_SendReapplyDrivenProperties.method);
    EXPECT_EQ(
        bridge->GetCachedManagedMethod("Experimental.Rendering.RenderPipelineManager.CleanupRenderPipeline").method,
        record->renderPipelineManager_CleanupRenderPipeline.method);
    EXPECT_EQ(bridge->GetCachedManagedMethod("RectTransform.NoSuchMethod").method, nullptr);
    EXPECT_EQ(bridge->GetCachedManagedMethod("Vector3").method, nullptr) << "a class entry";

    // A checked call with object arguments; a wrong argument class is refused.
    ManagedMethodReference takesBase = bridge->GetManagedMethodByName(
        bridge->FindManagedClassInAssembly("VeltoMonoTestScripts.dll", "VeltoTests", "Calls"), "TakesBase", 1);
    ASSERT_NE(takesBase.method, nullptr);
    const int32_t objectKind[] = {kManagedArgumentObject};
    void* derived[] = {CreateManagedObject(TestScriptClass("CallDerived"))};
    auto text = [](void* result) { return std::string(ManagedObjectToUtf8(static_cast<MonoObject*>(result)).c_str()); };
    EXPECT_EQ(text(bridge->ManagedMethodCall(takesBase, nullptr, objectKind, derived, 1, 0)), "CallDerived");
    void* shape[] = {CreateManagedObject(TestScriptClass("CallShape"))};
    EXPECT_EQ(bridge->ManagedMethodCall(takesBase, nullptr, objectKind, shape, 1, 0), nullptr);
    // Value kinds pass the address of their value.
    ManagedMethodReference kinds = bridge->GetManagedMethodByName(TestScriptClass("Calls"), "Kinds", 8);
    const int32_t kindList[] = {kManagedArgumentBoolean,       kManagedArgumentInt32, kManagedArgumentSingle,
                                kManagedArgumentDouble,        kManagedArgumentInt64, kManagedArgumentUInt64,
                                kManagedArgumentNativePointer, kManagedArgumentString};
    uint8_t flag = 1;
    int32_t number = 6;
    float single = 0.5f;
    double wide = 4.5;
    int64_t signedWide = -9;
    uint64_t unsignedWide = 10;
    void* pointer = reinterpret_cast<void*>(3);
    void* values[] = {&flag, &number, &single, &wide, &signedWide, &unsignedWide, &pointer, CreateManagedString("s")};
    EXPECT_EQ(text(bridge->ManagedMethodCall(kinds, nullptr, kindList, values, 8, 0)), "True 6 0.5 4.5 -9 10 3 s");

    // Wrappers, and detaching one: its native pointer is cleared and the handle released.
    Camera* camera = Make<Camera>();
    void* wrapper = bridge->GetOrCreateManagedWrapper(camera);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(bridge->ManagedObjectToInstanceID(wrapper), camera->GetInstanceID());
    camera->AttachManagedObject(nullptr);
    EXPECT_TRUE(camera->GetManagedHandle().IsEmpty());
    EXPECT_EQ(bridge->ManagedObjectToInstanceID(wrapper), 0);
    EXPECT_EQ(StateOf(static_cast<MonoObject*>(wrapper)), "NullReferenceException")
        << "a call through the released wrapper";
    void* second = bridge->GetOrCreateManagedWrapper(camera);
    EXPECT_NE(second, nullptr);
    EXPECT_NE(second, wrapper) << "a detached shell is never reused";
    EXPECT_EQ(bridge->GetManagedClassForEngineType(Light::s_Type), EngineClass("Behaviour"));
    EXPECT_STREQ(bridge->GetManagedClassName(EngineClass("Camera")), "Camera");

    // The object model's calls by name, and its exception entries naming their context object.
    ManagedMethodReference throws = bridge->GetManagedMethodByName(TestScriptClass("Calls"), "Throws", -1);
    void* raised = nullptr;
    EXPECT_EQ(bridge->InvokeManagedMethod(throws, nullptr, nullptr, &raised), nullptr);
    ASSERT_NE(raised, nullptr);
    {
        LogEntryRecorder recorder;
        bridge->LogManagedException(raised, camera, "Init: ");
        ASSERT_EQ(recorder.Entries().size(), 1u);
        EXPECT_EQ(recorder.Entries()[0].message, "Init: ArgumentException: thrown here");
        EXPECT_EQ(recorder.Entries()[0].instanceID, camera->GetInstanceID());
    }

    CreateManagedAttributeManager();
    EXPECT_EQ(bridge->GetParentClassDisallowingMultipleInclusion(TestScriptClass("SingleChildScript")),
              TestScriptClass("SingleScript"));
    dynamic_array<void*> required(kLabelTempAlloc);
    bridge->GetRequiredComponentTypes(TestScriptClass("NeedsCamera"), required);
    ASSERT_EQ(required.size(), 2u);
    EXPECT_EQ(required[0], EngineClass("Camera"));
    DestroyManagedAttributeManager();
}

TEST_F(EngineTypeTables, AnObjectOnlyAScriptStaticFieldHoldsSurvivesTheUnusedAssetCollection)
{
    m_Manager->RebuildEngineTypeClassTables();
    EditorExtension* held = Make<EditorExtension>();
    EditorExtension* loose = Make<EditorExtension>();
    MonoObject* wrapper = GetOrCreateManagedWrapper(held);
    ASSERT_NE(wrapper, nullptr);
    void* arguments[] = {wrapper};
    MonoObject* exception = nullptr;
    InvokeTestScriptMethod("StaticHolder", "Hold", arguments, 1, &exception);
    ASSERT_EQ(exception, nullptr);
    const InstanceID heldID = held->GetInstanceID();
    const InstanceID looseID = loose->GetInstanceID();
    UnloadUnusedAssets(true);
    EXPECT_EQ(GetInstanceIdMap().Find(heldID), held);
    EXPECT_EQ(GetInstanceIdMap().Find(looseID), nullptr);
    EXPECT_EQ(StateOf(wrapper), "alive");
}
