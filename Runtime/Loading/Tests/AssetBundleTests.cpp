#include "Runtime/Loading/AssetBundles/AssetBundle.h"
#include "Runtime/Loading/Tests/LoadingTestSupport.h"
#include "Runtime/Objects/GameObjects/ObjectDestruction.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"
#include "Runtime/Serialization/Transfer/ConvertingReader.h"
#include "Runtime/Serialization/Transfer/DirectReader.h"
#include "Runtime/Serialization/Transfer/ObjectMemoryStreams.h"
#include "Runtime/Serialization/Transfer/TypeTreeBuilder.h"
#include "Runtime/Serialization/TypeTrees/TypeTree.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace loadingtest;

namespace
{
struct Entry
{
    std::string name;
    InstanceID asset;
    int32_t preloadIndex = 0;
    int32_t preloadSize = 0;
};

class AssetBundleTest : public LoadingTest
{
protected:
    AssetBundle* MakeBundle(const std::vector<Entry>& entries, int32_t pathFlags = 3)
    {
        AssetBundle* bundle = Make<AssetBundle>();
        for (const Entry& entry : entries)
        {
            AssetInfo info;
            info.preloadIndex = entry.preloadIndex;
            info.preloadSize = entry.preloadSize;
            info.asset.SetInstanceID(entry.asset);
            bundle->m_Container.emplace(EngineString(entry.name.c_str()), info);
        }
        bundle->m_PathFlags = pathFlags;
        bundle->BuildLookupIndexes();
        return bundle;
    }

    static std::vector<std::string> NamesOf(AssetBundle::AssetRange range)
    {
        std::vector<std::string> names;
        for (const AssetBundle::AssetMap::value_type& entry : range)
            names.push_back(std::string(entry.first.c_str()) + "#" +
                            std::to_string(entry.second.asset.GetInstanceID()));
        return names;
    }

    static std::vector<InstanceID> Collect(const AssetBundle& bundle, InstanceID asset, bool& found)
    {
        dynamic_array<InstanceID> ids(kLabelTempAlloc);
        ids.push_back(-99);
        found = bundle.CollectPreloadData(asset, ids);
        return std::vector<InstanceID>(ids.begin(), ids.end());
    }

    static dynamic_array<uint8_t> Buffer(const std::vector<uint8_t>& bytes)
    {
        dynamic_array<uint8_t> buffer(kLabelTempAlloc);
        buffer.assign(bytes.data(), bytes.data() + bytes.size());
        return buffer;
    }

