#include "Runtime/Core/Paths/PathNormalization.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
enum class Operation
{
    Normalize,
    NormalizeRelative,
    StripRoot,
    NormalizeStripRoot,
};

EngineString Apply(Operation operation, const EngineString& path)
{
    switch (operation)
    {
    case Operation::Normalize:
        return NormalizePath(path, false);
    case Operation::NormalizeRelative:
        return NormalizePath(path, true);
    case Operation::StripRoot:
        return StripPathRoot(path);
    case Operation::NormalizeStripRoot:
        return NormalizePathStripRoot(path, false);
    }
    return EngineString();
}

TEST(PathNormalization, EdgeCaseTable)
{
    struct Case
    {
        Operation operation;
        const char* path;
        const char* expected;
    };
    using enum Operation;
    const Case cases[] = {
        {Normalize, "", ""},
        {Normalize, "/", ""},
        {Normalize, ".", ""},
        {Normalize, "a/..", ""},
        {Normalize, "/a/..", ""},
        {Normalize, "a/../", ""},
        {Normalize, "a//b///c", "a/b/c"},
        {Normalize, "a\\b\\..\\c", "a/c"},
        {Normalize, "/./a/", "/a/"},
        {Normalize, "/a/./b/../", "/a/"},
        {Normalize, "./a", "a"},
        {Normalize, "../a", "../a"},
        {NormalizeRelative, "../a", "a"},
        {Normalize, "/../a", "/../a"},
        {NormalizeRelative, "/../a", "a"},
        {NormalizeRelative, "/a/b", "a/b"},
        {Normalize, "a/b/../../c", "c"},
        {Normalize, "\\a\\", "/a/"},
        {Normalize, "...", "..."},
        {NormalizeRelative, "a/../../b", "b"},
        {StripRoot, "//?/C:/a/b", "/a/b"},
        {StripRoot, "\\\\?\\C:\\a", "/a"},
        {StripRoot, "//?/UNC/srv/share/a", "/a"},
        {StripRoot, "//./COM1", "COM1"},
        {StripRoot, "//./X/y", "/y"},
        {StripRoot, "//srv/share/dir/f", "/dir/f"},
        {StripRoot, "//srv", "srv"},
        {StripRoot, "C:/a", "/a"},
        {StripRoot, "C:", ""},
        {StripRoot, "a:b/c", "b/c"},
        {StripRoot, "/usr/lib", "/usr/lib"},
        {NormalizeStripRoot, "C:\\a\\..\\b", "/b"},
    };
    for (const Case& c : cases)
    {
        EngineString result = Apply(c.operation, EngineString(c.path));
        EXPECT_EQ(std::string(result.c_str()), c.expected) << c.path << " (operation " << int(c.operation) << ")";
    }
}

// A ".." that stayed because nothing stood before it is a real step up: a later ".." adds a second
// step instead of cancelling the first, which would turn a path outside the base into one inside it.
TEST(PathNormalization, LaterDotDotNeverCancelsAKeptDotDot)
{
    EXPECT_STREQ(NormalizePath(EngineString("../../a"), false).c_str(), "../../a");
    EXPECT_STREQ(NormalizePath(EngineString("../x/../../a"), false).c_str(), "../../a");
    EXPECT_STREQ(NormalizePath(EngineString("/../../a/"), false).c_str(), "/../../a/");
    EXPECT_STREQ(NormalizePath(EngineString("../../a"), true).c_str(), "a");
}

TEST(PathNormalization, ResultsKeepTheInputLabel)
{
    EngineString path("/some/longer/folder/../name.txt", 31, kLabelFile);
    EngineString normalized = NormalizePath(path, false);
    EXPECT_STREQ(normalized.c_str(), "/some/longer/name.txt");
    EXPECT_EQ(normalized.GetLabel(), kLabelFile);
    EXPECT_EQ(NormalizePath(EngineString("a/..", 4, kLabelFile), false).GetLabel(), kLabelFile);
    EXPECT_EQ(StripPathRoot(path).GetLabel(), kLabelFile);
}
} // namespace
