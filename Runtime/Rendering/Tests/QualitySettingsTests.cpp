#include "Runtime/Rendering/Settings/QualitySettings.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Rendering/RenderingSetup.h"
#include "Runtime/Serialization/SerializationSetup.h"
#include "Runtime/Serialization/Tests/StoredObjectFixture.h"
#include "Runtime/Serialization/Transfer/ObjectMemoryStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// What the quality settings pushed, and a preference store.
struct Recorded
{
    static inline bool hasPreference = false;
    static inline int32_t preference = 0;
    static inline std::vector<int32_t> preferenceWrites;
    static inline int32_t screenRefreshes = 0;
    static inline int32_t maximumLOD = -1;
    static inline float lodBias = -1.0f;
    static inline int32_t applies = 0;

    static void Clear()
    {
        hasPreference = false;
        preference = 0;
        preferenceWrites.clear();
        screenRefreshes = 0;
        maximumLOD = -1;
        lodBias = -1.0f;
        applies = 0;
    }
    static QualitySettingsHooks Hooks()
    {
        QualitySettingsHooks hooks;
        hooks.getPreferenceInt = [](const char*, int32_t fallback) { return hasPreference ? preference : fallback; };
        hooks.setPreferenceInt = [](const char* key, int32_t value)
        {
            EXPECT_STREQ(key, "VeltoGraphicsQuality");
            preferenceWrites.push_back(value);
        };
        hooks.setAnisotropicMode = [](int32_t) { ++applies; };
        hooks.setLODBias = [](float bias)
        {
            lodBias = bias;
            return true;
        };
        hooks.setMaximumLODLevel = [](int32_t level)
        {
            maximumLOD = level;
            return true;
        };
        hooks.reapplyScreenResolution = [] { ++screenRefreshes; };
        return hooks;
    }
};

class QualitySettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Recorded::Clear();
        SetQualitySettingsHooks(Recorded::Hooks());
        objecttest::StartObjectSystem();
        SetupObjectsLibrary();
        SetupSerializationLibrary();
        SetupGameObjectsLibrary();
        SetupRenderingLibrary();
        RegisterAllCoreClasses();
        ClassRegistry::BuildRuntimeTypeIndices();
        quality = static_cast<QualitySettings*>(
            Object::Produce(&QualitySettings::s_Type, 0, kLabelBaseObject, kCreateDefault));
        quality->Reset();
    }
    void TearDown() override
    {
        objecttest::StopObjectSystem();
        SetQualitySettingsHooks(QualitySettingsHooks());
    }

    // Reads a hand-built stored object by field name.
    void ReadStored(const convertingtest::StoredObject& stored)
    {
        convertingtest::OpenedReader opened(stored);
        quality->ReadSerializedConverting(opened.reader);
        ASSERT_FALSE(opened.reader.HasError());
    }

    QualitySettings* quality = nullptr;
};

// A stored level holding only its name.
void AddNamedLevel(convertingtest::StoredObject& stored, uint32_t parent, const char* fieldName, const char* name)
{
    uint32_t level = stored.Add(parent, fieldName, "QualitySetting", -1);
    stored.AddString(level, "name");
    stored.PutString(name);
}

convertingtest::StoredObject StoredSettings(uint16_t version)
{
    convertingtest::StoredObject stored("Base", "QualitySettings");
    stored.tree.Node(stored.tree.Root()).version = version;
    return stored;
}
} // namespace

TEST_F(QualitySettingsTest, SelectionClampsAndStoresTheSelectedIndex)
{
    const std::pair<int32_t, int32_t> cases[] = {{-5, 0}, {99, 5}, {2, 2}};
    for (const auto& [level, expected] : cases)
    {
        Recorded::preferenceWrites.clear();
        quality->SetCurrentIndex(level, false);
        EXPECT_EQ(quality->GetCurrentIndex(), expected) << level;
        EXPECT_EQ(Recorded::preferenceWrites, std::vector<int32_t>{expected}) << level;
    }
    quality->SetCurrentIndex(0, false);
    Recorded::preferenceWrites.clear();
    quality->DecreaseLevel(false);
    EXPECT_EQ(quality->GetCurrentIndex(), 0);
    EXPECT_EQ(Recorded::preferenceWrites, std::vector<int32_t>{0});
    quality->SetCurrentIndex(5, false);
    quality->IncreaseLevel(false);
    EXPECT_EQ(quality->GetCurrentIndex(), 5);

    EXPECT_TRUE(quality->SetCurrentIndexByName(EngineString("Medium"), false));
    EXPECT_EQ(quality->GetCurrentIndex(), 2);
    EXPECT_FALSE(quality->SetCurrentIndexByName(EngineString("Mediu"), false));
    EXPECT_FALSE(quality->SetCurrentIndexByName(EngineString("medium"), false));
    EXPECT_EQ(quality->GetCurrentIndex(), 2);
}

