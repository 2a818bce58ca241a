#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Core/Text/Hash128.h"
#include "Runtime/Serialization/Transfer/TypeTreeBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
template <typename T>
void Build(TypeTree& tree, T& value, uint32_t flags = 0, uint32_t rootMeta = 0)
{
    TypeTreeBuilder builder(tree, flags, &value, int32_t(sizeof(T)));
    builder.BeginField("Base", T::GetSerializedTypeName(), &value, rootMeta);
    value.Serialize(builder);
    builder.EndField();
}

// One line per node: indentation by level, name, type, size, meta flags in hex, "[]" for arrays.
std::vector<std::string> Describe(const TypeTree& tree)
{
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < tree.Nodes().size(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        const TypeTreeNode& node = it.GetNode();
        std::string line(node.level * 2, ' ');
        line += std::string(it.Name()) + ":" + it.TypeName() + " " + std::to_string(node.byteSize);
        char meta[16];
        std::snprintf(meta, sizeof(meta), " %x", node.metaFlag);
        line += meta;
        if (node.isArray)
            line += " []";
        lines.push_back(line);
    }
    return lines;
}

struct Empty
{
    static const char* GetSerializedTypeName() { return "Empty"; }
    template <class TransferFunction>
    void Serialize(TransferFunction&)
    {
    }
};

struct IntByteAlign
{
    int32_t a = 0;
    uint8_t b = 0;
    static const char* GetSerializedTypeName() { return "IntByteAlign"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
        transfer.Align();
    }
};

struct Inner
{
    float x = 0;
    dynamic_array<int16_t> values{kLabelTempAlloc};
    static const char* GetSerializedTypeName() { return "Inner"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(values, "values");
    }
};

struct Outer
{
    int32_t first = 0;
    Inner inner;
    IntByteAlign plain;
    static const char* GetSerializedTypeName() { return "Outer"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        // 0x8000 from a caller is not kept; 0x1 passes to every descendant.
        transfer.Transfer(inner, "inner", kTypeTreeMetaBasic | kTypeTreeAnyChildAligns);
        transfer.Transfer(plain, "plain", kTypeTreeAnyChildAligns);
    }
};

// Reference type names come from the class's record.
class Target : public Object
{
public:
    using Object::Object;
    static inline TypeRecord s_Type{nullptr, nullptr, "Target"};
};

struct Forms
{
    EngineString text;
    PPtr<Target> reference;
    dynamic_array<uint8_t> blob{kLabelTempAlloc};
    StreamingInfo streamed;
    Hash128 hash;
    static const char* GetSerializedTypeName() { return "Forms"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(text, "text", kTypeTreeMetaBasic);
        transfer.Transfer(reference, "reference");
        TransferTypelessBytes(transfer, blob, "blob");
        transfer.TransferStreamingInfo(0, "streamed", streamed);
        transfer.Transfer(hash, "hash");
    }
};

struct Indexed
{
    int32_t a = 0, b = 0, c = 0;
    static const char* GetSerializedTypeName() { return "Indexed"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b", kTypeTreeIgnoreIndex);
        transfer.Transfer(c, "c");
    }
};

int32_t s_Outside = 0;
struct Ranges
{
    int32_t inside = 0;
    int32_t* second = nullptr;
    static const char* GetSerializedTypeName() { return "Ranges"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(inside, "inside");
        transfer.Transfer(s_Outside, "outside");
        transfer.Transfer(second[1], "second");
    }
};
} // namespace

TEST(TypeTreeBuilder, NoFieldsGiveAnEmptyBase)
{
    TypeTree tree;
    Empty value;
    Build(tree, value);
    EXPECT_EQ(Describe(tree), std::vector<std::string>({"Base:Empty 0 0"}));
    EXPECT_EQ(tree.Nodes()[0].index, 0);
}

TEST(TypeTreeBuilder, SizesAddUpAndAlignmentMarksTheLastChildAndTheParent)
{
    TypeTree tree;
    IntByteAlign value;
    Build(tree, value);
    EXPECT_EQ(Describe(tree), std::vector<std::string>({
                                  "Base:IntByteAlign 5 8000",
                                  "  a:int 4 0",
                                  "  b:UInt8 1 4000",
                              }));
}

