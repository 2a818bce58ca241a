// The layout of a rect transform: the rect in the parent's rect space, the cached rect with its dirty
// flag, the propagation of changes to child rect transforms, the reaction to ordinary moves, the
// placement kept across a change of parent and the corners.

#include "Runtime/Transform/RectTransform.h"

#include "Runtime/Math/Matrix/Matrix4x4f.h"
#include "Runtime/Objects/Messages/BuiltinMessages.h"

#include <cstring>

namespace
{
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

bool AnyComponentDiffers(const Rectf& a, const Rectf& b)
{
    // Written as negations so that NaN always counts as a change.
    return !(a.x == b.x) || !(a.y == b.y) || !(a.width == b.width) || !(a.height == b.height);
}
} // namespace

bool RectTransformApproximatelyEqual(float a, float b)
{
    const uint32_t ia = FloatBits(a);
    const uint32_t ib = FloatBits(b);
    if ((ia ^ ib) & 0x80000000u)
        return a == b;
    const uint32_t ma = ia & 0x7FFFFFFFu;
    const uint32_t mb = ib & 0x7FFFFFFFu;
    return (ma > mb ? ma - mb : mb - ma) <= 10;
}

RectTransform::RectTransform(MemoryLabel label, CreationMode mode)
    : Transform(label, mode), m_AnchorMin(0.5f, 0.5f), m_AnchorMax(0.5f, 0.5f), m_AnchoredPosition(0.0f, 0.0f),
      m_SizeDelta(100.0f, 100.0f), m_Pivot(0.5f, 0.5f), m_Rect(0.0f, 0.0f, 0.0f, 0.0f)
{
}

// ---- Layout ----

Rectf RectTransform::GetRectInParentSpace()
{
    Rectf parent(0.0f, 0.0f, 0.0f, 0.0f);
    if (RectTransform* father = AsRectTransform(GetParent()))
        parent = father->GetRect();
    const float minX = m_AnchorMin.x * parent.width + parent.x;
    const float minY = m_AnchorMin.y * parent.height + parent.y;
    const float maxX = parent.width * m_AnchorMax.x + parent.x;
    const float maxY = parent.height * m_AnchorMax.y + parent.y;
    return Rectf(m_AnchoredPosition.x + minX - m_Pivot.x * m_SizeDelta.x,
                 m_AnchoredPosition.y + minY - m_Pivot.y * m_SizeDelta.y, (maxX - minX) + m_SizeDelta.x,
                 (maxY - minY) + m_SizeDelta.y);
}

Vector2f RectTransform::GetPivotPositionInParent()
{
    const Rectf r = GetRectInParentSpace();
    return Vector2f(r.x + r.width * m_Pivot.x, r.y + r.height * m_Pivot.y);
}

Rectf RectTransform::GetRectRelativeToPivot()
{
    const Rectf r = GetRectInParentSpace();
    return Rectf(-r.width * m_Pivot.x, -r.height * m_Pivot.y, r.width, r.height);
}

Vector3f RectTransform::CurrentLocalPosition() const
{
    // A rect transform read from a file has no node until it is awoken; its serialized copy is then
    // the local position.
    return HasHierarchy() ? GetLocalPosition() : m_LocalPosition;
}

void RectTransform::StoreLocalPosition(const Vector3f& position)
{
    if (HasHierarchy())
        SetLocalPositionWithoutNotification(position);
    else
        m_LocalPosition = position;
}

Vector3f RectTransform::GetLocalPositionFromRect()
{
    const Vector2f pivot = GetPivotPositionInParent();
    return Vector3f(pivot.x, pivot.y, CurrentLocalPosition().z);
}

uint32_t RectTransform::UpdateRectAndPosition()
{
    uint32_t bits = 0;
    // One computation serves both steps: the parent is brought up to date by the first.
    const Rectf r = GetRectInParentSpace();
    const Vector3f current = CurrentLocalPosition();
    const Vector3f p(r.x + r.width * m_Pivot.x, r.y + r.height * m_Pivot.y, current.z);
    if (!(p.x == current.x) || !(p.y == current.y) || !(p.z == current.z))
    {
        StoreLocalPosition(p);
        bits |= kRectLocalPositionChanged;
    }
    const Rectf n(-r.width * m_Pivot.x, -r.height * m_Pivot.y, r.width, r.height);
    if (AnyComponentDiffers(n, m_Rect))
    {
        m_Rect = n;
        bits |= kRectChanged;
    }
    m_RectDirty = false;
    return bits;
}

void RectTransform::UpdateChildrenAndNotify(bool send)
{
    // By index: a receiver of the messages below may reshape the child list.
    for (uint32_t i = 0; i < GetChildCount(); ++i)
    {
        if (RectTransform* child = AsRectTransform(GetChild(i)))
            child->UpdateRecursive(send);
    }
    if (send)
    {
        MessageData none;
        SendMessage(g_RectTransformDimensionsChangeMessage, none);
    }
}