    // Reads the bytes laid out by the stored tree into the bundle with the converting reader.
    static void ReadConverting(AssetBundle& bundle, const TypeTree& stored, const std::vector<uint8_t>& bytes)
    {
        dynamic_array<uint8_t> buffer = Buffer(bytes);
        MemoryBlockSource source(&buffer);
        ConvertingReader reader;
        reader.Init(stored.Root(), 0, buffer.size(), 0, kLabelTempAlloc);
        reader.GetCache().Init(&source, 0, buffer.size());
        bundle.ReadSerializedConverting(reader);
        EXPECT_FALSE(reader.HasError());
    }
};

TEST_F(AssetBundleTest, TheClassFillsItsRowAndIsNeverDestroyedDirectly)
{
    EXPECT_EQ(AssetBundle::s_Type.persistentTypeID, 142);
    EXPECT_STREQ(AssetBundle::s_Type.base->name, "NamedObject");
    EXPECT_EQ(AssetBundle::s_Type.attributeCount, 1);
    AssetBundle* bundle = Make<AssetBundle>();
    EXPECT_TRUE(bundle->ClassFlagQuery());
    InstanceID id = bundle->GetInstanceID();
    CoreLogCapture capture;
    DestroyObjectImmediate(bundle);
    EXPECT_TRUE(IsLive(id));
    EXPECT_TRUE(capture.Contains("Destroying AssetBundle directly is not permitted."));
}

TEST_F(AssetBundleTest, NamesAreFoundByFullNameThenByTheShortNamesThePathFlagsBuild)
{
    const std::vector<Entry> cube = {{"assets/prefabs/cube.prefab", 5}};
    // A range names its entries as the map that answered keys them: short names from the indexes.
    const std::string found = "assets/prefabs/cube.prefab#5";
    const std::string shortName = "cube#5";
    const std::string fileName = "cube.prefab#5";
    struct Case
    {
        std::vector<Entry> entries;
        int32_t pathFlags;
        const char* query;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {cube, 3, "Assets\\Prefabs\\Cube.PREFAB", {found}},
        {cube, 3, "assets/prefabs/cube.prefab", {found}},
        {cube, 3, "cube", {shortName}},
        {cube, 3, "CUBE.prefab", {fileName}},
        {cube, 3, "prefabs/cube", {}},
        {cube, 1, "cube", {shortName}},
        {cube, 1, "cube.prefab", {}},
        {cube, 2, "cube", {}},
        {cube, 2, "cube.prefab", {fileName}},
        {cube, 0, "cube", {}},
        {cube, 0, "cube.prefab", {}},
        {cube, 3, "", {}},
        // A full-name match hides the short names.
        {{{"assets/prefabs/cube.prefab", 5}, {"cube", 6}}, 3, "cube", {"cube#6"}},
        // Short names keep container order; equal full names keep stored order.
        {{{"b/x.png", 7}, {"a/x.png", 8}}, 3, "x", {"x#8", "x#7"}},
        {{{"a", 3}, {"a", 1}, {"a", 2}}, 3, "a", {"a#3", "a#1", "a#2"}},
        {{{"archive.tar.gz", 4}, {"dir/.hidden", 9}}, 1, "archive.tar", {"archive.tar#4"}},
        // Stored names are never converted, so capitals can never be found.
        {{{"assets/Cube.prefab", 5}}, 3, "assets/Cube.prefab", {}},
        {{{"assets/Cube.prefab", 5}}, 3, "Cube", {}},
        {{{"assets/Cube.prefab", 5}}, 3, "cube", {}},
    };
    for (const Case& test : cases)
    {
        AssetBundle* bundle = MakeBundle(test.entries, test.pathFlags);
        EXPECT_EQ(NamesOf(bundle->FindAssetsByName(EngineString(test.query))), test.expected)
            << "query '" << test.query << "' with path flags " << test.pathFlags;
        EXPECT_EQ(bundle->Contains(EngineString(test.query)), !test.expected.empty()) << test.query;
    }
}

TEST_F(AssetBundleTest, AssetNamesAreDistinctWhileScenePathsRepeatAndOnlyStreamedBundlesHaveThem)
{
    AssetBundle* bundle = MakeBundle({{"b", 3}, {"a", 1}, {"a", 2}});
    std::vector<EngineString> names;
    std::vector<EngineString> paths;
    bundle->GetAllAssetNames(names);
    bundle->GetAllScenePaths(paths);
    EXPECT_EQ(names, (std::vector<EngineString>{"a", "b"}));
    EXPECT_TRUE(paths.empty());

    bundle->m_IsStreamedSceneAssetBundle = true;
    names.clear();
    bundle->GetAllAssetNames(names);
    bundle->GetAllScenePaths(paths);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(paths, (std::vector<EngineString>{"a", "a", "b"}));
    EXPECT_EQ(NamesOf(bundle->GetAllAssets()), (std::vector<std::string>{"a#1", "a#2", "b#3"}));
}

TEST_F(AssetBundleTest, PreloadDataIsTheSliceOfTheAssetsFirstEntryInNameOrder)
{
    AssetBundle* bundle = MakeBundle({{"b", 7, 2, 2}, {"a", 7, 0, 1}, {"c", 8, 3, 0}, {"d", 0}});
    for (InstanceID id : {10, 11, 12, 13})
        bundle->m_PreloadTable.push_back(PPtr<Object>::FromInstanceID(id));
    bundle->m_MainAsset.asset.SetInstanceID(20);
    bundle->m_MainAsset.preloadSize = 4;
    bundle->BuildLookupIndexes();

    bool found = false;
    EXPECT_EQ(Collect(*bundle, 7, found), (std::vector<InstanceID>{-99, 10}));
    EXPECT_TRUE(found);
    EXPECT_EQ(Collect(*bundle, 8, found), (std::vector<InstanceID>{-99}));
    EXPECT_TRUE(found);
    // An entry without an asset is named but has no id; the main asset alone is unknown here.
    for (InstanceID foreign : {0, 20, 99})
    {
        EXPECT_EQ(Collect(*bundle, foreign, found), (std::vector<InstanceID>{-99}));
        EXPECT_FALSE(found) << foreign;
        EXPECT_EQ(bundle->FindStoredType(foreign), nullptr);
    }
    EXPECT_EQ(NamesOf(bundle->FindAssetsByName("d")), (std::vector<std::string>{"d#0"}));
}

TEST_F(AssetBundleTest, WritingAndReadingBackGivesTheSameFieldsAndIndexes)
{
    AssetBundle* bundle = MakeBundle({{"a/x.png", 5, 0, 2}}, 1);
    bundle->SetName("bundle");
    bundle->m_PreloadTable.push_back(PPtr<Object>::FromInstanceID(5));
    bundle->m_PreloadTable.push_back(PPtr<Object>::FromInstanceID(6));
    bundle->m_MainAsset = {1, 1, PPtr<Object>::FromInstanceID(6)};
    bundle->m_RuntimeCompatibility = 7;
    bundle->m_AssetBundleName.Assign("bn");
    bundle->m_Dependencies.resize(2);
    bundle->m_Dependencies[0].Assign("d1");
    bundle->m_Dependencies[1].Assign("dep2");
    bundle->m_IsStreamedSceneAssetBundle = true;

    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*bundle, buffer, 0));
    // References travel as raw instance ids here: the id, then 8 unused bytes.
    StoredBytes expected;
    expected.String("bundle").Int(2).Int(5).Long(0).Int(6).Long(0);
    expected.Int(1).String("a/x.png").Int(0).Int(2).Int(5).Long(0);
    expected.Int(1).Int(1).Int(6).Long(0).Int(7).String("bn").Int(2).String("d1").String("dep2");
    // The bool is one byte and three of padding, then the path flags.
    expected.bytes.insert(expected.bytes.end(), {1, 0, 0, 0});
    expected.Int(1);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.end()), expected.bytes);

    AssetBundle* copy = Make<AssetBundle>();
    ASSERT_TRUE(ReadObjectFromMemory(*copy, buffer, 0));
    EXPECT_STREQ(copy->GetName(), "bundle");
    ASSERT_EQ(copy->m_PreloadTable.size(), 2u);
    EXPECT_EQ(copy->m_PreloadTable[1].GetInstanceID(), 6);
    EXPECT_EQ(NamesOf(copy->GetAllAssets()), (std::vector<std::string>{"a/x.png#5"}));
    EXPECT_EQ(copy->m_MainAsset.preloadIndex, 1);
    EXPECT_EQ(copy->m_MainAsset.preloadSize, 1);
    EXPECT_EQ(copy->m_MainAsset.asset.GetInstanceID(), 6);
    EXPECT_EQ(copy->m_RuntimeCompatibility, 7u);
    EXPECT_STREQ(copy->m_AssetBundleName.c_str(), "bn");
    ASSERT_EQ(copy->m_Dependencies.size(), 2u);
    EXPECT_STREQ(copy->m_Dependencies[1].c_str(), "dep2");
    EXPECT_TRUE(copy->m_IsStreamedSceneAssetBundle);
    EXPECT_EQ(copy->m_PathFlags, 1);
    // The indexes follow the read path flags: the name without extension only.
    EXPECT_EQ(NamesOf(copy->FindAssetsByName("x")), (std::vector<std::string>{"x#5"}));
    EXPECT_TRUE(NamesOf(copy->FindAssetsByName("x.png")).empty());
    bool found = false;
    EXPECT_EQ(Collect(*copy, 5, found), (std::vector<InstanceID>{-99, 5, 6}));

    dynamic_array<uint8_t> again(kLabelTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*copy, again, 0));
    EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.end()), expected.bytes);
}

