#pragma once

// A depth-first walk over a game object and the game objects of its Transform's descendants, with an
// explicit stack: loaded hierarchies can be far deeper than the call stack allows. enter(object, data)
// runs on the way down and answers whether to visit the subtree; leave(object, data) runs once all of
// its children are done, with the data enter stored. Children are taken in order, their count read
// anew before each step, so the callbacks may change the tree of objects that are already left.
// Children without a game object are passed over.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/TransformBase.h"

#include <cstdint>

template <class Enter, class Leave>
void WalkGameObjectSubtree(GameObject& root, Enter enter, Leave leave)
{
    struct Frame
    {
        GameObject* gameObject;
        uint32_t nextChild;
        uint32_t data;
    };
    uint32_t rootData = 0;
    if (!enter(root, rootData))
        return;
    // Most hierarchies are shallow: the first levels need no allocation.
    constexpr uint32_t kInlineDepth = 32;
    Frame inlineFrames[kInlineDepth];
    dynamic_array<Frame> stack(kLabelTempAlloc);
    stack.assign_external(inlineFrames, kInlineDepth);
    stack.resize_uninitialized(0);
    stack.push_back(Frame{&root, 0, rootData});
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        GameObject* gameObject = frame.gameObject;
        TransformBase* transform = gameObject->GetTransform();
        if (transform != nullptr && frame.nextChild < transform->GetChildCount())
        {
            TransformBase* child = transform->GetChild(frame.nextChild++);
            GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr;
            uint32_t data = 0;
            if (childObject != nullptr && enter(*childObject, data))
                stack.push_back(Frame{childObject, 0, data});
            continue;
        }
        uint32_t data = frame.data;
        stack.pop_back();
        leave(*gameObject, data);
    }
}
