#include "Runtime/Core/Text/StringUtility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> Texts(const std::vector<EngineString>& pieces)
{
    std::vector<std::string> texts;
    for (const EngineString& piece : pieces)
    {
        EXPECT_EQ(piece.GetLabel(), kLabelString);
        texts.emplace_back(piece.data(), piece.size());
    }
    return texts;
}

std::vector<std::string> SplitAt(const char* text, char separator)
{
    return Texts(SplitStringAt(text, uint32_t(std::strlen(text)), separator));
}

using Pieces = std::vector<std::string>;

TEST(StringSplitting, SplitStringAtKeepsOnlyNonEmptyRuns)
{
    struct Case
    {
        const char* text;
        Pieces expected;
    };
    const Case cases[] = {
        {"a,b,,c", {"a", "b", "c"}}, {",a,", {"a"}}, {"abc", {"abc"}}, {"", {}}, {",,,", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitAt(c.text, ','), c.expected) << c.text;
}

TEST(StringSplitting, LengthBoundsTheInputAndNulIsAnOrdinaryCharacter)
{
    const char text[] = "ab\0c,de,fg";
    EXPECT_EQ(Texts(SplitStringAt(text, 7, ',')), (Pieces{std::string("ab\0c", 4), "de"}));
}

TEST(StringSplitting, SplitPathCutsOnlyAtSlash)
{
    EXPECT_EQ(Texts(SplitPath(EngineString("/a//b/"))), (Pieces{"a", "b"}));
    EXPECT_EQ(Texts(SplitPath(EngineString("a\\b/c"))), (Pieces{"a\\b", "c"}));
}

TEST(StringSplitting, PathHasComponentIgnoreCaseMatchesWholeComponents)
{
    struct Case
    {
        const char* path;
        const char* name;
        bool expected;
    };
    const Case cases[] = {
        {"Assets/Editor/x.cs", "editor", true},
        {"Assets/Editor/x.cs", "X.CS", true},
        {"ab/c", "a", false},
        {"a/b", "", false},
        {"", "a", false},
        {"a/b", "a/b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathHasComponentIgnoreCase(EngineString(c.path), EngineString(c.name)), c.expected)
            << c.path << " " << c.name;
}
} // namespace
