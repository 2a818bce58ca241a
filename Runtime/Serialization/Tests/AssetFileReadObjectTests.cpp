#include "Runtime/Serialization/Tests/AssetFileTestSupport.h"
#include "Runtime/Serialization/Transfer/ScriptNameHooks.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <string>

using namespace assetfiletest;

namespace
{
const char kBuiltinMismatch[] = "Mismatched serialization in the builtin class 'TestThing'. (Read ";

// Base : TestThing { int m_Old; int m_Value }: an older layout of TestThing.
void BuildOlderTree(TypeTree& tree)
{
    tree.SetTypeName(tree.Root(), "TestThing");
    tree.SetName(tree.Root(), "Base");
    tree.Node(tree.Root()).byteSize = 8;
    AddField(tree, 0, "int", "m_Old", 4);
    AddField(tree, 0, "int", "m_Value", 4);
}

std::vector<uint8_t> TwoInts(int32_t first, int32_t second)
{
    std::vector<uint8_t> bytes = IntPayload(first);
    std::vector<uint8_t> more = IntPayload(second);
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
}

class AssetFileReadObjectTest : public AssetFileTest
{
protected:
    TestThing* Read(int64_t id, bool* converted = nullptr, const TypeTree** stored = nullptr)
    {
        TestThing* object =
            static_cast<TestThing*>(Object::Produce(&TestThing::s_Type, 0, kLabelBaseObject, kCreateDefault));
        const TypeTree* tree = stored != nullptr ? *stored : nullptr;
        bool withConversion = true;
        File().ReadObject(id, 1, true, tree, withConversion, *object);
        if (converted != nullptr)
            *converted = withConversion;
        if (stored != nullptr)
            *stored = tree;
        return object;
    }
};
} // namespace

TEST_F(AssetFileReadObjectTest, WithoutTypeTreesEveryObjectReadsDirectly)
{
    ASSERT_EQ(Open(MakeWriter({1, 2})), kAssetFileOk);
    bool converted = true;
    const TypeTree* stored = &m_IntTree;
    TestThing* object = Read(2, &converted, &stored);
    EXPECT_EQ(object->m_Value, 20);
    EXPECT_FALSE(converted);
    EXPECT_EQ(stored, nullptr);
    EXPECT_EQ(TestThing::s_LastPath, ReadPath::Direct);
    EXPECT_EQ(TestThing::s_LastFlags,
              kSerializeFromAssetFile | kSerializePersistentReferences | kSerializeLoadImmediately);
    EXPECT_TRUE(object->IsPersistent());
    EXPECT_EQ(TestThing::s_TreesBuilt, 0);
    EXPECT_EQ(TestThing::s_Resets, 0);
    EXPECT_EQ(File().GetTypes()[0].typeTreeState, TypeTreeState::kUnknown);
}

TEST_F(AssetFileReadObjectTest, AnEqualStoredTreeIsComparedOnceAndReadDirectly)
{
    ASSERT_EQ(Open(MakeWriter({1, 2}, true)), kAssetFileOk);
    const TypeTree* stored = nullptr;
    EXPECT_EQ(Read(1, nullptr, &stored)->m_Value, 10);
    EXPECT_EQ(stored, File().GetTypes()[0].typeTree);
    EXPECT_EQ(Read(2)->m_Value, 20);
    EXPECT_EQ(TestThing::s_TreesBuilt, 1);
    EXPECT_EQ(File().GetTypes()[0].typeTreeState, TypeTreeState::kEqual);
    EXPECT_EQ(TestThing::s_LastPath, ReadPath::Direct);
}

TEST_F(AssetFileReadObjectTest, BigEndianFilesSwapOrConvert)
{
    TypeTree older;
    BuildOlderTree(older);
    struct Case
    {
        const TypeTree* stored;
        std::vector<uint8_t> payload;
        ReadPath path;
    };
    const Case cases[] = {
        {&m_IntTree, IntPayload(42), ReadPath::Swapped},
        {&older, TwoInts(7, 42), ReadPath::Converting},
    };
    for (const Case& c : cases)
    {
        AssetFileWriter writer;
        writer.bigEndian = true;
        writer.hasTypeTrees = true;
        writer.AddType(kTestThingID, c.stored);
        writer.AddObject(1, 0, c.payload);
        ASSERT_EQ(Open(writer), kAssetFileOk);
        bool converted = false;
        EXPECT_EQ(Read(1, &converted)->m_Value, 42);
        EXPECT_EQ(TestThing::s_LastPath, c.path);
        EXPECT_NE(TestThing::s_LastFlags & kSerializeSwapByteOrder, 0u);
        EXPECT_EQ(converted, c.path == ReadPath::Converting);
    }
}

