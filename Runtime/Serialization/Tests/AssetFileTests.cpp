#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Serialization/Streams/FileBlockSource.h"
#include "Runtime/Serialization/Tests/AssetFileTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"
#include "Tests/Support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace assetfiletest;

namespace
{
const char kVersionMessage[] = "Invalid serialized file version. File: \"MemoryStream\". Expected version: 4812.3.2b7. "
                               "Actual version: ";
const char kStrippedMessage[] = "Invalid serialized file. File: \"MemoryStream\"";
const char kPlatformMessage[] = "The file can not be loaded because it was created for another build target that is "
                                "not compatible with this platform.\nPlease make sure to build AssetBundles using the "
                                "build target platform that it is used by.\nFile's Build target is: ";

void PutBigEndian(dynamic_array<uint8_t>& bytes, uint32_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = uint8_t(value >> (24 - 8 * i));
}
} // namespace

TEST_F(AssetFileTest, HeaderChecks)
{
    struct Case
    {
        const char* what;
        std::optional<uint32_t> version;
        std::optional<uint32_t> metadataSize;
        int64_t dataEnd;
        int expected;
    };
    const Case cases[] = {
        {"sound file", std::nullopt, std::nullopt, -1, kAssetFileOk},
        {"data end 19", std::nullopt, std::nullopt, 19, kAssetFileInvalid},
        {"version 1", 1u, std::nullopt, -1, kAssetFileInvalid},
        {"version 18", 18u, std::nullopt, -1, kAssetFileVersionTooNew},
        {"metadata size all ones", std::nullopt, 0xFFFFFFFFu, -1, kAssetFileInvalid},
        {"metadata past the data end", std::nullopt, 0x100000u, -1, kAssetFileInvalid},
    };
    for (const Case& c : cases)
    {
        AssetFileWriter writer = MakeWriter({1});
        writer.headerVersion = c.version;
        writer.headerMetadataSize = c.metadataSize;
        EXPECT_EQ(Open(writer, 0, c.dataEnd), c.expected) << c.what;
    }
}

TEST_F(AssetFileTest, HeaderSizesAndEndianness)
{
    AssetFileWriter writer = MakeWriter({1});
    AssetFileLayout layout;
    writer.Build(&layout);
    struct Case
    {
        const char* what;
        std::optional<uint32_t> fileSize;
        std::optional<uint32_t> dataOffset;
        std::optional<uint8_t> endianness;
        int64_t dataEnd;
    };
    const Case cases[] = {
        {"file size past the data end", layout.fileSize + 1, std::nullopt, std::nullopt, -1},
        {"file size 0", 0u, 0u, std::nullopt, -1},
        {"file size all ones", 0xFFFFFFFFu, std::nullopt, std::nullopt, 0xFFFFFFFFll},
        {"data offset past the file size", std::nullopt, layout.fileSize + 1, std::nullopt, -1},
        {"endianness 2", std::nullopt, std::nullopt, uint8_t(2), -1},
        {"given end before the file end", std::nullopt, std::nullopt, std::nullopt, layout.fileSize - 1},
    };
    for (const Case& c : cases)
    {
        AssetFileWriter bad = writer;
        bad.headerFileSize = c.fileSize;
        bad.headerDataOffset = c.dataOffset;
        bad.headerEndianness = c.endianness;
        EXPECT_EQ(Open(bad, 0, c.dataEnd), kAssetFileInvalid) << c.what;
    }
}

TEST_F(AssetFileTest, MetadataMustBeConsumedExactly)
{
    AssetFileWriter writer = MakeWriter({1, 2});
    ASSERT_EQ(Open(writer), kAssetFileOk);
    writer.metadataAppend = {0};
    EXPECT_EQ(Open(writer), kAssetFileInvalid);
    writer.metadataAppend.clear();
    writer.metadataCut = 1;
    EXPECT_EQ(Open(writer), kAssetFileInvalid);
}