TEST_F(AssetBundleTest, TheSwappingReaderReversesNumbersButNotNamesOrTheBool)
{
    StoredBytes bytes;
    bytes.swapped = true;
    bytes.String("swapped").Int(1).Int(40).Long(0).Int(1).String("Ab/c.x").Int(0).Int(1).Int(41).Long(0);
    bytes.Int(0).Int(1).Int(41).Long(0).Int(0x01020304).String("name").Int(1).String("dep");
    bytes.bytes.insert(bytes.bytes.end(), {1, 0, 0, 0});
    bytes.Int(2);
    dynamic_array<uint8_t> buffer = Buffer(bytes.bytes);
    MemoryBlockSource source(&buffer);
    SwappingDirectReader reader(kSerializeSwapByteOrder);
    reader.Init(&source, 0, buffer.size());
    AssetBundle* bundle = Make<AssetBundle>();
    bundle->ReadSerializedSwapped(reader);
    EXPECT_FALSE(reader.HasError());
    EXPECT_STREQ(bundle->GetName(), "swapped");
    EXPECT_EQ(NamesOf(bundle->GetAllAssets()), (std::vector<std::string>{"Ab/c.x#41"}));
    EXPECT_EQ(bundle->m_RuntimeCompatibility, 0x01020304u);
    EXPECT_STREQ(bundle->m_AssetBundleName.c_str(), "name");
    ASSERT_EQ(bundle->m_Dependencies.size(), 1u);
    EXPECT_STREQ(bundle->m_Dependencies[0].c_str(), "dep");
    EXPECT_TRUE(bundle->m_IsStreamedSceneAssetBundle);
    EXPECT_EQ(bundle->m_PathFlags, 2);
    EXPECT_EQ(NamesOf(bundle->FindAssetsByName("c.x")), (std::vector<std::string>{"c.x#41"}));
    bool found = false;
    EXPECT_EQ(Collect(*bundle, 41, found), (std::vector<InstanceID>{-99, 40}));
}

