#include "Runtime/Math/Rotation/LookRotation.h"

#include <cmath>

bool RotationMatrixFromLookDirection(const Vector3f& forward, const Vector3f& up, Matrix3x3f& out)
{
    const float forwardLength = Magnitude(forward);
    if (forwardLength < kVectorEpsilon)
    {
        out.SetIdentity();
        return false;
    }
    const Vector3f z = forward / forwardLength;
    Vector3f x = Cross(up, z);
    const float xLength = Magnitude(x);
    if (xLength < kVectorEpsilon)
    {
        out.SetIdentity();
        return false;
    }
    x /= xLength;
    const Vector3f y = Cross(z, x);
    if (std::fabs(SqrMagnitude(y) - 1.0f) > 1e-6f)
        return false;
    out.SetAxes(x, y, z);
    return true;
}

bool QuaternionFromLookDirection(const Vector3f& forward, const Vector3f& up, Quaternionf& out)
{
    Matrix3x3f m;
    if (!RotationMatrixFromLookDirection(forward, up, m))
        return false;
    out = MatrixToQuaternion(m);
    return true;
}

Quaternionf QuaternionFromToRotation(const Vector3f& from, const Vector3f& to)
{
    const float fromLength = Magnitude(from);
    const float toLength = Magnitude(to);
    if (fromLength < kVectorEpsilon || toLength < kVectorEpsilon)
        return Quaternionf::identity;
    return QuaternionFromToRotationUnnormalized(from / fromLength, to / toLength);
}

Quaternionf QuaternionFromToRotationUnnormalized(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    m.SetFromToRotation(from, to);
    return MatrixToQuaternion(m);
}
