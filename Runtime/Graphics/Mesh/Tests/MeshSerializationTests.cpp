#include "Runtime/Graphics/Mesh/Tests/MeshStoredFormSupport.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Objects/ModuleInterfaces/PhysicsModuleInterface.h"
#include "Runtime/Serialization/Transfer/ObjectMemoryStreams.h"
#include "Runtime/Serialization/TypeTrees/TypeTreeStoredForm.h"
#include "Tests/Support/CoreLogCapture.h"

#include <cmath>

using namespace meshtest;
using namespace storedform;

namespace
{
// Records the cooked data it is handed and returns a fresh handle for each.
class CookedDataPhysics : public PhysicsModuleInterface
{
public:
    CookedDataPhysics() { SetModuleInterface(static_cast<PhysicsModuleInterface*>(this)); }
    ~CookedDataPhysics() override { SetModuleInterface(static_cast<PhysicsModuleInterface*>(nullptr)); }
    void* CookMesh(Mesh&, bool, bool, const Matrix4x4f&, uint32_t, float) override
    {
        ADD_FAILURE() << "baked data need no cooking";
        return nullptr;
    }
    void* CreateMeshFromCookedData(int32_t kind, const void* data, uint32_t size) override
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        received.push_back({kind, std::vector<uint8_t>(bytes, bytes + size)});
        return reinterpret_cast<void*>(uintptr_t(0x200 + received.size()));
    }
    void ReleaseTriangleMesh(void*) override { ++releases; }
    void ReleaseConvexMesh(void*) override { ++releases; }
    void SetCapsuleHeight(Component&, float) override {}

    std::vector<std::pair<int32_t, std::vector<uint8_t>>> received;
    int releases = 0;
};

std::vector<uint8_t> VertexBytes(const Mesh& mesh)
{
    const VertexData& data = mesh.GetVertexData();
    return Bytes(data.GetData(), data.GetDataSize());
}

std::vector<uint8_t> IndexBytes(const Mesh& mesh)
{
    return Bytes(mesh.GetMeshData().indexBuffer);
}

Vector3f Position(const Mesh& mesh, uint32_t vertex)
{
    const VertexData& data = mesh.GetVertexData();
    Vector3f v;
    std::memcpy(&v, data.GetChannelData(kShaderChannelVertex) + vertex * data.GetChannelStride(kShaderChannelVertex),
                sizeof(v));
    return v;
}

std::vector<uint8_t> Color(const Mesh& mesh, uint32_t vertex)
{
    const VertexData& data = mesh.GetVertexData();
    const uint8_t* at = data.GetChannelData(kShaderChannelColor) + vertex * data.GetChannelStride(kShaderChannelColor);
    return std::vector<uint8_t>(at, at + 4);
}

dynamic_array<uint8_t> WriteMesh(Mesh& mesh, uint32_t flags = 0)
{
    dynamic_array<uint8_t> bytes(kLabelTempAlloc);
    EXPECT_TRUE(WriteObjectToMemory(mesh, bytes, flags));
    return bytes;
}

template <class Reader>
uint32_t ReadMesh(Mesh& mesh, const dynamic_array<uint8_t>& bytes)
{
    MemoryBlockSource source(&bytes);
    Reader reader(Reader::kIsSwapping ? kSerializeSwapByteOrder : 0, kLabelTempAlloc);
    reader.Init(&source, 0, bytes.size());
    if constexpr (Reader::kIsSwapping)
        mesh.ReadSerializedSwapped(reader);
    else
        mesh.ReadSerialized(reader);
    EXPECT_FALSE(reader.HasError());
    return reader.End();
}

bool ReadMeshConverting(Mesh& mesh, const TypeTree& tree, const dynamic_array<uint8_t>& bytes, uint32_t flags = 0)
{
    MemoryBlockSource source(&bytes);
    ConvertingReader reader;
    reader.Init(tree.Root(), 0, bytes.size(), flags, kLabelTempAlloc);
    reader.GetCache().Init(&source, 0, bytes.size());
    mesh.ReadSerializedConverting(reader);
    reader.GetCache().End();
    return !reader.HasError();
}

