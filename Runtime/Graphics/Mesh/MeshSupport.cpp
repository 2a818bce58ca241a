// The mesh's support routines: colour byte order, channel extraction, sub-mesh bounds, triangle lists of
// quad and strip sub-meshes and the channel reset.

#include "Runtime/Graphics/Mesh/Mesh.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/VertexChannelConversion.h"

#include <cstring>
#include <utility>

namespace
{
void SwapRedAndBlue(uint8_t* begin, uint32_t stride, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, begin += stride)
        std::swap(begin[0], begin[2]);
}

// Copies one channel into a caller array in the given format; nothing when the channel or the vertex
// memory is missing.
void ExtractChannel(const VertexData& source, ShaderChannel channel, ChannelFormatAndDimension format, void* out)
{
    if (!source.HasChannel(channel) || source.GetData() == nullptr || out == nullptr)
        return;
    VertexData view;
    view.AttachSingleChannel(out, source.GetVertexCount(), channel, format);
    CopyVertexDataChannels(source.GetVertexCount(), 1u << channel, source, view);
}
} // namespace

void Mesh::SwapColorsToRGBA(bool convert)
{
    if (convert)
    {
        const StridedPointer colors = GetColor32Begin();
        if (colors.pointer != nullptr)
        {
            UnshareMeshData();
            const StridedPointer owned = GetColor32Begin();
            SwapRedAndBlue(owned.pointer, owned.stride, GetVertexCount());
        }
    }
    m_Flags &= uint8_t(~kMeshColorsSwizzled);
}

void Mesh::RestoreColorsToRGBA(bool convert)
{
    if ((m_Flags & kMeshColorsSwizzled) != 0)
        SwapColorsToRGBA(convert);
}

void Mesh::MatchDeviceColorOrder(bool convert)
{
    const ChannelInfo& info = m_Data->vertexData.GetChannel(kShaderChannelColor);
    if (info.dimension == 0 || info.format != kChannelFormatColor)
    {
        m_Flags &= uint8_t(~kMeshColorsSwizzled);
        return;
    }
    const bool deviceSwaps = GetGraphicsCaps().swapsColorBytes;
    const bool swizzled = (m_Flags & kMeshColorsSwizzled) != 0;
    if (swizzled == deviceSwaps)
        return;
    if (convert)
    {
        UnshareMeshData();
        const StridedPointer colors = GetColor32Begin();
        if (colors.pointer != nullptr)
            SwapRedAndBlue(colors.pointer, colors.stride, GetVertexCount());
    }
    if (deviceSwaps)
        m_Flags |= kMeshColorsSwizzled;
    else
        m_Flags &= uint8_t(~kMeshColorsSwizzled);
}

void Mesh::GetVertices(Vector3f* out) const
{
    ExtractChannel(m_Data->vertexData, kShaderChannelVertex, {kChannelFormatFloat, 3}, out);
}

void Mesh::GetNormals(Vector3f* out) const
{
    ExtractChannel(m_Data->vertexData, kShaderChannelNormal, {kChannelFormatFloat, 3}, out);
}

void Mesh::GetTangents(float* out) const
{
    ExtractChannel(m_Data->vertexData, kShaderChannelTangent, {kChannelFormatFloat, 4}, out);
}

void Mesh::GetUVs(int32_t texCoord, int32_t dimension, float* out) const
{
    if (texCoord < 0 || texCoord > 3 || dimension < 1 || dimension > 4)
        return;
    ExtractChannel(m_Data->vertexData, ShaderChannel(kShaderChannelTexCoord0 + texCoord),
                   {kChannelFormatFloat, uint8_t(dimension)}, out);
}

void Mesh::GetColors(float* out) const
{
    const StridedPointer colors = GetColor32Begin();
    if (colors.pointer == nullptr)
    {
        ExtractChannel(m_Data->vertexData, kShaderChannelColor, {kChannelFormatFloat, 4}, out);
        return;
    }
    const bool swizzled = (m_Flags & kMeshColorsSwizzled) != 0;
    const uint8_t* p = colors.pointer;
    for (uint32_t i = 0; i < GetVertexCount(); ++i, p += colors.stride, out += 4)
    {
        out[0] = float(p[swizzled ? 2 : 0]) / 255.0f;
        out[1] = float(p[1]) / 255.0f;
        out[2] = float(p[swizzled ? 0 : 2]) / 255.0f;
        out[3] = float(p[3]) / 255.0f;
    }
}

