#include "Runtime/Graphics/Mesh/CompressedMesh.h"

#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Graphics/Mesh/Tests/StoredRecordTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <cmath>
#include <functional>
#include <vector>

using namespace meshtest;
using namespace storedtest;

namespace
{
constexpr uint32_t kBit(uint32_t channel)
{
    return 1u << channel;
}

// The channel's components of every vertex as floats (the channel must be Float).
std::vector<float> ChannelFloats(const Mesh& mesh, uint32_t channel)
{
    const VertexData& data = mesh.GetVertexData();
    std::vector<float> out;
    const uint32_t dimension = data.GetChannel(channel).dimension;
    EXPECT_EQ(data.GetChannel(channel).format, kChannelFormatFloat) << channel;
    const uint8_t* p = data.GetChannelData(channel);
    for (uint32_t v = 0; v < data.GetVertexCount(); ++v, p += data.GetChannelStride(channel))
        for (uint32_t c = 0; c < dimension; ++c)
            out.push_back(reinterpret_cast<const float*>(p)[c]);
    return out;
}

void SetChannelFloats(Mesh& mesh, uint32_t channel, const std::vector<float>& values)
{
    VertexData& data = mesh.GetWritableMeshData().vertexData;
    const uint32_t dimension = data.GetChannel(channel).dimension;
    ASSERT_EQ(data.GetChannel(channel).format, kChannelFormatFloat);
    ASSERT_EQ(values.size(), dimension * data.GetVertexCount());
    uint8_t* p = data.GetChannelData(channel);
    for (uint32_t v = 0; v < data.GetVertexCount(); ++v, p += data.GetChannelStride(channel))
        std::memcpy(p, values.data() + v * dimension, dimension * sizeof(float));
}

std::vector<uint8_t> ColorBytes(const Mesh& mesh)
{
    std::vector<uint8_t> out;
    for (StridedPointer p = mesh.GetColor32Begin(); p.pointer != mesh.GetColor32End().pointer; p.pointer += p.stride)
        out.insert(out.end(), p.pointer, p.pointer + 4);
    return out;
}

std::vector<uint16_t> IndexValues(const Mesh& mesh)
{
    const dynamic_array<uint8_t>& bytes = mesh.GetMeshData().indexBuffer;
    std::vector<uint16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
}

void ExpectNear(const std::vector<float>& actual, const std::vector<float>& expected, double tolerance,
                const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " " << i;
}

std::vector<uint32_t> Ints(const PackedBitVectorInt& vector)
{
    std::vector<uint32_t> out(vector.m_NumItems);
    UnpackInts(vector, out.data());
    return out;
}

void SetInts(PackedBitVectorInt& vector, const std::vector<uint32_t>& values)
{
    PackInts(vector, values.data(), uint32_t(values.size()));
}

void SetFloats(PackedBitVectorFloat& vector, const std::vector<float>& values, int32_t bits = 16)
{
    PackFloats(vector, values.data(), 1, 4, int32_t(values.size()), bits, false);
}

// A record of n vertices holding positions only: 0, 1, 2, ... along x.
CompressedMesh Positions(uint32_t vertexCount)
{
    CompressedMesh compressed;
    std::vector<float> positions;
    for (uint32_t v = 0; v < vertexCount; ++v)
        positions.insert(positions.end(), {float(v), 0.0f, 0.0f});
    SetFloats(compressed.m_Vertices, positions);
    return compressed;
}

const std::vector<float> kPositions = {0, 0, 0, 1, 2, 3, 4, -1, 0.5f, -3, 2, 1};
const std::vector<float> kNormals = {0, 0, 1, 0.6f, 0, -0.8f, 0, -1, 0, 0.48f, 0.6f, 0.64f};
const std::vector<float> kTangents = {1, 0, 0, 1, 0, 0.6f, 0.8f, -1, 0, 0, -1, 1, 0.8f, -0.6f, 0, -1};
const std::vector<float> kUV0 = {0, 0, 1, 0, 0.5f, 1, 0.25f, 0.75f};
const std::vector<float> kUV2 = {0, 0, 0, 2, 4, 6, -1, 0.5f, 3, 1, 1, 1};
} // namespace

