#pragma once

#include "Runtime/Math/Vector/Vector3f.h"

// A box as center and half size; it contains p when |p - center| <= extent on every axis.
struct AABB
{
    Vector3f m_Center;
    Vector3f m_Extent;

    static const char* GetSerializedTypeName() { return "AABB"; }
    static constexpr bool kSerializeHasNoReferences = true;
    static constexpr bool kSerializeMemoryImage = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Extent, "m_Extent");
    }

    AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }

    // Corner k takes +extent on x, y, z where bits 0, 1, 2 of k are set: corner 0 is the minimum.
    void GetCorners(Vector3f out[8]) const;
    // Equal boxes count as inside.
    bool IsInside(const AABB& other) const;
};

static_assert(sizeof(AABB) == 24);
