// The RectTransform class: its registration and hooks, what it does when awoken, deactivated and reset,
// the fitting to a sprite and the managed reapply call.

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/IScriptBridge.h"
#include "Runtime/Objects/Messages/BuiltinMessages.h"
#include "Runtime/Objects/Messages/MessageDispatchTable.h"
#include "Runtime/Objects/ModuleInterfaces/AnimationModuleInterface.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"
#include "Runtime/Objects/Registration/NonObjectTypes.h"
#include "Runtime/Serialization/TypeTrees/FieldRenameRegistry.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/RectTransformAnimationBinding.h"
#include "Runtime/Transform/RectTransformPlacement.h"
#include "Runtime/Transform/SpriteAccess.h"

#include <cmath>

TypeRecord RectTransform::s_Type;

namespace
{
// Awake modes whose updates send no message and skip the reapply call.
constexpr int32_t kQuietAwakeModes = 1 | 4 | 8;
constexpr int32_t kDeactivateRemovesRect = 1;

RectTransformAnimationBinding* s_Binding = nullptr;

// What SetParent asks of rect transforms; it calls only for objects of exactly this class.
class RectTransformPlacement final : public IRectTransformPlacement
{
public:
    void CapturePlacement(Transform& transform, Vector3f& worldPosition, Vector2f& size) override
    {
        static_cast<RectTransform&>(transform).CapturePlacement(worldPosition, size);
    }
    void RestorePlacement(Transform& transform, const Vector3f& worldPosition, const Vector2f& size,
                          bool sendMessages) override
    {
        static_cast<RectTransform&>(transform).RestorePlacement(worldPosition, size, sendMessages);
    }
};
RectTransformPlacement s_Placement;

void OnTransformChanged(Object* receiver, int32_t, MessageData& data)
{
    static_cast<RectTransform*>(receiver)->HandleTransformChanged(uint32_t(data.data));
}

bool SizeDeltaIsApproximately(const Vector2f& sizeDelta, const Vector2f& value)
{
    return RectTransformApproximatelyEqual(value.x, sizeDelta.x) &&
           RectTransformApproximatelyEqual(value.y, sizeDelta.y);
}
} // namespace

void RectTransform::RegisterClass()
{
    TypeRegistration registration =
        MakeCoreClassRegistrationOf<RectTransform>("RectTransform", CoreClassFactory::Default);
    registration.initializeClass = &RectTransform::InitializeClass;
    registration.cleanupClass = &RectTransform::CleanupClass;
    ClassRegistry::RegisterType(registration);
}

void RectTransform::InitializeClass()
{
    RegisterFieldRename("RectTransform", "m_Position", "m_AnchoredPosition");
    GetMessageDispatchTable().SetMessageCallback(s_Type, g_TransformChangedMessage, OnTransformChanged,
                                                 &NonObjectTypes::Int);
    InterfaceSlot<IRectTransformPlacement>::Set(&s_Placement);
    AnimationModuleInterface* animation = GetAnimationModuleInterface();
    if (animation == nullptr)
        return;
    // A second initialisation without clean-up registers the binding it made before.
    if (s_Binding == nullptr)
        s_Binding = VELTO_NEW(RectTransformAnimationBinding, kLabelAnimation)();
    if (s_Binding != nullptr)
        animation->RegisterPropertyBinding(s_Type, kRectTransformBindingCustomType, s_Binding);
}

void RectTransform::CleanupClass()
{
    VELTO_DELETE(s_Binding, kLabelAnimation);
    s_Binding = nullptr;
    if (InterfaceSlot<IRectTransformPlacement>::Get() == &s_Placement)
        InterfaceSlot<IRectTransformPlacement>::Set(nullptr);
}

// ---- Object's and Component's operations ----

void RectTransform::AwakeAfterLoad(int32_t mode)
{
    Transform::AwakeAfterLoad(mode);
    const bool send = (mode & kQuietAwakeModes) == 0;
    UpdateRecursive(send);
    m_PositionPending = false;
    if (send)
        SendReapplyDrivenProperties();
}

