#include "Runtime/Graphics/Mesh/MeshBoneBounds.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"

#include "Runtime/Serialization/Streams/MemoryBlockSink.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"
#include "Runtime/Serialization/Transfer/DirectReader.h"
#include "Runtime/Serialization/Transfer/DirectWriter.h"
#include "Runtime/Serialization/Transfer/TypeTreeBuilder.h"
#include "Tests/Support/CoreLogCapture.h"

using namespace meshtest;

namespace
{
BoneWeights4 Influence(std::initializer_list<float> weights, std::initializer_list<int32_t> bones)
{
    BoneWeights4 w = {};
    int i = 0;
    for (float weight : weights)
        w.weight[i++] = weight;
    i = 0;
    for (int32_t bone : bones)
        w.boneIndex[i++] = bone;
    return w;
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.m_Data[12] = x;
    m.m_Data[13] = y;
    m.m_Data[14] = z;
    return m;
}
} // namespace

TEST_F(MeshTest, BoneIndicesAreCheckedOnceAndTheAnswerIsCached)
{
    struct Case
    {
        int32_t largest;
        uint32_t boneCount;
        bool valid;
    };
    const Case cases[] = {{3, 4, true}, {4, 4, false}, {-1, 4, false}};
    for (const Case& c : cases)
    {
        Mesh* mesh = MakeMesh();
        SetPositions(*mesh, {{0, 0, 0}, {0, 0, 0}});
        mesh->GetWritableMeshData().skin.push_back(Influence({1}, {0, 1, 2, 0}));
        mesh->GetWritableMeshData().skin.push_back(Influence({1}, {c.largest, 0, 0, 0}));
        EXPECT_EQ(mesh->VerifyBoneIndices(c.boneCount), c.valid) << c.largest;
        if (c.largest < 0)
        {
            EXPECT_EQ(mesh->GetMaxBoneIndexCache(), -2);
            EXPECT_FALSE(mesh->VerifyBoneIndices(1000)) << "false for every count until the skin changes";
            mesh->ClearSkinCache();
            mesh->GetWritableMeshData().skin[1].boneIndex[0] = 1;
            EXPECT_TRUE(mesh->VerifyBoneIndices(1000));
        }
        else
            EXPECT_EQ(mesh->GetMaxBoneIndexCache(), c.largest);
    }
    Mesh* empty = MakeMesh();
    EXPECT_TRUE(empty->VerifyBoneIndices(1));
    EXPECT_FALSE(empty->VerifyBoneIndices(0));
}

TEST_F(MeshTest, PerBoneBoundsInBindSpaceWithBlendShapeCorners)
{
    Mesh* mesh = MakeMesh();
    CoreLogCapture log;
    EXPECT_TRUE(mesh->GetPerBoneBounds().empty()) << "no bind poses";
    EXPECT_EQ(log.Lines().size(), 0u);

    SetPositions(*mesh, {{1, 0, 0}, {0, 2, 0}, {5, 5, 5}});
    MeshDataBlock& block = mesh->GetWritableMeshData();
    block.bindPoses.push_back(Matrix4x4f::identity);
    block.bindPoses.push_back(Translation(10, 0, 0));
    block.skin.push_back(Influence({0.5f, 0.5f}, {0, 1}));
    block.skin.push_back(Influence({1}, {1}));
    block.skin.push_back(Influence({0, 0, 0, 0}, {0, 1, 0, 1})) /* no bone's */;
    const dynamic_array<BoundsMinMax>& bounds = mesh->GetPerBoneBounds();
    ASSERT_EQ(bounds.size(), 2u);
    EXPECT_EQ(bounds[0].m_Min, Vector3f(1, 0, 0));
    EXPECT_EQ(bounds[0].m_Max, Vector3f(1, 0, 0));
    EXPECT_EQ(bounds[1].m_Min, Vector3f(10, 0, 0));
    EXPECT_EQ(bounds[1].m_Max, Vector3f(11, 2, 0));

    mesh->GetBlendShapeData().vertices.push_back(BlendShapeVertex{{0, 0, -3}, {0, 0, 0}, {0, 0, 0}, 0});
    mesh->ClearSkinCache();
    const dynamic_array<BoundsMinMax>& shaped = mesh->GetPerBoneBounds();
    ASSERT_EQ(shaped.size(), 2u);
    EXPECT_EQ(shaped[0].m_Min, Vector3f(1, 0, -3));
    EXPECT_EQ(shaped[0].m_Max, Vector3f(1, 0, 0));
}

TEST_F(MeshTest, BoneBoundsOfManyVerticesUseHeapCornersAlike)
{
    // 200 vertices take 4800 bytes of corners: past the stack copy.
    std::vector<Vector3f> positions(200);
    std::vector<BoneWeights4> weights(200, Influence({1}, {0}));
    for (int i = 0; i < 200; ++i)
        positions[i] = Vector3f(float(i), 0, 0);
    dynamic_array<BlendShapeVertex> shapes(kLabelTempAlloc);
    shapes.push_back(BlendShapeVertex{{0, 7, 0}, {0, 0, 0}, {0, 0, 0}, 199});
    shapes.push_back(BlendShapeVertex{{0, 9, 0}, {0, 0, 0}, {0, 0, 0}, 1000}) /* unchecked index: skipped */;
    BoundsMinMax bounds = BoundsMinMax::empty;
    const Matrix4x4f pose = Matrix4x4f::identity;
    CalculateBoneBounds(&pose, reinterpret_cast<const uint8_t*>(positions.data()), sizeof(Vector3f), weights.data(),
                        200, &shapes, &bounds);
    EXPECT_EQ(bounds.m_Min, Vector3f(0, 0, 0));
    EXPECT_EQ(bounds.m_Max, Vector3f(199, 7, 0));
}

