#include "Runtime/Core/Text/CommonStringTable.h"
#include "Runtime/Serialization/TypeTrees/TypeTreeStoredForm.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
const char kInvalidHeader[] = "Fatal error while reading file. Header is invalid!";

struct Bytes
{
    bool bigEndian = false;
    std::vector<uint8_t> data;

    Bytes& Word(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(uint8_t(value >> (bigEndian ? 24 - 8 * i : 8 * i)));
        return *this;
    }
    Bytes& Text(const char* text)
    {
        data.insert(data.end(), text, text + std::strlen(text) + 1);
        return *this;
    }
    const uint8_t* Begin() const { return data.data(); }
    const uint8_t* End() const { return data.data() + data.size(); }
};

// One recursive-form record of the given format version.
void Record(Bytes& out, int32_t version, const char* type, const char* name, int32_t byteSize, int32_t index,
            uint32_t isArray, uint32_t nodeVersion, uint32_t metaFlag, int32_t children)
{
    out.Text(type).Text(name).Word(uint32_t(byteSize));
    if (version == 2)
        out.Word(0xDEADBEEF);
    if (version != 3)
        out.Word(uint32_t(index));
    out.Word(isArray).Word(nodeVersion);
    if (version != 3)
        out.Word(metaFlag);
    out.Word(uint32_t(children));
}

void BuildSample(TypeTree& tree)
{
    tree.SetTypeName(tree.Root(), "MyThing");
    tree.SetName(tree.Root(), "Base");
    TypeTreeIterator value = tree.AddChildNode(0);
    tree.SetTypeName(value, "int");
    tree.SetName(value, "m_Value");
    tree.Node(value).byteSize = 4;
    tree.Node(value).metaFlag = kTypeTreeAlignBytes;
    TypeTreeIterator list = tree.AddChildNode(0);
    tree.SetTypeName(list, "vector");
    tree.SetName(list, "m_Items");
    tree.Node(list).version = 3;
    TypeTreeIterator array = tree.AddChildNode(list.Index());
    tree.SetTypeName(array, "Array");
    tree.SetName(array, "Array");
    tree.Node(array).isArray = 1;
    int32_t counter = 0;
    tree.RecalculateIndexAndByteSize(tree.Root(), counter);
}

void ExpectSameTree(const TypeTree& a, const TypeTree& b)
{
    ASSERT_EQ(a.Nodes().size(), b.Nodes().size());
    EXPECT_EQ(std::memcmp(a.Nodes().data(), b.Nodes().data(), a.Nodes().size() * sizeof(TypeTreeNode)), 0);
    ASSERT_EQ(a.Strings().size(), b.Strings().size());
    EXPECT_EQ(std::memcmp(a.Strings().data(), b.Strings().data(), a.Strings().size()), 0);
}
} // namespace

TEST(TypeTreeStoredForm, VersionChoosesTheForm)
{
    struct Case
    {
        int32_t version;
        bool flat;
    };
    for (Case c : {Case{9, false}, Case{10, true}, Case{11, false}, Case{12, true}, Case{17, true}, Case{3, false}})
        EXPECT_EQ(UsesFlatTypeTreeForm(c.version), c.flat) << c.version;

    // Eight zero bytes are an empty flat form, and the start of a recursive record would need texts.
    Bytes empty;
    empty.Word(0).Word(0).Word(99);
    TypeTree tree;
    const uint8_t* position = empty.Begin();
    ASSERT_TRUE(ReadTypeTree(tree, position, empty.End(), 17, false));
    EXPECT_EQ(position - empty.Begin(), 8);
    EXPECT_EQ(tree.Nodes().size(), 0u);
    EXPECT_TRUE(tree.Strings().empty());
}

TEST(TypeTreeStoredForm, FlatFormRoundTripsInBothByteOrders)
{
    TypeTree tree;
    BuildSample(tree);
    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped);
        dynamic_array<uint8_t> out;
        out.push_back(0xAB); // the form is appended to what the buffer holds
        tree.WriteFlatForm(out, swapped);
        ASSERT_EQ(out.size(), 1u + 8 + 24 * 4 + tree.Strings().size());
        uint32_t count = 0;
        std::memcpy(&count, out.data() + 1, 4);
        EXPECT_EQ(count, swapped ? 0x04000000u : 4u);

        TypeTree read;
        const uint8_t* position = out.data() + 1;
        ASSERT_TRUE(ReadTypeTree(read, position, out.end(), 10, swapped));
        EXPECT_EQ(position, out.end());
        ExpectSameTree(tree, read);
        EXPECT_TRUE(IsEqualTypeTreeWithIndex(tree.Root(), read.Root()));
    }
}

