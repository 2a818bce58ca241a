#pragma once

// Merges the vertices of a plain vertex array that sit at exactly the same position, compacts the array
// in place (distinct vertices keep the order of their first occurrence) and rewrites a 16-bit triangle
// index array to the merged vertices. Collision-mesh extraction welds before cooking.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Graphics/Mesh/BoneWeights.h"
#include "Runtime/Math/Vector/Vector3f.h"

#include <cstdint>

// Vertex indices are 16 bits wide: no more vertices than this can be welded.
constexpr uint32_t kMaxWeldVertexCount = 65536;

// The number of hash buckets for a vertex count: the smallest power of two at least count, 1 for 0.
uint32_t WeldBucketCount(uint32_t vertexCount);

// True when at least one vertex was merged; then the vertices shrink to the distinct ones and every
// index e becomes remap[e]. Otherwise the arrays keep their contents and remap is the identity.
// More than kMaxWeldVertexCount vertices or an index beyond the vertices changes nothing: the result is
// false with an empty remap.
bool WeldVertexPositions(dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices,
                         dynamic_array<uint16_t>& remap);

// The same, where vertices also need equal bones and weights no more than 1e-6 apart to merge; an empty
// weight array welds by position alone. A non-empty weight array must hold one entry per vertex.
bool WeldVertexPositionsWithSkin(dynamic_array<Vector3f>& vertices, dynamic_array<BoneWeights4>& weights,
                                 dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap);
