#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Objects/Registration/NonObjectTypes.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace objecttest;

namespace
{
class CoreClassTableTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StartObjectSystem();
        SetupObjectsLibrary();
    }
    void TearDown() override
    {
        for (const char* name : m_Installed)
            InstallCoreClassRegistration(name, nullptr, nullptr);
        SetModuleClassRegistration(nullptr);
        StopObjectSystem();
    }
    void Install(const char* name, TypeRecord* type, CoreClassRegistrationFunction function)
    {
        ASSERT_TRUE(InstallCoreClassRegistration(name, type, function));
        m_Installed.push_back(name);
    }
    static void RegisterAndNumber()
    {
        RegisterAllCoreClasses();
        ClassRegistry::BuildRuntimeTypeIndices();
    }

    std::vector<const char*> m_Installed;
};

bool HasNoReferenceScanAttribute(const TypeRecord& type)
{
    return type.attributeCount == 1 && type.attributes[0].type == &NoReferenceScanAttribute::s_Type &&
           type.attributes[0].data != nullptr;
}
} // namespace

TEST_F(CoreClassTableTest, ObjectClassesComeFirstAndTheNonObjectTypesFollowThem)
{
    RegisterAndNumber();

    EXPECT_EQ(Object::s_Type.runtimeTypeIndex, 0u);
    EXPECT_EQ(Object::s_Type.descendantCount, 87u);
    EXPECT_EQ(GetRuntimeTypeCount(), 87u + 12u);
    const TypeRecord* nonObjectTypes[] = {
        &NonObjectTypes::Int,
        &NonObjectTypes::Bool,
        &NonObjectTypes::Float,
        &NonObjectTypes::Void,
        &NonObjectTypes::Polygon2D,
        &NonObjectTypes::Vector3f,
        &NonObjectTypes::AudioMixerLiveUpdateBool,
        &NonObjectTypes::AudioMixerLiveUpdateFloat,
        &NonObjectTypes::Collision,
        &NonObjectTypes::Collision2D,
        &NonObjectTypes::MonoObject,
        &NonObjectTypes::RootMotionData,
    };
    for (const TypeRecord* type : nonObjectTypes)
    {
        EXPECT_GE(type->runtimeTypeIndex, 87u) << type->name;
        EXPECT_LT(type->runtimeTypeIndex, 99u) << type->name;
        EXPECT_EQ(type->descendantCount, 1u) << type->name;
        EXPECT_EQ(type->size, 0) << type->name;
        EXPECT_FALSE(type->IsDerivedFrom(Object::s_Type)) << type->name;
    }

    const TypeRecord* voidType = FindTypeByPersistentId(100011);
    ASSERT_NE(voidType, nullptr);
    EXPECT_STREQ(voidType->name, "void");
    EXPECT_EQ(FindTypeByName("Collision2D"), &NonObjectTypes::Collision2D);
    EXPECT_EQ(FindTypeByPersistentId(100007), &NonObjectTypes::Collision2D);
}

