#include "Runtime/Math/Matrix/Matrix4x4f.h"

#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Matrix/Matrix3x3f.h"
#include "Runtime/Math/Rotation/Quaternionf.h"

#include <emmintrin.h>

#include <cmath>
#include <cstring>
#include <utility>

namespace
{
// Each column of the product is the four columns of a weighted by the four elements of b's column.
inline void MultiplyColumns(const float* a, const float* b, float* out)
{
    const __m128 a0 = _mm_loadu_ps(a);
    const __m128 a1 = _mm_loadu_ps(a + 4);
    const __m128 a2 = _mm_loadu_ps(a + 8);
    const __m128 a3 = _mm_loadu_ps(a + 12);
    for (int c = 0; c < 4; ++c)
    {
        const __m128 bc = _mm_loadu_ps(b + 4 * c);
        __m128 r = _mm_mul_ps(a0, _mm_shuffle_ps(bc, bc, 0x00));
        r = _mm_add_ps(r, _mm_mul_ps(a1, _mm_shuffle_ps(bc, bc, 0x55)));
        r = _mm_add_ps(r, _mm_mul_ps(a2, _mm_shuffle_ps(bc, bc, 0xAA)));
        r = _mm_add_ps(r, _mm_mul_ps(a3, _mm_shuffle_ps(bc, bc, 0xFF)));
        _mm_storeu_ps(out + 4 * c, r);
    }
}

inline void SetRotationBlock(Matrix4x4f& m, const Quaternionf& q)
{
    m.MakeFromMatrix3x3(RotationMatrixFromQuaternion(q));
}

void SetAllZero(Matrix4x4f& m)
{
    std::memset(m.m_Data, 0, sizeof(m.m_Data));
}
} // namespace

