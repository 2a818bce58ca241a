#include "Runtime/Rendering/Tests/LightTestSupport.h"

#include "Runtime/Objects/GameObjects/ObjectDestruction.h"
#include "Runtime/Serialization/TypeTrees/FieldRenameRegistry.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using lighttest::FakeTexture;
using lighttest::LightingRecord;
using lighttest::LightTest;

namespace
{
// A command buffer that reports its deletion.
class TestCommandBuffer : public CountedCommandBuffer
{
public:
    explicit TestCommandBuffer(bool* deleted) : m_Deleted(deleted) {}

protected:
    ~TestCommandBuffer() override { *m_Deleted = true; }

private:
    bool* m_Deleted;
};

// A culling result's snapshot: one more reference on the light's current record.
struct Snapshot
{
    explicit Snapshot(const Light& light) : data(&const_cast<LightRenderData&>(light.GetRenderData()))
    {
        data->AddRef();
    }
    ~Snapshot() { data->Release(); }
    LightRenderData* data;
};
} // namespace

TEST_F(LightTest, AWriteWhileTheRecordIsHeldClonesItOnceAndLeavesTheHolderItsValues)
{
    Light* light = MakeLight("light");
    float falloff[kFalloffTableValueCount];
    for (uint32_t i = 0; i < kFalloffTableValueCount; ++i)
        falloff[i] = float(i + 1) / 16.0f;
    ASSERT_TRUE(light->GetWritableRenderData().SetFalloffTable(falloff, kFalloffTableValueCount));
    SharedFalloffData* shared = light->GetRenderData().GetFalloffTable().GetShared();
    ASSERT_NE(shared, nullptr);
    const int32_t sharedCount = shared->GetRefCount();
    const LightRenderData* original = &light->GetRenderData();
    {
        Snapshot snapshot(*light);
        EXPECT_EQ(original->GetRefCount(), 2);

        light->SetIntensity(2.0f);
        const LightRenderData* clone = &light->GetRenderData();
        EXPECT_NE(clone, original);
        EXPECT_EQ(clone->GetRefCount(), 1);
        EXPECT_EQ(snapshot.data->GetRefCount(), 1);
        EXPECT_EQ(snapshot.data->m_Intensity, 1.0f);
        EXPECT_EQ(clone->m_Intensity, 2.0f);
        // The clone carries every setting on.
        EXPECT_EQ(clone->m_Range, 10.0f);
        EXPECT_EQ(clone->m_Owner, light->GetInstanceID());
        EXPECT_EQ(clone->GetFalloffTable().GetShared(), shared);
        EXPECT_EQ(shared->GetRefCount(), sharedCount + 1);

        light->SetColor(ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_EQ(&light->GetRenderData(), clone);
        EXPECT_EQ(snapshot.data->m_Color.g, 1.0f);
    }
    // The released snapshot took its falloff reference with it.
    EXPECT_EQ(shared->GetRefCount(), sharedCount);

    // A holder that let go before the write leaves the light writing in place.
    const LightRenderData* current = &light->GetRenderData();
    {
        Snapshot snapshot(*light);
    }
    light->SetIntensity(3.0f);
    EXPECT_EQ(&light->GetRenderData(), current);
}

TEST_F(LightTest, SettersStoreWhatTheyAreGiven)
{
    Light* light = MakeLight("light");
    light->SetIntensity(-1.0f);
    EXPECT_EQ(light->GetRenderData().m_Intensity, 0.0f);

    light->SetType(kLightArea);
    EXPECT_EQ(light->GetRenderData().m_Lightmapping, 2);

    {
        CoreLogCapture log;
        light->SetType(5);
        EXPECT_EQ(light->GetRenderData().m_Type, 5);
        EXPECT_EQ(log.Count("Unsupported light type"), 1u);
    }
    light->CheckConsistency();
    EXPECT_EQ(light->GetRenderData().m_Type, kLightArea);

    light->SetAlreadyLightmapped(false);
    const LightBakingOutput& output = light->GetRenderData().m_BakingOutput;
    EXPECT_EQ(output.probeOcclusionLightIndex, -1);
    EXPECT_EQ(output.occlusionMaskChannel, -1);
    EXPECT_EQ(output.lightmappingMask, 0);
    light->SetAlreadyLightmapped(true);
    EXPECT_EQ(light->GetRenderData().m_BakingOutput.lightmappingMask, 0x20002);
    EXPECT_EQ(light->GetRenderData().m_BakingOutput.occlusionMaskChannel, -1);
}

TEST_F(LightTest, CookiesAreKeptOnlyWhereTheyFit)
{
    Light* light = MakeLight("light");
    // The current cookie (none) again: not even a refresh, which would clone a held record.
    {
        Snapshot snapshot(*light);
        light->SetCookie(nullptr);
        EXPECT_EQ(&light->GetRenderData(), snapshot.data);
    }

    FakeTexture* square = lighttest::Make<FakeTexture>();
    FakeTexture* wide = lighttest::Make<FakeTexture>();
    wide->width = 64;
    wide->height = 32;

    // A point light keeps only a cube map.
    light->SetCookie(square);
    EXPECT_EQ(light->GetRenderData().m_Cookie, 0);

    light->SetType(kLightSpot);
    light->SetCookie(square);
    EXPECT_EQ(light->GetRenderData().m_Cookie, square->GetInstanceID());
    EXPECT_TRUE(light->GetRenderData().m_CookiePresent);
    {
        Snapshot snapshot(*light);
        light->SetCookie(square);
        EXPECT_EQ(&light->GetRenderData(), snapshot.data);
    }

    CoreLogCapture log;
    light->SetCookie(wide);
    EXPECT_EQ(log.Count("Spotlight cookies must be square (width and height must be equal)"), 1u);
    EXPECT_EQ(light->GetRenderData().m_Cookie, 0);
    EXPECT_FALSE(light->GetRenderData().m_CookiePresent);
}

TEST_F(LightTest, AwakeningWithBitZeroOfTheModeKeepsTheOldMatrices)
{
    Light* light = MakeLight("light");
    TransformOf(*light).SetPosition(Vector3f(1.0f, 2.0f, 3.0f));

    light->AwakeAfterLoad(1);
    EXPECT_EQ(light->GetRenderData().m_LocalToWorld[12], 0.0f);

    light->AwakeAfterLoad(0);
    EXPECT_EQ(light->GetRenderData().m_LocalToWorld[12], 1.0f);
    EXPECT_EQ(light->GetRenderData().m_WorldToLocal[13], -2.0f);
    EXPECT_EQ(light->GetRenderData().m_RenderRecord.positionOrDirection.z, 3.0f);
}

TEST_F(LightTest, CommandBuffersNeedABufferAndOneOfTheSixEvents)
{
    Light* light = MakeLight("light");
    {
        CoreLogCapture log;
        EXPECT_FALSE(light->AddCommandBuffer(0, nullptr, 0));
        EXPECT_EQ(log.Count("null CommandBuffer passed to Light.AddCommandBuffer"), 1u);
    }
    bool deleted = false;
    TestCommandBuffer* buffer = new TestCommandBuffer(&deleted);
    for (int32_t event : {-1, 6})
    {
        CoreLogCapture log;
        EXPECT_FALSE(light->AddCommandBuffer(event, buffer, 1));
        EXPECT_EQ(log.Count("passed to Light.AddCommandBuffer is outside 0 to 5"), 1u) << event;
    }
    EXPECT_EQ(buffer->GetRefCount(), 1);

    EXPECT_TRUE(light->AddCommandBuffer(5, buffer, 0xF0));
    EXPECT_TRUE(light->AddCommandBuffer(2, buffer, 0x0F));
    EXPECT_EQ(buffer->GetRefCount(), 3);
    const CommandBufferEventLists& lists = light->GetRenderData().GetCommandBuffers();
    EXPECT_EQ(lists.GetCount(5), 1u);
    EXPECT_EQ(lists.GetMask(5, 0), 0xF0u);
    EXPECT_EQ(lists.GetCount(2), 1u);

    // A clone holds its own references; the light's clean-up empties its record in place.
    Snapshot snapshot(*light);
    light->SetIntensity(2.0f);
    EXPECT_EQ(buffer->GetRefCount(), 5);
    buffer->Release();
    DestroyObjectImmediate(light);
    EXPECT_EQ(buffer->GetRefCount(), 2);
    snapshot.data->RemoveAllCommandBuffers();
    EXPECT_TRUE(deleted);
}

TEST_F(LightTest, AHaloEntryExistsWhileTheLightIsAddedAndDrawsOne)
{
    GameObject* gameObject = MakeGameObject("light");
    Light* light = AddLight(*gameObject);
    light->SetEnabled(false);
    light->GetWritableRenderData().m_DrawHalo = true;
    light->UpdateHalo();
    EXPECT_EQ(light->GetHaloHandle(), 0);

    light->SetEnabled(true);
    ASSERT_NE(light->GetHaloHandle(), 0);
    EXPECT_EQ(LightingRecord::halos.size(), 1u);
    // Strength 1: the light's own colour bytes, red lowest.
    light->SetColor(ColorRGBA(1.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(LightingRecord::halos[light->GetHaloHandle()].first, 0xFFFF00FFu);
    EXPECT_FLOAT_EQ(LightingRecord::halos[light->GetHaloHandle()].second, 10.0f);

    LightingRecord::settings.haloStrength = 0.5f;
    light->GetWritableRenderData().m_AreaSize = Vector2f(2.0f, 5.0f);
    light->SetType(kLightArea);
    EXPECT_FLOAT_EQ(LightingRecord::halos[light->GetHaloHandle()].second, 2.5f);

    light->SetEnabled(false);
    EXPECT_EQ(light->GetHaloHandle(), 0);
    EXPECT_TRUE(LightingRecord::halos.empty());

    // Without render settings there is no entry at all.
    LightingRecord::haveRenderSettings = false;
    light->SetEnabled(true);
    EXPECT_EQ(light->GetHaloHandle(), 0);
}

TEST_F(LightTest, AFlareTakesASlotOnlyWhileTheLightIsAdded)
{
    Light* light = MakeLight("light", false);
    FakeTexture* flare = lighttest::Make<FakeTexture>();
    light->SetFlare(flare);
    EXPECT_EQ(light->GetFlare(), flare->GetInstanceID());
    EXPECT_EQ(light->GetFlareHandle(), -1);

    light->GetGameObject().Activate();
    EXPECT_EQ(light->GetFlareHandle(), 0);
    light->GetGameObject().Deactivate(0);
    EXPECT_EQ(light->GetFlareHandle(), -1);
    EXPECT_EQ(LightingRecord::flaresFreed, 1);
}

TEST_F(LightTest, TheClassRegistersTheTwoOldFieldNames)
{
    CreateFieldRenameRegistry();
    Light::InitializeClass();
    const auto* bounce = FieldRenameRegistry::Find(GetFieldRenameRegistry(), "Light", "m_BounceIntensity");
    const auto* filter = FieldRenameRegistry::Find(GetFieldRenameRegistry(), "Light", "m_ColorFilter");
    ASSERT_NE(bounce, nullptr);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(bounce->count("m_IndirectIntensity"), 1u);
    EXPECT_EQ(filter->count("m_Color"), 1u);
    DestroyFieldRenameRegistry();
}

// ---- The record's own rules ----

TEST(LightRenderDataTest, ResetGivesTheDefaultsAndTheirDerivedValues)
{
    LightRenderData* data = LightRenderData::Create(kLabelDefault);
    EXPECT_EQ(data->GetRefCount(), 1);
    EXPECT_EQ(data->m_BakingOutput.probeOcclusionLightIndex, -1);
    data->m_BakingOutput.lightmappingMask = 7;
    data->Reset();
    EXPECT_EQ(data->m_Type, kLightPoint);
    EXPECT_EQ(data->m_CullingMask, 0xFFFFFFFFu);
    EXPECT_EQ(data->m_Lightmapping, 4);
    EXPECT_EQ(data->m_ColorTemperature, 6570.0f);
    EXPECT_EQ(data->m_Shadows.m_Resolution, -1);
    EXPECT_FLOAT_EQ(data->m_Shadows.m_NormalBias, 0.4f);
    EXPECT_FLOAT_EQ(data->m_SpotCotangent, 3.7320507f);
    EXPECT_FLOAT_EQ(data->m_SpotInverseCosine, 1.0352762f);
    EXPECT_FLOAT_EQ(data->m_AreaLightRange, 7.053368f);
    // The baking output is not a default.
    EXPECT_EQ(data->m_BakingOutput.lightmappingMask, 7);
    EXPECT_EQ(data->GetShadowResolution(), 0);
    data->Release();
}

TEST(LightRenderDataTest, DerivedValuesFollowTheSettings)
{
    LightRenderData* data = LightRenderData::Create(kLabelDefault);
    data->Reset();
    data->m_Type = kLightArea;
    data->m_AreaSize = Vector2f(2.0f, 1.0f);
    data->m_SpotAngle = 179.0f;
    data->UpdateDerivedValues();
    EXPECT_NEAR(data->m_AreaLightRange, 14.106736f, 1e-4f);
    EXPECT_NEAR(data->m_SpotCotangent, 0.0087f, 1e-4f);
    EXPECT_EQ(data->GetBakeModeFlags(), 0x20002);
    // An intensity too small to reach anything reaches nothing, not NaN.
    data->m_Intensity = 0.001f;
    data->UpdateDerivedValues();
    EXPECT_EQ(data->m_AreaLightRange, 0.0f);

    data->m_Type = kLightPoint;
    EXPECT_EQ(data->GetBakeModeFlags(), 0x10001);
    data->m_BakingOutput.lightmappingMask = 0x20002;
    EXPECT_EQ(data->GetBakeModeFlags(), 0x20002);
    data->Release();
}

TEST(LightRenderDataTest, ConsistencyBringsEverySettingIntoRange)
{
    struct Case
    {
        int32_t type;
        int32_t lightmapping;
        float range;
        float nearPlane;
        int32_t expectedLightmapping;
        float expectedNearPlane;
    };
    const Case cases[] = {
        {kLightPoint, 3, 5.0f, 0.05f, 4, 0.05f},
        {kLightPoint, 1, 50.0f, 0.01f, 1, 0.1f},
        {kLightPoint, 2, 10.0f, 20.0f, 2, 10.0f},
        {kLightArea, 4, -1.0f, 0.5f, 2, 0.5f},
        {7, 1, 10.0f, 0.5f, 2, 0.5f},
    };
    for (const Case& c : cases)
    {
        LightRenderData* data = LightRenderData::Create(kLabelDefault);
        data->Reset();
        data->m_Type = c.type;
        data->m_Lightmapping = c.lightmapping;
        data->m_Range = c.range;
        data->m_Shadows.m_NearPlane = c.nearPlane;
        data->m_SpotAngle = 200.0f;
        data->m_Shadows.m_Strength = 2.0f;
        data->m_Shadows.m_Bias = -1.0f;
        data->m_BounceIntensity = -1.0f;
        data->CheckConsistency();
        EXPECT_EQ(data->m_Lightmapping, c.expectedLightmapping) << c.type << " " << c.lightmapping;
        EXPECT_FLOAT_EQ(data->m_Shadows.m_NearPlane, c.expectedNearPlane) << c.range;
        EXPECT_LE(data->m_Type, kLightArea);
        EXPECT_GE(data->m_Range, 0.0f);
        EXPECT_EQ(data->m_SpotAngle, 179.0f);
        EXPECT_EQ(data->m_Shadows.m_Strength, 1.0f);
        EXPECT_EQ(data->m_Shadows.m_Bias, 0.0f);
        EXPECT_EQ(data->m_BounceIntensity, 0.0f);
        data->Release();
    }
}
