#pragma once

// Per-bone bounds of a skinned mesh in each bone's bind space: every vertex adds its position (or, with
// blend shapes, the two corners of the box its displaced positions span) to the boxes of the bones that
// influence it with a weight above zero.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Graphics/Mesh/BlendShapeData.h"
#include "Runtime/Graphics/Mesh/BoneWeights.h"
#include "Runtime/Math/Geometry/BoundsMinMax.h"
#include "Runtime/Math/Matrix/Matrix4x4f.h"

#include <cstdint>

// bindPoses and bounds hold one entry per bone; every bone index of the weights must be below that count.
// Blend shape deltas whose vertex is not below vertexCount are skipped.
void CalculateBoneBounds(const Matrix4x4f* bindPoses, const uint8_t* positions, uint32_t positionStride,
                         const BoneWeights4* weights, uint32_t vertexCount,
                         const dynamic_array<BlendShapeVertex>* blendShapeVertices, BoundsMinMax* bounds);
