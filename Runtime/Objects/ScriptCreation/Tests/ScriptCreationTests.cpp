// Script-side creation over real game objects, transforms and script behaviours, with stand-ins for the
// mesh, renderer, material and collider classes (ScriptCreationWorld.h).

#include "Runtime/Objects/ScriptCreation/ScriptCreation.h"

#include "Runtime/Loading/BuiltinResources.h"
#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptLists.h"
#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"
#include "Runtime/Mono/Tests/Support/MonoRuntimeEnvironment.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/ComponentAdding.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ScriptCreation/Tests/ScriptCreationWorld.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace scriptcreationtest;

namespace
{
class ScriptCreationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RuntimeStarted());
        ASSERT_TRUE(PrepareScriptCreationRuntime());
        StartScriptCreationWorld(Options());
        m_Started = true;
    }
    void TearDown() override
    {
        if (m_Started)
            StopScriptCreationWorld();
    }
    virtual WorldOptions Options() const { return {}; }

    static std::vector<std::string> ComponentNames(const GameObject& gameObject)
    {
        std::vector<std::string> names;
        for (const ComponentPair& pair : gameObject.GetComponentList())
            names.push_back(pair.component != nullptr ? pair.component->GetType()->name : "(null)");
        return names;
    }
    template <class T>
    static T* Find(const GameObject& gameObject, const TypeRecord& type)
    {
        return static_cast<T*>(gameObject.FindComponentByType(type));
    }
    static TestCollider* ColliderOf(const GameObject& gameObject)
    {
        return Find<TestCollider>(gameObject, *FindTypeByName("Collider"));
    }
    static InstanceID DefaultMaterialID() { return State().defaultMaterial.material->GetInstanceID(); }

    bool m_Started = false;
};

class ScriptCreationWithoutPhysics : public ScriptCreationTest
{
protected:
    WorldOptions Options() const override { return {.colliders = false}; }
};

class ScriptCreationWithoutMeshComponents : public ScriptCreationTest
{
protected:
    WorldOptions Options() const override { return {.meshComponents = false}; }
};

struct PrimitiveCase
{
    int32_t type;
    const char* name;
    const char* collider;
    const char* mesh;
};
const PrimitiveCase kPrimitives[] = {
    {kPrimitiveSphere, "Sphere", "SphereCollider", "New-Sphere.fbx"},
    {kPrimitiveCapsule, "Capsule", "CapsuleCollider", "New-Capsule.fbx"},
    {kPrimitiveCylinder, "Cylinder", "CapsuleCollider", "New-Cylinder.fbx"},
    {kPrimitiveCube, "Cube", "BoxCollider", "Cube.fbx"},
    {kPrimitivePlane, "Plane", "MeshCollider", "New-Plane.fbx"},
    {kPrimitiveQuad, "Quad", "MeshCollider", "Quad.fbx"},
};

std::string Describe(const RecordedLogEntry& entry)
{
    return entry.message + " (mode " + std::to_string(entry.mode) + ", context " + std::to_string(entry.instanceID) +
           ")";
}
} // namespace

