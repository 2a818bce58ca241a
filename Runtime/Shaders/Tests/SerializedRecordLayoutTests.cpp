// The stream form of the serialized shader records, checked against bytes laid out by hand from the
// format's tables.

#include "Runtime/Serialization/Transfer/ConvertingReader.h"
#include "Runtime/Serialization/Transfer/TypeTreeBuilder.h"
#include "Runtime/Shaders/Serialized/SerializedShader.h"
#include "Runtime/Shaders/Tests/SerializedShaderTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using serializedtest::Bytes;
using SerializedLayoutTest = shadertest::ShaderModuleTest;

// Three keywords, tier 3, type 5, one vector and one texture parameter, a sampler; no channels.
SerializedSubProgram MakeSubProgram()
{
    SerializedSubProgram sub;
    sub.m_BlobIndex = 7;
    sub.m_Channels.m_SourceMap = 0x13;
    for (uint16_t index : {uint16_t(2), uint16_t(0), uint16_t(0x0102)})
        sub.m_KeywordIndices.push_back(index);
    sub.m_ShaderHardwareTier = 3;
    sub.m_GpuProgramType = 5;
    VectorParameter& vector = sub.m_VectorParams.emplace_back();
    vector.m_NameIndex = 1;
    vector.m_Index = 16;
    vector.m_ArraySize = 0;
    vector.m_Type = -2;
    vector.m_Dim = 4;
    TextureParameter& texture = sub.m_TextureParams.emplace_back();
    texture.m_NameIndex = 2;
    texture.m_Index = 3;
    texture.m_SamplerIndex = -1;
    texture.m_Dim = 2;
    sub.m_Samplers.push_back(SamplerParameter{0x21, 6});
    return sub;
}

void AppendSubProgram(Bytes& bytes)
{
    bytes.U32(7);
    bytes.U32(0).I32(0x13);                                        // no channels, then the source map
    bytes.U32(3).U16(2).U16(0).U16(0x0102).U8(0).U8(0);            // 4 + 6 bytes and 2 of padding
    bytes.U8(3).U8(5).U8(0).U8(0);                                 // tier and type, two padding bytes
    bytes.U32(1).I32(1).I32(16).I32(0).U8(0xFE).U8(4).U8(0).U8(0); // a 16-byte vector element
    bytes.U32(0);                                                  // matrices
    bytes.U32(1).I32(2).I32(3).I32(-1).U8(2).U8(0).U8(0).U8(0);    // a 16-byte texture element
    bytes.U32(0).U32(0).U32(0).U32(0);                             // buffers, constant buffers, bindings, UAVs
    bytes.U32(1).U32(0x21).I32(6);                                 // one sampler
}

TEST_F(SerializedLayoutTest, SubProgramBytesFollowTheTable)
{
    SerializedSubProgram sub = MakeSubProgram();
    Bytes expected;
    AppendSubProgram(expected);
    EXPECT_EQ(transfertest::WriteBytes(sub), expected.data);

    SerializedSubProgram read;
    EXPECT_EQ(transfertest::ReadBytes(expected.data, read), int64_t(expected.data.size()));
    EXPECT_TRUE(read == sub);

    // The same values stored big-endian, keyword indices included.
    Bytes swapped(true);
    AppendSubProgram(swapped);
    SerializedSubProgram readSwapped;
    EXPECT_EQ(transfertest::ReadBytesWith<SwappingDirectReader>(swapped.data, readSwapped),
              int64_t(swapped.data.size()));
    EXPECT_TRUE(readSwapped == sub);

    SerializedSubProgram converted;
    EXPECT_TRUE(serializedtest::ReadConverting(sub, converted));
    EXPECT_TRUE(converted == sub);
}