// The fixture's geometry, as make_mesh_fixtures.py lays it out.
void ExpectFixtureMesh(const Mesh& mesh)
{
    EXPECT_STREQ(mesh.GetName(), "Fixture");
    ASSERT_EQ(mesh.GetSubMeshCount(), 2u);
    EXPECT_EQ(mesh.GetSubMesh(1).firstByte, 6u);
    EXPECT_EQ(mesh.GetSubMesh(1).indexCount, 3u);
    EXPECT_EQ(mesh.GetSubMesh(1).firstVertex, 1u);
    EXPECT_EQ(mesh.GetSubMesh(1).localAABB.m_Extent.z, 0.25f);
    EXPECT_EQ(mesh.GetTotalIndexCount(), 6u);
    const uint16_t* indices = reinterpret_cast<const uint16_t*>(mesh.GetMeshData().indexBuffer.data());
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 6), (std::vector<uint16_t>{0, 1, 2, 1, 3, 2}));
    ASSERT_EQ(mesh.GetVertexCount(), 4u);
    EXPECT_EQ(mesh.GetVertexData().GetChannelMask(), 0x0Fu);
    EXPECT_EQ(Position(mesh, 3).z, 0.5f);
    EXPECT_EQ(Color(mesh, 3), (std::vector<uint8_t>{10, 20, 30, 40}));
    ASSERT_EQ(mesh.GetMeshData().skin.size(), 4u);
    EXPECT_EQ(mesh.GetMeshData().skin[2].weight[1], 0.75f);
    EXPECT_EQ(mesh.GetMeshData().skin[1].boneIndex[1], 1);
    ASSERT_EQ(mesh.GetBoneCount(), 2u);
    // Stored row by row: the translation ends rows 0 to 2.
    const Matrix4x4f& pose = mesh.GetMeshData().bindPoses[1];
    EXPECT_EQ(pose.GetPosition().x, -1.5f);
    EXPECT_EQ(pose.GetPosition().y, 2.25f);
    EXPECT_EQ(pose.GetPosition().z, -3.0f);
    EXPECT_EQ(pose.Get(3, 3), 1.0f);
    const auto& hashes = const_cast<Mesh&>(mesh).GetBoneNameHashes();
    ASSERT_EQ(hashes.size(), 2u);
    EXPECT_EQ(hashes[1], 0xA5A5F00Du);
    EXPECT_EQ(const_cast<Mesh&>(mesh).RootBoneNameHash(), 0xCAFEF00Du);
    const BlendShapeData& shapes = mesh.GetBlendShapeData();
    ASSERT_EQ(shapes.channels.size(), 1u);
    EXPECT_STREQ(shapes.GetChannelName(0), "Smile");
    ASSERT_EQ(shapes.vertices.size(), 2u);
    EXPECT_EQ(shapes.vertices[1].index, 3u);
    EXPECT_EQ(shapes.fullWeights[0], 100.0f);
    EXPECT_EQ(mesh.GetBounds().m_Center.z, 0.25f);
    EXPECT_TRUE(mesh.IsReadable());
}

} // namespace

class MeshSerializationTest : public MeshTest
{
protected:
    // Positions, colours, texture coordinates and two triangles; a skin when asked.
    static void FillMesh(Mesh& mesh, uint32_t vertexCount, bool skinned)
    {
        mesh.ResizeVertices(vertexCount, 0x0D);
        VertexData& data = mesh.GetWritableMeshData().vertexData;
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            const Vector3f p(float(v) * 0.25f, float(v % 3), -float(v) * 0.5f);
            std::memcpy(data.GetChannelData(kShaderChannelVertex) + v * data.GetChannelStride(kShaderChannelVertex), &p,
                        sizeof(p));
            const uint8_t color[4] = {uint8_t(v * 40), 0x80, uint8_t(255 - v), 0xFF};
            std::memcpy(data.GetChannelData(kShaderChannelColor) + v * data.GetChannelStride(kShaderChannelColor),
                        color, 4);
            const float uv[2] = {float(v) / float(vertexCount), 0.5f};
            std::memcpy(data.GetChannelData(kShaderChannelTexCoord0) +
                            v * data.GetChannelStride(kShaderChannelTexCoord0),
                        uv, sizeof(uv));
        }
        SetSubMeshes(mesh, {{kPrimitiveTriangles, {0, 1, 2, 2, 1, 3}}});
        if (skinned)
        {
            MeshDataBlock& block = mesh.GetWritableMeshData();
            block.skin.resize_uninitialized(vertexCount);
            for (uint32_t v = 0; v < vertexCount; ++v)
                block.skin[v] = {{1.0f, 0, 0, 0}, {int32_t(v % 2), 0, 0, 0}};
            block.bindPoses.resize_uninitialized(2);
            block.bindPoses[0].MakeIdentity();
            block.bindPoses[1].MakeIdentity();
        }
        mesh.SetName("Filled");
    }
};

