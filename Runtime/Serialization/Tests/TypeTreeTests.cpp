#include "Runtime/Core/Text/CommonStringTable.h"
#include "Runtime/Serialization/TypeTrees/TypeTree.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
TypeTreeIterator AddField(TypeTree& tree, uint32_t parent, const char* type, const char* name, int32_t byteSize)
{
    TypeTreeIterator it = tree.AddChildNode(parent);
    tree.SetTypeName(it, type);
    tree.SetName(it, name);
    tree.Node(it).byteSize = byteSize;
    return it;
}

// Base(Transform) { m_Value(int), m_Data(Custom) { first(float) }, m_Last(float) }
void BuildSample(TypeTree& tree)
{
    tree.SetTypeName(tree.Root(), "Transform");
    tree.SetName(tree.Root(), "Base");
    AddField(tree, 0, "int", "m_Value", 4);
    TypeTreeIterator data = AddField(tree, 0, "Custom", "m_Data", 4);
    AddField(tree, data.Index(), "float", "first", 4);
    AddField(tree, 0, "float", "m_Last", 4);
}
} // namespace

TEST(CommonStringTable, OffsetsOfItsNames)
{
    struct Case
    {
        const char* name;
        uint32_t offset;
    };
    const Case cases[] = {{"AABB", 0},       {"Array", 49},         {"Base", 55},   {"data", 106},   {"int", 222},
                          {"m_Script", 490}, {"PPtr<Object>", 633}, {"size", 795},  {"SInt32", 807}, {"string", 840},
                          {"UInt32", 914},   {"unsigned int", 934}, {"Type*", 1051}};
    for (const Case& c : cases)
    {
        const char* found = FindCommonString(c.name);
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_EQ(uint32_t(found - CommonStringTableBegin()), c.offset) << c.name;
        EXPECT_EQ(FindCommonString(found), found);
    }
    EXPECT_EQ(FindCommonString("Custom"), nullptr);
    EXPECT_EQ(CommonStringTableEnd()[-1], '\0');
    EXPECT_EQ(CommonStringTableEnd()[-2], '\0');
    EXPECT_STREQ(CommonStringTableBegin() + 1051, "Type*");
}

TEST(TypeTree, NewTreeAndByteOffsets)
{
    TypeTree tree;
    ASSERT_EQ(tree.Nodes().size(), 1u);
    const TypeTreeNode& root = tree.Root().GetNode();
    EXPECT_EQ(root.version, 1);
    EXPECT_EQ(root.level, 0);
    EXPECT_EQ(root.byteSize, -1);
    EXPECT_EQ(root.index, -1);
    EXPECT_EQ(root.metaFlag, 0u);
    EXPECT_TRUE(tree.Strings().empty());
    EXPECT_EQ(tree.Root().ByteOffset(), kNoByteOffset);

    for (int i = 0; i < 6; ++i)
        tree.AddChildNode(0);
    tree.SetByteOffset(TypeTreeIterator(&tree, 5), 40);
    ASSERT_EQ(tree.ByteOffsets().size(), 6u);
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(TypeTreeIterator(&tree, i).ByteOffset(), kNoByteOffset);
    EXPECT_EQ(TypeTreeIterator(&tree, 5).ByteOffset(), 40u);
    EXPECT_EQ(TypeTreeIterator(&tree, 6).ByteOffset(), kNoByteOffset);
}

TEST(TypeTree, InterningUsesTheTableAndStoresOtherNamesOnce)
{
    TypeTree tree;
    tree.SetTypeName(tree.Root(), "int");
    EXPECT_EQ(tree.Root().GetNode().typeNameOffset, 0x800000DEu);
    EXPECT_TRUE(tree.Strings().empty());
    EXPECT_EQ(tree.Root().TypeName(), CommonStringTableBegin() + 222);

    tree.SetName(tree.Root(), "m_Custom");
    TypeTreeIterator child = tree.AddChildNode(0);
    tree.SetTypeName(child, "Other");
    tree.SetName(child, "m_Custom");
    EXPECT_EQ(child.GetNode().nameOffset, 0u);
    EXPECT_EQ(child.GetNode().typeNameOffset, 9u);
    EXPECT_EQ(tree.Strings().size(), 15u);
    EXPECT_STREQ(child.Name(), "m_Custom");
    EXPECT_STREQ(child.TypeName(), "Other");
}

