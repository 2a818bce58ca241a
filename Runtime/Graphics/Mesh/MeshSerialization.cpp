#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/Vector/Vector2f.h"
#include "Runtime/Math/Vector/Vector4f.h"
#include "Runtime/Objects/ModuleInterfaces/PhysicsModuleInterface.h"
#include "Runtime/Serialization/Transfer/SerializeEntryPoints.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int32_t kMeshVersion = 8;
// Stored meshes up to this version keep their vertices in separate per-channel arrays.
constexpr int32_t kLastLegacyVertexArraysVersion = 5;
constexpr uint8_t kMaxMeshCompression = 3;
// Every field of the mesh is declared with this meta flag; its children inherit it.
constexpr uint32_t kMeshFieldMeta = kTypeTreeMetaBasic;

// A legacy colour: the four 8-bit channels in one stored word.
struct StoredColorRGBA
{
    uint32_t rgba = 0;

    static const char* GetSerializedTypeName() { return "ColorRGBA"; }
    static constexpr bool kSerializeHasNoReferences = true;
    static constexpr bool kSerializeMemoryImage = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(rgba, "rgba");
    }
};

// Copies min(vertex count, array length) elements into the channel when it has the format and at least
// the components the elements hold.
void CopyLegacyChannel(VertexData& data, uint32_t channel, uint8_t format, uint32_t componentBytes, uint32_t components,
                       const void* source, uint32_t sourceCount)
{
    const ChannelInfo& info = data.GetChannel(channel);
    if (data.GetData() == nullptr || info.dimension < components || info.format != format)
        return;
    const uint32_t count = std::min(data.GetVertexCount(), sourceCount);
    const uint32_t elementBytes = componentBytes * components;
    const uint8_t* from = static_cast<const uint8_t*>(source);
    uint8_t* to = data.GetChannelData(channel);
    const uint32_t stride = data.GetChannelStride(channel);
    for (uint32_t i = 0; i < count; ++i, from += elementBytes, to += stride)
        std::memcpy(to, from, elementBytes);
}
} // namespace

template <class TransferFunction>
void Mesh::Serialize(TransferFunction& transfer)
{
    NamedObject::Serialize(transfer);
    transfer.SetVersion(kMeshVersion);
    // Every visit works on an exclusive block: other holders never see it change.
    UnshareMeshData();
    // The stored colours are always in canonical order.
    const bool swizzled = (m_Flags & kMeshColorsSwizzled) != 0;
    if (swizzled)
        SwapColorsToRGBA(true);

    MeshDataBlock& data = *m_Data;
    transfer.Transfer(data.subMeshes, "m_SubMeshes", kMeshFieldMeta);
    transfer.Transfer(m_Shapes, "m_Shapes", kMeshFieldMeta);
    transfer.Transfer(data.bindPoses, "m_BindPose", kMeshFieldMeta);
    transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", kMeshFieldMeta);
    transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", kMeshFieldMeta);
    transfer.Transfer(m_MeshCompression, "m_MeshCompression", kMeshFieldMeta);
    transfer.Transfer(m_IsReadable, "m_IsReadable", kMeshFieldMeta);
    transfer.Transfer(m_KeepVertices, "m_KeepVertices", kMeshFieldMeta);
    transfer.Transfer(m_KeepIndices, "m_KeepIndices", kMeshFieldMeta);
    transfer.Align();

    TransferGeometry(transfer);

    if (swizzled)
    {
        // The swap is its own inverse: back to the device's order, whatever the visit left.
        SwapColorsToRGBA(true);
        m_Flags |= kMeshColorsSwizzled;
    }

    transfer.Transfer(m_LocalAABB, "m_LocalAABB", kMeshFieldMeta);
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kMeshFieldMeta);
    TransferBakedCollisionMeshes(transfer);
}

