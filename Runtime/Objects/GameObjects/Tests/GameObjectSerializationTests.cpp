#include "Runtime/Objects/GameObjects/Tests/GameObjectTestSupport.h"
#include "Runtime/Serialization/Streams/MemoryBlockSink.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"
#include "Runtime/Serialization/Tests/ObjectBytesTestSupport.h"
#include "Runtime/Serialization/Transfer/ObjectMemoryStreams.h"
#include "Runtime/Serialization/Transfer/SerializeEntryPoints.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace gotest;
using Bytes = std::vector<uint8_t>;

namespace
{
// The list layout of version 4 and older: (class id, component) pairs.
struct StoredClassIDPair
{
    int32_t first = 0;
    PPtr<Component> second;
    static const char* GetSerializedTypeName() { return "pair"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// A stored GameObject of an older version, written through the same visitors.
struct OldGameObject
{
    int32_t version = 4;
    dynamic_array<StoredClassIDPair> components{kLabelTempAlloc};
    uint32_t layer = 0;
    EngineString name;
    uint16_t tag = 0;
    bool active = false;

    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(components, "m_Component", kTypeTreeMetaOwnerReference);
        transfer.Transfer(layer, "m_Layer");
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(tag, "m_Tag");
        transfer.Transfer(active, "m_IsActive");
    }
    void BuildTree(TypeTree& tree)
    {
        TypeTreeBuilder builder(tree, 0, nullptr, 0);
        builder.BeginField("Base", "GameObject", nullptr, kTypeTreeMetaNone);
        Serialize(builder);
        builder.EndField();
    }
    dynamic_array<uint8_t> Write()
    {
        dynamic_array<uint8_t> bytes(kLabelTempAlloc);
        MemoryBlockSink sink(&bytes);
        DirectWriter writer;
        writer.Init(&sink);
        Serialize(writer);
        writer.Complete();
        return bytes;
    }
};

class RecordingFunctor : public RemapFunctor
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

class SerializedFormTest : public GameObjectTest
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
    // Reads the bytes laid out by the stored tree; false when the reader failed.
    static bool ReadConverting(Object& object, const TypeTree& tree, const dynamic_array<uint8_t>& bytes,
                               uint32_t flags)
    {
        MemoryBlockSource source(&bytes);
        ConvertingReader reader;
        reader.Init(tree.Root(), 0, bytes.size(), flags, object.GetMemoryLabel());
        reader.GetCache().Init(&source, 0, bytes.size());
        object.ReadSerializedConverting(reader);
        EXPECT_EQ(reader.GetFieldDepth(), 0u);
        return !reader.HasError();
    }
    static void Append32(Bytes& bytes, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(value >> (8 * i)));
    }
    static int32_t Read32(const Bytes& bytes, size_t at)
    {
        int32_t value;
        std::memcpy(&value, bytes.data() + at, 4);
        return value;
    }
    // A game object with the list as given, written without persistent references.
    GameObject* WithComponents(std::initializer_list<Component*> components)
    {
        GameObject* gameObject = MakeGameObject("listed");
        for (Component* component : components)
            gameObject->AttachComponentRaw(component);
        return gameObject;
    }
};
} // namespace

TEST_F(SerializedFormTest, TheBinaryRecordHasTheDocumentedSizesAndPadding)
{
    GameObject* empty = MakeGameObject("");
    EXPECT_EQ(Write(*empty, 0).size(), 15u);
    // Under the clone flag only layer, name, tag and the active flag travel.
    EXPECT_EQ(Write(*empty, kSerializeWithoutOwnerReference).size(), 11u);

    GameObject* named = MakeGameObject("Hello");
    named->SetLayer(3);
    named->SetTag(7);
    named->SetActiveFlagRecursively(true);
    Bytes bytes = Write(*named, 0);
    ASSERT_EQ(bytes.size(), 15u + 5u + 3u);
    EXPECT_EQ(Read32(bytes, 0), 0);
    EXPECT_EQ(Read32(bytes, 4), 3);
    EXPECT_EQ(Read32(bytes, 8), 5);
    EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 17), "Hello");
    EXPECT_EQ(Bytes(bytes.begin() + 17, bytes.begin() + 20), (Bytes{0, 0, 0}));
    EXPECT_EQ(bytes[20] | (bytes[21] << 8), 7);
    EXPECT_EQ(bytes[22], 1);

    // A component alone is its 12-byte reference, or nothing under the clone flag.
    RecordingComponent* component = AddRecording(*named, "c");
    EXPECT_EQ(Write(*component, 0).size(), 12u);
    EXPECT_EQ(Write(*component, kSerializeWithoutOwnerReference).size(), 0u);
}

