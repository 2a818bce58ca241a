#include "Runtime/Serialization/Streams/MemoryBlockSink.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"
#include "Runtime/Serialization/Tests/ObjectBytesTestSupport.h"
#include "Runtime/Serialization/Transfer/ObjectMemoryStreams.h"
#include "Runtime/Serialization/Transfer/SerializeEntryPoints.h"
#include "Runtime/Serialization/TypeTrees/FieldRenameRegistry.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Tests/TransformTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

using transformtest::TransformTest;
using Bytes = std::vector<uint8_t>;

namespace
{
class TransformSerializationTest : public TransformTest
{
protected:
    static Bytes Write(Object& object, uint32_t flags) { return serialtest::WriteObjectBytes(object, flags); }
    static bool Read(Object& object, const Bytes& bytes, uint32_t flags)
    {
        return serialtest::ReadObjectBytes(object, bytes, flags);
    }
    static bool ReadSwapped(Object& object, const Bytes& bytes)
    {
        return serialtest::ReadObjectBytesSwapped(object, bytes);
    }
    static bool ReadConverting(Object& object, const TypeTree& tree, const Bytes& bytes, uint32_t flags)
    {
        dynamic_array<uint8_t> buffer(kLabelTempAlloc);
        buffer.assign(bytes.data(), bytes.data() + bytes.size());
        MemoryBlockSource source(&buffer);
        ConvertingReader reader;
        reader.Init(tree.Root(), 0, buffer.size(), flags, object.GetMemoryLabel());
        reader.GetCache().Init(&source, 0, buffer.size());
        object.ReadSerializedConverting(reader);
        EXPECT_EQ(reader.GetFieldDepth(), 0u);
        return !reader.HasError();
    }
    static void Append32(Bytes& bytes, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(value >> (8 * i)));
    }
    static void AppendReference(Bytes& bytes, InstanceID id)
    {
        Append32(bytes, uint32_t(id));
        Append32(bytes, 0);
        Append32(bytes, 0);
    }
    static Bytes Swapped(const Bytes& bytes, const std::vector<uint32_t>& widths)
    {
        Bytes swapped;
        size_t at = 0;
        for (uint32_t width : widths)
        {
            for (uint32_t i = width; i-- > 0;)
                swapped.push_back(bytes[at + i]);
            at += width;
        }
        return swapped;
    }
    static float FloatAt(const Bytes& bytes, size_t at)
    {
        float value;
        std::memcpy(&value, bytes.data() + at, 4);
        return value;
    }
    static int32_t IntAt(const Bytes& bytes, size_t at)
    {
        int32_t value;
        std::memcpy(&value, bytes.data() + at, 4);
        return value;
    }
    // owner's transform t (with children c1, c2) under father, assembled.
    void MakeLinked()
    {
        t = MakeTransform("t");
        c1 = MakeTransform("c1");
        c2 = MakeTransform("c2");
        father = MakeTransform("father");
        Link(*c1, *t);
        Link(*c2, *t);
        Link(*t, *father);
        Build(*father);
    }
    Transform* t = nullptr;
    Transform* c1 = nullptr;
    Transform* c2 = nullptr;
    Transform* father = nullptr;
};

struct NodeShape
{
    int level;
    std::string name;
    std::string type;
    int32_t size;
    uint32_t meta;
    bool operator==(const NodeShape&) const = default;
};

std::ostream& operator<<(std::ostream& out, const NodeShape& n)
{
    return out << n.level << " " << n.name << " " << n.type << " " << n.size << " 0x" << std::hex << n.meta << std::dec;
}

void Collect(TypeTreeIterator it, int level, std::vector<NodeShape>& out)
{
    for (; it; it = it.NextSibling())
    {
        out.push_back({level, it.Name(), it.TypeName(), it.GetNode().byteSize, it.GetNode().metaFlag});
        Collect(it.FirstChild(), level + 1, out);
    }
}
} // namespace

