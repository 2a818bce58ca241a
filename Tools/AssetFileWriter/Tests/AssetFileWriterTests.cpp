// The writer against files laid out by hand, field by field, from the format's tables.

#include "Runtime/Core/Text/CommonStringTable.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialization/AssetFiles/AssetFile.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"
#include "Runtime/Serialization/TypeTrees/TypeTree.h"
#include "Tools/AssetFileWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Bytes in a chosen order, appended field by field.
struct Bytes
{
    bool bigEndian = false;
    std::vector<uint8_t> data;

    Bytes& N(uint64_t value, int width)
    {
        for (int i = 0; i < width; ++i)
            data.push_back(uint8_t(value >> (bigEndian ? 8 * (width - 1 - i) : 8 * i)));
        return *this;
    }
    Bytes& U8(uint8_t v) { return N(v, 1); }
    Bytes& U16(uint16_t v) { return N(v, 2); }
    Bytes& U32(uint32_t v) { return N(v, 4); }
    Bytes& U64(uint64_t v) { return N(v, 8); }
    Bytes& BE32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(uint8_t(v >> (24 - 8 * i)));
        return *this;
    }
    Bytes& Text(const char* text)
    {
        data.insert(data.end(), text, text + std::strlen(text) + 1);
        return *this;
    }
    Bytes& Zeros(size_t n)
    {
        data.insert(data.end(), n, 0);
        return *this;
    }
    Bytes& Append(const Bytes& other)
    {
        data.insert(data.end(), other.data.begin(), other.data.end());
        return *this;
    }
    uint32_t Size() const { return uint32_t(data.size()); }
};

uint32_t Common(const char* name)
{
    return uint32_t(FindCommonString(name) - CommonStringTableBegin()) | kCommonStringBit;
}

// Base : TestThing { int m_Value }
void BuildTree(TypeTree& tree)
{
    tree.SetTypeName(tree.Root(), "TestThing");
    tree.SetName(tree.Root(), "Base");
    tree.Node(tree.Root()).byteSize = 4;
    TypeTreeIterator value = tree.AddChildNode(0);
    tree.SetTypeName(value, "int");
    tree.SetName(value, "m_Value");
    tree.Node(value).byteSize = 4;
}

// One recursive-form record of version 8 or 9 (all fields present).
void Record(Bytes& out, const char* type, const char* name, int32_t size, uint32_t children)
{
    out.Text(type).Text(name).U32(uint32_t(size)).U32(uint32_t(-1)).U32(0).U32(1).U32(0).U32(children);
}

// The metadata of versions 8 and 9 up to the object count: engine text, build target, one type entry
// of id 1 with its tree in the recursive form, the skipped word.
Bytes OldTypeList()
{
    Bytes meta;
    meta.Text("4812.3.2b7").U32(2);
    meta.U32(1).U32(1);
    Record(meta, "TestThing", "Base", 4, 1);
    Record(meta, "int", "m_Value", 4, 0);
    meta.U32(0);
    return meta;
}

std::vector<uint8_t> ToVector(const dynamic_array<uint8_t>& bytes)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

AssetFileWriter OneObjectWriter(uint32_t version, const TypeTree* tree)
{
    AssetFileWriter writer;
    writer.version = version;
    writer.AddType(1, tree);
    writer.AddObject(1, 0, {0x2A, 0, 0, 0});
    return writer;
}
} // namespace

TEST(AssetFileWriter, Version17LittleEndianWithoutTypeTrees)
{
    Bytes meta;
    meta.Text("4812.3.2b7").U32(2).U8(0);
    meta.U32(1).U32(1).U8(0).U16(0xFFFF).Zeros(16);               // one type: id, stripped, script index, old hash
    meta.U32(1).Zeros(meta.Size() % 4 ? 4 - meta.Size() % 4 : 0); // object count, align
    meta.U64(1).U32(0).U32(4).U32(0);                             // id, start, size, type index
    meta.U32(0).U32(0).Text("");                                  // script types, externals, user information
    ASSERT_EQ(meta.Size(), 77u);
    Bytes file;
    file.BE32(77).BE32(116).BE32(17).BE32(112).U8(0).Zeros(3).Append(meta);
    file.Zeros(112 - file.Size()).U32(0x2A);

    AssetFileWriter writer = OneObjectWriter(17, nullptr);
    EXPECT_EQ(ToVector(writer.Build()), file.data);
}