TEST_F(SerializedFormTest, MemoryCopiesCarryInstanceIdsAndReadBackAsTheLiveObjects)
{
    auto* negative = static_cast<RecordingComponent*>(
        Object::Produce(&RecordingComponent::s_Type, -8, kLabelBaseObject, kCreateDefault));
    ASSERT_EQ(negative->GetInstanceID(), -8);
    FakeTransform* transform = Make<FakeTransform>();
    GameObject* source = WithComponents({transform, negative});
    source->SetLayer(12);
    Bytes bytes = Write(*source, 0);
    ASSERT_EQ(bytes.size(), 4u + 24u + 4u + 4u + 8u + 3u);
    EXPECT_EQ(Read32(bytes, 16), -8);
    EXPECT_EQ(Bytes(bytes.begin() + 20, bytes.begin() + 28), Bytes(8, 0));

    GameObject* copy = MakeGameObject("copy");
    ASSERT_TRUE(Read(*copy, bytes, 0));
    ASSERT_EQ(copy->GetComponentCount(), 2u);
    EXPECT_EQ(copy->GetComponentAtIndex(0), transform);
    EXPECT_EQ(copy->GetComponentAtIndex(1), negative);
    EXPECT_EQ(copy->GetComponentList()[0].typeIndex, int32_t(FakeTransform::s_Type.runtimeTypeIndex));
    EXPECT_EQ(copy->GetLayer(), 12u);
    EXPECT_STREQ(copy->GetName(), "listed");

    // The component's owner travels the same way.
    negative->SetGameObjectInternal(source);
    RecordingComponent* owned = Make<RecordingComponent>();
    ASSERT_TRUE(Read(*owned, Write(*negative, 0), 0));
    EXPECT_EQ(owned->GetGameObjectPtr(), source);
}

TEST_F(SerializedFormTest, OnlyComponentsEnterTheListAndOnlyGameObjectsBecomeOwners)
{
    RecordingComponent* component = Make<RecordingComponent>();
    TestAsset* material = Make<TestAsset>();
    GameObject* owner = MakeGameObject("owner");
    // Stored ids: a component, an asset, a game object, an id nothing has.
    Bytes bytes;
    Append32(bytes, 4);
    for (InstanceID id : {component->GetInstanceID(), material->GetInstanceID(), owner->GetInstanceID(), -77777})
    {
        Append32(bytes, uint32_t(id));
        Append32(bytes, 0);
        Append32(bytes, 0);
    }
    Bytes tail = Write(*MakeGameObject(""), kSerializeWithoutOwnerReference);
    bytes.insert(bytes.end(), tail.begin(), tail.end());

    GameObject* read = MakeGameObject("read");
    ASSERT_TRUE(Read(*read, bytes, 0));
    ASSERT_EQ(read->GetComponentCount(), 4u);
    EXPECT_EQ(read->GetComponentAtIndex(0), component);
    for (uint32_t i = 1; i < 4; ++i)
    {
        EXPECT_EQ(read->GetComponentAtIndex(i), nullptr) << i;
        EXPECT_EQ(read->GetComponentList()[i].typeIndex, 0) << i;
    }

    RecordingComponent* reader = Make<RecordingComponent>();
    component->SetGameObjectInternal(reinterpret_cast<GameObject*>(material));
    Bytes reference;
    Append32(reference, uint32_t(component->GetInstanceID()));
    Append32(reference, 0);
    Append32(reference, 0);
    reader->SetGameObjectInternal(owner);
    ASSERT_TRUE(Read(*reader, reference, 0));
    EXPECT_EQ(reader->GetGameObjectPtr(), nullptr);
    component->SetGameObjectInternal(nullptr);
}

TEST_F(SerializedFormTest, TheCloneFlagLeavesListAndOwnerUntouchedInEveryVisitor)
{
    RecordingComponent* kept = Make<RecordingComponent>();
    GameObject* target = WithComponents({kept});
    GameObject* source = MakeGameObject("source");
    source->SetTag(4);
    ASSERT_TRUE(Read(*target, Write(*source, kSerializeWithoutOwnerReference), kSerializeWithoutOwnerReference));
    EXPECT_EQ(target->GetComponentAtIndex(0), kept);
    EXPECT_EQ(target->GetTag(), 4u);
    EXPECT_STREQ(target->GetName(), "source");

    TypeTree tree;
    GenerateTypeTree(*target, tree, kSerializeWithoutOwnerReference);
    EXPECT_STREQ(tree.Root().FirstChild().Name(), "m_Layer");
    TypeTree componentTree;
    GenerateTypeTree(*kept, componentTree, kSerializeWithoutOwnerReference);
    EXPECT_FALSE(componentTree.Root().FirstChild());

    RecordingFunctor functor;
    ReferenceRemapper remapper(kSerializeWithoutOwnerReference, true);
    remapper.SetFunctor(&functor);
    target->RemapReferences(remapper);
    kept->RemapReferences(remapper);
    EXPECT_TRUE(functor.visits.empty());
}

