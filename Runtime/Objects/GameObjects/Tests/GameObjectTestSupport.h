#pragma once

// A fresh object system with the core classes registered, GameObject and Component from this library,
// small fakes in the Transform and RectTransform rows and recording components, the message ids
// assigned and the game-object messages handled by the recording components.
//
//   Component <- RecordingComponent <- RecordingBehaviour (registered under Behaviour)
//   Component <- TransformBase <- FakeTransform (row Transform) <- FakeRectTransform (row RectTransform)
//   NamedObject <- TestAsset

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"
#include "Runtime/Objects/GameObjects/ISceneManager.h"
#include "Runtime/Objects/GameObjects/TransformBase.h"
#include "Runtime/Objects/Messages/GameObjectMessages.h"
#include "Runtime/Objects/Messages/MessageDispatchTable.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// The fakes' hierarchy and scene records: only their identity and the scene's mask matter here.
class TransformHierarchy
{
public:
    int32_t serial = 0;
};
class Scene
{
public:
    uint64_t cullMask = 0;
};

namespace gotest
{
// What the fakes and recording components were asked, in order.
inline std::vector<std::string>& Trace()
{
    static std::vector<std::string> trace;
    return trace;
}

class RecordingComponent : public Component
{
public:
    RecordingComponent(MemoryLabel label, CreationMode mode) : Component(label, mode) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }

    void AwakeAfterLoad(int32_t mode) override { Trace().push_back("awake " + tag + " " + std::to_string(mode)); }
    void Deactivate(int32_t mode) override
    {
        Trace().push_back("deactivate " + tag + " " + std::to_string(mode));
        if (onDeactivate)
            onDeactivate(*this);
    }
    void OnBeforeDestroy() override { Trace().push_back("before destroy " + tag); }
    uint32_t GetHandledMessageMask() override { return mask; }
    void HandledMessageMaskChanged(uint32_t newMask) override
    {
        Trace().push_back("mask " + tag + " " + std::to_string(newMask));
    }

    std::string tag;
    uint32_t mask = 0;
    void (*onDeactivate)(RecordingComponent&) = nullptr;
};

class RecordingBehaviour : public RecordingComponent
{
public:
    using RecordingComponent::RecordingComponent;
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }

    bool HasEnabledState() override { return true; }
    bool GetEnabled() override { return enabled; }
    void SetEnabled(bool value) override
    {
        enabled = value;
        Trace().push_back(std::string(value ? "enable " : "disable ") + tag);
    }
    bool enabled = true;
};

class FakeTransform : public TransformBase
{
public:
    FakeTransform(MemoryLabel label, CreationMode mode) : TransformBase(label, mode) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }

    void EnsureHierarchy() override
    {
        Trace().push_back("ensure " + tag);
        if (!HasHierarchy())
            BuildHierarchy();
    }
    void BuildHierarchy() override
    {
        Trace().push_back("build " + tag);
        m_Handle.hierarchy = &ownHierarchy;
        m_Handle.index = 0;
    }
    void DissolveHierarchy() override
    {
        Trace().push_back("dissolve " + tag);
        m_Handle = TransformHandle();
    }
    void SyncSerializedFromNode() override { Trace().push_back("sync " + tag); }
    void TakeOverHierarchyNode(TransformBase& previous) override
    {
        Trace().push_back("take node " + tag);
        TransformBase::TakeOverHierarchyNode(previous);
    }
    Vector3f GetLocalPosition() const override { return position; }
    Quaternionf GetLocalRotation() const override { return rotation; }
    Vector3f GetLocalScale() const override { return scale; }
    void SetLocalPositionWithoutNotification(const Vector3f& value) override { position = value; }
    void SetLocalRotationWithoutNotification(const Quaternionf& value) override { rotation = value; }
    void SetLocalScaleWithoutNotification(const Vector3f& value) override { scale = value; }
    void AwakeAfterLoad(int32_t mode) override { Trace().push_back("awake " + tag + " " + std::to_string(mode)); }
    void ResetAfterReplace() override { Trace().push_back("reset after replace " + tag); }

    std::string tag;
    Vector3f position{0, 0, 0};
    Quaternionf rotation{0, 0, 0, 1};
    Vector3f scale{1, 1, 1};
    TransformHierarchy ownHierarchy;
};

class FakeRectTransform : public FakeTransform
{
public:
    using FakeTransform::FakeTransform;
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
    void SetAnchoredPosition(const Vector2f& value) override { anchoredPosition = value; }
    Vector2f anchoredPosition{-1, -1};
};

class TestAsset : public NamedObject
{
public:
    TestAsset(MemoryLabel label, CreationMode mode) : NamedObject(label, mode) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
};

// Scenes by root transform; records root changes.
class FakeSceneManager : public ISceneManager
{
public:
    Scene* GetScene(TransformBase& transform) override
    {
        auto found = sceneOfRoot.find(transform.GetRoot());
        return found != sceneOfRoot.end() ? found->second : nullptr;
    }
    uint64_t GetCullSceneMask(const Scene& scene) override { return scene.cullMask; }
    void AddSceneRoot(Scene& scene, TransformBase& root) override
    {
        Trace().push_back("add root " + static_cast<FakeTransform&>(root).tag);
        sceneOfRoot[&root] = &scene;
    }
    void RemoveSceneRoot(TransformBase& root) override
    {
        Trace().push_back("remove root " + static_cast<FakeTransform&>(root).tag);
        sceneOfRoot.erase(&root);
    }

    std::map<TransformBase*, Scene*> sceneOfRoot;
};

// What the game-object messages delivered to recording components, in order.
inline std::vector<std::string>& Messages()
{
    static std::vector<std::string> messages;
    return messages;
}

void RegisterTestClasses();
// Set by a fixture before GameObjectTest::SetUp, to register classes of its own beside the test classes.
inline void (*g_ExtraTestClassRegistration)() = nullptr;

class GameObjectTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    static GameObject* MakeGameObject(const char* name, bool active = false);
    static FakeTransform* AddTransform(GameObject& gameObject, const char* tag = nullptr);
    static FakeRectTransform* MakeRectTransform(const char* tag);
    static RecordingComponent* AddRecording(GameObject& gameObject, const char* tag);
    static RecordingBehaviour* AddBehaviour(GameObject& gameObject, const char* tag);
    template <typename T>
    static T* Make()
    {
        return static_cast<T*>(Object::Produce(&T::s_Type, 0, kLabelBaseObject, kCreateDefault));
    }
    // Links the child's transform under the parent's, without a pass.
    static void Parent(GameObject& child, GameObject& parent);
    // A game object with a transform under the parent (or a root), its own flag set and its state not
    // computed, as a loaded one; no pass.
    static GameObject* MakeNode(const char* name, GameObject* parent);

    FakeSceneManager scenes;
};
} // namespace gotest