TEST_F(ScriptCreationTest, TypesOutsideTheTableCreateNothing)
{
    const uint32_t before = CountLiveObjects();
    LogEntryRecorder log;
    for (int32_t type : {-1, 6, INT_MIN, INT_MAX})
    {
        EXPECT_EQ(GetPrimitiveTypeInfo(type), nullptr) << type;
        EXPECT_EQ(CreatePrimitive(type), nullptr) << type;
        EXPECT_EQ(CreatePrimitive(EngineString("Named"), type), nullptr) << type;
    }
    EXPECT_EQ(CountLiveObjects(), before);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ScriptCreationTest, EachPrimitiveHasItsNameComponentsMeshColliderAndMaterial)
{
    // What adding alone does to a collider, to tell the primitive's own reset from it.
    GameObject* plain = CreateGameObject("Plain", {"MeshFilter", "BoxCollider", "MeshRenderer"});
    ASSERT_NE(plain, nullptr);
    const int32_t addResets = ColliderOf(*plain)->resets;
    const int32_t addAwakes = ColliderOf(*plain)->awakes;
    for (const PrimitiveCase& c : kPrimitives)
    {
        SCOPED_TRACE(c.name);
        const PrimitiveTypeInfo* info = GetPrimitiveTypeInfo(c.type);
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->defaultName, c.name);
        EXPECT_STREQ(info->colliderClassName, c.collider);
        EXPECT_STREQ(info->meshName, c.mesh);

        const int32_t heightSets = State().physics.capsuleHeightSets;
        LogEntryRecorder log;
        GameObject* primitive = CreatePrimitive(c.type);
        ASSERT_NE(primitive, nullptr);
        EXPECT_TRUE(log.Entries().empty()) << Describe(log.Entries()[0]);
        EXPECT_STREQ(primitive->GetName(), c.name);
        EXPECT_TRUE(primitive->IsActive());
        EXPECT_EQ(ComponentNames(*primitive),
                  (std::vector<std::string>{"Transform", "MeshFilter", c.collider, "MeshRenderer"}));

        auto* filter = Find<TestMeshFilter>(*primitive, TestMeshFilter::s_Type);
        ASSERT_NE(filter, nullptr);
        ASSERT_NE(BuiltinMesh(c.mesh), nullptr);
        EXPECT_EQ(filter->mesh, BuiltinMesh(c.mesh)->GetInstanceID());
        EXPECT_EQ(filter->meshSets, 1);
        auto* renderer = Find<TestRenderer>(*primitive, TestMeshRenderer::s_Type);
        ASSERT_NE(renderer, nullptr);
        ASSERT_EQ(renderer->materials.size(), 1u);
        EXPECT_EQ(renderer->materials[0], DefaultMaterialID());

        TestCollider* collider = ColliderOf(*primitive);
        ASSERT_NE(collider, nullptr);
        const bool capsule = c.type == kPrimitiveCapsule || c.type == kPrimitiveCylinder;
        EXPECT_EQ(collider->height, capsule ? 2.0f : 0.0f);
        EXPECT_EQ(State().physics.capsuleHeightSets, heightSets + (capsule ? 1 : 0));
        if (c.type == kPrimitiveCube || c.type == kPrimitivePlane || c.type == kPrimitiveQuad)
        {
            // Reset and awoken once more, now over the mesh.
            EXPECT_EQ(collider->resets, addResets + 1);
            EXPECT_EQ(collider->awakes, addAwakes + 1);
            EXPECT_EQ(collider->meshAtLastReset, filter->mesh);
            EXPECT_EQ(collider->meshAtLastAwake, filter->mesh);
        }
        else
        {
            EXPECT_EQ(collider->resets, addResets);
            EXPECT_EQ(collider->awakes, addAwakes);
            EXPECT_EQ(collider->meshAtLastReset, 0);
        }
    }
}

TEST_F(ScriptCreationTest, AGivenNameIsUsedAsIs)
{
    for (const char* name : {"My Cube (1)", "", "  padded  "})
    {
        GameObject* primitive = CreatePrimitive(EngineString(name), kPrimitiveCube);
        ASSERT_NE(primitive, nullptr);
        EXPECT_STREQ(primitive->GetName(), name);
        GameObject* empty = ScriptCreateGameObject(name);
        ASSERT_NE(empty, nullptr);
        EXPECT_STREQ(empty->GetName(), name);
    }
}

TEST_F(ScriptCreationTest, AMissingMeshOrMaterialLeavesItsSlotEmpty)
{
    State().defaultMaterial.material = nullptr;
    // An emptied table reports the mesh it cannot give; without the resources nothing is asked.
    GetBuiltinResources()->DestroyAllResources();
    for (bool withResources : {true, false})
    {
        SCOPED_TRACE(withResources ? "emptied table" : "no built-in resources");
        if (!withResources)
            DestroyBuiltinResources();
        LogEntryRecorder log;
        GameObject* cube = CreatePrimitive(kPrimitiveCube);
        ASSERT_NE(cube, nullptr);
        auto* filter = Find<TestMeshFilter>(*cube, TestMeshFilter::s_Type);
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(filter->meshSets, 1);
        EXPECT_EQ(filter->mesh, 0);
        auto* renderer = Find<TestRenderer>(*cube, TestMeshRenderer::s_Type);
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(std::vector<InstanceID>(renderer->materials.begin(), renderer->materials.end()),
                  std::vector<InstanceID>{0});
        if (withResources)
        {
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_EQ(log.Entries()[0].message, "The resource Cube.fbx could not be loaded from the resource file!");
        }
        else
            EXPECT_TRUE(log.Entries().empty());
    }
}

