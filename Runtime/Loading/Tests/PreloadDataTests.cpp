#include "Runtime/Loading/PreloadData.h"
#include "Runtime/Loading/ResourceManager.h"
#include "Runtime/Loading/Tests/LoadingTestSupport.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Serialization/Transfer/ObjectMemoryStreams.h"

#include <gtest/gtest.h>

#include <vector>

using namespace loadingtest;

namespace
{
class PreloadDataTest : public LoadingTest
{
};

TEST_F(PreloadDataTest, DependencyNamesOfZeroThreeAndFourCharactersTakeFourEightAndEightBytes)
{
    PreloadData* data = Make<PreloadData>();
    for (const char* name : {"", "abc", "abcd"})
    {
        SharedString text;
        text.Assign(name, kLabelString);
        data->GetDependencies().push_back(text);
    }
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*data, buffer, 0));
    // Name (empty), asset count 0, dependency count 3, then 4 + 8 + 8 bytes of names.
    StoredBytes expected;
    expected.Int(0).Int(0).Int(3).String("").String("abc").String("abcd");
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.end()), expected.bytes);
    EXPECT_EQ(buffer.size(), 12u + 4u + 8u + 8u);

    PreloadData* copy = Make<PreloadData>();
    ASSERT_TRUE(ReadObjectFromMemory(*copy, buffer, 0));
    ASSERT_EQ(copy->GetDependencies().size(), 3u);
    EXPECT_STREQ(copy->GetDependencies()[2].c_str(), "abcd");
}

TEST_F(PreloadDataTest, AnEmptyAssetListGivesAnEmptyIdList)
{
    PreloadData* data = Make<PreloadData>();
    dynamic_array<InstanceID> ids(kLabelTempAlloc);
    ids.push_back(5);
    data->GetAssetInstanceIDs(ids);
    EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(data->ClassFlagQuery());
}

TEST_F(PreloadDataTest, TheSecondManagerPassLoadsTheResourceManagerAndThePreloadListThroughTheInterface)
{
    // The global settings file: an empty resource manager in slot 12.
    AssetFileWriter managers;
    managers.AddObject(kResourceManagerSlot + 1, managers.AddType(kResourceManagerTypeID),
                       StoredBytes().Int(0).Int(0).bytes);
    EngineString managersPath = Write("globalgamemanagers", managers);

    // The global assets file: its preload list (object 1) names the asset at local id 3.
    AssetFileWriter assets;
    assets.AddObject(1, assets.AddType(kPreloadDataTypeID), StoredBytes().String("").Int(1).Local(3).Int(0).bytes);
    assets.AddObject(3, assets.AddType(kTestAssetTypeID), StoredBytes().Int(9).bytes);
    EngineString assetsPath = Write("globalgamemanagers.assets", assets);

    EngineString message = LoadRemainingGlobalGameManagers(managersPath, assetsPath, 1u << kResourceManagerSlot);
    EXPECT_STREQ(message.c_str(), "");
    ASSERT_NE(GetResourceManager(), nullptr);
    EXPECT_TRUE(GetResourceManager()->ClassFlagQuery());
    EXPECT_TRUE(IsLive(IDOf(assetsPath, 3)));

    PreloadData* preload = dynamic_cast<PreloadData*>(GetInstanceIdMap().Find(IDOf(assetsPath, 1)));
    ASSERT_NE(preload, nullptr);
    const IPreloadDataAssets& list = *preload;
    dynamic_array<InstanceID> ids(kLabelTempAlloc);
    list.GetAssetInstanceIDs(ids);
    EXPECT_EQ(std::vector<InstanceID>(ids.begin(), ids.end()), std::vector<InstanceID>{IDOf(assetsPath, 3)});
}
} // namespace
