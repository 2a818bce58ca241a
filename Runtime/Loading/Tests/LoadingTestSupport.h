#pragma once

// A fresh object system with the core classes, the loading library's classes and an object store over
// writer-made files in a scratch folder. Stand-ins that store one int ("m_Value"):
//   TestScript   in the MonoScript row     TestTexture in the Texture2D row
//   TestMesh     in the Mesh row           TestAsset   a plain Object class (type 9100)
//   TestBehaviour in the MonoBehaviour row
// Every read records its id and the progress of the operation set in CurrentOperation().

#include "Runtime/Loading/AssetBundles/AssetBundleManager.h"
#include "Runtime/Loading/IBuildSettings.h"
#include "Runtime/Loading/PreloadOperation.h"
#include "Runtime/Objects/GameObjects/Component.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"
#include "Runtime/Serialization/Transfer/SerializeEntryPoints.h"
#include "Tests/Support/StoredBytes.h"
#include "Tests/Support/TestFiles.h"
#include "Tools/AssetFileWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace loadingtest
{
struct ReadRecord
{
    InstanceID id;
    float progress;
};
std::vector<ReadRecord>& Reads();
PreloadOperation*& CurrentOperation();

// The plain object base of the asset stand-ins, constructed as components are.
class AssetBase : public Object
{
public:
    AssetBase(MemoryLabel label, CreationMode) : Object(label) {}
};

#define LOADINGTEST_OBJECT(Class, Base, RowName)                                                                       \
    class Class : public Base                                                                                          \
    {                                                                                                                  \
    public:                                                                                                            \
        Class(MemoryLabel label, CreationMode mode) : Base(label, mode) {}                                             \
        static inline TypeRecord s_Type{};                                                                             \
        const TypeRecord* GetType() const override { return &s_Type; }                                                 \
        static constexpr const char* kName = RowName;                                                                  \
        int32_t value = 0;                                                                                             \
        template <class TransferFunction>                                                                              \
        void Serialize(TransferFunction& transfer)                                                                     \
        {                                                                                                              \
            transfer.Transfer(value, "m_Value");                                                                       \
            if constexpr (TransferFunction::kIsReading)                                                                \
                RecordRead(GetInstanceID());                                                                           \
        }                                                                                                              \
        VELTO_DECLARE_SERIALIZE_ENTRY_POINTS                                                                           \
    };

// Assets are plain objects; the behaviour stand-in is a component, as the collection treats its row.
#define LOADINGTEST_ASSET(Class, RowName) LOADINGTEST_OBJECT(Class, ::loadingtest::AssetBase, RowName)

void RecordRead(InstanceID id);

LOADINGTEST_ASSET(TestScript, "MonoScript")
LOADINGTEST_ASSET(TestTexture, "Texture2D")
LOADINGTEST_ASSET(TestMesh, "Mesh")
LOADINGTEST_ASSET(TestAsset, "TestAsset")
LOADINGTEST_OBJECT(TestBehaviour, Component, "MonoBehaviour")

constexpr int32_t kTestAssetTypeID = 9100;
constexpr int32_t kMonoBehaviourTypeID = 114;
constexpr int32_t kMonoScriptTypeID = 115;
constexpr int32_t kTexture2DTypeID = 28;
constexpr int32_t kMeshTypeID = 43;
constexpr int32_t kResourceManagerTypeID = 147;
constexpr int32_t kPreloadDataTypeID = 150;

// Build settings with a scene list and hash tables set by the test; installed in its slot while it lives.
class FakeBuildSettings : public IBuildSettings
{
public:
    FakeBuildSettings() { InterfaceSlot<IBuildSettings>::Set(this); }
    ~FakeBuildSettings() override { InterfaceSlot<IBuildSettings>::Set(nullptr); }

    int32_t GetSceneCount() const override { return int32_t(scenes.size()); }
    EngineString GetScenePathAt(int32_t index) const override;
    EngineString GetLevelNameAt(int32_t index) const override;
    // The first scene whose path equals the text, or ends with "/" and the text followed by ".velto".
    int32_t FindSceneIndex(const EngineString& nameOrPath) const override;
    EngineString FindScenePath(const EngineString& nameOrPath) const override;
    const RuntimeClassHashes& runtimeClassHashes() const override { return classHashes; }
    const ScriptHashes& scriptHashes() const override { return scripts; }

    std::vector<std::string> scenes;
    RuntimeClassHashes classHashes;
    ScriptHashes scripts;
};

class LoadingTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    EngineString Write(const std::string& name, const AssetFileWriter& writer);
    InstanceID IDOf(const EngineString& path, int64_t localID)
    {
        return store->GetInstanceIDFromPathAndLocalID(path, localID);
    }
    template <typename T>
    static T* Make()
    {
        return static_cast<T*>(Object::Produce(&T::s_Type, 0, kLabelBaseObject, kCreateDefault));
    }
    static bool IsLive(InstanceID id);

    ScratchDirectory scratch;
    ObjectStore* store = nullptr;
};

// A loading test with the bundle registry made for it.
class BundleRegistryTest : public LoadingTest
{
protected:
    void SetUp() override
    {
        LoadingTest::SetUp();
        CreateAssetBundleManager();
        manager = GetAssetBundleManager();
    }
    void TearDown() override
    {
        DestroyAssetBundleManager();
        LoadingTest::TearDown();
    }

    AssetBundleManager* manager = nullptr;
};
} // namespace loadingtest
