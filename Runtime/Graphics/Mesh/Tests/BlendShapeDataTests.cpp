#include "Runtime/Graphics/Mesh/BlendShapeData.h"

#include "Runtime/Serialization/Streams/MemoryBlockSink.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"
#include "Runtime/Serialization/Transfer/ConvertingReader.h"
#include "Runtime/Serialization/Transfer/DirectReader.h"
#include "Runtime/Serialization/Transfer/DirectWriter.h"
#include "Runtime/Serialization/Transfer/TypeTreeBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
const Vector3f kZero(0, 0, 0);

void AppendFrame(BlendShapeData& data, const std::vector<Vector3f>& positions, const std::vector<Vector3f>& normals)
{
    MeshBlendShape frame = {};
    AppendBlendShapeFrameVertices(positions.data(), normals.empty() ? nullptr : normals.data(), nullptr, data.vertices,
                                  frame, uint32_t(positions.size()));
    data.shapes.push_back(frame);
}

// Two channels, "abc" of 2 frames and "de" of 3, one delta per frame.
BlendShapeData MakeShapes()
{
    BlendShapeData data;
    for (const char* name : {"abc", "de"})
    {
        const int32_t frames = name[2] == 'c' ? 2 : 3;
        MeshBlendShapeChannel channel;
        InitBlendShapeChannel(EngineString(name), int32_t(data.shapes.size()), frames, channel);
        data.channels.push_back(channel);
        for (int32_t f = 0; f < frames; ++f)
        {
            AppendFrame(data, {kZero, Vector3f(1, 2, float(f))}, {kZero, Vector3f(0, 0, 0.5f)});
            data.fullWeights.push_back(float(f + 1) * 10.0f);
        }
    }
    return data;
}

// Little- or big-endian bytes written out field by field.
class Bytes
{
public:
    explicit Bytes(bool bigEndian) : m_Big(bigEndian) {}
    Bytes& U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_Bytes.push_back(uint8_t(v >> (m_Big ? 24 - 8 * i : 8 * i)));
        return *this;
    }
    Bytes& F32(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return U32(v);
    }
    Bytes& Vec(float x, float y, float z) { return F32(x).F32(y).F32(z); }
    Bytes& Raw(std::initializer_list<uint8_t> bytes)
    {
        m_Bytes.insert(m_Bytes.end(), bytes);
        return *this;
    }
    const std::vector<uint8_t>& Get() const { return m_Bytes; }

private:
    bool m_Big;
    std::vector<uint8_t> m_Bytes;
};

// One channel "abc" (hash as stored: 7, not the name's CRC) of one frame with one delta on vertex 3.
std::vector<uint8_t> Fixture(bool bigEndian)
{
    Bytes b(bigEndian);
    b.U32(1).Vec(1, 2, 3).Vec(0, 0, 1).Vec(0, 1, 0).U32(3);
    b.U32(1).U32(0).U32(1).Raw({1, 0, 0, 0});
    b.U32(1).U32(3).Raw({'a', 'b', 'c', 0}).U32(7).U32(0).U32(1);
    b.U32(1).F32(100.0f);
    return b.Get();
}

BlendShapeData FixtureShapes()
{
    BlendShapeData data;
    data.vertices.push_back(BlendShapeVertex{{1, 2, 3}, {0, 0, 1}, {0, 1, 0}, 3});
    data.shapes.push_back(MeshBlendShape{0, 1, true, false});
    MeshBlendShapeChannel channel;
    channel.name.Assign("abc");
    channel.nameHash = 7;
    channel.frameCount = 1;
    data.channels.push_back(channel);
    data.fullWeights.push_back(100.0f);
    return data;
}

