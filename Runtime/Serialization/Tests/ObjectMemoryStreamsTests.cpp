#include "Runtime/Objects/IScriptBridge.h"
#include "Runtime/Serialization/Streams/MemoryBlockSink.h"
#include "Runtime/Serialization/Tests/ObjectSerializationTestSupport.h"
#include "Runtime/Serialization/Transfer/ObjectMemoryStreams.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace serialtest;

namespace
{
const char kTypesDoNotMatch[] = "Source and Destination Types do not match";
const char kReadError[] = "Error while reading serialized data.";
const char kBounds[] = "The file 'MemoryStream' is corrupted! Remove it and launch velto again!";

// Everything but the bytes of an empty SerialThing: number 4, text 4, reference 12, links 12 + 4,
// direct 12 and the byte count 4.
constexpr uint32_t kFixedBytes = 52;

uint32_t OffsetIn(const void* object, const void* field)
{
    return uint32_t(static_cast<const uint8_t*>(field) - static_cast<const uint8_t*>(object));
}

class ObjectMemoryStreamsTest : public SerializationObjectTest
{
protected:
    SerialThing* MakeFilled()
    {
        SerialThing* thing = Make<SerialThing>();
        thing->number = 17;
        thing->text.assign("copied text");
        thing->reference.SetInstanceID(-8);
        thing->links.hierarchy.push_back(PPtr<Object>::FromInstanceID(-10));
        thing->direct = thing;
        for (uint8_t b : {1, 2, 3})
            thing->bytes.push_back(b);
        return thing;
    }
};
} // namespace

TEST_F(ObjectMemoryStreamsTest, AnObjectOfExactlyTwoBlocksLeavesAnExactBuffer)
{
    SerialThing* thing = Make<SerialThing>();
    thing->bytes.resize(512 - kFixedBytes, 7);

    // While writing, the write that filled block 1 locked block 2.
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    MemoryBlockSink sink(&buffer);
    DirectWriter writer(kSerializeWithoutOwnerReference);
    writer.Init(&sink);
    thing->WriteSerialized(writer);
    EXPECT_EQ(buffer.size(), 768u);
    EXPECT_EQ(buffer.capacity(), 1024u);
    EXPECT_TRUE(writer.Complete());
    EXPECT_EQ(buffer.size(), 512u);
    EXPECT_EQ(buffer.capacity(), 512u);

    dynamic_array<uint8_t> written(kLabelTempAlloc);
    written.push_back(99);
    EXPECT_TRUE(WriteObjectToMemory(*thing, written));
    EXPECT_EQ(written.size(), 512u);
    EXPECT_EQ(written.capacity(), 512u);
    EXPECT_EQ(written.GetLabel(), kLabelTempAlloc);
    EXPECT_EQ(std::memcmp(written.data(), buffer.data(), 512), 0);
}

TEST_F(ObjectMemoryStreamsTest, WriteThenReadGivesTheSameObject)
{
    SerialThing* source = MakeFilled();
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, buffer));

    SerialThing* read = Make<SerialThing>();
    read->bytes.push_back(9);
    EXPECT_TRUE(ReadObjectFromMemory(*read, buffer, 0));
    EXPECT_EQ(read->number, 17);
    EXPECT_STREQ(read->text.c_str(), "copied text");
    EXPECT_EQ(read->reference.GetInstanceID(), -8);
    ASSERT_EQ(read->links.hierarchy.size(), 1u);
    EXPECT_EQ(read->links.hierarchy[0].GetInstanceID(), -10);
    EXPECT_EQ(read->direct, source);
    ASSERT_EQ(read->bytes.size(), 3u);
    EXPECT_EQ(read->bytes[2], 3);
    EXPECT_TRUE(IsSerializedDataEqual(*source, *read));
}

TEST_F(ObjectMemoryStreamsTest, ReadingAnEmptyBufferReportsTheBoundsOnceAndEndsAtZero)
{
    SerialThing* thing = MakeFilled();
    dynamic_array<uint8_t> empty(kLabelTempAlloc);
    CoreLogCapture log;
    EXPECT_FALSE(ReadObjectFromMemory(*thing, empty, 0));
    // Stream end and range end, both at the first read; zeros from then on.
    EXPECT_EQ(log.Count(kBounds), 2u);
    EXPECT_FALSE(log.Contains(kReadError));
    EXPECT_EQ(thing->number, 0);
    EXPECT_TRUE(thing->text.empty());
    EXPECT_EQ(thing->direct, nullptr);
}

