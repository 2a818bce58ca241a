#include "Runtime/Math/Geometry/TangentFrames.h"

#include <cassert>
#include <cmath>
#include <utility>

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"

namespace
{
struct Vector3d
{
    double x, y, z;
};

inline Vector3d Widen(const Vector3f& v)
{
    return {v.x, v.y, v.z};
}
inline Vector3d operator+(const Vector3d& a, const Vector3d& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vector3d operator-(const Vector3d& a, const Vector3d& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vector3d operator*(const Vector3d& v, double s)
{
    return {v.x * s, v.y * s, v.z * s};
}
inline double Dot(const Vector3d& a, const Vector3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vector3d Cross(const Vector3d& a, const Vector3d& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(const Vector3d& v)
{
    return std::sqrt(Dot(v, v));
}

constexpr double kTinyLength = 1e-10;

inline Vector3d DivideByLength(const Vector3d& v, double length)
{
    return length > kTinyLength ? v * (1.0 / length) : Vector3d{0, 0, 0};
}
inline Vector3d NormalizeOrZero(const Vector3d& v)
{
    return DivideByLength(v, Length(v));
}

// The angle between two edges leaving one corner.
inline double CornerAngle(const Vector3d& edgeA, const Vector3d& edgeB)
{
    double c = Dot(NormalizeOrZero(edgeA), NormalizeOrZero(edgeB));
    c = c < -1.0 ? -1.0 : (c > 1.0 ? 1.0 : c);
    return std::acos(c);
}

inline float Handedness(const Vector3d& normal, const Vector3d& tangent, const Vector3d& binormal)
{
    return Dot(Cross(normal, tangent), binormal) > 0.0 ? 1.0f : -1.0f;
}
} // namespace

void ComputeTriangleTangentContributions(const Vector3f positions[3], const Vector2f uvs[3], TangentContribution out[3])
{
    const Vector3d p0 = Widen(positions[0]), p1 = Widen(positions[1]), p2 = Widen(positions[2]);
    const double s1 = double(uvs[1].x) - uvs[0].x, t1 = double(uvs[1].y) - uvs[0].y;
    const double s2 = double(uvs[2].x) - uvs[0].x, t2 = double(uvs[2].y) - uvs[0].y;
    const double j = s1 * t2 - s2 * t1;

    Vector3d tangent{0, 0, 0}, binormal{0, 0, 0};
    if (std::fabs(j) >= 1e-8)
    {
        const Vector3d e1 = p1 - p0, e2 = p2 - p0;
        tangent = NormalizeOrZero(e1 * (t2 / j) - e2 * (t1 / j)) * std::fabs(j);
        binormal = NormalizeOrZero(e2 * (s1 / j) - e1 * (s2 / j)) * std::fabs(j);
    }

    const double angles[3] = {CornerAngle(p1 - p0, p2 - p0), CornerAngle(p2 - p1, p0 - p1),
                              CornerAngle(p0 - p2, p1 - p2)};
    for (int k = 0; k < 3; ++k)
    {
        const Vector3d t = tangent * angles[k], b = binormal * angles[k];
        out[k].tangent[0] = t.x;
        out[k].tangent[1] = t.y;
        out[k].tangent[2] = t.z;
        out[k].binormal[0] = b.x;
        out[k].binormal[1] = b.y;
        out[k].binormal[2] = b.z;
    }
}

Vector4f ComputeVertexTangent(const double tangentSum[3], const double binormalSum[3], const Vector3f& normal)
{
    const Vector3d n = Widen(normal);
    const Vector3d t = {tangentSum[0], tangentSum[1], tangentSum[2]};
    const Vector3d b = {binormalSum[0], binormalSum[1], binormalSum[2]};

    const Vector3d tOrtho = t - n * Dot(n, t);
    const double tLength = Length(tOrtho);
    const Vector3d tangent = DivideByLength(tOrtho, tLength);
    const Vector3d bOrtho = b - n * Dot(n, b) - tangent * Dot(tangent, b);
    const double bLength = Length(bOrtho);

    if (tLength > 1e-6 && bLength > 1e-6)
        return Vector4f(float(tangent.x), float(tangent.y), float(tangent.z), Handedness(n, tangent, bOrtho));

    // Degenerate sums: build the frame from the two coordinate axes least aligned with the normal.
    const double alignment[3] = {std::fabs(n.x), std::fabs(n.y), std::fabs(n.z)};
    int order[3] = {0, 1, 2};
    for (int i = 1; i < 3; ++i)
        for (int k = i; k > 0 && alignment[order[k]] < alignment[order[k - 1]]; --k)
            std::swap(order[k], order[k - 1]);
    const Vector3d axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const Vector3d& a = axes[order[0]];
    const Vector3d& c = axes[order[1]];

    Vector3d fallbackTangent = a - n * Dot(n, a);
    const double fallbackLength = Length(fallbackTangent);
    if (fallbackLength > 1e-5)
        fallbackTangent = fallbackTangent * (1.0 / fallbackLength);
    Vector3d fallbackBinormal = c - n * Dot(n, c) - fallbackTangent * Dot(fallbackTangent, c);
    const double binormalLength = Length(fallbackBinormal);
    if (binormalLength > 1e-5)
        fallbackBinormal = fallbackBinormal * (1.0 / binormalLength);
    return Vector4f(float(fallbackTangent.x), float(fallbackTangent.y), float(fallbackTangent.z),
                    Handedness(n, fallbackTangent, fallbackBinormal));
}

void ComputeTangentSpaceBasis(const Vector3f* positions, const Vector2f* uvs, const Vector3f* normals, Matrix3x3f* out,
                              uint32_t vertexCount, const uint32_t* indices, uint32_t triangleCount)
{
    // Columns 0 and 1 of each output matrix hold the vertex's tangent and binormal sums until the
    // final pass, so the routine needs no storage of its own.
    for (uint32_t v = 0; v < vertexCount; ++v)
        out[v].SetZero();

    // Indices come from mesh data, which may be corrupt: such triangles are left out and reported once.
    uint32_t skipped = 0;
    for (uint32_t tri = 0; tri < triangleCount; ++tri)
    {
        const uint32_t* corner = indices + 3 * tri;
        if (corner[0] >= vertexCount || corner[1] >= vertexCount || corner[2] >= vertexCount)
        {
            assert(!"triangle index outside the vertex range");
            ++skipped;
            continue;
        }
        const Vector3f& p0 = positions[corner[0]];
        const Vector2f& w0 = uvs[corner[0]];
        const float s1 = uvs[corner[1]].x - w0.x, t1 = uvs[corner[1]].y - w0.y;
        const float s2 = uvs[corner[2]].x - w0.x, t2 = uvs[corner[2]].y - w0.y;
        const float j = s1 * t2 - s2 * t1;
        if (std::fabs(j) < 1e-6f)
            continue;

        // The affine map taking the corner texture coordinates to the corner positions moves by these
        // two vectors per unit step in u and in v.
        const Vector3f e1 = positions[corner[1]] - p0, e2 = positions[corner[2]] - p0;
        const Vector3f tangent = NormalizeSafe((e1 * t2 - e2 * t1) / j);
        const Vector3f binormal = NormalizeSafe((e2 * s1 - e1 * s2) / j);
        for (int k = 0; k < 3; ++k)
        {
            float* sums = out[corner[k]].m_Data;
            for (int i = 0; i < 3; ++i)
            {
                sums[i] += tangent[i];
                sums[3 + i] += binormal[i];
            }
        }
    }

    if (skipped != 0)
        CoreLogReportFormat(kLogModeError, "", 0,
                            "Tangent space generation skipped %u triangles with vertex indices beyond the %u vertices.",
                            skipped, vertexCount);

    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        Vector3f tangentSum = out[v].GetColumn(0);
        const Vector3f binormal = NormalizeRobust(out[v].GetColumn(1));
        if (SqrMagnitude(tangentSum) < 1e-4f)
            tangentSum = Cross(binormal, normals[v]);
        out[v].SetAxes(NormalizeRobust(tangentSum), binormal, normals[v]);
    }
}