TEST_F(ScriptCreationTest, WithoutTheSeamsTheMeshAndMaterialStepsAreSkipped)
{
    InterfaceSlot<IMeshFilterAccess>::Set(nullptr);
    InterfaceSlot<IRendererAccess>::Set(nullptr);
    GameObject* cube = CreatePrimitive(kPrimitiveCube);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(Find<TestMeshFilter>(*cube, TestMeshFilter::s_Type)->meshSets, 0);
    auto* renderer = Find<TestRenderer>(*cube, TestMeshRenderer::s_Type);
    EXPECT_EQ(std::vector<InstanceID>(renderer->materials.begin(), renderer->materials.end()),
              std::vector<InstanceID>{0});
    // The collider is still fitted again, to no mesh.
    EXPECT_EQ(ColliderOf(*cube)->awakes, ColliderOf(*CreateGameObject("Plain", {"BoxCollider"}))->awakes + 1);
}

TEST_F(ScriptCreationTest, APrimitiveDestroyedWhileItIsBuiltComesBackNull)
{
    // The collider's refit destroys the game object; the material step must not reach it.
    State().destroyOnRefit = true;
    const uint32_t before = CountLiveObjects();
    EXPECT_EQ(CreatePrimitive(kPrimitiveCube), nullptr);
    EXPECT_EQ(CountLiveObjects(), before);
    // A sphere is not refitted and comes back whole.
    GameObject* sphere = CreatePrimitive(kPrimitiveSphere);
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(Find<TestRenderer>(*sphere, TestMeshRenderer::s_Type)->materials[0], DefaultMaterialID());
}

TEST_F(ScriptCreationWithoutPhysics, APrimitiveLacksOnlyItsCollider)
{
    for (const PrimitiveCase& c : kPrimitives)
    {
        SCOPED_TRACE(c.name);
        LogEntryRecorder log;
        GameObject* primitive = CreatePrimitive(c.type);
        ASSERT_NE(primitive, nullptr);
        EXPECT_EQ(ComponentNames(*primitive), (std::vector<std::string>{"Transform", "MeshFilter", "MeshRenderer"}));
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message,
                  std::string("Can't add component because class '") + c.collider + "' doesn't exist!");
        EXPECT_EQ(log.Entries()[0].mode, kLogModeError);
        EXPECT_EQ(Find<TestMeshFilter>(*primitive, TestMeshFilter::s_Type)->mesh, BuiltinMesh(c.mesh)->GetInstanceID());
        EXPECT_EQ(Find<TestRenderer>(*primitive, TestMeshRenderer::s_Type)->materials[0], DefaultMaterialID());
    }
    EXPECT_EQ(State().physics.capsuleHeightSets, 0);
}

TEST_F(ScriptCreationWithoutMeshComponents, APrimitiveWithoutFilterAndRendererIsStillReturned)
{
    for (const PrimitiveCase& c : kPrimitives)
    {
        SCOPED_TRACE(c.name);
        LogEntryRecorder log;
        GameObject* primitive = CreatePrimitive(c.type);
        ASSERT_NE(primitive, nullptr);
        EXPECT_EQ(ComponentNames(*primitive), (std::vector<std::string>{"Transform", c.collider}));
        // The two classes that could not be added are logged by name.
        ASSERT_EQ(log.Entries().size(), 2u);
        EXPECT_NE(log.Entries()[0].message.find("MeshFilter"), std::string::npos) << log.Entries()[0].message;
        EXPECT_NE(log.Entries()[1].message.find("MeshRenderer"), std::string::npos) << log.Entries()[1].message;
        EXPECT_EQ(ColliderOf(*primitive)->meshAtLastReset, 0);
    }
}