TEST_F(SerializedFormTest, TheTypeTreeIsTheDocumentedTableNodeByNode)
{
    struct Node
    {
        uint8_t level;
        const char* name;
        const char* type;
        int32_t byteSize;
        uint8_t isArray;
        uint16_t version;
        uint32_t metaFlag;
    };
    const Node expected[] = {
        {0, "Base", "GameObject", -1, 0, 5, 0x8000},
        {1, "m_Component", "vector", -1, 0, 1, 0x8041},
        {2, "Array", "Array", -1, 1, 1, 0x4041},
        {3, "size", "int", 4, 0, 1, 0x41},
        {3, "data", "ComponentPair", 12, 0, 1, 0x41},
        {4, "component", "PPtr<Component>", 12, 0, 1, 0x41},
        {5, "m_FileID", "int", 4, 0, 1, 0x41},
        {5, "m_PathID", "SInt64", 8, 0, 1, 0x41},
        {1, "m_Layer", "unsigned int", 4, 0, 1, 0},
        {1, "m_Name", "string", -1, 0, 1, 0x8000},
        {2, "Array", "Array", -1, 1, 1, 0x4001},
        {3, "size", "int", 4, 0, 1, 0x1},
        {3, "data", "char", 1, 0, 1, 0x1},
        {1, "m_Tag", "UInt16", 2, 0, 1, 0},
        {1, "m_IsActive", "bool", 1, 0, 1, 0},
    };
    TypeTree tree;
    GenerateTypeTree(*MakeGameObject("tree"), tree, 0);
    ASSERT_EQ(tree.Nodes().size(), std::size(expected));
    for (uint32_t i = 0; i < std::size(expected); ++i)
    {
        TypeTreeIterator it(&tree, i);
        const TypeTreeNode& node = it.GetNode();
        EXPECT_EQ(node.level, expected[i].level) << i;
        EXPECT_STREQ(it.Name(), expected[i].name) << i;
        EXPECT_STREQ(it.TypeName(), expected[i].type) << i;
        EXPECT_EQ(node.byteSize, expected[i].byteSize) << i;
        EXPECT_EQ(node.isArray, expected[i].isArray) << i;
        EXPECT_EQ(node.version, expected[i].version) << i;
        EXPECT_EQ(node.metaFlag, expected[i].metaFlag) << i;
    }

    const Node componentExpected[] = {
        {0, "Base", "RecordingComponent", 12, 0, 1, 0},
        {1, "m_GameObject", "PPtr<GameObject>", 12, 0, 1, 0x41},
        {2, "m_FileID", "int", 4, 0, 1, 0x41},
        {2, "m_PathID", "SInt64", 8, 0, 1, 0x41},
    };
    TypeTree componentTree;
    GenerateTypeTree(*Make<RecordingComponent>(), componentTree, 0);
    ASSERT_EQ(componentTree.Nodes().size(), std::size(componentExpected));
    for (uint32_t i = 0; i < std::size(componentExpected); ++i)
    {
        TypeTreeIterator it(&componentTree, i);
        EXPECT_EQ(it.GetNode().level, componentExpected[i].level) << i;
        EXPECT_STREQ(it.Name(), componentExpected[i].name) << i;
        EXPECT_STREQ(it.TypeName(), componentExpected[i].type) << i;
        EXPECT_EQ(it.GetNode().byteSize, componentExpected[i].byteSize) << i;
        EXPECT_EQ(it.GetNode().metaFlag, componentExpected[i].metaFlag) << i;
    }
}