TEST(TypeTreeBuilder, ArraysMakeEveryAncestorVariableAndMetaFlagsPassDown)
{
    TypeTree tree;
    Outer value;
    Build(tree, value);
    EXPECT_EQ(Describe(tree), std::vector<std::string>({
                                  "Base:Outer -1 8000",
                                  "  first:int 4 0",
                                  "  inner:Inner -1 8001",
                                  "    x:float 4 1",
                                  "    values:vector -1 8001",
                                  "      Array:Array -1 4001 []",
                                  "        size:int 4 1",
                                  "        data:SInt16 2 1",
                                  "  plain:IntByteAlign 5 8000",
                                  "    a:int 4 0",
                                  "    b:UInt8 1 4000",
                              }));
}

TEST(TypeTreeBuilder, DescribesStringsReferencesTypelessDataStreamingInfoAndHashes)
{
    TypeTree tree;
    Forms value;
    Build(tree, value);
    std::vector<std::string> expected = {
        "Base:Forms -1 8000",
        "  text:string -1 8001",
        "    Array:Array -1 4001 []",
        "      size:int 4 1",
        "      data:char 1 1",
        "  reference:PPtr<Target> 12 0",
        "    m_FileID:int 4 1",
        "    m_PathID:SInt64 8 1",
        "  blob:TypelessData -1 4000 []",
        "    size:int 4 0",
        "    data:UInt8 1 0",
        "  streamed:StreamingInfo -1 8000",
        "    offset:unsigned int 4 0",
        "    size:unsigned int 4 0",
        "    path:string -1 8000",
        "      Array:Array -1 4001 []",
        "        size:int 4 1",
        "        data:char 1 1",
        "  hash:Hash128 16 0",
    };
    for (int i = 0; i < 16; ++i)
        expected.push_back("    bytes[" + std::to_string(i) + "]:UInt8 1 0");
    EXPECT_EQ(Describe(tree), expected);
}

TEST(TypeTreeBuilder, IgnoredIndexNodesTakeNoIndexOnlyWhenAsked)
{
    struct Case
    {
        uint32_t flags;
        std::vector<int32_t> indices;
    };
    for (const Case& c : {Case{0, {0, 1, 2, 3}}, Case{kSerializeIgnoreIndexedNodes, {0, 1, -1, 2}}})
    {
        TypeTree tree;
        Indexed value;
        Build(tree, value, c.flags);
        std::vector<int32_t> indices;
        for (const TypeTreeNode& node : tree.Nodes())
            indices.push_back(node.index);
        EXPECT_EQ(indices, c.indices) << c.flags;
    }
}

TEST(TypeTreeBuilder, OnlyFieldsInsideTheObjectOrTheSecondRangeGetOffsets)
{
    int32_t script[4] = {};
    Ranges value;
    value.second = script;
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0, &value, int32_t(sizeof(value)));
    builder.SetSecondRange(script, int32_t(sizeof(script)));
    builder.BeginField("Base", "Ranges", &value, 0);
    value.Serialize(builder);
    builder.EndField();

    ASSERT_EQ(tree.Nodes().size(), 4u);
    EXPECT_EQ(TypeTreeIterator(&tree, 0).ByteOffset(), 0u);
    EXPECT_EQ(TypeTreeIterator(&tree, 1).ByteOffset(), 0u);
    EXPECT_EQ(TypeTreeIterator(&tree, 2).ByteOffset(), kNoByteOffset);
    EXPECT_EQ(TypeTreeIterator(&tree, 3).ByteOffset(), 4u | 0x80000000u);

    // Without a second range the script field is outside too.
    TypeTree plain;
    Build(plain, value);
    EXPECT_EQ(TypeTreeIterator(&plain, 3).ByteOffset(), kNoByteOffset);
}

TEST(TypeTreeBuilder, VersionsAndAddedFlagsLandOnTheOpenNode)
{
    struct Versioned
    {
        int32_t bits = 0;
        static const char* GetSerializedTypeName() { return "Versioned"; }
        void Serialize(TypeTreeBuilder& transfer)
        {
            transfer.SetVersion(3);
            transfer.AddMetaFlag(kTypeTreeMetaCompactValue | kTypeTreeAnyChildAligns);
            transfer.Transfer(bits, "bits");
        }
    };
    struct Holder
    {
        Versioned versioned;
        static const char* GetSerializedTypeName() { return "Holder"; }
        void Serialize(TypeTreeBuilder& transfer) { transfer.Transfer(versioned, "versioned"); }
    } holder;
    TypeTree tree;
    Build(tree, holder);
    EXPECT_EQ(Describe(tree), std::vector<std::string>({
                                  "Base:Holder 4 0",
                                  "  versioned:Versioned 4 200000",
                                  "    bits:int 4 200000",
                              }));
    EXPECT_EQ(tree.Nodes()[1].version, 3);
    EXPECT_EQ(tree.Nodes()[0].version, 1);
}
