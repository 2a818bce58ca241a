// The pass name table: indices rebuilt before a pass is written, names and keyword sets restored after
// it is read; and tag maps, stored as texts.

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Shaders/Serialized/SerializedShader.h"
#include "Runtime/Shaders/Tests/SerializedShaderTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using serializedtest::Bytes;
using SerializedNameTableTest = shadertest::ShaderModuleTest;

SerializedSubProgram& AddSubProgram(SerializedPass& pass, int32_t slot)
{
    pass.m_ProgramMask |= 1u << slot;
    return pass.m_Programs[slot].m_SubPrograms.emplace_back();
}

// A vertex and a fragment variant that share names, with constant buffers, bindings and keywords.
SerializedPass MakePass()
{
    SerializedPass pass;
    SerializedSubProgram& vertex = AddSubProgram(pass, kProgramSlotVertex);
    vertex.AddVectorParam("_Color", 0, 0, 0, 4);
    vertex.AddTextureParam("_MainTex", 0, 0, 2);
    vertex.AddConstantBuffer("PerDraw", 64);
    vertex.AddMatrixParam("_Matrix", 0, 0, 0, 4);
    vertex.AddVectorParam("_InBuffer", 0, 0, 0, 4);
    vertex.AddConstantBufferBinding("PerDraw", 1);
    vertex.AddBufferParam("_Data", 2);
    vertex.keywordSet.Enable(GetOrCreateShaderKeyword("_Color"));
    SerializedSubProgram& fragment = AddSubProgram(pass, kProgramSlotFragment);
    fragment.AddVectorParam("_Color", 4, 0, 0, 4);
    fragment.AddUAVParam("_Out", 0, 0);
    fragment.keywordSet.Enable(3);
    fragment.keywordSet.Enable(GetOrCreateShaderKeyword("FRAG_KEYWORD"));
    return pass;
}
} // namespace

TEST_F(SerializedNameTableTest, NamesGetIndicesInVisitingOrder)
{
    SerializedPass pass = MakePass();
    ASSERT_TRUE(pass.BuildNameIndices());
    const SerializedSubProgram& vertex = pass.m_Programs[kProgramSlotVertex].m_SubPrograms[0];
    const SerializedSubProgram& fragment = pass.m_Programs[kProgramSlotFragment].m_SubPrograms[0];
    // Own lists, buffer names, buffer members, bindings, buffers; then keywords.
    EXPECT_EQ(vertex.m_VectorParams[0].m_NameIndex, 0);
    EXPECT_EQ(vertex.m_TextureParams[0].m_NameIndex, 1);
    EXPECT_EQ(vertex.m_ConstantBuffers[0].m_NameIndex, 2);
    EXPECT_EQ(vertex.m_ConstantBuffers[0].m_VectorParams[0].m_NameIndex, 3);
    EXPECT_EQ(vertex.m_ConstantBuffers[0].m_MatrixParams[0].m_NameIndex, 4);
    EXPECT_EQ(vertex.m_ConstantBufferBindings[0].m_NameIndex, 2);
    EXPECT_EQ(vertex.m_BufferParams[0].m_NameIndex, 5);
    // A keyword named like a parameter shares its index.
    ASSERT_EQ(vertex.m_KeywordIndices.size(), 1u);
    EXPECT_EQ(vertex.m_KeywordIndices[0], 0);
    // One name in two stages is stored once.
    EXPECT_EQ(fragment.m_VectorParams[0].m_NameIndex, 0);
    EXPECT_EQ(fragment.m_UAVParams[0].m_NameIndex, 6);
    // Keyword 3, then the later one, in ascending keyword order.
    ASSERT_EQ(fragment.m_KeywordIndices.size(), 2u);
    EXPECT_EQ(fragment.m_KeywordIndices[0], 7);
    EXPECT_EQ(fragment.m_KeywordIndices[1], 8);
    EXPECT_EQ(pass.m_NameIndices.size(), 9u);
    EXPECT_EQ(pass.m_NameIndices.at(GetShaderKeywordName(3)), 7);
}

TEST_F(SerializedNameTableTest, KeywordIndicesAreWrittenInKeywordOrder)
{
    SerializedPass pass;
    SerializedSubProgram& sub = AddSubProgram(pass, kProgramSlotVertex);
    for (int32_t i = 32; i <= 40; ++i)
        GetOrCreateShaderKeyword(("KEYWORD_" + std::to_string(i)).c_str());
    sub.keywordSet.Enable(40);
    sub.keywordSet.Enable(3);
    ASSERT_TRUE(pass.BuildNameIndices());
    ASSERT_EQ(sub.m_KeywordIndices.size(), 2u);
    EXPECT_EQ(pass.m_NameIndices.at(GetShaderKeywordName(3)), sub.m_KeywordIndices[0]);
    EXPECT_EQ(pass.m_NameIndices.at(GetShaderKeywordName(40)), sub.m_KeywordIndices[1]);
}