TEST_F(CoreClassTableTest, EveryCoreClassRegistersWithItsIdBaseFlagsNamespaceAndAttribute)
{
    RegisterAndNumber();

    // flags: a abstract, s sealed, r no-reference-scan attribute, q ClassFlagQuery answers true
    struct Expected
    {
        const char* name;
        int32_t id;
        const char* base;
        const char* flags;
        const char* nameSpace;
    };
    const Expected expected[] = {
        {"AssetBundle", 142, "NamedObject", "rq", ""},
        {"AssetBundleManifest", 290, "NamedObject", "", ""},
        {"Behaviour", 8, "Component", "a", ""},
        {"BillboardAsset", 226, "NamedObject", "s", ""},
        {"BillboardRenderer", 227, "Renderer", "s", ""},
        {"BuildSettings", 141, "GlobalGameManager", "", ""},
        {"Camera", 20, "Behaviour", "s", ""},
        {"ComputeShader", 72, "NamedObject", "", ""},
        {"Cubemap", 89, "Texture2D", "rq", ""},
        {"CustomRenderTexture", 86, "RenderTexture", "rq", ""},
        {"CubemapArray", 188, "Texture", "rq", ""},
        {"CGProgram", 109, "TextAsset", "", ""},
        {"DelayedCallManager", 98, "GlobalGameManager", "", ""},
        {"EditorExtension", 18, "Object", "a", ""},
        {"Flare", 121, "NamedObject", "", ""},
        {"FlareLayer", 124, "Behaviour", "", ""},
        {"GameObject", 1, "EditorExtension", "", ""},
        {"GameManager", 9, "Object", "a", ""},
        {"GlobalGameManager", 6, "GameManager", "a", ""},
        {"GraphicsSettings", 30, "GlobalGameManager", "", ""},
        {"GUIElement", 133, "Behaviour", "a", ""},
        {"GUILayer", 92, "Behaviour", "", ""},
        {"GUITexture", 131, "GUIElement", "", ""},
        {"Halo", 122, "Behaviour", "", ""},
        {"HaloLayer", 125, "Behaviour", "", ""},
        {"InputManager", 13, "GlobalGameManager", "", ""},
        {"LensFlare", 123, "Behaviour", "", ""},
        {"LevelGameManager", 3, "GameManager", "a", ""},
        {"Light", 108, "Behaviour", "s", ""},
        {"LightProbeGroup", 220, "Behaviour", "", ""},
        {"LightProbeProxyVolume", 259, "Behaviour", "s", ""},
        {"LightProbes", 258, "NamedObject", "", ""},
        {"LightmapSettings", 157, "LevelGameManager", "", ""},
        {"LineRenderer", 120, "Renderer", "", ""},
        {"LODGroup", 205, "Component", "", ""},
        {"Material", 21, "NamedObject", "", ""},
        {"Mesh", 43, "NamedObject", "r", ""},
        {"MeshFilter", 33, "Component", "", ""},
        {"MeshRenderer", 23, "Renderer", "s", ""},
        {"NamedObject", 130, "EditorExtension", "a", ""},
        {"OcclusionArea", 192, "Component", "", ""},
        {"OcclusionCullingData", 363, "NamedObject", "", ""},
        {"OcclusionPortal", 41, "Component", "", ""},
        {"PlayerSettings", 129, "GlobalGameManager", "", ""},
        {"PreloadData", 150, "NamedObject", "rq", ""},
        {"ProceduralMaterial", 185, "Material", "", ""},
        {"ProceduralTexture", 186, "Texture", "", ""},
        {"Projector", 119, "Behaviour", "", ""},
        {"ReflectionProbe", 215, "Behaviour", "s", ""},
        {"Renderer", 25, "Component", "a", ""},
        {"RenderSettings", 104, "LevelGameManager", "", ""},
        {"RenderTexture", 84, "Texture", "rq", ""},
        {"ResourceManager", 147, "GlobalGameManager", "rq", ""},
        {"RuntimeInitializeOnLoadManager", 300, "GlobalGameManager", "", ""},
        {"ScriptMapper", 94, "GlobalGameManager", "", ""},
        {"Shader", 48, "NamedObject", "", ""},
        {"ShaderVariantCollection", 200, "NamedObject", "", ""},
        {"SkinnedMeshRenderer", 137, "Renderer", "", ""},
        {"Skybox", 45, "Behaviour", "", ""},
        {"SparseTexture", 171, "Texture", "rq", ""},
        {"SpeedTreeWindAsset", 228, "NamedObject", "", ""},
        {"SortingGroup", 210, "Behaviour", "s", ""},
        {"SpriteRenderer", 212, "Renderer", "s", ""},
        {"Sprite", 213, "NamedObject", "", ""},
        {"SubstanceArchive", 184, "NamedObject", "", ""},
        {"TagManager", 78, "GlobalGameManager", "srq", ""},
        {"TimeManager", 5, "GlobalGameManager", "", ""},
        {"TextAsset", 49, "NamedObject", "", ""},
        {"Texture", 27, "NamedObject", "arq", ""},
        {"Texture2D", 28, "Texture", "rq", ""},
        {"Texture2DArray", 187, "Texture", "rq", ""},
        {"Texture3D", 117, "Texture", "rq", ""},
        {"TrailRenderer", 96, "Renderer", "", ""},
        {"Transform", 4, "Component", "", ""},
        {"QualitySettings", 47, "GlobalGameManager", "", ""},
        {"WindZone", 182, "Behaviour", "", ""},
        {"Component", 2, "EditorExtension", "", "Velto"},
        {"RectTransform", 224, "Transform", "s", "UI"},
        {"MonoBehaviour", 114, "Behaviour", "s", ""},
        {"MonoManager", 116, "GlobalGameManager", "", ""},
        {"MonoScript", 115, "TextAsset", "rq", ""},
        {"LowerResBlitTexture", 1480428607, "Texture", "rq", ""},
        {"SpriteAtlas", 687078895, "NamedObject", "", ""},
        {"MasterServerInterface", 155, "GlobalGameManager", "", ""},
        {"NetworkManager", 149, "GlobalGameManager", "rq", ""},
        {"NetworkView", 148, "Behaviour", "", ""},
    };
    static_assert(sizeof(expected) / sizeof(expected[0]) == kCoreClassCount);

    const CoreClassRow* rows = GetCoreClassRows();
    for (uint32_t i = 0; i < kCoreClassCount; ++i)
    {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_STREQ(rows[i].name, e.name) << "row order";
        const TypeRecord* type = FindTypeByPersistentId(e.id);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type, FindTypeByName(e.name));
        EXPECT_STREQ(type->name, e.name);
        ASSERT_NE(type->base, nullptr);
        EXPECT_STREQ(type->base->name, e.base);
        EXPECT_TRUE(type->IsDerivedFrom(*type->base));
        EXPECT_EQ(type->isAbstract != 0, std::strchr(e.flags, 'a') != nullptr);
        EXPECT_EQ(type->isSealed != 0, std::strchr(e.flags, 's') != nullptr);
        EXPECT_EQ(HasNoReferenceScanAttribute(*type), std::strchr(e.flags, 'r') != nullptr);
        EXPECT_EQ(rows[i].classFlagQuery != 0, std::strchr(e.flags, 'q') != nullptr);
        EXPECT_STREQ(type->nameSpace, e.nameSpace);
    }
}