TEST_F(AssetFileTest, ObjectMayEndExactlyAtTheDataLimit)
{
    AssetFileWriter writer = MakeWriter({1, 2});
    AssetFileLayout layout;
    writer.Build(&layout);
    // The last object's data ends at the file size; stretch it by the bytes up to there and one more.
    uint32_t last = layout.objectStarts[1];
    writer.objects[1].byteSize = layout.fileSize - last;
    EXPECT_EQ(Open(writer), kAssetFileOk);
    EXPECT_EQ(File().GetObjectByteSize(2), layout.fileSize - last);
    writer.objects[1].byteSize = layout.fileSize - last + 1;
    EXPECT_EQ(Open(writer), kAssetFileInvalid);
    // A start that wraps 32 bits is outside as well.
    writer.objects[1].byteSize = 4;
    writer.objects[1].byteStart = 0xFFFFFFFEu;
    EXPECT_EQ(Open(writer), kAssetFileInvalid);
}

// The object entries start unaligned; version 14 pads each one to a multiple of 4 from the metadata
// start, version 13 packs them.
TEST_F(AssetFileTest, ObjectEntryAlignmentByVersion)
{
    // An engine text that leaves the version 13 entries off a multiple of 4 leaves the place of the
    // first version 14 entry there too: the two layouts differ by 4 bytes before the entries.
    std::string engineVersion = "4812.3.2b7";
    for (int extra = 0; extra < 4; ++extra, engineVersion += "x")
    {
        AssetFileWriter probe = MakeWriter({3, 7, 9}, true);
        probe.version = 13;
        probe.engineVersion = engineVersion;
        AssetFileLayout layout;
        probe.Build(&layout);
        if (layout.objectEntryOffsets[0] % 4 != 0)
            break;
    }
    for (uint32_t version : {13u, 14u})
    {
        AssetFileWriter writer = MakeWriter({3, 7, 9}, true);
        writer.version = version;
        writer.engineVersion = engineVersion;
        AssetFileLayout layout;
        writer.Build(&layout);
        ASSERT_EQ(layout.objectEntryOffsets.size(), 3u);
        for (uint32_t offset : layout.objectEntryOffsets)
            EXPECT_EQ(offset % 4 == 0, version == 14) << version;
        ASSERT_EQ(Open(writer), kAssetFileOk) << version;
        dynamic_array<int64_t> ids(kLabelTempAlloc);
        File().GetAllLocalIDsUnfiltered(ids);
        ASSERT_EQ(ids.size(), 3u);
        EXPECT_EQ(ids[0], 3);
        EXPECT_EQ(ids[2], 9);
        EXPECT_EQ(File().GetObjectByteStart(9), layout.objectStarts[2]);
    }
}

TEST_F(AssetFileTest, EngineVersionIsCheckedOnlyForObjectsWithoutTypeTrees)
{
    struct Case
    {
        const char* text;
        bool objects;
        bool trees;
        uint32_t options;
        bool passes;
    };
    const Case cases[] = {
        {"1.0.0", false, false, 0, true},        {"4812.3.2b7", true, false, 0, true},
        {"4812.3.2b7\n2", true, false, 0, true}, {"4812.3.2b7\n3", true, false, 0, false},
        {"4812.3.2b8", true, false, 0, false},   {"", true, false, 0, false},
        {"4812.3.2b8", true, true, 0, true},     {"4812.3.2b8", true, false, kAssetFileOptionBuiltinResources, true},
    };
    for (const Case& c : cases)
    {
        AssetFileWriter writer = c.objects ? MakeWriter({1}, c.trees) : MakeWriter({}, c.trees);
        writer.engineVersion = c.text;
        CoreLogCapture log;
        EXPECT_EQ(Open(writer, c.options), c.passes ? kAssetFileOk : kAssetFileInvalid) << c.text;
        size_t expectedMessages = c.passes ? 0 : 1;
        EXPECT_EQ(log.Count(std::string(kVersionMessage) + c.text + "."), expectedMessages) << c.text;
        EXPECT_EQ(log.Lines().size(), expectedMessages) << c.text;
    }
}