TEST_F(ScriptCreationTest, AScriptCreatedGameObjectHasOnlyATransform)
{
    GameObject* unnamed = ScriptCreateGameObject(nullptr);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_STREQ(unnamed->GetName(), "New Game Object");
    EXPECT_TRUE(unnamed->IsActive());
    EXPECT_EQ(ComponentNames(*unnamed), std::vector<std::string>{"Transform"});
}

TEST_F(ScriptCreationTest, ByNameTheWrapperComesBackOrTheRefusalIsLoggedAgainstTheObject)
{
    GameObject* hero = ScriptCreateGameObject("Hero");
    ASSERT_NE(hero, nullptr);
    MonoManager& manager = *GetMonoManager();
    CreateMonoScriptForClass(CaseClass("Scripted"));
    struct Success
    {
        const char* name;
        const char* managedClass;
    };
    for (const Success& c : {Success{"MeshFilter", "MeshFilter"}, Success{"VeltoEngine.MeshRenderer", "MeshRenderer"},
                             Success{"ScriptCreationCases.Scripted", "Scripted"}})
    {
        SCOPED_TRACE(c.name);
        const uint32_t count = hero->GetComponentCount();
        MonoObject* wrapper = ScriptAddComponentByName(*hero, c.name);
        ASSERT_NE(wrapper, nullptr);
        ASSERT_EQ(hero->GetComponentCount(), count + 1);
        EXPECT_EQ(GetManagedObjectNativePointer(wrapper), hero->GetComponentAtIndex(count));
        EXPECT_STREQ(mono_class_get_name(mono_object_get_class(wrapper)), c.managedClass);
    }
    EXPECT_EQ(manager.GetScripts().size(), 1u);

    struct Refusal
    {
        const char* name;
        const char* message;
    };
    for (const Refusal& c :
         {Refusal{"Nope", "Can't add component because class 'Nope' doesn't exist!"},
          Refusal{"Transform", "Can't add component 'Transform' to Hero because such a component is already added to "
                               "the game object!"}})
    {
        SCOPED_TRACE(c.name);
        const uint32_t count = hero->GetComponentCount();
        LogEntryRecorder log;
        EXPECT_EQ(ScriptAddComponentByName(*hero, c.name), nullptr);
        EXPECT_EQ(hero->GetComponentCount(), count);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, c.message);
        EXPECT_EQ(log.Entries()[0].mode, kLogModeLog);
        EXPECT_EQ(log.Entries()[0].instanceID, hero->GetInstanceID());
    }
}

TEST_F(ScriptCreationTest, ByTypeRefusedTypesAreLoggedAndAddNothing)
{
    GameObject* hero = ScriptCreateGameObject("Hero");
    ASSERT_NE(hero, nullptr);
    struct Case
    {
        MonoClass* klass;
        const char* message;
        LogMode mode;
    };
    const Case cases[] = {
        {nullptr, "AddComponent asking for invalid type", kLogModeWarning},
        {EngineClass("MonoBehaviour"),
         "AddComponent with MonoBehaviour is not allowed. Create a class that derives from MonoBehaviour and add it "
         "instead.",
         kLogModeError},
        {CaseClass("Foo"), "AddComponent asking for \"Foo\" which is not a Velto engine type.", kLogModeWarning},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        for (GameObject* target : {hero, static_cast<GameObject*>(nullptr)})
        {
            const uint32_t objects = CountLiveObjects();
            LogEntryRecorder log;
            EXPECT_EQ(ScriptAddComponentByType(target, TypeObjectOf(c.klass)), nullptr);
            EXPECT_EQ(CountLiveObjects(), objects);
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_EQ(log.Entries()[0].message, c.message);
            EXPECT_EQ(log.Entries()[0].mode, c.mode);
            EXPECT_EQ(log.Entries()[0].instanceID, target != nullptr ? hero->GetInstanceID() : 0);
        }
    }
    // Without a game object an addable type adds nothing anywhere and makes no script asset.
    for (MonoClass* klass : {EngineClass("MeshFilter"), CaseClass("Unscripted")})
    {
        const uint32_t objects = CountLiveObjects();
        EXPECT_EQ(ScriptAddComponentByType(nullptr, TypeObjectOf(klass)), nullptr);
        EXPECT_EQ(CountLiveObjects(), objects);
    }
    EXPECT_EQ(ComponentNames(*hero), std::vector<std::string>{"Transform"});
    EXPECT_TRUE(GetMonoManager()->GetScripts().empty());
}