void RectTransform::UpdateRecursive(bool send)
{
    const uint32_t bits = UpdateRectAndPosition();
    if ((bits & kRectLocalPositionChanged) && send && HasHierarchy())
        SendTransformChanged(kPositionChanged | kLayoutChanged);
    if (bits & kRectChanged)
        UpdateChildrenAndNotify(send);
}

void RectTransform::UpdateRect(bool send, const Rectf* given)
{
    uint32_t bits = 0;
    if (given != nullptr)
    {
        if (AnyComponentDiffers(*given, m_Rect))
        {
            m_Rect = *given;
            bits = kRectChanged;
        }
    }
    else
    {
        bits = UpdateRectAndPosition();
        if ((bits & kRectLocalPositionChanged) && send && HasHierarchy())
            SendTransformChanged(kPositionChanged | kLayoutChanged);
    }
    if (bits & kRectChanged)
        UpdateChildrenAndNotify(send);
}

void RectTransform::SetLayoutValue(RectTransformField field, const Vector2f& value)
{
    Vector2f* target = nullptr;
    switch (field)
    {
    case RectTransformField::AnchorMin:
        target = &m_AnchorMin;
        break;
    case RectTransformField::AnchorMax:
        target = &m_AnchorMax;
        break;
    case RectTransformField::AnchoredPosition:
        target = &m_AnchoredPosition;
        break;
    case RectTransformField::SizeDelta:
        target = &m_SizeDelta;
        break;
    case RectTransformField::Pivot:
        target = &m_Pivot;
        break;
    }
    if (target == nullptr ||
        (RectTransformApproximatelyEqual(value.x, target->x) && RectTransformApproximatelyEqual(value.y, target->y)))
        return;
    *target = value;
    UpdateRect(true, nullptr);
}

void RectTransform::HandleTransformChanged(uint32_t changes)
{
    if (changes & kParentChanged)
    {
        UpdateRecursive(true);
        return;
    }
    if (!(changes & kPositionChanged) || (changes & (kLayoutChanged | kSiblingOrderChanged)) || !HasHierarchy())
        return;
    if (m_PositionPending)
    {
        SetLocalPositionWithoutNotification(GetLocalPositionFromRect());
        m_PositionPending = false;
    }
    const Vector3f l = GetLocalPosition();
    const Vector2f q = GetPivotPositionInParent();
    const Vector2f a(m_AnchoredPosition.x + l.x - q.x, m_AnchoredPosition.y + l.y - q.y);
    if (changes & kWriterChangeFlag)
    {
        m_AnchoredPosition = a;
        return;
    }
    if (RectTransformApproximatelyEqual(a.x, m_AnchoredPosition.x) &&
        RectTransformApproximatelyEqual(a.y, m_AnchoredPosition.y))
        return;
    m_AnchoredPosition = a;
    UpdateRecursive(true);
}

// ---- Placement ----

void RectTransform::CapturePlacement(Vector3f& worldPosition, Vector2f& size)
{
    const Rectf& rect = GetRect();
    size = Vector2f(rect.width, rect.height);
    worldPosition = GetPosition();
}

void RectTransform::RestorePlacement(const Vector3f& worldPosition, const Vector2f& size, bool send)
{
    const Rectf r = GetRectInParentSpace();
    m_SizeDelta.x += size.x - r.width;
    m_SizeDelta.y += size.y - r.height;
    UpdateRectAndPosition();
    const Vector3f d = worldPosition - GetPosition();
    const Transform* father = GetParentTransform();
    const Matrix4x4f m = father != nullptr ? father->GetWorldToLocalMatrix() : GetWorldToLocalMatrix();
    m_AnchoredPosition.x += m[0] * d.x + m[4] * d.y + m[8] * d.z;
    m_AnchoredPosition.y += m[1] * d.x + m[5] * d.y + m[9] * d.z;
    UpdateRecursive(send);
}

// ---- Corners ----

void RectTransform::GetLocalCorners(Vector3f corners[4])
{
    const Rectf& r = GetRect();
    corners[0] = Vector3f(r.x, r.y, 0.0f);
    corners[1] = Vector3f(r.x, r.y + r.height, 0.0f);
    corners[2] = Vector3f(r.x + r.width, r.y + r.height, 0.0f);
    corners[3] = Vector3f(r.x + r.width, r.y, 0.0f);
}

void RectTransform::GetWorldCorners(Vector3f corners[4])
{
    GetLocalCorners(corners);
    for (int i = 0; i < 4; ++i)
        corners[i] = TransformPoint(corners[i]);
}