template <class TransferFunction>
void Mesh::TransferGeometry(TransferFunction& transfer)
{
    MeshDataBlock& data = *m_Data;
    const bool copying = transfer.IsFlagSet(kSerializeWithoutOwnerReference);
    // A level without a bit-size row is stored plain, by the writer and read so by every reader.
    const bool plain = m_MeshCompression == 0 || m_MeshCompression > kMaxMeshCompression || copying;
    if constexpr (TransferFunction::kIsWriting)
    {
        if (!copying && m_MeshCompression > kMaxMeshCompression)
        {
            EngineString text = FormatString("Mesh '%s' has compression level %u, which has no bit sizes; it is "
                                             "written uncompressed",
                                             GetName(), uint32_t(m_MeshCompression));
            LogMessage(text.c_str(), 0, "", 0, kLogModeWarning, GetInstanceID());
        }
    }

    if (plain)
    {
        transfer.Transfer(data.indexBuffer, "m_IndexBuffer", kMeshFieldMeta);
        if constexpr (TransferFunction::kIsConverting)
        {
            if (transfer.IsSwapping() && transfer.DidReadLastField())
                SwapIndexBytes();
        }
        else if constexpr (TransferFunction::kIsReading && TransferFunction::kIsSwapping)
        {
            SwapIndexBytes();
        }
        transfer.Transfer(data.skin, "m_Skin", kMeshFieldMeta);
        if constexpr (TransferFunction::kIsConverting)
        {
            if (transfer.IsOldVersion(kLastLegacyVertexArraysVersion))
            {
                ReadLegacyVertexArrays(transfer);
            }
            else
            {
                transfer.Transfer(data.vertexData, "m_VertexData", kMeshFieldMeta);
                if (transfer.IsSwapping() && transfer.DidReadLastField())
                    data.vertexData.SwapByteOrder();
            }
        }
        else
        {
            transfer.Transfer(data.vertexData, "m_VertexData", kMeshFieldMeta);
            if constexpr (TransferFunction::kIsReading && TransferFunction::kIsSwapping)
                data.vertexData.SwapByteOrder();
        }
        transfer.Align();
        CompressedMesh empty;
        transfer.Transfer(empty, "m_CompressedMesh", kMeshFieldMeta);
        return;
    }

    {
        // The plain fields are stored empty; whatever a file holds there is read and dropped.
        dynamic_array<uint8_t> indices(kLabelTempAlloc);
        dynamic_array<BoneWeights4> skin(kLabelTempAlloc);
        VertexData vertices;
        transfer.Transfer(indices, "m_IndexBuffer", kMeshFieldMeta);
        transfer.Transfer(skin, "m_Skin", kMeshFieldMeta);
        transfer.Transfer(vertices, "m_VertexData", kMeshFieldMeta);
        vertices.Deallocate();
        transfer.Align();
    }
    CompressedMesh compressed;
    if constexpr (TransferFunction::kIsWriting)
        CompressMesh(compressed, *this, GetMeshCompressionBits(m_MeshCompression));
    transfer.Transfer(compressed, "m_CompressedMesh", kMeshFieldMeta);
    if constexpr (TransferFunction::kIsConverting)
    {
        // Stored data without the field leave the geometry as it was.
        if (transfer.DidReadLastField())
            DecompressMesh(compressed, *this);
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        DecompressMesh(compressed, *this);
    }
}

