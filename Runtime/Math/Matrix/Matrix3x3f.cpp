#include "Runtime/Math/Matrix/Matrix3x3f.h"

#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Matrix/Matrix4x4f.h"
#include "Runtime/Math/Rotation/VectorRotation.h"

#include <cmath>

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    *this = zero;
    return *this;
}

Matrix3x3f& Matrix3x3f::FromMatrix4x4(const Matrix4x4f& m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
    return *this;
}

Matrix3x3f& Matrix3x3f::SetAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    const Vector3f* axes[3] = {&x, &y, &z};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = (*axes[c])[r];
    return *this;
}

Matrix3x3f& Matrix3x3f::SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    SetAxes(x, y, z);
    return Transpose();
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& scale)
{
    *this = zero;
    m_Data[0] = scale.x;
    m_Data[4] = scale.y;
    m_Data[8] = scale.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::Scale(const Vector3f& scale)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) *= scale[c];
    return *this;
}

Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& axis, float radians)
{
    const float s = std::sin(radians);
    const float c = std::cos(radians);
    const float t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    Get(0, 0) = c + t * x * x;
    Get(1, 0) = t * x * y + s * z;
    Get(2, 0) = t * x * z - s * y;
    Get(0, 1) = t * x * y - s * z;
    Get(1, 1) = c + t * y * y;
    Get(2, 1) = t * y * z + s * x;
    Get(0, 2) = t * x * z + s * y;
    Get(1, 2) = t * y * z - s * x;
    Get(2, 2) = c + t * z * z;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetEuler(const Vector3f& radians)
{
    const float cx = std::cos(radians.x), sx = std::sin(radians.x);
    const float cy = std::cos(radians.y), sy = std::sin(radians.y);
    const float cz = std::cos(radians.z), sz = std::sin(radians.z);
    const Matrix3x3f rx(1, 0, 0, 0, cx, -sx, 0, sx, cx);
    const Matrix3x3f ry(cy, 0, sy, 0, 1, 0, -sy, 0, cy);
    const Matrix3x3f rz(cz, -sz, 0, sz, cz, 0, 0, 0, 1);
    *this = ry * rx * rz;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    const double e = double(from.x) * to.x + double(from.y) * to.y + double(from.z) * to.z;
    const double limit = 1.0 - double(1e-6f);
    if (e > limit)
        return SetIdentity();

    if (e < -limit)
    {
        // Opposite directions: a half turn about an axis perpendicular to from.
        Vector3f left(0.0f, from.z, -from.y);
        if (SqrMagnitude(left) < 1e-6f)
            left = Vector3f(-from.z, 0.0f, from.x);
        left = Normalize(left);
        const Vector3f up = Cross(left, from);
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                Get(r, c) = -from[r] * from[c] + up[r] * up[c] - left[r] * left[c];
        return *this;
    }

    const double vx = double(from.y) * to.z - double(from.z) * to.y;
    const double vy = double(from.z) * to.x - double(from.x) * to.z;
    const double vz = double(from.x) * to.y - double(from.y) * to.x;
    const double h = (1.0 - e) / (vx * vx + vy * vy + vz * vz);
    Get(0, 0) = float(e + h * vx * vx);
    Get(0, 1) = float(h * vx * vy - vz);
    Get(0, 2) = float(h * vx * vz + vy);
    Get(1, 0) = float(h * vx * vy + vz);
    Get(1, 1) = float(e + h * vy * vy);
    Get(1, 2) = float(h * vy * vz - vx);
    Get(2, 0) = float(h * vx * vz - vy);
    Get(2, 1) = float(h * vy * vz + vx);
    Get(2, 2) = float(e + h * vz * vz);
    return *this;
}

Matrix3x3f& Matrix3x3f::OrthoNormalize()
{
    Vector3f x = GetColumn(0), y = GetColumn(1), z = GetColumn(2);
    ::OrthoNormalize(x, y, z);
    return SetAxes(x, y, z);
}

Matrix3x3f& Matrix3x3f::operator*=(float s)
{
    for (float& v : m_Data)
        v *= s;
    return *this;
}

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f out;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out.Get(r, c) = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
    return out;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& other)
{
    *this = *this * other;
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix4x4f& other)
{
    Matrix3x3f block;
    block.FromMatrix4x4(other);
    return *this *= block;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    for (int r = 0; r < 3; ++r)
        for (int c = r + 1; c < 3; ++c)
        {
            const float t = Get(r, c);
            Get(r, c) = Get(c, r);
            Get(c, r) = t;
        }
    return *this;
}

float Matrix3x3f::Determinant() const
{
    const float m00 = Get(0, 0), m01 = Get(0, 1), m02 = Get(0, 2);
    const float m10 = Get(1, 0), m11 = Get(1, 1), m12 = Get(1, 2);
    const float m20 = Get(2, 0), m21 = Get(2, 1), m22 = Get(2, 2);
    return m00 * m11 * m22 + m01 * m12 * m20 + m02 * m10 * m21 - m02 * m11 * m20 - m01 * m10 * m22 - m00 * m12 * m21;
}

bool Matrix3x3f::Invert()
{
    Matrix4x4f wide, inverse;
    wide.MakeFromMatrix3x3(*this);
    const bool ok = InvertMatrixGeneral(wide, inverse);
    FromMatrix4x4(inverse);
    return ok;
}

bool Matrix3x3f::InvertTranspose()
{
    const bool ok = Invert();
    Transpose();
    return ok;
}

bool Matrix3x3f::IsIdentity(float tolerance) const
{
    return CompareApproximately(*this, identity, tolerance);
}

bool CompareApproximately(const Matrix3x3f& a, const Matrix3x3f& b, float tolerance)
{
    return CompareFloatsApproximately(a.m_Data, b.m_Data, 9, tolerance);
}
