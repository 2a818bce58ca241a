#pragma once

// A fresh object system with the core classes of the game-object, transform and rendering libraries,
// both transform change dispatches, the light manager and recording lighting hooks. Lights are made on
// real game objects with real transforms, as code makes them: produced, reset, then added.

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"
#include "Runtime/Objects/GameObjects/ObjectDestruction.h"
#include "Runtime/Objects/Messages/MessageDispatchTable.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Objects/Tests/ClassStartupTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Rendering/Lighting/Light.h"
#include "Runtime/Rendering/Lighting/LightManager.h"
#include "Runtime/Rendering/Lighting/LightingHooks.h"
#include "Runtime/Rendering/RenderingSetup.h"
#include "Runtime/Serialization/SerializationSetup.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Transform/TransformSetup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>

namespace lighttest
{
// A texture as far as cookies ask: its size.
class FakeTexture : public NamedObject
{
public:
    FakeTexture(MemoryLabel label, CreationMode mode) : NamedObject(label, mode) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
    int32_t width = 64;
    int32_t height = 64;
};

// What the halo and flare hooks were told.
struct LightingRecord
{
    static inline bool haveRenderSettings = true;
    static inline RenderSettingsLighting settings{1.0f, 1.0f, 3.0f};
    static inline int32_t nextHalo = 1;
    // Live halo entries by handle: (packed colour, size).
    static inline std::map<int32_t, std::pair<uint32_t, float>> halos;
    static inline int32_t haloUpdates = 0;
    static inline int32_t flaresTaken = 0;
    static inline int32_t flaresFreed = 0;

    static void Clear()
    {
        haveRenderSettings = true;
        settings = RenderSettingsLighting{1.0f, 1.0f, 3.0f};
        nextHalo = 1;
        halos.clear();
        haloUpdates = 0;
        flaresTaken = 0;
        flaresFreed = 0;
    }
    static LightingHooks Hooks()
    {
        LightingHooks hooks;
        hooks.getRenderSettingsLighting = [](RenderSettingsLighting& out)
        {
            out = settings;
            return haveRenderSettings;
        };
        hooks.addHalo = []
        {
            halos[nextHalo] = {0u, 0.0f};
            return nextHalo++;
        };
        hooks.deleteHalo = [](int32_t handle) { EXPECT_EQ(halos.erase(handle), 1u); };
        hooks.updateHalo = [](int32_t handle, Transform&, uint32_t color, float size, uint32_t)
        {
            ASSERT_EQ(halos.count(handle), 1u);
            halos[handle] = {color, size};
            ++haloUpdates;
        };
        hooks.addFlare = [] { return flaresTaken++; };
        hooks.disableFlare = [](int32_t) { ++flaresFreed; };
        hooks.getTextureSize = [](Object& texture, int32_t& width, int32_t& height)
        {
            if (!texture.GetType()->IsDerivedFrom(FakeTexture::s_Type))
                return false;
            width = static_cast<FakeTexture&>(texture).width;
            height = static_cast<FakeTexture&>(texture).height;
            return true;
        };
        return hooks;
    }
};

inline void RegisterTestClasses()
{
    ClassRegistry::RegisterType(MakeTypeRegistration(FakeTexture::s_Type, &NamedObject::s_Type, "FakeTexture", 1201,
                                                     DefaultObjectFactory<FakeTexture>, sizeof(FakeTexture)));
}

template <typename T>
T* Make()
{
    return static_cast<T*>(Object::Produce(&T::s_Type, 0, kLabelBaseObject, kCreateDefault));
}

class LightTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LightingRecord::Clear();
        SetLightingHooks(LightingRecord::Hooks());
        objecttest::StartObjectSystem();
        SetupObjectsLibrary();
        SetupSerializationLibrary();
        SetupGameObjectsLibrary();
        SetupTransformLibrary();
        SetupRenderingLibrary();
        SetModuleClassRegistration(RegisterTestClasses);
        InitializeRegisteredClasses();
        TransformChangeDispatch::InitializeClass();
        TransformHierarchyChangeDispatch::InitializeClass();
        Transform::TransformClassPostInitialize();
        CreateLightManager();
    }
    void TearDown() override
    {
        // Game objects go as the engine destroys them (deactivated first, so that their lights leave
        // the manager), then whatever else is left.
        dynamic_array<Object*> gameObjects(kLabelTempAlloc);
        Object::FindObjectsOfType(GameObject::s_Type, gameObjects, false);
        for (Object* object : gameObjects)
        {
            GameObject& gameObject = *static_cast<GameObject*>(object);
            if (gameObject.GetTransform() == nullptr || gameObject.GetTransform()->GetParent() == nullptr)
                DestroyGameObjectHierarchy(gameObject);
        }
        dynamic_array<Object*> live(kLabelTempAlloc);
        Object::FindObjectsOfType(Object::s_Type, live, false);
        for (Object* object : live)
            DeleteObjectIgnoringStore(object);
        DestroyLightManager();
        Transform::TransformClassCleanup();
        TransformHierarchyChangeDispatch::CleanupClass();
        TransformChangeDispatch::CleanupClass();
        ClassRegistry::CleanupAllClasses();
        GetMessageDispatchTable().Cleanup();
        SetModuleClassRegistration(nullptr);
        objecttest::StopObjectSystem();
        SetLightingHooks(LightingHooks());
    }

    // A game object with a transform (its hierarchy built), active unless asked otherwise.
    static GameObject* MakeGameObject(const char* name, bool active = true)
    {
        GameObject* gameObject = Make<GameObject>();
        gameObject->Reset();
        gameObject->SetName(name);
        Transform* transform = Make<Transform>();
        transform->Reset();
        gameObject->AttachComponentRaw(transform);
        transform->AwakeAfterLoad(0);
        if (active)
            gameObject->Activate();
        return gameObject;
    }
    // A light made by code on the game object: reset, then added (and awoken).
    static Light* AddLight(GameObject& gameObject)
    {
        Light* light = Make<Light>();
        light->Reset();
        gameObject.AddComponentInternal(light);
        return light;
    }
    static Light* MakeLight(const char* name, bool active = true) { return AddLight(*MakeGameObject(name, active)); }
    static Transform& TransformOf(Light& light) { return *light.GetLightTransform(); }
};
} // namespace lighttest
