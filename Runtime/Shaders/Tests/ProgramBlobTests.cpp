// Program blob entries with their own description, laid out by hand word by word.

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Shaders/Serialized/ProgramBlob.h"
#include "Runtime/Shaders/Tests/SerializedShaderTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using serializedtest::Bytes;
using ProgramBlobTest = shadertest::ShaderModuleTest;

struct DescriptionDeleter
{
    void operator()(SerializedSubProgram* description) const { VELTO_DELETE(description, kLabelShader); }
};
using Description = std::unique_ptr<SerializedSubProgram, DescriptionDeleter>;

Description Read(const std::vector<uint8_t>& bytes)
{
    return Description(ReadProgramBlobDescription(bytes.data(), bytes.data() + bytes.size()));
}

Bytes Header(uint32_t programType = 0)
{
    Bytes bytes;
    bytes.U32(kProgramBlobMagic).U32(programType).U32(0).U32(0).U32(0).U32(0);
    return bytes;
}

// A parameter record: name, type, rows, columns, matrix flag, array size, offset.
void Parameter(Bytes& bytes, const char* name, uint32_t type, uint32_t rows, uint32_t columns, uint32_t matrix,
               uint32_t arraySize, uint32_t index)
{
    bytes.Text(name).U32(type).U32(rows).U32(columns).U32(matrix).U32(arraySize).U32(index);
}

// The golden entry: two keywords, five code bytes, two channels, a global buffer and one named buffer,
// and one resource of each kind plus one of an unknown kind.
std::vector<uint8_t> GoldenEntry()
{
    Bytes bytes = Header(0);
    bytes.U32(2).Text("FOG_EXP").Text("BLOB_KEYWORD");
    bytes.U32(5).U8('v').U8('o').U8('i').U8('d').U8(' ').Pad4();
    bytes.U32(0x100);                         // source mask
    bytes.U32(2).U32(0).U32(0).U32(3).U32(4); // (0, 0), (3, 4)
    bytes.U32(2);
    bytes.Text("$Globals").U32(96).U32(2);
    Parameter(bytes, "_Color", 0, 1, 4, 0, 0, 0);
    Parameter(bytes, "_World", 0, 4, 4, 1, 2, 16);
    bytes.Text("PerFrame").U32(64).U32(1);
    Parameter(bytes, "_Time", 0, 1, 4, 0, 0, 48);
    bytes.U32(7);
    bytes.Text("_MainTex").U32(kBlobResourceTexture).U32(2).U32(0x00000302);
    bytes.Text("_Data").U32(kBlobResourceBuffer).U32(5).U32(0);
    bytes.Text("PerFrame").U32(kBlobResourceConstantBuffer).U32(1).U32(0);
    bytes.Text("_Skipped").U32(7).U32(9).U32(9);
    bytes.Text("_Out").U32(kBlobResourceUAV).U32(3).U32(6);
    bytes.Text("sampler").U32(kBlobResourceSampler).U32(1).U32(0x44);
    bytes.Text("_Cube").U32(kBlobResourceTexture).U32(4).U32(0xFFFFFF05);
    return bytes.data;
}
} // namespace

TEST_F(ProgramBlobTest, HeaderCheck)
{
    std::vector<uint8_t> eight = Header(5).data;
    eight.resize(8);
    EXPECT_EQ(CheckProgramBlobHeader(eight.data(), eight.data() + 8), 5u);
    EXPECT_EQ(CheckProgramBlobHeader(eight.data(), eight.data() + 7), 0u);
    eight[0] ^= 1;
    EXPECT_EQ(CheckProgramBlobHeader(eight.data(), eight.data() + 8), 0u);
    EXPECT_EQ(CheckProgramBlobHeader(nullptr, nullptr), 0u);
}

TEST_F(ProgramBlobTest, StringsTakeTheirPaddedLength)
{
    struct Case
    {
        const char* text;
        uint32_t consumed;
    };
    for (const Case& c : {Case{"abcde", 12}, Case{"", 4}, Case{"abcd", 8}})
    {
        Bytes bytes;
        bytes.Text(c.text).U32(0xAABBCCDD);
        const uint8_t* cursor = bytes.data.data();
        EngineString text;
        ASSERT_TRUE(ReadBlobString(cursor, bytes.data.data() + bytes.data.size(), text));
        EXPECT_EQ(text, EngineString(c.text));
        EXPECT_EQ(uint32_t(cursor - bytes.data.data()), c.consumed);
    }
    // A padded text that does not fit, and lengths that would wrap when rounded up, leave the cursor.
    for (uint32_t length : {5u, 0xFFFFFFFDu, 0xFFFFFFFFu})
    {
        Bytes bytes;
        bytes.U32(length).U32(0x61616161);
        const uint8_t* cursor = bytes.data.data();
        EngineString text;
        EXPECT_FALSE(ReadBlobString(cursor, bytes.data.data() + bytes.data.size(), text)) << length;
        EXPECT_EQ(cursor, bytes.data.data());
    }
    // A word needs four bytes.
    uint8_t three[3] = {1, 2, 3};
    const uint8_t* cursor = three;
    uint32_t word = 7;
    EXPECT_FALSE(ReadBlobWord(cursor, three + 3, word));
    EXPECT_EQ(cursor, three);
    EXPECT_EQ(word, 7u);
}

