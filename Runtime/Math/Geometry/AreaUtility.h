#pragma once

// Triangle and projected box areas, and clipping a polygon to the front of one plane.

#include <cstdint>

#include "Runtime/Math/Geometry/Plane.h"
#include "Runtime/Math/Vector/Vector2f.h"
#include "Runtime/Math/Vector/Vector3f.h"

// Positive for clockwise order (x right, y up), negative for counter-clockwise.
float SignedTriangleArea2D(const Vector2f& p0, const Vector2f& p1, const Vector2f& p2);
// The same on x and y of three consecutive points.
float SignedTriangleArea2D(const Vector3f* triangle);
float TriangleArea3D(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2);

// Corners are numbered so that the faces are the corner sets sharing one bit of their number.
// Only x and y of each corner are used: the sum of the six projected face areas.
float ProjectedBoxArea(const Vector3f corners[8]);
// ProjectedBoxArea after the perspective scale of a camera with the given vertical field of view
// (degrees), clip range z1..z2 and screen size.
float PerspectiveBoxArea(const Vector3f corners[8], float fieldOfView, float z1, float z2, float screenSize);
// ProjectedBoxArea after scaling x and y of each corner by c / (|corner| * a + b).
float ScaledBoxArea(const Vector3f corners[8], float a, float b, float c);
float PerspectiveTriangleArea(const Vector3f corners[3], float fieldOfView, float z1, float z2, float screenSize);
float ScaledTriangleArea(const Vector3f corners[3], float a, float b, float c);
// Screen weight of a triangle seen from point: its area, scaled by how squarely it faces the point and
// falling off with distance.
float TriangleViewWeight(const Vector3f corners[3], float fieldOfView, float b, float c, const Vector3f& point);

// Keeps the part of a polygon (convex or not) in front of the plane; points within 0.001 of the plane
// count as on it. classes receives one byte per point (1 front, 0 on, 255 back); output needs room for
// 2 * count points. Returns the number of output points.
int ClipPolygonFrontOfPlane(int count, const Vector3f* points, const Plane& plane, uint8_t* classes, Vector3f* output);