class CompressedMeshTest : public MeshTest
{
protected:
    // Four vertices with every kind of channel, a skin and two triangles.
    Mesh* MakeFullMesh()
    {
        Mesh* mesh = MakeMesh();
        ChannelFormatList formats = DefaultChannelFormats();
        formats.channels[kShaderChannelTexCoord2] = {kChannelFormatFloat, 3};
        const uint32_t channels = kBit(kShaderChannelVertex) | kBit(kShaderChannelNormal) | kBit(kShaderChannelColor) |
                                  kBit(kShaderChannelTexCoord0) | kBit(kShaderChannelTexCoord2) |
                                  kBit(kShaderChannelTangent);
        mesh->SetVertexFormat(4, channels, 0, formats);
        SetChannelFloats(*mesh, kShaderChannelVertex, kPositions);
        SetChannelFloats(*mesh, kShaderChannelNormal, kNormals);
        SetChannelFloats(*mesh, kShaderChannelTangent, kTangents);
        SetChannelFloats(*mesh, kShaderChannelTexCoord0, kUV0);
        SetChannelFloats(*mesh, kShaderChannelTexCoord2, kUV2);
        const uint8_t colors[16] = {255, 0, 0, 255, 0, 255, 0, 128, 10, 20, 30, 40, 0, 0, 0, 0};
        StridedPointer p = mesh->GetColor32Begin();
        for (uint32_t v = 0; v < 4; ++v, p.pointer += p.stride)
            std::memcpy(p.pointer, colors + 4 * v, 4);
        SetSubMeshes(*mesh, {{kPrimitiveTriangles, {0, 1, 2, 2, 1, 3}}});
        dynamic_array<BoneWeights4>& skin = mesh->GetWritableMeshData().skin;
        skin.push_back(BoneWeights4{{1, 0, 0, 0}, {2, 0, 0, 0}});
        skin.push_back(BoneWeights4{{0.5f, 0.5f, 0, 0}, {1, 3, 0, 0}});
        skin.push_back(BoneWeights4{{0.25f, 0.25f, 0.25f, 0.25f}, {0, 1, 2, 3}});
        skin.push_back(BoneWeights4{{0.7f, 0.2f, 0.1f, 0}, {3, 2, 1, 0}});
        return mesh;
    }

    // The vertex bytes, index bytes and skin of a mesh, to see that a refused record changed nothing.
    struct Snapshot
    {
        std::vector<uint8_t> vertices;
        std::vector<uint8_t> indices;
        uint32_t channels;
        uint32_t skinSize;
        bool operator==(const Snapshot&) const = default;
    };
    static Snapshot Take(const Mesh& mesh)
    {
        const MeshDataBlock& block = mesh.GetMeshData();
        const uint8_t* data = block.vertexData.GetData();
        return {std::vector<uint8_t>(data, data + block.vertexData.GetDataSize()),
                std::vector<uint8_t>(block.indexBuffer.begin(), block.indexBuffer.end()),
                block.vertexData.GetChannelMask(), block.skin.size()};
    }
};

TEST(CompressedMeshBits, TheFourLevels)
{
    struct Case
    {
        int32_t level;
        MeshCompressionBits bits;
    };
    const Case cases[] = {
        {0, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}},
        {1, {20, 10, 16, 8}},
        {2, {16, 8, 10, 6}},
        {3, {10, 6, 8, 4}},
        {4, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}},
        {-1, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}},
    };
    for (const Case& c : cases)
    {
        const MeshCompressionBits bits = GetMeshCompressionBits(c.level);
        EXPECT_EQ(bits.positionBits, c.bits.positionBits) << c.level;
        EXPECT_EQ(bits.normalBits, c.bits.normalBits) << c.level;
        EXPECT_EQ(bits.uvBits, c.bits.uvBits) << c.level;
        EXPECT_EQ(bits.colorBits, c.bits.colorBits) << c.level;
    }
}