TEST_F(AssetFileTest, TargetPlatformMustBeAccepted)
{
    for (int32_t platform : {2, 27, 0, 1, 8, 26})
    {
        bool accepted = platform == 2 || platform == 27;
        AssetFileWriter writer = MakeWriter({1});
        writer.targetPlatform = platform;
        CoreLogCapture log;
        ASSERT_EQ(Open(writer), accepted ? kAssetFileOk : kAssetFileInvalid) << platform;
        if (accepted)
        {
            EXPECT_EQ(File().GetTargetPlatform(), platform);
        }
        EXPECT_EQ(log.Count(kPlatformMessage + std::to_string(platform) + "\n"), accepted ? 0u : 1u) << platform;
    }
}

// Every version's gates, in both byte orders: the tables read back as they were written.
TEST_F(AssetFileTest, EveryVersionReadsItsTablesInBothByteOrders)
{
    for (uint32_t version : {2u, 3u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u})
    {
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "version " << version << (bigEndian ? " big" : " little"));
            AssetFileWriter writer = MakeWriter({-4, 2, 0x1234567890ll});
            if (version <= 13)
                writer.objects[2].localIdentifier = 0x12345678;
            writer.version = version;
            writer.bigEndian = bigEndian;
            writer.hasTypeTrees = true;
            writer.targetPlatform = 19;
            writer.types[0].oldTypeHash.u.words[1] = 0xABCD;
            writer.scriptTypes.push_back({1, 0x7777});
            AssetFileWriterExternal external;
            external.path = "sharedassets0.assets";
            external.guid.data[2] = 0x55;
            external.type = 3;
            writer.externals.push_back(external);
            ASSERT_EQ(Open(writer), kAssetFileOk);

            EXPECT_EQ(File().IsSwapEndian(), bigEndian);
            EXPECT_EQ(File().GetTargetPlatform(), version >= 8 ? 19 : -2);
            ASSERT_EQ(File().GetTypes().size(), 1u);
            const SerializedTypeEntry& type = File().GetTypes()[0];
            EXPECT_EQ(type.typeRecord, &TestThing::s_Type);
            EXPECT_EQ(type.oldTypeHash.u.words[1], version >= 13 ? 0xABCDu : 0u);
            ASSERT_NE(type.typeTree, nullptr);
            EXPECT_TRUE(IsEqualTypeTree(type.typeTree->Root(), m_IntTree.Root()));
            EXPECT_EQ(File().GetHighestLocalID(), writer.objects[2].localIdentifier);
            EXPECT_TRUE(File().HasObject(-4));
            EXPECT_FALSE(File().HasObject(3));
            EXPECT_EQ(File().GetObjectByteSize(2), 4u);
            // The payload went out in the file's byte order.
            uint32_t start = File().GetObjectByteStart(2);
            EXPECT_EQ(m_Bytes[start], bigEndian ? 0 : 20);
            EXPECT_EQ(File().GetScriptTypes().size(), version >= 11 ? 1u : 0u);
            if (version >= 11)
            {
                EXPECT_EQ(File().GetScriptTypes()[0].localIdentifierInFile, 0x7777);
            }
            ASSERT_EQ(File().GetExternalCount(), 1u);
            EXPECT_EQ(File().GetExternal(0).path, "sharedassets0.assets");
            EXPECT_EQ(File().GetExternal(0).type, version >= 5 ? 3 : 0);
            EXPECT_EQ(File().GetExternal(0).guid.data[2], version >= 5 ? 0x55u : 0u);
        }
    }
}