TEST(TypeTree, Navigation)
{
    TypeTree tree;
    BuildSample(tree);
    TypeTreeIterator root = tree.Root();
    EXPECT_EQ(root.CountChildren(), 3u);
    TypeTreeIterator value = root.FirstChild();
    EXPECT_EQ(value.Index(), 1u);
    TypeTreeIterator data = value.NextSibling();
    EXPECT_EQ(data.Index(), 2u);
    TypeTreeIterator first = data.FirstChild();
    EXPECT_EQ(first.Index(), 3u);
    // The last child of m_Data has no sibling although a shallower node follows.
    EXPECT_TRUE(first.NextSibling().IsNull());
    EXPECT_EQ(first.Parent().Index(), 2u);
    EXPECT_EQ(data.Parent().Index(), 0u);
    EXPECT_TRUE(root.Parent().IsNull());
    EXPECT_EQ(value.LastSibling().Index(), 4u);
    EXPECT_EQ(first.LastSibling().Index(), 3u);
    EXPECT_TRUE(TypeTreeIterator(&tree, 4).FirstChild().IsNull());
    EXPECT_EQ(first.CountChildren(), 0u);
}

TEST(TypeTree, NodeFactsMatchTheIteratorsUntilTheTreeChanges)
{
    TypeTree tree;
    BuildSample(tree);
    // Nodes are appended, so by their levels these belong to m_Last:
    // Base { m_Value, m_Data { first }, m_Last { inner { x }, second }, m_End }
    TypeTreeIterator inner = AddField(tree, 2, "Inner", "inner", 4);
    AddField(tree, inner.Index(), "int", "x", 4);
    AddField(tree, 2, "int", "second", 4);
    AddField(tree, 0, "int", "m_End", 4);
    auto expectMatch = [&]
    {
        const TypeTreeNodeFacts* facts = tree.NodeFacts();
        ASSERT_NE(facts, nullptr);
        for (uint32_t i = 0; i < tree.Nodes().size(); ++i)
        {
            TypeTreeIterator it(&tree, i);
            TypeTreeIterator next = it.NextSibling();
            EXPECT_EQ(facts[i].nextSibling, next ? next.Index() : kNoNextSibling) << i;
            EXPECT_STREQ(facts[i].name, it.Name()) << i;
            EXPECT_STREQ(facts[i].typeName, it.TypeName()) << i;
            EXPECT_EQ(facts[i].nextNameDiffers, next && std::strcmp(it.Name(), next.Name()) != 0) << i;
        }
    };
    expectMatch();
    // A rename gives two siblings one name; the facts are built again.
    tree.SetName(TypeTreeIterator(&tree, 1), "m_Data");
    expectMatch();
    EXPECT_FALSE(tree.NodeFacts()[1].nextNameDiffers);
    // A copy resolves names into its own buffer.
    TypeTree copy(tree);
    ASSERT_NE(copy.NodeFacts(), nullptr);
    EXPECT_EQ(copy.NodeFacts()[2].name, copy.Root().FirstChild().NextSibling().Name());
}

TEST(TypeTree, NodeFactsJoinFixedSizeSiblingsIntoRunsThatEndAtAlignmentOrAVariableNode)
{
    // Base { a, b (aligned), text (variable), v { x, y, z }, last }
    TypeTree tree;
    tree.Node(tree.Root()).byteSize = -1;
    TypeTreeIterator a = AddField(tree, 0, "int", "a", 4);
    TypeTreeIterator b = AddField(tree, 0, "short", "b", 2);
    tree.Node(b).metaFlag = kTypeTreeAlignBytes;
    TypeTreeIterator text = AddField(tree, 0, "string", "text", -1);
    TypeTreeIterator v = AddField(tree, 0, "Vector3f", "v", 12);
    for (const char* name : {"x", "y", "z"})
        AddField(tree, v.Index(), "float", name, 4);
    TypeTreeIterator last = AddField(tree, 0, "int", "last", 4);
    const TypeTreeNodeFacts* facts = tree.NodeFacts();
    ASSERT_NE(facts, nullptr);

    struct Run
    {
        TypeTreeIterator node;
        bool starts;
        uint64_t bytes;
        bool aligns;
        uint32_t next;
    };
    const Run runs[] = {
        {a, true, 6, true, text.Index()},
        {b, true, 2, true, text.Index()},
        {text, false, 0, false, kNoNextSibling},
        {v, true, 16, false, kNoNextSibling},
        {v.FirstChild(), true, 12, false, kNoNextSibling},
        {last, true, 4, false, kNoNextSibling},
    };
    for (const Run& run : runs)
    {
        const TypeTreeNodeFacts& fact = facts[run.node.Index()];
        EXPECT_EQ(fact.startsFixedRun, run.starts) << run.node.Name();
        if (!run.starts)
            continue;
        EXPECT_EQ(fact.runBytes, run.bytes) << run.node.Name();
        EXPECT_EQ(fact.runAligns, run.aligns) << run.node.Name();
        EXPECT_EQ(fact.runNext, run.next) << run.node.Name();
    }
}

