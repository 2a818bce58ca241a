#include "Runtime/Loading/ResourceManager.h"
#include "Runtime/Loading/Tests/LoadingTestSupport.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"
#include "Runtime/Serialization/Transfer/ConvertingReader.h"
#include "Runtime/Serialization/Transfer/DirectReader.h"
#include "Runtime/Serialization/Transfer/ObjectMemoryStreams.h"
#include "Runtime/Serialization/TypeTrees/TypeTree.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace loadingtest;

namespace
{
constexpr int64_t kManagerLocalID = 100;

struct StoredEntry
{
    std::string key;
    int64_t localID;
};
struct StoredDependency
{
    int64_t object;
    std::vector<int64_t> dependencies;
};

class ResourceManagerTest : public LoadingTest
{
protected:
    // A file with the manager at local id 100 and TestAssets (or the given types) at 1..count.
    ResourceManager* LoadManager(const std::vector<StoredEntry>& entries,
                                 const std::vector<StoredDependency>& dependencies, const std::vector<int32_t>& types)
    {
        StoredBytes stored;
        stored.Int(int32_t(entries.size()));
        for (const StoredEntry& entry : entries)
            stored.String(entry.key).Local(entry.localID);
        stored.Int(int32_t(dependencies.size()));
        for (const StoredDependency& dependency : dependencies)
        {
            stored.Local(dependency.object).Int(int32_t(dependency.dependencies.size()));
            for (int64_t local : dependency.dependencies)
                stored.Local(local);
        }
        AssetFileWriter writer;
        for (uint32_t i = 0; i < types.size(); ++i)
            writer.AddObject(i + 1, writer.AddType(types[i]), StoredBytes().Int(int32_t(i)).bytes);
        writer.AddObject(kManagerLocalID, writer.AddType(kResourceManagerTypeID), stored.bytes);
        path = Write("resources.assets", writer);
        Object* object = store->LoadObject(IDOf(path, kManagerLocalID));
        EXPECT_NE(object, nullptr);
        return dynamic_cast<ResourceManager*>(object);
    }
    InstanceID ID(int64_t local) { return IDOf(path, local); }
    std::vector<InstanceID> IDs(ResourceManager::Range range)
    {
        std::vector<InstanceID> ids;
        for (const ResourceContainerEntry& entry : range)
            ids.push_back(entry.second.GetInstanceID());
        return ids;
    }
    std::vector<InstanceID> ReadOrder()
    {
        std::vector<InstanceID> ids;
        for (const ReadRecord& read : Reads())
            ids.push_back(read.id);
        return ids;
    }
    static dynamic_array<uint8_t> Buffer(const std::vector<uint8_t>& bytes)
    {
        dynamic_array<uint8_t> buffer(kLabelTempAlloc);
        buffer.assign(bytes.data(), bytes.data() + bytes.size());
        return buffer;
    }
    // The in-memory form (references hold instance ids) of a manager without entries and with
    // dependency entries for the given ids, in that order.
    static StoredBytes MemoryForm(const std::vector<InstanceID>& objects, bool swapped)
    {
        StoredBytes stored;
        stored.swapped = swapped;
        stored.Int(0).Int(int32_t(objects.size()));
        for (InstanceID id : objects)
            stored.Int(id).Long(0).Int(1).Int(id + 1).Long(0);
        return stored;
    }
    static std::vector<InstanceID> DependencyOrder(const ResourceManager& manager)
    {
        std::vector<InstanceID> ids;
        for (const ResourceManager_Dependency& entry : manager.GetDependentAssets())
            ids.push_back(entry.m_Object.GetInstanceID());
        return ids;
    }

