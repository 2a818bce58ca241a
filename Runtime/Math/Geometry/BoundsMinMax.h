#pragma once

#include "Runtime/Math/Vector/Vector3f.h"

// A box as its two corners. The empty box is inverted (min +inf, max -inf) so that the first point
// grown into it becomes both corners.
struct BoundsMinMax
{
    Vector3f m_Min;
    Vector3f m_Max;

    BoundsMinMax() = default;
    constexpr BoundsMinMax(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}

    void SetEmpty()
    {
        m_Min = Vector3f::infinity;
        m_Max = -Vector3f::infinity;
    }
    void Encapsulate(const Vector3f& p)
    {
        m_Min = Min(m_Min, p);
        m_Max = Max(m_Max, p);
    }

    // The four corners at min.z counter-clockwise from min, then the same four at max.z.
    void GetCorners(Vector3f out[8]) const;
    // The overlap of two boxes, which may be flat where they touch; false (output untouched) when apart.
    static bool Intersect(const BoundsMinMax& a, const BoundsMinMax& b, BoundsMinMax& output);

    static const BoundsMinMax empty;
};

inline constexpr BoundsMinMax BoundsMinMax::empty{Vector3f::infinity, -Vector3f::infinity};

static_assert(sizeof(BoundsMinMax) == 24);