TEST_F(SerializedNameTableTest, WriteThenReadRestoresNamesAndKeywords)
{
    SerializedPass pass = MakePass();
    // Slot 0 is not stored but its bit is honoured by both directions.
    SerializedSubProgram& unstored = AddSubProgram(pass, kProgramSlotNone);
    unstored.AddVectorParam("_SlotZero", 0, 0, 0, 4);
    std::vector<uint8_t> bytes = transfertest::WriteBytes(pass);
    EXPECT_EQ(unstored.m_VectorParams[0].m_NameIndex, 0);
    EXPECT_EQ(pass.m_NameIndices.count(EngineString("_SlotZero")), 1u);

    SerializedPass read;
    ASSERT_EQ(transfertest::ReadBytes(bytes, read), int64_t(bytes.size()));
    EXPECT_TRUE(read.m_Programs[kProgramSlotNone].m_SubPrograms.empty());
    for (int32_t slot : {kProgramSlotVertex, kProgramSlotFragment})
        EXPECT_TRUE(read.m_Programs[slot] == pass.m_Programs[slot]) << slot;
    EXPECT_TRUE(read.m_NameIndices == pass.m_NameIndices);

    // The stored table is in name order.
    SerializedPass swappedSource = MakePass();
    bytes = transfertest::WriteBytes(swappedSource);
    uint32_t count;
    std::memcpy(&count, bytes.data(), 4);
    EXPECT_EQ(count, 9u);
    uint32_t firstLength;
    std::memcpy(&firstLength, bytes.data() + 4, 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 8), firstLength),
              swappedSource.m_NameIndices.begin()->first.c_str());

    SerializedPass converted;
    SerializedPass source = MakePass();
    ASSERT_TRUE(serializedtest::ReadConverting(source, converted));
    EXPECT_TRUE(converted == source);
}

TEST_F(SerializedNameTableTest, ResolutionLeavesUnknownIndicesAlone)
{
    // A stored pass whose table names only index 1; one record at -1 and one at an index without name.
    SerializedPass pass;
    SerializedSubProgram& sub = AddSubProgram(pass, kProgramSlotVertex);
    sub.AddVectorParam("kept", 0, 0, 0, 4);
    sub.AddVectorParam("renamed", 0, 0, 0, 4);
    sub.AddVectorParam("untouched", 0, 0, 0, 4);
    sub.m_VectorParams[0].m_NameIndex = -1;
    sub.m_VectorParams[1].m_NameIndex = 1;
    sub.m_VectorParams[2].m_NameIndex = 5;
    sub.m_KeywordIndices.push_back(5);
    sub.m_KeywordIndices.push_back(1);
    sub.keywordSet.Enable(kShaderKeywordSpot);
    pass.m_NameIndices.emplace("_Shared", 1);
    pass.m_NameIndices.emplace("_Also", 1);
    pass.ResolveNames();
    EXPECT_EQ(sub.m_VectorParams[0].m_Name, EngineString("kept"));
    // Of two names of one index the first in name order wins.
    EXPECT_EQ(sub.m_VectorParams[1].m_Name, EngineString("_Also"));
    EXPECT_EQ(sub.m_VectorParams[2].m_Name, EngineString("untouched"));
    EXPECT_EQ(sub.keywordSet.CountEnabled(), 1);
    EXPECT_TRUE(sub.keywordSet.IsEnabled(GetOrCreateShaderKeyword("_Also")));

    // An empty table leaves names as read and keyword sets empty.
    SerializedPass empty;
    SerializedSubProgram& stored = AddSubProgram(empty, kProgramSlotFragment);
    stored.AddVectorParam("", 0, 0, 0, 4);
    stored.m_VectorParams[0].m_NameIndex = 0;
    stored.m_KeywordIndices.push_back(0);
    stored.keywordSet.Enable(1);
    empty.ResolveNames();
    EXPECT_TRUE(stored.m_VectorParams[0].m_Name.empty());
    EXPECT_TRUE(stored.keywordSet.IsEmpty());
}

TEST_F(SerializedNameTableTest, EmptyPassWritesAnEmptyTable)
{
    SerializedPass pass;
    Bytes expected;
    expected.U32(0).I32(0);
    serializedtest::AppendDefaultState(expected);
    expected.U32(0);
    for (int32_t slot = 1; slot < kProgramSlotCount; ++slot)
        expected.U32(0);
    expected.U8(0).Pad4().Text("").Text("").Text("").U32(0);
    EXPECT_EQ(transfertest::WriteBytes(pass), expected.data);
}