TEST(TypeTreeStoredForm, BigEndianFlatFormReadsToItsLittleEndianTwin)
{
    TypeTree tree;
    BuildSample(tree);
    Bytes little;
    Bytes big;
    big.bigEndian = true;
    for (Bytes* out : {&little, &big})
    {
        out->Word(tree.Nodes().size()).Word(tree.Strings().size());
        for (const TypeTreeNode& node : tree.Nodes())
        {
            // version, level and isArray: a 16-bit field and two single bytes.
            uint8_t raw[4] = {uint8_t(node.version), uint8_t(node.version >> 8), node.level, node.isArray};
            if (out->bigEndian)
                std::swap(raw[0], raw[1]);
            out->data.insert(out->data.end(), raw, raw + 4);
            out->Word(node.typeNameOffset).Word(node.nameOffset).Word(uint32_t(node.byteSize));
            out->Word(uint32_t(node.index)).Word(node.metaFlag);
        }
        out->data.insert(out->data.end(), tree.Strings().begin(), tree.Strings().end());
    }
    TypeTree fromLittle;
    TypeTree fromBig;
    const uint8_t* a = little.Begin();
    const uint8_t* b = big.Begin();
    ASSERT_TRUE(fromLittle.ReadFlatForm(a, little.End(), false));
    ASSERT_TRUE(fromBig.ReadFlatForm(b, big.End(), true));
    ExpectSameTree(fromLittle, fromBig);
    ExpectSameTree(tree, fromBig);
}

TEST(TypeTreeStoredForm, UnsoundFlatFormsFail)
{
    TypeTree tree;
    BuildSample(tree);
    dynamic_array<uint8_t> good;
    tree.WriteFlatForm(good, false);
    const uint32_t nodes = 8;
    const uint32_t strings = 8 + 24 * 4;

    struct Case
    {
        const char* what;
        uint32_t offset; // byte of the form to overwrite
        uint32_t value;  // 32-bit little-endian value written there
        bool logged;
    };
    const Case cases[] = {
        {"too many nodes for the data", 0, 5, false},
        {"node count that overflows the size", 0, 0x40000000u, false},
        {"string buffer past the data", 4, 1000, false},
        {"common offset past the table", nodes + 24 + 4, 0x80000000u | 1058, true},
        {"local offset past the buffer", nodes + 24 + 8, uint32_t(tree.Strings().size()), true},
        {"root below level 0", nodes, 0x00010001u, true},
        {"second root", nodes + 24, 0x00000001u, true},
        {"level jump", nodes + 72, 0x01030001u, true},
        {"byte size below -1", nodes + 24 + 12, uint32_t(-2), true},
        {"string buffer without a final NUL", strings + uint32_t(tree.Strings().size()) - 1, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes(good.begin(), good.end());
        if (c.offset == strings + tree.Strings().size() - 1)
            bytes[c.offset] = 'x';
        else
            std::memcpy(&bytes[c.offset], &c.value, 4);
        CoreLogCapture capture;
        TypeTree read;
        const uint8_t* position = bytes.data();
        EXPECT_FALSE(read.ReadFlatForm(position, bytes.data() + bytes.size(), false));
        EXPECT_EQ(position, bytes.data());
        EXPECT_EQ(capture.Contains(kInvalidHeader), c.logged);
    }

    // Fewer bytes than the counts announce.
    TypeTree read;
    const uint8_t* position = good.data();
    EXPECT_FALSE(read.ReadFlatForm(position, good.end() - 1, false));
    EXPECT_FALSE(read.ReadFlatForm(position, good.data() + 7, false));
}

TEST(TypeTreeStoredForm, RecursiveFormsOfEachVersion)
{
    for (int32_t version : {1, 2, 3, 9, 11})
    {
        for (bool swapped : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "version " << version << " swapped " << swapped);
            Bytes bytes;
            bytes.bigEndian = swapped;
            Record(bytes, version, "MyThing", "Base", -1, 0, 0, 2, 0x8000, 2);
            Record(bytes, version, "SInt32", "m_Value", 4, 1, 0, 1, 0x4000, 0);
            Record(bytes, version, "vector", "m_Items", -1, 2, 1, 1, 0, 1);
            Record(bytes, version, "UInt32", "m_Custom", 4, 3, 0, 1, 0, 0);

            TypeTree tree;
            const uint8_t* position = bytes.Begin();
            ASSERT_TRUE(ReadTypeTree(tree, position, bytes.End(), version, swapped));
            EXPECT_EQ(position, bytes.End());
            ASSERT_EQ(tree.Nodes().size(), 4u);
            TypeTreeIterator value(&tree, 1);
            EXPECT_EQ(value.TypeName(), FindCommonString("int"));
            EXPECT_EQ(TypeTreeIterator(&tree, 3).TypeName(), FindCommonString("unsigned int"));
            EXPECT_STREQ(TypeTreeIterator(&tree, 3).Name(), "m_Custom");
            EXPECT_EQ(TypeTreeIterator(&tree, 3).GetNode().level, 2);
            EXPECT_EQ(tree.Root().GetNode().version, 2);
            EXPECT_EQ(TypeTreeIterator(&tree, 2).GetNode().isArray, 1);
            EXPECT_EQ(value.GetNode().byteSize, 4);
            EXPECT_EQ(value.GetNode().index, version == 3 ? -1 : 1);
            EXPECT_EQ(value.GetNode().metaFlag, version == 3 ? 0u : 0x4000u);
            EXPECT_TRUE(tree.ByteOffsets().empty());
        }
    }
}

