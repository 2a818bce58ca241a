#include "Runtime/Rendering/Tests/LightTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using lighttest::LightTest;

namespace
{
std::vector<Light*> Listed()
{
    std::vector<Light*> lights;
    GetLightManager()->ForEachLight([&](Light& light) { lights.push_back(&light); });
    return lights;
}

float CopiedX(const Light& light)
{
    return light.GetRenderData().m_LocalToWorld[12];
}

void MoveTo(Light& light, float x)
{
    light.GetLightTransform()->SetPosition(Vector3f(x, 0.0f, 0.0f));
}
} // namespace

TEST_F(LightTest, TheListKeepsTheAddedLightsInTheOrderTheyCame)
{
    LightManager& manager = *GetLightManager();
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(manager.GetLightsOfType(kLightPoint, 0).empty());

    Light* a = MakeLight("a");
    Light* b = MakeLight("b");
    Light* inactive = MakeLight("inactive", false);
    EXPECT_EQ(Listed(), (std::vector<Light*>{a, b}));
    EXPECT_FALSE(inactive->IsLinked());

    // A linked light added again moves to the tail, once.
    manager.AddLight(*a);
    EXPECT_EQ(Listed(), (std::vector<Light*>{b, a}));
    b->SetEnabled(false);
    EXPECT_EQ(Listed(), (std::vector<Light*>{a}));
    EXPECT_FALSE(b->IsLinked());
}

TEST_F(LightTest, LightsOfATypeAreThoseWhoseMaskHasTheLayer)
{
    Light* top = MakeLight("top");
    Light* low = MakeLight("low");
    Light* spot = MakeLight("spot");
    top->GetWritableRenderData().m_CullingMask = 0x80000000u;
    low->GetWritableRenderData().m_CullingMask = 0x7FFFFFFFu;
    top->SetType(kLightDirectional);
    low->SetType(kLightDirectional);
    spot->SetType(kLightSpot);

    const dynamic_array<Light*> atTop = GetLightManager()->GetLightsOfType(kLightDirectional, 31);
    ASSERT_EQ(atTop.size(), 1u);
    EXPECT_EQ(atTop[0], top);
    const dynamic_array<Light*> atZero = GetLightManager()->GetLightsOfType(kLightDirectional, 0);
    ASSERT_EQ(atZero.size(), 1u);
    EXPECT_EQ(atZero[0], low);
}

TEST_F(LightTest, MovedLightsTakeTheirMatricesInOnePass)
{
    LightManager& manager = *GetLightManager();
    Light* moved = MakeLight("moved");
    Light* still = MakeLight("still");
    EXPECT_TRUE(manager.IsTransformUnchanged(*moved));

    MoveTo(*moved, 4.0f);
    EXPECT_FALSE(manager.IsTransformUnchanged(*moved));
    EXPECT_TRUE(manager.IsTransformUnchanged(*still));
    EXPECT_EQ(CopiedX(*moved), 0.0f);
    manager.UpdateChangedTransforms();
    EXPECT_EQ(CopiedX(*moved), 4.0f);
    EXPECT_EQ(moved->GetRenderData().m_RenderRecord.positionOrDirection.x, 4.0f);
    EXPECT_TRUE(manager.IsTransformUnchanged(*moved));

    // An unlinked light cannot tell, so every question runs the whole update.
    Light* unlinked = MakeLight("unlinked", false);
    EXPECT_FALSE(manager.IsTransformUnchanged(*unlinked));
    MoveTo(*moved, 5.0f);
    UpdateLightIfTransformChanged(*unlinked);
    EXPECT_EQ(CopiedX(*moved), 5.0f);
    MoveTo(*moved, 6.0f);
    UpdateLightIfTransformChanged(*unlinked);
    EXPECT_EQ(CopiedX(*moved), 6.0f);
    // A linked light whose transform is current runs nothing.
    MoveTo(*moved, 7.0f);
    UpdateLightIfTransformChanged(*still);
    EXPECT_EQ(CopiedX(*moved), 6.0f);
}

TEST_F(LightTest, ARemovedLightsMovesAreNotReportedUntilItIsAddedAgain)
{
    LightManager& manager = *GetLightManager();
    Light* light = MakeLight("light");
    light->SetEnabled(false);
    MoveTo(*light, 2.0f);
    manager.UpdateChangedTransforms();
    EXPECT_EQ(CopiedX(*light), 0.0f);

    // Adding copies the transform; later moves are reported again.
    light->SetEnabled(true);
    EXPECT_EQ(CopiedX(*light), 2.0f);
    MoveTo(*light, 3.0f);
    manager.UpdateChangedTransforms();
    EXPECT_EQ(CopiedX(*light), 3.0f);
}

TEST_F(LightTest, TwoLightsOnOneGameObjectShareOneInterest)
{
    LightManager& manager = *GetLightManager();
    GameObject* gameObject = MakeGameObject("pair");
    Light* first = AddLight(*gameObject);
    Light* second = AddLight(*gameObject);
    MoveTo(*first, 1.0f);
    manager.UpdateChangedTransforms();
    EXPECT_EQ(CopiedX(*first), 1.0f);
    EXPECT_EQ(CopiedX(*second), 0.0f);

    // Removing either light stops the tracking of the transform for both.
    second->SetEnabled(false);
    MoveTo(*first, 2.0f);
    EXPECT_TRUE(manager.IsTransformUnchanged(*first));
    manager.UpdateChangedTransforms();
    EXPECT_EQ(CopiedX(*first), 1.0f);
}

TEST_F(LightTest, TheManagerRegistersOneChangeSystemAndGivesItBack)
{
    const int32_t system = GetLightManagerTransformSystem();
    ASSERT_GE(system, 0);
    EXPECT_EQ(TransformChangeDispatch::Get()->GetMaskForFlags(kInterestPosition | kInterestRotation | kInterestScale) &
                  (1u << uint32_t(system)),
              1u << uint32_t(system));
    Light* light = MakeLight("light");
    DestroyLightManager();
    EXPECT_EQ(GetLightManagerTransformSystem(), -1);
    EXPECT_EQ(GetSharedFalloffSet(), nullptr);
    // The list let go of its lights: none keeps a link into the freed head.
    EXPECT_FALSE(light->IsLinked());
    light->SetEnabled(false);
    CreateLightManager();
    EXPECT_NE(GetSharedFalloffSet(), nullptr);
}
