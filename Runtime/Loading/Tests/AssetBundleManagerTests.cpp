#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Files/Archive/ArchiveReader.h"
#include "Runtime/Loading/AssetBundles/AssetBundleManager.h"
#include "Runtime/Loading/Tests/LoadingTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"
#include "Tools/ArchiveFileWriter/ArchiveFileWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace loadingtest;

namespace
{
using SceneFound = std::pair<const AssetBundle*, std::string>;
SceneFound Found(const AssetBundle* bundle, const char* path)
{
    return {bundle, path};
}

class FakeRequest : public IAssetLoadRequest
{
public:
    FakeRequest(bool done, std::vector<InstanceID> objects) : m_Done(done), m_Objects(std::move(objects)) {}
    bool IsRequestDone() const override { return m_Done; }
    void AppendHeldObjects(dynamic_array<InstanceID>& ids) const override
    {
        for (InstanceID id : m_Objects)
            ids.push_back(id);
    }

private:
    bool m_Done;
    std::vector<InstanceID> m_Objects;
};

class AssetBundleManagerTest : public BundleRegistryTest
{
protected:
    AssetBundle* Streamed(const char* objectName, const std::vector<std::string>& scenes)
    {
        AssetBundle* bundle = Make<AssetBundle>();
        bundle->SetName(objectName);
        bundle->m_IsStreamedSceneAssetBundle = true;
        for (const std::string& scene : scenes)
            bundle->m_Container.emplace(EngineString(scene.c_str()), AssetInfo());
        bundle->BuildLookupIndexes();
        return bundle;
    }
    AssetBundle* Named(const char* bundleName)
    {
        AssetBundle* bundle = Make<AssetBundle>();
        bundle->SetName(bundleName);
        bundle->m_AssetBundleName.Assign(bundleName);
        return bundle;
    }

    // The bundle and path FindSceneBundle gives for the text, under the lock; "-" when none.
    SceneFound Find(const char* scene)
    {
        AssetBundle* bundle = nullptr;
        EngineString path("-");
        ReadLockScope hold(manager->GetLock());
        manager->FindSceneBundle(scene, bundle, path);
        return {bundle, path.c_str()};
    }

    std::vector<std::string> LoadedNames()
    {
        AssetBundleManager::BundleList list;
        manager->GetLoadedAssetBundles(list);
        std::vector<std::string> names;
        for (const AssetBundleManager::BundleEntry& entry : list)
            names.push_back(std::string(entry.first.c_str()) + "=" + entry.second->GetName());
        return names;
    }

