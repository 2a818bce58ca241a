#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"

#include "Runtime/Objects/ModuleInterfaces/PhysicsModuleInterface.h"

#include <atomic>
#include <thread>

using namespace meshtest;

namespace
{
// Hands out a fresh handle per cook and records releases.
class CountingPhysics : public PhysicsModuleInterface
{
public:
    CountingPhysics() { SetModuleInterface(static_cast<PhysicsModuleInterface*>(this)); }
    ~CountingPhysics() override { SetModuleInterface(static_cast<PhysicsModuleInterface*>(nullptr)); }
    void* CookMesh(Mesh&, bool, bool, const Matrix4x4f&, uint32_t, float) override
    {
        return reinterpret_cast<void*>(uintptr_t(0x100 + ++cooks));
    }
    void ReleaseTriangleMesh(void*) override { ++releases; }
    void ReleaseConvexMesh(void*) override { ++releases; }
    void SetCapsuleHeight(Component&, float) override {}
    int cooks = 0;
    int releases = 0;
};

AABB Bounds(const Mesh& mesh)
{
    return mesh.GetBounds();
}
} // namespace

TEST_F(MeshTest, ANewMeshHasOneEmptyTriangleSubMeshAndTakesAnIdOnAwake)
{
    Mesh* mesh = MakeMesh();
    ASSERT_EQ(mesh->GetSubMeshCount(), 1u);
    const SubMesh& subMesh = mesh->GetSubMesh(0);
    EXPECT_EQ(subMesh.topology, kPrimitiveTriangles);
    EXPECT_EQ(subMesh.indexCount, 0u);
    EXPECT_EQ(subMesh.firstByte, 0u);
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
    EXPECT_EQ(Bounds(*mesh).m_Center, Vector3f(0, 0, 0));
    EXPECT_EQ(Bounds(*mesh).m_Extent, Vector3f(0, 0, 0));
    EXPECT_EQ(mesh->GetFlags(), 0x03);
    EXPECT_EQ(mesh->GetMeshID(), 0u);
    EXPECT_TRUE(mesh->IsReadable());
    EXPECT_EQ(mesh->GetType(), GetCoreClassType("Mesh"));
    EXPECT_EQ(GetCoreClassType("Mesh")->persistentTypeID, 43);

    mesh->AwakeAfterLoad(0);
    const uint32_t id = mesh->GetMeshID();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(id & ~0xFFFFFFu, 0u);
    mesh->AwakeAfterLoad(0);
    EXPECT_EQ(mesh->GetMeshID(), id) << "an awoken mesh keeps its id";
    Mesh* other = MakeMesh();
    other->AwakeAfterLoad(0);
    EXPECT_NE(other->GetMeshID(), id);

    mesh->CleanupBeforeDelete();
    EXPECT_EQ(mesh->GetMeshID(), 0u);
    Mesh* third = MakeMesh();
    third->AwakeAfterLoad(0);
    EXPECT_EQ(third->GetMeshID(), id) << "the freed id is handed out next";
}

TEST_F(MeshTest, DeletionTellsUsersThenListenersInListOrderAndReleasesTheCollisionMeshes)
{
    CountingPhysics physics;
    Mesh* mesh = MakeMesh();
    AddUser(*mesh, "a");
    AddUser(*mesh, "b");
    Strings log;
    RecordingListener first(log, "1"), second(log, "2");
    mesh->AddListener(first.node);
    mesh->AddListener(second.node);
    mesh->GetTriangleCollisionMesh();
    mesh->GetConvexCollisionMesh();
    mesh->AwakeAfterLoad(0);

    mesh->CleanupBeforeDelete();
    EXPECT_EQ(TakeMessages(), (Strings{"OnDidModifyMeshDelete a", "OnDidModifyMeshDelete b"}));
    EXPECT_EQ(log, (Strings{"deleted 1", "deleted 2"}));
    EXPECT_TRUE(mesh->GetUsers().IsEmpty());
    EXPECT_FALSE(first.node.IsLinked());
    EXPECT_EQ(physics.releases, 2);
    EXPECT_EQ(mesh->GetFlags() & 0x03, 0x03);
}

