#pragma once

// Per-vertex tangent frames for normal mapping, from triangle positions and texture coordinates.
// Triangles whose texture mapping is degenerate contribute nothing.

#include <cstdint>

#include "Runtime/Math/Matrix/Matrix3x3f.h"
#include "Runtime/Math/Vector/Vector2f.h"
#include "Runtime/Math/Vector/Vector3f.h"
#include "Runtime/Math/Vector/Vector4f.h"

// One triangle corner's share of a vertex's tangent and binormal, in double precision.
struct TangentContribution
{
    double tangent[3];
    double binormal[3];
};

// The contributions of a triangle's corners 0, 1, 2, weighted by the texture-mapping area and the
// corner angle. The caller sums them per vertex and then calls ComputeVertexTangent.
void ComputeTriangleTangentContributions(const Vector3f positions[3], const Vector2f uvs[3],
                                         TangentContribution out[3]);
// The vertex tangent from summed contributions: a unit tangent perpendicular to normal, and in w the
// handedness (+1 or -1) that makes binormal = w * (normal x tangent).
Vector4f ComputeVertexTangent(const double tangentSum[3], const double binormalSum[3], const Vector3f& normal);

// One basis per vertex with tangent, binormal and normal as columns. indices holds three per triangle;
// triangles with an index outside the vertices are skipped.
void ComputeTangentSpaceBasis(const Vector3f* positions, const Vector2f* uvs, const Vector3f* normals, Matrix3x3f* out,
                              uint32_t vertexCount, const uint32_t* indices, uint32_t triangleCount);
