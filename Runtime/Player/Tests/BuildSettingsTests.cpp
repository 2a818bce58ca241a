#include "Runtime/Player/BuildSettings.h"

#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Loading/IBuildSettings.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Player/BuildSettingsAccess.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"
#include "Tests/Support/StoredBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using playertest::PlayerClassesTest;

namespace
{
Hash128 HashOf(uint8_t first, uint8_t last = 0)
{
    Hash128 hash;
    hash.u.bytes[0] = first;
    hash.u.bytes[15] = last;
    return hash;
}

void Put(StoredBytes& bytes, const void* data, size_t size)
{
    const uint8_t* begin = static_cast<const uint8_t*>(data);
    bytes.bytes.insert(bytes.bytes.end(), begin, begin + size);
}

// The stream form up to the version, with no scenes, plug-ins, devices or tags.
StoredBytes StreamUpToVersion(const char* version, bool swapped = false)
{
    StoredBytes bytes;
    bytes.swapped = swapped;
    bytes.Int(0).Int(0).Int(0).Int(0);
    bytes.Int(1).Int(2).Int(3).Int(4);
    // Seven flags and the pad.
    Put(bytes, "\1\1\1\1\1\1\0\0", 8);
    bytes.String(version).String("");
    return bytes;
}

std::vector<std::string> Texts(const BuildSettings::StringList& list)
{
    std::vector<std::string> texts;
    for (const EngineString& text : list)
        texts.emplace_back(text.c_str());
    return texts;
}

class BuildSettingsTest : public PlayerClassesTest
{
protected:
    void CheckStoredHashes(bool swapped, const TypeRecord* gameObject, const TypeRecord* buildSettings);
};
} // namespace

TEST_F(BuildSettingsTest, DataOlderThanTheFirstCompatibleVersionIsRefusedAndNotReadFurther)
{
    struct Case
    {
        const char* version;
        bool refused;
    };
    const Case cases[] = {{"5.0.0a1", false}, {"2017.1.0f3", false}, {"4.6.9f1", true}, {"", true}};
    for (const Case& c : cases)
    {
        StoredBytes bytes = StreamUpToVersion(c.version);
        bytes.Int(0).Int(0).Int(1).Int(21);
        BuildSettings* settings = Make<BuildSettings>();
        settings->m_GraphicsAPIs.push_back(17);
        CoreLogCapture log;
        ReadBytes(*settings, bytes.bytes);
        EXPECT_EQ(settings->IsIncompatible(), c.refused) << c.version;
        EXPECT_EQ(log.Count("Incompatible build settings."), c.refused ? 1u : 0u) << c.version;
        ASSERT_EQ(settings->m_GraphicsAPIs.size(), 1u);
        EXPECT_EQ(settings->m_GraphicsAPIs[0], c.refused ? 17 : 21) << c.version;
        EXPECT_EQ(settings->buildGUID.data[3], 4u);
        DeleteObjectNow(settings);
    }
}

TEST_F(BuildSettingsTest, EachStringIsPaddedAndTheLevelNamesFollowTheScenes)
{
    BuildSettings* written = Make<BuildSettings>();
    written->scenes = {EngineString("A/b.c"), EngineString("Assets/Second.velto"), EngineString("Third.velto")};
    written->m_Version = "5.6.0f1";
    written->m_GraphicsAPIs.push_back(17);
    written->m_GraphicsAPIs.push_back(21);
    dynamic_array<uint8_t> bytes = Bytes(*written);
    // Count, then length 5, the five characters and three zero bytes.
    const uint8_t kFirstScene[] = {3, 0, 0, 0, 5, 0, 0, 0, 'A', '/', 'b', '.', 'c', 0, 0, 0};
    ASSERT_GE(bytes.size(), sizeof kFirstScene);
    EXPECT_EQ(std::memcmp(bytes.data(), kFirstScene, sizeof kFirstScene), 0);

    BuildSettings* read = Make<BuildSettings>();
    ReadBytes(*read, bytes);
    read->AwakeAfterLoad(0);
    EXPECT_EQ(Texts(read->scenes), Texts(written->scenes));
    EXPECT_EQ(Texts(read->levelNames), (std::vector<std::string>{"level0", "level1", "level2"}));
    EXPECT_EQ(read->GetLevelNameAt(2), EngineString("level2"));
    EXPECT_EQ(read->m_GraphicsAPIs.size(), 2u);

    written->scenes.resize(1);
    ReadBytes(*read, Bytes(*written));
    read->AwakeAfterLoad(0);
    EXPECT_EQ(Texts(read->levelNames), std::vector<std::string>{"level0"});
}

