#pragma once

// The compressed stored form of a mesh's geometry: positions, texture coordinates, normals, tangents,
// colours, the skin and the index buffer quantised into bit-packed arrays. The mesh writer fills one from
// the mesh (CompressMesh) when the mesh asks for compression; the readers rebuild the mesh's index buffer,
// vertex data and skin from it (DecompressMesh). Records come from files: DecompressMesh checks one with
// IsValid before it touches the mesh.

#include "Runtime/Graphics/Mesh/PackedBitVector.h"

#include <cstdint>

class Mesh;

// Bit sizes of one compression level.
struct MeshCompressionBits
{
    uint32_t positionBits;
    uint32_t normalBits;
    uint32_t uvBits;
    uint32_t colorBits;
};

// The row of levels 0 (off: all 0xFFFFFFFF) to 3; other levels get the row of level 0.
MeshCompressionBits GetMeshCompressionBits(int32_t level);

class CompressedMesh
{
public:
    // Three values per vertex.
    PackedBitVectorFloat m_Vertices;
    // Every present texture coordinate channel, channel by channel.
    PackedBitVectorFloat m_UV;
    // x and y per vertex; z comes from the length and the sign.
    PackedBitVectorFloat m_Normals;
    // 1 where the normal's z is positive.
    PackedBitVectorInt m_NormalSigns;
    PackedBitVectorFloat m_Tangents;
    // z positive, then w positive, per vertex.
    PackedBitVectorInt m_TangentSigns;
    // r, g, b, a per vertex.
    PackedBitVectorFloat m_FloatColors;
    // In 31sts, one to three per vertex; a missing last weight is implied by the sum.
    PackedBitVectorInt m_Weights;
    // One per stored or implied weight.
    PackedBitVectorInt m_BoneIndices;
    // The whole index buffer as 16-bit indices.
    PackedBitVectorInt m_Triangles;
    // Four 4-bit fields, one per texture coordinate channel: bit 2 present, bits 0 and 1 dimension - 1.
    // 0 in older data: channel 0, and channel 1 when m_UV holds four values per vertex.
    uint32_t m_UVInfo = 0;

    // The counts agree with the vertex count, every array holds the bytes its count needs with a usable
    // bit size, the texture coordinates hold what m_UVInfo promises and the skin walk stays inside the
    // vertices and the bone list.
    bool IsValid() const;

    static const char* GetSerializedTypeName() { return "CompressedMesh"; }
    static constexpr bool kSerializeHasNoReferences = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_NormalSigns, "m_NormalSigns");
        transfer.Transfer(m_TangentSigns, "m_TangentSigns");
        transfer.Transfer(m_FloatColors, "m_FloatColors");
        transfer.Transfer(m_BoneIndices, "m_BoneIndices");
        transfer.Transfer(m_Triangles, "m_Triangles");
        transfer.Transfer(m_UVInfo, "m_UVInfo");
    }
};

// Fills an empty record from the mesh's vertex data, index buffer and skin with one level's bit sizes.
void CompressMesh(CompressedMesh& compressed, const Mesh& mesh, const MeshCompressionBits& bits);
// Rebuilds the mesh's index buffer, vertex data and skin. A record that fails IsValid logs
// "Corrupt compressed mesh" and leaves the mesh as it was (false).
bool DecompressMesh(const CompressedMesh& compressed, Mesh& mesh);