TEST_F(SerializedLayoutTest, SignedBytesExtendWhenRead)
{
    SerializedSubProgram sub;
    sub.m_Channels.Bind(-1, 5, false, nullptr);
    sub.m_ShaderHardwareTier = 0x80;
    std::vector<uint8_t> bytes = transfertest::WriteBytes(sub);
    // Blob index, channel count, then the two channel bytes.
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(bytes[8], 0xFF);
    EXPECT_EQ(bytes[9], 0x05);

    SerializedSubProgram read;
    ASSERT_GT(transfertest::ReadBytes(bytes, read), 0);
    ASSERT_EQ(read.m_Channels.m_Channels.size(), 1u);
    EXPECT_EQ(read.m_Channels.m_Channels[0].source, -1);
    EXPECT_EQ(read.m_Channels.m_Channels[0].target, 5);
    EXPECT_EQ(read.m_ShaderHardwareTier, -128);
}

TEST_F(SerializedLayoutTest, RenderStateBytesFollowTheTable)
{
    SerializedShaderState state;
    Bytes expected;
    serializedtest::AppendDefaultState(expected);
    EXPECT_EQ(transfertest::WriteBytes(state), expected.data);

    // A named value, separate blending (a bool followed by three padding bytes) and a fog mode.
    state.rtSeparateBlend = true;
    state.zTest.val = 4;
    state.zTest.name.SetName("_ZTest");
    state.fogMode = 2;
    state.lighting = true;
    std::vector<uint8_t> bytes = transfertest::WriteBytes(state);
    // An unnamed value takes 4 + 4 + 12 bytes ("<noninit>" padded).
    uint32_t separate = 4 + 8 * 7 * 20;
    ASSERT_GT(bytes.size(), separate + 4);
    EXPECT_EQ(bytes[separate], 1);
    EXPECT_EQ(bytes[separate + 1] | bytes[separate + 2] | bytes[separate + 3], 0);
    float zTest;
    std::memcpy(&zTest, &bytes[separate + 4], 4);
    EXPECT_EQ(zTest, 4.0f);
    EXPECT_EQ(std::memcmp(&bytes[separate + 12], "_ZTest", 6), 0);

    SerializedShaderState read;
    read.m_Name = "stale";
    EXPECT_EQ(transfertest::ReadBytes(bytes, read), int64_t(bytes.size()));
    EXPECT_TRUE(read == state);
    SerializedShaderState converted;
    EXPECT_TRUE(serializedtest::ReadConverting(state, converted));
    EXPECT_TRUE(converted == state);
}

TEST_F(SerializedLayoutTest, PropertyNamesOfValues)
{
    // No property is stored as "<noninit>" and comes back as none; an empty text names a property.
    SerializedShaderFloatValue unnamed;
    unnamed.val = 2.5f;
    Bytes expected;
    expected.Value(2.5f, "<noninit>");
    EXPECT_EQ(transfertest::WriteBytes(unnamed), expected.data);
    SerializedShaderFloatValue read;
    read.name.SetName("_Other");
    EXPECT_GT(transfertest::ReadBytes(expected.data, read), 0);
    EXPECT_EQ(read.name.index, -1);
    EXPECT_EQ(read.val, 2.5f);

    Bytes empty;
    empty.Value(1.0f, "");
    SerializedShaderFloatValue emptyName;
    EXPECT_GT(transfertest::ReadBytes(empty.data, emptyName), 0);
    EXPECT_NE(emptyName.name.index, -1);
    EXPECT_EQ(emptyName.name.index, Id(""));
}

TEST_F(SerializedLayoutTest, EveryStringAndShortArrayEndsOnAWordBoundary)
{
    // Texts of lengths 0 to 5 and keyword lists of 0 to 3 entries, each followed by a 4-byte field.
    for (const char* text : {"", "a", "ab", "abc", "abcd", "abcde"})
    {
        SerializedShaderDependency dependency{EngineString(text), EngineString("x")};
        Bytes expected;
        expected.Text(text).Text("x");
        EXPECT_EQ(transfertest::WriteBytes(dependency), expected.data) << text;
    }
    for (uint32_t count = 0; count < 4; ++count)
    {
        SerializedSubProgram sub;
        for (uint32_t i = 0; i < count; ++i)
            sub.m_KeywordIndices.push_back(uint16_t(i + 1));
        std::vector<uint8_t> bytes = transfertest::WriteBytes(sub);
        uint32_t tierAt = 16 + ((count * 2 + 3) & ~3u);
        ASSERT_GT(bytes.size(), tierAt);
        EXPECT_EQ(bytes[tierAt], 3) << count;
    }
}

