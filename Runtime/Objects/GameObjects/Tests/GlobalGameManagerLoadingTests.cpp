#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Objects/GameObjects/Tests/GameObjectsTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <string>

using namespace gameobjectstest;

namespace
{
constexpr const char* kBuildSettingsFailure =
    "Failed to load BuildSettings (internal index #10).\r\nMost likely data file is corrupted, or built with "
    "mismatching\r\neditor and platform support versions.";
constexpr const char* kPlayerSettingsFailure =
    "Failed to load PlayerSettings (internal index #0).\r\nMost likely data file is corrupted, or built with "
    "mismatching\r\neditor and platform support versions.";
constexpr const char* kPreloadMissing = "PreloadData is missing. It should always be there.";

class GlobalManagerLoadingTest : public ManagerTest
{
protected:
    Object* Slot(int32_t slot) const { return GetManagerContext().managers[slot]; }
    static bool IsLive(InstanceID id) { return GetInstanceIdMap().Find(id) != nullptr; }

    // An assets file with a preload list at local id 1 naming the given local ids of the same file,
    // and test assets at local ids 2 to 4.
    EngineString WriteAssets(const std::string& name, std::initializer_list<int64_t> listed)
    {
        StoredBytes preload;
        preload.String("").Int(int32_t(listed.size()));
        for (int64_t localID : listed)
            preload.Int(0).Long(localID);
        AssetFileWriter writer;
        int32_t preloadType = writer.AddType(150);
        int32_t assetType = writer.AddType(kTestAssetTypeID);
        writer.AddObject(1, preloadType, preload.bytes);
        for (int64_t localID : {2, 3, 4})
            writer.AddObject(localID, assetType, StoredBytes().Int(int32_t(localID)).bytes);
        return Write(name, writer);
    }
};
} // namespace

TEST_F(GlobalManagerLoadingTest, TheFirstPassStopsAtTheFirstMissingManager)
{
    EngineString path = WriteManagers("globalgamemanagers", {0, 1, 6, 11, 18});

    EXPECT_EQ(std::string(LoadGlobalGameManagers(path).c_str()), kBuildSettingsFailure);
    ASSERT_NE(Slot(kPlayerSettingsSlot), nullptr);
    EXPECT_EQ(Slot(kPlayerSettingsSlot)->GetType(), &TestPlayerSettings::s_Type);
    ASSERT_NE(Slot(kInputManagerSlot), nullptr);
    EXPECT_EQ(Slot(kInputManagerSlot)->GetType(), &TestInputManager::s_Type);
    EXPECT_EQ(Slot(kBuildSettingsSlot), nullptr);
    // The slots after the failing one were not looked at: their objects were never loaded.
    for (int32_t slot : {kGraphicsSettingsSlot, kQualitySettingsSlot, kRuntimeInitializeOnLoadManagerSlot})
    {
        EXPECT_EQ(Slot(slot), nullptr) << slot;
        EXPECT_FALSE(IsLive(IDOf(path, slot + 1))) << slot;
    }
}

TEST_F(GlobalManagerLoadingTest, TheFirstPassFillsItsSixSlotsAndNoOther)
{
    EngineString path = WriteManagers("globalgamemanagers", {0, 1, 2, 6, 10, 11, 18});

    EXPECT_STREQ(LoadGlobalGameManagers(path).c_str(), "");
    for (int32_t slot : {kPlayerSettingsSlot, kInputManagerSlot, kBuildSettingsSlot, kGraphicsSettingsSlot,
                         kQualitySettingsSlot, kRuntimeInitializeOnLoadManagerSlot})
    {
        ASSERT_NE(Slot(slot), nullptr) << slot;
        EXPECT_EQ(Slot(slot)->GetInstanceID(), IDOf(path, slot + 1)) << slot;
        EXPECT_EQ(Slot(slot)->GetType(), GetManagerContext().classes[slot]) << slot;
    }
    EXPECT_EQ(GetTagManager(), nullptr);
    EXPECT_FALSE(IsLive(IDOf(path, kTagManagerSlot + 1)));
}

TEST_F(GlobalManagerLoadingTest, TheFirstPassKeepsAManagerOfAnotherClassOutOfItsSlot)
{
    // The input manager stored where the player settings belong.
    AssetFileWriter writer;
    writer.AddObject(1, writer.AddType(13));
    EngineString path = Write("globalgamemanagers", writer);

    EXPECT_EQ(std::string(LoadGlobalGameManagers(path).c_str()), kPlayerSettingsFailure);
    EXPECT_EQ(Slot(kPlayerSettingsSlot), nullptr);
    EXPECT_EQ(Slot(kInputManagerSlot), nullptr);

    // So does a file that is not there.
    EXPECT_EQ(std::string(LoadGlobalGameManagers(EngineString(scratch.Join("absent").c_str())).c_str()),
              kPlayerSettingsFailure);
}

