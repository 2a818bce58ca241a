#pragma once

// A 3x3 matrix in column-major order: element (row r, column c) is at index r + 3c, and the columns
// are the images of the x, y and z axes.

#include "Runtime/Math/Vector/Vector3f.h"

struct Matrix4x4f;

struct Matrix3x3f
{
    float m_Data[9];

    Matrix3x3f() = default;
    constexpr Matrix3x3f(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
                         float m22)
        : m_Data{m00, m10, m20, m01, m11, m21, m02, m12, m22}
    {
    }

    constexpr float& Get(int row, int column) { return m_Data[row + column * 3]; }
    constexpr float Get(int row, int column) const { return m_Data[row + column * 3]; }
    constexpr float& operator[](int index) { return m_Data[index]; }
    constexpr float operator[](int index) const { return m_Data[index]; }

    Vector3f GetColumn(int column) const
    {
        return {m_Data[column * 3], m_Data[column * 3 + 1], m_Data[column * 3 + 2]};
    }
    Vector3f GetRow(int row) const { return {m_Data[row], m_Data[row + 3], m_Data[row + 6]}; }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    Matrix3x3f& FromMatrix4x4(const Matrix4x4f& m);
    Matrix3x3f& SetAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix3x3f& SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix3x3f& SetScale(const Vector3f& scale);
    // this = this * diag(scale)
    Matrix3x3f& Scale(const Vector3f& scale);
    // The axis must be of unit length; it is used as given.
    Matrix3x3f& SetAxisAngle(const Vector3f& axis, float radians);
    // Euler angles in the default rotation order: Ry * Rx * Rz.
    Matrix3x3f& SetEuler(const Vector3f& radians);
    // The rotation taking direction from onto to; both are used as given (callers normalise).
    Matrix3x3f& SetFromToRotation(const Vector3f& from, const Vector3f& to);
    // Orthonormalises the columns in place, falling back to perpendicular axes when degenerate.
    Matrix3x3f& OrthoNormalize();

    Matrix3x3f& operator*=(float s);
    Matrix3x3f& operator*=(const Matrix3x3f& other);
    // this = this * (upper 3x3 block of other)
    Matrix3x3f& operator*=(const Matrix4x4f& other);

    Matrix3x3f& Transpose();
    float Determinant() const;
    // A singular matrix becomes all zero and false is returned.
    bool Invert();
    // Stores the transpose of the inverse, the matrix that transforms normals.
    bool InvertTranspose();
    bool IsIdentity(float tolerance) const;

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return {m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z};
    }

    static const Matrix3x3f identity;
    static const Matrix3x3f zero;
};

inline constexpr Matrix3x3f Matrix3x3f::identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
inline constexpr Matrix3x3f Matrix3x3f::zero{0, 0, 0, 0, 0, 0, 0, 0, 0};

static_assert(sizeof(Matrix3x3f) == 36);

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b);
bool CompareApproximately(const Matrix3x3f& a, const Matrix3x3f& b, float tolerance);
