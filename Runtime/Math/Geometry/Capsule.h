#pragma once

#include "Runtime/Math/Vector/Vector3f.h"

// The points within radius of the segment from start to end.
struct Capsule
{
    Vector3f start;
    Vector3f end;
    float radius;

    Capsule() = default;
    constexpr Capsule(const Vector3f& s, const Vector3f& e, float r) : start(s), end(e), radius(r) {}
};