Matrix4x4f& Matrix4x4f::MakeIdentity()
{
    *this = identity;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    SetAllZero(*this);
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeFromMatrix3x3(const Matrix3x3f& m)
{
    *this = identity;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    return SetPositionAndBasis(Vector3f::zero, x, y, z);
}

Matrix4x4f& Matrix4x4f::MakeFromRows(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    *this = identity;
    const Vector3f* rows[3] = {&x, &y, &z};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            Get(r, c) = (*rows[r])[c];
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPositionAndBasis(const Vector3f& position, const Vector3f& x, const Vector3f& y,
                                            const Vector3f& z)
{
    const Vector3f* columns[4] = {&x, &y, &z, &position};
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 3; ++r)
            Get(r, c) = (*columns[c])[r];
        Get(3, c) = c == 3 ? 1.0f : 0.0f;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeTranslation(const Vector3f& v)
{
    *this = identity;
    m_Data[12] = v.x;
    m_Data[13] = v.y;
    m_Data[14] = v.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeScale(const Vector3f& v)
{
    *this = identity;
    m_Data[0] = v.x;
    m_Data[5] = v.y;
    m_Data[10] = v.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeRotationTranslation(const Vector3f& position, const Quaternionf& q)
{
    SetRotationBlock(*this, q);
    m_Data[12] = position.x;
    m_Data[13] = position.y;
    m_Data[14] = position.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeRotationTranslationScale(const Vector3f& position, const Quaternionf& q,
                                                     const Vector3f& scale)
{
    MakeRotationTranslation(position, q);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) *= scale[c];
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeInverseRotationTranslation(const Vector3f& position, const Quaternionf& q)
{
    SetRotationBlock(*this, Conjugate(q));
    const Vector3f t = MultiplyVector3(-position);
    m_Data[12] = t.x;
    m_Data[13] = t.y;
    m_Data[14] = t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f rotation;
    rotation.SetFromToRotation(from, to);
    return MakeFromMatrix3x3(rotation);
}

Matrix4x4f& Matrix4x4f::MakePerspective(float fovYDegrees, float aspect, float zNear, float zFar)
{
    const float half = (fovYDegrees * 0.5f / 360.0f) * 2.0f * kPI;
    const float cotangent = std::cos(half) / std::sin(half);
    MakePerspectiveFromCotangent(cotangent, zNear, zFar);
    Get(0, 0) = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::MakePerspectiveFromCotangent(float cotangent, float zNear, float zFar)
{
    SetAllZero(*this);
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zFar + zNear) / (zNear - zFar);
    Get(2, 3) = 2.0f * zNear * zFar / (zNear - zFar);
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeOrthographic(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetAllZero(*this);
    Get(0, 0) = 2.0f / (right - left);
    Get(1, 1) = 2.0f / (top - bottom);
    Get(2, 2) = -2.0f / (zFar - zNear);
    Get(0, 3) = -(right + left) / (right - left);
    Get(1, 3) = -(top + bottom) / (top - bottom);
    Get(2, 3) = -(zFar + zNear) / (zFar - zNear);
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeFrustum(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetAllZero(*this);
    Get(0, 0) = 2.0f * zNear / (right - left);
    Get(1, 1) = 2.0f * zNear / (top - bottom);
    Get(0, 2) = (right + left) / (right - left);
    Get(1, 2) = (top + bottom) / (top - bottom);
    Get(2, 2) = -(zFar + zNear) / (zFar - zNear);
    Get(2, 3) = -2.0f * zFar * zNear / (zFar - zNear);
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& other)
{
    float result[16];
    MultiplyColumns(m_Data, other.m_Data, result);
    std::memcpy(m_Data, result, sizeof(result));
    return *this;
}

Matrix4x4f& Matrix4x4f::ScaleAxes(const Vector3f& v)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            Get(r, c) *= v[c];
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& v)
{
    for (int r = 0; r < 4; ++r)
        Get(r, 3) += Get(r, 0) * v.x + Get(r, 1) * v.y + Get(r, 2) * v.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
            std::swap(Get(r, c), Get(c, r));
    return *this;
}

Matrix4x4f Matrix4x4f::GetTransposed() const
{
    Matrix4x4f t = *this;
    return t.Transpose();
}

float Matrix4x4f::Determinant() const
{
    double m[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = Get(r, c);

    // 2x2 minors of the bottom two rows, then cofactor expansion along the top two.
    const double s0 = m[2][0] * m[3][1] - m[2][1] * m[3][0];
    const double s1 = m[2][0] * m[3][2] - m[2][2] * m[3][0];
    const double s2 = m[2][0] * m[3][3] - m[2][3] * m[3][0];
    const double s3 = m[2][1] * m[3][2] - m[2][2] * m[3][1];
    const double s4 = m[2][1] * m[3][3] - m[2][3] * m[3][1];
    const double s5 = m[2][2] * m[3][3] - m[2][3] * m[3][2];

    const double c0 = m[1][1] * s5 - m[1][2] * s4 + m[1][3] * s3;
    const double c1 = m[1][0] * s5 - m[1][2] * s2 + m[1][3] * s1;
    const double c2 = m[1][0] * s4 - m[1][1] * s2 + m[1][3] * s0;
    const double c3 = m[1][0] * s3 - m[1][1] * s1 + m[1][2] * s0;
    return static_cast<float>(m[0][0] * c0 - m[0][1] * c1 + m[0][2] * c2 - m[0][3] * c3);
}

bool Matrix4x4f::IsIdentity(float tolerance) const
{
    return CompareApproximately(*this, identity, tolerance);
}

int Matrix4x4f::ClassifyMatrixScale(float tolerance) const
{
    const float sx = SqrMagnitude(GetAxisX());
    const float sy = SqrMagnitude(GetAxisY());
    const float sz = SqrMagnitude(GetAxisZ());
    const float smallest = std::fmin(sx, std::fmin(sy, sz));
    const float largest = std::fmax(sx, std::fmax(sy, sz));
    if (smallest >= 1.0f - tolerance && largest <= 1.0f + tolerance)
        return 0;
    if (smallest == 0.0f)
        return 2;
    return std::sqrt(largest) / std::sqrt(smallest) < 1.0f + tolerance ? 1 : 2;
}

Matrix4x4f& Matrix4x4f::AdjustDepthRange(float oldNear, float newNear, float newFar)
{
    if (Get(3, 0) == 0.0f && Get(3, 1) == 0.0f && Get(3, 2) == 0.0f && Get(3, 3) == 1.0f)
    {
        Get(2, 2) = -2.0f / (newFar - newNear);
        Get(2, 3) = -(newFar + newNear) / (newFar - newNear);
        return *this;
    }
    const float ex = (Get(0, 2) + 1.0f) * 0.5f;
    const float ey = (Get(1, 2) + 1.0f) * 0.5f;
    const float w = 2.0f * oldNear / Get(0, 0);
    const float h = 2.0f * oldNear / Get(1, 1);
    const float k = newNear / oldNear;
    return MakeFrustum((ex - 1.0f) * w * k, ex * w * k, (ey - 1.0f) * h * k, ey * h * k, newNear, newFar);
}

void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    MultiplyColumns(a.m_Data, b.m_Data, out.m_Data);
}

void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        MultiplyColumns(a[i].m_Data, b[i].m_Data, out[i].m_Data);
}

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* a, const Matrix4x4f* b, const Matrix4x4f* c, Matrix4x4f* out,
                                    size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        float ab[16];
        MultiplyColumns(a[i].m_Data, b[i].m_Data, ab);
        MultiplyColumns(ab, c[i].m_Data, out[i].m_Data);
    }
}

void AffineMatrixProduct(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 3; ++r)
        {
            float sum = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
            if (c == 3)
                sum += a.Get(r, 3);
            out.Get(r, c) = sum;
        }
        out.Get(3, c) = c == 3 ? 1.0f : 0.0f;
    }
}

bool InvertMatrixGeneral(const Matrix4x4f& in, Matrix4x4f& out)
{
    // Rows of [M | I]; row operations run on both 4-wide halves at once.
    alignas(16) float rows[4][8];
    float* row[4];
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            rows[r][c] = in.Get(r, c);
            rows[r][4 + c] = r == c ? 1.0f : 0.0f;
        }
        row[r] = rows[r];
    }

    auto subtractScaled = [](float* target, const float* source, float f, int firstHalf)
    {
        const __m128 scale = _mm_set1_ps(f);
        for (int half = firstHalf; half < 2; ++half)
            _mm_store_ps(target + 4 * half,
                         _mm_sub_ps(_mm_load_ps(target + 4 * half), _mm_mul_ps(scale, _mm_load_ps(source + 4 * half))));
    };

    for (int c = 0; c < 4; ++c)
    {
        int pivot = c;
        float largest = std::fabs(row[c][c]);
        for (int r = c + 1; r < 4; ++r)
        {
            const float candidate = std::fabs(row[r][c]);
            if (candidate > largest)
            {
                largest = candidate;
                pivot = r;
            }
        }
        if (largest == 0.0f)
        {
            SetAllZero(out);
            return false;
        }
        std::swap(row[c], row[pivot]);
        const float p = row[c][c];
        for (int r = c + 1; r < 4; ++r)
            subtractScaled(row[r], row[c], row[r][c] / p, 0);
    }

    // Back substitution. Once row c is scaled, its left half is the unit row c (the entries right of
    // the diagonal have been cleared by the rows below), so subtracting it changes only column c of
    // the left half: that column is read before the subtraction and the left half needs no update.
    for (int c = 3; c >= 0; --c)
    {
        const __m128 s = _mm_set1_ps(1.0f / row[c][c]);
        _mm_store_ps(row[c] + 4, _mm_mul_ps(_mm_load_ps(row[c] + 4), s));
        for (int r = 0; r < c; ++r)
            subtractScaled(row[r], row[c], row[r][c], 1);
    }

    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.Get(r, c) = row[r][4 + c];
    return true;
}