TEST(AssetFileWriter, Version17BigEndianWithFlatTree)
{
    TypeTree tree;
    BuildTree(tree);
    Bytes meta;
    meta.bigEndian = true;
    meta.Text("4812.3.2b7").U32(2).U8(1);
    meta.U32(1).U32(1).U8(0).U16(0xFFFF).Zeros(16);
    // The flat form: counts, two 24-byte nodes, the local strings.
    meta.U32(2).U32(18);
    meta.U16(1).U8(0).U8(0).U32(0).U32(Common("Base")).U32(4).U32(uint32_t(-1)).U32(0);
    meta.U16(1).U8(1).U8(0).U32(Common("int")).U32(10).U32(4).U32(uint32_t(-1)).U32(0);
    meta.Text("TestThing").Text("m_Value");
    meta.U32(1).Zeros(meta.Size() % 4 ? 4 - meta.Size() % 4 : 0);
    meta.U64(1).U32(0).U32(4).U32(0);
    meta.U32(0).U32(0).Text("");
    uint32_t dataOffset = (20 + meta.Size() + 15) / 16 * 16;
    Bytes file;
    file.BE32(meta.Size()).BE32(dataOffset + 4).BE32(17).BE32(dataOffset).U8(1).Zeros(3).Append(meta);
    // The payload is swapped along the tree: the int goes out big-endian.
    file.Zeros(dataOffset - file.Size()).BE32(0x2A);

    AssetFileWriter writer = OneObjectWriter(17, &tree);
    writer.bigEndian = true;
    writer.hasTypeTrees = true;
    EXPECT_EQ(ToVector(writer.Build()), file.data);
}

TEST(AssetFileWriter, Version9RecursiveTreeWithExternal)
{
    TypeTree tree;
    BuildTree(tree);
    Bytes meta = OldTypeList();
    meta.U32(1).U32(1).U32(0).U32(4).U32(1).U16(1).Zeros(2); // id, start, size, stored id, class id, padding
    meta.U32(1).Text("").U32(1).U32(2).U32(3).U32(4).U32(5).Text("a.assets");
    meta.Text("made by hand");
    uint32_t dataOffset = (20 + meta.Size() + 15) / 16 * 16;
    Bytes file;
    file.BE32(meta.Size()).BE32(dataOffset + 4).BE32(9).BE32(dataOffset).U8(0).Zeros(3).Append(meta);
    file.Zeros(dataOffset - file.Size()).U32(0x2A);

    AssetFileWriter writer = OneObjectWriter(9, &tree);
    AssetFileWriterExternal external;
    external.guid.data[0] = 1;
    external.guid.data[1] = 2;
    external.guid.data[2] = 3;
    external.guid.data[3] = 4;
    external.type = 5;
    external.path = "a.assets";
    writer.externals.push_back(external);
    writer.userInformation = "made by hand";
    EXPECT_EQ(ToVector(writer.Build()), file.data);
}

TEST(AssetFileWriter, Version8TrailingMetadata)
{
    TypeTree tree;
    BuildTree(tree);
    Bytes meta = OldTypeList();
    // Object starts count from the file start, past the header.
    meta.U32(1).U32(1).U32(24).U32(4).U32(1).U16(1).Zeros(2);
    meta.U32(0).Text("");
    uint32_t metadataSize = meta.Size() + 1;
    Bytes file;
    file.BE32(metadataSize).BE32(28 + metadataSize).BE32(8).Zeros(8);
    file.Zeros(4).U32(0x2A).U8(0).Append(meta);

    AssetFileWriter writer = OneObjectWriter(8, &tree);
    AssetFileLayout layout;
    EXPECT_EQ(ToVector(writer.Build(&layout)), file.data);
    EXPECT_EQ(layout.metadataStart, 29u);
    EXPECT_EQ(layout.objectStarts[0], 24u);
}

