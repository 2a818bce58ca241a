#include "Runtime/Graphics/Mesh/CompressedMesh.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr uint32_t kMaxFloatBits = 24;
constexpr uint32_t kMaxIntBits = 32;
// Weights are stored in 31sts; a vertex is complete once its stored weights exceed 30.
constexpr uint32_t kWeightUnits = 31;

constexpr MeshCompressionBits kCompressionBits[4] = {
    {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
    {20, 10, 16, 8},
    {16, 8, 10, 6},
    {10, 6, 8, 4},
};

bool HoldsItsBytes(uint32_t bitSize, uint32_t numItems, uint32_t dataSize, uint32_t maxBits)
{
    return bitSize <= maxBits && uint64_t(dataSize) >= PackedBitVectorByteSize(bitSize, numItems);
}
bool IsUsable(const PackedBitVectorFloat& vector)
{
    return HoldsItsBytes(vector.m_BitSize, vector.m_NumItems, vector.m_Data.size(), kMaxFloatBits);
}
bool IsUsable(const PackedBitVectorInt& vector)
{
    return HoldsItsBytes(vector.m_BitSize, vector.m_NumItems, vector.m_Data.size(), kMaxIntBits);
}

// The dimension of each texture coordinate channel that the record holds, 0 for an absent one.
void TexCoordDimensions(const CompressedMesh& compressed, uint32_t vertexCount, uint32_t (&dimensions)[4])
{
    for (uint32_t k = 0; k < 4; ++k)
    {
        const uint32_t field = (compressed.m_UVInfo >> (4 * k)) & 0xF;
        dimensions[k] = (field & 4) != 0 ? (field & 3) + 1 : 0;
    }
    if (compressed.m_UVInfo != 0)
        return;
    // Older data: two-component channels 0 and (with exactly four values per vertex) 1.
    const uint32_t items = compressed.m_UV.m_NumItems;
    dimensions[0] = items != 0 ? 2 : 0;
    dimensions[1] = items != 0 && uint64_t(items) == uint64_t(vertexCount) * 4 ? 2 : 0;
}

// Walks the weight list as the decoder does; false when it would run past the vertices or the bone list.
// With skin, writes the weights (the vertices must be zeroed beforehand).
bool WalkSkin(const uint32_t* weights, uint32_t weightCount, const uint32_t* bones, uint32_t boneCount,
              uint32_t vertexCount, BoneWeights4* skin)
{
    uint32_t v = 0;
    uint32_t j = 0;
    uint64_t sum = 0;
    uint32_t b = 0;
    for (uint32_t i = 0; i < weightCount; ++i)
    {
        if (v >= vertexCount || b >= boneCount)
            return false;
        const uint32_t w = weights[i];
        if (skin != nullptr)
        {
            skin[v].weight[j] = float(double(w) / double(kWeightUnits));
            skin[v].boneIndex[j] = int32_t(bones[b]);
        }
        ++b;
        ++j;
        sum += w;
        if (sum > kWeightUnits - 1)
        {
            // The remaining components stay zero.
            ++v;
            j = 0;
            sum = 0;
        }
        else if (j == 3)
        {
            if (b >= boneCount)
                return false;
            if (skin != nullptr)
            {
                skin[v].weight[3] = float(double(kWeightUnits - sum) / double(kWeightUnits));
                skin[v].boneIndex[3] = int32_t(bones[b]);
            }
            ++b;
            ++v;
            j = 0;
            sum = 0;
        }
    }
    return true;
}

bool UnpackIntArray(const PackedBitVectorInt& vector, dynamic_array<uint32_t>& out)
{
    if (!out.resize_uninitialized(vector.m_NumItems))
        return false;
    UnpackInts(vector, out.data());
    return true;
}

void ReportCorrupt(const Mesh& mesh)
{
    LogMessage("Corrupt compressed mesh", 0, "", 0, kLogModeError, mesh.GetInstanceID());
}

// A channel the caller can read in place as floats of at least minimumDimension, else null.
const float* FloatChannel(const VertexData& data, ShaderChannel channel, uint32_t minimumDimension)
{
    const ChannelInfo& info = data.GetChannel(channel);
    if (data.GetData() == nullptr || info.dimension < minimumDimension || info.format != kChannelFormatFloat)
        return nullptr;
    return reinterpret_cast<const float*>(data.GetChannelData(channel));
}

uint32_t ClampBits(uint32_t bits)
{
    return std::min(bits, kMaxIntBits);
}

// The weight in 31sts, truncated; NaN and negative weights count as 0.
uint32_t WeightUnits(float weight)
{
    const float units = weight * float(kWeightUnits);
    if (!(units > 0.0f))
        return 0;
    return units >= 4294967040.0f ? 0xFFFFFF00u : uint32_t(units);
}
} // namespace

