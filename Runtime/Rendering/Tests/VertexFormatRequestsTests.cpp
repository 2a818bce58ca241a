#include "Runtime/Rendering/VertexFormatRequests.h"

#include "Runtime/Shaders/VertexFormatRequests.h"

#include "Runtime/Core/Logging/LogMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

// Each test runs in a process of its own: the list holds exactly the requests of static initialisation.
namespace
{
// Stands in for the mesh code's shared formats: one distinct address per mask.
char s_Formats[256];
VertexFormat* Format(uint32_t mask)
{
    return reinterpret_cast<VertexFormat*>(&s_Formats[mask & 0xFF]);
}
VertexFormat* FormatOfMask(uint32_t mask)
{
    return Format(mask);
}

void ReportOnStderr(LogKind, const char* format, va_list args)
{
    std::vfprintf(stderr, format, args);
}

std::vector<uint32_t> RegisteredMasks()
{
    std::vector<uint32_t> masks;
    for (uint32_t i = 0; i < GetVertexFormatRequestCount(); ++i)
        masks.push_back(GetVertexFormatRequest(i).channelMask);
    std::sort(masks.begin(), masks.end());
    return masks;
}
} // namespace

TEST(VertexFormatRequests, TheStaticRequestsAreListedUnresolvedThenResolvedByMask)
{
    // Referenced so that the mesh code's request is in the program.
    EXPECT_EQ(g_MeshNormalsVertexFormat.request.channelMask, 2u);
    std::vector<uint32_t> expected = {13, 15, 141, 143, 13, 13, 13, 13, 9, 13, 143, 2, 159, 13, 143, 13, 15};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(RegisteredMasks(), expected);
    for (uint32_t i = 0; i < GetVertexFormatRequestCount(); ++i)
        EXPECT_EQ(GetVertexFormatRequest(i).format, nullptr);

    ResolveVertexFormatRequests(&FormatOfMask);
    EXPECT_EQ(g_SkyboxVertexFormat.request.format, Format(13));
    EXPECT_EQ(g_VariantWarmupVertexFormat.request.format, Format(159));
    EXPECT_EQ(g_MeshNormalsVertexFormat.request.format, Format(2));
}

TEST(VertexFormatRequests, TheDefaultChannelFormatsPackTheSkyboxLayout)
{
    // Position (3 floats), colour (4 bytes) and one uv (2 floats): 24 bytes, the skybox vertex.
    uint32_t bytes = 0;
    const uint32_t componentBytes[] = {4, 2, 1};
    for (int channel : {kShaderChannelVertex, kShaderChannelColor, kShaderChannelTexCoord0})
        bytes += componentBytes[kDefaultChannelFormats[channel].format] * kDefaultChannelFormats[channel].dimension;
    EXPECT_EQ(bytes, 24u);
    EXPECT_EQ(kDefaultChannelFormats[kShaderChannelTangent].dimension, 4);
    EXPECT_EQ(kDefaultChannelFormats[kShaderChannelNormal].format, kChannelFormatFloat);
}

TEST(VertexFormatRequestsDeathTest, ARequestBeyondTheListIsFatalAndNamed)
{
    static VertexFormatRequest extra[kMaxVertexFormatRequests];
    const uint32_t room = kMaxVertexFormatRequests - GetVertexFormatRequestCount();
    EXPECT_EXIT(
        {
            AddConsoleListener(&ReportOnStderr);
            for (uint32_t i = 0; i < room; ++i)
                RegisterVertexFormatRequest(extra[i], 1);
            std::fprintf(stderr, "filled\n");
            RegisterVertexFormatRequest(extra[room], 0x55);
        },
        testing::ExitedWithCode(255), "filled\n.*request for channel mask 85 is refused");
}