TEST(TypeTreeStoredForm, RecursiveDepthAndChildLimits)
{
    auto chain = [](int depth)
    {
        Bytes bytes;
        for (int i = 0; i < depth; ++i)
            Record(bytes, 9, "Node", "m_Child", -1, i, 0, 1, 0, i + 1 < depth ? 1 : 0);
        return bytes;
    };
    {
        CoreLogCapture capture;
        Bytes fifty = chain(50);
        TypeTree tree;
        const uint8_t* position = fifty.Begin();
        ASSERT_TRUE(ReadTypeTree(tree, position, fifty.End(), 9, false));
        EXPECT_EQ(tree.Nodes().size(), 50u);
        EXPECT_EQ(tree.Nodes()[49].level, 49);
        EXPECT_FALSE(capture.Contains(kInvalidHeader));
    }
    Bytes fiftyOne = chain(51);
    Bytes tooWide;
    Record(tooWide, 9, "Node", "m_Root", -1, 0, 0, 1, 0, 5001);
    Bytes negative;
    Record(negative, 9, "Node", "m_Root", -1, 0, 0, 1, 0, -1);
    Bytes unterminated;
    unterminated.Text("Node").data.push_back('m');
    Bytes truncated = chain(2);
    truncated.data.resize(truncated.data.size() - 2);
    struct Case
    {
        const char* what;
        const Bytes* bytes;
    };
    const Case cases[] = {{"51 levels", &fiftyOne},
                          {"5001 children", &tooWide},
                          {"negative child count", &negative},
                          {"text without NUL", &unterminated},
                          {"fields past the end", &truncated}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CoreLogCapture capture;
        TypeTree tree;
        const uint8_t* position = c.bytes->Begin();
        EXPECT_FALSE(ReadTypeTree(tree, position, c.bytes->End(), 11, false));
        EXPECT_EQ(capture.Count(kInvalidHeader), 1u);
    }
}

TEST(TypeTreeStoredForm, VersionedRecursiveForm)
{
    Bytes bytes;
    bytes.Word(3);
    Record(bytes, 3, "float", "m_Speed", 4, 0, 0, 1, 0, 0);
    TypeTree tree;
    const uint8_t* position = bytes.Begin();
    ASSERT_TRUE(tree.ReadVersionedRecursiveForm(position, bytes.End(), false));
    EXPECT_EQ(position, bytes.End());
    EXPECT_STREQ(tree.Root().Name(), "m_Speed");
    EXPECT_EQ(tree.Root().GetNode().index, -1);

    // At the end of the data the tree goes back to one default root.
    EXPECT_FALSE(tree.ReadVersionedRecursiveForm(position, bytes.End(), false));
    ASSERT_EQ(tree.Nodes().size(), 1u);
    EXPECT_EQ(tree.Root().GetNode().byteSize, -1);
    EXPECT_TRUE(tree.Strings().empty());
}