bool InvertAffineMatrix(const Matrix4x4f& in, Matrix4x4f& out)
{
    const float m00 = in.Get(0, 0), m01 = in.Get(0, 1), m02 = in.Get(0, 2);
    const float m10 = in.Get(1, 0), m11 = in.Get(1, 1), m12 = in.Get(1, 2);
    const float m20 = in.Get(2, 0), m21 = in.Get(2, 1), m22 = in.Get(2, 2);

    // Positive and negative terms summed apart, as the cancellation test below expects.
    const float terms[6] = {m00 * m11 * m22,  m10 * m21 * m02,  m01 * m20 * m12,
                            -m20 * m11 * m02, -m10 * m01 * m22, -m00 * m21 * m12};
    float positive = 0.0f, negative = 0.0f;
    for (float t : terms)
    {
        if (t >= 0.0f)
            positive += t;
        else
            negative += t;
    }
    const float det = negative + positive;
    if (det * det < 1e-25f)
    {
        SetAllZero(out);
        return false;
    }

    const float inv = 1.0f / det;
    Matrix4x4f result;
    result.Get(0, 0) = (m11 * m22 - m21 * m12) * inv;
    result.Get(0, 1) = (m02 * m21 - m01 * m22) * inv;
    result.Get(0, 2) = (m01 * m12 - m02 * m11) * inv;
    result.Get(1, 0) = (m12 * m20 - m10 * m22) * inv;
    result.Get(1, 1) = (m00 * m22 - m02 * m20) * inv;
    result.Get(1, 2) = (m02 * m10 - m00 * m12) * inv;
    result.Get(2, 0) = (m10 * m21 - m11 * m20) * inv;
    result.Get(2, 1) = (m01 * m20 - m00 * m21) * inv;
    result.Get(2, 2) = (m00 * m11 - m01 * m10) * inv;
    const Vector3f t = result.MultiplyVector3(in.GetPosition());
    result.Get(0, 3) = -t.x;
    result.Get(1, 3) = -t.y;
    result.Get(2, 3) = -t.z;
    result.Get(3, 0) = 0.0f;
    result.Get(3, 1) = 0.0f;
    result.Get(3, 2) = 0.0f;
    result.Get(3, 3) = 1.0f;
    out = result;
    return true;
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance)
{
    return CompareFloatsApproximately(a.m_Data, b.m_Data, 16, tolerance);
}

