#pragma once

// Light: the component that makes a game object a spot, directional, point or area light. Its settings
// live in a counted LightRenderData record that render work shares instead of copying; the light never
// writes a record someone else holds, it clones it first (copy on write), so a frame being culled or
// drawn keeps its snapshot. While enabled on an active game object the light is "added": linked into
// the light manager, its transform tracked, its halo entry and flare slot kept. Main thread only; the
// record's count is the one value other threads change.

#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Rendering/Lighting/LightRenderData.h"

#include <cstdint>

class Light;
class Transform;

// The light manager's intrusive list link; previous is non-null exactly while the light is linked.
struct LightListNode
{
    LightListNode* previous = nullptr;
    LightListNode* next = nullptr;
    Light* owner = nullptr;
};

class Light : public Behaviour
{
public:
    // Ignore-layer mask of the flare entries.
    static constexpr uint32_t kFlareIgnoreLayers = 6;

    Light(MemoryLabel label, CreationMode mode);
    ~Light() override;

    static TypeRecord s_Type;
    const TypeRecord* GetType() const override { return &s_Type; }
    static void RegisterClass();
    // The renames of two stored field names.
    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void CheckConsistency() override;
    // Behaviour's awake, the owner id, the transform (unless bit 0 of the mode is set), a refresh.
    void AwakeAfterLoad(int32_t mode) override;
    void CleanupBeforeDelete() override;
    void AddToUpdateLists() override;
    void RemoveFromUpdateLists() override;

    // Reads go to the record whoever else holds it.
    const LightRenderData& GetRenderData() const { return *m_RenderData; }
    // The record, cloned first when anyone else holds it.
    LightRenderData& GetWritableRenderData();
    void UnshareRenderData();

    // Stored unchanged; an area light (3) is baked (lightmapping 2). Then a refresh.
    void SetType(int32_t type);
    void SetColor(const ColorRGBA& color);
    // Negative becomes 0.
    void SetIntensity(float intensity);
    // Nothing when the texture is the current cookie (null included); else stored, checked, refreshed.
    void SetCookie(Object* texture);
    void SetFlare(Object* flare);
    void SetShadowType(int32_t type);
    void SetAlreadyLightmapped(bool lightmapped);
    // False with an error for a null buffer or an event outside the light's six; nothing is added then.
    bool AddCommandBuffer(int32_t event, CountedCommandBuffer* buffer, uint32_t mask);

    InstanceID GetFlare() const { return m_Flare; }
    int32_t GetHaloHandle() const { return m_HaloHandle; }
    int32_t GetFlareHandle() const { return m_FlareHandle; }

    // Everything derived from the settings, then the halo and the flare.
    void RefreshRenderState();
    void UpdateHalo();
    void UpdateFlare();
    // The transform's matrices into the record and the derived values; halo and flare follow the
    // transform themselves.
    void UpdateTransform();

    LightListNode& GetListNode() { return m_ListNode; }
    const LightListNode& GetListNode() const { return m_ListNode; }
    bool IsLinked() const { return m_ListNode.previous != nullptr; }
    // The game object's Transform, or null.
    Transform* GetLightTransform() const;

private:
    bool IsAddedState();

    LightListNode m_ListNode;
    LightRenderData* m_RenderData = nullptr;
    InstanceID m_Flare = 0;
    int32_t m_HaloHandle = 0;
    int32_t m_FlareHandle = -1;
};

// Light::RefreshRenderState on every live light.
void RefreshAllLights();