TEST_F(QualitySettingsTest, OnlyAChangedAntiAliasingOrVSyncRebuildsTheScreenBuffers)
{
    // "Very High" and "Ultra" share anti-aliasing 2 and vSync 1; "High" has anti-aliasing 0.
    quality->SetCurrentIndex(4, true);
    Recorded::screenRefreshes = 0;
    quality->SetCurrentIndex(5, true);
    EXPECT_EQ(Recorded::screenRefreshes, 0);
    quality->SetCurrentIndex(3, true);
    EXPECT_EQ(Recorded::screenRefreshes, 1);
    // Without expensive changes the screen is left alone.
    quality->SetCurrentIndex(0, false);
    EXPECT_EQ(Recorded::screenRefreshes, 1);
}

TEST_F(QualitySettingsTest, LoadingTakesThePreferenceClampedToTheList)
{
    quality->GetLevelsForEditing().resize(4);
    const std::pair<int32_t, int32_t> cases[] = {{7, 3}, {-2, 0}, {1, 1}};
    for (const auto& [preference, expected] : cases)
    {
        Recorded::hasPreference = true;
        Recorded::preference = preference;
        quality->AwakeAfterLoad(0);
        EXPECT_EQ(quality->GetCurrentIndex(), expected) << preference;
    }
    EXPECT_TRUE(Recorded::preferenceWrites.empty());
    // Without a stored choice the loaded index is the default.
    Recorded::hasPreference = false;
    quality->AwakeAfterLoad(0);
    EXPECT_EQ(quality->GetCurrentIndex(), 1);
}

TEST_F(QualitySettingsTest, AnEmptyListGetsTheHighLevelBeforeAnyUse)
{
    quality->GetLevelsForEditing().clear();
    quality->CheckConsistency();
    ASSERT_EQ(quality->GetLevels().size(), 1u);
    EXPECT_EQ(quality->GetLevels()[0].name, "High");
    EXPECT_EQ(quality->GetCurrentIndex(), 0);

    // Loaded data may leave the list empty: loading, applying and the setters repair it first.
    quality->GetLevelsForEditing().clear();
    quality->AwakeAfterLoad(0);
    EXPECT_EQ(quality->GetLevels().size(), 1u);
    quality->GetLevelsForEditing().clear();
    quality->SetShadowDistance(12.0f);
    EXPECT_EQ(quality->GetCurrent().shadowDistance, 12.0f);
    quality->GetLevelsForEditing().clear();
    quality->ApplySettings(-1, false);
    EXPECT_EQ(quality->GetLevels().size(), 1u);
}

TEST_F(QualitySettingsTest, TheStrippedLevelFloorsTheMaximumLODLevel)
{
    quality->SetCurrentIndex(0, false);
    quality->SetStrippedMaximumLODLevel(2);
    quality->ApplySettings(-1, false);
    EXPECT_EQ(Recorded::maximumLOD, 2);
    EXPECT_EQ(Recorded::lodBias, 0.3f);
    quality->SetMaximumLODLevel(5);
    EXPECT_EQ(Recorded::maximumLOD, 5);
}

TEST_F(QualitySettingsTest, SettersClampAndChangedValuesRunTheirFollowUps)
{
    quality->SetAntiAliasing(5);
    EXPECT_EQ(quality->GetCurrent().antiAliasing, 4);
    quality->SetAntiAliasing(3);
    EXPECT_EQ(quality->GetCurrent().antiAliasing, 2);

    Recorded::screenRefreshes = 0;
    quality->SetVSyncCount(3);
    EXPECT_EQ(quality->GetCurrent().vSyncCount, 2);
    EXPECT_EQ(Recorded::screenRefreshes, 1);
    quality->SetVSyncCount(2);
    EXPECT_EQ(Recorded::screenRefreshes, 1);

    int32_t applies = Recorded::applies;
    quality->SetLODBias(quality->GetCurrent().lodBias);
    EXPECT_EQ(Recorded::applies, applies);
    quality->SetLODBias(0.0f);
    EXPECT_EQ(Recorded::applies, applies + 1);
    EXPECT_EQ(quality->GetCurrent().lodBias, 0.01f);

    Vector3f splits{-1.0f, 0.5f, 2.0f};
    quality->SetShadowCascade4Split(splits);
    EXPECT_EQ(splits.x, 0.0f);
    EXPECT_EQ(splits.z, 1.0f);
    EXPECT_EQ(quality->GetCurrent().shadowCascade4Split.y, 0.5f);
    quality->SetShadowCascades(3);
    EXPECT_EQ(quality->GetCurrent().shadowCascades, 2);
    quality->SetAsyncUploadTimeSlice(40);
    EXPECT_EQ(quality->GetCurrent().asyncUploadTimeSlice, 33);
    quality->SetAsyncUploadBufferSize(1);
    EXPECT_EQ(quality->GetCurrent().asyncUploadBufferSize, 2);
    quality->SetResolutionScalingFixedDPIFactor(20.0f);
    EXPECT_EQ(quality->GetCurrent().resolutionScalingFixedDPIFactor, 10.0f);
}