TEST_F(AssetFileReadObjectTest, ConvertingReadsResetAndMayReadLessButNotMore)
{
    TypeTree older;
    BuildOlderTree(older);
    AssetFileWriter writer;
    writer.hasTypeTrees = true;
    writer.AddType(kTestThingID, &older);
    writer.AddObject(1, 0, TwoInts(7, 42));
    ASSERT_EQ(Open(writer), kAssetFileOk);
    CoreLogCapture log;
    bool converted = false;
    EXPECT_EQ(Read(1, &converted)->m_Value, 42);
    EXPECT_TRUE(converted);
    EXPECT_EQ(TestThing::s_Resets, 1);
    EXPECT_EQ(File().GetTypes()[0].typeTreeState, TypeTreeState::kDifferent);
    EXPECT_TRUE(log.Lines().empty());

    // Only m_Value is asked for; a stored tree whose m_Value comes first reads 4 of 8 bytes, silently.
    TypeTree valueFirst;
    valueFirst.SetTypeName(valueFirst.Root(), "TestThing");
    valueFirst.SetName(valueFirst.Root(), "Base");
    AddField(valueFirst, 0, "int", "m_Value", 4);
    AddField(valueFirst, 0, "int", "m_Old", 4);
    writer.types[0].typeTree = &valueFirst;
    ASSERT_EQ(Open(writer), kAssetFileOk);
    EXPECT_EQ(Read(1)->m_Value, 7);
    EXPECT_TRUE(log.Lines().empty());

    // Ending past the stored bytes is reported.
    TestThing::s_WithFlag = true;
    TypeTree withFlag;
    BuildOlderTree(withFlag);
    AddField(withFlag, 0, "UInt8", "m_Flag", 1);
    writer.types[0].typeTree = &withFlag;
    writer.objects[0].payload.push_back(1);
    ASSERT_EQ(Open(writer), kAssetFileOk);
    EXPECT_EQ(Read(1)->m_Flag, 1);
    EXPECT_EQ(log.Count("Mismatched serialization in the builtin class 'TestThing'. (Read 12 bytes but expected 9 "
                        "bytes)"),
              1u);
}

TEST_F(AssetFileReadObjectTest, DirectReadsReportEveryOtherSize)
{
    for (bool bigEndian : {false, true})
    {
        AssetFileWriter writer = MakeWriter({1, 2, 3});
        writer.bigEndian = bigEndian;
        // Longer than the class reads, then shorter than its first field.
        writer.objects[1].payload = TwoInts(20, 0);
        writer.objects[1].payloadLayout = &m_IntTree;
        writer.objects[2].byteSize = 2;
        ASSERT_EQ(Open(writer), kAssetFileOk);
        CoreLogCapture log;
        EXPECT_EQ(Read(1)->m_Value, 10);
        EXPECT_TRUE(log.Lines().empty());
        EXPECT_EQ(Read(2)->m_Value, 20);
        EXPECT_EQ(log.Count(std::string(kBuiltinMismatch) + "4 bytes but expected 8 bytes)"), 1u);
        // The refused read leaves the cache where it was.
        Read(3);
        EXPECT_EQ(log.Count(std::string(kBuiltinMismatch) + "0 bytes but expected 2 bytes)"), 1u);
    }
    // Data that lacks the padding after its last field is read past its end.
    TestThing::s_WithFlag = true;
    AssetFileWriter writer = MakeWriter({1});
    writer.objects[0].payload.push_back(1);
    ASSERT_EQ(Open(writer), kAssetFileOk);
    CoreLogCapture log;
    EXPECT_EQ(Read(1)->m_Flag, 1);
    EXPECT_EQ(log.Count(std::string(kBuiltinMismatch) + "8 bytes but expected 5 bytes)"), 1u);
}

