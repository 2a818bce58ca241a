#include "artifacts/generated/common/runtime/Tests/Support/BindingTestWorld.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Files/PlayerFolderSources.h"
#include "Runtime/Files/VirtualFileSystem.h"
#include "Runtime/Loading/AssetBundles/AssetBundleManager.h"
#include "Runtime/Loading/LoadingSetup.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Loading/SceneManager.h"
#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/ManagedExceptions.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObjects/ComponentAdding.h"
#include "Runtime/Objects/GameObjects/DelayedCallManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Objects/Messages/MessageDispatchTable.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Objects/Tests/ClassStartupTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Platform/Linux/PlatformLinuxSetup.h"
#include "Runtime/Platform/Linux/TimeManager.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"
#include "Runtime/Serialization/SerializationSetup.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Transform/TransformSetup.h"
#include "artifacts/generated/common/runtime/BindingConvention.h"
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include <cstdio>
#include <cstdlib>

namespace bindingtest
{
VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(CountingBehaviour)
VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(PlainAsset)

namespace
{
std::vector<RecordedRegistration> g_Registrations;
void (*g_ForwardRegistration)(const char*, const void*) = nullptr;

void CountAssembly(void*, void* count)
{
    ++*static_cast<uint32_t*>(count);
}

void RecordRegistration(const char* name, const void* function)
{
    uint32_t loaded = 0;
    g_MonoFunctions.mono_assembly_foreach(&CountAssembly, &loaded);
    g_Registrations.push_back({name, function, loaded});
    g_ForwardRegistration(name, function);
}

// The convention helpers as a script reaches them, through the thunk as every binding is.
int32_t NativeRequireRecord(MonoObject* holder)
{
    return RequireNativeRecord<int32_t>(holder);
}

int32_t NativeListCount(MonoObject* list)
{
    return int32_t(ManagedListCount(list));
}

ManagedBool NativeFillList(MonoObject* list, MonoArray* objects)
{
    std::vector<MonoObject*> values(ManagedArrayLength(objects));
    for (uint32_t i = 0; i < values.size(); ++i)
        values[i] = reinterpret_cast<MonoObject*>(ManagedArrayGetElement(objects, int32_t(i)));
    return ToManagedBool(FillManagedList(list, GetManagedClassForEngineType(GameObject::s_Type), values.data(),
                                         uint32_t(values.size())));
}

float NativeBareDeltaTime()
{
    return GetTimeManager()->GetDeltaTime();
}

// The reference of Transform.position's benchmark: one Vector3 out, nothing looked up.
void NativeBareVector3(Vector3f* value)
{
    *value = Vector3f(1.0f, 2.0f, 3.0f);
}

int32_t NativeBareConstant()
{
    return 4;
}

// The core bindings' registrar with every pair it hands the runtime recorded, then the tests' own calls.
class RecordingRegistrar : public IInternalCallRegistrar
{
public:
    void RegisterAllInternalCalls() override
    {
        g_ForwardRegistration = g_MonoFunctions.mono_add_internal_call;
        g_MonoFunctions.mono_add_internal_call = &RecordRegistration;
        GetCoreInternalCallRegistrar().RegisterAllInternalCalls();
        g_MonoFunctions.mono_add_internal_call = g_ForwardRegistration;

        RegisterInternalCall<&NativeRequireRecord>("VeltoBindingTests.Native::RequireRecord");
        RegisterInternalCall<&NativeListCount>("VeltoBindingTests.Native::ListCount");
        RegisterInternalCall<&NativeFillList>("VeltoBindingTests.Native::FillList");
        g_MonoFunctions.mono_add_internal_call("VeltoBindingTests.Native::BareDeltaTime",
                                               reinterpret_cast<const void*>(&NativeBareDeltaTime));
        g_MonoFunctions.mono_add_internal_call("VeltoBindingTests.BenchmarkNative::BareVector3",
                                               reinterpret_cast<const void*>(&NativeBareVector3));
        g_MonoFunctions.mono_add_internal_call("VeltoBindingTests.BenchmarkNative::BareConstant",
                                               reinterpret_cast<const void*>(&NativeBareConstant));
    }
};
RecordingRegistrar g_Registrar;

EngineString TestDataFolder()
{
    return EngineString(MonoTestDataFolder().c_str());
}

std::string* g_StartupOutput = nullptr;
bool RecordConsole(LogKind, const char* format, va_list args)
{
    char buffer[4096];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    *g_StartupOutput += buffer;
    return true;
}

void RegisterBindingTestClasses()
{
    ClassRegistry::RegisterType(MakeTypeRegistration(
        CountingBehaviour::s_Type, GetCoreClassType("Behaviour"), "CountingBehaviour", kCountingBehaviourTypeID,
        DefaultObjectFactory<CountingBehaviour>, sizeof(CountingBehaviour)));
    ClassRegistry::RegisterType(MakeTypeRegistration(PlainAsset::s_Type, GetCoreClassType("NamedObject"), "PlainAsset",
                                                     kPlainAssetTypeID, DefaultObjectFactory<PlainAsset>,
                                                     sizeof(PlainAsset)));
}

const char* const kInstalledRows[] = {"GameObject",    "Component",    "Behaviour",       "Transform",
                                      "RectTransform", "NamedObject",  "EditorExtension", "TagManager",
                                      "TimeManager",   "InputManager", "MonoBehaviour",   "MonoScript"};

template <class T>
T* Produce()
{
    return static_cast<T*>(Object::Produce(&T::s_Type, 0, kLabelBaseObject, kCreateDefault));
}
} // namespace

bool StartBindingRuntime(std::string& output)
{
    // As the scripting layer's own test runtime, with the core bindings' registrar in its slot.
    if (RunningUnderEmulation())
        setenv("MONO_DEBUG", VELTO_MONO_DEBUG, 0);
    SetScriptingRuntimeVersion(1);
    SetDataFolderSource(&TestDataFolder);
    CreateVirtualFileSystem();
    InterfaceSlot<IInternalCallRegistrar>::Set(&g_Registrar);
    MonoPathList folders;
    folders.emplace_back((MonoTestDataFolder() + "/Managed").c_str());
    static const char* const kArguments[] = {"VeltoCoreBindingsTests", nullptr};
    g_StartupOutput = &output;
    SetConsoleHook(&RecordConsole);
    const bool started = InitializeMono(folders, EngineString(TestConfigFolder(1).c_str()),
                                        EngineString(TestRuntimeLibraryPath(1).c_str()), 1, kArguments, nullptr);
    SetConsoleHook(nullptr);
    g_StartupOutput = nullptr;
    return started;
}

void StopBindingRuntime()
{
    ShutdownMono();
}

const std::vector<RecordedRegistration>& RecordedRegistrations()
{
    return g_Registrations;
}

const void* RegisteredFunction(const std::string& name)
{
    for (auto it = g_Registrations.rbegin(); it != g_Registrations.rend(); ++it)
    {
        if (it->name == name)
            return it->function;
    }
    return nullptr;
}

MonoManager* BindingScriptManager()
{
    static MonoManager* manager = nullptr;
    static bool loaded = false;
    if (manager == nullptr)
    {
        VirtualFileSystem::SetCurrentDirectory(MonoTestDataFolder().c_str());
        manager = new MonoManager(kLabelBaseObject, kCreateDefault);
        for (const char* name : {"VeltoEngine.dll", kScriptsAssembly})
            manager->GetAssemblyNames().emplace_back(name);
        AssemblyMask mask(2);
        mask.Set(0);
        mask.Set(1);
        loaded = !manager->LoadAssemblies(mask);
        RunManagedDomainLoadCallbacks(manager->GetCorlibClasses());
    }
    return loaded ? manager : nullptr;
}

MonoClass* ScriptClass(const char* name)
{
    return FindManagedClass(kScriptsAssembly, kScriptsNamespace, name);
}

MonoObject* RunScriptObject(const char* className, const char* method, std::initializer_list<void*> arguments)
{
    MonoClass* klass = ScriptClass(className);
    ManagedMethodRef found = klass != nullptr ? FindMethodInClass(klass, method) : ManagedMethodRef{};
    if (found.IsNull())
    {
        std::fprintf(stderr, "no test script method %s.%s\n", className, method);
        return nullptr;
    }
    std::vector<void*> values(arguments);
    MonoObject* exception = nullptr;
    MonoObject* result = InvokeManagedMethod(found, nullptr, values.data(), &exception);
    if (exception != nullptr)
    {
        std::fprintf(stderr, "test script method %s.%s threw %s\n", className, method,
                     ManagedObjectToUtf8(exception).c_str());
        return nullptr;
    }
    return result;
}

std::string RunScript(const char* className, const char* method, std::initializer_list<void*> arguments)
{
    MonoObject* result = RunScriptObject(className, method, arguments);
    if (result == nullptr)
        return "<no result>";
    return ConvertManagedStringToUtf8(reinterpret_cast<MonoString*>(result)).c_str();
}

BindingWorld StartBindingWorld()
{
    objecttest::StartObjectSystem();
    SetupObjectsLibrary();
    SetupSerializationLibrary();
    SetupGameObjectsLibrary();
    SetupTransformLibrary();
    SetupLoadingLibrary();
    SetupPlatformLinuxLibrary();
    SetupMonoBehaviourClass();
    SetupMonoScriptClass();
    SetModuleClassRegistration(&RegisterBindingTestClasses);
    InitializeRegisteredClasses();
    TransformChangeDispatch::InitializeClass();
    TransformHierarchyChangeDispatch::InitializeClass();
    Transform::TransformClassPostInitialize();
    InitializeManagerTable();

    // The file system is the runtime's.
    CreateAsyncReadManager();
    BindingWorld world;
    world.store = CreateObjectStore();
    CreateAssetBundleManager();
    CreateSceneManager();
    GetSceneManager()->CreateInitialScene();
    world.tags = Produce<TagManager>();
    world.tags->Reset();
    world.tags->RegisterDefaultTag(TagManager::kFirstUserTag, kEnemyTag);
    SetManagerInTable(kTagManagerSlot, world.tags);
    world.time = Produce<TimeManager>();
    world.time->Reset();
    world.time->AwakeAfterLoad(0);
    SetManagerInTable(kTimeManagerSlot, world.time);
    // Destroy queues through it; the time manager is its clock.
    world.calls = Produce<DelayedCallManager>();
    SetManagerInTable(kDelayedCallManagerSlot, world.calls);
    // The manager table was emptied: the script manager goes back into its slot, with its class tables
    // built over this world's types.
    if (MonoManager* manager = BindingScriptManager())
    {
        SetManagerInTable(kMonoManagerSlot, manager);
        manager->RebuildEngineTypeClassTables();
    }
    return world;
}

void StopBindingWorld(BindingWorld& world)
{
    DestroyPreloadManager();
    world.store->AwakePendingObjects();
    DestroySceneManager();
    DestroyAssetBundleManager();
    dynamic_array<Object*> live(kLabelTempAlloc);
    Object::FindObjectsOfType(Object::s_Type, live, false);
    // The delayed calls go last: destroying the others may cancel theirs.
    for (Object* object : live)
    {
        if (object != world.calls)
            DeleteObjectIgnoringStore(object);
    }
    DeleteObjectIgnoringStore(world.calls);
    SetManagerInTable(kDelayedCallManagerSlot, nullptr);
    // Script assets made at run time were among them.
    if (MonoManager* manager = BindingScriptManager())
        manager->GetScripts().clear();
    Transform::TransformClassCleanup();
    TransformHierarchyChangeDispatch::CleanupClass();
    TransformChangeDispatch::CleanupClass();
    ClassRegistry::CleanupAllClasses();
    GetMessageDispatchTable().Cleanup();
    for (const char* row : kInstalledRows)
        InstallCoreClassRegistration(row, nullptr, nullptr);
    SetModuleClassRegistration(nullptr);
    DestroyObjectStore();
    DestroyAsyncReadManager();
    // The scripting layer's bridge stays installed for the next world.
    DestroyEventManager();
    CleanupObjectMap();
    DestroyClassRegistry();
    GetManagerContext() = ManagerTable{};
    world = BindingWorld{};
}

GameObject* MakeGameObject(const char* name)
{
    return CreateGameObject(name, {"Transform"});
}

MonoObject* WrapperOf(Object* object)
{
    return GetOrCreateManagedWrapper(object);
}

MonoBehaviour* AddScript(GameObject& gameObject, const char* className)
{
    MonoClass* klass = ScriptClass(className);
    if (klass == nullptr)
    {
        std::fprintf(stderr, "no test script class %s\n", className);
        return nullptr;
    }
    auto* behaviour = Produce<MonoBehaviour>();
    behaviour->SetScriptFromClass(klass);
    gameObject.AddComponentInternal(behaviour);
    return behaviour;
}
} // namespace bindingtest