void ExpectFixtureShapes(const BlendShapeData& data)
{
    ASSERT_EQ(data.vertices.size(), 1u);
    EXPECT_EQ(data.vertices[0].vertex, Vector3f(1, 2, 3));
    EXPECT_EQ(data.vertices[0].tangent, Vector3f(0, 1, 0));
    EXPECT_EQ(data.vertices[0].index, 3u);
    ASSERT_EQ(data.shapes.size(), 1u);
    EXPECT_EQ(data.shapes[0].vertexCount, 1u);
    EXPECT_TRUE(data.shapes[0].hasNormals);
    EXPECT_FALSE(data.shapes[0].hasTangents);
    ASSERT_EQ(data.channels.size(), 1u);
    EXPECT_STREQ(data.GetChannelName(0), "abc");
    EXPECT_EQ(data.channels[0].nameHash, 7u) << "taken as stored";
    EXPECT_EQ(data.channels[0].frameCount, 1);
    ASSERT_EQ(data.fullWeights.size(), 1u);
    EXPECT_EQ(data.fullWeights[0], 100.0f);
}
} // namespace

TEST(BlendShapeData, AllZeroFramesStoreNothingAndTinyNormalsDoNotCount)
{
    BlendShapeData data;
    AppendFrame(data, {kZero, kZero, kZero}, {kZero, kZero, kZero});
    EXPECT_EQ(data.shapes[0].vertexCount, 0u);
    EXPECT_FALSE(data.shapes[0].hasNormals);
    EXPECT_FALSE(data.shapes[0].hasTangents);
    Vector3f positions[3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    EXPECT_EQ(ExpandBlendShapeFrame(positions, nullptr, nullptr, data.vertices, data.shapes[0], 3), 0u);
    EXPECT_EQ(positions[2], kZero);

    struct Case
    {
        Vector3f normal;
        bool stored;
    };
    const Case cases[] = {{{0, 0, 0.001f}, true}, {{0, 0, 1e-5f}, false}, {{0, 0, 0.5e-5f}, false}};
    for (const Case& c : cases)
    {
        BlendShapeData one;
        AppendFrame(one, {kZero, kZero}, {kZero, c.normal});
        EXPECT_EQ(one.shapes[0].vertexCount, c.stored ? 1u : 0u) << c.normal.z;
        EXPECT_EQ(one.shapes[0].hasNormals, c.stored) << c.normal.z;
        if (c.stored)
        {
            EXPECT_EQ(one.vertices[0].index, 1u);
            EXPECT_EQ(one.vertices[0].vertex, kZero);
            EXPECT_EQ(one.vertices[0].normal, c.normal);
        }
    }
}

TEST(BlendShapeData, AppendingGrowsOnceAndKeepsSmallDeltasOfMovingVertices)
{
    BlendShapeData data;
    std::vector<Vector3f> positions(100, Vector3f(0, 0, 1));
    std::vector<Vector3f> normals(100, Vector3f(0, 0, 1e-6f));
    AppendFrame(data, positions, normals);
    EXPECT_EQ(data.vertices.capacity(), 100u);
    EXPECT_EQ(data.shapes[0].vertexCount, 100u);
    EXPECT_FALSE(data.shapes[0].hasNormals);
    EXPECT_EQ(data.vertices[99].normal, Vector3f(0, 0, 1e-6f)) << "stored unchanged";
    EXPECT_EQ(data.vertices[99].index, 99u);

    AppendFrame(data, {kZero, Vector3f(1, 0, 0)}, {});
    EXPECT_EQ(data.shapes[1].firstVertex, 100u);
    EXPECT_EQ(data.shapes[1].vertexCount, 1u);
}

TEST(BlendShapeData, ExpandingWithoutTheNormalFlagLeavesNormalsZero)
{
    BlendShapeData data;
    data.vertices.push_back(BlendShapeVertex{{1, 0, 0}, {0, 5, 0}, {0, 0, 7}, 1});
    // A delta whose index lies past the arrays (unchecked stored data) is dropped.
    data.vertices.push_back(BlendShapeVertex{{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, 50});
    MeshBlendShape frame{0, 2, false, true};
    Vector3f positions[2], normals[2], tangents[2];
    EXPECT_EQ(ExpandBlendShapeFrame(positions, normals, tangents, data.vertices, frame, 2), 2u);
    EXPECT_EQ(positions[1], Vector3f(1, 0, 0));
    EXPECT_EQ(normals[1], kZero);
    EXPECT_EQ(tangents[1], Vector3f(0, 0, 7));
    EXPECT_EQ(positions[0], kZero);

    EXPECT_TRUE(frame.UpdateFlags(data.vertices));
    EXPECT_TRUE(frame.hasNormals);
    MeshBlendShape empty{2, 0, true, true};
    EXPECT_FALSE(empty.UpdateFlags(data.vertices));
    EXPECT_FALSE(empty.hasNormals);
}

TEST(BlendShapeData, ChannelsAreFoundByIndexNameAndHash)
{
    BlendShapeData data = MakeShapes();
    EXPECT_EQ(data.channels[0].nameHash, 0x352441C2u);
    EXPECT_EQ(data.shapes.size(), 5u);
    EXPECT_EQ(data.fullWeights.size(), 5u);
    EXPECT_EQ(data.channels[0].frameIndex, 0);
    EXPECT_EQ(data.channels[1].frameIndex, 2);
    EXPECT_STREQ(data.GetChannelName(1), "de");
    EXPECT_STREQ(data.GetChannelName(-1), "");
    EXPECT_STREQ(data.GetChannelName(2), "");
    EXPECT_EQ(data.GetChannelIndex("de"), 1);
    EXPECT_EQ(data.GetChannelIndex("d"), -1);
    EXPECT_EQ(data.GetChannelIndexByHash(0x352441C2u), 0);
    EXPECT_EQ(data.GetChannelIndexByHash(1), -1);

    data.Clear();
    EXPECT_TRUE(data.vertices.empty());
    EXPECT_TRUE(data.shapes.empty());
    EXPECT_TRUE(data.channels.empty());
    EXPECT_TRUE(data.fullWeights.empty());
    EXPECT_EQ(data.vertices.capacity(), 0u);
}

TEST(BlendShapeData, TheWriterMatchesTheFixtureAndBothDirectReadersReadIt)
{
    BlendShapeData source = FixtureShapes();
    dynamic_array<uint8_t> written(kLabelTempAlloc);
    {
        MemoryBlockSink sink(&written);
        DirectWriter writer;
        writer.Init(&sink);
        source.Serialize(writer);
        ASSERT_TRUE(writer.Complete());
    }
    const std::vector<uint8_t> expected = Fixture(false);
    ASSERT_EQ(std::vector<uint8_t>(written.begin(), written.end()), expected);

    for (bool big : {false, true})
    {
        const std::vector<uint8_t> bytes = Fixture(big);
        dynamic_array<uint8_t> buffer(kLabelTempAlloc);
        buffer.assign(bytes.data(), bytes.data() + bytes.size());
        MemoryBlockSource blocks(&buffer);
        BlendShapeData read;
        if (big)
        {
            SwappingDirectReader reader;
            reader.Init(&blocks, 0, buffer.size());
            read.Serialize(reader);
            EXPECT_FALSE(reader.HasError());
        }
        else
        {
            DirectReader reader;
            reader.Init(&blocks, 0, buffer.size());
            read.Serialize(reader);
            EXPECT_FALSE(reader.HasError());
        }
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        ExpectFixtureShapes(read);
    }
}

TEST(BlendShapeData, TheConvertingReaderReadsWhatTheTypeTreeDescribes)
{
    BlendShapeData source = FixtureShapes();
    TypeTree tree;
    {
        TypeTreeBuilder builder(tree, 0, nullptr, 0);
        builder.BeginField("Base", "BlendShapeData", nullptr, kTypeTreeMetaNone);
        BlendShapeData empty;
        empty.Serialize(builder);
        builder.EndField();
    }
    const std::vector<uint8_t> bytes = Fixture(false);
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    buffer.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryBlockSource blocks(&buffer);
    ConvertingReader reader;
    reader.Init(tree.Root(), 0, buffer.size(), 0, kLabelTempAlloc);
    reader.GetCache().Init(&blocks, 0, buffer.size());
    BlendShapeData read;
    ASSERT_NE(reader.BeginField("Base", "BlendShapeData", nullptr, true), kFieldNotFound);
    read.Serialize(reader);
    reader.EndField();
    EXPECT_FALSE(reader.HasError());
    ExpectFixtureShapes(read);
}