TEST_F(SerializedFormTest, TheSwappingReaderReadsTheOtherByteOrder)
{
    RecordingComponent* component = Make<RecordingComponent>();
    auto big32 = [](Bytes& bytes, uint32_t value)
    {
        for (int i = 3; i >= 0; --i)
            bytes.push_back(uint8_t(value >> (8 * i)));
    };
    Bytes bytes;
    big32(bytes, 1);
    big32(bytes, uint32_t(component->GetInstanceID()));
    Bytes zeros(8, 0);
    bytes.insert(bytes.end(), zeros.begin(), zeros.end());
    big32(bytes, 21);
    big32(bytes, 2);
    bytes.insert(bytes.end(), {'o', 'k', 0, 0, 0x01, 0x02, 1});

    GameObject* gameObject = MakeGameObject("");
    ASSERT_TRUE(ReadSwapped(*gameObject, bytes));
    EXPECT_EQ(gameObject->GetComponentAtIndex(0), component);
    EXPECT_EQ(gameObject->GetLayer(), 21u);
    EXPECT_STREQ(gameObject->GetName(), "ok");
    EXPECT_EQ(gameObject->GetTag(), 0x0102u);
    EXPECT_TRUE(gameObject->IsSelfActive());
}

TEST_F(SerializedFormTest, ACountBeyondTheRemainingBytesIsRefusedBeforeAnythingGrows)
{
    GameObject* gameObject = WithComponents({Make<RecordingComponent>()});
    Bytes bytes;
    // Two entries promised, one stored: 12 bytes each cannot fit in what is left.
    Append32(bytes, 2);
    for (int i = 0; i < 3; ++i)
        Append32(bytes, 0);
    bytes.insert(bytes.end(), 7, 0);
    CoreLogCapture capture;
    EXPECT_FALSE(Read(*gameObject, bytes, 0));
    EXPECT_EQ(gameObject->GetComponentCount(), 0u);
    EXPECT_EQ(capture.Count("is corrupted"), 1u);

    Bytes huge;
    Append32(huge, 0x20000000u);
    huge.resize(64, 0);
    EXPECT_FALSE(Read(*gameObject, huge, 0));
    EXPECT_EQ(gameObject->GetComponentCount(), 0u);
}

TEST_F(SerializedFormTest, TheConvertingReaderReadsTheCurrentLayoutByName)
{
    FakeTransform* transform = Make<FakeTransform>();
    RecordingComponent* component = Make<RecordingComponent>();
    GameObject* source = WithComponents({transform, component});
    source->SetLayer(6);
    source->SetTag(2);
    source->SetName("converted");
    TypeTree tree;
    GenerateTypeTree(*source, tree, 0);
    Bytes written = Write(*source, 0);
    dynamic_array<uint8_t> bytes(kLabelTempAlloc);
    bytes.assign(written.data(), written.data() + written.size());

    GameObject* copy = MakeGameObject("before");
    ASSERT_TRUE(ReadConverting(*copy, tree, bytes, 0));
    ASSERT_EQ(copy->GetComponentCount(), 2u);
    EXPECT_EQ(copy->GetComponentAtIndex(0), transform);
    EXPECT_EQ(copy->GetComponentList()[1].typeIndex, int32_t(RecordingComponent::s_Type.runtimeTypeIndex));
    EXPECT_EQ(copy->GetLayer(), 6u);
    EXPECT_EQ(copy->GetTag(), 2u);
    EXPECT_STREQ(copy->GetName(), "converted");

    // A stored count whose entries cannot fit fails the reader and leaves the list empty.
    std::memset(bytes.data(), 0xFF, 3);
    bytes[3] = 0x0F;
    CoreLogCapture capture;
    EXPECT_FALSE(ReadConverting(*copy, tree, bytes, 0));
    EXPECT_EQ(copy->GetComponentCount(), 0u);

    // The component's owner by name; an owner that names a component reads as null.
    transform->SetGameObjectInternal(source);
    TypeTree componentTree;
    GenerateTypeTree(*transform, componentTree, 0);
    Bytes ownerBytes = Write(*transform, 0);
    dynamic_array<uint8_t> stored(kLabelTempAlloc);
    stored.assign(ownerBytes.data(), ownerBytes.data() + ownerBytes.size());
    RecordingComponent* reader = Make<RecordingComponent>();
    ASSERT_TRUE(ReadConverting(*reader, componentTree, stored, 0));
    EXPECT_EQ(reader->GetGameObjectPtr(), source);
    transform->SetGameObjectInternal(reinterpret_cast<GameObject*>(component));
    ownerBytes = Write(*transform, 0);
    stored.assign(ownerBytes.data(), ownerBytes.data() + ownerBytes.size());
    ASSERT_TRUE(ReadConverting(*reader, componentTree, stored, 0));
    EXPECT_EQ(reader->GetGameObjectPtr(), nullptr);
    transform->SetGameObjectInternal(nullptr);
}

