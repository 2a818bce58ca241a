// The repair of a game object's component list after its data was read.

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/TransformBase.h"
#include "Runtime/Objects/Object.h"

#include <algorithm>

namespace
{
// A component that names another game object as its owner keeps it, hidden from this one's list.
constexpr uint32_t kForeignComponentHideFlags = 61;

void LogRepair(const char* text, InstanceID context)
{
    LogMessage(text, 0, "", 0, kLogModeError, context);
}

InstanceID IdOf(const Component* component)
{
    return component != nullptr ? component->GetInstanceID() : 0;
}

const char* ClassNameOfTypeIndex(int32_t typeIndex)
{
    const TypeRecord* type = typeIndex >= 0 && uint32_t(typeIndex) < GetRuntimeTypeCount()
                                 ? GetTypeByRuntimeTypeIndex(uint32_t(typeIndex))
                                 : nullptr;
    return type != nullptr ? type->name : "";
}

} // namespace

void GameObject::RemovePairPlainly(uint32_t index)
{
    for (uint32_t i = index + 1; i < m_Component.size(); ++i)
        m_Component[i - 1] = m_Component[i];
    m_Component.pop_back();
}

void GameObject::CheckConsistency()
{
    const InstanceID self = GetInstanceID();

    // The ids in list order, kept in step with the list by the first two steps; on the stack for the
    // lists of ordinary objects.
    constexpr uint32_t kStackIds = 32;
    InstanceID stackIds[kStackIds];
    struct HeapIds
    {
        InstanceID* data = nullptr;
        ~HeapIds() { FreeWithLabel(data, kLabelTempAlloc); }
    } heapIds;
    InstanceID* ids = stackIds;
    if (m_Component.size() > kStackIds)
    {
        heapIds.data = static_cast<InstanceID*>(
            MallocWithLabel(m_Component.size() * sizeof(InstanceID), alignof(InstanceID), kLabelTempAlloc));
        if (heapIds.data == nullptr)
            return;
        ids = heapIds.data;
    }
    // Components made together have nearby ids, so a sound list rarely sets one bit of this filter twice
    // and skips the pairwise comparison of the first step.
    uint32_t seen[8] = {};
    bool maybeRepeated = false;
    uint32_t count = m_Component.size();
    for (uint32_t i = 0; i < count; ++i)
    {
        ids[i] = IdOf(m_Component[i].component);
        const uint32_t bit = (uint32_t(ids[i]) >> 1) & 255u;
        maybeRepeated |= ((seen[bit >> 5] >> (bit & 31u)) & 1u) != 0;
        seen[bit >> 5] |= 1u << (bit & 31u);
    }
    auto removeAt = [&](uint32_t index)
    {
        RemovePairPlainly(index);
        --count;
        for (uint32_t k = index; k < count; ++k)
            ids[k] = ids[k + 1];
    };

    // Repeated entries: an absent component counts as id 0.
    for (uint32_t i = 0; maybeRepeated && i < count; ++i)
    {
        for (uint32_t j = i + 1; j < count;)
        {
            if (ids[j] != ids[i])
            {
                ++j;
                continue;
            }
            EngineString text =
                FormatString("Object %s (named '%s') has multiple entries of the same %s component. "
                             "Removing it!",
                             GetType()->name, GetName(), ClassNameOfTypeIndex(m_Component[i].typeIndex));
            LogRepair(text.c_str(), self);
            removeAt(j);
        }
    }

    // Components that did not load.
    for (uint32_t i = 0; i < count;)
    {
        if (ids[i] != 0 && IsObjectAvailable(ids[i]))
        {
            ++i;
            continue;
        }
        LogRepair("Component could not be loaded when loading game object. Cleaning up!", self);
        removeAt(i);
    }

    // Type indices and owner references, pair by pair; the Transforms of the pairs that stay are counted
    // so that a sound list skips the Transform step.
    const TypeRecord& transformType = GetTransformTypeRecord();
    uint32_t transforms = 0;
    bool transformsAtFront = true;
    for (uint32_t i = 0; i < m_Component.size();)
    {
        Component* component = m_Component[i].component;
        // The index the object keeps of its own class.
        m_Component[i].typeIndex = int32_t(component->GetCachedTypeIndex());
        GameObject* owner = component->GetGameObjectPtr();
        if (owner == this)
        {
            if (component->IsDerivedFrom(transformType))
            {
                ++transforms;
                transformsAtFront &= i == 0;
            }
            ++i;
            continue;
        }
        const char* className = component->GetType()->name;
        if (owner == nullptr)
        {
            component->SetGameObjectInternal(this);
            EngineString text = FormatString("Component (%s) has a broken GameObject reference. Fixing!", className);
            LogRepair(text.c_str(), self);
            continue;
        }
        EngineString text = FormatString("Failed to load component (%s)! Removing it!", className);
        LogRepair(text.c_str(), self);
        component->SetHideFlags(kForeignComponentHideFlags);
        RemovePairPlainly(i);
    }

    if (transforms == 1 && transformsAtFront)
        return;
    switch (RepairTransforms(false))
    {
    case TransformRepair::kRefusedPersistent:
        LogRepair("Prefab has multiple Transform components! Removing them automatically would not be safe.", self);
        return;
    case TransformRepair::kMerged:
        LogRepair("GameObject has multiple Transform components! Merged into single one.", self);
        return;
    default:
        return;
    }
}

