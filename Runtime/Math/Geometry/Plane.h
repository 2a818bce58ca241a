#pragma once

#include "Runtime/Math/Vector/Vector3f.h"

// p lies on the plane when normal . p + distance == 0 and in front of it when the sum is positive.
struct Plane
{
    Vector3f normal;
    float distance;

    Plane() = default;
    constexpr Plane(const Vector3f& n, float d) : normal(n), distance(d) {}

    constexpr float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
};

static_assert(sizeof(Plane) == 16);