MeshCompressionBits GetMeshCompressionBits(int32_t level)
{
    return kCompressionBits[level >= 0 && level <= 3 ? level : 0];
}

bool CompressedMesh::IsValid() const
{
    for (const PackedBitVectorFloat* vector : {&m_Vertices, &m_UV, &m_Normals, &m_Tangents, &m_FloatColors})
        if (!IsUsable(*vector))
            return false;
    for (const PackedBitVectorInt* vector : {&m_NormalSigns, &m_TangentSigns, &m_Weights, &m_BoneIndices, &m_Triangles})
        if (!IsUsable(*vector))
            return false;

    if (m_Vertices.m_NumItems % 3 != 0)
        return false;
    const uint32_t vertexCount = m_Vertices.m_NumItems / 3;
    const uint64_t count = vertexCount;
    if (m_Normals.m_NumItems != 0 && (m_Normals.m_NumItems != 2 * count || m_NormalSigns.m_NumItems != count))
        return false;
    if (m_Tangents.m_NumItems != 0 && (m_Tangents.m_NumItems != 2 * count || m_TangentSigns.m_NumItems != 2 * count))
        return false;
    if (m_FloatColors.m_NumItems != 0 && m_FloatColors.m_NumItems != 4 * count)
        return false;

    uint32_t dimensions[4];
    TexCoordDimensions(*this, vertexCount, dimensions);
    uint64_t texCoordItems = 0;
    for (uint32_t dimension : dimensions)
        texCoordItems += count * dimension;
    if (texCoordItems > m_UV.m_NumItems)
        return false;

    // The index buffer holds two bytes per index in 32 bits.
    if (m_Triangles.m_NumItems > 0x7FFFFFFFu)
        return false;

    if (m_Weights.m_NumItems == 0)
        return true;
    // Every vertex takes one to three stored weights, so a longer list always runs past the vertices.
    if (m_Weights.m_NumItems > 3 * count)
        return false;
    dynamic_array<uint32_t> weights(kLabelTempAlloc);
    dynamic_array<uint32_t> bones(kLabelTempAlloc);
    if (!UnpackIntArray(m_Weights, weights) || !UnpackIntArray(m_BoneIndices, bones))
        return false;
    return WalkSkin(weights.data(), weights.size(), bones.data(), bones.size(), vertexCount, nullptr);
}

