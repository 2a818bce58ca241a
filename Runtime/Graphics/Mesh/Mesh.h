#pragma once

// The geometry asset: vertex data, the indices of its sub-meshes, the skin and bind poses, blend shapes and
// bounds. The bulk geometry lives in a MeshDataBlock shared by reference with copies, queued draws and
// skinning jobs; every change first makes the block exclusive (copy on write). Changes set the dirty bits
// of the device copies and tell the users (components) with "OnDidModifyMesh"; bounds changes tell users
// and listeners. Geometry changes on the main thread only; the two reference counts are the only state
// other threads touch.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Graphics/Mesh/BlendShapeData.h"
#include "Runtime/Graphics/Mesh/CollisionMeshData.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Mesh/MeshDataBlock.h"
#include "Runtime/Graphics/Mesh/MeshUserList.h"
#include "Runtime/Math/Geometry/BoundsMinMax.h"
#include "Runtime/Objects/NamedObject.h"

#include <cstdint>

struct MessageDescriptor;
extern TypeRecord g_MeshTypeRecord;

// Bits of the mesh's flag byte.
enum MeshFlags : uint8_t
{
    kMeshVerticesDirty = 1 << 0,
    kMeshIndicesDirty = 1 << 1,
    kMeshDynamic = 1 << 2,
    kMeshPerFrameGeometry = 1 << 3,
    kMeshColorsSwizzled = 1 << 4,
};

// Stream 0 holds position, normal and tangent (what skinning rewrites), stream 1 the colour and the texture
// coordinates.
constexpr uint32_t kSkinnedStream0Channels = 0x83;
constexpr uint32_t kSkinnedStream1Channels = 0x7C;
const StreamLayout& SkinnedStreamLayout();

// A draw range of one sub-mesh as the immediate-mode drawing takes it.
struct MeshDrawRange
{
    int32_t topology;
    uint32_t firstByte;
    uint32_t indexCount;
    uint32_t baseVertex;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t reserved[2];
};
static_assert(sizeof(MeshDrawRange) == 32, "eight words, as a device draw range");

// A strided view of vertex channel data.
struct StridedPointer
{
    uint8_t* pointer = nullptr;
    uint32_t stride = 0;
};

struct VertexDataInfo
{
    ChannelInfo channels[kShaderChannelCount];
    StreamInfo streams[kMaxVertexStreams];
    uint8_t* data;
    uint32_t dataSize;
    uint32_t vertexCount;
};

// The pool of mesh ids ("MeshIDGenerator"); made and destroyed by the runtime start-up and shut-down hooks,
// which call these. Ids are the low 24 bits of fresh handles, never 0.
void CreateMeshIDGenerator();
void DestroyMeshIDGenerator();
bool HasMeshIDGenerator();

class Mesh : public NamedObject
{
public:
    static constexpr int32_t kPersistentTypeID = 43;
    static inline TypeRecord& s_Type = g_MeshTypeRecord;

    Mesh(MemoryLabel label, CreationMode mode);
    ~Mesh() override;

    const TypeRecord* GetType() const override { return &g_MeshTypeRecord; }
    bool ClassFlagQuery() const override { return true; }
    static void RegisterClass();

    // Shared data.
    MeshDataBlock* AcquireMeshDataBlock();
    MeshBuffers* AcquireMeshBuffers();
    void UnshareMeshData();
    void UnshareMeshBuffers();
    const MeshDataBlock& GetMeshData() const { return *m_Data; }
    // The block for writing: made exclusive first.
    MeshDataBlock& GetWritableMeshData()
    {
        UnshareMeshData();
        return *m_Data;
    }
    MeshBuffers& GetMeshBuffersRecord() { return *m_Buffers; }