TEST_F(MeshTest, ABadBoneIndexLogsOnEveryRequest)
{
    Mesh* mesh = MakeMesh();
    SetPositions(*mesh, {{0, 0, 0}});
    mesh->GetWritableMeshData().bindPoses.push_back(Matrix4x4f::identity);
    mesh->GetWritableMeshData().skin.push_back(Influence({1}, {1}));
    CoreLogCapture log;
    EXPECT_TRUE(mesh->GetPerBoneBounds().empty());
    EXPECT_TRUE(mesh->GetPerBoneBounds().empty());
    EXPECT_EQ(log.Count("Bone index is not within the number of bones."), 2u);
}

TEST_F(MeshTest, SkinWeightsByQuality)
{
    Mesh* mesh = MakeMesh();
    EXPECT_EQ(mesh->GetBoneWeightsForQuality(4), nullptr) << "no skin";
    SetPositions(*mesh, {{0, 0, 0}, {0, 0, 0}});
    mesh->GetWritableMeshData().skin.push_back(Influence({0.6f, 0.3f, 0.1f, 0}, {5, 6, 7, 8}));
    mesh->GetWritableMeshData().skin.push_back(Influence({0, 0, 1, 0}, {2, 3, 4, 0}));
    EXPECT_EQ(mesh->GetBoneWeightsForQuality(4), mesh->GetMeshData().skin.data());
    const auto* two = static_cast<const BoneWeights2*>(mesh->GetBoneWeightsForQuality(2));
    ASSERT_NE(two, nullptr);
    EXPECT_NEAR(two[0].weight[0], 0.6667f, 1e-4f);
    EXPECT_NEAR(two[0].weight[1], 0.3333f, 1e-4f);
    EXPECT_EQ(two[0].boneIndex[0], 5);
    EXPECT_EQ(two[0].boneIndex[1], 6);
    // A zero sum gives the whole vertex to the first bone instead of dividing by zero.
    EXPECT_EQ(two[1].weight[0], 1.0f);
    EXPECT_EQ(two[1].weight[1], 0.0f);
    const auto* one = static_cast<const int32_t*>(mesh->GetBoneWeightsForQuality(1));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one[0], 5);
    EXPECT_EQ(one[1], 2);
    EXPECT_EQ(mesh->GetBoneWeightsForQuality(3), nullptr);

    // A new skin is reduced again after the cache is cleared.
    mesh->GetWritableMeshData().skin[0] = Influence({0.25f, 0.75f}, {1, 2});
    mesh->ClearSkinCache();
    two = static_cast<const BoneWeights2*>(mesh->GetBoneWeightsForQuality(2));
    EXPECT_EQ(two[0].weight[1], 0.75f);
    EXPECT_EQ(static_cast<const int32_t*>(mesh->GetBoneWeightsForQuality(1))[0], 1);
}

TEST(BoneWeights4Serialization, ASkinTravelsAsBlocksAndReadsByteSwapped)
{
    dynamic_array<BoneWeights4> skin(kLabelTempAlloc);
    skin.push_back(Influence({0.5f, 0.25f, 0.25f, 0}, {1, 2, 3, 0}));
    dynamic_array<uint8_t> bytes(kLabelTempAlloc);
    {
        MemoryBlockSink sink(&bytes);
        DirectWriter writer;
        writer.Init(&sink);
        writer.Transfer(skin, "m_BoneWeights");
        ASSERT_TRUE(writer.Complete());
    }
    ASSERT_EQ(bytes.size(), 4u + 32u);
    EXPECT_EQ(std::memcmp(bytes.data() + 4, skin.data(), 32), 0);

    // The same record in the other byte order: every 4-byte word reversed.
    dynamic_array<uint8_t> swapped(bytes);
    for (uint32_t i = 0; i < swapped.size(); i += 4)
    {
        std::swap(swapped[i], swapped[i + 3]);
        std::swap(swapped[i + 1], swapped[i + 2]);
    }
    MemoryBlockSource source(&swapped);
    SwappingDirectReader reader;
    reader.Init(&source, 0, swapped.size());
    dynamic_array<BoneWeights4> read(kLabelTempAlloc);
    reader.Transfer(read, "m_BoneWeights");
    EXPECT_FALSE(reader.HasError());
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].weight[1], 0.25f);
    EXPECT_EQ(read[0].boneIndex[2], 3);

    TypeTree tree;
    TypeTreeBuilder builder(tree, 0, nullptr, 0);
    builder.BeginField("Base", "BoneWeights4", nullptr, kTypeTreeMetaNone);
    BoneWeights4 zero = {};
    zero.Serialize(builder);
    builder.EndField();
    EXPECT_EQ(tree.Root().CountChildren(), 8u);
}
