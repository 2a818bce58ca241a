#include "Runtime/Math/Geometry/BoundsUtility.h"

#include <cmath>
#include <emmintrin.h>

#include "Runtime/Math/Matrix/Matrix3x3f.h"

namespace
{
inline __m128 LoadVector3(const Vector3f& v)
{
    return _mm_set_ps(0.0f, v.z, v.y, v.x);
}

// The extent of a box after a linear map: |M| times the extent.
inline Vector3f AbsTransformExtent(const Matrix3x3f& m, const Vector3f& e)
{
    Vector3f result;
    for (int i = 0; i < 3; ++i)
        result[i] = std::fabs(m.Get(i, 0)) * e.x + std::fabs(m.Get(i, 1)) * e.y + std::fabs(m.Get(i, 2)) * e.z;
    return result;
}

inline AABB AABBFromMinMax(const Vector3f& min, const Vector3f& max)
{
    return AABB((min + max) * 0.5f, (max - min) * 0.5f);
}
} // namespace

void AABB::GetCorners(Vector3f out[8]) const
{
    for (int k = 0; k < 8; ++k)
        out[k] = Vector3f(m_Center.x + ((k & 1) ? m_Extent.x : -m_Extent.x),
                          m_Center.y + ((k & 2) ? m_Extent.y : -m_Extent.y),
                          m_Center.z + ((k & 4) ? m_Extent.z : -m_Extent.z));
}

bool AABB::IsInside(const AABB& other) const
{
    const Vector3f min = GetMin(), max = GetMax();
    const Vector3f otherMin = other.GetMin(), otherMax = other.GetMax();
    return min.x >= otherMin.x && min.y >= otherMin.y && min.z >= otherMin.z && max.x <= otherMax.x &&
           max.y <= otherMax.y && max.z <= otherMax.z;
}

void BoundsMinMax::GetCorners(Vector3f out[8]) const
{
    const float zs[2] = {m_Min.z, m_Max.z};
    for (int layer = 0; layer < 2; ++layer)
    {
        Vector3f* ring = out + 4 * layer;
        ring[0] = Vector3f(m_Min.x, m_Min.y, zs[layer]);
        ring[1] = Vector3f(m_Max.x, m_Min.y, zs[layer]);
        ring[2] = Vector3f(m_Max.x, m_Max.y, zs[layer]);
        ring[3] = Vector3f(m_Min.x, m_Max.y, zs[layer]);
    }
}

bool AABBContainsPoint(const AABB& box, const Vector3f& point)
{
    for (int i = 0; i < 3; ++i)
    {
        if (point[i] < box.m_Center[i] - box.m_Extent[i] || point[i] > box.m_Center[i] + box.m_Extent[i])
            return false;
    }
    return true;
}

bool BoundsMinMaxContainsPoint(const BoundsMinMax& box, const Vector3f& point)
{
    return box.m_Min.x <= point.x && point.x <= box.m_Max.x && box.m_Min.y <= point.y && point.y <= box.m_Max.y &&
           box.m_Min.z <= point.z && point.z <= box.m_Max.z;
}

void ClosestPointOnAABB(const Vector3f& point, const AABB& box, Vector3f& outPoint, float& outSqrDistance)
{
    float sqrDistance = 0.0f;
    Vector3f clamped;
    for (int i = 0; i < 3; ++i)
    {
        float d = point[i] - box.m_Center[i];
        const float e = box.m_Extent[i];
        if (d < -e)
        {
            sqrDistance += (d + e) * (d + e);
            d = -e;
        }
        else if (d > e)
        {
            sqrDistance += (d - e) * (d - e);
            d = e;
        }
        clamped[i] = d;
    }
    // Inside, the point itself is returned rather than center + d, which may differ by rounding.
    outPoint = sqrDistance == 0.0f ? point : box.m_Center + clamped;
    outSqrDistance = sqrDistance;
}

float SqrDistancePointAABB(const AABB& box, const Vector3f& point)
{
    const __m128 signBits = _mm_set1_ps(-0.0f);
    const __m128 offset = _mm_andnot_ps(signBits, _mm_sub_ps(LoadVector3(point), LoadVector3(box.m_Center)));
    const __m128 excess = _mm_max_ps(_mm_sub_ps(offset, LoadVector3(box.m_Extent)), _mm_setzero_ps());
    const __m128 sq = _mm_mul_ps(excess, excess);
    // x + y + z; the fourth lane is zero.
    const __m128 pairs = _mm_add_ps(sq, _mm_movehl_ps(sq, sq));
    return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, _MM_SHUFFLE(1, 1, 1, 1))));
}

