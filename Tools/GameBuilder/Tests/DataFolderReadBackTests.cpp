// The player's own code reads what the builder wrote: the data folder beside the executable, every file
// through the asset-file reader, the first pass of the global settings with the described names and
// scenes, and object bytes checked by hand against the stored layouts, so writer and reader cannot share
// a mistake. (The second pass and the scene load need the managed runtime: see Runtime/.)
#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Files/PlayerFolderSources.h"
#include "Runtime/Files/StandardFolders.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/DataFolder.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/PlayerGraphicsEntryPoints.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/StaticRegistration.h"
#include "Runtime/Serialization/AssetFiles/AssetFile.h"
#include "Tests/Support/TestFiles.h"
#include "Tools/GameBuilder/BuilderFiles.h"
#include "Tools/GameBuilder/Tests/Support/GameBuilderTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Hex text, four bytes a group, so a failure shows where the forms part.
std::string Hex(const Bytes& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (i > 0 && i % 4 == 0)
            text += ' ';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

// Little-endian pieces of a stored form.
struct ByteList
{
    Bytes bytes;
    ByteList& I32(int32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(uint32_t(value) >> (8 * i)));
        return *this;
    }
    ByteList& I64(int64_t value)
    {
        for (int i = 0; i < 8; ++i)
            bytes.push_back(uint8_t(uint64_t(value) >> (8 * i)));
        return *this;
    }
    ByteList& F32(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return I32(int32_t(bits));
    }
    ByteList& U8(uint8_t value)
    {
        bytes.push_back(value);
        return *this;
    }
    // Length, characters, zero padding to 4.
    ByteList& Text(const std::string& text)
    {
        I32(int32_t(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return Align();
    }
    ByteList& Align()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
    ByteList& Reference(int32_t file, int64_t localIdentifier) { return I32(file).I64(localIdentifier); }
    ByteList& Zeros(size_t count)
    {
        bytes.insert(bytes.end(), count, 0);
        return *this;
    }
};

// The sample and a game without scripts, built once by the program, and the player's first start-up
// stage over the sample, as the player runs it.
struct BuiltGames
{
    ScratchDirectory scratch;
    std::string sample;
    std::string plain;
    std::string output;
    bool built = false;
    bool firstStage = false;

    BuiltGames()
    {
        sample = scratch.Join("sample/Game_Data");
        plain = scratch.Join("plain/Plain_Data");
        WriteWholeFile(
            scratch.Join("plain.json"),
            R"({"executable": "Plain", "scenes": [{"path": "Assets/A.velto", "objects": [{"name": "A"}]}]})");
        std::string more;
        built = gamebuildertest::RunGameBuilder(
                    {gamebuildertest::SampleFolder() + "/sample.json", scratch.Join("sample")}, output) == 0 &&
                gamebuildertest::RunGameBuilder({scratch.Join("plain.json"), scratch.Join("plain")}, more) == 0;
        output += more;
        if (!built)
            return;
        // A player executable named Game beside its data folder.
        WriteWholeFile(scratch.Join("sample/Game"), "");
        ExecuteRuntimeInitializations();
        SetupPlayerLibraries();
        SetPlayerGraphicsEntryPoints(PlayerGraphicsEntryPoints());
        CreateVirtualFileSystem();
        SetApplicationPath(EngineString(scratch.Join("sample/Game").c_str()));
        SetDataFolderSource(&FindPlayerDataFolder);
        firstStage = PlayerInitEngineNoGraphics(GetDataFolder());
    }
};

BuiltGames& Games()
{
    static BuiltGames* games = new BuiltGames;
    return *games;
}

class DataFolderReadBackTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Games().built) << Games().output; }

    // The stored bytes of one object of a file, found through the reader's object table.
    static Bytes ObjectBytes(const std::string& path, int64_t localIdentifier)
    {
        AssetFile file(kLabelSerialization);
        EXPECT_EQ(file.Init(path.c_str(), nullptr, 7168, false, 0), kAssetFileOk) << path;
        EXPECT_TRUE(file.HasObject(localIdentifier)) << path << " " << localIdentifier;
        std::string whole;
        EXPECT_TRUE(ReadWholeFile(path, whole));
        const uint32_t start = file.GetObjectByteStart(localIdentifier);
        const uint32_t size = file.GetObjectByteSize(localIdentifier);
        if (size_t(start) + size > whole.size())
            return {};
        return Bytes(whole.begin() + start, whole.begin() + start + size);
    }
};
} // namespace