TEST_F(TransformSerializationTest, TheOwnerReferenceFlagLeavesTheComponentPartAndTenFloats)
{
    MakeLinked();
    t->SetLocalPositionRotationScale(Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(4, 5, 6));
    // The writer takes the node's values, not the stale copies.
    t->m_LocalPosition = Vector3f(9, 9, 9);
    const Bytes bare = Write(*t, kSerializeWithoutOwnerReference);
    ASSERT_EQ(bare.size(), 40u);
    const float expected[] = {0, 0, 0, 1, 1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(FloatAt(bare, 4 * i), expected[i]) << i;
    EXPECT_EQ(t->m_LocalPosition, Vector3f(1, 2, 3));

    // The full form: the game object, the floats, the count, 12-byte references and the father.
    const Bytes full = Write(*t, 0);
    ASSERT_EQ(full.size(), 12u + 40u + 4u + 2 * 12u + 12u);
    EXPECT_EQ(IntAt(full, 0), t->GetGameObject().GetInstanceID());
    EXPECT_EQ(IntAt(full, 52), 2);
    EXPECT_EQ(IntAt(full, 56), c1->GetInstanceID());
    EXPECT_EQ(IntAt(full, 68), c2->GetInstanceID());
    EXPECT_EQ(IntAt(full, 80), father->GetInstanceID());

    Transform* copy = MakeTransform("copy");
    ASSERT_TRUE(Read(*copy, full, 0));
    EXPECT_EQ(copy->GetGameObjectPtr(), t->GetGameObjectPtr());
    EXPECT_EQ(copy->m_LocalScale, Vector3f(4, 5, 6));
    ASSERT_EQ(copy->GetChildCount(), 2u);
    EXPECT_EQ(copy->GetChild(0), c1);
    EXPECT_EQ(copy->GetChild(1), c2);
    EXPECT_EQ(copy->GetParent(), father);
    EXPECT_EQ(copy->GetHierarchyHandle().hierarchy, nullptr);

    // The byte-swapped read of the reversed data equals the direct read.
    std::vector<uint32_t> widths = {4, 8};
    widths.insert(widths.end(), 11, 4);
    for (int i = 0; i < 3; ++i)
    {
        widths.push_back(4);
        widths.push_back(8);
    }
    Transform* swapped = MakeTransform("swapped");
    ASSERT_TRUE(ReadSwapped(*swapped, Swapped(full, widths)));
    EXPECT_EQ(swapped->m_LocalPosition, copy->m_LocalPosition);
    EXPECT_EQ(swapped->m_LocalScale, copy->m_LocalScale);
    EXPECT_EQ(swapped->GetChild(1), c2);
    EXPECT_EQ(swapped->GetParent(), father);
}

TEST_F(TransformSerializationTest, StoredReferencesKeepOnlyTransforms)
{
    Transform* child = MakeTransform("child");
    Transform* fatherOf = MakeTransform("father");
    GameObject& notATransform = child->GetGameObject();
    struct Case
    {
        std::vector<InstanceID> children;
        InstanceID father;
        std::vector<Transform*> expectedChildren;
        Transform* expectedFather;
    };
    const Case cases[] = {
        {{child->GetInstanceID(), notATransform.GetInstanceID(), 0, -99999},
         fatherOf->GetInstanceID(),
         {child, nullptr, nullptr, nullptr},
         fatherOf},
        // No children: the father is still read.
        {{}, fatherOf->GetInstanceID(), {}, fatherOf},
        {{child->GetInstanceID()}, notATransform.GetInstanceID(), {child}, nullptr},
    };
    for (const Case& c : cases)
    {
        Bytes bytes = Write(*MakeTransform("values"), kSerializeWithoutOwnerReference);
        Append32(bytes, uint32_t(c.children.size()));
        for (InstanceID id : c.children)
            AppendReference(bytes, id);
        AppendReference(bytes, c.father);
        Transform* read = MakeTransform("read");
        // The component part first: a null game object.
        Bytes withOwner(12, 0);
        withOwner.insert(withOwner.end(), bytes.begin(), bytes.end());
        ASSERT_TRUE(Read(*read, withOwner, 0));
        ASSERT_EQ(read->GetChildCount(), c.expectedChildren.size());
        for (uint32_t i = 0; i < read->GetChildCount(); ++i)
            EXPECT_EQ(read->GetChild(i), c.expectedChildren[i]) << i;
        EXPECT_EQ(read->GetParent(), c.expectedFather);
    }
}

TEST_F(TransformSerializationTest, AChildCountBeyondTheDataIsRefused)
{
    Bytes bytes(12, 0);
    Bytes values = Write(*MakeTransform("values"), kSerializeWithoutOwnerReference);
    bytes.insert(bytes.end(), values.begin(), values.end());
    Append32(bytes, 0x10000000);
    AppendReference(bytes, 0);
    Transform* read = MakeTransform("read");
    EXPECT_FALSE(Read(*read, bytes, 0));
    EXPECT_EQ(read->GetChildCount(), 0u);
}

TEST_F(TransformSerializationTest, TheTypeTreeAndTheConvertingRead)
{
    MakeLinked();
    TypeTree tree;
    GenerateTypeTree(*t, tree, 0);
    std::vector<NodeShape> nodes;
    Collect(tree.Root(), 0, nodes);
    const uint32_t kAligned = 0x4000;
    const std::vector<NodeShape> expected = {
        {0, "Base", "Transform", -1, 0x8000},
        {1, "m_GameObject", "PPtr<GameObject>", 12, 0x41},
        {2, "m_FileID", "int", 4, 0x41},
        {2, "m_PathID", "SInt64", 8, 0x41},
        {1, "m_LocalRotation", "Quaternionf", 16, 0x200000},
        {2, "x", "float", 4, 0x200000},
        {2, "y", "float", 4, 0x200000},
        {2, "z", "float", 4, 0x200000},
        {2, "w", "float", 4, 0x200000},
        {1, "m_LocalPosition", "Vector3f", 12, 0x200000},
        {2, "x", "float", 4, 0x200000},
        {2, "y", "float", 4, 0x200000},
        {2, "z", "float", 4, 0x200000},
        {1, "m_LocalScale", "Vector3f", 12, 0x200000},
        {2, "x", "float", 4, 0x200000},
        {2, "y", "float", 4, 0x200000},
        {2, "z", "float", 4, 0x200000},
        {1, "m_Children", "vector", -1, 0x41 | 0x8000},
        {2, "Array", "Array", -1, 0x41 | kAligned},
        {3, "size", "int", 4, 0x41},
        {3, "data", "PPtr<Transform>", 12, 0x41},
        {4, "m_FileID", "int", 4, 0x41},
        {4, "m_PathID", "SInt64", 8, 0x41},
        {1, "m_Father", "PPtr<Transform>", 12, 0x1},
        {2, "m_FileID", "int", 4, 0x1},
        {2, "m_PathID", "SInt64", 8, 0x1},
    };
    EXPECT_EQ(nodes, expected);

    // The converting read of the bytes the tree describes gives what the direct read gives.
    t->SetLocalPosition(Vector3f(5, 6, 7));
    const Bytes full = Write(*t, 0);
    Transform* converted = MakeTransform("converted");
    ASSERT_TRUE(ReadConverting(*converted, tree, full, 0));
    EXPECT_EQ(converted->m_LocalPosition, Vector3f(5, 6, 7));
    EXPECT_EQ(converted->GetGameObjectPtr(), t->GetGameObjectPtr());
    ASSERT_EQ(converted->GetChildCount(), 2u);
    EXPECT_EQ(converted->GetChild(0), c1);
    EXPECT_EQ(converted->GetChild(1), c2);
    EXPECT_EQ(converted->GetParent(), father);

    // Under the owner flag the tree holds no references past the component part.
    TypeTree bare;
    GenerateTypeTree(*t, bare, kSerializeWithoutOwnerReference);
    std::vector<NodeShape> bareNodes;
    Collect(bare.Root(), 0, bareNodes);
    EXPECT_EQ(bareNodes.size(), 14u);
}

namespace
{
class MappingFunctor : public RemapFunctor
{
public:
    InstanceID Remap(InstanceID id, uint32_t metaFlags) override
    {
        visits.push_back({id, metaFlags});
        auto found = mapping.find(id);
        return found != mapping.end() ? found->second : id;
    }
    std::vector<std::pair<InstanceID, uint32_t>> visits;
    std::map<InstanceID, InstanceID> mapping;
};
} // namespace

TEST_F(TransformSerializationTest, RemappingVisitsChildrenThenTheFather)
{
    MakeLinked();
    Transform* replacement = MakeTransform("replacement");
    MappingFunctor functor;
    functor.mapping[c1->GetInstanceID()] = replacement->GetInstanceID();
    functor.mapping[father->GetInstanceID()] = replacement->GetGameObject().GetInstanceID();
    ReferenceRemapper remapper(0, true);
    remapper.SetFunctor(&functor);
    t->RemapReferences(remapper);
    ASSERT_EQ(functor.visits.size(), 4u);
    EXPECT_EQ(functor.visits[1], (std::pair<InstanceID, uint32_t>{c1->GetInstanceID(), 0x41}));
    EXPECT_EQ(functor.visits[2], (std::pair<InstanceID, uint32_t>{c2->GetInstanceID(), 0x41}));
    EXPECT_EQ(functor.visits[3], (std::pair<InstanceID, uint32_t>{father->GetInstanceID(), 0x1}));
    EXPECT_EQ(t->GetChild(0), replacement);
    EXPECT_EQ(t->GetChild(1), c2);
    // A game object is no transform: the father becomes null.
    EXPECT_EQ(t->GetParent(), nullptr);
}

namespace
{
class RectTransformSerializationTest : public TransformSerializationTest
{
protected:
    void SetUp() override
    {
        // For the "m_Position" rename of the class-initialise hook.
        CreateFieldRenameRegistry();
        TransformSerializationTest::SetUp();
    }
    void TearDown() override
    {
        TransformSerializationTest::TearDown();
        DestroyFieldRenameRegistry();
    }
    static RectTransform* MakeRect(const char* name)
    {
        Transform* owner = MakeTransform(name);
        RectTransform* rect =
            static_cast<RectTransform*>(Object::Produce(&RectTransform::s_Type, 0, kLabelBaseObject, kCreateDefault));
        rect->Reset();
        rect->SetGameObjectInternal(owner->GetGameObjectPtr());
        return rect;
    }
    // The layout values 1 to 10 in stored order, the rect brought up to date.
    static RectTransform* MakeLaidOut()
    {
        RectTransform* rect = MakeRect("rect");
        rect->m_AnchorMin = Vector2f(1, 2);
        rect->m_AnchorMax = Vector2f(3, 4);
        rect->m_AnchoredPosition = Vector2f(5, 6);
        rect->m_SizeDelta = Vector2f(7, 8);
        rect->m_Pivot = Vector2f(9, 10);
        Build(*rect);
        rect->GetRect();
        return rect;
    }
    static void ExpectLayoutRead(RectTransform& read)
    {
        EXPECT_TRUE(read.IsRectDirty());
        EXPECT_EQ(read.m_AnchorMin, Vector2f(1, 2));
        EXPECT_EQ(read.m_AnchorMax, Vector2f(3, 4));
        EXPECT_EQ(read.m_AnchoredPosition, Vector2f(5, 6));
        EXPECT_EQ(read.m_SizeDelta, Vector2f(7, 8));
        EXPECT_EQ(read.m_Pivot, Vector2f(9, 10));
    }
    // A read target whose rect is clean, so that the read must mark it.
    static RectTransform* CleanTarget(const char* name)
    {
        RectTransform* target = MakeRect(name);
        target->GetRect();
        return target;
    }
};
} // namespace

TEST_F(RectTransformSerializationTest, TheLayoutFollowsTheTransformFormAndEveryReadLeavesTheRectDirty)
{
    RectTransform* rect = MakeLaidOut();
    const Bytes bare = Write(*rect, kSerializeWithoutOwnerReference);
    ASSERT_EQ(bare.size(), 80u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(FloatAt(bare, 40 + 4 * i), float(i + 1)) << i;

    const Bytes full = Write(*rect, 0);
    ASSERT_EQ(full.size(), 12u + 40u + 4u + 12u + 40u);
    RectTransform* read = CleanTarget("read");
    ASSERT_TRUE(Read(*read, full, 0));
    ExpectLayoutRead(*read);

    std::vector<uint32_t> widths = {4, 8};
    widths.insert(widths.end(), 11, 4);
    widths.push_back(4);
    widths.push_back(8);
    widths.insert(widths.end(), 10, 4);
    RectTransform* swapped = CleanTarget("swapped");
    ASSERT_TRUE(ReadSwapped(*swapped, Swapped(full, widths)));
    ExpectLayoutRead(*swapped);
}

TEST_F(RectTransformSerializationTest, TheTypeTreeAndTheOldAnchoredPositionName)
{
    RectTransform* rect = MakeLaidOut();
    TypeTree tree;
    GenerateTypeTree(*rect, tree, 0);
    std::vector<NodeShape> nodes;
    Collect(tree.Root(), 0, nodes);
    ASSERT_EQ(nodes.size(), 26u + 15u);
    EXPECT_EQ(nodes[0], (NodeShape{0, "Base", "RectTransform", -1, 0x8000}));
    const char* fields[] = {"m_AnchorMin", "m_AnchorMax", "m_AnchoredPosition", "m_SizeDelta", "m_Pivot"};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(nodes[26 + 3 * i], (NodeShape{1, fields[i], "Vector2f", 8, 0x200000}));
        EXPECT_EQ(nodes[27 + 3 * i], (NodeShape{2, "x", "float", 4, 0x200000}));
        EXPECT_EQ(nodes[28 + 3 * i], (NodeShape{2, "y", "float", 4, 0x200000}));
    }

    const Bytes full = Write(*rect, 0);
    RectTransform* converted = CleanTarget("converted");
    ASSERT_TRUE(ReadConverting(*converted, tree, full, 0));
    ExpectLayoutRead(*converted);

    // Data stored under the old name reaches the anchored position.
    tree.SetName(tree.Root().FindByPath("m_AnchoredPosition"), "m_Position");
    RectTransform* renamed = CleanTarget("renamed");
    ASSERT_TRUE(ReadConverting(*renamed, tree, full, 0));
    ExpectLayoutRead(*renamed);
}