TEST_F(CompressedMeshTest, AMeshSurvivesCompressionStorageAndDecompressionWithinItsQuantisation)
{
    Mesh* source = MakeFullMesh();
    CompressedMesh compressed;
    CompressMesh(compressed, *source, GetMeshCompressionBits(2));
    EXPECT_EQ(compressed.m_UVInfo, 0x605u) << "channel 0 of 2 components, channel 2 of 3";
    EXPECT_EQ(compressed.m_Vertices.m_BitSize, 16);
    EXPECT_EQ(compressed.m_Normals.m_NumItems, 8u);
    EXPECT_EQ(Ints(compressed.m_NormalSigns), (std::vector<uint32_t>{1, 0, 0, 1}));
    EXPECT_EQ(Ints(compressed.m_TangentSigns), (std::vector<uint32_t>{0, 1, 1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(compressed.m_UV.m_NumItems, 4u * 2 + 4u * 3);
    EXPECT_EQ(compressed.m_UV.m_BitSize, 10 + 3) << "range 7: three more bits";
    EXPECT_EQ(compressed.m_FloatColors.m_BitSize, 6);
    EXPECT_TRUE(compressed.IsValid());

    CompressedMesh stored;
    ASSERT_TRUE(Read(Write(compressed), stored, false));

    Mesh* target = MakeMesh();
    ASSERT_TRUE(DecompressMesh(stored, *target));
    EXPECT_EQ(target->GetVertexCount(), 4u);
    EXPECT_EQ(target->GetVertexData().GetChannelMask(), source->GetVertexData().GetChannelMask());
    EXPECT_EQ(IndexValues(*target), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
    ExpectNear(ChannelFloats(*target, kShaderChannelVertex), kPositions, 7.0 / 65535 + 1e-6, "position");
    ExpectNear(ChannelFloats(*target, kShaderChannelTexCoord0), kUV0, 7.0 / 8191 + 1e-6, "uv0");
    ExpectNear(ChannelFloats(*target, kShaderChannelTexCoord2), kUV2, 7.0 / 8191 + 1e-6, "uv2");
    ExpectNear(ChannelFloats(*target, kShaderChannelNormal), kNormals, 0.06, "normal");
    ExpectNear(ChannelFloats(*target, kShaderChannelTangent), kTangents, 0.06, "tangent");
    const std::vector<uint8_t> colors = ColorBytes(*target);
    const std::vector<uint8_t> expected = ColorBytes(*source);
    ASSERT_EQ(colors.size(), 16u);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(colors[i], expected[i], 2.5) << i;
    EXPECT_EQ(target->GetVertexData().GetChannel(kShaderChannelColor).format, kChannelFormatColor);

    const dynamic_array<BoneWeights4>& skin = target->GetMeshData().skin;
    ASSERT_EQ(skin.size(), 4u);
    struct Expected
    {
        float weight[4];
        int32_t bone[4];
    };
    // 0.7, 0.2, 0.1 store 21, 6 and 4 (the last one takes the rest).
    const Expected weights[] = {{{1, 0, 0, 0}, {2, 0, 0, 0}},
                                {{15 / 31.0f, 16 / 31.0f, 0, 0}, {1, 3, 0, 0}},
                                {{7 / 31.0f, 7 / 31.0f, 7 / 31.0f, 10 / 31.0f}, {0, 1, 2, 3}},
                                {{21 / 31.0f, 6 / 31.0f, 4 / 31.0f, 0}, {3, 2, 1, 0}}};
    for (uint32_t v = 0; v < 4; ++v)
        for (uint32_t j = 0; j < 4; ++j)
        {
            EXPECT_EQ(skin[v].weight[j], weights[v].weight[j]) << v << " " << j;
            EXPECT_EQ(skin[v].boneIndex[j], weights[v].bone[j]) << v << " " << j;
        }
}

TEST_F(CompressedMeshTest, TheStoredFixtureDecompressesInBothByteOrders)
{
    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped ? "big-endian" : "little-endian");
        CompressedMesh compressed;
        ASSERT_TRUE(Read(Fixture(swapped ? "CompressedMeshBigEndian.bin" : "CompressedMesh.bin"), compressed, swapped));
        EXPECT_EQ(compressed.m_UVInfo, 5u);
        Mesh* mesh = MakeMesh();
        ASSERT_TRUE(DecompressMesh(compressed, *mesh));
        EXPECT_EQ(mesh->GetVertexData().GetChannelMask(), kBit(kShaderChannelVertex) | kBit(kShaderChannelNormal) |
                                                              kBit(kShaderChannelColor) |
                                                              kBit(kShaderChannelTexCoord0));
        EXPECT_EQ(IndexValues(*mesh), (std::vector<uint16_t>{0, 1, 2}));
        ExpectNear(ChannelFloats(*mesh, kShaderChannelVertex), {0, 0, 0, 1, 2, 3, 4, -1, 0.5f}, 5.0 / 65535 + 1e-6,
                   "position");
        ExpectNear(ChannelFloats(*mesh, kShaderChannelTexCoord0), {0, 0, 1, 0, 0.5f, 1}, 0.5 / 1023 + 1e-6, "uv");
        ExpectNear(ChannelFloats(*mesh, kShaderChannelNormal), {0, 0, 1, 0.6f, 0, -0.8f, 0, -0.8f, 0.6f}, 0.01,
                   "normal");
        EXPECT_EQ(ColorBytes(*mesh), (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 130}));
        const dynamic_array<BoneWeights4>& skin = mesh->GetMeshData().skin;
        ASSERT_EQ(skin.size(), 3u);
        EXPECT_EQ(skin[0].weight[0], 1.0f);
        EXPECT_EQ(skin[0].boneIndex[0], 2);
        EXPECT_EQ(skin[0].weight[1], 0.0f);
        for (uint32_t j = 0; j < 3; ++j)
            EXPECT_EQ(skin[1].weight[j], float(10.0 / 31.0));
        EXPECT_EQ(skin[1].weight[3], float(1.0 / 31.0));
        EXPECT_EQ(skin[1].boneIndex[3], 3);
        EXPECT_EQ(skin[2].weight[1], float(16.0 / 31.0));
        EXPECT_EQ(skin[2].boneIndex[1], 0);
    }
}

TEST_F(CompressedMeshTest, OlderRecordsWithoutTexCoordInfoHoldOneOrTwoChannels)
{
    for (uint32_t perVertex : {2u, 4u})
    {
        CompressedMesh compressed = Positions(3);
        std::vector<float> uvs;
        for (uint32_t i = 0; i < 3 * perVertex; ++i)
            uvs.push_back(float(i));
        SetFloats(compressed.m_UV, uvs);
        Mesh* mesh = MakeMesh();
        ASSERT_TRUE(DecompressMesh(compressed, *mesh));
        EXPECT_TRUE(mesh->GetVertexData().HasChannel(kShaderChannelTexCoord0));
        EXPECT_EQ(mesh->GetVertexData().HasChannel(kShaderChannelTexCoord1), perVertex == 4);
        ExpectNear(ChannelFloats(*mesh, kShaderChannelTexCoord0), {0, 1, 2, 3, 4, 5}, 1e-3, "texcoord0");
        if (perVertex == 4)
            ExpectNear(ChannelFloats(*mesh, kShaderChannelTexCoord1), {6, 7, 8, 9, 10, 11}, 1e-3, "from item 6");
    }
}

TEST_F(CompressedMeshTest, ColoursOutsideTheUnitRangeComeBackAsFloats)
{
    Mesh* source = MakeMesh();
    ChannelFormatList formats = DefaultChannelFormats();
    formats.channels[kShaderChannelColor] = {kChannelFormatFloat, 4};
    source->SetVertexFormat(2, kBit(kShaderChannelVertex) | kBit(kShaderChannelColor), 0, formats);
    SetChannelFloats(*source, kShaderChannelColor, {0, 0.5f, 1, 1, 2, 0.25f, 0, 1});
    CompressedMesh compressed;
    CompressMesh(compressed, *source, GetMeshCompressionBits(1));
    EXPECT_EQ(compressed.m_FloatColors.m_Range, 2.0f);

    Mesh* target = MakeMesh();
    ASSERT_TRUE(DecompressMesh(compressed, *target));
    EXPECT_EQ(target->GetVertexData().GetChannel(kShaderChannelColor).format, kChannelFormatFloat);
    EXPECT_EQ(target->GetVertexData().GetChannel(kShaderChannelColor).dimension, 4);
    ExpectNear(ChannelFloats(*target, kShaderChannelColor), {0, 0.5f, 1, 1, 2, 0.25f, 0, 1}, 1.01 / 255, "colour");
}

TEST_F(CompressedMeshTest, ByteColoursAreWrittenInTheDevicesOrder)
{
    GetGraphicsCaps().swapsColorBytes = true;
    CompressedMesh compressed = Positions(1);
    SetFloats(compressed.m_FloatColors, {1.0f, 0.0f, 0.2f, 0.0f}, 8);
    Mesh* mesh = MakeMesh();
    ASSERT_TRUE(DecompressMesh(compressed, *mesh));
    EXPECT_EQ(mesh->GetFlags() & kMeshColorsSwizzled, kMeshColorsSwizzled);
    EXPECT_EQ(ColorBytes(*mesh), (std::vector<uint8_t>{51, 0, 255, 0})) << "red and blue exchanged";
    float colors[4];
    mesh->GetColors(colors);
    EXPECT_EQ(colors[0], 1.0f);
}

TEST_F(CompressedMeshTest, NormalsLongerThanOneAfterQuantisationLieOnTheUnitCircle)
{
    CompressedMesh compressed = Positions(2);
    // (1, 1) has no z; (0.6, 0) keeps its length and takes z from the sign.
    SetFloats(compressed.m_Normals, {1.0f, 1.0f, 0.6f, 0.0f});
    SetInts(compressed.m_NormalSigns, {1, 0});
    Mesh* mesh = MakeMesh();
    ASSERT_TRUE(DecompressMesh(compressed, *mesh));
    const std::vector<float> normals = ChannelFloats(*mesh, kShaderChannelNormal);
    ExpectNear(normals, {std::sqrt(0.5f), std::sqrt(0.5f), 0.0f, 0.6f, 0.0f, -0.8f}, 1e-4, "normal");
}

TEST_F(CompressedMeshTest, SkinWeightListsDecodeWithTheImpliedLastWeight)
{
    struct Case
    {
        std::vector<uint32_t> weights;
        std::vector<uint32_t> bones;
        uint32_t vertexCount;
        std::vector<BoneWeights4> expected;
    };
    const Case cases[] = {
        {{31}, {4}, 1, {{{1, 0, 0, 0}, {4, 0, 0, 0}}}},
        {{10, 10, 10}, {0, 1, 2, 3}, 1, {{{10 / 31.0f, 10 / 31.0f, 10 / 31.0f, 1 / 31.0f}, {0, 1, 2, 3}}}},
        // The second vertex is not reached by the list: zero weights.
        {{20, 11}, {5, 6}, 2, {{{20 / 31.0f, 11 / 31.0f, 0, 0}, {5, 6, 0, 0}}, {{0, 0, 0, 0}, {0, 0, 0, 0}}}},
    };
    for (const Case& c : cases)
    {
        CompressedMesh compressed = Positions(c.vertexCount);
        SetInts(compressed.m_Weights, c.weights);
        SetInts(compressed.m_BoneIndices, c.bones);
        Mesh* mesh = MakeMesh();
        // A stale skin from before is overwritten whole.
        mesh->GetWritableMeshData().skin.push_back(BoneWeights4{{9, 9, 9, 9}, {9, 9, 9, 9}});
        ASSERT_TRUE(DecompressMesh(compressed, *mesh));
        const dynamic_array<BoneWeights4>& skin = mesh->GetMeshData().skin;
        ASSERT_EQ(skin.size(), c.vertexCount);
        for (uint32_t v = 0; v < c.vertexCount; ++v)
            for (uint32_t j = 0; j < 4; ++j)
            {
                EXPECT_EQ(skin[v].weight[j], c.expected[v].weight[j]) << c.weights[0] << " " << v << " " << j;
                EXPECT_EQ(skin[v].boneIndex[j], c.expected[v].boneIndex[j]) << c.weights[0] << " " << v << " " << j;
            }
    }
}

TEST_F(CompressedMeshTest, TheCompressorStoresUpToThreeWeightsIn31sts)
{
    struct Case
    {
        BoneWeights4 influence;
        std::vector<uint32_t> weights;
        std::vector<uint32_t> bones;
    };
    const Case cases[] = {
        {{{0, 0, 0, 0}, {7, 1, 2, 3}}, {31}, {7}},
        {{{1, 0, 0, 0}, {7, 1, 2, 3}}, {31}, {7}},
        {{{0.5f, 0.5f, 0, 0}, {1, 2, 3, 4}}, {15, 16}, {1, 2}},
        {{{0.25f, 0.25f, 0.25f, 0.25f}, {1, 2, 3, 4}}, {7, 7, 7}, {1, 2, 3, 4}},
        // The sum passes 30 after two: the third and fourth are dropped.
        {{{0.6f, 0.45f, 0.0f, 0.01f}, {1, 2, 3, 4}}, {18, 13}, {1, 2}},
        {{{0.6f, 0.4f, 0.0f, 0.01f}, {1, 2, 3, 4}}, {18, 12, 0}, {1, 2, 3, 4}},
        {{{0.99f, 0.01f, 0, 0}, {1, 2, 3, 4}}, {30, 1}, {1, 2}},
        {{{0.0f, 0.0f, 0.0f, 1.0f}, {1, 2, 3, 4}}, {0, 0, 0}, {1, 2, 3, 4}},
        // Damaged weights: NaN and negative count as 0.
        {{{std::nanf(""), -1.0f, 0, 0}, {1, 2, 3, 4}}, {0, 31}, {1, 2}},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = MakeMesh();
        SetPositions(*mesh, {{0, 0, 0}});
        mesh->GetWritableMeshData().skin.push_back(c.influence);
        CompressedMesh compressed;
        CompressMesh(compressed, *mesh, GetMeshCompressionBits(1));
        EXPECT_EQ(Ints(compressed.m_Weights), c.weights) << c.influence.weight[0];
        EXPECT_EQ(Ints(compressed.m_BoneIndices), c.bones) << c.influence.weight[0];
        EXPECT_TRUE(compressed.IsValid());
    }
}

TEST_F(CompressedMeshTest, LevelOneTexCoordsOfASmallRangeUseFewerBits)
{
    Mesh* mesh = MakeMesh();
    SetPositions(*mesh, {{0, 0, 0}, {1, 0, 0}}, kBit(kShaderChannelTexCoord0));
    SetChannelFloats(*mesh, kShaderChannelTexCoord0, {0.25f, 0.25f, 0.5f, 0.375f});
    CompressedMesh compressed;
    CompressMesh(compressed, *mesh, GetMeshCompressionBits(1));
    EXPECT_EQ(compressed.m_UV.m_BitSize, 16 - 2) << "range 0.25";
    EXPECT_EQ(compressed.m_UVInfo, 5u);
}

TEST_F(CompressedMeshTest, CorruptRecordsAreReportedAndLeaveTheMeshAsItWas)
{
    struct Case
    {
        const char* what;
        std::function<void(CompressedMesh&)> damage;
    };
    const Case cases[] = {
        {"seven position items",
         [](CompressedMesh& c) {
             SetFloats(c.m_Vertices, {0, 1, 2, 3, 4, 5, 6});
         }},
        {"normals of another count",
         [](CompressedMesh& c) {
             SetFloats(c.m_Normals, {0, 1, 0, 1});
         }},
        {"normal signs missing",
         [](CompressedMesh& c)
         {
             SetFloats(c.m_Normals, {0, 1, 0, 1, 0, 1});
             SetInts(c.m_NormalSigns, {1, 1});
         }},
        {"tangent signs one per vertex",
         [](CompressedMesh& c)
         {
             SetFloats(c.m_Tangents, {0, 1, 0, 1, 0, 1});
             SetInts(c.m_TangentSigns, {1, 1, 1});
         }},
        {"colours of another count",
         [](CompressedMesh& c) {
             SetFloats(c.m_FloatColors, {0, 1, 0, 1});
         }},
        {"texture coordinates promised but not held",
         [](CompressedMesh& c)
         {
             c.m_UVInfo = 0x5;
             SetFloats(c.m_UV, {0, 1, 0, 1});
         }},
        {"older texture coordinates too short",
         [](CompressedMesh& c) {
             SetFloats(c.m_UV, {0, 1, 0});
         }},
        {"integer bit size 33",
         [](CompressedMesh& c)
         {
             c.m_Triangles.m_BitSize = 33;
             c.m_Triangles.m_Data.resize(64, 0);
         }},
        {"float bit size 25",
         [](CompressedMesh& c)
         {
             c.m_Vertices.m_BitSize = 25;
             c.m_Vertices.m_Data.resize(40, 0);
         }},
        {"position bytes short", [](CompressedMesh& c) { c.m_Vertices.m_Data.resize_uninitialized(5); }},
        {"index bytes short", [](CompressedMesh& c) { c.m_Triangles.m_Data.resize_uninitialized(1); }},
        {"skin walk past the vertices",
         [](CompressedMesh& c)
         {
             SetInts(c.m_Weights, {31, 31, 31, 31});
             SetInts(c.m_BoneIndices, {0, 0, 0, 0});
         }},
        {"skin walk past the vertices, three weights each",
         [](CompressedMesh& c)
         {
             SetInts(c.m_Weights, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
             SetInts(c.m_BoneIndices, std::vector<uint32_t>(20, 0));
         }},
        {"skin walk past the bone list",
         [](CompressedMesh& c)
         {
             SetInts(c.m_Weights, {31, 31});
             SetInts(c.m_BoneIndices, {0});
         }},
        {"implied weight without its bone",
         [](CompressedMesh& c)
         {
             SetInts(c.m_Weights, {10, 10, 10});
             SetInts(c.m_BoneIndices, {0, 1, 2});
         }},
    };
    for (const Case& c : cases)
    {
        CompressedMesh compressed = Positions(3);
        SetInts(compressed.m_Triangles, {0, 1, 2, 2, 1, 0});
        ASSERT_TRUE(compressed.IsValid());
        c.damage(compressed);
        EXPECT_FALSE(compressed.IsValid()) << c.what;

        Mesh* mesh = MakeMesh();
        SetPositions(*mesh, {{1, 2, 3}, {4, 5, 6}});
        SetSubMeshes(*mesh, {{kPrimitiveTriangles, {0, 1, 1}}});
        const Snapshot before = Take(*mesh);
        CoreLogCapture log;
        EXPECT_FALSE(DecompressMesh(compressed, *mesh)) << c.what;
        EXPECT_EQ(log.Count("Corrupt compressed mesh"), 1u) << c.what;
        EXPECT_TRUE(Take(*mesh) == before) << c.what;
    }
}

TEST_F(CompressedMeshTest, TheRecordStoresItsVectorsInTheStoredOrder)
{
    TypeTree tree;
    BuildTypeTree<CompressedMesh>(tree, "m_CompressedMesh");
    EXPECT_STREQ(tree.Root().TypeName(), "CompressedMesh");
    const char* const names[] = {"m_Vertices",    "m_UV",          "m_Normals",      "m_Tangents",
                                 "m_Weights",     "m_NormalSigns", "m_TangentSigns", "m_FloatColors",
                                 "m_BoneIndices", "m_Triangles",   "m_UVInfo"};
    TypeTreeIterator child = tree.Root().FirstChild();
    for (const char* name : names)
    {
        ASSERT_FALSE(child.IsNull()) << name;
        EXPECT_STREQ(child.Name(), name);
        const bool floats = std::string(name) == "m_Vertices" || std::string(name) == "m_UV" ||
                            std::string(name) == "m_Normals" || std::string(name) == "m_Tangents" ||
                            std::string(name) == "m_FloatColors";
        if (std::string(name) == "m_UVInfo")
            EXPECT_STREQ(child.TypeName(), "unsigned int");
        else
            EXPECT_EQ(child.CountChildren(), floats ? 5u : 3u) << name;
        child = child.NextSibling();
    }
    EXPECT_TRUE(child.IsNull());

    // The fixture read field by field through its type tree, as for a stored layout of another version.
    CompressedMesh read;
    ASSERT_TRUE(ReadConverting(tree, "m_CompressedMesh", Fixture("CompressedMesh.bin"), read));
    EXPECT_EQ(read.m_UVInfo, 5u);
    EXPECT_EQ(Ints(read.m_BoneIndices), (std::vector<uint32_t>{2, 0, 1, 2, 3, 1, 0}));
    EXPECT_TRUE(read.IsValid());
}