TEST_F(BuildSettingsTest, HashMapsAreSortedOnReadAndAnswerZeroForAbsentKeys)
{
    const TypeRecord* gameObject = FindTypeByPersistentId(1);
    const TypeRecord* buildSettings = FindTypeByPersistentId(141);
    ASSERT_NE(gameObject, nullptr);
    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped ? "other byte order" : "this byte order");
        CheckStoredHashes(swapped, gameObject, buildSettings);
    }
}

void BuildSettingsTest::CheckStoredHashes(bool swapped, const TypeRecord* gameObject, const TypeRecord* buildSettings)
{
    StoredBytes bytes = StreamUpToVersion("5.0.0f1", swapped);
    // Class hashes: build settings, an id no class has, no class, the game object.
    bytes.Int(4);
    const std::pair<int32_t, Hash128> classes[] = {
        {141, HashOf(1)}, {987654, HashOf(2)}, {-1, HashOf(3)}, {1, HashOf(4)}};
    for (const auto& [id, hash] : classes)
    {
        bytes.Int(id);
        Put(bytes, hash.u.bytes, 16);
    }
    // Script hashes, stored in key order.
    bytes.Int(2);
    for (uint8_t key : {5, 9})
    {
        Put(bytes, HashOf(key).u.bytes, 16);
        Put(bytes, HashOf(key, 7).u.bytes, 16);
    }
    bytes.Int(0);

    BuildSettings* settings = Make<BuildSettings>();
    if (swapped)
        ReadSwapped(*settings, bytes.bytes);
    else
        ReadBytes(*settings, bytes.bytes);
    ASSERT_EQ(settings->runtimeClassHashes.size(), 4u);
    EXPECT_EQ(settings->runtimeClassHashes[0].type, nullptr);
    EXPECT_EQ(settings->runtimeClassHashes[0].hash, HashOf(3));
    for (uint32_t i = 1; i < 4; ++i)
    {
        ASSERT_NE(settings->runtimeClassHashes[i].type, nullptr);
        EXPECT_LT(settings->runtimeClassHashes[i - 1].type, settings->runtimeClassHashes[i].type);
    }
    EXPECT_EQ(settings->GetRuntimeClassHash(buildSettings), HashOf(1));
    EXPECT_EQ(settings->GetRuntimeClassHash(gameObject), HashOf(4));
    EXPECT_EQ(settings->GetRuntimeClassHash(FindTypeByPersistentId(129)), Hash128());
    EXPECT_EQ(settings->GetScriptHash(HashOf(9)), HashOf(9, 7));
    EXPECT_EQ(settings->GetScriptHash(HashOf(6)), Hash128());

    // The writer stores the same ids back.
    BuildSettings* copy = Make<BuildSettings>();
    ReadBytes(*copy, Bytes(*settings));
    EXPECT_EQ(copy->GetRuntimeClassHash(gameObject), HashOf(4));
    EXPECT_EQ(copy->runtimeClassHashes[0].type, nullptr);
}

TEST_F(BuildSettingsTest, ReadingByNameMatchesTheStreamAndKeepsFieldsTheDataLacks)
{
    BuildSettings* written = Make<BuildSettings>();
    written->scenes = {EngineString("Assets/Main.velto")};
    written->buildTags = {EngineString("demo")};
    written->m_Version = "5.0.0a1";
    written->hasClusterRendering = true;
    written->runtimeClassHashes.push_back({FindTypeByPersistentId(1), HashOf(4)});
    written->scriptHashes.push_back({HashOf(5), HashOf(5, 1)});
    written->m_GraphicsAPIs.push_back(21);

    BuildSettings* read = Make<BuildSettings>();
    ReadByName(*read, Stored(*written));
    EXPECT_EQ(Bytes(*read).size(), Bytes(*written).size());
    EXPECT_EQ(Texts(read->buildTags), std::vector<std::string>{"demo"});
    EXPECT_TRUE(read->hasClusterRendering);
    EXPECT_EQ(read->GetRuntimeClassHash(FindTypeByPersistentId(1)), HashOf(4));
    EXPECT_EQ(read->GetScriptHash(HashOf(5)), HashOf(5, 1));
    ASSERT_EQ(read->m_GraphicsAPIs.size(), 1u);

    // Data holding only the version and the scenes.
    convertingtest::StoredObject partial("Base", "BuildSettings");
    partial.AddString(0, "m_Version");
    partial.PutString("5.0.0a1");
    BuildSettings* kept = Make<BuildSettings>();
    kept->m_GraphicsAPIs.push_back(8);
    kept->buildTags = {EngineString("kept")};
    ReadByName(*kept, partial);
    EXPECT_FALSE(kept->IsIncompatible());
    ASSERT_EQ(kept->m_GraphicsAPIs.size(), 1u);
    EXPECT_EQ(kept->m_GraphicsAPIs[0], 8);
    EXPECT_EQ(Texts(kept->buildTags), std::vector<std::string>{"kept"});
}