AABB TransformAABBAffine(const AABB& box, const Matrix4x4f& m)
{
    const __m128 signBits = _mm_set1_ps(-0.0f);
    const __m128 col0 = _mm_loadu_ps(m.m_Data);
    const __m128 col1 = _mm_loadu_ps(m.m_Data + 4);
    const __m128 col2 = _mm_loadu_ps(m.m_Data + 8);
    const __m128 col3 = _mm_loadu_ps(m.m_Data + 12);
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;

    const __m128 center = _mm_add_ps(_mm_add_ps(_mm_mul_ps(col0, _mm_set1_ps(c.x)), _mm_mul_ps(col1, _mm_set1_ps(c.y))),
                                     _mm_add_ps(_mm_mul_ps(col2, _mm_set1_ps(c.z)), col3));
    const __m128 extent = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_andnot_ps(signBits, col0), _mm_set1_ps(e.x)),
                                                _mm_mul_ps(_mm_andnot_ps(signBits, col1), _mm_set1_ps(e.y))),
                                     _mm_mul_ps(_mm_andnot_ps(signBits, col2), _mm_set1_ps(e.z)));
    alignas(16) float centerOut[4], extentOut[4];
    _mm_store_ps(centerOut, center);
    _mm_store_ps(extentOut, extent);
    return AABB(Vector3f(centerOut[0], centerOut[1], centerOut[2]), Vector3f(extentOut[0], extentOut[1], extentOut[2]));
}

AABB TransformAABBByCorners(const AABB& box, const Matrix4x4f& m)
{
    Vector3f corners[8];
    box.GetCorners(corners);
    Vector3f min = Vector3f::infinity, max = -Vector3f::infinity;
    for (const Vector3f& corner : corners)
    {
        const Vector3f p = m.MultiplyPoint3(corner);
        min = Min(min, p);
        max = Max(max, p);
    }
    return AABBFromMinMax(min, max);
}

BoundsMinMax TransformAABBByCornersMinMax(const BoundsMinMax& box, const Matrix4x4f& m)
{
    Vector3f corners[8];
    box.GetCorners(corners);
    BoundsMinMax result = BoundsMinMax::empty;
    for (const Vector3f& corner : corners)
        result.Encapsulate(m.MultiplyPoint3(corner));
    return result;
}

AABB TransformAABBRotationTranslation(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    const Matrix3x3f r = RotationMatrixFromQuaternion(rotation);
    return AABB(r.MultiplyVector3(box.m_Center) + position, AbsTransformExtent(r, box.m_Extent));
}

AABB InverseTransformAABBRotationTranslation(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    const Matrix3x3f r = RotationMatrixFromQuaternion(Conjugate(rotation));
    return AABB(r.MultiplyVector3(box.m_Center - position), AbsTransformExtent(r, box.m_Extent));
}

float SqrDistancePointLine(const Vector3f& origin, const Vector3f& direction, const Vector3f& point)
{
    const float h = Dot(point - origin, direction) / Dot(direction, direction);
    return SqrMagnitude(point - (origin + direction * h));
}

Sphere BoundingSphereAboutOrigin(const Vector3f* points, int count)
{
    float largest = 0.0f;
    for (int i = 0; i < count; ++i)
        largest = std::fmax(largest, SqrMagnitude(points[i]));
    return Sphere(Vector3f::zero, std::sqrt(largest));
}

void ExtractProjectionPlanes(const Matrix4x4f& m, Plane planes[6])
{
    const Vector4f row0 = m.GetRow(0), row1 = m.GetRow(1), row2 = m.GetRow(2), row3 = m.GetRow(3);
    const Vector4f coefficients[6] = {row3 + row0, row3 - row0, row3 + row1, row3 - row1, row3 + row2, row3 - row2};
    for (int i = 0; i < 6; ++i)
    {
        const Vector4f& p = coefficients[i];
        const float inverseLength = 1.0f / std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        planes[i] = Plane(Vector3f(p.x, p.y, p.z) * inverseLength, p.w * inverseLength);
    }
}