TEST_F(ScriptCreationTest, ByTypeAScriptClassWithoutAssetGetsOneOnce)
{
    GameObject* hero = ScriptCreateGameObject("Hero");
    ASSERT_NE(hero, nullptr);
    MonoClass* klass = CaseClass("Unscripted");
    MonoManager& manager = *GetMonoManager();
    ASSERT_EQ(FindMonoScriptForClass(manager.GetScripts(), klass), nullptr);
    LogEntryRecorder log;
    for (uint32_t round = 1; round <= 2; ++round)
    {
        MonoObject* wrapper = ScriptAddComponentByType(hero, TypeObjectOf(klass));
        ASSERT_NE(wrapper, nullptr);
        EXPECT_EQ(mono_object_get_class(wrapper), klass);
        auto* behaviour = static_cast<MonoBehaviour*>(GetManagedObjectNativePointer(wrapper));
        ASSERT_NE(behaviour, nullptr);
        EXPECT_EQ(behaviour->GetGameObjectPtr(), hero);
        EXPECT_EQ(behaviour->GetInstance(), wrapper);
        MonoScript* script = FindMonoScriptForClass(manager.GetScripts(), klass);
        ASSERT_NE(script, nullptr);
        EXPECT_EQ(behaviour->GetScriptID(), script->GetInstanceID());
        EXPECT_EQ(manager.GetScripts().size(), 1u) << "round " << round;
        EXPECT_EQ(hero->GetComponentCount(), 1 + round);
    }
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ScriptCreationTest, ByTypeAnEngineClassIsFoundByItsNameAlone)
{
    GameObject* hero = ScriptCreateGameObject("Hero");
    ASSERT_NE(hero, nullptr);
    struct Case
    {
        MonoClass* klass;
        const char* engineClass;
    };
    for (const Case& c :
         {Case{CaseClass("MeshRenderer", "Elsewhere"), "MeshRenderer"}, Case{EngineClass("MeshFilter"), "MeshFilter"}})
    {
        SCOPED_TRACE(c.engineClass);
        ASSERT_NE(c.klass, nullptr);
        MonoObject* wrapper = ScriptAddComponentByType(hero, TypeObjectOf(c.klass));
        ASSERT_NE(wrapper, nullptr);
        auto* component = static_cast<Component*>(GetManagedObjectNativePointer(wrapper));
        ASSERT_NE(component, nullptr);
        EXPECT_STREQ(component->GetType()->name, c.engineClass);
        EXPECT_EQ(component->GetGameObjectPtr(), hero);
        EXPECT_EQ(mono_object_get_class(wrapper), EngineClass(c.engineClass));
    }
}

TEST_F(ScriptCreationTest, ByTypeARefusalIsLoggedAgainstTheObjectOrNothingOnceItIsGone)
{
    GameObject* hero = ScriptCreateGameObject("Hero");
    ASSERT_NE(hero, nullptr);
    const InstanceID heroID = hero->GetInstanceID();
    {
        LogEntryRecorder log;
        EXPECT_EQ(ScriptAddComponentByType(hero, TypeObjectOf(EngineClass("Transform"))), nullptr);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Can't add component 'Transform' to Hero because such a component is "
                                            "already added to the game object!");
        EXPECT_EQ(log.Entries()[0].mode, kLogModeLog);
        EXPECT_EQ(log.Entries()[0].instanceID, heroID);
    }
    // The collider's first awake destroys the game object while it is being added.
    State().destroyOnAwake = true;
    LogEntryRecorder log;
    EXPECT_EQ(ScriptAddComponentByType(hero, TypeObjectOf(CaseClass("BoxCollider", "Elsewhere"))), nullptr);
    EXPECT_EQ(InstanceIDToObject(heroID), nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Can't add component to object that is being destroyed.");
    EXPECT_EQ(log.Entries()[0].mode, kLogModeLog);
    EXPECT_EQ(log.Entries()[0].instanceID, 0);
}