TEST_F(SerializedFormTest, VersionFourPairsGiveTheComponentsOwnClassAndDropTheUnresolved)
{
    FakeTransform* transform = Make<FakeTransform>();
    OldGameObject old;
    old.layer = 4;
    old.name.assign("old");
    old.components.push_back(StoredClassIDPair{4, PPtr<Component>(transform)});
    old.components.push_back(StoredClassIDPair{114, PPtr<Component>::FromInstanceID(-55555)});
    TypeTree tree;
    old.BuildTree(tree);
    dynamic_array<uint8_t> bytes = old.Write();

    GameObject* gameObject = MakeGameObject("");
    ASSERT_TRUE(ReadConverting(*gameObject, tree, bytes, 0));
    ASSERT_EQ(gameObject->GetComponentCount(), 1u);
    EXPECT_EQ(gameObject->GetComponentAtIndex(0), transform);
    EXPECT_EQ(gameObject->GetComponentList()[0].typeIndex, int32_t(FakeTransform::s_Type.runtimeTypeIndex));
    EXPECT_EQ(gameObject->GetLayer(), 4u);
    EXPECT_STREQ(gameObject->GetName(), "old");

    // The old layout is read under the clone flag too.
    GameObject* cloned = MakeGameObject("");
    ASSERT_TRUE(ReadConverting(*cloned, tree, bytes, kSerializeWithoutOwnerReference));
    EXPECT_EQ(cloned->GetComponentCount(), 1u);
}

TEST_F(SerializedFormTest, VersionThreeAssetsAreActiveWhateverWasStored)
{
    struct Case
    {
        int32_t version;
        bool persistent;
        bool expected;
    };
    for (const Case& c : {Case{3, true, true}, Case{3, false, false}, Case{4, true, false}})
    {
        OldGameObject old;
        old.version = c.version;
        old.active = false;
        TypeTree tree;
        old.BuildTree(tree);
        dynamic_array<uint8_t> bytes = old.Write();
        GameObject* gameObject = MakeGameObject("");
        gameObject->SetIsPersistent(c.persistent);
        ASSERT_TRUE(ReadConverting(*gameObject, tree, bytes, 0));
        EXPECT_EQ(gameObject->IsSelfActive(), c.expected) << c.version << " " << c.persistent;
    }
}

TEST_F(SerializedFormTest, RemappingRewritesEntriesInPlaceAndKeepsTheNullOnes)
{
    RecordingComponent* first = Make<RecordingComponent>();
    RecordingComponent* second = Make<RecordingComponent>();
    FakeTransform* replacement = Make<FakeTransform>();
    GameObject* gameObject = WithComponents({first, second});
    GameObject* otherObject = MakeGameObject("other");
    first->SetGameObjectInternal(gameObject);

    RecordingFunctor functor;
    functor.mapping[first->GetInstanceID()] = 0;
    functor.mapping[second->GetInstanceID()] = replacement->GetInstanceID();
    functor.mapping[gameObject->GetInstanceID()] = otherObject->GetInstanceID();
    {
        ReferenceRemapper collector(0, false);
        collector.SetFunctor(&functor);
        gameObject->RemapReferences(collector);
        EXPECT_EQ(gameObject->GetComponentAtIndex(0), first);
    }
    ASSERT_EQ(functor.visits.size(), 2u);
    EXPECT_EQ(functor.visits[0].second, 0x41u);

    ReferenceRemapper remapper(0, true);
    remapper.SetFunctor(&functor);
    gameObject->RemapReferences(remapper);
    ASSERT_EQ(gameObject->GetComponentCount(), 2u);
    EXPECT_EQ(gameObject->GetComponentAtIndex(0), nullptr);
    EXPECT_EQ(gameObject->GetComponentList()[0].typeIndex, 0);
    EXPECT_EQ(gameObject->GetComponentAtIndex(1), replacement);
    EXPECT_EQ(gameObject->GetComponentList()[1].typeIndex, int32_t(FakeTransform::s_Type.runtimeTypeIndex));

    first->RemapReferences(remapper);
    EXPECT_EQ(first->GetGameObjectPtr(), otherObject);
    EXPECT_EQ(functor.visits.back().second, 0x41u);
    // An owner remapped onto something that is not a game object becomes null.
    functor.mapping[otherObject->GetInstanceID()] = second->GetInstanceID();
    first->RemapReferences(remapper);
    EXPECT_EQ(first->GetGameObjectPtr(), nullptr);
}