void CompressMesh(CompressedMesh& compressed, const Mesh& mesh, const MeshCompressionBits& bits)
{
    const MeshDataBlock& block = mesh.GetMeshData();
    const VertexData& vertexData = block.vertexData;
    const uint32_t vertexCount = vertexData.GetData() != nullptr ? vertexData.GetVertexCount() : 0;
    const int32_t count = int32_t(vertexCount);
    const int32_t positionBits = int32_t(ClampBits(bits.positionBits));
    const int32_t normalBits = int32_t(ClampBits(bits.normalBits));
    const int32_t uvBits = int32_t(ClampBits(bits.uvBits));
    const int32_t colorBits = int32_t(ClampBits(bits.colorBits));

    // Channels in other formats than the packers read are converted into a temporary first.
    dynamic_array<float> converted(kLabelTempAlloc);
    auto withFloats = [&](ShaderChannel channel, uint32_t dimension, auto&& extract, auto&& pack)
    {
        if (!vertexData.HasChannel(channel) || vertexCount == 0)
            return;
        if (const float* inPlace = FloatChannel(vertexData, channel, dimension))
        {
            pack(inPlace, int32_t(vertexData.GetChannelStride(channel)));
            return;
        }
        if (!converted.resize_uninitialized(vertexCount * dimension))
            return;
        extract(converted.data());
        pack(converted.data(), int32_t(dimension * sizeof(float)));
    };

    // 1. Positions.
    withFloats(
        kShaderChannelVertex, 3, [&](float* out) { mesh.GetVertices(reinterpret_cast<Vector3f*>(out)); },
        [&](const float* p, int32_t stride)
        { PackFloats(compressed.m_Vertices, p, 3, stride, count, positionBits, false); });

    // 2. Indices.
    {
        const uint32_t indexCount = block.indexBuffer.size() / 2;
        dynamic_array<uint16_t> indices(kLabelTempAlloc);
        if (indices.resize_uninitialized(indexCount))
        {
            if (indexCount != 0)
                std::memcpy(indices.data(), block.indexBuffer.data(), size_t(indexCount) * 2);
            PackInts(compressed.m_Triangles, indices.data(), indexCount);
        }
    }

    // 3. Texture coordinates, channel after channel in one run; the only packing whose bits follow the range.
    {
        uint32_t dimensions[4] = {};
        uint32_t total = 0;
        compressed.m_UVInfo = 0;
        for (uint32_t k = 0; k < 4; ++k)
        {
            const ChannelInfo& info = vertexData.GetChannel(kShaderChannelTexCoord0 + k);
            if (info.dimension == 0 || vertexCount == 0)
                continue;
            dimensions[k] = info.dimension;
            compressed.m_UVInfo |= ((info.dimension - 1u) | 4u) << (4 * k);
            total += vertexCount * info.dimension;
        }
        dynamic_array<float> run(kLabelTempAlloc);
        if (total != 0 && run.resize_uninitialized(total))
        {
            float* out = run.data();
            for (uint32_t k = 0; k < 4; ++k)
            {
                if (dimensions[k] == 0)
                    continue;
                mesh.GetUVs(int32_t(k), int32_t(dimensions[k]), out);
                out += vertexCount * dimensions[k];
            }
            PackFloats(compressed.m_UV, run.data(), int32_t(total), 0, 1, uvBits, true);
        }
    }

    // 4. Normals: x and y, and the sign of z.
    withFloats(
        kShaderChannelNormal, 3, [&](float* out) { mesh.GetNormals(reinterpret_cast<Vector3f*>(out)); },
        [&](const float* p, int32_t stride)
        {
            PackFloats(compressed.m_Normals, p, 2, stride, count, normalBits, false);
            dynamic_array<uint32_t> signs(kLabelTempAlloc);
            if (!signs.resize_uninitialized(vertexCount))
                return;
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(p);
            for (uint32_t v = 0; v < vertexCount; ++v)
                signs[v] = reinterpret_cast<const float*>(bytes + size_t(v) * size_t(stride))[2] > 0.0f ? 1 : 0;
            PackInts(compressed.m_NormalSigns, signs.data(), vertexCount);
        });

    // 5. Tangents: x and y, and the signs of z and w.
    withFloats(
        kShaderChannelTangent, 4, [&](float* out) { mesh.GetTangents(out); },
        [&](const float* p, int32_t stride)
        {
            PackFloats(compressed.m_Tangents, p, 2, stride, count, normalBits, false);
            dynamic_array<uint32_t> signs(kLabelTempAlloc);
            if (!signs.resize_uninitialized(vertexCount * 2))
                return;
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(p);
            for (uint32_t v = 0; v < vertexCount; ++v)
            {
                const float* tangent = reinterpret_cast<const float*>(bytes + size_t(v) * size_t(stride));
                signs[2 * v] = tangent[2] > 0.0f ? 1 : 0;
                signs[2 * v + 1] = tangent[3] > 0.0f ? 1 : 0;
            }
            PackInts(compressed.m_TangentSigns, signs.data(), vertexCount * 2);
        });

    // 6. Colours as four floats per vertex, whatever their format.
    if (vertexData.HasChannel(kShaderChannelColor) && vertexCount != 0)
    {
        dynamic_array<float> colors(kLabelTempAlloc);
        if (colors.resize_uninitialized(vertexCount * 4))
        {
            mesh.GetColors(colors.data());
            PackFloats(compressed.m_FloatColors, colors.data(), 4, 16, count, colorBits, false);
        }
    }

    // 7. Skin: up to three weights per vertex in 31sts; a fourth one is implied by the sum.
    const dynamic_array<BoneWeights4>& skin = block.skin;
    const uint32_t skinned = std::min(skin.size(), vertexCount);
    if (skinned != 0)
    {
        dynamic_array<uint32_t> weights(kLabelTempAlloc);
        dynamic_array<uint32_t> bones(kLabelTempAlloc);
        if (!weights.reserve(skinned * 3) || !bones.reserve(skinned * 4))
            return;
        for (uint32_t v = 0; v < skinned; ++v)
        {
            const BoneWeights4& influence = skin[v];
            const uint32_t last = influence.weight[3] != 0.0f   ? 3
                                  : influence.weight[2] != 0.0f ? 2
                                  : influence.weight[1] != 0.0f ? 1
                                                                : 0;
            uint32_t sum = 0;
            for (uint32_t j = 0; j < 3; ++j)
            {
                const uint32_t units = WeightUnits(influence.weight[j]);
                weights.push_back(units);
                bones.push_back(uint32_t(influence.boneIndex[j]));
                sum = sum + units < sum ? 0xFFFFFFFFu : sum + units;
                if (j == last || sum > kWeightUnits - 1)
                    break;
            }
            if (last == 3 && sum <= kWeightUnits - 1)
                bones.push_back(uint32_t(influence.boneIndex[3]));
            else if (sum <= kWeightUnits - 1)
                weights.back() += kWeightUnits - sum;
        }
        PackInts(compressed.m_Weights, weights.data(), weights.size());
        PackInts(compressed.m_BoneIndices, bones.data(), bones.size());
    }
}

