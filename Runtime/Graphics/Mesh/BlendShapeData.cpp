#include "Runtime/Graphics/Mesh/BlendShapeData.h"

#include "Runtime/Core/Utility/Crc32.h"

#include <cmath>
#include <cstring>

namespace
{
bool Moves(const Vector3f& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) > kBlendShapeDeltaEpsilon;
}
} // namespace

bool MeshBlendShape::UpdateFlags(const dynamic_array<BlendShapeVertex>& vertices)
{
    hasNormals = false;
    hasTangents = false;
    const uint32_t end = firstVertex + vertexCount;
    for (uint32_t i = firstVertex; i < end && i < vertices.size(); ++i)
    {
        hasNormals = hasNormals || Moves(vertices[i].normal);
        hasTangents = hasTangents || Moves(vertices[i].tangent);
    }
    return hasTangents;
}

const char* BlendShapeData::GetChannelName(int32_t index) const
{
    if (index < 0 || uint32_t(index) >= channels.size())
        return "";
    const char* name = channels[index].name.c_str();
    return name != nullptr ? name : "";
}

int32_t BlendShapeData::GetChannelIndex(const char* name) const
{
    for (uint32_t i = 0; i < channels.size(); ++i)
    {
        const char* own = channels[i].name.c_str();
        if (std::strcmp(own != nullptr ? own : "", name) == 0)
            return int32_t(i);
    }
    return -1;
}

int32_t BlendShapeData::GetChannelIndexByHash(uint32_t hash) const
{
    for (uint32_t i = 0; i < channels.size(); ++i)
        if (channels[i].nameHash == hash)
            return int32_t(i);
    return -1;
}

void BlendShapeData::Clear()
{
    vertices.clear();
    shapes.clear();
    channels.clear();
    fullWeights.clear();
}

void InitBlendShapeChannel(const EngineString& name, int32_t frameIndex, int32_t frameCount,
                           MeshBlendShapeChannel& channel)
{
    channel.name.Assign(name.c_str(), kLabelGeometry);
    channel.nameHash = Crc32(name.data(), name.size());
    channel.frameIndex = frameIndex;
    channel.frameCount = frameCount;
}

uint32_t AppendBlendShapeFrameVertices(const Vector3f* positions, const Vector3f* normals, const Vector3f* tangents,
                                       dynamic_array<BlendShapeVertex>& vertices, MeshBlendShape& frame,
                                       uint32_t vertexCount)
{
    frame.firstVertex = vertices.size();
    // Grown once to the most the frame can need, so the appends below never reallocate.
    if (vertices.capacity() < vertices.size() + vertexCount)
        vertices.reserve(vertices.size() + vertexCount);
    frame.hasNormals = false;
    frame.hasTangents = false;
    const Vector3f zero(0.0f, 0.0f, 0.0f);
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        const bool normalMoves = normals != nullptr && Moves(normals[i]);
        const bool tangentMoves = tangents != nullptr && Moves(tangents[i]);
        frame.hasNormals = frame.hasNormals || normalMoves;
        frame.hasTangents = frame.hasTangents || tangentMoves;
        if (Moves(positions[i]) || normalMoves || tangentMoves)
        {
            BlendShapeVertex delta;
            delta.vertex = positions[i];
            delta.normal = normals != nullptr ? normals[i] : zero;
            delta.tangent = tangents != nullptr ? tangents[i] : zero;
            delta.index = i;
            vertices.push_back(delta);
        }
    }
    frame.vertexCount = vertices.size() - frame.firstVertex;
    return frame.vertexCount;
}

uint32_t ExpandBlendShapeFrame(Vector3f* positions, Vector3f* normals, Vector3f* tangents,
                               const dynamic_array<BlendShapeVertex>& vertices, const MeshBlendShape& frame,
                               uint32_t vertexCount)
{
    const Vector3f zero(0.0f, 0.0f, 0.0f);
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        positions[i] = zero;
        if (normals != nullptr)
            normals[i] = zero;
        if (tangents != nullptr)
            tangents[i] = zero;
    }
    uint32_t visited = 0;
    const uint32_t end = frame.firstVertex + frame.vertexCount;
    for (uint32_t i = frame.firstVertex; i < end && i < vertices.size(); ++i, ++visited)
    {
        const BlendShapeVertex& delta = vertices[i];
        // Deltas come from files unchecked; one past the arrays is dropped rather than written.
        if (delta.index >= vertexCount)
            continue;
        positions[delta.index] = delta.vertex;
        if (normals != nullptr && frame.hasNormals)
            normals[delta.index] = delta.normal;
        if (tangents != nullptr && frame.hasTangents)
            tangents[delta.index] = delta.tangent;
    }
    return visited;
}
