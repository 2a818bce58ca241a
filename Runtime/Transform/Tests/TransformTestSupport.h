#pragma once

// A fresh object system with the core classes, the Transform class in its row, both change dispatches
// and the Transform class's own change system, and a recording component that handles
// "OnTransformChanged". Trees are made of real game objects; BuildTree links them and assembles one
// hierarchy, as loading does.

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace transformtest
{
class ChangeRecorder : public Component
{
public:
    ChangeRecorder(MemoryLabel label, CreationMode mode) : Component(label, mode) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
    std::string tag;
};

// (tag, value) of every "OnTransformChanged" a recorder received, in order; "parent changed <tag>" and
// "children changed <tag>" with value 0 for the other two transform messages.
std::vector<std::pair<std::string, uint32_t>>& ReceivedChanges();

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

    static TransformChangeDispatch& Dispatch() { return *TransformChangeDispatch::Get(); }
    static TransformHierarchyChangeDispatch& HierarchyDispatch() { return *TransformHierarchyChangeDispatch::Get(); }
};

struct HierarchyDeleter
{
    void operator()(TransformHierarchy* h) const { TransformHierarchy::Destroy(h); }
};
using HierarchyPtr = std::unique_ptr<TransformHierarchy, HierarchyDeleter>;

// A bare hierarchy of the given parents (parents[i] < i, parents[0] = -1), its chain in index order,
// which is pre-order when every subtree is contiguous; every node at identity with no watchers.
TransformHierarchy* MakeBareHierarchy(const std::vector<int32_t>& parents);
} // namespace transformtest