// A count of elements of no bytes says nothing of the bytes that must follow it: readers that check
// counts by the bytes left must know which subtrees hold such arrays (or arrays without elements).
TEST(TypeTree, NodeFactsMarkTheSubtreesHoldingArraysOfEmptyElements)
{
    TypeTree tree;
    tree.Node(tree.Root()).byteSize = -1;
    auto addArray = [&](uint32_t parent, const char* name, int32_t elementSize, uint32_t elementMeta, bool element)
    {
        TypeTreeIterator container = AddField(tree, parent, "vector", name, -1);
        TypeTreeIterator array = AddField(tree, container.Index(), "Array", "Array", -1);
        tree.Node(array).isArray = 1;
        AddField(tree, array.Index(), "int", "size", 4);
        if (element)
            tree.Node(AddField(tree, array.Index(), "Element", "data", elementSize)).metaFlag = elementMeta;
        return container;
    };
    TypeTreeIterator first = AddField(tree, 0, "int", "first", 4);
    TypeTreeIterator empty = addArray(0, "empty", 0, 0, true);
    TypeTreeIterator held = AddField(tree, 0, "Holder", "held", -1);
    TypeTreeIterator ints = addArray(held.Index(), "ints", 4, 0, true);
    TypeTreeIterator padded = addArray(held.Index(), "padded", 0, kTypeTreeAlignBytes, true);
    TypeTreeIterator bare = AddField(tree, 0, "Bare", "bare", -1);
    TypeTreeIterator noElement = addArray(bare.Index(), "none", 0, 0, false);
    TypeTreeIterator last = AddField(tree, 0, "int", "last", 4);
    const TypeTreeNodeFacts* facts = tree.NodeFacts();
    ASSERT_NE(facts, nullptr);

    struct Case
    {
        TypeTreeIterator node;
        bool empty;
    };
    const Case cases[] = {{tree.Root(), true},
                          {first, false},
                          {empty, true},
                          {empty.FirstChild(), true},
                          {empty.FirstChild().FirstChild(), false},
                          {held, false},
                          {ints, false},
                          {padded, false},
                          {bare, true},
                          {noElement.FirstChild(), true},
                          {last, false}};
    for (const Case& c : cases)
        EXPECT_EQ(facts[c.node.Index()].emptyElements, c.empty) << c.node.Name() << " at " << c.node.Index();
}

TEST(TypeTree, EqualityIgnoresIndexArrayAndMostMetaBits)
{
    TypeTree a;
    TypeTree b;
    BuildSample(a);
    BuildSample(b);
    EXPECT_TRUE(IsEqualTypeTree(a.Root(), b.Root()));

    b.Node(TypeTreeIterator(&b, 1)).index = 7;
    b.Node(TypeTreeIterator(&b, 2)).isArray = 1;
    b.Node(TypeTreeIterator(&b, 3)).metaFlag = kTypeTreeAnyChildAligns | kTypeTreeHierarchyReference | 0x1;
    EXPECT_TRUE(IsEqualTypeTree(a.Root(), b.Root()));
    EXPECT_FALSE(IsEqualTypeTreeWithIndex(a.Root(), b.Root()));

    struct Change
    {
        const char* what;
        void (*apply)(TypeTree&);
    };
    const Change changes[] = {
        {"align bit", [](TypeTree& t) { t.Node(TypeTreeIterator(&t, 3)).metaFlag = kTypeTreeAlignBytes; }},
        {"byte size", [](TypeTree& t) { t.Node(TypeTreeIterator(&t, 1)).byteSize = 8; }},
        {"version", [](TypeTree& t) { t.Node(TypeTreeIterator(&t, 4)).version = 2; }},
        {"field name", [](TypeTree& t) { t.SetName(TypeTreeIterator(&t, 3), "second"); }},
        {"local type name", [](TypeTree& t) { t.SetTypeName(TypeTreeIterator(&t, 2), "Custom2"); }},
        {"extra trailing child", [](TypeTree& t) { AddField(t, 0, "int", "m_More", 4); }},
        {"extra nested child", [](TypeTree& t) { AddField(t, 2, "int", "m_More", 4); }},
    };
    for (const Change& change : changes)
    {
        TypeTree changed;
        BuildSample(changed);
        change.apply(changed);
        EXPECT_FALSE(IsEqualTypeTree(a.Root(), changed.Root())) << change.what;
        EXPECT_FALSE(IsEqualTypeTree(changed.Root(), a.Root())) << change.what;
    }
}