namespace
{
template <bool kWithTranslation>
[[gnu::always_inline]] inline void TransformStrided(const Matrix4x4f& m, const char* in, size_t inStride, char* out,
                                                    size_t outStride, size_t count)
{
    const float m00 = m.m_Data[0], m10 = m.m_Data[1], m20 = m.m_Data[2];
    const float m01 = m.m_Data[4], m11 = m.m_Data[5], m21 = m.m_Data[6];
    const float m02 = m.m_Data[8], m12 = m.m_Data[9], m22 = m.m_Data[10];
    const float m03 = kWithTranslation ? m.m_Data[12] : 0.0f;
    const float m13 = kWithTranslation ? m.m_Data[13] : 0.0f;
    const float m23 = kWithTranslation ? m.m_Data[14] : 0.0f;
    for (size_t i = 0; i < count; ++i)
    {
        const float* p = reinterpret_cast<const float*>(in + i * inStride);
        const float x = p[0], y = p[1], z = p[2];
        float* o = reinterpret_cast<float*>(out + i * outStride);
        if (kWithTranslation)
        {
            o[0] = m00 * x + m01 * y + m02 * z + m03;
            o[1] = m10 * x + m11 * y + m12 * z + m13;
            o[2] = m20 * x + m21 * y + m22 * z + m23;
        }
        else
        {
            o[0] = m00 * x + m01 * y + m02 * z;
            o[1] = m10 * x + m11 * y + m12 * z;
            o[2] = m20 * x + m21 * y + m22 * z;
        }
    }
}
} // namespace

void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count)
{
    TransformStrided<false>(m, reinterpret_cast<const char*>(in), sizeof(Vector3f), reinterpret_cast<char*>(out),
                            sizeof(Vector3f), count);
}

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count)
{
    TransformStrided<true>(m, reinterpret_cast<const char*>(in), sizeof(Vector3f), reinterpret_cast<char*>(out),
                           sizeof(Vector3f), count);
}

void TransformPoints3x3(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride, size_t count)
{
    TransformStrided<false>(m, static_cast<const char*>(in), inStride, static_cast<char*>(out), outStride, count);
}

void TransformPoints3x4(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride, size_t count)
{
    TransformStrided<true>(m, static_cast<const char*>(in), inStride, static_cast<char*>(out), outStride, count);
}