TEST_F(DataFolderReadBackTest, TheDataFolderIsFoundBesideTheGameExecutable)
{
    EXPECT_EQ(std::string(FindPlayerDataFolder().c_str()), Games().sample);
}

TEST_F(DataFolderReadBackTest, EveryFileOpensWithItsObjectsTypesAndReferences)
{
    struct Expected
    {
        const char* file;
        std::map<int64_t, const char*> objects;
        std::vector<std::string> externals;
    };
    const Expected files[] = {
        {"globalgamemanagers",
         {{1, "PlayerSettings"},
          {2, "InputManager"},
          {3, "TagManager"},
          {6, "MonoManager"},
          {7, "GraphicsSettings"},
          {8, "TimeManager"},
          {9, "DelayedCallManager"},
          {11, "BuildSettings"},
          {12, "QualitySettings"},
          {13, "ResourceManager"},
          {19, "RuntimeInitializeOnLoadManager"}},
         {"globalgamemanagers.assets"}},
        {"globalgamemanagers.assets", {{1, "PreloadData"}, {2, "MonoScript"}}, {}},
        {"level0",
         {{1, "GameObject"}, {2, "Transform"}, {3, "GameObject"}, {4, "Transform"}, {5, "MonoBehaviour"}},
         {"globalgamemanagers.assets"}},
        {"level1", {{1, "GameObject"}, {2, "Transform"}}, {"globalgamemanagers.assets"}},
        {"sharedassets0.assets", {{1, "PreloadData"}}, {}},
        {"sharedassets1.assets", {{1, "PreloadData"}}, {}},
    };
    for (const Expected& expected : files)
    {
        const std::string path = Games().sample + "/" + expected.file;
        AssetFile file(kLabelSerialization);
        ASSERT_EQ(file.Init(path.c_str(), nullptr, 7168, false, 0), kAssetFileOk) << path;
        ASSERT_EQ(file.GetObjects().size(), expected.objects.size()) << path;
        for (const auto& [localIdentifier, className] : expected.objects)
        {
            const TypeRecord* type = file.GetTypeOfObject(localIdentifier);
            ASSERT_NE(type, nullptr) << path << " " << localIdentifier;
            EXPECT_STREQ(type->name, className) << path << " " << localIdentifier;
        }
        ASSERT_EQ(file.GetExternalCount(), expected.externals.size()) << path;
        for (uint32_t i = 0; i < file.GetExternalCount(); ++i)
            EXPECT_EQ(std::string(file.GetExternal(i).path.c_str()), expected.externals[i]) << path;
    }

    // The behaviour's type entry names its script: the global assets' local id 2.
    AssetFile level(kLabelSerialization);
    ASSERT_EQ(level.Init((Games().sample + "/level0").c_str(), nullptr, 7168, false, 0), kAssetFileOk);
    const TypeRecord* type = nullptr;
    FileReference script;
    MemoryLabel label = kLabelDefault;
    ASSERT_TRUE(level.GetObjectTypeAndScript(5, type, script, label));
    EXPECT_EQ(script.m_FileID, 1);
    EXPECT_EQ(script.m_PathID, 2);
    ASSERT_TRUE(level.GetObjectTypeAndScript(3, type, script, label));
    EXPECT_EQ(script.m_FileID, -1);
}

TEST_F(DataFolderReadBackTest, TheFirstPassFillsItsSlotsWithTheDescribedSettings)
{
    ASSERT_TRUE(Games().firstStage);
    for (int32_t slot : {kPlayerSettingsSlot, kInputManagerSlot, kBuildSettingsSlot, kGraphicsSettingsSlot,
                         kQualitySettingsSlot, kRuntimeInitializeOnLoadManagerSlot})
    {
        Object* manager = GetManagerFromTable(slot);
        ASSERT_NE(manager, nullptr) << slot;
        EXPECT_STREQ(manager->GetType()->name, GetManagerSlotClassName(slot));
    }
    auto* player = static_cast<PlayerSettings*>(GetManagerFromTable(kPlayerSettingsSlot));
    EXPECT_EQ(std::string(player->companyName.c_str()), "VeltoTest");
    EXPECT_EQ(std::string(player->productName.c_str()), "Sample");
    EXPECT_EQ(std::string(player->bundleVersion.c_str()), "1.0");
    EXPECT_EQ(player->displayResolutionDialog, 0);
    EXPECT_FALSE(player->defaultIsFullScreen);

    BuildSettings* build = GetBuildSettings();
    ASSERT_NE(build, nullptr);
    ASSERT_EQ(build->GetSceneCount(), 2);
    EXPECT_EQ(std::string(build->GetScenePathAt(0).c_str()), "Assets/Scenes/Main.velto");
    EXPECT_EQ(std::string(build->GetLevelNameAt(0).c_str()), "level0");
    EXPECT_EQ(std::string(build->GetLevelNameAt(1).c_str()), "level1");
    EXPECT_EQ(build->FindSceneIndex(EngineString("Second")), 1);
    EXPECT_EQ(std::string(build->m_Version.c_str()), "4812.3.2b7");
    ASSERT_EQ(build->m_GraphicsAPIs.size(), 1u);
    EXPECT_EQ(build->m_GraphicsAPIs[0], 17);
    EXPECT_FALSE(build->IsIncompatible());
}