TEST_F(GlobalManagerLoadingTest, TheSecondPassResolvesEachMaskedBoundSlotAndThenTheAssets)
{
    EngineString managers = WriteManagers("globalgamemanagers", {0, 1, 2, 3, 6, 10, 11, 18});
    EngineString assets = WriteAssets("globalgamemanagers.assets", {4});
    ASSERT_STREQ(LoadGlobalGameManagers(managers).c_str(), "");
    Object* playerSettings = Slot(kPlayerSettingsSlot);
    CoreLogCapture log;

    EXPECT_STREQ(LoadRemainingGlobalGameManagers(managers, assets, ~(1u << kAudioManagerSlot)).c_str(), "");
    EXPECT_EQ(Slot(kPlayerSettingsSlot), playerSettings);
    ASSERT_NE(GetTagManager(), nullptr);
    EXPECT_EQ(GetTagManager()->GetInstanceID(), IDOf(managers, kTagManagerSlot + 1));
    EXPECT_EQ(GetTagManager()->TagNumberFromName("Player"), 6);
    // Left out by the mask: not loaded.
    EXPECT_EQ(Slot(kAudioManagerSlot), nullptr);
    EXPECT_FALSE(IsLive(IDOf(managers, kAudioManagerSlot + 1)));
    // Bound slots with nothing stored stay empty without a word.
    EXPECT_EQ(Slot(kTimeManagerSlot), nullptr);
    EXPECT_EQ(Slot(kScriptMapperSlot), nullptr);
    for (const CapturedLogLine& line : log.Lines())
        ADD_FAILURE() << line.text;

    // The listed asset is read first, then the rest of the file; all of it is handed over.
    std::vector<InstanceID> expected = {IDOf(assets, 4), IDOf(assets, 2), IDOf(assets, 3)};
    EXPECT_EQ(AssetReads(), expected);
    for (int64_t localID : {1, 2, 3, 4})
        EXPECT_TRUE(IsLive(IDOf(assets, localID))) << localID;
}

TEST_F(GlobalManagerLoadingTest, TheSecondPassReportsAManagerOfAnotherClassAndLeavesItsSlotEmpty)
{
    // An audio manager where the tag manager belongs.
    AssetFileWriter writer;
    int32_t audioType = writer.AddType(11);
    writer.AddObject(3, audioType);
    writer.AddObject(4, audioType);
    EngineString managers = Write("globalgamemanagers", writer);
    EngineString assets = WriteAssets("globalgamemanagers.assets", {});
    CoreLogCapture log;

    EXPECT_STREQ(LoadRemainingGlobalGameManagers(managers, assets, 0xFFFFFFFFu).c_str(), "");
    EXPECT_EQ(GetTagManager(), nullptr);
    ASSERT_NE(Slot(kAudioManagerSlot), nullptr);
    EXPECT_EQ(Slot(kAudioManagerSlot)->GetInstanceID(), IDOf(managers, 4));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(
        log.Lines()[0].text,
        "The global settings object of manager slot 2 is of class AudioManager, not TagManager; the slot stays empty.");
    EXPECT_EQ(log.Lines()[0].mode & kLogModeError, kLogModeError);
}

TEST_F(GlobalManagerLoadingTest, TheSecondPassNeedsThePreloadListAtLocalIdentifierOne)
{
    EngineString managers = WriteManagers("globalgamemanagers", {0});

    AssetFileWriter withoutPreload;
    withoutPreload.AddObject(2, withoutPreload.AddType(kTestAssetTypeID), StoredBytes().Int(2).bytes);
    AssetFileWriter otherClass;
    otherClass.AddObject(1, otherClass.AddType(kTestAssetTypeID), StoredBytes().Int(1).bytes);
    const EngineString paths[] = {Write("nopreload.assets", withoutPreload), Write("other.assets", otherClass),
                                  EngineString(scratch.Join("absent.assets").c_str())};
    for (const EngineString& assets : paths)
    {
        EXPECT_STREQ(LoadRemainingGlobalGameManagers(managers, assets, 0xFFFFFFFFu).c_str(), kPreloadMissing)
            << assets.c_str();
        // The managers were resolved before the assets were looked at.
        EXPECT_NE(Slot(kPlayerSettingsSlot), nullptr);
    }
    // Without a preload list the rest of the file is not loaded.
    EXPECT_FALSE(IsLive(IDOf(paths[0], 2)));
}
