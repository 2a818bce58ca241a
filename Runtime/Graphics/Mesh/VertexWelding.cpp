#include "Runtime/Graphics/Mesh/VertexWelding.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"

#include <cmath>
#include <cstring>

namespace
{
// Bone weights closer than this count as equal (the float with bits 0x358637BD).
constexpr float kWeldWeightTolerance = 1e-6f;
static_assert(kWeldWeightTolerance == 0x1.0c6f7ap-20f);

uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The sign bits never reach the bucket, so -0 and +0 share one.
uint32_t WeldBucket(const Vector3f& p, uint32_t bucketMask)
{
    uint32_t h = (FloatBits(p.x) + 11u * FloatBits(p.y) - 17u * FloatBits(p.z)) & 0x7FFFFFFFu;
    return (h ^ (h >> 12) ^ (h >> 22)) & bucketMask;
}

bool SameWeights(const BoneWeights4& a, const BoneWeights4& b)
{
    for (int k = 0; k < 4; ++k)
    {
        // Written so that a NaN difference fails.
        if (!(std::fabs(a.weight[k] - b.weight[k]) <= kWeldWeightTolerance) || a.boneIndex[k] != b.boneIndex[k])
            return false;
    }
    return true;
}

void LogWeldError(const char* message)
{
    LogMessage(message, 0, __FILE__, __LINE__, kLogModeError);
}

// Both routines: weights is null when vertices merge by position alone.
bool Weld(dynamic_array<Vector3f>& vertices, dynamic_array<BoneWeights4>* weights, dynamic_array<uint16_t>& indices,
          dynamic_array<uint16_t>& remap)
{
    const uint32_t count = vertices.size();
    // Every refusal is decided before anything changes.
    if (count > kMaxWeldVertexCount)
    {
        LogWeldError("Cannot weld more than 65536 vertices: their indices are 16 bits wide");
        remap.resize_uninitialized(0);
        return false;
    }
    if (weights != nullptr && weights->size() != count)
    {
        LogWeldError("Cannot weld vertices: the bone weights are not one per vertex");
        remap.resize_uninitialized(0);
        return false;
    }
    for (uint16_t index : indices)
    {
        if (index >= count)
        {
            LogWeldError("Cannot weld vertices: an index lies beyond the vertex array");
            remap.resize_uninitialized(0);
            return false;
        }
    }

    const uint32_t bucketCount = WeldBucketCount(count);
    // One block: bucket heads, then one chain link per output vertex.
    int32_t* table = static_cast<int32_t*>(MallocWithLabel((size_t(bucketCount) + count) * sizeof(int32_t),
                                                           alignof(int32_t), kLabelTempAlloc,
                                                           kAllocateOptionCallerHandlesFailure, __FILE__, __LINE__));
    if (table == nullptr || !remap.resize_uninitialized(count))
    {
        FreeWithLabel(table, kLabelTempAlloc);
        LogWeldError("Cannot weld vertices: out of memory");
        remap.resize_uninitialized(0);
        return false;
    }
    int32_t* heads = table;
    int32_t* links = table + bucketCount;
    for (uint32_t b = 0; b < bucketCount; ++b)
        heads[b] = -1;

    Vector3f* v = vertices.data();
    BoneWeights4* w = weights != nullptr ? weights->data() : nullptr;
    uint16_t* map = remap.data();
    const uint32_t bucketMask = bucketCount - 1;
    uint32_t out = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Read before slot out (never beyond i) is written.
        const Vector3f p = v[i];
        const uint32_t bucket = WeldBucket(p, bucketMask);
        int32_t match = -1;
        for (int32_t c = heads[bucket]; c != -1; c = links[c])
        {
            const Vector3f& q = v[c];
            if (q.x == p.x && q.y == p.y && q.z == p.z && (w == nullptr || SameWeights(w[i], w[c])))
            {
                match = c;
                break;
            }
        }
        if (match != -1)
        {
            map[i] = uint16_t(match);
            continue;
        }
        map[i] = uint16_t(out);
        v[out] = p;
        if (w != nullptr)
            w[out] = w[i];
        links[out] = heads[bucket];
        heads[bucket] = int32_t(out);
        ++out;
    }
    FreeWithLabel(table, kLabelTempAlloc);

    if (out == count)
        return false;
    vertices.resize_uninitialized(out);
    if (weights != nullptr)
        weights->resize_uninitialized(out);
    for (uint16_t& index : indices)
        index = map[index];
    return true;
}
} // namespace

uint32_t WeldBucketCount(uint32_t vertexCount)
{
    uint32_t x = vertexCount - 1;
    x |= x >> 1;
    x |= x >> 2;
    x |= x >> 4;
    x |= x >> 8;
    x |= x >> 16;
    uint32_t buckets = x + 1;
    return buckets == 0 ? 1 : buckets;
}

bool WeldVertexPositions(dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices,
                         dynamic_array<uint16_t>& remap)
{
    return Weld(vertices, nullptr, indices, remap);
}

bool WeldVertexPositionsWithSkin(dynamic_array<Vector3f>& vertices, dynamic_array<BoneWeights4>& weights,
                                 dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap)
{
    return Weld(vertices, weights.empty() ? nullptr : &weights, indices, remap);
}
