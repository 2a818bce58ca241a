#include "Runtime/Graphics/Mesh/MeshBoneBounds.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"

#include <cstring>

namespace
{
// Corner copies below this many bytes live on the stack.
constexpr uint32_t kStackCornerBytes = 2000;
} // namespace

void CalculateBoneBounds(const Matrix4x4f* bindPoses, const uint8_t* positions, uint32_t positionStride,
                         const BoneWeights4* weights, uint32_t vertexCount,
                         const dynamic_array<BlendShapeVertex>* blendShapeVertices, BoundsMinMax* bounds)
{
    const bool withShapes = blendShapeVertices != nullptr && !blendShapeVertices->empty();
    Vector3f* corners = nullptr;
    Vector3f stackCorners[kStackCornerBytes / sizeof(Vector3f) + 1];
    const uint64_t cornerBytes = uint64_t(vertexCount) * 2 * sizeof(Vector3f);
    bool onHeap = false;
    if (withShapes)
    {
        if (cornerBytes < kStackCornerBytes)
            corners = stackCorners;
        else
        {
            corners = static_cast<Vector3f*>(MallocWithLabel(size_t(cornerBytes), 16, kLabelTempAlloc));
            onHeap = true;
            if (corners == nullptr)
                return;
        }
        // Minimum corners first, then maximum corners.
        for (uint32_t i = 0; i < vertexCount; ++i)
        {
            std::memcpy(&corners[i], positions + size_t(positionStride) * i, sizeof(Vector3f));
            corners[vertexCount + i] = corners[i];
        }
        for (const BlendShapeVertex& delta : *blendShapeVertices)
        {
            if (delta.index >= vertexCount)
                continue;
            Vector3f base;
            std::memcpy(&base, positions + size_t(positionStride) * delta.index, sizeof(base));
            const Vector3f moved = base + delta.vertex;
            corners[delta.index] = Min(corners[delta.index], moved);
            corners[vertexCount + delta.index] = Max(corners[vertexCount + delta.index], moved);
        }
    }
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        const BoneWeights4& influence = weights[i];
        for (int32_t k = 0; k < 4; ++k)
        {
            if (!(influence.weight[k] > 0.0f))
                continue;
            const int32_t bone = influence.boneIndex[k];
            const Matrix4x4f& pose = bindPoses[bone];
            if (withShapes)
            {
                bounds[bone].Encapsulate(pose.MultiplyPoint3(corners[i]));
                bounds[bone].Encapsulate(pose.MultiplyPoint3(corners[vertexCount + i]));
            }
            else
            {
                Vector3f p;
                std::memcpy(&p, positions + size_t(positionStride) * i, sizeof(p));
                bounds[bone].Encapsulate(pose.MultiplyPoint3(p));
            }
        }
    }
    if (onHeap)
        FreeWithLabel(corners, kLabelTempAlloc);
}
