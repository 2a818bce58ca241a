#include "Runtime/Core/Paths/StreamedResource.h"

#include "Runtime/Serialization/Tests/StoredObjectFixture.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/Transfer/ReferenceRemapper.h"
#include "Runtime/Serialization/Transfer/TypeTreeBuilder.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace transfertest;

namespace
{
StreamedResource MakeResource(const char* path, uint64_t offset, uint64_t size)
{
    StreamedResource resource;
    resource.m_Source = path;
    resource.m_Offset = offset;
    resource.m_Size = size;
    return resource;
}

void AppendBytes(std::vector<uint8_t>& bytes, uint64_t value, int count, bool bigEndian)
{
    for (int i = 0; i < count; ++i)
    {
        int shift = 8 * (bigEndian ? count - 1 - i : i);
        bytes.push_back(uint8_t(value >> shift));
    }
}

// The stored form written out by hand: count, characters, padding, offset, size.
std::vector<uint8_t> StoredForm(const char* path, uint64_t offset, uint64_t size, bool bigEndian)
{
    std::vector<uint8_t> bytes;
    uint32_t length = uint32_t(std::strlen(path));
    AppendBytes(bytes, length, 4, bigEndian);
    bytes.insert(bytes.end(), path, path + length);
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    AppendBytes(bytes, offset, 8, bigEndian);
    AppendBytes(bytes, size, 8, bigEndian);
    return bytes;
}

TEST(StreamedResource, WrittenFormIsCountCharactersPaddingThenTwo64BitValues)
{
    StreamedResource empty = MakeResource("", 0x1122334455667788ull, 9);
    std::vector<uint8_t> written = WriteBytes(empty);
    EXPECT_EQ(written.size(), 20u);
    EXPECT_EQ(written, StoredForm("", 0x1122334455667788ull, 9, false));

    StreamedResource named = MakeResource("a.res", 4096, 1u << 20);
    written = WriteBytes(named);
    ASSERT_EQ(written.size(), 28u);
    // The offset starts after 4 + 5 bytes and 3 bytes of padding.
    uint64_t offset;
    std::memcpy(&offset, written.data() + 12, 8);
    EXPECT_EQ(offset, 4096u);
    EXPECT_EQ(written, StoredForm("a.res", 4096, 1u << 20, false));
}

TEST(StreamedResource, BothByteOrdersReadToTheSameRecord)
{
    const StreamedResource expected = MakeResource("sharedassets0.resS", 0x0000000100000010ull, 0x20304050ull);
    StreamedResource little, big;
    std::vector<uint8_t> littleBytes = StoredForm("sharedassets0.resS", expected.m_Offset, expected.m_Size, false);
    std::vector<uint8_t> bigBytes = StoredForm("sharedassets0.resS", expected.m_Offset, expected.m_Size, true);
    EXPECT_EQ(ReadBytes(littleBytes, little), int64_t(littleBytes.size()));
    EXPECT_EQ(ReadBytesWith<SwappingDirectReader>(bigBytes, big), int64_t(bigBytes.size()));
    EXPECT_TRUE(little == expected);
    EXPECT_TRUE(big == expected);

    StreamedResource roundTrip;
    StreamedResource source = expected;
    EXPECT_EQ(ReadBytes(WriteBytes(source), roundTrip), int64_t(littleBytes.size()));
    EXPECT_TRUE(roundTrip == expected);
}

// The count comes from the asset file: one larger than the data could hold must not size the path.
TEST(StreamedResource, PathCountBeyondTheDataIsRefused)
{
    std::vector<uint8_t> bytes = StoredForm("abcd", 1, 2, false);
    bytes[0] = 0xFF;
    bytes[1] = 0xFF;
    bytes[2] = 0xFF;
    bytes[3] = 0x7F;
    StreamedResource resource = MakeResource("previous", 5, 6);
    CoreLogCapture capture;
    EXPECT_EQ(ReadBytes(bytes, resource), -1);
    EXPECT_TRUE(resource.m_Source.empty());
    EXPECT_TRUE(capture.Contains("is corrupted"));
}

TEST(StreamedResource, EqualityComparesTextOffsetAndSize)
{
    StreamedResource a = MakeResource("clip.resource", 10, 20);
    StreamedResource b = MakeResource("clip.resource", 10, 20);
    b.m_Source = EngineString("clip.resource", 13, kLabelAudioData);
    EXPECT_TRUE(a == b);
    b.m_Size = 21;
    EXPECT_FALSE(a == b);
    b = a;
    b.m_Offset = 11;
    EXPECT_FALSE(a == b);
    b = a;
    b.m_Source = "clip.resourcf";
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(StreamedResource() == MakeResource("", 0, 0));
}

// One line per node: indentation by level, name, type, size, meta flags in hex, "[]" for arrays.
std::vector<std::string> Describe(const TypeTree& tree)
{
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < tree.Nodes().size(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        const TypeTreeNode& node = it.GetNode();
        char line[160];
        std::snprintf(line, sizeof(line), "%*s%s:%s %d %x%s", int(node.level * 2), "", it.Name(), it.TypeName(),
                      int(node.byteSize), unsigned(node.metaFlag), node.isArray ? " []" : "");
        lines.push_back(line);
    }
    return lines;
}

TEST(StreamedResource, TypeTreeDeclaresAnAlignedStringAndTwoUInt64)
{
    StreamedResource resource;
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0, &resource, int32_t(sizeof(resource)));
    builder.Transfer(resource, "m_Resource");
    EXPECT_EQ(Describe(tree), (std::vector<std::string>{
                                  "m_Resource:StreamedResource -1 8000",
                                  "  m_Source:string -1 8001",
                                  "    Array:Array -1 4001 []",
                                  "      size:int 4 1",
                                  "      data:char 1 1",
                                  "  m_Offset:UInt64 8 1",
                                  "  m_Size:UInt64 8 1",
                              }));
}