TEST_F(AssetFileReadObjectTest, MismatchMessagesNameTheClassTheyCan)
{
    struct Case
    {
        int32_t typeID;
        const char* message;
    };
    const Case cases[] = {
        {-1, "Mismatched serialization in an unknown class. (Read 4 bytes but expected 8 bytes)"},
        {3000,
         "Mismatched serialization in the unknown class with type id '3000'. (Read 4 bytes but expected 8 bytes)"},
        {114, "A script behaviour (script unknown or not yet loaded) has a different serialization layout when "
              "loading. (Read 4 bytes but expected 8 bytes)\nDid you #ifdef VELTO_EDITOR a section of your serialized "
              "properties in any of your scripts?"},
    };
    for (const Case& c : cases)
    {
        AssetFileWriter writer;
        writer.AddType(c.typeID);
        writer.AddObject(1, 0, TwoInts(1, 2));
        ASSERT_EQ(Open(writer), kAssetFileOk);
        CoreLogCapture log;
        Read(1);
        EXPECT_EQ(log.Count(c.message), 1u) << c.typeID;
    }
}

TEST_F(AssetFileReadObjectTest, ALoadedScriptIsNamedInTheMismatch)
{
    static InstanceID s_ScriptID = 0;
    s_ScriptID = Object::Produce(&TestThing::s_Type, 0, kLabelBaseObject, kCreateDefault)->GetInstanceID();
    ScriptNameHooks hooks;
    hooks.getBehaviourScript = [](Object&) { return s_ScriptID; };
    hooks.getScriptFullClassName = [](Object&) { return EngineString("Game.Player"); };
    SetScriptNameHooks(hooks);
    AssetFileWriter writer;
    writer.AddType(114);
    writer.AddObject(1, 0, TwoInts(1, 2));
    ASSERT_EQ(Open(writer), kAssetFileOk);
    CoreLogCapture log;
    Read(1);
    EXPECT_EQ(log.Count("A script behaviour (probably Game.Player?) has a different serialization layout"), 1u);
    // A script that is not in memory is unknown.
    s_ScriptID = 123456;
    Read(1);
    EXPECT_EQ(log.Count("A script behaviour (script unknown or not yet loaded)"), 1u);
    SetScriptNameHooks(ScriptNameHooks());
}

TEST_F(AssetFileReadObjectTest, BuiltinResourceObjectsGetEveryHideFlag)
{
    ASSERT_EQ(Open(MakeWriter({1}), kAssetFileOptionBuiltinResources), kAssetFileOk);
    TestThing* object = Read(1);
    EXPECT_EQ(object->GetHideFlags(), 63u);
    EXPECT_NE(TestThing::s_LastFlags & kSerializeBuiltinResource, 0u);
    ASSERT_EQ(Open(MakeWriter({1})), kAssetFileOk);
    EXPECT_EQ(Read(1)->GetHideFlags(), 0u);
}

TEST_F(AssetFileReadObjectTest, AbsentIdentifiersReadNothing)
{
    ASSERT_EQ(Open(MakeWriter({1}, true)), kAssetFileOk);
    bool converted = true;
    const TypeTree* stored = &m_IntTree;
    CoreLogCapture log;
    TestThing* object = Read(5, &converted, &stored);
    EXPECT_FALSE(converted);
    EXPECT_EQ(stored, &m_IntTree);
    EXPECT_EQ(object->m_Value, -1);
    EXPECT_FALSE(object->IsPersistent());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(AssetFileReadObjectTest, EntriesWhoseCheckWasClearedAlwaysConvert)
{
    // A version 15 entry of id -1 takes its class from the object and is never compared.
    AssetFileWriter writer = MakeWriter({1}, true);
    writer.version = 15;
    writer.types[0].persistentTypeID = -1;
    writer.objects[0].classID = kTestThingID;
    ASSERT_EQ(Open(writer), kAssetFileOk);
    bool converted = false;
    EXPECT_EQ(Read(1, &converted)->m_Value, 10);
    EXPECT_TRUE(converted);
    EXPECT_EQ(TestThing::s_TreesBuilt, 0);
    EXPECT_EQ(File().GetTypes()[0].typeTreeState, TypeTreeState::kUnknown);
}
