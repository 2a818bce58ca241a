#include "Runtime/Math/Rotation/EulerAngles.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"

#include <cmath>

RotationOrder SanitizeRotationOrder(int32_t order)
{
    if (order >= 0 && order < kRotationOrderCount)
        return static_cast<RotationOrder>(order);
    // Orders arrive from stored curves, so a bad one is bad data, not a programming error.
    CoreLogReportFormat(kLogModeError, __FILE__, __LINE__,
                        "Invalid rotation order %d. Expected 0 to 5; the default order ZXY is used instead.",
                        int(order));
    return kOrderDefault;
}

Quaternionf QuaternionFromEuler(const Vector3f& radians, int32_t order)
{
    const Vector3f half = radians * 0.5f;
    const Quaternionf qx(std::sin(half.x), 0.0f, 0.0f, std::cos(half.x));
    const Quaternionf qy(0.0f, std::sin(half.y), 0.0f, std::cos(half.y));
    const Quaternionf qz(0.0f, 0.0f, std::sin(half.z), std::cos(half.z));
    // The leftmost factor acts last.
    switch (SanitizeRotationOrder(order))
    {
    case kOrderXYZ:
        return qz * qy * qx;
    case kOrderXZY:
        return qy * qz * qx;
    case kOrderYZX:
        return qx * qz * qy;
    case kOrderYXZ:
        return qz * qx * qy;
    case kOrderZYX:
        return qx * qy * qz;
    case kOrderZXY:
    default:
        return qy * qx * qz;
    }
}