    // An opened archive whose directory lists the files, first file first.
    ArchiveReader* OpenArchive(const std::vector<std::string>& files)
    {
        ArchiveFileSpec spec;
        ArchiveWriterBlock block;
        block.data.assign(8 * files.size(), 7);
        spec.blocks = {block};
        std::vector<std::pair<std::string, uint64_t>> sizes;
        for (const std::string& file : files)
            sizes.emplace_back(file, 8);
        spec.nodes = LayOutNodes(sizes);
        ByteVector bytes = WriteArchiveFile(spec);
        std::string path = scratch.Join("bundle" + std::to_string(++m_Archives));
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        ArchiveReader* reader = VELTO_NEW(ArchiveReader, kLabelFile)(kLabelFile);
        EXPECT_EQ(reader->Open(path.c_str(), 0), 0);
        reader->CloseFile();
        return reader;
    }

private:
    int m_Archives = 0;
};

TEST_F(AssetBundleManagerTest, AScenePathRegisteredTwiceWarnsAndStaysWithTheFirstBundle)
{
    AssetBundle* first = Streamed("first", {"Assets/Levels/A.velto"});
    AssetBundle* second = Streamed("second", {"Assets/Levels/A.velto", "Assets/Levels/B.velto"});
    manager->RegisterAssetBundle(first);
    CoreLogCapture capture;
    manager->RegisterAssetBundle(second);
    EXPECT_EQ(capture.Count("Scene 'Assets/Levels/A.velto' from AssetBundle 'second' is already registered with "
                            "another AssetBundle 'first'."),
              1u);
    EXPECT_EQ(Find("A"), Found(first, "Assets/Levels/A.velto"));
    EXPECT_EQ(Find("Assets/Levels/A.velto").first, first);
    // The bundle's other scenes are still registered.
    EXPECT_EQ(Find("B").first, second);

    manager->UnregisterAssetBundle(second);
    EXPECT_EQ(Find("A").first, first);
    EXPECT_EQ(Find("Assets/Levels/A.velto").first, first);
    EXPECT_EQ(Find("B").first, nullptr);
    // Streamed bundles are not in the bundle list.
    EXPECT_TRUE(LoadedNames().empty());
}

TEST_F(AssetBundleManagerTest, ASceneNameBelongsToTheFirstBundleAndLeavesWithIt)
{
    AssetBundle* x = Streamed("x", {"Assets/X/Level.velto"});
    AssetBundle* y = Streamed("y", {"Assets/Y/Level.velto"});
    manager->RegisterAssetBundle(x);
    manager->RegisterAssetBundle(y);
    EXPECT_EQ(Find("Level"), Found(x, "Assets/X/Level.velto"));
    EXPECT_EQ(Find("Assets/Y/Level.velto").first, y);

    manager->UnregisterAssetBundle(x);
    EXPECT_EQ(Find("Level"), Found(nullptr, "-"));
    EXPECT_EQ(Find("Assets/Y/Level.velto").first, y);
    // Names match case-sensitively; a path passing the prefix and extension tests is looked up unchanged.
    EXPECT_EQ(Find("level").first, nullptr);
    EXPECT_EQ(Find("Assets/y/level.VELTO").first, nullptr);
    EXPECT_EQ(Find("").first, nullptr);
}

TEST_F(AssetBundleManagerTest, APathOutsideAssetsGoesThroughTheBuildSettings)
{
    AssetBundle* bundle = Streamed("levels", {"Assets/Levels/Castle.velto"});
    manager->RegisterAssetBundle(bundle);
    EXPECT_EQ(Find("Levels/Castle").first, nullptr);
    {
        FakeBuildSettings settings;
        settings.scenes = {"Assets/Other.velto", "Assets/Levels/Castle.velto"};
        EXPECT_EQ(Find("Levels/Castle"), Found(bundle, "Assets/Levels/Castle.velto"));
        EXPECT_EQ(Find("Levels/Moat").first, nullptr);
    }
}

TEST_F(AssetBundleManagerTest, AStreamedSceneNamesItsLevelFileInTheMountedArchive)
{
    AssetBundle* bundle = Streamed("levels", {"Assets/Levels/Castle.velto"});
    manager->RegisterAssetBundle(bundle);
    EngineString scenePath("-");
    EngineString levelPath("-");
    // Without an archive the scene is not streamed.
    EXPECT_FALSE(manager->FindStreamedScene("Castle", scenePath, levelPath));
    EXPECT_STREQ(levelPath.c_str(), "-");

    bundle->m_ArchiveStorage = OpenArchive({"BuildPlayer-Castle.sharedAssets", "BuildPlayer-Castle"});
    struct Case
    {
        const char* request;
        const char* level;
    };
    for (Case test : {Case{"Assets/Levels/Castle.velto", "archive:/BuildPlayer-Castle/BuildPlayer-Castle"},
                      Case{"Castle", "archive:/BuildPlayer-Castle/BuildPlayer-Castle"}})
    {
        scenePath = "-";
        ASSERT_TRUE(manager->FindStreamedScene(test.request, scenePath, levelPath)) << test.request;
        EXPECT_STREQ(scenePath.c_str(), "Assets/Levels/Castle.velto");
        EXPECT_STREQ(levelPath.c_str(), test.level);
    }
    EXPECT_FALSE(manager->FindStreamedScene("Moat", scenePath, levelPath));

    // A first file of no bundle prefix mounts directly under "archive:/".
    bundle->m_ArchiveStorage->Release();
    bundle->m_ArchiveStorage = OpenArchive({"scene"});
    EXPECT_FALSE(manager->FindStreamedScene("Assets/levels/CASTLE.velto", scenePath, levelPath));
    EXPECT_TRUE(manager->FindStreamedScene("Castle", scenePath, levelPath));
    EXPECT_STREQ(levelPath.c_str(), "archive:/BuildPlayer-Castle");
    // As unloading does, while the file system is still there.
    bundle->m_ArchiveStorage->Release();
    bundle->m_ArchiveStorage = nullptr;
}

TEST_F(AssetBundleManagerTest, BundleNamesAreSortedAndASecondBundleOfOneNameReplacesTheFirst)
{
    AssetBundle* b = Named("b");
    AssetBundle* a = Named("a");
    AssetBundle* ab = Named("ab");
    AssetBundle* upper = Named("B");
    for (AssetBundle* bundle : {b, a, ab, upper})
        manager->RegisterAssetBundle(bundle);
    EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"B=B", "a=a", "ab=ab", "b=b"}));

    AssetBundle* other = Named("a");
    other->SetName("other");
    manager->RegisterAssetBundle(other);
    EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"B=B", "a=other", "ab=ab", "b=b"}));
    {
        ReadLockScope hold(manager->GetLock());
        EXPECT_EQ(manager->FindLoadedBundle("a"), other);
        EXPECT_EQ(manager->FindLoadedBundle("c"), nullptr);
    }

    // Unregistering either bundle of the name removes the pair, even one never registered.
    manager->UnregisterAssetBundle(a);
    EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"B=B", "ab=ab", "b=b"}));
    AssetBundle* stranger = Named("b");
    manager->UnregisterAssetBundle(stranger);
    EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"B=B", "ab=ab"}));
    manager->UnregisterAssetBundle(nullptr);
}