TEST_F(DataFolderReadBackTest, BuildSettingsBytesMatchTheirStoredLayout)
{
    ByteList expected;
    // scenes: a 24-byte path takes 4 + 24, a 26-byte one 4 + 26 + 2.
    expected.I32(2).Text("Assets/Scenes/Main.velto").Text("Assets/Scenes/Second.velto");
    expected.I32(0).I32(0).I32(0);          // preloadedPlugins, enabledVRDevices, buildTags
    expected.Zeros(16);                     // buildGUID
    expected.U8(1).U8(1).U8(1).U8(1).U8(1); // shadows, soft shadows, local light shadows, dynamic batching, debug
    expected.U8(1).U8(0).Align();           // mouse events, cluster rendering
    expected.Text("4812.3.2b7").Text("");   // m_Version, m_AuthToken
    expected.I32(0).I32(0);                 // runtimeClassHashes, scriptHashes
    expected.I32(1).I32(17);                // m_GraphicsAPIs
    EXPECT_EQ(Hex(ObjectBytes(Games().sample + "/globalgamemanagers", 11)), Hex(expected.bytes));
}

TEST_F(DataFolderReadBackTest, ScriptManagerBytesMatchTheirStoredLayout)
{
    ByteList sample;
    sample.I32(1).Reference(1, 2); // m_Scripts: the script in the global assets
    sample.I32(3).Text("VeltoEngine.dll").Text("VeltoEditor.dll").Text("Assembly-Game.dll");
    sample.I32(3).I32(0).I32(0).I32(1);
    EXPECT_EQ(Hex(ObjectBytes(Games().sample + "/globalgamemanagers", 6)), Hex(sample.bytes));

    // An empty script list is its count alone.
    ByteList plain;
    plain.I32(0);
    plain.I32(2).Text("VeltoEngine.dll").Text("VeltoEditor.dll");
    plain.I32(2).I32(0).I32(0);
    EXPECT_EQ(Hex(ObjectBytes(Games().plain + "/globalgamemanagers", 6)), Hex(plain.bytes));
}

TEST_F(DataFolderReadBackTest, SceneObjectBytesKeepOwnersParentsAndTheScript)
{
    const std::string level = Games().sample + "/level0";
    // Player: one Transform and one behaviour, layer 0, its name, tag 0, active; nothing aligns the end.
    ByteList player;
    player.I32(2).Reference(0, 4).Reference(0, 5).I32(0).Text("Player");
    player.U8(0).U8(0).U8(1);
    EXPECT_EQ(Hex(ObjectBytes(level, 3)), Hex(player.bytes));
    // Player's Transform: its game object, identity rotation, the position, unit scale, no children, Root's.
    ByteList transform;
    transform.Reference(0, 3).F32(0).F32(0).F32(0).F32(1).F32(1).F32(2).F32(3).F32(1).F32(1).F32(1);
    transform.I32(0).Reference(0, 2);
    EXPECT_EQ(Hex(ObjectBytes(level, 4)), Hex(transform.bytes));
    // Root's Transform lists Player's as its child and has no father.
    ByteList root;
    root.Reference(0, 1).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0).F32(0).F32(1).F32(1).F32(1);
    root.I32(1).Reference(0, 4).Reference(0, 0);
    EXPECT_EQ(Hex(ObjectBytes(level, 2)), Hex(root.bytes));
    // The behaviour: its game object, enabled, the script through the first external, an empty name.
    ByteList behaviour;
    behaviour.Reference(0, 3).U8(1).Align().Reference(1, 2).Text("");
    EXPECT_EQ(Hex(ObjectBytes(level, 5)), Hex(behaviour.bytes));
}
