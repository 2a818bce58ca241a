#pragma once

#include "Runtime/Math/Vector/Vector3f.h"

// Four consecutive floats: the centre, then the radius.
struct Sphere
{
    Vector3f center;
    float radius;

    Sphere() = default;
    constexpr Sphere(const Vector3f& c, float r) : center(c), radius(r) {}
};

static_assert(sizeof(Sphere) == 16);
