#include "Runtime/Loading/Tests/SceneTestSupport.h"

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Loading/LoadingSetup.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/ComponentAdding.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/Messages/BuiltinMessages.h"
#include "Runtime/Objects/Messages/MessageDispatchTable.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Objects/Registration/NonObjectTypes.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialization/SerializationSetup.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Transform/TransformSetup.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace scenetest
{
VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(TestMaterial)
VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(TestRenderer)
VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(LevelListener)
VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(TestNavMeshSettings)
VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(TestOcclusionSettings)
VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(TestPhysicsManager)
VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(TestFont)
VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(TestShader)
VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(TestSprite)

std::vector<int32_t>& LevelsLoaded()
{
    static std::vector<int32_t> levels;
    return levels;
}

namespace
{
using Bytes = std::vector<uint8_t>;

void Append(Bytes& bytes, const void* value, size_t size)
{
    const uint8_t* begin = static_cast<const uint8_t*>(value);
    bytes.insert(bytes.end(), begin, begin + size);
}
void Append32(Bytes& bytes, int32_t value)
{
    Append(bytes, &value, 4);
}
void AppendFloat(Bytes& bytes, float value)
{
    Append(bytes, &value, 4);
}
void AppendReference(Bytes& bytes, int32_t file, int64_t localID)
{
    Append32(bytes, file);
    Append(bytes, &localID, 8);
}

template <class T>
void RegisterModuleClass(const TypeRecord* base, const char* name, int32_t id)
{
    ClassRegistry::RegisterType(MakeTypeRegistration(T::s_Type, base, name, id, DefaultObjectFactory<T>, sizeof(T)));
}

void RegisterSceneTestClasses()
{
    RegisterModuleClass<TestRenderer>(GetCoreClassType("Component"), "TestRenderer", kRendererTypeID);
    RegisterModuleClass<LevelListener>(GetCoreClassType("Component"), "LevelListener", kLevelListenerTypeID);
    RegisterModuleClass<TestNavMeshSettings>(GetCoreClassType("LevelGameManager"), "NavMeshSettings",
                                             kNavMeshSettingsTypeID);
    RegisterModuleClass<TestOcclusionSettings>(GetCoreClassType("LevelGameManager"), "OcclusionCullingSettings",
                                               kOcclusionSettingsTypeID);
    RegisterModuleClass<TestPhysicsManager>(GetCoreClassType("GlobalGameManager"), "PhysicsManager",
                                            kPhysicsManagerTypeID);
    RegisterModuleClass<TestFont>(GetCoreClassType("NamedObject"), "Font", kFontTypeID);
}

void OnLevelWasLoaded(Object*, int32_t, MessageData& data)
{
    LevelsLoaded().push_back(int32_t(data.data));
}

const char* const kSceneTestRows[] = {"GameObject",      "Component",   "Transform",   "RectTransform",
                                      "EditorExtension", "NamedObject", "Material",    "Shader",
                                      "Sprite",          "MonoScript",  "Texture2D",   "Mesh",
                                      "ResourceManager", "PreloadData", "AssetBundle", "MonoBehaviour"};
} // namespace

Bytes GameObjectBytes(const std::string& name, const std::vector<int64_t>& components)
{
    Bytes bytes;
    Append32(bytes, int32_t(components.size()));
    for (int64_t component : components)
        AppendReference(bytes, 0, component);
    Append32(bytes, 0);
    Append32(bytes, int32_t(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    // m_Tag 0, m_IsActive 1.
    bytes.insert(bytes.end(), {0, 0, 1});
    return bytes;
}

Bytes TransformBytes(int64_t gameObject, const std::vector<int64_t>& children, int64_t father)
{
    Bytes bytes;
    AppendReference(bytes, 0, gameObject);
    for (float value : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f})
        AppendFloat(bytes, value);
    Append32(bytes, int32_t(children.size()));
    for (int64_t child : children)
        AppendReference(bytes, 0, child);
    AppendReference(bytes, 0, father);
    return bytes;
}

Bytes ComponentBytes(int64_t gameObject)
{
    Bytes bytes;
    AppendReference(bytes, 0, gameObject);
    return bytes;
}

Bytes RendererBytes(int64_t gameObject, int32_t materialFile, int64_t material)
{
    Bytes bytes = ComponentBytes(gameObject);
    AppendReference(bytes, materialFile, material);
    return bytes;
}

namespace
{
ConsoleCapture* s_Capture = nullptr;

bool CaptureConsole(LogKind, const char* format, va_list args)
{
    char text[1024];
    vsnprintf(text, sizeof(text), format, args);
    if (s_Capture != nullptr)
        s_Capture->text += text;
    return false;
}
} // namespace

ConsoleCapture::ConsoleCapture() : m_Previous(GetConsoleHook())
{
    s_Capture = this;
    SetConsoleHook(&CaptureConsole);
}

ConsoleCapture::~ConsoleCapture()
{
    SetConsoleHook(m_Previous);
    s_Capture = nullptr;
}

ManagedMethodReference NotificationBridge::GetCachedManagedMethod(const char* entryName)
{
    m_Names.push_back(std::make_unique<std::string>(entryName));
    return {m_Names.back().get(), false};
}

void* NotificationBridge::ManagedMethodCall(const ManagedMethodReference& method, void*, const int32_t* kinds,
                                            void* const* arguments, int32_t count, int32_t)
{
    std::string call = *static_cast<const std::string*>(method.method);
    for (int32_t i = 0; i < count; ++i)
        call += " " + std::to_string(kinds[i]) + ":" + std::to_string(*static_cast<const int32_t*>(arguments[i]));
    calls.push_back(call);
    return nullptr;
}

void SceneTest::SetUp()
{
    objecttest::StartObjectSystem();
    SetupObjectsLibrary();
    SetupSerializationLibrary();
    SetupGameObjectsLibrary();
    SetupTransformLibrary();
    SetupLoadingLibrary();
    objecttest::InstallTestClassInItsRow<loadingtest::TestScript>();
    objecttest::InstallTestClassInItsRow<loadingtest::TestTexture>();
    objecttest::InstallTestClassInItsRow<loadingtest::TestMesh>();
    objecttest::InstallTestClassInItsRow<loadingtest::TestBehaviour>();
    objecttest::InstallTestClassInItsRow<TestMaterial>();
    objecttest::InstallTestClassInItsRow<TestShader>();
    objecttest::InstallTestClassInItsRow<TestSprite>();
    SetModuleClassRegistration(&RegisterSceneTestClasses);
    RegisterAllCoreClasses();
    ClassRegistry::RegisterType(MakeTypeRegistration(
        loadingtest::TestAsset::s_Type, &Object::s_Type, "TestAsset", loadingtest::kTestAssetTypeID,
        DefaultObjectFactory<loadingtest::TestAsset>, sizeof(loadingtest::TestAsset)));
    ClassRegistry::BuildRuntimeTypeIndices();
    MessageDispatchTable& table = GetMessageDispatchTable();
    table.Initialize(Object::s_Type);
    ClassRegistry::InitializeAllClasses();
    table.SetMessageCallback(LevelListener::s_Type, g_LevelWasLoadedMessage, &OnLevelWasLoaded, &NonObjectTypes::Int);
    table.BuildMessageBits();
    TransformChangeDispatch::InitializeClass();
    TransformHierarchyChangeDispatch::InitializeClass();
    Transform::TransformClassPostInitialize();
    InitializeManagerTable();

    CreateVirtualFileSystem();
    CreateAsyncReadManager();
    store = CreateObjectStore();
    CreateAssetBundleManager();
    CreateSceneManager();
    scenes = GetSceneManager();
    loadingtest::Reads().clear();
    LevelsLoaded().clear();
}

void SceneTest::TearDown()
{
    DestroyPreloadManager();
    store->AwakePendingObjects();
    DestroySceneManager();
    DestroyAssetBundleManager();
    dynamic_array<Object*> live(kLabelTempAlloc);
    Object::FindObjectsOfType(Object::s_Type, live, false);
    for (Object* object : live)
        DeleteObjectIgnoringStore(object);
    Transform::TransformClassCleanup();
    TransformHierarchyChangeDispatch::CleanupClass();
    TransformChangeDispatch::CleanupClass();
    ClassRegistry::CleanupAllClasses();
    GetMessageDispatchTable().Cleanup();
    for (const char* row : kSceneTestRows)
        InstallCoreClassRegistration(row, nullptr, nullptr);
    SetModuleClassRegistration(nullptr);
    DestroyObjectStore();
    DestroyAsyncReadManager();
    DestroyVirtualFileSystem();
    objecttest::StopObjectSystem();
    GetManagerContext() = ManagerTable{};
}

GameObject* SceneTest::MakeRoot(const char* name, std::initializer_list<const char*> components)
{
    GameObject* gameObject = CreateGameObject(name, {"Transform"});
    AddComponentsByName(*gameObject, components);
    return gameObject;
}

GameObject* SceneTest::MakeChild(GameObject& parent, const char* name)
{
    GameObject* child = MakeRoot(name);
    TransformOf(child)->SetParent(TransformOf(&parent));
    return child;
}

Transform* SceneTest::TransformOf(GameObject* gameObject)
{
    return static_cast<Transform*>(gameObject->GetTransform());
}

std::vector<std::string> SceneTest::RootNames(const ::Scene& scene)
{
    std::vector<std::string> names;
    scene.ForEachRoot([&names](Transform& root) { names.push_back(root.GetGameObject().GetName()); });
    return names;
}
} // namespace scenetest