TEST(TypeTree, RecalculatedIndicesAndByteSizes)
{
    TypeTree tree;
    AddField(tree, 0, "int", "a", 4);
    AddField(tree, 0, "float", "b", 4);
    int32_t counter = 0;
    tree.RecalculateIndexAndByteSize(tree.Root(), counter);
    EXPECT_EQ(tree.Root().GetNode().byteSize, 8);
    EXPECT_EQ(counter, 3);
    EXPECT_EQ(TypeTreeIterator(&tree, 2).GetNode().index, 2);

    TypeTreeIterator array = AddField(tree, 0, "Array", "Array", -1);
    tree.Node(array).isArray = 1;
    AddField(tree, array.Index(), "int", "size", 4);
    AddField(tree, array.Index(), "int", "data", 4);
    counter = 0;
    tree.RecalculateIndexAndByteSize(tree.Root(), counter);
    EXPECT_EQ(array.GetNode().byteSize, -1); // fixed-size children, still an array
    EXPECT_EQ(tree.Root().GetNode().byteSize, -1);

    int32_t total = 0;
    SumLeafByteSizes(tree.Root(), total);
    EXPECT_EQ(total, 16);
}

TEST(TypeTree, CopiesReinternAndRenumber)
{
    TypeTree source;
    BuildSample(source);
    TypeTree copy;
    copy.CopyChildrenRange(source.Root(), 1, 3, true);
    ASSERT_EQ(copy.Nodes().size(), 4u);
    EXPECT_STREQ(copy.Root().Name(), "Base");
    EXPECT_STREQ(TypeTreeIterator(&copy, 1).Name(), "m_Data");
    EXPECT_STREQ(TypeTreeIterator(&copy, 2).Name(), "first");
    EXPECT_EQ(TypeTreeIterator(&copy, 2).GetNode().level, 2);
    EXPECT_STREQ(TypeTreeIterator(&copy, 3).Name(), "m_Last");
    EXPECT_EQ(copy.Root().GetNode().byteSize, 8);
    EXPECT_EQ(TypeTreeIterator(&copy, 3).GetNode().index, 3);

    TypeTree all;
    all.CopyAllChildren(source.Root());
    EXPECT_EQ(all.Nodes().size(), 5u);
    EXPECT_TRUE(IsEqualTypeTree(all.Root().FirstChild(), source.Root().FirstChild()));
    EXPECT_EQ(all.Root().GetNode().byteSize, 12); // m_Data becomes the sum of its one child
}

TEST(TypeTree, DebugAndPathText)
{
    TypeTree tree;
    tree.SetTypeName(tree.Root(), "Transform");
    tree.SetName(tree.Root(), "Base");
    TypeTreeIterator value = AddField(tree, 0, "int", "m_Value", 4);
    TypeTreeIterator list = AddField(tree, 0, "vector", "m_List", -1);
    tree.Node(list).isArray = 1;
    tree.Node(list).metaFlag = kTypeTreeAnyChildAligns;

    EngineString line;
    tree.AppendDebugText(value, line, 1);
    EXPECT_STREQ(line.c_str(), "\tm_Value Type:int ByteSize:4 MetaFlag:0 (node index: 1)\n");

    EngineString text;
    tree.AppendDebugText(tree.Root(), text, 0);
    EXPECT_STREQ(text.c_str(), "Base Type:Transform ByteSize:-1 MetaFlag:0 (node index: 0)\n"
                               "\tm_Value Type:int ByteSize:4 MetaFlag:0 (node index: 1)\n"
                               "\tm_List Type:vector ByteSize:-1 MetaFlag:32768 IsArray (node index: 2)\n");

    EngineString path;
    TypeTree::AppendPathText(tree.Root(), path);
    EXPECT_STREQ(path.c_str(), "Base(Transform) ");
    EngineString childPath;
    TypeTree::AppendPathText(value, childPath);
    EXPECT_STREQ(childPath.c_str(), "Base(Transform)  -> m_Value(int) ");
}

TEST(TypeTree, PPtrClassNamesAndPathSegments)
{
    struct Case
    {
        const char* type;
        const char* className;
        const char* managedName;
    };
    const Case cases[] = {
        {"PPtr<Material>", "Material", ""},
        {"PPtr<$MyScript>", "", "MyScript"},
        {"PPtr<$", "", ""},
        {"int", "", ""},
        {"PPtr<", "", ""},
    };
    for (const Case& c : cases)
    {
        TypeTree tree;
        tree.SetTypeName(tree.Root(), c.type);
        EXPECT_STREQ(GetPPtrClassName(tree.Root()).c_str(), c.className) << c.type;
        EXPECT_STREQ(GetPPtrManagedClassName(tree.Root()).c_str(), c.managedName) << c.type;
    }
    EXPECT_EQ(PathSegmentLength("m_Value.x"), 7);
    EXPECT_EQ(PathSegmentLength("m_Name"), 6);
    EXPECT_EQ(PathSegmentLength(""), 0);
}