TEST_F(MeshTest, ChangingASharedBlockLeavesTheCopyAndAnExclusiveBlockStaysInPlace)
{
    Mesh* mesh = MakeMesh();
    SetPositions(*mesh, {{1, 2, 3}, {4, 5, 6}});
    SetSubMeshes(*mesh, {{kPrimitiveTriangles, {0, 1, 1}}});
    mesh->GetWritableMeshData().skin.resize(2, BoneWeights4{{1, 0, 0, 0}, {0, 0, 0, 0}});

    const MeshDataBlock* exclusive = &mesh->GetMeshData();
    mesh->UnshareMeshData();
    EXPECT_EQ(&mesh->GetMeshData(), exclusive);

    MeshDataBlock* held = mesh->AcquireMeshDataBlock();
    EXPECT_EQ(held->RefCount(), 2);
    SetPositions(*mesh, {{9, 9, 9}, {8, 8, 8}, {7, 7, 7}});
    SetSubMeshes(*mesh, {{kPrimitiveLines, {2, 0}}, {kPrimitivePoints, {1}}});
    mesh->GetWritableMeshData().skin[0].boneIndex[0] = 5;
    EXPECT_NE(&mesh->GetMeshData(), held);
    EXPECT_EQ(held->RefCount(), 1);

    ASSERT_EQ(held->vertexData.GetVertexCount(), 2u);
    Vector3f first;
    std::memcpy(&first, held->vertexData.GetChannelData(kShaderChannelVertex), sizeof(first));
    EXPECT_EQ(first, Vector3f(1, 2, 3));
    ASSERT_EQ(held->subMeshes.size(), 1u);
    EXPECT_EQ(held->subMeshes[0].indexCount, 3u);
    EXPECT_EQ(held->indexBuffer.size(), 6u);
    ASSERT_EQ(held->skin.size(), 2u);
    EXPECT_EQ(held->skin[0].boneIndex[0], 0);
    EXPECT_EQ(mesh->GetMeshData().skin.size(), 3u) << "the skin follows the vertex count";
    // Exact lengths: a copy holds no spare capacity.
    EXPECT_EQ(mesh->GetMeshData().subMeshes.capacity(), mesh->GetMeshData().subMeshes.size());
    ReleaseMeshDataBlock(held);
}

TEST_F(MeshTest, ABlockReleasedOnAWorkerWhileTheMainThreadChangesTheMeshStaysSound)
{
    Mesh* mesh = MakeMesh();
    SetPositions(*mesh, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}});
    std::atomic<MeshDataBlock*> handoff{nullptr};
    std::atomic<bool> done{false};
    std::thread worker(
        [&]
        {
            while (!done.load() || handoff.load() != nullptr)
            {
                MeshDataBlock* block = handoff.exchange(nullptr);
                if (block == nullptr)
                    continue;
                // A reader that never writes: copy on write keeps it from seeing changes.
                volatile uint32_t count = block->vertexData.GetVertexCount();
                (void)count;
                ReleaseMeshDataBlock(block);
            }
        });
    for (int i = 0; i < 2000; ++i)
    {
        MeshDataBlock* block = mesh->AcquireMeshDataBlock();
        MeshDataBlock* expected = nullptr;
        while (!handoff.compare_exchange_weak(expected, block))
            expected = nullptr;
        SetPositions(*mesh, {{float(i), 0, 0}, {0, 0, 0}, {1, 1, 1}});
    }
    done = true;
    worker.join();
    EXPECT_EQ(mesh->GetMeshData().RefCount(), 1);
}