    // Queries.
    bool IsReadable() const { return m_IsReadable; }
    uint32_t GetVertexCount() const { return m_Data->vertexData.GetVertexCount(); }
    const VertexData& GetVertexData() const { return m_Data->vertexData; }
    uint32_t GetSubMeshCount() const { return m_Data->subMeshes.size(); }
    const SubMesh& GetSubMesh(uint32_t index) const { return m_Data->subMeshes[index]; }
    uint32_t GetTotalIndexCount() const { return m_Data->indexBuffer.size() / 2; }
    const uint16_t* GetSubMeshIndexPointer(uint32_t subMesh) const;
    uint32_t GetPrimitiveCount() const;
    uint32_t GetTriangleCount() const;
    uint32_t GetTopologyMask() const;
    bool HasTopology(int32_t topology) const { return (GetTopologyMask() & (1u << topology)) != 0; }
    MeshDrawRange GetSubMeshDrawRange(uint32_t subMesh, bool stripsAreConverted) const;
    StreamLayout GetStreamLayout() const;
    int32_t FindLastTexCoordChannel(int32_t channel) const;
    void GetVertexDataInfo(VertexDataInfo& out) const;
    StridedPointer GetColor32Begin() const;
    StridedPointer GetColor32End() const;
    void* GetTriangleCollisionMesh() { return m_CollisionMesh.GetSharedTriangleMesh(*this); }
    void* GetConvexCollisionMesh() { return m_CollisionMesh.GetSharedConvexMesh(*this); }
    CollisionMeshData& GetCollisionMeshData() { return m_CollisionMesh; }
    const AABB& GetBounds() const { return m_LocalAABB; }
    uint8_t GetFlags() const { return m_Flags; }
    uint32_t GetMeshID() const { return m_MeshID; }
    BlendShapeData& GetBlendShapeData() { return m_Shapes; }
    const BlendShapeData& GetBlendShapeData() const { return m_Shapes; }
    uint32_t GetBoneCount() const { return m_Data->bindPoses.size(); }
    int32_t GetMaxBoneIndexCache() const { return m_MaxBoneIndex; }
    uint32_t GetPerBoneBoundsCacheSize() const { return m_PerBoneBounds.size(); }
    InstanceID GetOwnerID() const { return m_OwnerID; }

