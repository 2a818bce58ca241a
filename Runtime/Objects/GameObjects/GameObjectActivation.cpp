// Active in the hierarchy: the cached state and the activation pass that runs whenever it may have
// changed. The pass walks the affected subtree with an explicit stack (a loaded chain can be deeper
// than the call stack), settles each object's state before its children, then queues or deactivates
// the components of each object once all of its descendants are done.

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/GameObjectSubtreeWalk.h"
#include "Runtime/Objects/GameObjects/TransformBase.h"
#include "Runtime/Serialization/ObjectStore/AwakeQueue.h"

namespace
{
GameObject* ParentGameObject(const GameObject& gameObject)
{
    TransformBase* transform = gameObject.GetTransform();
    if (transform == nullptr || transform->GetParent() == nullptr)
        return nullptr;
    return transform->GetParent()->GetGameObjectPtr();
}
} // namespace

bool GameObject::RecomputeActiveInHierarchy() const
{
    // Up the chain of objects whose state is not known yet, each storing its own flag; the answer
    // comes from the first object that is inactive itself, has no parent, or has a known state.
    const GameObject* stop = this;
    bool answer;
    for (;;)
    {
        bool own = stop->m_IsActive && !stop->IsPersistent();
        stop->m_IsActiveCached = own ? 1 : 0;
        const GameObject* parent = own ? ParentGameObject(*stop) : nullptr;
        if (parent == nullptr)
        {
            answer = own;
            break;
        }
        if (parent->m_IsActiveCached != kActiveNotComputed)
        {
            answer = parent->m_IsActiveCached != 0;
            stop = parent;
            break;
        }
        stop = parent;
    }
    // Every object below the stop is active itself, so it takes the answer.
    for (const GameObject* gameObject = this; gameObject != stop; gameObject = ParentGameObject(*gameObject))
        gameObject->m_IsActiveCached = answer ? 1 : 0;
    return answer;
}

bool GameObject::IsSelfAndAncestorsActive() const
{
    for (const GameObject* gameObject = this; gameObject != nullptr; gameObject = ParentGameObject(*gameObject))
    {
        if (!gameObject->m_IsActive)
            return false;
    }
    return true;
}

namespace
{
struct PassFrame
{
    GameObject* gameObject;
    // Taken once per object; taken again only after some object was deleted.
    TransformBase* transform;
    uint32_t nextChild;
    bool active;
    bool changed;
};
} // namespace

bool GameObject::EnterActivationPass(const GameObject* parent, const TransformBase* parentTransform,
                                     TransformBase* transform, bool& active, bool& changed)
{
    if (IsActivating())
    {
        LogMessage("GameObject is already being activated or deactivated.", 0, "", 0, kLogModeError, GetInstanceID());
        return false;
    }
    uint8_t old = m_IsActiveCached;
    // A child reached through its own Transform under the parent's: the parent's state is settled, so
    // the recompute reduces to this test.
    if (parent != nullptr && transform != nullptr && transform->GetParent() == parentTransform &&
        parent->m_IsActiveCached != kActiveNotComputed)
    {
        bool own = m_IsActive && !IsPersistent();
        active = own && parent->m_IsActiveCached != 0;
        m_IsActiveCached = active ? 1 : 0;
    }
    else
    {
        m_IsActiveCached = kActiveNotComputed;
        active = RecomputeActiveInHierarchy();
    }
    changed = old == kActiveNotComputed || (old != 0) != active;
    // The being-destroyed bit outlives the pass, so that activation stays refused.
    m_ActivationState = (m_ActivationState & kBeingDestroyed) | (active ? kActivatingChildren : kDeactivatingChildren);
    return true;
}

void GameObject::LeaveActivationPass(bool active, bool changed, int32_t deactivateMode, AwakeQueue& queue)
{
    uint32_t keep = m_ActivationState & kBeingDestroyed;
    if (changed && active)
    {
        m_ActivationState = keep | kActivatingComponents;
        for (uint32_t i = 0; i < m_Component.size(); ++i)
        {
            if (Component* component = m_Component[i].component)
            {
                component->SetGameObjectInternal(this);
                queue.Add(*component);
            }
        }
        LinkIntoActiveList();
    }
    else if (changed)
    {
        m_ActivationState = keep | kDeactivatingComponents;
        // A component may remove others while it deactivates: the count is read every step.
        for (uint32_t i = 0; i < m_Component.size(); ++i)
        {
            if (Component* component = m_Component[i].component)
                component->Deactivate(deactivateMode);
        }
        m_ActiveListNode.Unlink();
    }
    m_ActivationState = keep;
}