TEST_F(AssetFileTest, ScriptTypeIndexSplitsTypeEntriesAndStrippedMustAgree)
{
    AssetFileWriter writer = MakeWriter({1, 2, 3});
    writer.version = 15;
    writer.hasTypeTrees = true;
    writer.scriptTypes = {{0, 11}, {0, 12}};
    writer.objects[0].scriptTypeIndex = 0;
    writer.objects[1].scriptTypeIndex = 1;
    writer.objects[2].scriptTypeIndex = 0;
    ASSERT_EQ(Open(writer), kAssetFileOk);
    ASSERT_EQ(File().GetTypes().size(), 2u);
    EXPECT_EQ(File().GetObjects()[0].typeIndex, 0);
    EXPECT_EQ(File().GetObjects()[1].typeIndex, 1);
    EXPECT_EQ(File().GetObjects()[2].typeIndex, 0);
    const TypeRecord* type = nullptr;
    FileReference script;
    MemoryLabel label = kLabelDefault;
    ASSERT_TRUE(File().GetObjectTypeAndScript(2, type, script, label));
    EXPECT_EQ(type, &TestThing::s_Type);
    EXPECT_EQ(script.m_PathID, 12);
    EXPECT_EQ(label, kLabelBaseObject);

    writer.objects[2].stripped = 1;
    CoreLogCapture log;
    EXPECT_EQ(Open(writer), kAssetFileInvalid);
    EXPECT_EQ(log.Count(kStrippedMessage), 1u);
}

TEST_F(AssetFileTest, QueriesOfEmptyAndScriptlessFiles)
{
    ASSERT_EQ(Open(MakeWriter({})), kAssetFileOk);
    EXPECT_EQ(File().GetHighestLocalID(), 0);
    EXPECT_FALSE(File().HasObject(0));
    EXPECT_EQ(File().GetTypeOfObject(1), nullptr);
    EXPECT_EQ(File().GetTypeTreeOfObject(1), nullptr);

    AssetFileWriter writer = MakeWriter({5, 6});
    writer.AddType(2000);
    writer.AddObject(8, 1);
    ASSERT_EQ(Open(writer), kAssetFileOk);
    const TypeRecord* type = nullptr;
    FileReference script{7, 7};
    MemoryLabel label = kLabelDefault;
    EXPECT_FALSE(File().GetObjectTypeAndScript(7, type, script, label));
    ASSERT_TRUE(File().GetObjectTypeAndScript(5, type, script, label));
    EXPECT_EQ(script.m_FileID, -1);
    EXPECT_EQ(script.m_PathID, 0);
    // Only objects of classes with a factory are listed by the filtered form.
    dynamic_array<int64_t> ids(kLabelTempAlloc);
    File().GetAllLocalIDs(ids);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[1], 6);
    ids.clear();
    File().GetAllLocalIDsUnfiltered(ids);
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_STREQ(File().GetTypeOfObject(8)->name, "[UNREGISTERED]");
    EXPECT_EQ(File().GetTypeOfObjectUnchecked(8)->persistentTypeID, 2000);
}

TEST_F(AssetFileTest, LegacyClassIdsLoadAsTheirReplacements)
{
    struct Case
    {
        int32_t stored;
        int32_t loaded;
    };
    const Case cases[] = {{241, 240},   {243, 273},   {245, 272}, {1011, 319}, {1012, 319},
                          {1046, 1055}, {1054, 1055}, {1, 1},     {2000, 2000}};
    for (const Case& c : cases)
    {
        AssetFileWriter writer;
        writer.version = 16;
        writer.hasTypeTrees = true;
        writer.AddType(c.stored, &m_IntTree);
        writer.AddObject(1, 0, IntPayload(1));
        ASSERT_EQ(Open(writer), kAssetFileOk) << c.stored;
        EXPECT_EQ(File().GetTypeOfObject(1)->persistentTypeID, c.loaded) << c.stored;
        EXPECT_EQ(File().GetTypes().size(), c.stored == c.loaded ? 1u : 2u) << c.stored;
        EXPECT_EQ(GetLegacyReplacementType(FindTypeByPersistentIdOrUnregistered(c.stored))->persistentTypeID, c.loaded);
    }
    // A negative id other than -1 keeps no record.
    AssetFileWriter negative;
    negative.version = 17;
    negative.AddType(-7);
    negative.AddObject(1, 0);
    ASSERT_EQ(Open(negative), kAssetFileOk);
    EXPECT_EQ(File().GetTypeOfObject(1), nullptr);
}