bool DecompressMesh(const CompressedMesh& compressed, Mesh& mesh)
{
    if (!compressed.IsValid())
    {
        ReportCorrupt(mesh);
        return false;
    }

    // 2. Indices.
    MeshDataBlock& block = mesh.GetWritableMeshData();
    const uint32_t indexCount = compressed.m_Triangles.m_NumItems;
    {
        dynamic_array<uint16_t> indices(kLabelTempAlloc);
        if (!indices.resize_uninitialized(indexCount) || !block.indexBuffer.resize_uninitialized(indexCount * 2))
        {
            ReportCorrupt(mesh);
            return false;
        }
        UnpackInts(compressed.m_Triangles, indices.data());
        if (indexCount != 0)
            std::memcpy(block.indexBuffer.data(), indices.data(), size_t(indexCount) * 2);
    }

    // 3 to 5. The channels the vectors hold, in the default formats but for texture coordinate dimensions
    // and colours that leave [0, 1].
    const uint32_t vertexCount = compressed.m_Vertices.m_NumItems / 3;
    ChannelFormatList formats = DefaultChannelFormats();
    uint32_t channels = 0;
    if (compressed.m_Vertices.m_NumItems != 0)
        channels |= 1u << kShaderChannelVertex;
    if (compressed.m_Normals.m_NumItems != 0)
        channels |= 1u << kShaderChannelNormal;
    uint32_t dimensions[4];
    TexCoordDimensions(compressed, vertexCount, dimensions);
    for (uint32_t k = 0; k < 4; ++k)
    {
        if (dimensions[k] == 0)
            continue;
        channels |= 1u << (kShaderChannelTexCoord0 + k);
        formats.channels[kShaderChannelTexCoord0 + k] = {kChannelFormatFloat, uint8_t(dimensions[k])};
    }
    if (compressed.m_Tangents.m_NumItems != 0)
        channels |= 1u << kShaderChannelTangent;
    const PackedBitVectorFloat& colorVector = compressed.m_FloatColors;
    if (colorVector.m_NumItems != 0)
    {
        channels |= 1u << kShaderChannelColor;
        if (colorVector.m_Start < 0.0f || colorVector.m_Start + colorVector.m_Range > 1.0f)
            formats.channels[kShaderChannelColor] = {kChannelFormatFloat, 4};
    }

    // 6. The layout; the colours are rewritten below, so the swizzle flag goes without converting.
    mesh.SetVertexFormat(vertexCount, channels, channels, formats);
    mesh.RestoreColorsToRGBA(false);
    MeshDataBlock& laidOut = mesh.GetWritableMeshData();
    VertexData& vertexData = laidOut.vertexData;
    if (vertexData.GetVertexCount() != vertexCount || vertexData.GetChannelMask() != channels ||
        (vertexCount != 0 && channels != 0 && vertexData.GetData() == nullptr))
    {
        // The layout could not be had (too large): nothing is written into it.
        ReportCorrupt(mesh);
        return false;
    }

    auto channelFloats = [&](ShaderChannel channel)
    { return reinterpret_cast<float*>(vertexData.GetChannelData(channel)); };
    auto channelStride = [&](ShaderChannel channel) { return int32_t(vertexData.GetChannelStride(channel)); };

    // 7. Positions.
    if ((channels & (1u << kShaderChannelVertex)) != 0)
        UnpackFloats(compressed.m_Vertices, channelFloats(kShaderChannelVertex), 3, channelStride(kShaderChannelVertex),
                     0, -1);

    // 8. Texture coordinates, one channel after another in the run.
    uint32_t item = 0;
    for (uint32_t k = 0; k < 4; ++k)
    {
        if (dimensions[k] == 0)
            continue;
        const ShaderChannel channel = ShaderChannel(kShaderChannelTexCoord0 + k);
        UnpackFloats(compressed.m_UV, channelFloats(channel), int32_t(dimensions[k]), channelStride(channel),
                     int32_t(item), int32_t(vertexCount));
        item += vertexCount * dimensions[k];
    }

    // 9 and 10. Normals and tangents from x, y and the signs.
    dynamic_array<float> pairs(kLabelTempAlloc);
    dynamic_array<uint32_t> signs(kLabelTempAlloc);
    auto rebuild =
        [&](const PackedBitVectorFloat& xy, const PackedBitVectorInt& signVector, ShaderChannel channel, bool withW)
    {
        if (xy.m_NumItems == 0)
            return true;
        if (!pairs.resize_uninitialized(vertexCount * 2) || !UnpackIntArray(signVector, signs))
            return false;
        UnpackFloats(xy, pairs.data(), 2, 8, 0, -1);
        const uint32_t signStep = withW ? 2 : 1;
        uint8_t* out = vertexData.GetChannelData(channel);
        const uint32_t stride = vertexData.GetChannelStride(channel);
        for (uint32_t v = 0; v < vertexCount; ++v, out += stride)
        {
            float x = pairs[2 * v];
            float y = pairs[2 * v + 1];
            float z;
            const float rest = 1.0f - x * x - y * y;
            if (rest >= 0.0f)
            {
                z = std::sqrt(rest);
            }
            else
            {
                // Longer than 1 after quantisation: put it back on the unit circle.
                z = 0.0f;
                const float length = std::sqrt(x * x + y * y);
                x /= length;
                y /= length;
                z /= length;
            }
            if (signs[signStep * v] == 0)
                z = -z;
            float* value = reinterpret_cast<float*>(out);
            value[0] = x;
            value[1] = y;
            value[2] = z;
            if (withW)
                value[3] = signs[2 * v + 1] != 0 ? 1.0f : -1.0f;
        }
        return true;
    };
    if (!rebuild(compressed.m_Normals, compressed.m_NormalSigns, kShaderChannelNormal, false) ||
        !rebuild(compressed.m_Tangents, compressed.m_TangentSigns, kShaderChannelTangent, true))
    {
        ReportCorrupt(mesh);
        return false;
    }

    // 11. Colours: bytes in the device's order, or floats.
    if ((channels & (1u << kShaderChannelColor)) != 0)
    {
        dynamic_array<float> colors(kLabelTempAlloc);
        if (!colors.resize_uninitialized(vertexCount * 4))
        {
            ReportCorrupt(mesh);
            return false;
        }
        UnpackFloats(colorVector, colors.data(), 4, 16, 0, -1);
        uint8_t* out = vertexData.GetChannelData(kShaderChannelColor);
        const uint32_t stride = vertexData.GetChannelStride(kShaderChannelColor);
        const bool bytes = vertexData.GetChannel(kShaderChannelColor).format == kChannelFormatColor;
        for (uint32_t v = 0; v < vertexCount; ++v, out += stride)
        {
            const float* color = colors.data() + 4 * v;
            if (bytes)
            {
                for (uint32_t c = 0; c < 4; ++c)
                {
                    float value = color[c];
                    value = !(value > 0.0f) ? 0.0f : (value > 1.0f ? 1.0f : value);
                    out[c] = uint8_t(value * 255.0f + 0.5f);
                }
            }
            else
            {
                std::memcpy(out, color, 16);
            }
        }
        if (bytes)
            mesh.MatchDeviceColorOrder(true);
    }

    // 12. Skin; vertices that the weight list does not reach keep zero weights.
    if (compressed.m_Weights.m_NumItems != 0)
    {
        dynamic_array<uint32_t> weights(kLabelTempAlloc);
        dynamic_array<uint32_t> bones(kLabelTempAlloc);
        dynamic_array<BoneWeights4>& skin = mesh.GetWritableMeshData().skin;
        if (!UnpackIntArray(compressed.m_Weights, weights) || !UnpackIntArray(compressed.m_BoneIndices, bones) ||
            !skin.resize_uninitialized(vertexCount))
        {
            ReportCorrupt(mesh);
            return false;
        }
        if (vertexCount != 0)
            std::memset(static_cast<void*>(skin.data()), 0, size_t(vertexCount) * sizeof(BoneWeights4));
        WalkSkin(weights.data(), weights.size(), bones.data(), bones.size(), vertexCount, skin.data());
    }
    return true;
}