TEST_F(AssetBundleManagerTest, ADestroyedBundleTakesOnlyItsOwnEntriesOutOfTheRegistry)
{
    AssetBundle* named = Named("n");
    AssetBundle* scenes = Streamed("scenes", {"Assets/A.velto"});
    AssetBundle* later = Streamed("later", {"Assets/A.velto", "Assets/B.velto"});
    manager->RegisterAssetBundle(named);
    manager->RegisterAssetBundle(scenes);
    {
        CoreLogCapture quiet;
        manager->RegisterAssetBundle(later);
    }
    AssetBundle* keeper = Named("k");
    manager->RegisterAssetBundle(keeper);

    DeleteObjectNow(scenes);
    EXPECT_EQ(Find("A").first, nullptr);
    EXPECT_EQ(Find("Assets/A.velto").first, nullptr);
    EXPECT_EQ(Find("B").first, later);
    DeleteObjectNow(named);
    EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"k=k"}));
}

TEST_F(AssetBundleManagerTest, EmptyOrReservedSceneKeysAreNeverInserted)
{
    CoreLogCapture capture;
    AssetBundle* bundle =
        Streamed("odd", {"", "Assets/.velto", AssetBundleManager::kReservedSceneKey, "Assets/C.velto"});
    manager->RegisterAssetBundle(bundle);
    EXPECT_EQ(capture.Count("from AssetBundle 'odd'"), 3u);
    EXPECT_EQ(capture.Count("Scene 'Assets/.velto' from AssetBundle 'odd'"), 1u);
    // The path with the empty scene name is found by path, never by name.
    EXPECT_EQ(Find("Assets/.velto").first, bundle);
    EXPECT_EQ(Find("C").first, bundle);
    EXPECT_EQ(Find("").first, nullptr);
    manager->UnregisterAssetBundle(bundle);
    EXPECT_EQ(Find("Assets/C.velto").first, nullptr);
    EXPECT_EQ(Find("Assets/.velto").first, nullptr);
}

TEST_F(AssetBundleManagerTest, OnlyFinishedRequestsAddTheirObjectsAscendingAndOnce)
{
    FakeRequest waiting(false, {50, 40});
    FakeRequest done(true, {30, 10, 30});
    FakeRequest alsoDone(true, {20, 10});
    dynamic_array<InstanceID> ids(kLabelTempAlloc);
    ids.push_back(99);
    manager->CollectLoadRequestObjects(ids);
    EXPECT_EQ(std::vector<InstanceID>(ids.begin(), ids.end()), std::vector<InstanceID>{99});

    manager->RegisterLoadRequest(&waiting);
    manager->RegisterLoadRequest(nullptr);
    manager->CollectLoadRequestObjects(ids);
    EXPECT_EQ(std::vector<InstanceID>(ids.begin(), ids.end()), std::vector<InstanceID>{99});

    manager->RegisterLoadRequest(&done);
    manager->RegisterLoadRequest(&alsoDone);
    manager->RegisterLoadRequest(&done);
    manager->CollectLoadRequestObjects(ids);
    EXPECT_EQ(std::vector<InstanceID>(ids.begin(), ids.end()), (std::vector<InstanceID>{99, 10, 20, 30}));

    manager->UnregisterLoadRequest(&done);
    manager->UnregisterLoadRequest(&done);
    manager->UnregisterLoadRequest(&alsoDone);
    ids.clear();
    manager->CollectLoadRequestObjects(ids);
    EXPECT_TRUE(ids.empty());
    manager->UnregisterLoadRequest(&waiting);
}

TEST_F(AssetBundleManagerTest, CreationKeepsTheInstanceAndDestructionClearsIt)
{
    CreateAssetBundleManager();
    EXPECT_EQ(GetAssetBundleManager(), manager);
    AssetBundle* named = Named("n");
    manager->RegisterAssetBundle(named);
    DestroyAssetBundleManager();
    EXPECT_EQ(GetAssetBundleManager(), nullptr);
    // A bundle outliving the registry is destroyed without it.
    DeleteObjectNow(named);
    CreateAssetBundleManager();
    manager = GetAssetBundleManager();
    EXPECT_TRUE(LoadedNames().empty());
}
} // namespace