TEST_F(CoreClassTableTest, UnfilledRowsRegisterWithoutFactoryHooksOrSize)
{
    dynamic_array<const char*> unfilled(kLabelTempAlloc);
    GetCoreClassesWithoutImplementation(unfilled);
    std::vector<std::string> names(unfilled.begin(), unfilled.end());
    std::vector<std::string> expected;
    for (uint32_t i = 0; i < kCoreClassCount; ++i)
        expected.push_back(GetCoreClassRows()[i].name);
    // Filled by this library so far.
    for (const char* filled : {"EditorExtension", "NamedObject"})
        expected.erase(std::find(expected.begin(), expected.end(), filled));
    EXPECT_EQ(names, expected);

    RegisterAndNumber();
    const TypeRecord* transform = FindTypeByName("Transform");
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform, GetCoreClassType("Transform"));
    EXPECT_EQ(transform->factory, nullptr);
    EXPECT_EQ(transform->size, 0);
    EXPECT_EQ(Object::Produce(transform, 0, kLabelBaseObject, kCreateDefault), nullptr);
    // No hooks: running them calls nothing and does not fail.
    ClassRegistry::InitializeAllClasses();
    ClassRegistry::CleanupAllClasses();
}

namespace
{
std::vector<std::string> s_HookCalls;
TypeRecord s_TestTransformType, s_TestCameraType;

template <const char* Name>
void RecordHook(const char* stage)
{
    s_HookCalls.push_back(std::string(stage) + " " + Name);
}
constexpr char kTransform[] = "Transform";
constexpr char kCamera[] = "Camera";

template <const char* Name>
void RegisterWithHooks()
{
    TypeRegistration registration = MakeCoreClassRegistration(*FindCoreClassRow(Name));
    registration.initializeClass = [] { RecordHook<Name>("init"); };
    registration.postInitializeClass = [] { RecordHook<Name>("post"); };
    registration.cleanupClass = [] { RecordHook<Name>("cleanup"); };
    ClassRegistry::RegisterType(registration);
}
} // namespace