TEST_F(SerializedNameTableTest, KeywordIndicesPast16BitsRefuseThePass)
{
    SerializedPass pass;
    SerializedSubProgram& sub = AddSubProgram(pass, kProgramSlotVertex);
    sub.m_VectorParams.reserve(70000);
    for (int32_t i = 0; i < 65536; ++i)
        sub.AddVectorParam(("p" + std::to_string(i)).c_str(), 0, 0, 0, 4);
    sub.keywordSet.Enable(kShaderKeywordPoint);
    pass.m_Name = "Crowded";
    CoreLogCapture capture;
    EXPECT_FALSE(pass.BuildNameIndices());
    EXPECT_TRUE(capture.Contains("keyword indices above 65535 cannot be stored"));

    // The writer stores an empty pass in its place.
    SerializedPass read;
    std::vector<uint8_t> bytes = transfertest::WriteBytes(pass);
    ASSERT_EQ(transfertest::ReadBytes(bytes, read), int64_t(bytes.size()));
    EXPECT_EQ(read.m_ProgramMask, 0u);
    EXPECT_TRUE(read.m_NameIndices.empty());
}

TEST_F(SerializedNameTableTest, TagMapsAreStoredInTextOrder)
{
    SerializedTagMap map;
    map.tags[GetOrCreateShaderTagId("Queue")] = GetOrCreateShaderTagId("Transparent");
    map.tags[GetOrCreateShaderTagId("RenderType")] = GetOrCreateShaderTagId("Opaque");
    map.tags[GetOrCreateShaderTagId("A_Custom")] = GetOrCreateShaderTagId("x");
    Bytes expected;
    // Spellings as registered first: the fixed names are upper case.
    expected.U32(3).Text("A_Custom").Text("x").Text("QUEUE").Text("Transparent").Text("RenderType").Text("Opaque");
    EXPECT_EQ(transfertest::WriteBytes(map), expected.data);
    SerializedTagMap read;
    EXPECT_EQ(transfertest::ReadBytes(expected.data, read), int64_t(expected.data.size()));
    EXPECT_TRUE(read == map);

    // A repeated stored text keeps its first value.
    Bytes repeated;
    repeated.U32(2).Text("Key").Text("first").Text("Key").Text("second");
    SerializedTagMap first;
    ASSERT_GT(transfertest::ReadBytes(repeated.data, first), 0);
    ASSERT_EQ(first.tags.size(), 1u);
    EXPECT_EQ(first.tags.begin()->second, GetOrCreateShaderTagId("first"));
}

TEST_F(SerializedNameTableTest, TwoTagIdsOfOneTextWriteTheLaterValue)
{
    // Ids never given all read back as "<unknown tag>": one entry, with the value of the higher id.
    SerializedTagMap map;
    map.tags[9000] = GetOrCreateShaderTagId("early");
    map.tags[9001] = GetOrCreateShaderTagId("late");
    Bytes expected;
    expected.U32(1).Text("<unknown tag>").Text("late");
    EXPECT_EQ(transfertest::WriteBytes(map), expected.data);
}

TEST_F(SerializedNameTableTest, WholeShaderRoundTripsThroughEveryReader)
{
    SerializedShader shader;
    shader.m_Name = "Test/Shader";
    shader.m_FallbackName = "Diffuse";
    shader.m_CustomEditorName = "Editor";
    shader.m_DisableNoSubshadersMessage = true;
    shader.m_Dependencies.push_back(SerializedShaderDependency{EngineString("BaseMap"), EngineString("Other")});
    shader.m_PropInfo.AddFloatProperty("_Gloss", "Gloss", SerializedPropertyAttributes(), 0.5f);
    shader.m_PropInfo.AddColorProperty("_Color", "Color", SerializedPropertyAttributes(1, EngineString("Custom")), 1, 1,
                                       1, 1);
    SerializedSubShader& subShader = shader.m_SubShaders.emplace_back();
    subShader.m_LOD = 200;
    subShader.m_Tags.tags[kShaderTagRenderType] = GetOrCreateShaderTagId("Opaque");
    subShader.m_Passes.push_back(MakePass());
    SerializedPass& grab = subShader.m_Passes.emplace_back();
    grab.m_Type = 2;
    grab.m_TextureName = "_Grab";
    grab.m_State.zWrite.name.SetName("_ZWrite");
    ASSERT_TRUE(shader.BuildNameIndices());

    std::vector<uint8_t> bytes = transfertest::WriteBytes(shader);
    SerializedShader read;
    ASSERT_EQ(transfertest::ReadBytes(bytes, read), int64_t(bytes.size()));
    EXPECT_TRUE(read == shader);
    SerializedShader converted;
    ASSERT_TRUE(serializedtest::ReadConverting(shader, converted));
    EXPECT_TRUE(converted == shader);

    // Cut anywhere, the reader fails and nothing crashes.
    for (size_t cut = 0; cut < bytes.size(); cut += 97)
    {
        std::vector<uint8_t> shortBytes(bytes.begin(), bytes.begin() + cut);
        SerializedShader partial;
        EXPECT_EQ(transfertest::ReadBytes(shortBytes, partial), -1) << cut;
    }
}