TEST_F(MeshTest, ColoursAloneKeepTheCookedMeshesWhilePositionsOrIndicesMarkThemStale)
{
    CountingPhysics physics;
    struct Case
    {
        const char* name;
        uint32_t channels;
        bool indices;
        bool stale;
    };
    for (Case c : {Case{"colours", 1u << kShaderChannelColor, false, false}, Case{"positions", 1u, false, true},
                   Case{"indices", 0u, true, true}})
    {
        Mesh* mesh = MakeMesh();
        SetPositions(*mesh, {{0, 0, 0}, {1, 0, 0}});
        mesh->GetWritableMeshData().bindPoses.resize(1, Matrix4x4f::identity);
        mesh->GetWritableMeshData().skin.resize(2, BoneWeights4{{1, 0, 0, 0}, {0, 0, 0, 0}});
        void* handle = mesh->GetTriangleCollisionMesh();
        ASSERT_EQ(mesh->GetPerBoneBounds().size(), 1u);
        AddUser(*mesh, "u1");
        AddUser(*mesh, "u2");
        Strings log;
        RecordingListener listener(log, "l");
        mesh->AddListener(listener.node);
        TakeMessages();

        mesh->SetChannelsDirty(c.channels, c.indices);
        EXPECT_EQ(mesh->GetCollisionMeshData().m_OutOfDate, c.stale) << c.name;
        EXPECT_EQ(mesh->GetTriangleCollisionMesh(), handle) << c.name;
        EXPECT_EQ(TakeMessages(), (Strings{"OnDidModifyMesh u1", "OnDidModifyMesh u2"})) << c.name;
        EXPECT_TRUE(log.empty()) << c.name << ": listeners hear nothing of geometry";
        EXPECT_EQ(mesh->GetPerBoneBoundsCacheSize(), c.stale ? 0u : 1u) << c.name;
        mesh->CleanupBeforeDelete();
    }
}

TEST_F(MeshTest, MarkDynamicMarksEverythingOnceAndThenSendsNothing)
{
    Mesh* mesh = MakeMesh();
    SetPositions(*mesh, {{0, 0, 0}});
    AddUser(*mesh, "u");
    mesh->ClearDirtyFlags();
    mesh->MarkDynamic();
    EXPECT_EQ(mesh->GetFlags() & 0x07, 0x07);
    EXPECT_EQ(TakeMessages(), (Strings{"OnDidModifyMesh u"}));
    mesh->ClearDirtyFlags();
    mesh->MarkDynamic();
    EXPECT_TRUE(TakeMessages().empty());
    EXPECT_EQ(mesh->GetFlags() & 0x03, 0);
}

TEST_F(MeshTest, BoundsCoverVerticesAndBlendShapeOffsetsWhileSubMeshBoundsIgnoreTheOffsets)
{
    Mesh* mesh = MakeMesh();
    SetPositions(*mesh, {{0, 0, 0}, {2, 4, 6}});
    SetSubMeshes(*mesh, {{kPrimitiveTriangles, {0, 1, 1}}, {kPrimitiveTriangles, {}}});
    mesh->SetSubMeshBounds(1, AABB(Vector3f(5, 5, 5), Vector3f(1, 1, 1)));
    AddUser(*mesh, "u");
    Strings log;
    RecordingListener listener(log, "l");
    mesh->AddListener(listener.node);
    TakeMessages();

    mesh->RecalculateBounds();
    EXPECT_EQ(Bounds(*mesh).m_Center, Vector3f(1, 2, 3));
    EXPECT_EQ(Bounds(*mesh).m_Extent, Vector3f(1, 2, 3));
    EXPECT_EQ(TakeMessages(), (Strings{"OnDidModifyMeshBounds u"}));
    EXPECT_EQ(log, (Strings{"bounds l"}));

    BlendShapeVertex delta = {{0, 0, 10}, {0, 0, 0}, {0, 0, 0}, 1};
    mesh->GetBlendShapeData().vertices.push_back(delta);
    mesh->RecalculateBounds();
    EXPECT_EQ(Bounds(*mesh).m_Center, Vector3f(1, 2, 8));
    EXPECT_EQ(Bounds(*mesh).m_Extent, Vector3f(1, 2, 8));
    EXPECT_EQ(mesh->GetSubMesh(0).localAABB.m_Center, Vector3f(1, 2, 3));
    EXPECT_EQ(mesh->GetSubMesh(0).localAABB.m_Extent, Vector3f(1, 2, 3));
    // A sub-mesh without indices gets zero bounds and leaves the mesh's alone.
    EXPECT_EQ(mesh->GetSubMesh(1).localAABB.m_Center, Vector3f(0, 0, 0));
    EXPECT_EQ(mesh->GetSubMesh(1).localAABB.m_Extent, Vector3f(0, 0, 0));
}

