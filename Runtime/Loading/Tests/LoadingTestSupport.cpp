#include "Runtime/Loading/Tests/LoadingTestSupport.h"

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Loading/LoadingSetup.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialization/SerializationSetup.h"

#include <algorithm>
#include <cstring>

namespace loadingtest
{
VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(TestScript)
VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(TestTexture)
VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(TestMesh)
VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(TestAsset)
VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(TestBehaviour)

EngineString FakeBuildSettings::GetScenePathAt(int32_t index) const
{
    return index >= 0 && index < GetSceneCount() ? EngineString(scenes[index].c_str()) : EngineString();
}

EngineString FakeBuildSettings::GetLevelNameAt(int32_t index) const
{
    return index >= 0 && index < GetSceneCount() ? EngineString(("level" + std::to_string(index)).c_str())
                                                 : EngineString();
}

int32_t FakeBuildSettings::FindSceneIndex(const EngineString& nameOrPath) const
{
    std::string text = nameOrPath.c_str();
    for (uint32_t i = 0; i < scenes.size(); ++i)
    {
        const std::string& scene = scenes[i];
        std::string suffix = "/" + text + ".velto";
        if (scene == text ||
            (scene.size() > suffix.size() && scene.compare(scene.size() - suffix.size(), suffix.size(), suffix) == 0))
            return int32_t(i);
    }
    return -1;
}

EngineString FakeBuildSettings::FindScenePath(const EngineString& nameOrPath) const
{
    return GetScenePathAt(FindSceneIndex(nameOrPath));
}

std::vector<ReadRecord>& Reads()
{
    static std::vector<ReadRecord> reads;
    return reads;
}

PreloadOperation*& CurrentOperation()
{
    static PreloadOperation* operation = nullptr;
    return operation;
}

void RecordRead(InstanceID id)
{
    PreloadOperation* operation = CurrentOperation();
    Reads().push_back({id, operation != nullptr ? operation->GetProgress() : -1.0f});
}

namespace
{
template <class T>
void Install()
{
    objecttest::InstallTestClassInItsRow<T>();
}

const char* const kInstalledRows[] = {"MonoScript",  "Texture2D",          "Mesh", "ResourceManager", "PreloadData",
                                      "AssetBundle", "AssetBundleManifest"};
} // namespace

void LoadingTest::SetUp()
{
    objecttest::StartObjectSystem();
    SetupObjectsLibrary();
    SetupSerializationLibrary();
    SetupGameObjectsLibrary();
    SetupLoadingLibrary();
    Install<TestScript>();
    Install<TestTexture>();
    Install<TestMesh>();
    Install<TestBehaviour>();
    RegisterAllCoreClasses();
    ClassRegistry::RegisterType(MakeTypeRegistration(TestAsset::s_Type, &Object::s_Type, "TestAsset", kTestAssetTypeID,
                                                     DefaultObjectFactory<TestAsset>, sizeof(TestAsset)));
    ClassRegistry::BuildRuntimeTypeIndices();
    InitializeManagerTable();

    CreateVirtualFileSystem();
    CreateAsyncReadManager();
    store = CreateObjectStore();
    Reads().clear();
    CurrentOperation() = nullptr;
}

void LoadingTest::TearDown()
{
    DestroyPreloadManager();
    store->AwakePendingObjects();
    DestroyObjectStore();
    DestroyAsyncReadManager();
    DestroyVirtualFileSystem();
    objecttest::StopObjectSystem();
    GetManagerContext() = ManagerTable{};
    for (const char* row : kInstalledRows)
        InstallCoreClassRegistration(row, nullptr, nullptr);
    CurrentOperation() = nullptr;
}

EngineString LoadingTest::Write(const std::string& name, const AssetFileWriter& writer)
{
    std::string path = scratch.Join(name);
    EXPECT_TRUE(writer.WriteToFile(path));
    return EngineString(path.c_str());
}

bool LoadingTest::IsLive(InstanceID id)
{
    return GetInstanceIdMap().Find(id) != nullptr;
}
} // namespace loadingtest