TEST_F(MeshSerializationTest, TheStoredVersion8MeshReadsAndWritesBackByteForByte)
{
    const dynamic_array<uint8_t> stored = Fixture("mesh-v8.bin");
    Mesh* mesh = MakeMesh();
    EXPECT_EQ(ReadMesh<DirectReader>(*mesh, stored), stored.size());
    ExpectFixtureMesh(*mesh);
    EXPECT_EQ(Bytes(WriteMesh(*mesh)), Bytes(stored));

    // The same bytes by name, under this build's own type tree.
    TypeTree tree(kLabelTypeTree);
    GenerateTypeTree(*mesh, tree, 0);
    Mesh* converted = MakeMesh();
    ASSERT_TRUE(ReadMeshConverting(*converted, tree, stored));
    ExpectFixtureMesh(*converted);
    EXPECT_EQ(Bytes(WriteMesh(*converted)), Bytes(stored));
}

TEST_F(MeshSerializationTest, TheBigEndianTwinReadsToTheSameMesh)
{
    const dynamic_array<uint8_t> stored = Fixture("mesh-v8.bin");
    const dynamic_array<uint8_t> big = Fixture("mesh-v8-be.bin");
    Mesh* swapped = MakeMesh();
    EXPECT_EQ(ReadMesh<SwappingDirectReader>(*swapped, big), big.size());
    ExpectFixtureMesh(*swapped);
    // Indices, hashes, poses and vertex floats all came back in this machine's order.
    EXPECT_EQ(Bytes(WriteMesh(*swapped)), Bytes(stored));

    TypeTree tree(kLabelTypeTree);
    GenerateTypeTree(*swapped, tree, 0);
    Mesh* converted = MakeMesh();
    ASSERT_TRUE(ReadMeshConverting(*converted, tree, big, kSerializeSwapByteOrder));
    ExpectFixtureMesh(*converted);
    EXPECT_EQ(Bytes(WriteMesh(*converted)), Bytes(stored));
}