    // Settings the loader and the editing code fill.
    void SetReadable(bool readable) { m_IsReadable = readable; }
    void SetKeepVertices(bool keep) { m_KeepVertices = keep; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    void SetMeshUsageFlags(int32_t flags) { m_MeshUsageFlags = flags; }
    int32_t GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshCompression(uint8_t compression) { m_MeshCompression = compression; }
    uint8_t GetMeshCompression() const { return m_MeshCompression; }
    void SetPerFrameGeometry() { m_Flags |= kMeshPerFrameGeometry; }
    // Clears the dirty bits once the device copies are rebuilt.
    void ClearDirtyFlags() { m_Flags &= uint8_t(~(kMeshVerticesDirty | kMeshIndicesDirty)); }

    // Changes and notifications.
    void SetChannelsDirty(uint32_t channels, bool indicesChanged);
    void MarkDynamic();
    void SetBounds(const AABB& bounds);
    void SetSubMeshBounds(uint32_t subMesh, const AABB& bounds);
    void RecalculateBounds();
    void RecalculateSubMeshBounds(uint32_t subMesh);
    void SendMessageToUsers(const MessageDescriptor& message);
    void MarkCollisionDataStale() { m_CollisionMesh.MarkOutOfDate(); }
    void SwapIndexBytes();

    // Users and listeners; the nodes belong to them.
    void AddUser(MeshLinkNode& node) { m_Users.PushBack(node); }
    void AddListener(MeshLinkNode& node) { m_Listeners.PushBack(node); }
    MeshLinkList& GetUsers() { return m_Users; }
    MeshLinkList& GetListeners() { return m_Listeners; }

    // Vertex layout.
    void ResizeVertices(uint32_t vertexCount, uint32_t channels);
    void ResizeVertices(uint32_t vertexCount, uint32_t channels, const StreamLayout& streams);
    void SetVertexFormat(uint32_t vertexCount, uint32_t channels, uint32_t recreateChannels,
                         const ChannelFormatList& formats);
    void SetVertexFormat(uint32_t vertexCount, uint32_t channels, uint32_t recreateChannels,
                         const ChannelFormatList& formats, const StreamLayout& streams);
    void ConvertUnsupportedChannelFormats();

    // Colour byte order.
    void SwapColorsToRGBA(bool convert);
    void RestoreColorsToRGBA(bool convert);
    void MatchDeviceColorOrder(bool convert);

    // Channel extraction into arrays of vertex-count elements.
    void GetVertices(Vector3f* out) const;
    void GetNormals(Vector3f* out) const;
    void GetTangents(float* out) const;
    void GetUVs(int32_t texCoord, int32_t dimension, float* out) const;
    void GetColors(float* out) const;
    void GetColors32(uint8_t* out) const;
    StridedPointer GetChannelVector3(uint32_t channel) const;
    void CalculateSubMeshBounds(uint32_t subMesh);
    // Appends the triangle-list forms of the quad and strip sub-meshes and records where they lie.
    static void BuildTriangleIndices(dynamic_array<uint16_t>& indices, dynamic_array<SubMesh>& subMeshes);
    void ResetChannelValues(uint32_t firstVertex, uint32_t vertexCount, uint32_t channels);

    // Skinning data.
    bool VerifyBoneIndices(uint32_t boneCount);
    const dynamic_array<BoundsMinMax>& GetPerBoneBounds();
    const void* GetBoneWeightsForQuality(int32_t bonesPerVertex);
    void ClearSkinCache();
    // The device buffers of the skin for 4, 2 and 1 bones, made by the GPU skinning build.
    GfxBuffer*& SkinWeightBuffer(int32_t index) { return m_SkinWeightBuffers[index]; }

    // Life cycle.
    void AwakeAfterLoad(int32_t mode) override;
    void AwakeOnLoadingThread() override;
    void UploadMeshData(bool markNoLongerReadable);
    void CleanupBeforeDelete() override;
    static Mesh* InstantiateForOwner(Mesh* mesh, Object& owner);

    // The stored form, one instance per visitor (MeshSerialization.cpp).
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);
    void WriteSerialized(DirectWriter& writer) override;
    void ReadSerialized(DirectReader& reader) override;
    void RemapReferences(ReferenceRemapper& remapper) override;
    void BuildTypeTree(TypeTreeBuilder& builder) override;
    void ReadSerializedSwapped(SwappingDirectReader& reader) override;
    void ReadSerializedConverting(ConvertingReader& reader) override;

private:
    template <class TransferFunction>
    void TransferGeometry(TransferFunction& transfer);
    template <class TransferFunction>
    void TransferBakedCollisionMeshes(TransferFunction& transfer);
    void ReadLegacyVertexArrays(ConvertingReader& reader);
    // Checks what a file may hold against what the rest of the mesh code relies on, before the upload:
    // out-of-range sub-meshes, indices, skins and blend shapes are emptied with an error naming the mesh.
    void ValidateLoadedData();

    void NotifyBoundsChanged();
    void DeleteSkinWeightBuffers();
    static AABB BoundsFromMinMax(const BoundsMinMax& box);

    MeshDataBlock* m_Data = nullptr;
    MeshBuffers* m_Buffers = nullptr;
    uint8_t m_MeshCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    uint8_t m_Flags = kMeshVerticesDirty | kMeshIndicesDirty;
    AABB m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    BlendShapeData m_Shapes;
    dynamic_array<uint32_t> m_BoneNameHashes;
    dynamic_array<BoundsMinMax> m_PerBoneBounds;
    uint32_t m_RootBoneNameHash = 0;
    int32_t m_MaxBoneIndex = -1;
    GfxBuffer* m_SkinWeightBuffers[3] = {};
    CollisionMeshData m_CollisionMesh;
    int32_t m_MeshUsageFlags = 0;
    uint32_t m_MeshID = 0;
    MeshLinkList m_Users;
    MeshLinkList m_Listeners;
    InstanceID m_OwnerID = 0;

public:
    // Read and written by the stored form and the editing code.
    dynamic_array<uint32_t>& GetBoneNameHashes() { return m_BoneNameHashes; }
    uint32_t& RootBoneNameHash() { return m_RootBoneNameHash; }
};