TEST_F(ProgramBlobTest, GoldenEntryGivesItsDescription)
{
    Description description = Read(GoldenEntry());
    ASSERT_TRUE(description);
    EXPECT_EQ(description->m_ShaderHardwareTier, 3);
    EXPECT_EQ(description->m_GpuProgramType, 0);
    EXPECT_EQ(description->m_BlobIndex, 0xFFFFFFFFu);
    EXPECT_EQ(description->keywordSet.CountEnabled(), 2);
    EXPECT_TRUE(description->keywordSet.IsEnabled(kShaderKeywordFogExp));
    EXPECT_TRUE(description->keywordSet.IsEnabled(GetOrCreateShaderKeyword("BLOB_KEYWORD")));
    EXPECT_EQ(std::string(description->programCode.begin(), description->programCode.end()), "void ");
    ASSERT_EQ(description->m_Channels.m_Channels.size(), 2u);
    EXPECT_EQ(description->m_Channels.m_Channels[1].source, 3);
    EXPECT_EQ(description->m_Channels.m_Channels[1].target, 4);
    EXPECT_EQ(description->m_Channels.m_SourceMap, 0x100u | 1u | (1u << 3));

    // The first buffer's parameters are the global ones; the second buffer is the first entry.
    ASSERT_EQ(description->m_VectorParams.size(), 1u);
    EXPECT_EQ(description->m_VectorParams[0].m_Name, EngineString("_Color"));
    EXPECT_EQ(description->m_VectorParams[0].m_Dim, 4);
    ASSERT_EQ(description->m_MatrixParams.size(), 1u);
    EXPECT_EQ(description->m_MatrixParams[0].m_RowCount, 4);
    EXPECT_EQ(description->m_MatrixParams[0].m_ArraySize, 2);
    EXPECT_EQ(description->m_MatrixParams[0].m_Index, 16);
    ASSERT_EQ(description->m_ConstantBuffers.size(), 1u);
    EXPECT_EQ(description->m_ConstantBuffers[0].m_Name, EngineString("PerFrame"));
    EXPECT_EQ(description->m_ConstantBuffers[0].m_Size, 64);
    ASSERT_EQ(description->m_ConstantBuffers[0].m_VectorParams.size(), 1u);
    EXPECT_EQ(description->m_ConstantBuffers[0].m_VectorParams[0].m_Index, 48);

    // Resources by kind; the unknown kind is passed over and the ones after it still read.
    ASSERT_EQ(description->m_TextureParams.size(), 2u);
    EXPECT_EQ(description->m_TextureParams[0].m_SamplerIndex, 3);
    EXPECT_EQ(description->m_TextureParams[0].m_Dim, 2);
    EXPECT_EQ(description->m_TextureParams[1].m_SamplerIndex, -1);
    EXPECT_EQ(description->m_TextureParams[1].m_Dim, 5);
    EXPECT_EQ(description->m_TextureParams[1].m_Index, 4);
    ASSERT_EQ(description->m_BufferParams.size(), 1u);
    EXPECT_EQ(description->m_BufferParams[0].m_Index, 5);
    ASSERT_EQ(description->m_ConstantBufferBindings.size(), 1u);
    EXPECT_EQ(description->m_ConstantBufferBindings[0].m_Index, 1);
    ASSERT_EQ(description->m_UAVParams.size(), 1u);
    EXPECT_EQ(description->m_UAVParams[0].m_OriginalIndex, 6);
    ASSERT_EQ(description->m_Samplers.size(), 1u);
    EXPECT_EQ(description->m_Samplers[0].sampler, 0x44u);
    EXPECT_EQ(description->m_Samplers[0].bindPoint, 1);
    for (const TextureParameter& texture : description->m_TextureParams)
        EXPECT_EQ(texture.m_NameIndex, -1);
}

TEST_F(ProgramBlobTest, NoResourcesEndsTheEntry)
{
    Bytes bytes = Header(3);
    bytes.U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    Description description = Read(bytes.data);
    ASSERT_TRUE(description);
    EXPECT_EQ(description->m_GpuProgramType, 3);
    EXPECT_TRUE(description->programCode.empty());
    EXPECT_TRUE(description->keywordSet.IsEmpty());
}

TEST_F(ProgramBlobTest, TruncatedOrGarbledEntriesGiveNone)
{
    // The header alone: the keyword count is missing.
    EXPECT_FALSE(Read(Header(0).data));
    std::vector<uint8_t> golden = GoldenEntry();
    for (size_t cut = 0; cut < golden.size(); ++cut)
    {
        std::vector<uint8_t> shortBytes(golden.begin(), golden.begin() + cut);
        EXPECT_FALSE(Read(shortBytes)) << cut;
    }
    std::vector<uint8_t> badMagic = golden;
    badMagic[3] = 0;
    EXPECT_FALSE(Read(badMagic));

    // Counts and sizes near 2^32 fail without reserving anything.
    struct Case
    {
        uint32_t offset;
        uint32_t value;
    };
    for (Case c : {Case{24, 0xFFFFFFFFu}, Case{24, 0x40000000u}, Case{56, 0xFFFFFFFDu}, Case{56, 0xFFFFFFFFu}})
    {
        std::vector<uint8_t> bytes = golden;
        std::memcpy(bytes.data() + c.offset, &c.value, 4);
        EXPECT_FALSE(Read(bytes)) << c.offset << " " << c.value;
    }
}
