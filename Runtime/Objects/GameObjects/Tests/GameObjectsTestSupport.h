#pragma once

// A fresh object system with the core classes, the manager table bound and an object store over
// writer-made files in a scratch folder. The manager classes of later modules are stood in for:
//   TestPlayerSettings, TestInputManager, TestBuildSettings, TestGraphicsSettings, TestQualitySettings
//                                         empty global managers in their core class rows
//   TestPreloadData                       m_Name and m_Assets, in the PreloadData row
//   TestAudioManager                      a module's global manager (slot 3)
//   TestPlayerSettingsVariant             derived from TestPlayerSettings, bound to no slot
//   TestOcclusionCullingSettings, TestNavMeshSettings   scene managers whose IsInUse the test sets
//   TestAsset                             an int, recording the order in which assets are read
//   "physicsmanager"                      a class whose name differs from slot 9's only in case

#include "Runtime/Objects/GameObjects/GlobalGameManager.h"
#include "Runtime/Objects/GameObjects/IPreloadDataAssets.h"
#include "Runtime/Objects/GameObjects/LevelGameManager.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"
#include "Tests/Support/StoredBytes.h"
#include "Tests/Support/TestFiles.h"
#include "Tools/AssetFileWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gameobjectstest
{
#define GAMEOBJECTSTEST_MANAGER(Class, Base, RowName)                                                                  \
    class Class : public Base                                                                                          \
    {                                                                                                                  \
    public:                                                                                                            \
        Class(MemoryLabel label, CreationMode mode) : Base(label, mode) {}                                             \
        static inline TypeRecord s_Type{};                                                                             \
        const TypeRecord* GetType() const override { return &s_Type; }                                                 \
        static constexpr const char* kName = RowName;                                                                  \
    };

GAMEOBJECTSTEST_MANAGER(TestPlayerSettings, GlobalGameManager, "PlayerSettings")
GAMEOBJECTSTEST_MANAGER(TestInputManager, GlobalGameManager, "InputManager")
GAMEOBJECTSTEST_MANAGER(TestBuildSettings, GlobalGameManager, "BuildSettings")
GAMEOBJECTSTEST_MANAGER(TestGraphicsSettings, GlobalGameManager, "GraphicsSettings")
GAMEOBJECTSTEST_MANAGER(TestQualitySettings, GlobalGameManager, "QualitySettings")
GAMEOBJECTSTEST_MANAGER(TestAudioManager, GlobalGameManager, "AudioManager")
GAMEOBJECTSTEST_MANAGER(TestPlayerSettingsVariant, TestPlayerSettings, "PlayerSettingsVariant")
GAMEOBJECTSTEST_MANAGER(TestLowerCasePhysicsManager, GlobalGameManager, "physicsmanager")

#define GAMEOBJECTSTEST_SCENE_MANAGER(Class, RowName)                                                                  \
    class Class : public LevelGameManager                                                                              \
    {                                                                                                                  \
    public:                                                                                                            \
        Class(MemoryLabel label, CreationMode mode) : LevelGameManager(label, mode) {}                                 \
        static inline TypeRecord s_Type{};                                                                             \
        const TypeRecord* GetType() const override { return &s_Type; }                                                 \
        static constexpr const char* kName = RowName;                                                                  \
        bool IsInUse() const override { return inUse; }                                                                \
        bool inUse = true;                                                                                             \
    };

GAMEOBJECTSTEST_SCENE_MANAGER(TestOcclusionCullingSettings, "OcclusionCullingSettings")
GAMEOBJECTSTEST_SCENE_MANAGER(TestNavMeshSettings, "NavMeshSettings")

// The instance ids of the test assets in the order they were read.
std::vector<InstanceID>& AssetReads();

class TestAsset : public Object
{
public:
    TestAsset(MemoryLabel label, CreationMode) : Object(label) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }

    int32_t value = 0;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(value, "m_Value");
        if constexpr (TransferFunction::kIsReading)
            AssetReads().push_back(GetInstanceID());
    }
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS
};

class TestPreloadData : public NamedObject, public IPreloadDataAssets
{
public:
    TestPreloadData(MemoryLabel label, CreationMode mode) : NamedObject(label, mode) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
    static constexpr const char* kName = "PreloadData";

    void GetAssetInstanceIDs(dynamic_array<InstanceID>& ids) const override;

    dynamic_array<PPtr<Object>> assets{kLabelDynamicArray};
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        NamedObject::Serialize(transfer);
        transfer.Transfer(assets, "m_Assets");
    }
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS
};

constexpr int32_t kTestAssetTypeID = 9002;

class ManagerTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The scratch path of a file.
    EngineString Write(const std::string& name, const AssetFileWriter& writer);
    // A global settings file with an empty manager of the slot's stand-in class at local id slot + 1,
    // for each of the given slots (ascending).
    EngineString WriteManagers(const std::string& name, std::initializer_list<int32_t> slots);
    InstanceID IDOf(const EngineString& path, int64_t localID)
    {
        return store->GetInstanceIDFromPathAndLocalID(path, localID);
    }
    template <typename T>
    static T* Make()
    {
        return static_cast<T*>(Object::Produce(&T::s_Type, 0, kLabelBaseObject, kCreateDefault));
    }

    ScratchDirectory scratch;
    ObjectStore* store = nullptr;
};
} // namespace gameobjectstest
