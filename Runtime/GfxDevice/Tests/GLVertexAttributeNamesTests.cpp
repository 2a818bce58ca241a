#include "Runtime/GfxDevice/GLVertexAttributeNames.h"

#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Bindings = std::vector<std::pair<uint32_t, std::string>>;
void Record(void* userData, uint32_t location, const char* name)
{
    static_cast<Bindings*>(userData)->emplace_back(location, name);
}
} // namespace

TEST(GLVertexAttributeNames, NamesInTheSourceGetConsecutiveLocationsInTableOrder)
{
    struct Case
    {
        const char* source;
        Bindings bindings;
        uint32_t mask;
    };
    const Case cases[] = {
        {"in vec4 in_TEXCOORD0; in vec4 in_POSITION0; void main() {}", {{0, "in_POSITION0"}, {1, "in_TEXCOORD0"}}, 9},
        {"attribute vec4 _glesVertex; attribute vec3 _glesNormal; attribute vec4 _glesTANGENT;",
         {{0, "_glesVertex"}, {1, "_glesNormal"}, {2, "_glesTANGENT"}},
         0x83},
        {"in vec4 in_POSITION0; in vec4 in_INTERNALTESSPOS0; in vec4 in_COLOR0;",
         {{0, "in_POSITION0"}, {1, "in_INTERNALTESSPOS0"}, {2, "in_COLOR0"}},
         5},
        {"void main() {}", {}, 0},
    };
    for (const Case& c : cases)
    {
        Bindings bindings;
        uint32_t mask = 0xFFu;
        EXPECT_TRUE(BindGLVertexAttributes(c.source, 16, &Record, &bindings, mask)) << c.source;
        EXPECT_EQ(bindings, c.bindings) << c.source;
        EXPECT_EQ(mask, c.mask) << c.source;
    }
}

TEST(GLVertexAttributeNames, MoreNamesThanThePlatformHasAttributesFails)
{
    CoreLogCapture log;
    Bindings bindings;
    uint32_t mask = 0;
    EXPECT_FALSE(BindGLVertexAttributes("in_POSITION0 in_NORMAL0 in_COLOR0", 2, &Record, &bindings, mask));
    EXPECT_EQ(bindings.size(), 2u);
    EXPECT_EQ(log.Count("Shader uses too many vertex attributes for this platform (max is 2)"), 1u);
}