TEST_F(AssetBundleTest, TheTypeTreeIsVersionThreeWithTheStoredFieldsInOrder)
{
    AssetBundle* bundle = Make<AssetBundle>();
    TypeTree tree;
    GenerateTypeTree(*bundle, tree);
    struct Row
    {
        int level;
        const char* name;
        const char* type;
        int32_t byteSize;
        uint32_t metaFlag;
        bool aligned;
    };
    // clang-format off
    const Row expected[] = {
        {0, "Base", "AssetBundle", -1, 0, false},
        {1, "m_Name", "string", -1, 1, false}, {2, "Array", "Array", -1, 1, true}, {3, "size", "int", 4, 1, false},
        {3, "data", "char", 1, 1, false},
        {1, "m_PreloadTable", "vector", -1, 0, false}, {2, "Array", "Array", -1, 0, true},
        {3, "size", "int", 4, 0, false}, {3, "data", "PPtr<Object>", 12, 0, false},
        {4, "m_FileID", "int", 4, 1, false}, {4, "m_PathID", "SInt64", 8, 1, false},
        {1, "m_Container", "map", -1, 0, false}, {2, "Array", "Array", -1, 0, false},
        {3, "size", "int", 4, 0, false}, {3, "data", "pair", -1, 0, false},
        {4, "first", "string", -1, 0, false}, {5, "Array", "Array", -1, 1, true}, {6, "size", "int", 4, 1, false},
        {6, "data", "char", 1, 1, false},
        {4, "second", "AssetInfo", 20, 0, false}, {5, "preloadIndex", "int", 4, 0, false},
        {5, "preloadSize", "int", 4, 0, false}, {5, "asset", "PPtr<Object>", 12, 0, false},
        {6, "m_FileID", "int", 4, 1, false}, {6, "m_PathID", "SInt64", 8, 1, false},
        {1, "m_MainAsset", "AssetInfo", 20, 0, false}, {2, "preloadIndex", "int", 4, 0, false},
        {2, "preloadSize", "int", 4, 0, false}, {2, "asset", "PPtr<Object>", 12, 0, false},
        {3, "m_FileID", "int", 4, 1, false}, {3, "m_PathID", "SInt64", 8, 1, false},
        {1, "m_RuntimeCompatibility", "unsigned int", 4, 0, false},
        {1, "m_AssetBundleName", "string", -1, 0, false}, {2, "Array", "Array", -1, 1, true},
        {3, "size", "int", 4, 1, false}, {3, "data", "char", 1, 1, false},
        {1, "m_Dependencies", "vector", -1, 0, false}, {2, "Array", "Array", -1, 0, true},
        {3, "size", "int", 4, 0, false}, {3, "data", "string", -1, 0, false},
        {4, "Array", "Array", -1, 1, true}, {5, "size", "int", 4, 1, false}, {5, "data", "char", 1, 1, false},
        {1, "m_IsStreamedSceneAssetBundle", "bool", 1, 0, true},
        {1, "m_PathFlags", "int", 4, 0, false},
    };
    // clang-format on
    ASSERT_EQ(tree.Nodes().size(), std::size(expected));
    for (uint32_t i = 0; i < tree.Nodes().size(); ++i)
    {
        TypeTreeIterator node(&tree, i);
        const TypeTreeNode& stored = node.GetNode();
        const Row& row = expected[i];
        SCOPED_TRACE(testing::Message() << "node " << i << " " << row.name);
        EXPECT_EQ(stored.level, row.level);
        EXPECT_STREQ(node.Name(), row.name);
        EXPECT_STREQ(node.TypeName(), row.type);
        EXPECT_EQ(stored.byteSize, row.byteSize);
        EXPECT_EQ(stored.metaFlag & ~uint32_t(kTypeTreeAlignBytes | kTypeTreeAnyChildAligns), row.metaFlag);
        EXPECT_EQ((stored.metaFlag & kTypeTreeAlignBytes) != 0, row.aligned);
        EXPECT_EQ(stored.version, i == 0 ? 3 : 1);
    }
}