void Mesh::GetColors32(uint8_t* out) const
{
    const StridedPointer colors = GetColor32Begin();
    if (colors.pointer == nullptr)
    {
        ExtractChannel(m_Data->vertexData, kShaderChannelColor, {kChannelFormatColor, 4}, out);
        return;
    }
    const bool swizzled = (m_Flags & kMeshColorsSwizzled) != 0;
    const uint8_t* p = colors.pointer;
    for (uint32_t i = 0; i < GetVertexCount(); ++i, p += colors.stride, out += 4)
    {
        std::memcpy(out, p, 4);
        if (swizzled)
            std::swap(out[0], out[2]);
    }
}

StridedPointer Mesh::GetChannelVector3(uint32_t channel) const
{
    const VertexData& data = m_Data->vertexData;
    if (data.GetData() == nullptr)
        return StridedPointer{nullptr, 1};
    const ChannelInfo& info = data.GetChannel(channel);
    if (info.format != kChannelFormatFloat || info.dimension < 3)
        return StridedPointer{nullptr, 0};
    return StridedPointer{const_cast<uint8_t*>(data.GetChannelData(channel)), data.GetChannelStride(channel)};
}

void Mesh::CalculateSubMeshBounds(uint32_t index)
{
    SubMesh& subMesh = m_Data->subMeshes[index];
    if (subMesh.indexCount == 0)
    {
        subMesh.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        return;
    }
    BoundsMinMax box = BoundsMinMax::empty;
    const StridedPointer positions = GetChannelVector3(kShaderChannelVertex);
    const uint16_t* indices = GetSubMeshIndexPointer(index);
    const uint32_t vertexCount = GetVertexCount();
    // Indices past the buffer or the vertices (unchecked stored data) add nothing.
    const uint32_t available = indices != nullptr ? (m_Data->indexBuffer.size() - subMesh.firstByte) / 2 : 0;
    const uint32_t count = subMesh.indexCount < available ? subMesh.indexCount : available;
    if (positions.pointer != nullptr)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint16_t vertex = indices[i];
            if (vertex >= vertexCount)
                continue;
            Vector3f v;
            std::memcpy(&v, positions.pointer + size_t(positions.stride) * vertex, sizeof(v));
            box.Encapsulate(v);
        }
    }
    subMesh.localAABB = BoundsFromMinMax(box);
}

void Mesh::BuildTriangleIndices(dynamic_array<uint16_t>& indices, dynamic_array<SubMesh>& subMeshes)
{
    for (SubMesh& subMesh : subMeshes)
    {
        const uint32_t first = subMesh.firstByte / 2;
        if (first > indices.size() || subMesh.indexCount > indices.size() - first)
            continue;
        const uint32_t formerLength = indices.size();
        if (subMesh.topology == kPrimitiveQuads)
        {
            const uint32_t groups = subMesh.indexCount / 4;
            if (groups == 0)
                continue;
            indices.reserve(formerLength + groups * 6);
            for (uint32_t g = 0; g < groups; ++g)
            {
                // Read through the index: appending may have moved the storage.
                const uint32_t at = first + g * 4;
                const uint16_t a = indices[at], b = indices[at + 1], c = indices[at + 2], d = indices[at + 3];
                for (uint16_t value : {a, b, c, a, c, d})
                    indices.push_back(value);
            }
            subMesh.convertedFirstByte = formerLength * 2;
            subMesh.convertedIndexCount = groups * 6;
        }
        else if (subMesh.topology == kPrimitiveTriangleStrip && subMesh.indexCount > 2)
        {
            for (uint32_t j = 0; j + 2 < subMesh.indexCount; ++j)
            {
                const uint16_t a = indices[first + j], b = indices[first + j + 1], c = indices[first + j + 2];
                if (a == b || b == c || a == c)
                    continue;
                if ((j & 1) == 0)
                    for (uint16_t value : {a, b, c})
                        indices.push_back(value);
                else
                    for (uint16_t value : {b, a, c})
                        indices.push_back(value);
            }
            subMesh.convertedFirstByte = formerLength * 2;
            subMesh.convertedIndexCount = indices.size() - formerLength;
        }
    }
}

void Mesh::ResetChannelValues(uint32_t firstVertex, uint32_t vertexCount, uint32_t channels)
{
    UnshareMeshData();
    m_Data->vertexData.ClearChannels(firstVertex, vertexCount, channels);
}
