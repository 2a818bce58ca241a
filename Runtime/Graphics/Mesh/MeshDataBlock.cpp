#include "Runtime/Graphics/Mesh/MeshDataBlock.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"

MeshDataBlock::MeshDataBlock(MemoryLabel label) : SharedMeshData(label), subMeshes(label) {}

MeshDataBlock::MeshDataBlock(MemoryLabel label, const MeshDataBlock& source)
    : SharedMeshData(label),
      vertexData(source.vertexData, source.vertexData.GetChannelMask(), source.vertexData.GetMemoryLabel()),
      indexBuffer(source.indexBuffer), subMeshes(source.subMeshes), bindPoses(source.bindPoses), skin(source.skin),
      twoBoneWeights(source.twoBoneWeights), oneBoneIndices(source.oneBoneIndices)
{
    // A layout whose bytes were released stays without bytes.
    if (source.vertexData.GetData() == nullptr)
        vertexData.Deallocate();
}

MeshDataBlock::~MeshDataBlock()
{
    vertexData.Deallocate();
}

MeshDataBlock* CreateMeshDataBlock(MemoryLabel label)
{
    return VELTO_NEW_ALIGNED(MeshDataBlock, label, 16)(label);
}

void ReleaseMeshDataBlock(MeshDataBlock* block)
{
    ReleaseIfNotNull(block);
}