TEST_F(BuildSettingsTest, ScenesAreFoundByBareNameThenByFullPathThenByShortPath)
{
    BuildSettings* settings = Make<BuildSettings>();
    EXPECT_EQ(settings->FindSceneIndex(EngineString("")), -1);
    EXPECT_EQ(settings->FindSceneIndex(EngineString("main")), -1);
    settings->scenes = {EngineString("Assets/Scenes/Main.velto"), EngineString("Assets/Levels/Main.velto"),
                        EngineString("Extra/Menu.velto")};
    struct Case
    {
        const char* reference;
        int32_t index;
    };
    const Case cases[] = {
        {"main", 0},
        {"Levels/Main", 1},
        {"levels/main.velto", -1},
        {"ASSETS/LEVELS/MAIN.VELTO", 1},
        {"Extra/Menu", 2},
        {"Menu.velto", -1},
        {"Menu", 2},
        {"", -1},
        {"Scenes/Mai", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settings->FindSceneIndex(EngineString(c.reference)), c.index) << c.reference;

    EXPECT_EQ(settings->GetScenePathAt(-1), EngineString());
    EXPECT_EQ(settings->GetScenePathAt(3), EngineString());
    EXPECT_EQ(settings->GetSceneNameAt(0), EngineString("Main"));
    EXPECT_EQ(settings->GetScenePathByName(EngineString("Menu")), EngineString("Extra/Menu.velto"));

    CoreLogCapture log;
    EXPECT_EQ(settings->FindSceneIndexOrLog(EngineString("Nowhere")), -1);
    EXPECT_TRUE(log.Contains("Level Nowhere couldn't be found because it has not been added to the build settings."));
    EXPECT_EQ(settings->FindSceneIndexOrLog(EngineString("Main")), 0);
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST(ScenePaths, FullPathsAndShortNamesFollowTheAssetsFolderRule)
{
    const std::pair<const char*, const char*> paths[] = {
        {"Scenes/Main", "Assets/Scenes/Main.velto"},
        {"assets/Scenes/Main.VELTO", "assets/Scenes/Main.VELTO"},
        {"Main.velto", "Assets/Main.velto"},
    };
    for (const auto& [reference, expected] : paths)
        EXPECT_EQ(BuildSettings::FindScenePath(EngineString(reference)), EngineString(expected)) << reference;

    EXPECT_TRUE(PathStartsWithAssetsFolder(EngineString("Assets/")));
    EXPECT_FALSE(PathStartsWithAssetsFolder(EngineString("Assets")));
    EXPECT_EQ(ScenePathToShortName(EngineString("Assets/Scenes/Main.velto")), EngineString("Scenes/Main"));
    EXPECT_EQ(ScenePathToShortName(EngineString("Other/Level.velto")), EngineString("Other/Level"));
}

TEST_F(BuildSettingsTest, LoadingSeesTheHashesOfTheLastAwokenSettings)
{
    InstallBuildSettingsAccess();
    IBuildSettings* view = GetBuildSettingsInterface();
    ASSERT_NE(view, nullptr);
    BuildSettings* settings = Make<BuildSettings>();
    settings->runtimeClassHashes.push_back({FindTypeByPersistentId(1), HashOf(4)});
    // An id no class has is kept by the settings but has no key in loading's table.
    settings->runtimeClassHashes.push_back({nullptr, HashOf(3)});
    settings->scriptHashes.push_back({HashOf(9), HashOf(9, 7)});
    EXPECT_TRUE(view->runtimeClassHashes().empty());
    settings->AwakeAfterLoad(0);
    ASSERT_EQ(view->runtimeClassHashes().size(), 1u);
    EXPECT_EQ(view->runtimeClassHashes().at(1), HashOf(4));
    ASSERT_EQ(view->scriptHashes().size(), 1u);
    EXPECT_EQ(view->scriptHashes().at(HashOf(9)), HashOf(9, 7));
    EXPECT_STREQ(view->FindScenePath(EngineString("Scenes/Main")).c_str(), "Assets/Scenes/Main.velto");
    RefreshBuildSettingsHashes(nullptr);
    EXPECT_TRUE(view->runtimeClassHashes().empty());
}