void Mesh::ReadLegacyVertexArrays(ConvertingReader& reader)
{
    dynamic_array<Vector3f> vertices(kLabelTempAlloc);
    dynamic_array<Vector2f> uv(kLabelTempAlloc);
    dynamic_array<Vector2f> uv1(kLabelTempAlloc);
    dynamic_array<Vector4f> tangents(kLabelTempAlloc);
    dynamic_array<Vector3f> normals(kLabelTempAlloc);
    dynamic_array<StoredColorRGBA> colors(kLabelTempAlloc);
    reader.Transfer(vertices, "m_Vertices");
    reader.Transfer(uv, "m_UV");
    reader.Transfer(uv1, "m_UV1");
    reader.Transfer(tangents, "m_Tangents");
    reader.Transfer(normals, "m_Normals");
    reader.Transfer(colors, "m_Colors");
    // The colour bytes keep their stored order in either byte order.
    if (reader.IsSwapping())
    {
        for (StoredColorRGBA& color : colors)
            color.rgba = ReverseBytes(color.rgba);
    }

    const uint32_t vertexCount = vertices.size();
    uint32_t channels = 0;
    if (!vertices.empty())
        channels |= 1u << kShaderChannelVertex;
    if (!normals.empty())
        channels |= 1u << kShaderChannelNormal;
    if (!colors.empty())
        channels |= 1u << kShaderChannelColor;
    if (!uv.empty())
        channels |= 1u << kShaderChannelTexCoord0;
    if (!uv1.empty())
        channels |= 1u << kShaderChannelTexCoord1;
    if (!tangents.empty())
        channels |= 1u << kShaderChannelTangent;
    const VertexData& current = m_Data->vertexData;
    if (current.GetVertexCount() != vertexCount || current.GetChannelMask() != channels)
        ResizeVertices(vertexCount, channels, GetStreamLayout());

    // Each copy checks the channel's format: a mesh that kept its layout may hold other formats.
    VertexData& data = GetWritableMeshData().vertexData;
    CopyLegacyChannel(data, kShaderChannelVertex, kChannelFormatFloat, 4, 3, vertices.data(), vertices.size());
    CopyLegacyChannel(data, kShaderChannelNormal, kChannelFormatFloat, 4, 3, normals.data(), normals.size());
    CopyLegacyChannel(data, kShaderChannelTexCoord0, kChannelFormatFloat, 4, 2, uv.data(), uv.size());
    CopyLegacyChannel(data, kShaderChannelTexCoord1, kChannelFormatFloat, 4, 2, uv1.data(), uv1.size());
    CopyLegacyChannel(data, kShaderChannelTangent, kChannelFormatFloat, 4, 4, tangents.data(), tangents.size());
    CopyLegacyChannel(data, kShaderChannelColor, kChannelFormatColor, 1, 4, colors.data(), colors.size());
}

template <class TransferFunction>
void Mesh::TransferBakedCollisionMeshes(TransferFunction& transfer)
{
    // The player never writes cooked data: both fields are always stored empty.
    dynamic_array<uint8_t> convex(kLabelTempAlloc);
    dynamic_array<uint8_t> triangle(kLabelTempAlloc);
    transfer.Transfer(convex, "m_BakedConvexCollisionMesh", kMeshFieldMeta);
    transfer.Transfer(triangle, "m_BakedTriangleCollisionMesh", kMeshFieldMeta);
    if constexpr (TransferFunction::kIsReading)
    {
        // Without a physics module there is nothing to hand the data to: it is dropped.
        PhysicsModuleInterface* physics = GetPhysicsModuleInterface();
        if (physics == nullptr)
            return;
        if (!convex.empty())
        {
            void* mesh = physics->CreateMeshFromCookedData(kCookedConvexMesh, convex.data(), convex.size());
            if (mesh != nullptr)
            {
                if (m_CollisionMesh.m_SharedConvexMesh != nullptr)
                    physics->ReleaseConvexMesh(m_CollisionMesh.m_SharedConvexMesh);
                m_CollisionMesh.m_SharedConvexMesh = mesh;
            }
        }
        if (!triangle.empty())
        {
            void* mesh = physics->CreateMeshFromCookedData(kCookedTriangleMesh, triangle.data(), triangle.size());
            if (mesh != nullptr)
            {
                if (m_CollisionMesh.m_SharedTriangleMesh != nullptr)
                    physics->ReleaseTriangleMesh(m_CollisionMesh.m_SharedTriangleMesh);
                m_CollisionMesh.m_SharedTriangleMesh = mesh;
            }
        }
    }
}

void Mesh::WriteSerialized(DirectWriter& writer)
{
    Serialize(writer);
}

void Mesh::ReadSerialized(DirectReader& reader)
{
    Serialize(reader);
}

void Mesh::RemapReferences(ReferenceRemapper& remapper)
{
    Serialize(remapper);
}

void Mesh::BuildTypeTree(TypeTreeBuilder& builder)
{
    builder.BeginField("Base", GetType()->name, this, kTypeTreeMetaNone);
    Serialize(builder);
    builder.EndField();
}

void Mesh::ReadSerializedSwapped(SwappingDirectReader& reader)
{
    Serialize(reader);
}

void Mesh::ReadSerializedConverting(ConvertingReader& reader)
{
    if (reader.BeginField("Base", GetType()->name, nullptr, true) == kFieldNotFound)
        return;
    Serialize(reader);
    reader.EndField();
}