bool GameObject::EnsureUniqueTransform(bool allowPersistent)
{
    return RepairTransforms(allowPersistent) == TransformRepair::kSingle;
}

GameObject::TransformRepair GameObject::RepairTransforms(bool allowPersistent)
{
    const InstanceID self = GetInstanceID();
    const TypeRecord& transformType = GetTransformTypeRecord();
    const TypeRecord* rectTransformType = &GetRectTransformTypeRecord();
    TransformBase* kept = nullptr;
    uint32_t keptIndex = 0;
    uint32_t count = 0;
    bool crossClassMerged = false;
    bool merged = false;
    for (uint32_t i = 0; i < m_Component.size();)
    {
        Component* component = m_Component[i].component;
        if (component == nullptr || !component->IsDerivedFrom(transformType))
        {
            ++i;
            continue;
        }
        ++count;
        TransformBase* further = static_cast<TransformBase*>(component);
        if (kept == nullptr)
        {
            kept = further;
            keptIndex = i;
            ++i;
            continue;
        }
        if (IsPersistent() && !allowPersistent)
            return TransformRepair::kRefusedPersistent;

        TransformBase* removed = further;
        TransformBase* survivor = kept;
        bool copyPose = false;
        if (!crossClassMerged && further->GetType() != kept->GetType())
        {
            // A plain Transform gives way to the more specific class, taking its pose along.
            if (kept->GetType() != rectTransformType)
            {
                removed = kept;
                survivor = further;
            }
            copyPose = true;
            crossClassMerged = true;
        }

        // Deactivation and reactivation run script code, which may destroy anything: go by ids.
        const InstanceID removedID = removed->GetInstanceID();
        const InstanceID survivorID = survivor->GetInstanceID();
        const bool wasActive = DeactivateRootTemporarily(*removed);
        if (InstanceIDToObject(self) != this)
            return TransformRepair::kDestroyed;
        removed = static_cast<TransformBase*>(InstanceIDToObject(removedID));
        survivor = static_cast<TransformBase*>(InstanceIDToObject(survivorID));
        if (removed != nullptr && survivor != nullptr)
        {
            TransferTransformHierarchy(*removed, *survivor, copyPose);
            const int32_t removedIndex = GetComponentIndex(removed);
            if (removedIndex >= 0)
                RemoveComponentAtIndex(uint32_t(removedIndex));
            DeleteObjectNow(removed);
        }
        if (survivor != nullptr)
            RestoreRootActivation(*survivor, wasActive);
        if (InstanceIDToObject(self) != this)
            return TransformRepair::kDestroyed;
        merged = true;

        const int32_t survivorIndex = survivor != nullptr ? GetComponentIndex(survivor) : -1;
        if (survivorIndex < 0)
        {
            // Script code took the survivor away: scan the list as it now stands.
            kept = nullptr;
            keptIndex = 0;
            i = 0;
            count = 0;
            continue;
        }
        kept = survivor;
        keptIndex = uint32_t(survivorIndex);
        // The pair after the one removed now sits at i.
        i = std::min<uint32_t>(i, m_Component.size());
    }

    const bool added = kept == nullptr;
    if (added)
    {
        LogRepair("Transform component could not be found on game object. Adding one!", self);
        keptIndex = AddComponentUnchecked(GetTransformTypeRecord()) != nullptr ? m_Component.size() - 1 : 0;
    }
    if (keptIndex != 0 && keptIndex < m_Component.size())
    {
        const ComponentPair moved = m_Component[keptIndex];
        for (uint32_t i = keptIndex; i > 0; --i)
            m_Component[i] = m_Component[i - 1];
        m_Component[0] = moved;
    }
    if (merged)
        return TransformRepair::kMerged;
    return added ? TransformRepair::kAdded : TransformRepair::kSingle;
}