TEST_F(MeshTest, BoundsWithoutReadablePositionsAreZeroNotInfinite)
{
    Mesh* mesh = MakeMesh();
    ChannelFormatList formats = DefaultChannelFormats();
    formats.channels[kShaderChannelVertex] = {kChannelFormatFloat16, 4};
    mesh->SetVertexFormat(3, 1u, 0, formats);
    mesh->RecalculateBounds();
    EXPECT_EQ(Bounds(*mesh).m_Center, Vector3f(0, 0, 0));
    EXPECT_EQ(Bounds(*mesh).m_Extent, Vector3f(0, 0, 0));
}

TEST_F(MeshTest, PrimitiveCountsPerTopology)
{
    const uint32_t expected[] = {4, 10, 6, 6, 11, 12};
    std::vector<uint16_t> indices(12);
    for (uint16_t i = 0; i < 12; ++i)
        indices[i] = i;
    Mesh* mesh = MakeMesh();
    for (int32_t topology = 0; topology < 6; ++topology)
    {
        SetSubMeshes(*mesh, {{topology, indices}});
        EXPECT_EQ(mesh->GetPrimitiveCount(), expected[topology]) << "topology " << topology;
    }
    SetSubMeshes(*mesh, {{kPrimitiveTriangleStrip, {0, 1, 2, 2, 3}},
                         {kPrimitiveQuads, {0, 1, 2, 3}},
                         {kPrimitiveTriangles, {0, 1, 2}}});
    EXPECT_EQ(mesh->GetTriangleCount(), 2u) << "a strip's degenerate windows and quads count nothing";
    EXPECT_EQ(mesh->GetTopologyMask(), 0x07u);
    EXPECT_TRUE(mesh->HasTopology(kPrimitiveQuads));
    EXPECT_FALSE(mesh->HasTopology(kPrimitiveLines));
}

TEST_F(MeshTest, DrawRangesUseTheConvertedListForQuadsOrConvertedStrips)
{
    Mesh* mesh = MakeMesh();
    SetSubMeshes(*mesh, {{kPrimitiveQuads, {0, 1, 2, 3}}, {kPrimitiveTriangleStrip, {0, 1, 2, 3}}});
    MeshDataBlock& block = mesh->GetWritableMeshData();
    block.subMeshes[0].convertedFirstByte = 100;
    block.subMeshes[0].convertedIndexCount = 6;
    block.subMeshes[1].convertedFirstByte = 200;
    block.subMeshes[1].convertedIndexCount = 6;
    block.subMeshes[1].firstVertex = 1;
    block.subMeshes[1].vertexCount = 3;
    MeshDrawRange quads = mesh->GetSubMeshDrawRange(0, false);
    EXPECT_EQ(quads.topology, kPrimitiveTriangles);
    EXPECT_EQ(quads.firstByte, 100u);
    EXPECT_EQ(mesh->GetSubMeshDrawRange(0, true).topology, kPrimitiveQuads);
    MeshDrawRange strip = mesh->GetSubMeshDrawRange(1, true);
    EXPECT_EQ(strip.topology, kPrimitiveTriangles);
    EXPECT_EQ(strip.firstByte, 200u);
    EXPECT_EQ(strip.firstVertex, 1u);
    EXPECT_EQ(strip.vertexCount, 3u);
    EXPECT_EQ(mesh->GetSubMeshDrawRange(1, false).firstByte, 8u);
}

