#pragma once

// RectTransform: a transform with a rectangle laid out inside its parent's rectangle. Two anchors (in
// fractions of the parent rect), a pivot (in fractions of the own rect), the size beyond the anchors'
// span and the pivot's offset from the anchors decide the rect and the local x and y; the local z stays
// free. The rect is computed lazily and cached; a change propagates down the rect-transform children
// whose rects change and sends "OnRectTransformDimensionsChange" to each game object whose rect changed.
// Moves made through the ordinary Transform setters become changes of the anchored position.
//
// Layout code sets the five layout fields through SetLayoutValue (or stores them and calls UpdateRect);
// getters read the fields, the rect through GetRect. Main thread only.

#include "Runtime/Math/Geometry/Rectf.h"
#include "Runtime/Math/Vector/Vector2f.h"
#include "Runtime/Math/Vector/Vector3f.h"
#include "Runtime/Transform/Transform.h"

#include <cstdint>

// Result bits of UpdateRectAndPosition.
enum RectTransformUpdateBits : uint32_t
{
    kRectLocalPositionChanged = 1,
    kRectChanged = 2,
};

// The five layout fields, for SetLayoutValue.
enum class RectTransformField : uint8_t
{
    AnchorMin,
    AnchorMax,
    AnchoredPosition,
    SizeDelta,
    Pivot,
};

// Equal when the sign bits agree and the bit patterns, read as magnitudes, are at most 10 apart; with
// different sign bits only when the values compare equal (+0 and -0).
bool RectTransformApproximatelyEqual(float a, float b);

class RectTransform : public Transform
{
public:
    RectTransform(MemoryLabel label, CreationMode mode);
    ~RectTransform() override = default;

    static TypeRecord s_Type;
    const TypeRecord* GetType() const override { return &s_Type; }
    // The class in its row: factory, size, the class-initialise and clean-up hooks.
    static void RegisterClass();

    // ---- Layout ----
    // The cached rect, relative to the pivot; a dirty one is brought up to date first, without messages.
    const Rectf& GetRect()
    {
        if (m_RectDirty)
            UpdateRecursive(false);
        return m_Rect;
    }
    bool IsRectDirty() const { return m_RectDirty; }
    void SetRectDirty() { m_RectDirty = true; }
    // The layout in the parent's rect space; a parent that is not a rect transform counts as a rect of
    // zero size at its origin.
    Rectf GetRectInParentSpace();
    Vector2f GetPivotPositionInParent();
    Rectf GetRectRelativeToPivot();
    // The pivot position in the parent and the current local z.
    Vector3f GetLocalPositionFromRect();
    // Puts the local x and y on the pivot and caches the rect; RectTransformUpdateBits of what changed
    // (exact comparisons). Clears the dirty flag; sends nothing.
    uint32_t UpdateRectAndPosition();
    // Updates this rect transform and, when its rect changed, its rect-transform children; with send, a
    // moved pivot reports the change (0x101) and a changed rect sends "OnRectTransformDimensionsChange"
    // after the children.
    void UpdateRecursive(bool send);
    // As UpdateRecursive; with a given rect, that rect is cached as it is (the local position stays) and
    // counts as a change only when it differs from the cached one.
    void UpdateRect(bool send, const Rectf* given);
    // Stores the value when a component differs (approximately) from the field, then updates with
    // messages. A caller's setter of one layout field.
    void SetLayoutValue(RectTransformField field, const Vector2f& value);

    // The receiver of "OnTransformChanged" for this class: a new parent updates the layout, a move made
    // by anything but the layout itself shifts the anchored position.
    void HandleTransformChanged(uint32_t changes);

    // The next reported move first puts the local position back on the pivot; set by the code that
    // moves rect transforms behind the layout's back.
    void SetPositionPending(bool pending) { m_PositionPending = pending; }
    bool IsPositionPending() const { return m_PositionPending; }

    // ---- Placement across a change of parent (SetParent keeps world placement) ----
    // World position and the rect's width and height; a dirty rect is updated first, without messages.
    void CapturePlacement(Vector3f& worldPosition, Vector2f& size);
    // The size delta and the anchored position absorb what the new parent changed.
    void RestorePlacement(const Vector3f& worldPosition, const Vector2f& size, bool send);

    // ---- Corners ----
    // Lower left, upper left, upper right, lower right of the rect (brought up to date without messages).
    void GetLocalCorners(Vector3f corners[4]);
    void GetWorldCorners(Vector3f corners[4]);

    // Stores the anchored position without any update (one transform component replacing another).
    void SetAnchoredPositionRaw(const Vector2f& position) { m_AnchoredPosition = position; }
    void SetAnchoredPosition(const Vector2f& position) override { SetAnchoredPositionRaw(position); }

    // Driven properties are not kept: these calls exist for layout code and have no effect.
    Object* GetDrivenByObject() const { return nullptr; }
    void SetDrivenByObject(Object*) {}
    uint32_t GetDrivenProperties() const { return 0; }
    void SetDrivenProperties(uint32_t) {}

    // ---- Object's and Component's operations ----
    // Transform's awake, then the layout: with messages and the reapply call unless the mode has one
    // of the bits 1, 4 and 8. Clears the position-pending flag.
    void AwakeAfterLoad(int32_t mode) override;
    // Mode 1 broadcasts "OnRectTransformRemoved" to the subtree; every deactivation calls the reapply
    // method.
    void Deactivate(int32_t mode) override;
    // Transform's reset and the layout defaults; the cached rect stays, marked dirty.
    void Reset() override;
    // The layout defaults apart from the anchored position, then ResetWithUserCallback.
    void ResetLayout() override;
    void ResetWithUserCallback() override { FitToSprite(); }
    // Sizes the rect (and places the pivot) after the sprite of the game object's sprite renderer; a
    // renderer without a usable sprite gives the size (1, 1). A sprite whose pixels per unit is not
    // finite and positive changes nothing.
    void FitToSprite();
    // Lets scripts re-apply the layout they drive: the managed "SendReapplyDrivenProperties" with this
    // object's wrapper, only while the scripting runtime's manager exists.
    void SendReapplyDrivenProperties();

    // ---- Class hooks ----
    // The "m_Position" rename, the "OnTransformChanged" receiver, the placement for SetParent and, when
    // the animation module is present, the local-z binding.
    static void InitializeClass();
    // Frees the binding; the animation module must not use it after this (its registration stays).
    static void CleanupClass();

    // ---- Serialized form ----
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS

    // ---- Layout fields ----
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;

private:
    void SetLayoutDefaultsKeepingPosition();
    void UpdateChildrenAndNotify(bool send);
    Vector3f CurrentLocalPosition() const;
    void StoreLocalPosition(const Vector3f& position);

    Rectf m_Rect;
    bool m_PositionPending = false;
    bool m_RectDirty = true;
};

// The object as a rect transform when its class is RectTransform or derived from it; null otherwise.
inline RectTransform* AsRectTransform(Object* object)
{
    if (object == nullptr || !object->IsDerivedFrom(RectTransform::s_Type))
        return nullptr;
    return static_cast<RectTransform*>(object);
}