void RectTransform::Deactivate(int32_t mode)
{
    if (mode == kDeactivateRemovesRect)
    {
        MessageData none;
        BroadcastMessage(g_RectTransformRemovedMessage, none);
    }
    SendReapplyDrivenProperties();
}

void RectTransform::SetLayoutDefaultsKeepingPosition()
{
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_SizeDelta = Vector2f(100.0f, 100.0f);
    m_Pivot = Vector2f(0.5f, 0.5f);
    m_RectDirty = true;
}

void RectTransform::Reset()
{
    Transform::Reset();
    SetLayoutDefaultsKeepingPosition();
    m_AnchoredPosition = Vector2f(0.0f, 0.0f);
}

void RectTransform::ResetLayout()
{
    Transform::ResetLayout();
    SetLayoutDefaultsKeepingPosition();
    ResetWithUserCallback();
}

void RectTransform::FitToSprite()
{
    GameObject* gameObject = GetGameObjectPtr();
    const TypeRecord* rendererType = GetCoreClassType("SpriteRenderer");
    if (gameObject == nullptr || rendererType == nullptr)
        return;
    Component* renderer = gameObject->FindComponentByType(*rendererType);
    if (renderer == nullptr)
        return;

    ISpriteAccess* sprites = InterfaceSlot<ISpriteAccess>::Get();
    const InstanceID spriteID = sprites != nullptr ? sprites->GetRendererSprite(*renderer) : 0;
    Object* sprite = spriteID != 0 ? InstanceIdToObjectWithLoad(spriteID) : nullptr;
    const TypeRecord* spriteType = GetCoreClassType("Sprite");
    SpriteFitData data;
    const bool readable = sprite != nullptr && spriteType != nullptr && sprite->IsDerivedFrom(*spriteType) &&
                          sprites->GetSpriteFitData(*sprite, data);
    if (!readable)
    {
        if (!SizeDeltaIsApproximately(m_SizeDelta, Vector2f(1.0f, 1.0f)))
        {
            m_SizeDelta = Vector2f(1.0f, 1.0f);
            UpdateRecursive(true);
        }
        return;
    }
    // Zero or an infinity would give an infinite or NaN size and lay out everything below as NaN.
    if (!std::isfinite(data.pixelsToUnits) || !(data.pixelsToUnits > 0.0f))
        return;

    const Vector2f size(data.rect.width / data.pixelsToUnits, data.rect.height / data.pixelsToUnits);
    if (!SizeDeltaIsApproximately(m_SizeDelta, size))
    {
        m_SizeDelta = size;
        UpdateRecursive(true);
    }
    if (size.x == 0.0f || size.y == 0.0f)
        return;
    const Vector3f& c = data.bounds.m_Center;
    const Vector3f& e = data.bounds.m_Extent;
    // The sprite's lower-left corner as a fraction of its size, negated.
    const Vector2f pivot((e.x - c.x) / size.x, (e.y - c.y) / size.y);
    if (!RectTransformApproximatelyEqual(pivot.x, m_Pivot.x) || !RectTransformApproximatelyEqual(pivot.y, m_Pivot.y))
    {
        m_Pivot = pivot;
        UpdateRecursive(true);
    }
}

void RectTransform::SendReapplyDrivenProperties()
{
    if (!HasManagerInTable(kMonoManagerSlot))
        return;
    IScriptBridge* bridge = GetScriptBridge();
    if (bridge == nullptr)
        return;
    const ManagedMethodReference method = bridge->GetCachedManagedMethod("RectTransform.SendReapplyDrivenProperties");
    if (method.method == nullptr)
        return;
    void* arguments[] = {bridge->GetOrCreateManagedWrapper(this)};
    void* exception = nullptr;
    bridge->InvokeManagedMethod(method, nullptr, arguments, &exception);
    if (exception != nullptr)
        bridge->LogManagedException(exception, this, "");
}
