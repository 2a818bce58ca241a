#pragma once

// The process-wide list of the added lights, in the order they were added, with the tracking of their
// transforms: one change system with interest in position, rotation and scale marks moved light
// transforms, and UpdateChangedTransforms applies all of them in one pass (at the latest once per
// frame). It also owns the set of shared falloff tables. The list is intrusive: linking and unlinking
// never allocate. Main thread only; the list must not change while it is walked.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Rendering/Lighting/Light.h"
#include "Runtime/Rendering/Lighting/LightFalloffTable.h"

#include <cstdint>

class LightManager
{
public:
    // The interest of the manager's change system: position, rotation and scale.
    static constexpr uint32_t kTransformInterest = 7;

    LightManager();
    ~LightManager();
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

    // Appends at the tail (a linked light moves there) and tracks the light's transform.
    void AddLight(Light& light);
    // Unlinks and stops tracking the transform, which drops a change still pending for it.
    void RemoveLight(Light& light);
    // False for a light that is not linked; else whether its transform has no change pending.
    bool IsTransformUnchanged(const Light& light) const;
    // Every light whose transform changed since the last call takes its new matrices; a game object's
    // first light stands for all of its lights.
    void UpdateChangedTransforms();
    // The linked lights of the type whose culling mask has the layer's bit, in list order.
    dynamic_array<Light*> GetLightsOfType(int32_t type, int32_t layer) const;
    // A new reference owned by the caller (see SharedFalloffSet::GetSharedFalloff).
    SharedFalloffData* GetSharedFalloff(const float (&values)[kFalloffTableValueCount])
    {
        return m_FalloffSet.GetSharedFalloff(values);
    }
    SharedFalloffSet& GetFalloffSet() { return m_FalloffSet; }

    // Calls f(Light&) for every linked light, in list order.
    template <typename F>
    void ForEachLight(F&& f) const
    {
        for (const LightListNode* node = m_Head.next; node != &m_Head; node = node->next)
            f(*node->owner);
    }
    uint32_t GetLightCount() const;

private:
    static void Unlink(LightListNode& node);

    LightListNode m_Head;
    SharedFalloffSet m_FalloffSet;
};

// Null before CreateLightManager and after DestroyLightManager.
LightManager* GetLightManager();
// The manager, its change system (handle -1 when the dispatch refuses one) and the falloff set lights
// resolve their tables in.
void CreateLightManager();
void DestroyLightManager();
int32_t GetLightManagerTransformSystem();

// The full transform update when the light's transform is not known to be current (an unlinked light
// always runs it).
void UpdateLightIfTransformChanged(Light& light);