    EngineString path;
};

TEST_F(ResourceManagerTest, LookupsLowerTheQueryButNeverTheStoredKeys)
{
    ResourceManager* manager = LoadManager({{"textures", 4}, {"textures/a", 1}, {"Textures/B", 3}, {"textures/a", 2}},
                                           {}, std::vector<int32_t>(4, kTestAssetTypeID));
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(IDs(manager->FindResourcesByPath(EngineString("TEXTURES/A"))), (std::vector<InstanceID>{ID(1), ID(2)}));
    EXPECT_EQ(IDs(manager->FindResourcesByPath(EngineString("textures"))), (std::vector<InstanceID>{ID(4)}));
    EXPECT_TRUE(manager->FindResourcesByPath(EngineString("Textures/B")).empty());
    EXPECT_TRUE(manager->FindResourcesByPath(EngineString("textures/b")).empty());
    EXPECT_TRUE(manager->FindResourcesByPath(EngineString("missing")).empty());
    // Byte order: capitals first, a key before its continuations, equal keys in read order.
    EXPECT_EQ(IDs(manager->GetAllResources()), (std::vector<InstanceID>{ID(3), ID(4), ID(1), ID(2)}));
    // The query text is not changed.
    EngineString query("TEXTURES");
    manager->FindResourcesByPath(query);
    EXPECT_STREQ(query.c_str(), "TEXTURES");
}

TEST_F(ResourceManagerTest, AFolderKeepsItsOwnKeyAndTheKeysBelowIt)
{
    struct Case
    {
        const char* key;
        const char* folder;
        bool inFolder;
    };
    const Case cases[] = {
        {"textures", "textures", true},    {"textures/a", "textures", true}, {"texturesx", "textures", false},
        {"textures/a", "textures/", true}, {"textures", "textures/", false}, {"anything", "", true},
        {"Textures/A", "textures", true},  {"tex", "textures", false},       {"sounds/a", "textures", false},
    };
    for (const Case& test : cases)
        EXPECT_EQ(IsResourcePathInFolder(EngineString(test.key), EngineString(test.folder)), test.inFolder)
            << test.key << " in " << test.folder;
}

TEST_F(ResourceManagerTest, PreloadingLoadsTheScriptsInAFirstPassAndTheRestInASecond)
{
    // Asset 1 needs the texture 3 before the script 2.
    ResourceManager* manager =
        LoadManager({{"a", 1}}, {{1, {3, 2}}}, {kTestAssetTypeID, kMonoScriptTypeID, kTexture2DTypeID});
    ASSERT_NE(manager, nullptr);
    Reads().clear();
    manager->PreloadDependencies(ID(1));
    EXPECT_EQ(ReadOrder(), (std::vector<InstanceID>{ID(2), ID(3)}));
    EXPECT_FALSE(IsLive(ID(1)));

    // An asset without dependencies loads nothing.
    Reads().clear();
    manager->PreloadDependencies(ID(3));
    EXPECT_TRUE(Reads().empty());
}

TEST_F(ResourceManagerTest, ADependencyCycleEndsAndAnUnloadableDependencyIsPassedOver)
{
    ResourceManager* manager = LoadManager({{"a", 1}}, {{1, {2, 50}}, {2, {1}}}, {kTestAssetTypeID, kTestAssetTypeID});
    ASSERT_NE(manager, nullptr);
    manager->PreloadDependencies(ID(1));
    EXPECT_TRUE(IsLive(ID(2)));

    dynamic_array<InstanceID> ids(kLabelTempAlloc);
    manager->CollectDependencies(ID(1), ids);
    EXPECT_EQ(std::vector<InstanceID>(ids.begin(), ids.end()), (std::vector<InstanceID>{ID(1), ID(2), ID(50)}));
}

TEST_F(ResourceManagerTest, CollectingGivesTheAssetThenDepthFirstEachOnce)
{
    // A needs B and C, B needs C and D.
    ResourceManager* manager =
        LoadManager({{"a", 1}}, {{1, {2, 3}}, {2, {3, 4}}}, std::vector<int32_t>(4, kTestAssetTypeID));
    ASSERT_NE(manager, nullptr);
    dynamic_array<InstanceID> ids(kLabelTempAlloc);
    manager->CollectDependencies(ID(1), ids);
    EXPECT_EQ(std::vector<InstanceID>(ids.begin(), ids.end()), (std::vector<InstanceID>{ID(1), ID(2), ID(3), ID(4)}));
    // Ids already in the list are not added again.
    manager->CollectDependencies(ID(2), ids);
    EXPECT_EQ(ids.size(), 4u);
}

TEST_F(ResourceManagerTest, EveryReaderLeavesTheDependencyEntriesSorted)
{
    const std::vector<InstanceID> stored = {40, -8, 20};
    const std::vector<InstanceID> sorted = {-8, 20, 40};

    ResourceManager* direct = Make<ResourceManager>();
    ASSERT_TRUE(ReadObjectFromMemory(*direct, Buffer(MemoryForm(stored, false).bytes), 0));
    EXPECT_EQ(DependencyOrder(*direct), sorted);

    dynamic_array<uint8_t> swappedBuffer = Buffer(MemoryForm(stored, true).bytes);
    MemoryBlockSource swappedSource(&swappedBuffer);
    SwappingDirectReader swapping(kSerializeSwapByteOrder);
    swapping.Init(&swappedSource, 0, swappedBuffer.size());
    ResourceManager* swapped = Make<ResourceManager>();
    swapped->ReadSerializedSwapped(swapping);
    EXPECT_FALSE(swapping.HasError());
    EXPECT_EQ(DependencyOrder(*swapped), sorted);

    TypeTree tree;
    GenerateTypeTree(*direct, tree);
    dynamic_array<uint8_t> convertedBuffer = Buffer(MemoryForm(stored, false).bytes);
    MemoryBlockSource convertedSource(&convertedBuffer);
    ConvertingReader converting;
    converting.Init(tree.Root(), 0, convertedBuffer.size(), 0, kLabelTempAlloc);
    converting.GetCache().Init(&convertedSource, 0, convertedBuffer.size());
    ResourceManager* converted = Make<ResourceManager>();
    converted->ReadSerializedConverting(converting);
    EXPECT_FALSE(converting.HasError());
    EXPECT_EQ(DependencyOrder(*converted), sorted);
    ASSERT_EQ(converted->GetDependentAssets().size(), 3u);
    EXPECT_EQ(converted->GetDependentAssets()[0].m_Dependencies.size(), 1u);
    EXPECT_EQ(converted->GetDependentAssets()[0].m_Dependencies[0].GetInstanceID(), -7);
}

TEST_F(ResourceManagerTest, ADamagedCountIsRefusedAndLeavesTheContainerEmpty)
{
    CoreLogCapture capture;
    StoredBytes stored;
    stored.Int(0x10000000).String("a").Int(5).Long(0);
    ResourceManager* manager = Make<ResourceManager>();
    manager->AddResource(EngineString("before"), 3);
    EXPECT_FALSE(ReadObjectFromMemory(*manager, Buffer(stored.bytes), 0));
    EXPECT_TRUE(manager->GetAllResources().empty());
    EXPECT_FALSE(capture.Lines().empty());
}

TEST_F(ResourceManagerTest, TheTypeTreeDescribesTheContainerAsAMapOfPairs)
{
    ResourceManager* manager = Make<ResourceManager>();
    TypeTree tree;
    GenerateTypeTree(*manager, tree);
    std::vector<std::pair<std::string, std::string>> nodes;
    for (uint32_t i = 0; i < tree.Nodes().size(); ++i)
    {
        TypeTreeIterator node(&tree, i);
        nodes.emplace_back(node.Name(), node.TypeName());
    }
    std::vector<std::pair<std::string, std::string>> expected = {
        {"Base", "ResourceManager"},
        {"m_Container", "map"},
        {"Array", "Array"},
        {"size", "int"},
        {"data", "pair"},
        {"first", "string"},
        {"Array", "Array"},
        {"size", "int"},
        {"data", "char"},
        {"second", "PPtr<Object>"},
        {"m_FileID", "int"},
        {"m_PathID", "SInt64"},
        {"m_DependentAssets", "vector"},
        {"Array", "Array"},
        {"size", "int"},
        {"data", "ResourceManager_Dependency"},
        {"m_Object", "PPtr<Object>"},
        {"m_FileID", "int"},
        {"m_PathID", "SInt64"},
        {"m_Dependencies", "vector"},
        {"Array", "Array"},
        {"size", "int"},
        {"data", "PPtr<Object>"},
        {"m_FileID", "int"},
        {"m_PathID", "SInt64"},
    };
    EXPECT_EQ(nodes, expected);
}
} // namespace
