// The derived skinning data of a mesh: the bone index check, per-bone bounds and the reduced-quality skins.

#include "Runtime/Graphics/Mesh/Mesh.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Graphics/Mesh/MeshBoneBounds.h"

bool Mesh::VerifyBoneIndices(uint32_t boneCount)
{
    if (m_MaxBoneIndex == -2)
        return false;
    if (m_MaxBoneIndex != -1)
        return uint32_t(m_MaxBoneIndex) < boneCount;
    m_MaxBoneIndex = -2;
    int32_t largest = 0;
    for (const BoneWeights4& weights : m_Data->skin)
    {
        for (int32_t index : weights.boneIndex)
        {
            if (index < 0)
                return false;
            largest = index > largest ? index : largest;
        }
    }
    m_MaxBoneIndex = largest;
    return uint32_t(largest) < boneCount;
}

const dynamic_array<BoundsMinMax>& Mesh::GetPerBoneBounds()
{
    const uint32_t boneCount = m_Data->bindPoses.size();
    if (m_PerBoneBounds.size() == boneCount)
        return m_PerBoneBounds;
    if (!VerifyBoneIndices(boneCount))
    {
        LogMessage("Bone index is not within the number of bones.", 0, "", 0, kLogModeError, GetInstanceID());
        m_PerBoneBounds.clear();
        return m_PerBoneBounds;
    }
    m_PerBoneBounds.resize(boneCount, BoundsMinMax::empty);
    const StridedPointer positions = GetChannelVector3(kShaderChannelVertex);
    const uint32_t vertexCount = GetVertexCount();
    if (positions.pointer == nullptr || m_Data->skin.size() < vertexCount)
        return m_PerBoneBounds;
    CalculateBoneBounds(m_Data->bindPoses.data(), positions.pointer, positions.stride, m_Data->skin.data(), vertexCount,
                        m_Shapes.vertices.empty() ? nullptr : &m_Shapes.vertices, m_PerBoneBounds.data());
    return m_PerBoneBounds;
}

const void* Mesh::GetBoneWeightsForQuality(int32_t bonesPerVertex)
{
    const dynamic_array<BoneWeights4>& skin = m_Data->skin;
    if (skin.empty())
        return nullptr;
    switch (bonesPerVertex)
    {
    case 4:
        return skin.data();
    case 2:
        if (m_Data->twoBoneWeights.empty())
        {
            dynamic_array<BoneWeights2>& reduced = m_Data->twoBoneWeights;
            reduced.resize_uninitialized(skin.size());
            for (uint32_t i = 0; i < skin.size(); ++i)
            {
                const BoneWeights4& in = skin[i];
                const float sum = in.weight[0] + in.weight[1];
                BoneWeights2& out = reduced[i];
                // Two zero weights would divide by zero: the first bone takes the vertex whole.
                out.weight[0] = sum > 0.0f ? in.weight[0] / sum : 1.0f;
                out.weight[1] = sum > 0.0f ? in.weight[1] / sum : 0.0f;
                out.boneIndex[0] = in.boneIndex[0];
                out.boneIndex[1] = in.boneIndex[1];
            }
        }
        return m_Data->twoBoneWeights.data();
    case 1:
        if (m_Data->oneBoneIndices.empty())
        {
            dynamic_array<int32_t>& reduced = m_Data->oneBoneIndices;
            reduced.resize_uninitialized(skin.size());
            for (uint32_t i = 0; i < skin.size(); ++i)
                reduced[i] = skin[i].boneIndex[0];
        }
        return m_Data->oneBoneIndices.data();
    default:
        return nullptr;
    }
}

void Mesh::ClearSkinCache()
{
    m_PerBoneBounds.clear();
    // The caches live in the shared block: a shared block keeps them for its other holders.
    if (!m_Data->twoBoneWeights.empty() || !m_Data->oneBoneIndices.empty())
    {
        UnshareMeshData();
        m_Data->twoBoneWeights.clear();
        m_Data->oneBoneIndices.clear();
    }
    DeleteSkinWeightBuffers();
    m_MaxBoneIndex = -1;
}