TEST_F(AssetFileTest, BuiltinTerrainScriptBecomesTerrain)
{
    for (bool byGuid : {true, false})
    {
        AssetFileWriter writer;
        writer.AddType(114);
        writer.types[0].scriptTypeIndex = 0;
        writer.AddObject(1, 0);
        writer.scriptTypes = {{1, 12000}};
        AssetFileWriterExternal external;
        if (byGuid)
            external.guid.data[2] = 14;
        else
            external.path = "library/velto default resources";
        writer.externals.push_back(external);
        ASSERT_EQ(Open(writer), kAssetFileOk);
        EXPECT_EQ(File().GetTypeOfObject(1)->persistentTypeID, 218);

        writer.scriptTypes = {{1, 12001}};
        ASSERT_EQ(Open(writer), kAssetFileOk);
        EXPECT_EQ(File().GetTypeOfObject(1)->persistentTypeID, 114);
    }
}

TEST_F(AssetFileTest, OldStoredClassIdsResolveThroughTheObjectsClassId)
{
    // Before version 16 objects name their type entry by its stored id; an entry of id -1 takes the
    // object's class, and an object whose class differs from its entry's gets a variant entry.
    AssetFileWriter writer;
    writer.version = 15;
    writer.hasTypeTrees = true;
    writer.AddType(-1, &m_IntTree);
    writer.types[0].oldTypeHash.u.words[0] = 1;
    writer.AddType(kTestThingID, &m_IntTree);
    writer.types[1].oldTypeHash.u.words[0] = 2;
    writer.AddObject(1, 0, IntPayload(1)).classID = kTestThingID;
    writer.AddObject(2, 1, IntPayload(2)).classID = 3000;
    ASSERT_EQ(Open(writer), kAssetFileOk);
    ASSERT_EQ(File().GetTypes().size(), 3u);
    EXPECT_EQ(File().GetTypeOfObject(1), &TestThing::s_Type);
    EXPECT_EQ(File().GetTypes()[0].checkTypeTree, 0);
    const SerializedTypeEntry& variant = File().GetTypes()[File().GetObjects()[1].typeIndex];
    EXPECT_EQ(variant.typeRecord->persistentTypeID, 3000);
    EXPECT_EQ(variant.checkTypeTree, 0);
    EXPECT_EQ(variant.oldTypeHash.u.words[0], 2u);
    ASSERT_NE(variant.typeTree, nullptr);
    EXPECT_NE(variant.typeTree, File().GetTypes()[1].typeTree);
    EXPECT_TRUE(IsEqualTypeTree(variant.typeTree->Root(), m_IntTree.Root()));
}

