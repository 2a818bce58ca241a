#include "Runtime/Core/Files/PathUtilities.h"

#include <gtest/gtest.h>

namespace
{
struct UnaryCase
{
    const char* input;
    const char* expected;
};

TEST(PathUtilities, PathParent)
{
    const UnaryCase cases[] = {{"", ""},       {"/", ""},      {"//", ""},   {"a", ""},     {"a/", ""},
                               {"/a", "/"},    {"//a", "/"},   {"a/b", "a"}, {"a//b", "a"}, {"a/b/", "a"},
                               {"a/b//", "a"}, {"/a/b", "/a"}, {"a\\b", ""}};
    for (const UnaryCase& c : cases)
        EXPECT_EQ(PathParent(EngineString(c.input)), c.expected) << c.input;
}

TEST(PathUtilities, PathLastComponent)
{
    const UnaryCase cases[] = {{"", ""}, {"a/", ""}, {"/", ""}, {"a", "a"}, {"a/b", "b"}, {"/x/yz", "yz"}};
    for (const UnaryCase& c : cases)
    {
        EXPECT_EQ(PathLastComponent(EngineString(c.input)), c.expected) << c.input;
        EXPECT_STREQ(PathLastComponent(c.input, uint32_t(std::strlen(c.input))), c.expected) << c.input;
    }
}

TEST(PathUtilities, PathJoinAndExtension)
{
    struct Case
    {
        const char* first;
        const char* second;
        const char* expected;
    };
    const Case joins[] = {{"a", "b", "a/b"},     {"a/", "b", "a/b"}, {"a", "/b", "a/b"}, {"a/", "/b", "a/b"},
                          {"a/", "//b", "a//b"}, {"", "b", "b"},     {"a", "", "a"},     {"", "", ""}};
    for (const Case& c : joins)
    {
        EXPECT_EQ(PathJoin(c.first, c.second), c.expected) << c.first << " + " << c.second;
        EXPECT_EQ(AppendPathName(EngineString(c.first), EngineString(c.second)), c.expected);
    }
    const Case extensions[] = {{"a", "txt", "a.txt"},
                               {"a", "", "a"},
                               {"a.txt", "png", "a.txt.png"},
                               {"", "txt", ".txt"},
                               {"dir/", "txt", "dir/.txt"}};
    for (const Case& c : extensions)
        EXPECT_EQ(PathWithExtension(EngineString(c.first), c.second), c.expected) << c.first;
    // A long join goes to the heap in one piece.
    std::string longFirst(40, 'f');
    EXPECT_EQ(PathJoin(longFirst.c_str(), "g"), (longFirst + "/g").c_str());
}
} // namespace