TEST_F(SerializedLayoutTest, TypeTreesNameTheStoredTypes)
{
    SerializedSubProgram sub;
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0, &sub, int32_t(sizeof(sub)));
    builder.Transfer(sub, "Base");
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.TypeName(), "SerializedSubProgram");
    EXPECT_EQ(root.GetNode().version, 2);
    struct Expected
    {
        const char* path;
        const char* type;
        int32_t size;
    };
    const Expected fields[] = {
        {"m_BlobIndex", "unsigned int", 4},
        {"m_Channels", "ParserBindChannels", -1},
        {"m_Channels.m_Channels.Array.data.source", "SInt8", 1},
        {"m_Channels.m_SourceMap", "int", 4},
        {"m_KeywordIndices.Array.data", "UInt16", 2},
        {"m_ShaderHardwareTier", "SInt8", 1},
        {"m_GpuProgramType", "SInt8", 1},
        {"m_VectorParams.Array.data", "VectorParameter", 14},
        {"m_VectorParams.Array.data.m_Dim", "SInt8", 1},
        {"m_TextureParams.Array.data.m_Dim", "SInt8", 1},
        {"m_ConstantBuffers.Array.data.m_VectorParams.Array.data.m_Type", "SInt8", 1},
        {"m_Samplers.Array.data.sampler", "unsigned int", 4},
    };
    for (const Expected& field : fields)
    {
        SCOPED_TRACE(field.path);
        TypeTreeIterator node = root.FindByPath(field.path);
        ASSERT_TRUE(node);
        EXPECT_STREQ(node.TypeName(), field.type);
        EXPECT_EQ(node.GetNode().byteSize, field.size);
    }
    EXPECT_TRUE(root.FindByPath("m_GpuProgramType").GetNode().metaFlag & kTypeTreeAlignBytes);

    SerializedShaderState state;
    TypeTree stateTree;
    TypeTreeBuilder stateBuilder(stateTree, 0, &state, int32_t(sizeof(state)));
    stateBuilder.Transfer(state, "Base");
    EXPECT_EQ(stateTree.Root().GetNode().version, 2);
    EXPECT_STREQ(stateTree.Root().FindByPath("rtBlend7").TypeName(), "SerializedShaderRTBlendState");
    EXPECT_STREQ(stateTree.Root().FindByPath("stencilOpBack").TypeName(), "SerializedStencilOp");
    EXPECT_STREQ(stateTree.Root().FindByPath("fogColor").TypeName(), "SerializedShaderVectorValue");
    EXPECT_STREQ(stateTree.Root().FindByPath("zTest.val").TypeName(), "float");
    EXPECT_STREQ(stateTree.Root().FindByPath("m_Tags.tags.Array.data.first").TypeName(), "string");
}