TEST_F(AssetFileTest, OldMonoBehavioursTakeTheirScriptFromTheirData)
{
    TypeTree tree;
    tree.SetTypeName(tree.Root(), "MonoBehaviour");
    tree.SetName(tree.Root(), "Base");
    AddField(tree, 0, "PPtr<GameObject>", "m_GameObject", 8);
    AddField(tree, 1, "int", "m_FileID", 4);
    AddField(tree, 1, "int", "m_PathID", 4);
    AddField(tree, 0, "UInt8", "m_Enabled", 1, kTypeTreeAlignBytes);
    AddField(tree, 0, "PPtr<MonoScript>", "m_Script", 8);
    AddField(tree, 5, "int", "m_FileID", 4);
    AddField(tree, 5, "int", "m_PathID", 4);
    auto payload = [](int32_t fileID, int32_t pathID)
    {
        std::vector<uint8_t> bytes(20, 0);
        bytes[8] = 1;
        std::memcpy(bytes.data() + 12, &fileID, 4);
        std::memcpy(bytes.data() + 16, &pathID, 4);
        return bytes;
    };
    for (bool bigEndian : {false, true})
    {
        AssetFileWriter writer;
        writer.version = 10;
        writer.bigEndian = bigEndian;
        writer.AddType(114, &tree);
        writer.AddObject(1, 0, payload(1, -5));
        writer.AddObject(2, 0, payload(2, 9));
        writer.AddObject(3, 0, payload(1, -5));
        ASSERT_EQ(Open(writer), kAssetFileOk);
        ASSERT_EQ(File().GetScriptTypes().size(), 2u);
        EXPECT_EQ(File().GetScriptTypes()[0].localSerializedFileIndex, 1);
        EXPECT_EQ(File().GetScriptTypes()[0].localIdentifierInFile, -5);
        const TypeRecord* type = nullptr;
        FileReference script;
        MemoryLabel label;
        ASSERT_TRUE(File().GetObjectTypeAndScript(3, type, script, label));
        EXPECT_EQ(script.m_FileID, 1);
        EXPECT_EQ(script.m_PathID, -5);
        ASSERT_TRUE(File().GetObjectTypeAndScript(2, type, script, label));
        EXPECT_EQ(script.m_PathID, 9);
    }

    // The reference must lie inside the object: data cut before its last byte fails.
    AssetFileWriter writer;
    writer.version = 9;
    writer.AddType(114, &tree);
    writer.AddObject(1, 0, payload(1, 1)).byteSize = 19;
    CoreLogCapture log;
    EXPECT_EQ(Open(writer), kAssetFileInvalid);
    EXPECT_EQ(log.Count("Script extraction failure"), 1u);
    // So does a tree without m_Script.
    log.Clear();
    writer.objects[0].byteSize.reset();
    TypeTree noScript;
    BuildIntTree(noScript, "MonoBehaviour");
    writer.types[0].typeTree = &noScript;
    EXPECT_EQ(Open(writer), kAssetFileInvalid);
    EXPECT_EQ(log.Count("Script extraction failure"), 1u);
}

TEST_F(AssetFileTest, BadTablesMakeTheFileInvalid)
{
    struct Case
    {
        const char* what;
        void (*damage)(AssetFileWriter&);
    };
    const Case cases[] = {
        {"identifiers out of order", [](AssetFileWriter& w) { w.objects[1].localIdentifier = 1; }},
        {"identifier repeated", [](AssetFileWriter& w) { w.objects[2].localIdentifier = 2; }},
        {"object of no type entry", [](AssetFileWriter& w) { w.objects[0].typeRef = 1; }},
        {"negative type index", [](AssetFileWriter& w) { w.objects[0].typeRef = -1; }},
        {"object script index past the script types",
         [](AssetFileWriter& w)
         {
             w.version = 16;
             w.objects[0].scriptTypeIndex = 1;
         }},
        {"entry script index past the script types", [](AssetFileWriter& w) { w.types[0].scriptTypeIndex = 1; }},
        {"negative object count", [](AssetFileWriter& w) { w.objectCount = -1; }},
        {"type count beyond the bytes", [](AssetFileWriter& w) { w.typeCount = 0x10000000; }},
        {"object count beyond the bytes", [](AssetFileWriter& w) { w.objectCount = 0x7FFFFFFF; }},
        {"externals count beyond the bytes", [](AssetFileWriter& w) { w.externalsCount = 1000; }},
        {"script type count beyond the bytes", [](AssetFileWriter& w) { w.scriptTypeCount = 3; }},
        {"damaged flat tree",
         [](AssetFileWriter& w)
         {
             w.hasTypeTrees = true;
             w.types[0].typeTreeBytes = std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0};
         }},
    };
    for (const Case& c : cases)
    {
        AssetFileWriter writer = MakeWriter({1, 2, 3});
        writer.scriptTypes = {{0, 5}};
        ASSERT_EQ(Open(writer), kAssetFileOk);
        c.damage(writer);
        CoreLogCapture log;
        EXPECT_EQ(Open(writer), kAssetFileInvalid) << c.what;
        EXPECT_EQ(File().GetObjects().size(), 0u) << c.what;
    }
}