TEST_F(MeshTest, StreamLayoutAndTexCoordQueries)
{
    Mesh* mesh = MakeMesh();
    SetPositions(*mesh, {{0, 0, 0}}, (1u << kShaderChannelTexCoord1) | (1u << kShaderChannelColor));
    EXPECT_EQ(mesh->GetStreamLayout().channelMasks[0], 0xFFu);
    EXPECT_EQ(mesh->FindLastTexCoordChannel(kShaderChannelTangent), int32_t(kShaderChannelTexCoord1));
    EXPECT_EQ(mesh->FindLastTexCoordChannel(kShaderChannelTexCoord0), -1);
    EXPECT_EQ(mesh->FindLastTexCoordChannel(kShaderChannelColor), -1);

    mesh->GetWritableMeshData().skin.resize(1, BoneWeights4{});
    const StreamLayout skinned = mesh->GetStreamLayout();
    EXPECT_EQ(skinned.channelMasks[0], 0x83u);
    EXPECT_EQ(skinned.channelMasks[1], 0x7Cu);

    VertexDataInfo info;
    mesh->GetVertexDataInfo(info);
    EXPECT_EQ(info.vertexCount, 1u);
    EXPECT_EQ(info.data, mesh->GetVertexData().GetData());
    EXPECT_EQ(info.channels[kShaderChannelColor].format, kChannelFormatColor);
}

TEST_F(MeshTest, UploadKeepsTheCpuCopyOfSkinnedMeshesAndFreesItOtherwise)
{
    Mesh* skinned = MakeMesh();
    SetPositions(*skinned, {{0, 0, 0}, {1, 1, 1}});
    SetSubMeshes(*skinned, {{kPrimitiveTriangles, {0, 1, 0}}});
    skinned->GetWritableMeshData().skin.resize(2, BoneWeights4{});
    skinned->UploadMeshData(true);
    EXPECT_FALSE(skinned->IsReadable());
    EXPECT_NE(skinned->GetVertexData().GetData(), nullptr);
    EXPECT_EQ(skinned->GetTotalIndexCount(), 3u);

    Mesh* plain = MakeMesh();
    SetPositions(*plain, {{0, 0, 0}, {1, 1, 1}});
    SetSubMeshes(*plain, {{kPrimitiveTriangles, {0, 1, 0}}});
    MeshDataBlock* held = plain->AcquireMeshDataBlock();
    plain->UploadMeshData(true);
    EXPECT_EQ(plain->GetVertexCount(), 2u);
    EXPECT_EQ(plain->GetSubMeshCount(), 1u);
    EXPECT_EQ(plain->GetSubMesh(0).indexCount, 3u);
    EXPECT_EQ(plain->GetVertexData().GetData(), nullptr);
    EXPECT_TRUE(plain->GetMeshData().indexBuffer.empty());
    EXPECT_EQ(plain->GetMeshData().indexBuffer.GetLabel(), kLabelDynamicArray);
    EXPECT_EQ(plain->GetFlags() & 0x03, 0x03) << "no buffer build yet: the bits wait for it";
    EXPECT_NE(held->vertexData.GetData(), nullptr) << "a holder keeps its bytes";
    ReleaseMeshDataBlock(held);

    Mesh* kept = MakeMesh();
    SetPositions(*kept, {{0, 0, 0}});
    SetSubMeshes(*kept, {{kPrimitiveTriangles, {0, 0, 0}}});
    kept->SetKeepVertices(true);
    kept->SetReadable(false);
    kept->AwakeAfterLoad(0);
    EXPECT_NE(kept->GetVertexData().GetData(), nullptr);
    EXPECT_TRUE(kept->GetMeshData().indexBuffer.empty());
}