TEST_F(MeshSerializationTest, TheVersion5MeshReadsItsChannelArraysAndItsStripFlag)
{
    const dynamic_array<uint8_t> treeBytes = Fixture("mesh-v5.tree");
    TypeTree tree(kLabelTypeTree);
    const uint8_t* position = treeBytes.data();
    ASSERT_TRUE(ReadTypeTree(tree, position, treeBytes.data() + treeBytes.size(), 9, false));
    const dynamic_array<uint8_t> stored = Fixture("mesh-v5.bin");
    Mesh* mesh = MakeMesh();
    ASSERT_TRUE(ReadMeshConverting(*mesh, tree, stored));

    EXPECT_STREQ(mesh->GetName(), "Legacy");
    ASSERT_EQ(mesh->GetVertexCount(), 3u);
    EXPECT_EQ(mesh->GetVertexData().GetChannelMask(), 0x0Du) << "vertex, colour and texcoord 0";
    EXPECT_EQ(Position(*mesh, 1).x, 1.0f);
    EXPECT_EQ(Position(*mesh, 2).y, 1.0f);
    EXPECT_EQ(Color(*mesh, 0), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(Color(*mesh, 1), (std::vector<uint8_t>{0, 128, 255, 64}));
    EXPECT_EQ(Color(*mesh, 2), (std::vector<uint8_t>{0, 0, 0, 0})) << "only two colours were stored";
    const VertexData& data = mesh->GetVertexData();
    float uv[2];
    std::memcpy(uv, data.GetChannelData(kShaderChannelTexCoord0) + 2 * data.GetChannelStride(kShaderChannelTexCoord0),
                sizeof(uv));
    EXPECT_EQ(uv[1], 1.0f);
    ASSERT_EQ(mesh->GetSubMeshCount(), 1u);
    EXPECT_EQ(mesh->GetSubMesh(0).topology, kPrimitiveTriangleStrip) << "isTriStrip 1 of a version-1 SubMesh";
    EXPECT_EQ(mesh->GetTotalIndexCount(), 3u);

    // Stored data without m_CompressedMesh leave the geometry of a compressed mesh as it was.
    Mesh* compressed = MakeMesh();
    FillMesh(*compressed, 4, false);
    compressed->SetMeshCompression(2);
    const std::vector<uint8_t> vertices = VertexBytes(*compressed);
    const std::vector<uint8_t> indices = IndexBytes(*compressed);
    ASSERT_TRUE(ReadMeshConverting(*compressed, tree, stored));
    EXPECT_STREQ(compressed->GetName(), "Legacy");
    EXPECT_EQ(VertexBytes(*compressed), vertices);
    EXPECT_EQ(IndexBytes(*compressed), indices);
}

TEST_F(MeshSerializationTest, ACompressedMeshIsStoredCompressedAndCopiedExactly)
{
    Mesh* mesh = MakeMesh();
    FillMesh(*mesh, 8, true);
    Mesh* plain = MakeMesh();
    FillMesh(*plain, 8, true);
    mesh->SetMeshCompression(2);
    const dynamic_array<uint8_t> compressed = WriteMesh(*mesh);
    // The copy flag stores the plain geometry whatever the level.
    const dynamic_array<uint8_t> uncompressed = WriteMesh(*mesh, kSerializeWithoutOwnerReference);

    // Up to the index buffer both are the same; there the compressed one stores empty geometry.
    size_t at = 0;
    while (at < compressed.size() && at < uncompressed.size() && compressed[at] == uncompressed[at])
        ++at;
    at &= ~size_t(3);
    const uint32_t kEmptyGeometryWords = 1 + 1 + 3 + 8 + 1;
    ASSERT_GT(compressed.size(), at + kEmptyGeometryWords * 4 + 4);
    uint32_t words[kEmptyGeometryWords + 1];
    std::memcpy(words, compressed.data() + at, sizeof(words));
    EXPECT_EQ(words[0], 0u) << "m_IndexBuffer";
    EXPECT_EQ(words[1], 0u) << "m_Skin";
    EXPECT_EQ(words[2], 0u) << "m_VertexData channels";
    EXPECT_EQ(words[3], 0u) << "m_VertexData vertices";
    EXPECT_EQ(words[4], 8u) << "m_VertexData entries";
    EXPECT_EQ(words[13], 0u) << "m_VertexData bytes";
    EXPECT_EQ(words[14], 8u * 3u) << "m_CompressedMesh.m_Vertices items";

    Mesh* read = MakeMesh();
    ReadMesh<DirectReader>(*read, compressed);
    ASSERT_EQ(read->GetVertexCount(), 8u);
    EXPECT_EQ(IndexBytes(*read), IndexBytes(*plain));
    EXPECT_EQ(read->GetMeshData().skin.size(), 8u);
    // The position components span -3.5 to 2 together, at 16 bits: within one quantisation step.
    const float step = 5.5f / 65535.0f;
    for (uint32_t v = 0; v < 8; ++v)
    {
        EXPECT_NEAR(Position(*read, v).x, Position(*plain, v).x, step) << v;
        EXPECT_NEAR(Position(*read, v).z, Position(*plain, v).z, step) << v;
    }

    // A copy in memory carries the exact geometry and an empty compressed record.
    const dynamic_array<uint8_t> plainCopied = WriteMesh(*plain, kSerializeWithoutOwnerReference);
    ASSERT_EQ(uncompressed.size(), plainCopied.size());
    Mesh* copy = MakeMesh();
    EXPECT_TRUE(CopySerialized(*mesh, *copy));
    EXPECT_EQ(VertexBytes(*copy), VertexBytes(*mesh));
    EXPECT_EQ(IndexBytes(*copy), IndexBytes(*mesh));
    EXPECT_EQ(copy->GetMeshCompression(), 2);
}

TEST_F(MeshSerializationTest, TheStoredLevel2MeshAndItsBigEndianTwinDecompressToTheSameGeometry)
{
    Mesh* little = MakeMesh();
    const dynamic_array<uint8_t> stored = Fixture("mesh-level2.bin");
    EXPECT_EQ(ReadMesh<DirectReader>(*little, stored), stored.size());
    Mesh* big = MakeMesh();
    const dynamic_array<uint8_t> storedBig = Fixture("mesh-level2-be.bin");
    EXPECT_EQ(ReadMesh<SwappingDirectReader>(*big, storedBig), storedBig.size());

    // Positions span -1 to 4 at 16 bits.
    const float step = 5.0f / 65535.0f;
    for (Mesh* mesh : {little, big})
    {
        EXPECT_STREQ(mesh->GetName(), "Compressed");
        EXPECT_EQ(mesh->GetMeshCompression(), 2);
        ASSERT_EQ(mesh->GetVertexCount(), 3u);
        EXPECT_NEAR(Position(*mesh, 1).z, 3.0f, step);
        EXPECT_NEAR(Position(*mesh, 2).x, 4.0f, step);
        EXPECT_NEAR(Position(*mesh, 2).y, -1.0f, step);
        ASSERT_EQ(mesh->GetTotalIndexCount(), 3u);
        const uint16_t* indices = reinterpret_cast<const uint16_t*>(mesh->GetMeshData().indexBuffer.data());
        EXPECT_EQ(std::vector<uint16_t>(indices, indices + 3), (std::vector<uint16_t>{0, 1, 2}));
        ASSERT_EQ(mesh->GetMeshData().skin.size(), 3u);
        EXPECT_EQ(mesh->GetMeshData().skin[0].weight[0], 1.0f);
        EXPECT_EQ(mesh->GetMeshData().skin[0].boneIndex[0], 2);
        EXPECT_EQ(mesh->GetBoneCount(), 4u);
    }
    EXPECT_EQ(VertexBytes(*little), VertexBytes(*big));
    EXPECT_EQ(IndexBytes(*little), IndexBytes(*big));

    // Stored again compressed, it reads back within the same step.
    Mesh* again = MakeMesh();
    ReadMesh<DirectReader>(*again, WriteMesh(*little));
    ASSERT_EQ(again->GetVertexCount(), 3u);
    for (uint32_t v = 0; v < 3; ++v)
        EXPECT_NEAR(Position(*again, v).x, Position(*little, v).x, step) << v;
    EXPECT_EQ(IndexBytes(*again), IndexBytes(*little));
}

TEST_F(MeshSerializationTest, ALevelWithoutBitSizesIsWrittenUncompressedWithAWarning)
{
    Mesh* mesh = MakeMesh();
    FillMesh(*mesh, 4, false);
    mesh->SetMeshCompression(7);
    CoreLogCapture log;
    const dynamic_array<uint8_t> bytes = WriteMesh(*mesh);
    EXPECT_EQ(log.Count("Mesh 'Filled' has compression level 7"), 1u);
    Mesh* read = MakeMesh();
    EXPECT_EQ(ReadMesh<DirectReader>(*read, bytes), bytes.size());
    EXPECT_EQ(read->GetMeshCompression(), 7);
    EXPECT_EQ(VertexBytes(*read), VertexBytes(*mesh));
    EXPECT_EQ(IndexBytes(*read), IndexBytes(*mesh));
}

TEST_F(MeshSerializationTest, DeviceOrderColoursAreStoredCanonicalAndComeBackInDeviceOrder)
{
    Mesh* mesh = MakeMesh();
    FillMesh(*mesh, 4, false);
    const std::vector<uint8_t> canonical = Color(*mesh, 1);
    GetGraphicsCaps().swapsColorBytes = true;
    mesh->MatchDeviceColorOrder(true);
    ASSERT_NE(mesh->GetFlags() & kMeshColorsSwizzled, 0);
    const std::vector<uint8_t> device = Color(*mesh, 1);
    ASSERT_NE(device, canonical);

    const dynamic_array<uint8_t> bytes = WriteMesh(*mesh);
    EXPECT_NE(mesh->GetFlags() & kMeshColorsSwizzled, 0);
    EXPECT_EQ(Color(*mesh, 1), device);

    Mesh* read = MakeMesh();
    ReadMesh<DirectReader>(*read, bytes);
    EXPECT_EQ(Color(*read, 1), canonical);
    EXPECT_EQ(read->GetFlags() & kMeshColorsSwizzled, 0);
}

TEST_F(MeshSerializationTest, BakedCollisionDataGoToThePhysicsModuleAndAreNeverWritten)
{
    const dynamic_array<uint8_t> baked = Fixture("mesh-v8-baked.bin");
    const dynamic_array<uint8_t> plain = Fixture("mesh-v8.bin");
    {
        CookedDataPhysics physics;
        Mesh* mesh = MakeMesh();
        EXPECT_EQ(ReadMesh<DirectReader>(*mesh, baked), baked.size());
        ASSERT_EQ(physics.received.size(), 2u);
        EXPECT_EQ(physics.received[0].first, kCookedConvexMesh);
        EXPECT_EQ(physics.received[0].second, (std::vector<uint8_t>{1, 2, 3}));
        EXPECT_EQ(physics.received[1].first, kCookedTriangleMesh);
        EXPECT_EQ(physics.received[1].second, (std::vector<uint8_t>{9, 8, 7, 6, 5}));
        EXPECT_EQ(mesh->GetConvexCollisionMesh(), reinterpret_cast<void*>(uintptr_t(0x201)));
        EXPECT_EQ(mesh->GetTriangleCollisionMesh(), reinterpret_cast<void*>(uintptr_t(0x202)));
        EXPECT_EQ(Bytes(WriteMesh(*mesh)), Bytes(plain));
        // Reading again replaces the handles and releases the earlier ones.
        ReadMesh<DirectReader>(*mesh, baked);
        EXPECT_EQ(physics.releases, 2);
        mesh->CleanupBeforeDelete();
    }
    // Without a physics module the data are skipped.
    Mesh* mesh = MakeMesh();
    EXPECT_EQ(ReadMesh<DirectReader>(*mesh, baked), baked.size());
    ExpectFixtureMesh(*mesh);
    EXPECT_EQ(mesh->GetCollisionMeshData().m_SharedConvexMesh, nullptr);
}

TEST_F(MeshSerializationTest, LoadedFaultsAreEmptiedWithAnErrorNamingTheMesh)
{
    struct Case
    {
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"mesh-v8-submesh.bin", "Mesh 'Fixture': sub-mesh 1 lies outside the index buffer"},
        {"mesh-v8-index.bin", "Mesh 'Fixture': an index is past the last vertex"},
        {"mesh-v8-skin.bin", "Mesh 'Fixture': the skin does not have one entry per vertex"},
        {"mesh-v8-blendshape.bin", "Mesh 'Fixture': a blend shape delta moves a vertex the mesh does not have"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        Mesh* mesh = MakeMesh();
        const dynamic_array<uint8_t> bytes = Fixture(c.file);
        EXPECT_EQ(ReadMesh<DirectReader>(*mesh, bytes), bytes.size());
        CoreLogCapture log;
        mesh->AwakeAfterLoad(0);
        EXPECT_EQ(log.Count(c.message), 1u);
        const MeshDataBlock& data = mesh->GetMeshData();
        EXPECT_EQ(mesh->GetVertexCount(), 4u) << "the mesh still loads";
        // What remains stays inside the buffers it refers to.
        EXPECT_TRUE(data.skin.empty() || data.skin.size() == 4u);
        for (uint32_t i = 0; i < mesh->GetTotalIndexCount(); ++i)
            EXPECT_LT(reinterpret_cast<const uint16_t*>(data.indexBuffer.data())[i], 4u);
        for (const SubMesh& subMesh : data.subMeshes)
            EXPECT_LE(subMesh.firstByte + subMesh.indexCount * 2, data.indexBuffer.size());
        for (const BlendShapeVertex& delta : mesh->GetBlendShapeData().vertices)
            EXPECT_LT(delta.index, 4u);
        mesh->RecalculateBounds();
        mesh->CleanupBeforeDelete();
    }

    // Each fault's own result.
    Mesh* subMesh = MakeMesh();
    ReadMesh<DirectReader>(*subMesh, Fixture("mesh-v8-submesh.bin"));
    subMesh->AwakeAfterLoad(0);
    EXPECT_EQ(subMesh->GetSubMesh(1).indexCount, 0u);
    EXPECT_EQ(subMesh->GetSubMesh(0).indexCount, 3u) << "the sound sub-mesh stays";
    Mesh* index = MakeMesh();
    ReadMesh<DirectReader>(*index, Fixture("mesh-v8-index.bin"));
    index->AwakeAfterLoad(0);
    EXPECT_EQ(index->GetTotalIndexCount(), 0u);
    Mesh* skin = MakeMesh();
    ReadMesh<DirectReader>(*skin, Fixture("mesh-v8-skin.bin"));
    skin->AwakeAfterLoad(0);
    EXPECT_TRUE(skin->GetMeshData().skin.empty());
    EXPECT_EQ(skin->GetTotalIndexCount(), 6u);
    Mesh* shapes = MakeMesh();
    ReadMesh<DirectReader>(*shapes, Fixture("mesh-v8-blendshape.bin"));
    shapes->AwakeAfterLoad(0);
    EXPECT_TRUE(shapes->GetBlendShapeData().channels.empty());
    EXPECT_TRUE(shapes->GetBlendShapeData().vertices.empty());

    // The sound fixture loads without a word.
    Mesh* sound = MakeMesh();
    ReadMesh<DirectReader>(*sound, Fixture("mesh-v8.bin"));
    CoreLogCapture log;
    sound->AwakeAfterLoad(0);
    EXPECT_TRUE(log.Lines().empty());
    ExpectFixtureMesh(*sound);
}

TEST_F(MeshSerializationTest, BlendShapesBreakingAnInvariantAreCleared)
{
    struct Case
    {
        const char* name;
        void (*damage)(BlendShapeData&);
    };
    const Case cases[] = {
        {"unsorted deltas", [](BlendShapeData& s) { std::swap(s.vertices[0].index, s.vertices[1].index); }},
        {"frame past the deltas", [](BlendShapeData& s) { s.shapes[0].vertexCount = 3; }},
        {"channel past the frames", [](BlendShapeData& s) { s.channels[0].frameCount = 2; }},
        {"negative frame index", [](BlendShapeData& s) { s.channels[0].frameIndex = -1; }},
        {"weights missing", [](BlendShapeData& s) { s.fullWeights.clear(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh* mesh = MakeMesh();
        ReadMesh<DirectReader>(*mesh, Fixture("mesh-v8.bin"));
        c.damage(mesh->GetBlendShapeData());
        CoreLogCapture log;
        mesh->AwakeAfterLoad(0);
        EXPECT_EQ(log.Count("Mesh 'Fixture': "), 1u);
        EXPECT_TRUE(mesh->GetBlendShapeData().shapes.empty());
        EXPECT_EQ(mesh->GetTotalIndexCount(), 6u);
    }
}

TEST_F(MeshSerializationTest, AnInstanceForAnOwnerCopiesTheStoredState)
{
    GameObject* owner = MakeGameObject("Owner");
    Mesh* source = MakeMesh();
    ReadMesh<DirectReader>(*source, Fixture("mesh-v8.bin"));
    Mesh* instance = Mesh::InstantiateForOwner(source, *owner);
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(instance, source);
    EXPECT_STREQ(instance->GetName(), "Fixture Instance");
    EXPECT_EQ(instance->GetOwnerID(), owner->GetInstanceID());
    EXPECT_EQ(VertexBytes(*instance), VertexBytes(*source));
    EXPECT_EQ(IndexBytes(*instance), IndexBytes(*source));
    EXPECT_EQ(instance->GetMeshData().skin.size(), 4u);
    EXPECT_EQ(Mesh::InstantiateForOwner(instance, *owner), instance);
}