struct CountingRemap : RemapFunctor
{
    InstanceID Remap(InstanceID id, uint32_t) override
    {
        ++calls;
        return id;
    }
    int calls = 0;
};

TEST(StreamedResource, RemapperIsNeverAskedAboutIt)
{
    static_assert(SerializedPlainValue<StreamedResource>);
    StreamedResource resource = MakeResource("a.resS", 1, 2);
    CountingRemap functor;
    ReferenceRemapper remapper(0, true);
    remapper.SetFunctor(&functor);
    remapper.Transfer(resource, "m_Resource");
    EXPECT_EQ(functor.calls, 0);
    EXPECT_TRUE(resource == MakeResource("a.resS", 1, 2));
}

class StreamedResourceConversion : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateTypeConversionRegistry();
        RegisterStandardConverters();
    }
    void TearDown() override { DestroyTypeConversionRegistry(); }
};

// An older layout: the offset stored as a 32-bit value and no size at all.
convertingtest::StoredObject OlderLayout(bool bigEndian)
{
    convertingtest::StoredObject stored("Base", "StreamedResource");
    stored.AddString(0, "m_Source");
    stored.Add(0, "m_Offset", "unsigned int");
    std::vector<uint8_t> bytes;
    AppendBytes(bytes, 3, 4, bigEndian);
    bytes.insert(bytes.end(), {'c', 'l', 'p', 0});
    AppendBytes(bytes, 0x01020304u, 4, bigEndian);
    stored.PutBytes(bytes.data(), uint32_t(bytes.size()));
    return stored;
}

TEST_F(StreamedResourceConversion, FieldsAreReadByNameAndAMissingSizeKeepsItsValue)
{
    for (bool bigEndian : {false, true})
    {
        convertingtest::StoredObject stored = OlderLayout(bigEndian);
        convertingtest::OpenedReader opened(stored, bigEndian ? uint32_t(kSerializeSwapByteOrder) : 0u);
        StreamedResource resource = MakeResource("previous path", 77, 1234);
        opened.reader.Transfer(resource, "Base");
        EXPECT_FALSE(opened.reader.HasError());
        EXPECT_TRUE(resource == MakeResource("clp", 0x01020304u, 1234)) << bigEndian;
    }
}
} // namespace