TEST_F(CoreClassTableTest, ClassHooksRunInPersistentIdOrderAndCleanUpInReverse)
{
    // Camera registers before Transform in the row order; the hooks follow the ids, 4 before 20.
    Install("Transform", &s_TestTransformType, RegisterWithHooks<kTransform>);
    Install("Camera", &s_TestCameraType, RegisterWithHooks<kCamera>);
    s_HookCalls.clear();
    CoreLogCapture capture;
    RegisterAndNumber();
    EXPECT_TRUE(capture.Lines().empty());
    EXPECT_EQ(FindTypeByName("Camera"), &s_TestCameraType);
    EXPECT_EQ(s_TestCameraType.base, GetCoreClassType("Behaviour"));

    ClassRegistry::InitializeAllClasses();
    ClassRegistry::PostInitializeAllClasses();
    ClassRegistry::CleanupAllClasses();
    const std::vector<std::string> expected = {"init Transform", "init Camera",    "post Transform",
                                               "post Camera",    "cleanup Camera", "cleanup Transform"};
    EXPECT_EQ(s_HookCalls, expected);
}

namespace
{
TypeRecord s_TestLightType, s_TestMeshType;

void RegisterLightUnsealed()
{
    TypeRegistration registration = MakeCoreClassRegistration(*FindCoreClassRow("Light"));
    registration.fields.isSealed = 0;
    ClassRegistry::RegisterType(registration);
}
void RegisterNothing() {}
} // namespace

TEST_F(CoreClassTableTest, AFunctionWhoseRecordDiffersFromItsRowIsReported)
{
    Install("Light", &s_TestLightType, RegisterLightUnsealed);
    Install("Mesh", &s_TestMeshType, RegisterNothing);
    CoreLogCapture capture;
    RegisterAllCoreClasses();

    EXPECT_EQ(capture.Count("The registration of the core class Light differs from its core class row in its sealed "
                            "flag."),
              1u);
    EXPECT_EQ(capture.Count("The registration function of the core class Mesh did not register its record under the "
                            "persistent type id 43."),
              1u);
    EXPECT_EQ(capture.Lines().size(), 2u);
    EXPECT_FALSE(InstallCoreClassRegistration("NoSuchClass", &s_TestLightType, RegisterNothing));
}

namespace
{
bool s_CoreClassesPresentForModules = false;
int s_ModuleRegistrations = 0;
void RegisterModuleClasses()
{
    ++s_ModuleRegistrations;
    s_CoreClassesPresentForModules = FindTypeByName("NetworkView") != nullptr;
}
} // namespace

TEST_F(CoreClassTableTest, ModuleClassesRegisterAfterTheCoreClasses)
{
    s_ModuleRegistrations = 0;
    SetModuleClassRegistration(RegisterModuleClasses);
    RegisterAllCoreClasses();
    EXPECT_EQ(s_ModuleRegistrations, 1);
    EXPECT_TRUE(s_CoreClassesPresentForModules);
}

TEST(ObjectSystemLifecycleTest, TheRunTimePairsCreateTheRegistryMapAndEventPoolAndFreeThem)
{
    ExecuteRuntimeInitializations();
    EXPECT_EQ(FindTypeByPersistentId(0), &Object::s_Type);
    EXPECT_EQ(FindTypeByName("Object"), &Object::s_Type);
    EXPECT_EQ(Object::s_Type.isAbstract, 1);
    ASSERT_NE(detail::g_InstanceIdMap, nullptr);
    EventEntry* head = GetEventManager().AddEvent([](void*, Object*, int32_t) {}, nullptr, nullptr);
    ASSERT_NE(head, nullptr);
    GetEventManager().FreeEventList(head);

    ExecuteRuntimeCleanups();
    EXPECT_EQ(detail::g_InstanceIdMap, nullptr);
}
