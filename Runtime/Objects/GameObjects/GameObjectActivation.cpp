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
constexpr uint32_t kPassBecameActive = 1;
constexpr uint32_t kPassChanged = 2;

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

void GameObject::RunActivationPass(int32_t deactivateMode, AwakeQueue& queue)
{
    auto enter = [](GameObject& gameObject, uint32_t& data)
    {
        if (gameObject.IsActivating())
        {
            LogMessage("GameObject is already being activated or deactivated.", 0, "", 0, kLogModeError,
                       gameObject.GetInstanceID());
            return false;
        }
        uint8_t old = gameObject.m_IsActiveCached;
        gameObject.m_IsActiveCached = kActiveNotComputed;
        bool active = gameObject.RecomputeActiveInHierarchy();
        bool changed = old == kActiveNotComputed || (old != 0) != active;
        // The being-destroyed bit outlives the pass, so that activation stays refused.
        uint32_t keep = gameObject.m_ActivationState & kBeingDestroyed;
        gameObject.m_ActivationState = keep | (active ? kActivatingChildren : kDeactivatingChildren);
        data = (active ? kPassBecameActive : 0) | (changed ? kPassChanged : 0);
        return true;
    };
    auto leave = [deactivateMode, &queue](GameObject& gameObject, uint32_t data)
    {
        uint32_t keep = gameObject.m_ActivationState & kBeingDestroyed;
        if ((data & kPassChanged) != 0)
        {
            dynamic_array<ComponentPair>& components = gameObject.m_Component;
            if ((data & kPassBecameActive) != 0)
            {
                gameObject.m_ActivationState = keep | kActivatingComponents;
                for (uint32_t i = 0; i < components.size(); ++i)
                {
                    if (Component* component = components[i].component)
                    {
                        component->SetGameObjectInternal(&gameObject);
                        queue.Add(*component);
                    }
                }
                gameObject.LinkIntoActiveList();
            }
            else
            {
                gameObject.m_ActivationState = keep | kDeactivatingComponents;
                // A component may remove others while it deactivates: the count is read every step.
                for (uint32_t i = 0; i < components.size(); ++i)
                {
                    if (Component* component = components[i].component)
                        component->Deactivate(deactivateMode);
                }
                gameObject.m_ActiveListNode.Unlink();
            }
        }
        gameObject.m_ActivationState = keep;
    };
    WalkGameObjectSubtree(*this, enter, leave);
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