void GameObject::RunActivationPass(int32_t deactivateMode, AwakeQueue& queue)
{
    const TypeRecord& transformType = GetTransformTypeRecord();
    auto transformOf = [&transformType](const GameObject& gameObject)
    { return static_cast<TransformBase*>(gameObject.FindComponentByType(transformType)); };
    PassFrame root{this, transformOf(*this), 0, false, false};
    if (!EnterActivationPass(nullptr, nullptr, root.transform, root.active, root.changed))
        return;
    // Most hierarchies are shallow: the first levels need no allocation.
    constexpr uint32_t kInlineDepth = 32;
    PassFrame inlineFrames[kInlineDepth];
    dynamic_array<PassFrame> stack(kLabelTempAlloc);
    stack.assign_external(inlineFrames, kInlineDepth);
    stack.resize_uninitialized(0);
    stack.push_back(root);
    uint32_t deletions = GetObjectDeletionCount();
    while (!stack.empty())
    {
        PassFrame& frame = stack.back();
        if (GetObjectDeletionCount() != deletions)
        {
            deletions = GetObjectDeletionCount();
            for (PassFrame& open : stack)
                open.transform = transformOf(*open.gameObject);
        }
        // The children are counted anew before every step.
        TransformBase* transform = frame.transform;
        if (transform != nullptr && frame.nextChild < transform->GetChildCount())
        {
            TransformBase* child = transform->GetChild(frame.nextChild++);
            GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr;
            if (childObject == nullptr)
                continue;
            PassFrame next{childObject, transformOf(*childObject), 0, false, false};
            if (childObject->EnterActivationPass(frame.gameObject, transform, next.transform, next.active,
                                                 next.changed))
                stack.push_back(next);
            continue;
        }
        PassFrame done = frame;
        stack.pop_back();
        done.gameObject->LeaveActivationPass(done.active, done.changed, deactivateMode, queue);
    }
}

void GameObject::RunPassAndAwake(int32_t deactivateMode)
{
    AwakeQueue queue(kLabelTempAlloc);
    RunActivationPass(deactivateMode, queue);
    queue.AwakeAll(kActivateHierarchy, false);
}

void GameObject::ApplyActivationRecursively(AwakeQueue& queue)
{
    RunActivationPass(0, queue);
}

void GameObject::ApplyDeactivationRecursively(int32_t deactivateMode, AwakeQueue& queue)
{
    RunActivationPass(deactivateMode, queue);
}

void GameObject::ActivateAwakeRecursively(int32_t deactivateMode)
{
    RunPassAndAwake(deactivateMode);
}

void GameObject::Activate()
{
    if (IsActive())
        return;
    if (IsBeingDestroyed())
    {
        LogMessage("GameObjects can not be made active when they are being destroyed.", 0, "", 0, kLogModeError,
                   GetInstanceID());
        return;
    }
    m_IsActive = true;
    RunPassAndAwake(0);
}

void GameObject::Deactivate(int32_t deactivateMode)
{
    if (!IsActive())
    {
        m_IsActive = false;
        return;
    }
    m_IsActive = false;
    RunPassAndAwake(deactivateMode);
}

void GameObject::SetActive(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(0);
}

void GameObject::SetActiveFlagRecursively(bool active)
{
    WalkGameObjectSubtree(
        *this, [](GameObject&, uint32_t&) { return true; },
        [active](GameObject& gameObject, uint32_t) { gameObject.m_IsActive = active; });
}

void GameObject::SetActiveRecursively(bool active)
{
    SetActiveFlagRecursively(active);
    RunPassAndAwake(0);
}

void GameObject::UpdateActiveAfterParentChange()
{
    // Never asked: nothing can have seen the old state, and the first question computes the new one.
    if (m_IsActiveCached == kActiveNotComputed)
        return;
    RunPassAndAwake(0);
}

bool GameObject::DeactivateRootTemporarily(TransformBase& transform)
{
    GameObject* root = transform.GetRoot()->GetGameObjectPtr();
    if (root == nullptr || !root->IsActive())
        return false;
    root->m_IsActive = false;
    root->RunPassAndAwake(0);
    return true;
}

void GameObject::RestoreRootActivation(TransformBase& transform, bool wasActive)
{
    if (!wasActive)
        return;
    if (GameObject* root = transform.GetRoot()->GetGameObjectPtr())
        root->Activate();
}
