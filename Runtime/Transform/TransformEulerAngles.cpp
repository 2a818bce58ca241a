#include "Runtime/Transform/TransformEulerAngles.h"

#include <cmath>

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kGimbalLockSquare = 0.99999595f;

// Per order, the signs d and e of x = d.x·sx·cy·cz + e.x·cx·sy·sz, y = d.y·sx·cy·sz + e.y·cx·sy·cz,
// z = d.z·cx·cy·sz + e.z·sx·sy·cz, w = d.w·cx·cy·cz + e.w·sx·sy·sz: the expanded products
// qZ·qY·qX, qY·qZ·qX, qX·qZ·qY, qZ·qX·qY, qY·qX·qZ, qX·qY·qZ.
struct EulerSigns
{
    float d[4];
    float e[4];
};
constexpr EulerSigns kSigns[6] = {
    {{1, 1, 1, 1}, {-1, 1, -1, 1}}, {{1, 1, 1, 1}, {1, 1, -1, -1}}, {{1, -1, 1, 1}, {-1, 1, 1, 1}},
    {{1, 1, 1, 1}, {-1, 1, 1, -1}}, {{1, -1, 1, 1}, {1, 1, -1, 1}}, {{1, -1, 1, 1}, {1, 1, 1, -1}},
};

// Which angle is first, middle and last, where the middle one's sine sits in the rotation matrix and
// how the other two are read: angle = atan2(sign·m[a], sign·m[b]).
struct Decomposition
{
    int first, middle, last;
    int sinRow, sinColumn;
    float sinSign;
    int firstY[2], firstX[2];
    float firstYSign;
    int lastY[2], lastX[2];
    float lastYSign;
};
// The elements follow the rotation matrix of the order's quaternion for column vectors.
constexpr Decomposition kDecompositions[6] = {
    {0, 1, 2, 2, 0, -1, {2, 1}, {2, 2}, 1, {1, 0}, {0, 0}, 1},
    {0, 2, 1, 1, 0, 1, {1, 2}, {1, 1}, -1, {2, 0}, {0, 0}, -1},
    {1, 2, 0, 0, 1, -1, {0, 2}, {0, 0}, 1, {2, 1}, {1, 1}, 1},
    {1, 0, 2, 2, 1, 1, {2, 0}, {2, 2}, -1, {0, 1}, {1, 1}, -1},
    {2, 0, 1, 1, 2, -1, {1, 0}, {1, 1}, 1, {0, 2}, {2, 2}, 1},
    {2, 1, 0, 0, 2, 1, {0, 1}, {0, 0}, -1, {1, 2}, {2, 2}, -1},
};
} // namespace

bool TransformEulerToQuaternion(const Vector3f& degrees, int32_t order, Quaternionf& out)
{
    if (!IsValidTransformRotationOrder(order))
        return false;
    const float hx = degrees.x * kDegreesToRadians * 0.5f;
    const float hy = degrees.y * kDegreesToRadians * 0.5f;
    const float hz = degrees.z * kDegreesToRadians * 0.5f;
    const float sx = std::sin(hx), cx = std::cos(hx);
    const float sy = std::sin(hy), cy = std::cos(hy);
    const float sz = std::sin(hz), cz = std::cos(hz);
    const EulerSigns& s = kSigns[order];
    out.x = s.d[0] * sx * cy * cz + s.e[0] * cx * sy * sz;
    out.y = s.d[1] * sx * cy * sz + s.e[1] * cx * sy * cz;
    out.z = s.d[2] * cx * cy * sz + s.e[2] * sx * sy * cz;
    out.w = s.d[3] * cx * cy * cz + s.e[3] * sx * sy * sz;
    return true;
}

Vector3f TransformQuaternionToEuler(const Quaternionf& q, int32_t order)
{
    if (!IsValidTransformRotationOrder(order))
        return Vector3f::zero;
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    // Diagonal in the w² form, so that a slightly unnormalised rotation keeps its angles.
    float m[3][3];
    m[0][0] = w * w + x * x - y * y - z * z;
    m[1][1] = w * w - x * x + y * y - z * z;
    m[2][2] = w * w - x * x - y * y + z * z;
    m[0][1] = 2.0f * (x * y - w * z);
    m[0][2] = 2.0f * (x * z + w * y);
    m[1][0] = 2.0f * (x * y + w * z);
    m[1][2] = 2.0f * (y * z - w * x);
    m[2][0] = 2.0f * (x * z - w * y);
    m[2][1] = 2.0f * (y * z + w * x);

    const Decomposition& d = kDecompositions[order];
    const float sine = d.sinSign * m[d.sinRow][d.sinColumn];
    float angles[3];
    angles[d.middle] = std::asin(sine < -1.0f ? -1.0f : (sine > 1.0f ? 1.0f : sine));
    // A NaN element fails the comparison and counts as gimbal lock.
    if (sine * sine < kGimbalLockSquare)
    {
        angles[d.first] = std::atan2(d.firstYSign * m[d.firstY[0]][d.firstY[1]], m[d.firstX[0]][d.firstX[1]]);
        angles[d.last] = std::atan2(d.lastYSign * m[d.lastY[0]][d.lastY[1]], m[d.lastX[0]][d.lastX[1]]);
    }
    else
    {
        const float component = q[d.first];
        angles[d.first] = std::atan2(2.0f * component * w, w * w - component * component);
        angles[d.last] = 0.0f;
    }
    return Vector3f(angles[0], angles[1], angles[2]) * kRadiansToDegrees;
}
