#pragma once

// A fresh object system with the core classes, the Transform and RectTransform classes in their rows,
// both change dispatches and the Transform class's own change system, and a recording component that
// handles "OnTransformChanged". Trees are made of real game objects; BuildTree links them and assembles one
// hierarchy, as loading does.

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/ISceneManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The scenes of the tests: a circular list of root links through a head.
class Scene
{
public:
    Scene()
    {
        head.next = &head;
        head.previous = &head;
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    std::vector<Transform*> Roots() const
    {
        std::vector<Transform*> roots;
        for (const SceneRootLink* link = head.next; link != &head; link = link->next)
            roots.push_back(link->owner);
        return roots;
    }
    SceneRootLink head;
};

namespace transformtest
{
// Root lists kept in the transforms' own links, appended at the end, as the scene manager does.
class FakeScenes : public ISceneManager
{
public:
    Scene* GetScene(TransformBase& transform) override { return static_cast<Transform&>(transform).GetScene(); }
    uint64_t GetCullSceneMask(const Scene&) override { return 0; }
    void AddSceneRoot(Scene& scene, TransformBase& root) override;
    void RemoveSceneRoot(TransformBase& root) override;
    Scene* GetIntegratingScene() override { return integrating; }
    Scene* GetActiveScene() override { return active; }

    Scene* integrating = nullptr;
    Scene* active = nullptr;
};

class ChangeRecorder : public Component
{
public:
    ChangeRecorder(MemoryLabel label, CreationMode mode) : Component(label, mode) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
    void Deactivate(int32_t) override
    {
        if (onDeactivate)
            onDeactivate();
    }
    std::string tag;
    // Run while the game object's components are being deactivated.
    std::function<void()> onDeactivate;
    // Run when the recorder receives "OnTransformParentChanged".
    std::function<void()> onParentChanged;
};

// (tag, value) of every "OnTransformChanged" a recorder received, in order; "before parent changed <tag>",
// "parent changed <tag>" and "children changed <tag>" with value 0 for the other three transform messages.
std::vector<std::pair<std::string, uint32_t>>& ReceivedChanges();

// Test classes registered with the recorder (module classes, after every core class); set before
// TransformTest::SetUp, null to stop.
void SetExtraTestClasses(void (*registerClasses)());

class TransformTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A game object with a transform; with listen, also a recorder tagged with the name.
    static Transform* MakeTransform(const char* name, bool listen = false);
    // Makes parent the father of child (child lists in call order), no hierarchy work.
    static void Link(Transform& child, Transform& parent);
    // Assembles the hierarchy of root's tree.
    static void Build(Transform& root) { root.BuildHierarchy(); }

    static FakeScenes& Scenes();
    static TransformChangeDispatch& Dispatch() { return *TransformChangeDispatch::Get(); }
    static TransformHierarchyChangeDispatch& HierarchyDispatch() { return *TransformHierarchyChangeDispatch::Get(); }
};

struct HierarchyDeleter
{
    void operator()(TransformHierarchy* h) const { TransformHierarchy::Destroy(h); }
};
using HierarchyPtr = std::unique_ptr<TransformHierarchy, HierarchyDeleter>;

// The nodes of the hierarchy's free list.
uint32_t CountFreeSlots(const TransformHierarchy& h);
// The transforms of the hierarchy's chain from node 0, as their game objects' names joined by " ".
std::string ChainNames(const TransformHierarchy& h);

// A bare hierarchy of the given parents (parents[i] < i, parents[0] = -1), its chain in index order,
// which is pre-order when every subtree is contiguous; every node at identity with no watchers.
TransformHierarchy* MakeBareHierarchy(const std::vector<int32_t>& parents);
} // namespace transformtest