TEST_F(AssetFileTest, ObjectsOutOfIdentifierOrderAreRefusedWithTheirPath)
{
    struct Case
    {
        std::vector<int64_t> identifiers;
        const char* message;
    };
    const Case cases[] = {
        {{1, 3, 2}, "Local identifier 2 follows 3."},
        {{1, 2, 2}, "Local identifier 2 follows 2."},
        // Ordered as signed numbers: a negative identifier after a positive one is out of order.
        {{5, -7}, "Local identifier -7 follows 5."},
        {{1, INT64_MAX, INT64_MIN}, "Local identifier -9223372036854775808 follows 9223372036854775807."},
    };
    for (const Case& c : cases)
    {
        AssetFileWriter writer = MakeWriter({});
        for (int64_t id : c.identifiers)
            writer.AddObject(id, 0, IntPayload(0));
        CoreLogCapture log;
        EXPECT_EQ(Open(writer), kAssetFileInvalid) << c.message;
        EXPECT_EQ(File().GetObjects().size(), 0u) << c.message;
        const std::string expected =
            std::string("Invalid serialized file object order. File: \"MemoryStream\". ") + c.message;
        ASSERT_EQ(log.Lines().size(), 1u) << c.message;
        EXPECT_EQ(log.Lines()[0].text, expected);
        EXPECT_EQ(log.Lines()[0].mode, kLogModeError);
    }
}

TEST_F(AssetFileTest, EmptyFlatTreeKeepsNoStoredTree)
{
    AssetFileWriter writer = MakeWriter({1}, true);
    writer.types[0].typeTree = nullptr;
    ASSERT_EQ(Open(writer), kAssetFileOk);
    EXPECT_EQ(File().GetTypes()[0].typeTree, nullptr);
    EXPECT_EQ(File().GetTypeTreeOfObject(1), nullptr);
}

TEST_F(AssetFileTest, ExternalsStayInPlaceAsTheyGrow)
{
    AssetFileWriter writer = MakeWriter({1});
    for (int i = 0; i < 1023; ++i)
    {
        AssetFileWriterExternal external;
        external.path = "file" + std::to_string(i);
        writer.externals.push_back(external);
    }
    ASSERT_EQ(Open(writer), kAssetFileOk);
    ASSERT_EQ(File().GetExternalCount(), 1023u);
    const ExternalFileReference* first = &File().GetExternal(0);
    const ExternalFileReference* last = &File().GetExternal(1022);
    ExternalFileReference added;
    added.path = "added";
    added.type = 4;
    File().AddExternalReference(added);
    File().AddExternalReference(added);
    ASSERT_EQ(File().GetExternalCount(), 1025u);
    EXPECT_EQ(&File().GetExternal(0), first);
    EXPECT_EQ(&File().GetExternal(1022), last);
    EXPECT_EQ(File().GetExternal(1024).path, "added");
    EXPECT_EQ(File().GetExternal(1024).type, 4);
    EXPECT_NE(File().GetExternal(1024).path.c_str(), added.path.c_str());
    EXPECT_EQ(File().GetExternal(500).path, "file500");
}

TEST_F(AssetFileTest, FileInsideALargerSourceAndRereadWithNewOptions)
{
    AssetFileWriter writer = MakeWriter({1, 2});
    dynamic_array<uint8_t> inner = writer.Build();
    dynamic_array<uint8_t> outer(kLabelTempAlloc);
    outer.resize(100, 0xEE);
    for (uint8_t byte : inner)
        outer.push_back(byte);
    outer.resize(outer.size() + 50, 0xEE);
    uint32_t end = 100 + inner.size();
    ASSERT_EQ(OpenBytes(outer, 0, end, 100), kAssetFileOk);
    EXPECT_EQ(File().GetBaseOffset(), 100u);
    EXPECT_EQ(File().GetDataEnd(), end);
    EXPECT_EQ(File().GetObjects().size(), 2u);
    EXPECT_EQ(File().GetOptions(), kAssetFileOptionAlwaysSet);
    EXPECT_EQ(File().SetOptionsAndReread(kAssetFileOptionBuiltinResources), kAssetFileOk);
    EXPECT_EQ(File().GetOptions(), kAssetFileOptionBuiltinResources | kAssetFileOptionAlwaysSet);
    EXPECT_EQ(File().GetObjects().size(), 2u);
    // The given end cuts the file.
    EXPECT_EQ(OpenBytes(outer, 0, end - 1, 100), kAssetFileInvalid);
}