TEST_F(QualitySettingsTest, WrittenDataReadsBackWhole)
{
    quality->SetCurrentIndex(2, false);
    quality->SetStrippedMaximumLODLevel(1);
    quality->GetLevelsForEditing()[4].particleRaycastBudget = 77;
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*quality, buffer));

    quality->GetLevelsForEditing().clear();
    quality->SetStrippedMaximumLODLevel(0);
    ASSERT_TRUE(ReadObjectFromMemory(*quality, buffer, 0));
    EXPECT_EQ(quality->GetCurrentIndex(), 2);
    ASSERT_EQ(quality->GetLevels().size(), 6u);
    EXPECT_EQ(quality->GetLevels()[5].name, "Ultra");
    EXPECT_EQ(quality->GetLevels()[4].particleRaycastBudget, 77);
    EXPECT_EQ(quality->GetStrippedMaximumLODLevel(), 1);

    // A level count no stream of this size could hold is refused.
    dynamic_array<uint8_t> corrupt(buffer);
    int32_t huge = 0x10000000;
    std::memcpy(corrupt.data() + 4, &huge, sizeof(huge));
    EXPECT_FALSE(ReadObjectFromMemory(*quality, corrupt, 0));
}

TEST_F(QualitySettingsTest, VersionFourRenamesTheSixLevelsAndTakesTheStandaloneLevel)
{
    for (bool withStandalone : {false, true})
    {
        convertingtest::StoredObject stored = StoredSettings(4);
        stored.AddInts({{"m_CurrentQuality", 1}});
        uint32_t element = stored.AddArray(0, "m_QualitySettings", "vector", "QualitySetting", -1);
        stored.AddString(element, "name");
        stored.Put(int32_t(6));
        for (const char* name : {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"})
            stored.PutString(name);
        if (withStandalone)
            stored.AddInts({{"m_DefaultStandaloneQuality", 4}});
        ReadStored(stored);
        ASSERT_EQ(quality->GetLevels().size(), 6u);
        const char* names[] = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(quality->GetLevels()[uint32_t(i)].name, names[i]) << i;
        EXPECT_EQ(quality->GetCurrentIndex(), withStandalone ? 4 : 3);
    }
}

TEST_F(QualitySettingsTest, VersionThreeReadsTheOldLevelFieldsAndVersionTwoDropsTheProjection)
{
    for (uint16_t version : {uint16_t(3), uint16_t(2)})
    {
        quality->GetLevelsForEditing().clear();
        convertingtest::StoredObject stored = StoredSettings(version);
        uint32_t good = stored.Add(0, "Good", "QualitySetting", -1);
        stored.AddString(good, "name");
        stored.PutString("Good");
        stored.Add(good, "pixelLightCount", "int");
        stored.Put(int32_t(9));
        stored.AddInts({{"m_StrippedMaximumLODLevel", 2}});
        ReadStored(stored);
        ASSERT_EQ(quality->GetLevels().size(), 6u) << version;
        EXPECT_EQ(quality->GetLevels()[3].name, "Good") << version;
        EXPECT_EQ(quality->GetLevels()[3].pixelLightCount, 9) << version;
        EXPECT_EQ(quality->GetLevels()[4].name, "Very High") << version;
        EXPECT_EQ(quality->GetCurrentIndex(), 3) << version;
        EXPECT_EQ(quality->GetStrippedMaximumLODLevel(), 2) << version;
        for (const QualitySetting& level : quality->GetLevels())
            EXPECT_EQ(level.shadowProjection, version == 2 ? 0 : 1) << version;
    }
}
