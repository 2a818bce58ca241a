#include "Runtime/Shaders/Tags/ShaderTags.h"

#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using TagTest = shadertest::ShaderModuleTest;

std::string NameOf(ShaderTagID id)
{
    return GetShaderTagName(id).c_str();
}
} // namespace

TEST_F(TagTest, StartUpNamesAndLightModesHaveTheirFixedIds)
{
    struct Case
    {
        const char* name;
        ShaderTagID id;
    };
    const Case cases[] = {
        {"LIGHTMODE", kShaderTagLightMode},
        {"LightMode", 1},
        {"lightmode", 1},
        {"SHADOWCASTER", 2},
        {"Vertex", 4},
        {"VERTEX", kShaderTagVertex},
        {"true", kShaderTagTrue},
        {"QUEUE", 8},
        {"IgnoreProjector", kShaderTagIgnoreProjector},
        {"RenderType", 14},
        {"RenderPipeline", kShaderTagRenderPipeline},
        {"ALWAYS", 18},
        {"ForwardBase", 19},
        {"NEVEREXECUTED", 26},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetOrCreateShaderTagId(c.name), c.id) << c.name;
    EXPECT_EQ(GetShaderTagCount(), 27);

    const ShaderTagID lightModes[kPassLightModeCount] = {18, 4, 5, 6, 19, 20, 21, 22, 2, 3, 23, 24, 25, 26};
    for (int32_t mode = 0; mode < kPassLightModeCount; ++mode)
        EXPECT_EQ(GetPassLightModeTag(mode), lightModes[mode]) << mode;
    EXPECT_EQ(GetPassLightModeTag(kPassLightModeVertex), kShaderTagVertex);
    EXPECT_EQ(GetPassLightModeTag(14), 0);
    EXPECT_EQ(GetPassLightModeTag(-1), 0);

    // The first spelling is kept.
    EXPECT_EQ(NameOf(4), "Vertex");
    EXPECT_EQ(NameOf(kShaderTagLightMode), "LIGHTMODE");
    EXPECT_EQ(NameOf(19), "FORWARDBASE");
    EXPECT_EQ(NameOf(0), "");
    EXPECT_EQ(NameOf(27), "<unknown tag>");
    EXPECT_EQ(NameOf(-5), "<unknown tag>");

    EXPECT_EQ(GetOrCreateShaderTagId("Opaque"), 27);
    EXPECT_EQ(GetOrCreateShaderTagId(EngineString("OPAQUE")), 27);
    EXPECT_EQ(NameOf(27), "Opaque");
}

TEST_F(TagTest, TheEmptyNameIsZeroAndRegistersNothing)
{
    int32_t count = GetShaderTagCount();
    EXPECT_EQ(GetOrCreateShaderTagId(""), 0);
    EXPECT_EQ(GetOrCreateShaderTagId(EngineString()), 0);
    EXPECT_EQ(GetShaderTagCount(), count);
    // "<invalid>" is the registered text of 0.
    EXPECT_EQ(GetOrCreateShaderTagId("<INVALID>"), 0);
}

TEST_F(TagTest, TwoSpellingsRegisteredAtOnceShareOneId)
{
    constexpr int kRounds = 50;
    for (int round = 0; round < kRounds; ++round)
    {
        std::string name = "Tag" + std::to_string(round);
        std::string upper = "TAG" + std::to_string(round);
        std::atomic<int> ready{0};
        ShaderTagID first = -1;
        ShaderTagID second = -1;
        auto run = [&](const std::string& spelling, ShaderTagID& out)
        {
            ready.fetch_add(1);
            while (ready.load() < 2)
            {
            }
            out = GetOrCreateShaderTagId(spelling.c_str());
        };
        std::thread a(run, std::cref(name), std::ref(first));
        std::thread b(run, std::cref(upper), std::ref(second));
        a.join();
        b.join();
        ASSERT_EQ(first, second) << round;
        ASSERT_EQ(first, 27 + round);
    }
    EXPECT_EQ(GetShaderTagCount(), 27 + kRounds);
}
