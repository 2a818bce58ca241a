#include "Runtime/Math/Rotation/VectorRotation.h"

#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Matrix/Matrix3x3f.h"

#include <algorithm>
#include <cmath>

namespace
{
Vector3f RotateAbout(const Vector3f& v, const Vector3f& axis, float radians)
{
    Matrix3x3f rotation;
    rotation.SetAxisAngle(axis, radians);
    return rotation.MultiplyVector3(v);
}

// Both callers turn a unit direction a by an angle towards b, or about any perpendicular when the two
// are opposite.
Vector3f TurnDirection(const Vector3f& a, const Vector3f& b, float d, float oppositeAngle, float angle)
{
    if (d < -0.99999f)
        return RotateAbout(a, OrthoNormalVector(a), oppositeAngle);
    return RotateAbout(a, Normalize(Cross(a, b)), angle);
}
} // namespace

Vector3f OrthoNormalVector(const Vector3f& n)
{
    if (std::fabs(n.z) > 0.70710677f)
    {
        const float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return {0.0f, -n.z * k, n.y * k};
    }
    const float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return {-n.y * k, n.x * k, 0.0f};
}

void OrthoNormalize(Vector3f& a, Vector3f& b)
{
    const float la = Magnitude(a);
    a = la > kVectorEpsilon ? a / la : Vector3f::xAxis;
    b = b - a * Dot(a, b);
    const float lb = Magnitude(b);
    b = lb < kVectorEpsilon ? OrthoNormalVector(a) : b / lb;
}

void OrthoNormalize(Vector3f& a, Vector3f& b, Vector3f& c)
{
    OrthoNormalize(a, b);
    c = c - a * Dot(a, c) - b * Dot(b, c);
    const float lc = Magnitude(c);
    c = lc > kVectorEpsilon ? c / lc : Cross(a, b);
}

void OrthoNormalizeUnchecked(Vector3f& a, Vector3f& b, Vector3f& c)
{
    a = Normalize(a);
    b = Normalize(b - a * Dot(a, b));
    c = Normalize(c - a * Dot(a, c) - b * Dot(b, c));
}

Vector3f MoveTowards(const Vector3f& current, const Vector3f& target, float maxDistance)
{
    const Vector3f diff = target - current;
    const float sqrLength = SqrMagnitude(diff);
    if (!(sqrLength > maxDistance * maxDistance))
        return target;
    const float length = std::sqrt(sqrLength);
    if (length > kVectorEpsilon)
        return current + diff / length * maxDistance;
    return current;
}

Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadiansDelta, float maxMagnitudeDelta)
{
    const float la = Magnitude(current);
    const float lb = Magnitude(target);
    if (la <= kVectorEpsilon || lb <= kVectorEpsilon)
        return MoveTowards(current, target, maxMagnitudeDelta);

    const Vector3f a = current / la;
    const Vector3f b = target / lb;
    const float d = Dot(a, b);
    if (d > 0.99999f)
        return MoveTowards(current, target, maxMagnitudeDelta);

    const Vector3f direction = TurnDirection(a, b, d, maxRadiansDelta, std::min(std::acos(d), maxRadiansDelta));
    const float length =
        lb - la > 0.0f ? la + std::min(maxMagnitudeDelta, lb - la) : la - std::min(maxMagnitudeDelta, la - lb);
    return direction * length;
}

Vector3f Vector3Slerp(const Vector3f& a, const Vector3f& b, float t)
{
    const float la = Magnitude(a);
    const float lb = Magnitude(b);
    const float length = la * (1.0f - t) + lb * t;
    if (la < kVectorEpsilon || lb < kVectorEpsilon)
        return a * (1.0f - t) + b * t;

    const float d = Dot(a, b) / (la * lb);
    if (d > 0.99999f)
        return a * (1.0f - t) + b * t;

    const Vector3f unitA = a / la;
    // Only the axis direction of a x b matters, so the unnormalised inputs serve.
    const Vector3f direction = TurnDirection(unitA, b, d, t * kPI, d < -0.99999f ? 0.0f : std::acos(d) * t);
    return direction * length;
}

Vector3f Vector3SlerpClamped(const Vector3f& a, const Vector3f& b, float t)
{
    return Vector3Slerp(a, b, Clamp01(t));
}