namespace
{
struct QuaternionProducts
{
    float XX, XY, XZ, XW, YY, YZ, YW, ZZ, ZW, WW;
};

// Each output angle is one of these, fed the two sides of its atan2 or the argument of its asin.
enum class Extract : uint8_t
{
    Zero,
    Atan2,
    Asin,
    NegativeAsin,
};

float Apply(Extract kind, float a, float b)
{
    switch (kind)
    {
    case Extract::Atan2:
        return std::atan2(a, b);
    case Extract::Asin:
        return static_cast<float>(std::asin(std::fmax(-1.0, std::fmin(1.0, double(a)))));
    case Extract::NegativeAsin:
        return -static_cast<float>(std::asin(std::fmax(-1.0, std::fmin(1.0, double(a)))));
    case Extract::Zero:
    default:
        return 0.0f;
    }
}

struct OrderRow
{
    Extract kind[3];
    int firstAxis; // the axis that acts first, dropped near gimbal lock
};

// Per order, which extraction each of x, y, z uses.
constexpr OrderRow kOrderRows[kRotationOrderCount] = {
    {{Extract::Atan2, Extract::NegativeAsin, Extract::Atan2}, 0}, // XYZ
    {{Extract::Atan2, Extract::Atan2, Extract::Asin}, 0},         // XZY
    {{Extract::Atan2, Extract::Atan2, Extract::NegativeAsin}, 1}, // YZX
    {{Extract::Asin, Extract::Atan2, Extract::Atan2}, 1},         // YXZ
    {{Extract::NegativeAsin, Extract::Atan2, Extract::Atan2}, 2}, // ZXY
    {{Extract::Atan2, Extract::Asin, Extract::Atan2}, 2},         // ZYX
};

// The middle-axis term whose size tells gimbal lock.
float MiddleTerm(const QuaternionProducts& p, RotationOrder order)
{
    switch (order)
    {
    case kOrderXYZ:
        return p.XZ - p.YW;
    case kOrderXZY:
        return p.XY + p.ZW;
    case kOrderYZX:
        return p.XY - p.ZW;
    case kOrderYXZ:
        return p.XW + p.YZ;
    case kOrderZYX:
        return p.XZ + p.YW;
    case kOrderZXY:
    default:
        return p.YZ - p.XW;
    }
}

// The (a, b) arguments of each angle's extraction in the normal case; asin angles use a = 2s.
void NormalArguments(const QuaternionProducts& p, RotationOrder order, float s, float a[3], float b[3])
{
    const float two_s = 2.0f * s;
    switch (order)
    {
    case kOrderXYZ:
        a[0] = 2.0f * (p.XW + p.YZ), b[0] = p.WW - p.XX - p.YY + p.ZZ;
        a[1] = two_s, b[1] = 0.0f;
        a[2] = 2.0f * (p.XY + p.ZW), b[2] = p.WW + p.XX - p.YY - p.ZZ;
        break;
    case kOrderXZY:
        a[0] = 2.0f * (p.XW - p.YZ), b[0] = p.WW - p.XX + p.YY - p.ZZ;
        a[1] = 2.0f * (p.YW - p.XZ), b[1] = p.WW + p.XX - p.YY - p.ZZ;
        a[2] = two_s, b[2] = 0.0f;
        break;
    case kOrderYZX:
        a[0] = 2.0f * (p.XW + p.YZ), b[0] = p.WW - p.XX + p.YY - p.ZZ;
        a[1] = 2.0f * (p.XZ + p.YW), b[1] = p.WW + p.XX - p.YY - p.ZZ;
        a[2] = two_s, b[2] = 0.0f;
        break;
    case kOrderYXZ:
        a[0] = two_s, b[0] = 0.0f;
        a[1] = 2.0f * (p.YW - p.XZ), b[1] = p.WW - p.XX - p.YY + p.ZZ;
        a[2] = 2.0f * (p.ZW - p.XY), b[2] = p.WW - p.XX + p.YY - p.ZZ;
        break;
    case kOrderZYX:
        a[0] = 2.0f * (p.XW - p.YZ), b[0] = p.WW - p.XX - p.YY + p.ZZ;
        a[1] = two_s, b[1] = 0.0f;
        a[2] = 2.0f * (p.ZW - p.XY), b[2] = p.WW + p.XX - p.YY - p.ZZ;
        break;
    case kOrderZXY:
    default:
        a[0] = two_s, b[0] = 0.0f;
        a[1] = 2.0f * (p.XZ + p.YW), b[1] = p.WW - p.XX - p.YY + p.ZZ;
        a[2] = 2.0f * (p.XY + p.ZW), b[2] = p.WW - p.XX + p.YY - p.ZZ;
        break;
    }
}

// Near gimbal lock the last-acting axis takes the whole remaining turn about the locked pair; its
// atan2 arguments, by order.
void LockedArguments(const QuaternionProducts& p, RotationOrder order, float& a, float& b)
{
    switch (order)
    {
    case kOrderXYZ:
        a = (p.XZ - p.YW) * (p.XW - p.YZ) + (p.XW + p.YZ) * (p.XZ + p.YW);
        b = (p.XW - p.YZ) * (p.XW + p.YZ) - (p.XZ + p.YW) * (p.XZ - p.YW);
        break;
    case kOrderXZY:
        a = (p.XW - p.YZ) * (p.XY - p.ZW) + (p.XY + p.ZW) * (p.XW + p.YZ);
        b = (p.XW + p.YZ) * (p.XW - p.YZ) - (p.XY - p.ZW) * (p.XY + p.ZW);
        break;
    case kOrderYZX:
        a = (p.XZ + p.YW) * (p.XY + p.ZW) + (p.XY - p.ZW) * (p.YW - p.XZ);
        b = (p.YW - p.XZ) * (p.XZ + p.YW) - (p.XY + p.ZW) * (p.XY - p.ZW);
        break;
    case kOrderYXZ:
        a = (p.XW + p.YZ) * (p.XZ + p.YW) + (p.YW - p.XZ) * (p.YZ - p.XW);
        b = (p.XZ + p.YW) * (p.YW - p.XZ) - (p.YZ - p.XW) * (p.XW + p.YZ);
        break;
    case kOrderZYX:
        a = (p.XZ + p.YW) * (p.XY + p.ZW) + (p.ZW - p.XY) * (p.XZ - p.YW);
        b = (p.XY + p.ZW) * (p.ZW - p.XY) - (p.XZ - p.YW) * (p.XZ + p.YW);
        break;
    case kOrderZXY:
    default:
        a = (p.XW - p.YZ) * (p.XY - p.ZW) + (p.XY + p.ZW) * (p.XW + p.YZ);
        b = (p.XW - p.YZ) * (p.XW + p.YZ) - (p.XY - p.ZW) * (p.XY + p.ZW);
        break;
    }
}
} // namespace

Vector3f EulerFromQuaternion(const Quaternionf& q, int32_t order)
{
    const RotationOrder o = SanitizeRotationOrder(order);
    const QuaternionProducts p = {q.x * q.x, q.x * q.y, q.x * q.z, q.x * q.w, q.y * q.y,
                                  q.y * q.z, q.y * q.w, q.z * q.z, q.z * q.w, q.w * q.w};
    const float s = MiddleTerm(p, o);
    float a[3], b[3];
    NormalArguments(p, o, s, a, b);

    OrderRow row = kOrderRows[o];
    if (!(std::fabs(s) < 0.499999f))
    {
        // The last-acting axis is the one that is neither first nor the asin axis.
        const int first = row.firstAxis;
        int last = 0;
        for (int axis = 0; axis < 3; ++axis)
            if (axis != first && row.kind[axis] == Extract::Atan2)
                last = axis;
        LockedArguments(p, o, a[last], b[last]);
        row.kind[first] = Extract::Zero;
    }

    Vector3f result;
    for (int axis = 0; axis < 3; ++axis)
        result[axis] = Apply(row.kind[axis], a[axis], b[axis]);
    return result;
}
