// The player's answers to the script bindings over its build and player settings, and the base answers
// while neither is loaded.

#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"
#include "artifacts/generated/common/runtime/PlayerBindingServices.h"

#include <gtest/gtest.h>

using playertest::PlayerClassesTest;

namespace
{
using PlayerBindingAnswers = PlayerClassesTest;
} // namespace

TEST_F(PlayerBindingAnswers, SetUpInstallsAnswersThatReadTheLoadedSettings)
{
    ASSERT_NE(InterfaceSlot<PlayerBindingServices>::Get(), nullptr);
    PlayerBindingServices& answers = GetPlayerBindingServices();
    // Nothing loaded: the base's answers.
    EXPECT_TRUE(answers.GetBuildTags().empty());
    EXPECT_FALSE(answers.GetBuildGUID().IsValid());
    EXPECT_TRUE(answers.HasShadows());
    EXPECT_FALSE(answers.IsDebugBuild());
    EXPECT_STREQ(answers.GetProductName().c_str(), "");

    auto* build = Make<BuildSettings>();
    build->buildTags.push_back(EngineString("alpha"));
    build->buildGUID.data[0] = 0x12345678;
    build->hasShadows = false;
    build->isDebugBuild = true;
    SetManagerInTable(kBuildSettingsSlot, build);
    auto* player = Make<PlayerSettings>();
    player->productName = "Product";
    player->companyName = "Company";
    player->cloudProjectId = "cloud";
    player->bundleVersion = "2.5";
    player->submitAnalytics = true;
    SetManagerInTable(kPlayerSettingsSlot, player);

    ASSERT_EQ(answers.GetBuildTags().size(), 1u);
    EXPECT_STREQ(answers.GetBuildTags()[0].c_str(), "alpha");
    answers.SetBuildTags({EngineString("b"), EngineString("")});
    ASSERT_EQ(build->buildTags.size(), 2u);
    EXPECT_STREQ(build->buildTags[0].c_str(), "b");
    EXPECT_EQ(answers.GetBuildGUID().data[0], 0x12345678u);
    EXPECT_FALSE(answers.HasShadows());
    EXPECT_TRUE(answers.IsDebugBuild());
    EXPECT_STREQ(answers.GetProductName().c_str(), "Product");
    EXPECT_STREQ(answers.GetCompanyName().c_str(), "Company");
    EXPECT_STREQ(answers.GetCloudProjectId().c_str(), "cloud");
    EXPECT_TRUE(answers.GetSubmitAnalytics());
    EXPECT_STREQ(answers.GetApplicationVersion().c_str(), "2.5");
    EXPECT_EQ(answers.GetInstallMode(), 0);
    // No advertising-identifier service outside the run-time initialisation.
    EXPECT_FALSE(answers.RequestAdvertisingIdentifierAsync(nullptr));

    SetManagerInTable(kBuildSettingsSlot, nullptr);
    SetManagerInTable(kPlayerSettingsSlot, nullptr);
}