TEST(AssetFileWriter, RecursiveFormsOfTheOldestVersions)
{
    TypeTree tree;
    BuildTree(tree);
    // Version 3 has neither index nor meta flags; version 2 has a skipped word after the size.
    Bytes three;
    three.Text("TestThing").Text("Base").U32(4).U32(0).U32(1).U32(1);
    three.Text("int").Text("m_Value").U32(4).U32(0).U32(1).U32(0);
    Bytes two;
    two.Text("TestThing").Text("Base").U32(4).U32(0).U32(uint32_t(-1)).U32(0).U32(1).U32(0).U32(1);
    two.Text("int").Text("m_Value").U32(4).U32(0).U32(uint32_t(-1)).U32(0).U32(1).U32(0).U32(0);
    dynamic_array<uint8_t> out(kLabelTempAlloc);
    WriteRecursiveTypeTree(tree, 3, false, out);
    EXPECT_EQ(ToVector(out), three.data);
    out.clear();
    WriteRecursiveTypeTree(tree, 2, false, out);
    EXPECT_EQ(ToVector(out), two.data);
}

TEST(AssetFileWriter, OverridesAndCuts)
{
    AssetFileWriter writer = OneObjectWriter(17, nullptr);
    std::vector<uint8_t> sound = ToVector(writer.Build());
    writer.headerVersion = 18;
    writer.fileAppend = {9, 9};
    std::vector<uint8_t> changed = ToVector(writer.Build());
    ASSERT_EQ(changed.size(), sound.size() + 2);
    EXPECT_EQ(changed[11], 18);
    EXPECT_EQ(changed.back(), 9);
    writer.fileCut = 10;
    EXPECT_EQ(writer.Build().size(), sound.size() - 8);
    // Appended metadata moves the data and is counted in the stored size.
    AssetFileWriter longer = OneObjectWriter(17, nullptr);
    longer.metadataAppend = {1};
    dynamic_array<uint8_t> bytes = longer.Build();
    EXPECT_EQ(bytes[3], sound[3] + 1);
    longer.objects[0].byteSize = 99;
    AssetFileLayout layout;
    bytes = longer.Build(&layout);
    uint32_t entry = layout.metadataStart + layout.objectEntryOffsets[0];
    EXPECT_EQ(bytes[entry + 12], 99);
}

TEST(AssetFileWriter, PayloadSwapFollowsArraysAndAlignment)
{
    // Base { UInt8 m_Flag (aligned); vector m_List { Array { int size; SInt16 data } }; SInt64 m_Big }
    TypeTree tree;
    tree.SetTypeName(tree.Root(), "Thing");
    tree.SetName(tree.Root(), "Base");
    auto add = [&](uint32_t parent, const char* type, const char* name, int32_t size, uint32_t meta = 0)
    {
        TypeTreeIterator it = tree.AddChildNode(parent);
        tree.SetTypeName(it, type);
        tree.SetName(it, name);
        tree.Node(it).byteSize = size;
        tree.Node(it).metaFlag = meta;
        return it.Index();
    };
    add(0, "UInt8", "m_Flag", 1, kTypeTreeAlignBytes);
    uint32_t list = add(0, "vector", "m_List", -1, kTypeTreeAlignBytes);
    uint32_t array = add(list, "Array", "Array", -1);
    tree.Node(TypeTreeIterator(&tree, array)).isArray = 1;
    add(array, "int", "size", 4);
    add(array, "SInt16", "data", 2);
    add(0, "SInt64", "m_Big", 8);
    std::vector<uint8_t> data = {7, 0, 0, 0, 2, 0, 0, 0, 1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<uint8_t> swapped = {7, 0, 0, 0, 0, 0, 0, 2, 2, 1, 4, 3, 8, 7, 6, 5, 4, 3, 2, 1};
    ASSERT_TRUE(SwapPayloadAlongTypeTree(tree, data.data(), uint32_t(data.size())));
    EXPECT_EQ(data, swapped);
    // Data shorter than the tree asks for is refused.
    EXPECT_FALSE(SwapPayloadAlongTypeTree(tree, data.data(), 15));
}

// The README's example, as a new user writes it.
TEST(AssetFileWriter, ReadmeExampleOpens)
{
    CreateClassRegistry();
    AssetFileWriter writer;
    writer.AddType(1);
    writer.AddObject(1, 0, {0x2A, 0, 0, 0});
    dynamic_array<uint8_t> bytes = writer.Build();
    MemoryBlockSource source(&bytes);
    {
        AssetFile file(kLabelSerialization);
        ASSERT_EQ(file.InitWithSource(&source, false, nullptr, 0), kAssetFileOk);
        EXPECT_TRUE(file.HasObject(1));
        EXPECT_EQ(file.GetObjectByteSize(1), 4u);
        EXPECT_EQ(bytes[file.GetObjectByteStart(1)], 0x2A);
    }
    DestroyClassRegistry();
}