TEST_F(AssetFileTest, OpensAFileOnDisk)
{
    CreateVirtualFileSystem();
    CreateAsyncReadManager();
    ScratchDirectory scratch;
    std::string path = scratch.Join("level0");
    AssetFileWriter writer = MakeWriter({1, 2}, true);
    ASSERT_TRUE(writer.WriteToFile(path));
    AssetFile* file = VELTO_NEW(AssetFile, kLabelSerialization)(kLabelSerialization);
    ASSERT_NE(file, nullptr);
    ResourceImage* images[kResourceImageGroupCount] = {};
    images[0] = VELTO_NEW(ResourceImage, kLabelFile)("abc", 3);
    EXPECT_EQ(file->Init(path.c_str(), images, 7168, false, 0), kAssetFileOk);
    EXPECT_STREQ(file->GetSource()->GetPathName().c_str(), path.c_str());
    EXPECT_EQ(file->GetResourceImages()[0], images[0]);
    EXPECT_EQ(file->GetObjects().size(), 2u);
    file->AddRef();
    file->Release();
    EXPECT_EQ(file->GetRefCount(), 1);
    file->Release();

    AssetFile missing(kLabelSerialization);
    EXPECT_EQ(missing.Init(scratch.Join("none").c_str(), nullptr, 7168, false, 0), kAssetFileInvalid);
    DestroyAsyncReadManager();
    DestroyVirtualFileSystem();
}

TEST_F(AssetFileTest, HeaderWordsAreBigEndianInEveryFile)
{
    AssetFileWriter writer = MakeWriter({1});
    dynamic_array<uint8_t> bytes = writer.Build();
    ASSERT_EQ(OpenBytes(bytes), kAssetFileOk);
    // Version 17 written little-endian would read as a version far past the current one.
    dynamic_array<uint8_t> swapped = bytes;
    PutBigEndian(swapped, 8, 0x11000000u);
    EXPECT_EQ(OpenBytes(swapped), kAssetFileVersionTooNew);
}

TEST_F(AssetFileTest, LookupsFindEveryIdentifierAndNothingBetween)
{
    for (int count = 0; count <= 9; ++count)
    {
        AssetFileWriter writer = MakeWriter({});
        for (int i = 0; i < count; ++i)
            writer.AddObject(int64_t(i) * 2 - 4, 0, IntPayload(i));
        ASSERT_EQ(Open(writer), kAssetFileOk);
        for (int64_t id = -6; id <= count * 2 - 3; ++id)
        {
            bool present = id % 2 == 0 && id >= -4 && id <= count * 2 - 6;
            EXPECT_EQ(File().HasObject(id), present) << count << " objects, id " << id;
            if (present)
            {
                EXPECT_EQ(File().GetObjectByteStart(id), File().GetObjects()[(id + 4) / 2].byteStart);
            }
        }
    }
}

// Metadata is read into a buffer kept from earlier opens: each open parses its own bytes and no more,
// whether the buffer it gets was larger or smaller.
TEST_F(AssetFileTest, EachOpenParsesOnlyItsOwnMetadata)
{
    auto openWith = [&](int count)
    {
        AssetFileWriter writer = MakeWriter({});
        for (int i = 0; i < count; ++i)
            writer.AddObject(int64_t(i) * 5 + count, 0, IntPayload(i));
        return Open(writer);
    };
    for (int count : {2000, 3, 0, 2000, 5000, 1})
    {
        SCOPED_TRACE(count);
        ASSERT_EQ(openWith(count), kAssetFileOk);
        ASSERT_EQ(File().GetObjects().size(), uint32_t(count));
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(File().HasObject(int64_t(i) * 5 + count));
    }
}
