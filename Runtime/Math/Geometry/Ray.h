#pragma once

#include "Runtime/Math/Vector/Vector3f.h"

// A half-line from origin along direction. The sphere tests expect a unit direction; the others do not.
struct Ray
{
    Vector3f origin;
    Vector3f direction;

    Ray() = default;
    constexpr Ray(const Vector3f& o, const Vector3f& d) : origin(o), direction(d) {}

    constexpr Vector3f GetPoint(float t) const { return origin + direction * t; }
};