TEST_F(ObjectMemoryStreamsTest, EndingBeyondTheBufferIsAReadError)
{
    // A number and a text of one character, cut before the text's padding.
    SerialThing* thing = Make<SerialThing>();
    thing->text.assign("x");
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*thing, buffer));
    buffer.resize_uninitialized(9);
    CoreLogCapture log;
    EXPECT_FALSE(ReadObjectFromMemory(*thing, buffer, 0));
    EXPECT_TRUE(log.Contains(kReadError));
}

TEST_F(ObjectMemoryStreamsTest, CopySerializedRefusesAnotherClassAndLeavesTheDestination)
{
    SerialThing* source = MakeFilled();
    SerialDerived* derived = Make<SerialDerived>();
    derived->number = 3;
    CoreLogCapture log;
    EXPECT_FALSE(CopySerialized(*source, *derived));
    EXPECT_FALSE(CopySerialized(*derived, *source));
    EXPECT_EQ(log.Count(kTypesDoNotMatch), 2u);
    EXPECT_EQ(derived->number, 3);
    EXPECT_EQ(source->number, 17);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(ObjectMemoryStreamsTest, CopySerializedCopiesTheFieldsThenRepairsAndAwakes)
{
    SerialThing* source = MakeFilled();
    SerialThing* destination = Make<SerialThing>();
    InstanceID id = destination->GetInstanceID();
    EXPECT_FALSE(IsSerializedDataEqual(*source, *destination));
    EXPECT_TRUE(CopySerialized(*source, *destination));
    EXPECT_EQ(destination->GetInstanceID(), id);
    EXPECT_EQ(destination->number, 17);
    EXPECT_EQ(destination->direct, source);
    EXPECT_EQ(Calls(), std::vector<std::string>({"CheckConsistency", "AwakeAfterLoad 0"}));
    EXPECT_TRUE(IsSerializedDataEqual(*source, *destination));

    Calls().clear();
    CopySerializedIfDifferent(*source, *destination);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(ObjectMemoryStreamsTest, ACopyKeepsTheDestinationsOwner)
{
    SerialOwner* first = Make<SerialOwner>();
    SerialOwner* second = Make<SerialOwner>();
    SerialPart* source = Make<SerialPart>();
    SerialPart* destination = Make<SerialPart>();
    source->owner = first;
    source->value = 2.5f;
    destination->owner = second;
    EXPECT_TRUE(CopySerialized(*source, *destination));
    EXPECT_EQ(destination->owner, second);
    EXPECT_EQ(destination->value, 2.5f);

    // The owner is part of the data only when asked for.
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    WriteObjectToMemory(*source, buffer);
    EXPECT_EQ(buffer.size(), 4u);
    WriteObjectToMemory(*source, buffer, 0);
    EXPECT_EQ(buffer.size(), 16u);
    TypeTree tree;
    GenerateTypeTree(*source, tree);
    EXPECT_FALSE(tree.Root().FindByPath("m_GameObject"));
    GenerateTypeTree(*source, tree, 0);
    EXPECT_STREQ(tree.Root().FindByPath("m_GameObject").TypeName(), "PPtr<SerialOwner>");
}

TEST_F(ObjectMemoryStreamsTest, InstanceSpecificLayoutsAreComparedByTheirTypeTrees)
{
    SerialScripted* source = Make<SerialScripted>();
    SerialScripted* same = Make<SerialScripted>();
    SerialScripted* different = Make<SerialScripted>();
    source->base = 4;
    different->extended = true;
    CoreLogCapture log;
    EXPECT_FALSE(CopySerialized(*source, *different));
    EXPECT_EQ(log.Count(kTypesDoNotMatch), 1u);
    EXPECT_EQ(different->base, 0);
    EXPECT_TRUE(CopySerialized(*source, *same));
    EXPECT_EQ(same->base, 4);
}

TEST_F(ObjectMemoryStreamsTest, GenerateTypeTreeDescribesTheLiveObject)
{
    SerialThing* thing = MakeFilled();
    TypeTree tree;
    tree.AddChildNode(0);
    GenerateTypeTree(*thing, tree);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.TypeName(), "SerialThing");
    EXPECT_EQ(root.GetNode().byteSize, -1);
    TypeTreeIterator number = root.FindByPath("number");
    ASSERT_TRUE(number);
    EXPECT_EQ(number.ByteOffset(), OffsetIn(thing, &thing->number));
    TypeTreeIterator hierarchy = root.FindByPath("links.hierarchy");
    ASSERT_TRUE(hierarchy);
    EXPECT_EQ(hierarchy.GetNode().metaFlag & 0x41u, 0x41u);
    EXPECT_EQ(hierarchy.ByteOffset(), OffsetIn(thing, &thing->links.hierarchy));
}

namespace
{
class SizedBridge : public IScriptBridge
{
public:
    int32_t NewGCHandle(void*, bool) override { return 1; }
    void FreeGCHandle(int32_t) override {}
    void* GetGCHandleTarget(int32_t) override { return nullptr; }
    void SetManagedObjectNativePointer(void*, Object*) override {}
    int32_t GetManagedInstanceSize(void*) override { return int32_t(sizeof(ScriptInstance)); }
};
} // namespace

TEST_F(ObjectMemoryStreamsTest, AScriptBehavioursInstanceFieldsGetOffsetsInTheSecondRange)
{
    SerialScriptBehaviour* behaviour = Make<SerialScriptBehaviour>();
    ScriptInstance instance;
    behaviour->GetManagedHandle().kind = kManagedHandleStrongCached;
    behaviour->GetManagedHandle().cachedObject = &instance;

    // Without a runtime that knows the instance size the range stays empty.
    TypeTree tree;
    GenerateTypeTree(*behaviour, tree);
    ASSERT_TRUE(tree.Root().FindByPath("health"));
    EXPECT_EQ(tree.Root().FindByPath("health").ByteOffset(), kNoByteOffset);

    SizedBridge bridge;
    InterfaceSlot<IScriptBridge>::Set(&bridge);
    GenerateTypeTree(*behaviour, tree);
    EXPECT_EQ(tree.Root().FindByPath("health").ByteOffset(), 8u | 0x80000000u);
    EXPECT_EQ(tree.Root().FindByPath("m_Enabled").ByteOffset(), OffsetIn(behaviour, &behaviour->enabled));
    InterfaceSlot<IScriptBridge>::Set(nullptr);
    behaviour->GetManagedHandle() = ManagedObjectHandle();
}

namespace
{
constexpr char kWithoutB[] = "WithoutB";
constexpr char kWithB[] = "WithB";
constexpr char kC[] = "c";
constexpr char kB[] = "b";

template <const char* kTypeName, const char* kFieldName>
struct OneInt
{
    int32_t value = 0;
    static const char* GetSerializedTypeName() { return kTypeName; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(value, kFieldName);
    }
};
using WithoutB = OneInt<kWithoutB, kC>;
using WithB = OneInt<kWithB, kB>;

struct TwoNamedA
{
    WithoutB first;
    WithB second;
    int32_t ab = 0;
    static const char* GetSerializedTypeName() { return "TwoNamedA"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(ab, "ab");
        transfer.Transfer(first, "a");
        transfer.Transfer(second, "a");
    }
};
} // namespace

TEST(FindByPath, OnlyTheFirstMatchingChildIsSearched)
{
    TwoNamedA value;
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0, &value, int32_t(sizeof(value)));
    builder.BeginField("Base", "TwoNamedA", &value, 0);
    value.Serialize(builder);
    builder.EndField();

    TypeTreeIterator root = tree.Root();
    EXPECT_FALSE(root.FindByPath("a.b"));
    ASSERT_TRUE(root.FindByPath("a.c"));
    EXPECT_EQ(root.FindByPath("a.c").Index(), 3u);
    // A name matches only as a whole.
    EXPECT_EQ(root.FindByPath("a").Index(), 2u);
    EXPECT_EQ(root.FindByPath("ab").Index(), 1u);
    EXPECT_FALSE(root.FindByPath("x"));
    EXPECT_FALSE(root.FindByPath("a.c.d"));
}
