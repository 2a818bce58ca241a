#pragma once

// The shared geometry of a mesh: vertex data, 16-bit indices of every sub-mesh back to back, the sub-mesh
// records, bind poses, the skin and the two derived skin caches. Several holders share one block (mesh
// copies, render data of queued draws, skinning jobs); the count changes only atomically, and the mesh
// copies the block before any change while another holder has it (copy on write), so readers on other
// threads never see it change.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/SharedDeviceData.h"
#include "Runtime/Graphics/Mesh/BoneWeights.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/Geometry/AABB.h"
#include "Runtime/Math/Matrix/Matrix4x4f.h"

#include <cstdint>

// The topology of a sub-mesh: the device's primitive types.
using PrimitiveType = GfxPrimitiveType;

struct SubMesh
{
    // Where the triangle-list form of a strip or quad sub-mesh lies in the device index buffer; filled by
    // the GPU buffer build.
    uint32_t convertedFirstByte = 0;
    uint32_t convertedIndexCount = 0;
    AABB localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    // Byte offset of the first index (always even).
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    int32_t topology = kPrimitiveTriangles;
    // The smallest index used, and largest - smallest + 1.
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;

    // 44 bytes in the stream; the two converted members are not stored. Version 1 stored a strip flag
    // in place of the topology.
    static const char* GetSerializedTypeName() { return "SubMesh"; }
    static constexpr bool kSerializeHasNoReferences = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(topology, "topology");
        if constexpr (TransferFunction::kIsConverting)
        {
            if (transfer.IsOldVersion(1))
            {
                uint32_t isTriStrip = 0;
                transfer.Transfer(isTriStrip, "isTriStrip");
                if (transfer.DidReadLastField())
                    topology = isTriStrip != 0 ? kPrimitiveTriangleStrip : kPrimitiveTriangles;
            }
        }
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(localAABB, "localAABB");
    }
};
static_assert(sizeof(SubMesh) == 52);

class MeshDataBlock : public SharedMeshData
{
public:
    explicit MeshDataBlock(MemoryLabel label);
    // An exclusive copy: the vertex data, and each array element for element into exactly its length.
    MeshDataBlock(MemoryLabel label, const MeshDataBlock& source);

    VertexData vertexData;
    dynamic_array<uint8_t> indexBuffer{kLabelVertexData};
    dynamic_array<SubMesh> subMeshes;
    dynamic_array<Matrix4x4f> bindPoses{kLabelVertexData};
    dynamic_array<BoneWeights4> skin{kLabelVertexData};
    // Derived from the skin on demand and dropped by the mesh's skin cache clear.
    dynamic_array<BoneWeights2> twoBoneWeights{kLabelVertexData};
    dynamic_array<int32_t> oneBoneIndices{kLabelVertexData};

protected:
    // Only the last release destroys a block.
    ~MeshDataBlock() override;
};

// Makes a block with one reference under the label.
MeshDataBlock* CreateMeshDataBlock(MemoryLabel label);
// Drops one reference; the last one destroys and frees the block.
void ReleaseMeshDataBlock(MeshDataBlock* block);