// The layout of stored version 1: a map of names to plain references and a plain main reference.
struct Version1Pair
{
    EngineString first;
    PPtr<Object> second;
    static const char* GetSerializedTypeName() { return "pair"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

void BuildVersion1Tree(TypeTree& tree)
{
    TypeTreeBuilder builder(tree, 0, nullptr, 0);
    builder.BeginField("Base", "AssetBundle", nullptr, 0);
    builder.SetVersion(1);
    EngineString name;
    builder.Transfer(name, "m_Name", 1);
    builder.BeginField("m_Container", "map", nullptr, 0);
    builder.BeginArray("Array", "Array", nullptr, 0);
    Version1Pair pair;
    builder.Transfer(pair, "data");
    builder.EndArray();
    builder.EndField();
    PPtr<Object> main;
    builder.Transfer(main, "m_MainAsset");
    builder.EndField();
}

TEST_F(AssetBundleTest, StoredVersionOneGetsEmptySlicesAndTheDefaultsOfTheFieldsItLacks)
{
    TypeTree stored;
    BuildVersion1Tree(stored);
    StoredBytes bytes;
    bytes.String("old").Int(3).String("b").Int(31).Long(0).String("a").Int(32).Long(0).String("a").Int(33).Long(0);
    bytes.Int(34).Long(0);

    AssetBundle* bundle = MakeBundle({{"gone", 1, 0, 1}}, 0);
    bundle->m_PreloadTable.push_back(PPtr<Object>::FromInstanceID(42));
    bundle->m_RuntimeCompatibility = 5;
    ReadConverting(*bundle, stored, bytes.bytes);

    EXPECT_STREQ(bundle->GetName(), "old");
    EXPECT_EQ(NamesOf(bundle->GetAllAssets()), (std::vector<std::string>{"a#32", "a#33", "b#31"}));
    for (const AssetBundle::AssetMap::value_type& entry : bundle->GetAllAssets())
        EXPECT_EQ(std::make_pair(entry.second.preloadIndex, entry.second.preloadSize), std::make_pair(0, 0));
    EXPECT_EQ(bundle->m_MainAsset.asset.GetInstanceID(), 34);
    EXPECT_EQ(bundle->m_MainAsset.preloadSize, 0);
    EXPECT_EQ(bundle->m_RuntimeCompatibility, 0u);
    EXPECT_EQ(bundle->m_PathFlags, 3);
    ASSERT_EQ(bundle->m_PreloadTable.size(), 1u);
    EXPECT_EQ(bundle->m_PreloadTable[0].GetInstanceID(), 42);
    // The indexes were built from the converted container.
    EXPECT_EQ(NamesOf(bundle->FindAssetsByName("B")), (std::vector<std::string>{"b#31"}));
    bool found = false;
    EXPECT_EQ(Collect(*bundle, 33, found), (std::vector<InstanceID>{-99}));
    EXPECT_TRUE(found);
}

TEST_F(AssetBundleTest, StoredVersionTwoLeavesTheCompatibilityMarkZeroWhileANewObjectHasOne)
{
    AssetBundle* source = MakeBundle({{"a", 5}}, 2);
    EXPECT_EQ(source->m_RuntimeCompatibility, 1u);
    source->m_RuntimeCompatibility = 9;
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, buffer, 0));
    TypeTree stored;
    GenerateTypeTree(*source, stored);

