#pragma once

// A mesh's blend shapes (morph targets): named channels of one or more frames, each frame a run of sparse
// per-vertex deltas of position, normal and tangent. Frames are only ever appended, channel after channel,
// so each channel's frames and each frame's deltas are contiguous ranges; within a frame the deltas are
// sorted by strictly increasing vertex index (the skinning code binary-searches them).

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Core/Text/SharedString.h"
#include "Runtime/Math/Vector/Vector3f.h"
#include "Runtime/Objects/GameObjects/TransferVector.h"

#include <cstdint>
#include <vector>

// A delta moves a vertex only when its length is strictly above this.
constexpr float kBlendShapeDeltaEpsilon = 1e-5f;

struct BlendShapeVertex
{
    Vector3f vertex;
    Vector3f normal;
    Vector3f tangent;
    uint32_t index;

    static const char* GetSerializedTypeName() { return "BlendShapeVertex"; }
    static constexpr bool kSerializeHasNoReferences = true;
    static constexpr bool kSerializeMemoryImage = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(vertex, "vertex");
        transfer.Transfer(normal, "normal");
        transfer.Transfer(tangent, "tangent");
        transfer.Transfer(index, "index");
    }
};
static_assert(sizeof(BlendShapeVertex) == 40, "the stored delta is its memory image");

struct MeshBlendShape
{
    uint32_t firstVertex;
    uint32_t vertexCount;
    bool hasNormals;
    bool hasTangents;

    // Recomputes both flags from the frame's stored deltas; returns the new hasTangents.
    bool UpdateFlags(const dynamic_array<BlendShapeVertex>& vertices);

    static const char* GetSerializedTypeName() { return "MeshBlendShape"; }
    static constexpr bool kSerializeHasNoReferences = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(hasNormals, "hasNormals");
        transfer.Transfer(hasTangents, "hasTangents");
        // Each frame takes 12 bytes in the stream.
        transfer.Align();
    }
};
static_assert(sizeof(MeshBlendShape) == 12);

struct MeshBlendShapeChannel
{
    SharedString name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;

    static const char* GetSerializedTypeName() { return "MeshBlendShapeChannel"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        // The hash is taken as stored, never recomputed from the name.
        transfer.Transfer(name, "name");
        transfer.Transfer(nameHash, "nameHash");
        transfer.Transfer(frameIndex, "frameIndex");
        transfer.Transfer(frameCount, "frameCount");
    }
};

using BlendShapeChannelArray =
    std::vector<MeshBlendShapeChannel, LabelledStlAllocator<MeshBlendShapeChannel, kLabelDynamicArray>>;

struct BlendShapeData
{
    dynamic_array<BlendShapeVertex> vertices{kLabelDynamicArray};
    dynamic_array<MeshBlendShape> shapes{kLabelDynamicArray};
    BlendShapeChannelArray channels;
    dynamic_array<float> fullWeights{kLabelDynamicArray};

    // "" for an index outside the channels.
    const char* GetChannelName(int32_t index) const;
    // The first channel of that exact name, or -1.
    int32_t GetChannelIndex(const char* name) const;
    int32_t GetChannelIndexByHash(uint32_t hash) const;
    // Frees the three arrays and every channel's name; the channel array keeps its capacity.
    void Clear();

    static const char* GetSerializedTypeName() { return "BlendShapeData"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(shapes, "shapes");
        // Each element holds at least a length, a hash and two counts.
        TransferVector(transfer, channels, "channels", 16);
        transfer.Transfer(fullWeights, "fullWeights");
    }
};

// Names the channel (under the "Geometry" label), hashes the name's bytes with CRC-32 and sets its range.
void InitBlendShapeChannel(const EngineString& name, int32_t frameIndex, int32_t frameCount,
                           MeshBlendShapeChannel& channel);
// Appends the deltas of one frame given as dense arrays of vertexCount vectors (normals and tangents may
// be null) and fills the frame's range and flags; returns the number of deltas appended.
uint32_t AppendBlendShapeFrameVertices(const Vector3f* positions, const Vector3f* normals, const Vector3f* tangents,
                                       dynamic_array<BlendShapeVertex>& vertices, MeshBlendShape& frame,
                                       uint32_t vertexCount);
// Writes one frame into dense arrays of vertexCount vectors (normals and tangents may be null); returns the
// number of deltas visited. Deltas whose index is not below vertexCount are skipped.
uint32_t ExpandBlendShapeFrame(Vector3f* positions, Vector3f* normals, Vector3f* tangents,
                               const dynamic_array<BlendShapeVertex>& vertices, const MeshBlendShape& frame,
                               uint32_t vertexCount);
