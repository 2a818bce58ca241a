#pragma once

// A rectangular pyramid with its apex at position, opening along the forward axis and optionally
// truncated near the apex. In local coordinates it is near <= z <= far (0 <= z <= far when near <= 0)
// with |x| <= halfWidth * z / far and |y| <= halfHeight * z / far.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Matrix/Matrix3x3f.h"
#include "Runtime/Math/Vector/Vector3f.h"
#include "Runtime/Math/Vector/Vector4f.h"

struct PyramidVolume
{
    Vector3f position;
    // Columns: local x axis, local y axis, forward axis.
    Matrix3x3f rotation;
    // Half extents of the base rectangle, measured at the far distance.
    float halfWidth;
    float halfHeight;
    // Distance of the truncation plane from the apex; 0 or less means none.
    float near;
    float far;

    PyramidVolume() = default;
    PyramidVolume(const Vector3f& position_, const Matrix3x3f& rotation_, float halfWidth_, float halfHeight_,
                  float near_, float far_)
        : position(position_), rotation(rotation_), halfWidth(halfWidth_), halfHeight(halfHeight_), near(near_),
          far(far_)
    {
    }

    bool IsTruncated() const { return near > 0.0f; }
};

static_assert(sizeof(PyramidVolume) == 16 * sizeof(float));

// Replaces the contents of out with the volume's corners: the four base corners (-w,-h), (-w,+h),
// (+w,-h), (+w,+h), each followed by its near corner when truncated, then the apex when not truncated.
// false when the array could not grow.
bool BuildPyramidVolumeCorners(const PyramidVolume& volume, dynamic_array<Vector3f>& out);

// +1 when no point lies behind the plane through planePoint with this normal (points on it count for
// neither side; no points gives +1), -1 when some lie behind and none in front, 0 when both occur.
int ClassifyPointsAgainstPlane(const Vector3f* points, int count, const Vector3f& planePoint, const Vector3f& normal);
// Exact squared distance from point to the solid volume; 0 inside.
float SqrDistancePointPyramidVolume(const PyramidVolume& volume, const Vector3f& point);
// sphere is the centre in x, y, z and the radius in w. A sphere that only touches the volume does not
// intersect it.
bool PyramidVolumeIntersectsSphere(const PyramidVolume& volume, const Vector4f& sphere);
// Separating-axis test; some separated volumes that only touch a tested plane report an overlap.
bool PyramidVolumesOverlap(const PyramidVolume& a, const PyramidVolume& b);
