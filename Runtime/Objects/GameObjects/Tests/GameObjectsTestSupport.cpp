#include "Runtime/Objects/GameObjects/Tests/GameObjectsTestSupport.h"

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialization/SerializationSetup.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace gameobjectstest
{
VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(TestAsset)
VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(TestPreloadData)

std::vector<InstanceID>& AssetReads()
{
    static std::vector<InstanceID> reads;
    return reads;
}

void TestPreloadData::GetAssetInstanceIDs(dynamic_array<InstanceID>& ids) const
{
    ids.resize_uninitialized(assets.size());
    for (uint32_t i = 0; i < assets.size(); ++i)
        ids[i] = assets[i].GetInstanceID();
}

namespace
{
template <class T>
void Install()
{
    objecttest::InstallTestClassInItsRow<T>();
}

template <class T>
void RegisterModuleClass(const TypeRecord& base, int32_t persistentTypeID)
{
    ClassRegistry::RegisterType(
        MakeTypeRegistration(T::s_Type, &base, T::kName, persistentTypeID, DefaultObjectFactory<T>, sizeof(T)));
}

const char* const kInstalledRows[] = {"PlayerSettings",   "InputManager",    "BuildSettings",
                                      "GraphicsSettings", "QualitySettings", "PreloadData"};

// The persistent type id of the class that stands in for each slot's manager in written files.
const std::map<int32_t, int32_t> kStandInTypes = {
    {kPlayerSettingsSlot, 129},  {kInputManagerSlot, 13},
    {kTagManagerSlot, 78},       {kAudioManagerSlot, 11},
    {kGraphicsSettingsSlot, 30}, {kBuildSettingsSlot, 141},
    {kQualitySettingsSlot, 47},  {kRuntimeInitializeOnLoadManagerSlot, 300},
};
} // namespace

void ManagerTest::SetUp()
{
    objecttest::StartObjectSystem();
    SetupObjectsLibrary();
    SetupSerializationLibrary();
    SetupGameObjectsLibrary();
    Install<TestPlayerSettings>();
    Install<TestInputManager>();
    Install<TestBuildSettings>();
    Install<TestGraphicsSettings>();
    Install<TestQualitySettings>();
    Install<TestPreloadData>();
    RegisterAllCoreClasses();
    RegisterModuleClass<TestAudioManager>(GlobalGameManager::s_Type, 11);
    RegisterModuleClass<TestPlayerSettingsVariant>(TestPlayerSettings::s_Type, 9000);
    RegisterModuleClass<TestLowerCasePhysicsManager>(GlobalGameManager::s_Type, 9001);
    RegisterModuleClass<TestOcclusionCullingSettings>(LevelGameManager::s_Type, 29);
    RegisterModuleClass<TestNavMeshSettings>(LevelGameManager::s_Type, 196);
    ClassRegistry::RegisterType(MakeTypeRegistration(TestAsset::s_Type, &Object::s_Type, "TestAsset", kTestAssetTypeID,
                                                     DefaultObjectFactory<TestAsset>, sizeof(TestAsset)));
    ClassRegistry::BuildRuntimeTypeIndices();
    InitializeManagerTable();

    CreateVirtualFileSystem();
    CreateAsyncReadManager();
    store = CreateObjectStore();
    AssetReads().clear();
}

void ManagerTest::TearDown()
{
    store->AwakePendingObjects();
    DestroyObjectStore();
    DestroyAsyncReadManager();
    DestroyVirtualFileSystem();
    objecttest::StopObjectSystem();
    GetManagerContext() = ManagerTable{};
    for (const char* row : kInstalledRows)
        InstallCoreClassRegistration(row, nullptr, nullptr);
}

EngineString ManagerTest::Write(const std::string& name, const AssetFileWriter& writer)
{
    std::string path = scratch.Join(name);
    EXPECT_TRUE(writer.WriteToFile(path));
    return EngineString(path.c_str());
}

EngineString ManagerTest::WriteManagers(const std::string& name, std::initializer_list<int32_t> slots)
{
    AssetFileWriter writer;
    for (int32_t slot : slots)
    {
        int32_t type = writer.AddType(kStandInTypes.at(slot));
        // The empty lists of the tag manager and the initialize-on-load manager; the stand-ins store nothing.
        std::vector<uint8_t> payload;
        if (slot == kTagManagerSlot)
            payload = StoredBytes().Int(0).Int(0).Int(0).bytes;
        else if (slot == kRuntimeInitializeOnLoadManagerSlot)
            payload = std::vector<uint8_t>(8 * 4, 0);
        writer.AddObject(slot + 1, type, payload);
    }
    return Write(name, writer);
}
} // namespace gameobjectstest