    struct Case
    {
        uint16_t version;
        uint32_t compatibility;
    };
    for (Case test : {Case{2, 0}, Case{3, 9}})
    {
        stored.Node(stored.Root()).version = test.version;
        AssetBundle* bundle = Make<AssetBundle>();
        ReadConverting(*bundle, stored, std::vector<uint8_t>(buffer.begin(), buffer.end()));
        EXPECT_EQ(bundle->m_RuntimeCompatibility, test.compatibility) << "version " << test.version;
        EXPECT_EQ(bundle->m_PathFlags, 2);
        EXPECT_EQ(NamesOf(bundle->FindAssetsByName("a")), (std::vector<std::string>{"a#5"}));
    }
}

TEST_F(AssetBundleTest, SlicesOutsideThePreloadTableAreEmptiedWithOneErrorNamingTheBundle)
{
    // Table of two; entries {-1, 1}, {1, 5} and {2, 0} (empty, at the end: fits); main {3, 0}.
    StoredBytes bytes;
    bytes.String("obj").Int(2).Int(10).Long(0).Int(11).Long(0);
    bytes.Int(3).String("a").Int(-1).Int(1).Int(5).Long(0).String("b").Int(1).Int(5).Int(6).Long(0);
    bytes.String("c").Int(2).Int(0).Int(7).Long(0);
    bytes.Int(3).Int(0).Int(8).Long(0).Int(1).String("broken").Int(0).Int(0).Int(3);
    CoreLogCapture capture;
    AssetBundle* bundle = Make<AssetBundle>();
    ASSERT_TRUE(ReadObjectFromMemory(*bundle, Buffer(bytes.bytes), 0));

    EXPECT_EQ(capture.Count("'broken'"), 1u);
    for (const AssetBundle::AssetMap::value_type& entry : bundle->GetAllAssets())
    {
        const AssetInfo& info = entry.second;
        EXPECT_TRUE(info.preloadIndex >= 0 && info.preloadSize >= 0 && info.preloadIndex + info.preloadSize <= 2)
            << entry.first.c_str();
    }
    EXPECT_EQ(bundle->GetAllAssets().first->second.preloadSize, 0);
    EXPECT_EQ(bundle->m_MainAsset.preloadIndex, 0);
    bool found = false;
    for (InstanceID asset : {5, 6, 7})
    {
        EXPECT_EQ(Collect(*bundle, asset, found), (std::vector<InstanceID>{-99})) << asset;
        EXPECT_TRUE(found);
    }
}

TEST_F(AssetBundleTest, ACountTheBytesCannotHoldIsRefusedAndLeavesTheContainerEmpty)
{
    StoredBytes bytes;
    bytes.String("").Int(0).Int(0x10000000).String("a").Int(0).Int(0).Int(5).Long(0);
    CoreLogCapture capture;
    AssetBundle* bundle = MakeBundle({{"old", 1}});
    EXPECT_FALSE(ReadObjectFromMemory(*bundle, Buffer(bytes.bytes), 0));
    EXPECT_TRUE(bundle->GetAllAssets().empty());
    EXPECT_TRUE(bundle->FindAssetsByName("old").empty());
    EXPECT_FALSE(capture.Lines().empty());
}

TEST_F(AssetBundleTest, StoredTypesComeFromTheObjectTablesOfLoadedFiles)
{
    AssetFileWriter writer;
    writer.AddObject(2, writer.AddType(kTestAssetTypeID), StoredBytes().Int(1).bytes);
    writer.AddObject(3, writer.AddType(kTexture2DTypeID), StoredBytes().Int(1).bytes);
    EngineString path = Write("bundlefile", writer);
    ASSERT_NE(store->OpenFile(path), nullptr);
    InstanceID asset = IDOf(path, 2);
    InstanceID texture = IDOf(path, 3);
    InstanceID missing = IDOf(path, 4);

    AssetBundle* bundle = MakeBundle({{"a", asset}, {"b", texture}, {"c", missing}, {"d", -50}});
    EXPECT_EQ(bundle->FindStoredType(asset), &TestAsset::s_Type);
    EXPECT_EQ(bundle->FindStoredType(texture), &TestTexture::s_Type);
    EXPECT_EQ(bundle->FindStoredType(missing), nullptr);
    EXPECT_EQ(bundle->FindStoredType(-50), nullptr);
}
} // namespace