TEST_F(MeshTest, UnsupportedChannelFormatsBecomeFloatAndNormalsTakeThreeComponents)
{
    struct Case
    {
        ChannelFormatAndDimension normal;
        uint32_t float16Mask;
        ChannelFormatAndDimension expected;
    };
    const Case cases[] = {
        {{kChannelFormatFloat16, 4}, 0xF & ~0x4u, {kChannelFormatFloat16, 4}},
        {{kChannelFormatFloat16, 3}, 0xF & ~0x4u, {kChannelFormatFloat, 3}},
        {{kChannelFormatFloat16, 3}, 0xF, {kChannelFormatFloat16, 3}},
        {{kChannelFormatFloat, 4}, 0xF, {kChannelFormatFloat, 3}},
    };
    for (const Case& c : cases)
    {
        GetGraphicsCaps().vertexFormatUsage[kChannelFormatFloat16] = c.float16Mask;
        Mesh* mesh = MakeMesh();
        ChannelFormatList formats = DefaultChannelFormats();
        formats.channels[kShaderChannelNormal] = c.normal;
        mesh->SetVertexFormat(2, 3u, 0, formats);
        mesh->ConvertUnsupportedChannelFormats();
        const ChannelInfo& normal = mesh->GetVertexData().GetChannel(kShaderChannelNormal);
        EXPECT_EQ(normal.format, c.expected.format) << int(c.normal.format) << "x" << int(c.normal.dimension);
        EXPECT_EQ(normal.dimension, c.expected.dimension) << int(c.normal.format) << "x" << int(c.normal.dimension);
    }
}

TEST_F(MeshTest, SetVertexFormatKeepsDataAndSendsNothing)
{
    Mesh* mesh = MakeMesh();
    SetPositions(*mesh, {{1, 2, 3}, {4, 5, 6}});
    AddUser(*mesh, "u");
    TakeMessages();
    mesh->ClearDirtyFlags();
    mesh->ResizeVertices(3, 1u | (1u << kShaderChannelNormal));
    EXPECT_EQ(mesh->GetFlags() & 0x01, 0x01);
    EXPECT_TRUE(TakeMessages().empty());
    Vector3f positions[3];
    mesh->GetVertices(positions);
    EXPECT_EQ(positions[1], Vector3f(4, 5, 6));
    const MeshDataBlock* before = &mesh->GetMeshData();
    mesh->ResizeVertices(3, 1u | (1u << kShaderChannelNormal));
    EXPECT_EQ(&mesh->GetMeshData(), before);
}

TEST_F(MeshTest, SwapIndexBytesReversesEveryIndex)
{
    Mesh* mesh = MakeMesh();
    SetSubMeshes(*mesh, {{kPrimitiveTriangles, {0x0102, 0x0304, 0x0005}}});
    mesh->SwapIndexBytes();
    const uint16_t* indices = mesh->GetSubMeshIndexPointer(0);
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(indices[0], 0x0201);
    EXPECT_EQ(indices[1], 0x0403);
    EXPECT_EQ(indices[2], 0x0500);
}

TEST_F(MeshTest, InstanceForAnOwner)
{
    GameObject* owner = MakeGameObject("Owner");
    // An empty source is reset and named after the owner instead of being copied.
    Mesh* empty = MakeMesh();
    empty->SetName("Source");
    Mesh* instance = Mesh::InstantiateForOwner(empty, *owner);
    EXPECT_EQ(instance, empty);
    EXPECT_STREQ(instance->GetName(), "Owner");
    EXPECT_EQ(instance->GetOwnerID(), owner->GetInstanceID());
    EXPECT_NE(instance->GetMeshID(), 0u) << "awoken";
    EXPECT_EQ(Mesh::InstantiateForOwner(instance, *owner), instance);

    Mesh* made = Mesh::InstantiateForOwner(nullptr, *owner);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, instance);
    EXPECT_STREQ(made->GetName(), "Owner");
    EXPECT_EQ(Mesh::InstantiateForOwner(made, *owner), made);
}
