#pragma once

// A 4x4 matrix in column-major order: element (row r, column c) is at index r + 4c, the translation
// in elements 12..14. Affine matrices have the bottom row (0, 0, 0, 1). Projections follow the OpenGL
// clip convention: the camera looks down -z, clip depth runs from -1 at near to +1 at far.

#include "Runtime/Math/Vector/Vector3f.h"
#include "Runtime/Math/Vector/Vector4f.h"

#include <cstddef>

struct Matrix3x3f;
struct Quaternionf;

struct Matrix4x4f
{
    float m_Data[16];

    // The fields are named row by row ("e01" is row 0, column 1) while memory runs column by column.
    static const char* GetSerializedTypeName() { return "Matrix4x4f"; }
    static constexpr bool kSerializeHasNoReferences = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(m_Data[row + column * 4], kNames[row * 4 + column]);
    }

    Matrix4x4f() = default;
    // Arguments in row order, stored by column.
    constexpr Matrix4x4f(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
                         float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33)
        : m_Data{m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33}
    {
    }

    constexpr float& Get(int row, int column) { return m_Data[row + column * 4]; }
    constexpr float Get(int row, int column) const { return m_Data[row + column * 4]; }
    constexpr float& operator[](int index) { return m_Data[index]; }
    constexpr float operator[](int index) const { return m_Data[index]; }

    Vector3f GetAxisX() const { return {m_Data[0], m_Data[1], m_Data[2]}; }
    Vector3f GetAxisY() const { return {m_Data[4], m_Data[5], m_Data[6]}; }
    Vector3f GetAxisZ() const { return {m_Data[8], m_Data[9], m_Data[10]}; }
    Vector3f GetPosition() const { return {m_Data[12], m_Data[13], m_Data[14]}; }
    Vector4f GetColumn(int column) const
    {
        return {m_Data[column * 4], m_Data[column * 4 + 1], m_Data[column * 4 + 2], m_Data[column * 4 + 3]};
    }
    Vector4f GetRow(int row) const { return {m_Data[row], m_Data[row + 4], m_Data[row + 8], m_Data[row + 12]}; }

    Matrix4x4f& MakeIdentity();
    Matrix4x4f& SetZero();
    Matrix4x4f& MakeFromMatrix3x3(const Matrix3x3f& m);
    Matrix4x4f& SetAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& MakeFromRows(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetPositionAndBasis(const Vector3f& position, const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& MakeTranslation(const Vector3f& v);
    Matrix4x4f& MakeScale(const Vector3f& v);
    Matrix4x4f& MakeRotationTranslation(const Vector3f& position, const Quaternionf& q);
    // T * R * S
    Matrix4x4f& MakeRotationTranslationScale(const Vector3f& position, const Quaternionf& q, const Vector3f& scale);
    // The inverse of MakeRotationTranslation for a unit q.
    Matrix4x4f& MakeInverseRotationTranslation(const Vector3f& position, const Quaternionf& q);
    Matrix4x4f& SetFromToRotation(const Vector3f& from, const Vector3f& to);
    // Vertical field of view in degrees.
    Matrix4x4f& MakePerspective(float fovYDegrees, float aspect, float zNear, float zFar);
    Matrix4x4f& MakePerspectiveFromCotangent(float cotangent, float zNear, float zFar);
    Matrix4x4f& MakeOrthographic(float left, float right, float bottom, float top, float zNear, float zFar);
    Matrix4x4f& MakeFrustum(float left, float right, float bottom, float top, float zNear, float zFar);

    // this = this * other
    Matrix4x4f& operator*=(const Matrix4x4f& other);
    // this = this * S(v)
    Matrix4x4f& ScaleAxes(const Vector3f& v);
    // this = this * T(v)
    Matrix4x4f& Translate(const Vector3f& v);
    Matrix4x4f& Transpose();
    Matrix4x4f GetTransposed() const;
    // Evaluated in double precision.
    float Determinant() const;
    bool IsIdentity(float tolerance) const;
    // 0: no scale, 1: uniform scale, 2: non-uniform (or degenerate) scale.
    int ClassifyMatrixScale(float tolerance) const;
    // Rewrites a projection for new clip planes.
    Matrix4x4f& AdjustDepthRange(float oldNear, float newNear, float newFar);

    Vector3f MultiplyPoint3(const Vector3f& p) const
    {
        return {m_Data[0] * p.x + m_Data[4] * p.y + m_Data[8] * p.z + m_Data[12],
                m_Data[1] * p.x + m_Data[5] * p.y + m_Data[9] * p.z + m_Data[13],
                m_Data[2] * p.x + m_Data[6] * p.y + m_Data[10] * p.z + m_Data[14]};
    }
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return {m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z};
    }

    static const Matrix4x4f identity;
};

inline constexpr Matrix4x4f Matrix4x4f::identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

static_assert(sizeof(Matrix4x4f) == 64);

// out = a * b; out must not alias an input.
void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
// out[i] = a[i] * b[i]
void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);
// out[i] = (a[i] * b[i]) * c[i]
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* a, const Matrix4x4f* b, const Matrix4x4f* c, Matrix4x4f* out,
                                    size_t count);
// out = a * b from the upper 3x4 parts only; out's bottom row becomes (0, 0, 0, 1).
void AffineMatrixProduct(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);

// Gaussian elimination with partial pivoting. Singular input gives false and an all-zero out.
bool InvertMatrixGeneral(const Matrix4x4f& in, Matrix4x4f& out);
// For matrices with the bottom row (0, 0, 0, 1). Nearly singular input gives false and an all-zero out.
bool InvertAffineMatrix(const Matrix4x4f& in, Matrix4x4f& out);

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance);

// Directions: the upper 3x3 block times each vector.
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count);
// Points: m * (p, 1), bottom row ignored.
void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count);
// The same over vectors laid out at byte strides.
void TransformPoints3x3(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride,
                        size_t count);
void TransformPoints3x4(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride,
                        size_t count);