TEST_F(SerializedLayoutTest, VersionOneStateFillsTheFirstTarget)
{
    // A stored first-version state: its blend values stand in the state itself.
    convertingtest::StoredObject stored("Base", "SerializedShaderState");
    stored.tree.Node(stored.tree.Root()).version = 1;
    stored.AddString(0, "m_Name");
    stored.PutString("old");
    const char* const names[] = {"srcBlend", "destBlend",    "srcBlendAlpha", "destBlendAlpha",
                                 "blendOp",  "blendOpAlpha", "colMask"};
    const float values[] = {5, 10, 1, 0, 0, 0, 15};
    for (int32_t i = 0; i < 7; ++i)
    {
        uint32_t value = stored.Add(0, names[i], "SerializedShaderFloatValue", -1, kTypeTreeAnyChildAligns);
        stored.Add(value, "val", "float");
        stored.AddString(value, "name");
        stored.Put(values[i]);
        stored.PutString("<noninit>");
    }
    stored.Add(0, "fogMode", "int");
    stored.Put(int32_t(3));

    SerializedShaderState state;
    state.rtSeparateBlend = true;
    state.rtBlend[1].srcBlend.val = 7;
    {
        convertingtest::OpenedReader opened(stored);
        opened.reader.Transfer(state, "Base");
        EXPECT_FALSE(opened.reader.HasError());
    }
    EXPECT_EQ(state.m_Name, EngineString("old"));
    const SerializedShaderFloatValue* target0[] = {&state.rtBlend[0].srcBlend,      &state.rtBlend[0].destBlend,
                                                   &state.rtBlend[0].srcBlendAlpha, &state.rtBlend[0].destBlendAlpha,
                                                   &state.rtBlend[0].blendOp,       &state.rtBlend[0].blendOpAlpha,
                                                   &state.rtBlend[0].colMask};
    for (int32_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ(target0[i]->val, values[i]) << names[i];
        EXPECT_EQ(target0[i]->name.index, -1);
    }
    EXPECT_EQ(state.rtBlend[1].srcBlend.val, 7.0f);
    SerializedShaderRTBlendState fresh;
    for (int32_t target = 2; target < 8; ++target)
        EXPECT_TRUE(state.rtBlend[target] == fresh) << target;
    EXPECT_FALSE(state.rtSeparateBlend);
    EXPECT_EQ(state.fogMode, 3);
}

TEST_F(SerializedLayoutTest, NewPassDefaults)
{
    SerializedPass pass;
    for (const SerializedShaderRTBlendState& target : pass.m_State.rtBlend)
    {
        EXPECT_EQ(target.colMask.val, 15.0f);
        EXPECT_EQ(target.srcBlend.val, 1.0f);
        EXPECT_EQ(target.srcBlendAlpha.val, 1.0f);
        EXPECT_EQ(target.destBlend.val, 0.0f);
        EXPECT_EQ(target.srcBlend.name.index, -1);
    }
    EXPECT_EQ(pass.m_State.fogColor.name.index, -1);
    EXPECT_EQ(pass.m_State.fogColor.w.name.index, -1);
    EXPECT_FALSE(pass.m_State.rtSeparateBlend);
    EXPECT_EQ(pass.m_ProgramMask, 0u);
    SerializedSubProgram sub;
    EXPECT_EQ(sub.m_BlobIndex, 0xFFFFFFFFu);
    EXPECT_EQ(sub.m_ShaderHardwareTier, 3);
    EXPECT_GE(sub.m_VectorParams.capacity(), 8u);
    EXPECT_GE(sub.m_MatrixParams.capacity(), 4u);
    EXPECT_GE(sub.m_TextureParams.capacity(), 4u);
}

TEST_F(SerializedLayoutTest, TruncatedRecordsFailTheReader)
{
    SerializedSubProgram sub = MakeSubProgram();
    std::vector<uint8_t> bytes = transfertest::WriteBytes(sub);
    for (uint32_t cut : {4u, 13u, 30u, uint32_t(bytes.size() - 4)})
    {
        std::vector<uint8_t> shortBytes(bytes.begin(), bytes.begin() + cut);
        SerializedSubProgram read;
        EXPECT_EQ(transfertest::ReadBytes(shortBytes, read), -1) << cut;
    }
    // A count promising more vector parameters than bytes remain is refused before anything is made.
    Bytes huge;
    huge.U32(0).U32(0).I32(0).U32(0).U8(3).U8(0).Pad4().U32(0x10000000);
    SerializedSubProgram read;
    EXPECT_EQ(transfertest::ReadBytes(huge.data, read), -1);
    EXPECT_TRUE(read.m_VectorParams.empty());
}
} // namespace
