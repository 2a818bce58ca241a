#include "Runtime/Core/Paths/PathUtilities.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// One row per case: the operation applied to its arguments, and the expected text.
struct PathCase
{
    const char* name;
    std::function<EngineString()> run;
    const char* expected;
};

EngineString S(const char* text)
{
    return EngineString(text);
}

EngineString FromPointer(const char* text)
{
    return EngineString(text);
}

EngineString Skip(const char* path, const char* prefix, bool anchored)
{
    return EngineString(SkipPathPrefix(path, prefix, uint32_t(std::strlen(prefix)), anchored));
}

EngineString Bool(bool value)
{
    return EngineString(value ? "true" : "false");
}

TEST(PathUtilities, EveryOperationOnTheEdgeCaseTable)
{
    const PathCase cases[] = {
        {"PathParent ''", [] { return PathParent(S("")); }, ""},
        {"PathParent '/'", [] { return PathParent(S("/")); }, ""},
        {"PathParent '//'", [] { return PathParent(S("//")); }, ""},
        {"PathParent 'a'", [] { return PathParent(S("a")); }, ""},
        {"PathParent 'a/'", [] { return PathParent(S("a/")); }, ""},
        {"PathParent '/a'", [] { return PathParent(S("/a")); }, "/"},
        {"PathParent '//a'", [] { return PathParent(S("//a")); }, "/"},
        {"PathParent 'a/b'", [] { return PathParent(S("a/b")); }, "a"},
        {"PathParent 'a//b'", [] { return PathParent(S("a//b")); }, "a"},
        {"PathParent 'a/b/'", [] { return PathParent(S("a/b/")); }, "a"},
        {"PathParent 'a/b//'", [] { return PathParent(S("a/b//")); }, "a"},
        {"PathParent '/a/b'", [] { return PathParent(S("/a/b")); }, "/a"},
        {"PathParent 'a\\b'", [] { return PathParent(S("a\\b")); }, ""},
        {"PathParent set '//'", [] { return PathParent(S("a/b/c"), "//"); }, "a/b"},
        {"PathParent set '\\/'", [] { return PathParent(S("\\a"), "\\/"); }, "/"},
        {"PathParent empty set", [] { return PathParent(S("a/b"), ""); }, ""},
        {"PathLastComponent ''", [] { return PathLastComponent(S("")); }, ""},
        {"PathLastComponent 'a/'", [] { return PathLastComponent(S("a/")); }, ""},
        {"PathLastComponent '/'", [] { return PathLastComponent(S("/")); }, ""},
        {"PathLastComponent 'a'", [] { return PathLastComponent(S("a")); }, "a"},
        {"PathLastComponent 'a/b'", [] { return PathLastComponent(S("a/b")); }, "b"},
        {"PathLastComponent pointer 'x/yz'", [] { return FromPointer(PathLastComponent("x/yz", 4)); }, "yz"},
        {"PathExtension 'a.txt'", [] { return PathExtension(S("a.txt")); }, "txt"},
        {"PathExtension 'a.tar.gz'", [] { return PathExtension(S("a.tar.gz")); }, "gz"},
        {"PathExtension 'a.'", [] { return PathExtension(S("a.")); }, ""},
        {"PathExtension 'dir.d/a'", [] { return PathExtension(S("dir.d/a")); }, ""},
        {"PathExtension 'a.b/'", [] { return PathExtension(S("a.b/")); }, ""},
        {"PathExtension '.profile'", [] { return PathExtension(S(".profile")); }, "profile"},
        {"PathExtension 'A.TXT'", [] { return PathExtension(S("A.TXT")); }, "TXT"},
        {"PathExtension pointer 'a'", [] { return FromPointer(PathExtension("a", 1)); }, ""},
        {"PathExtension pointer 'b.c'", [] { return FromPointer(PathExtension("b.c", 3)); }, "c"},
        {"PathWithoutExtension 'a.txt'", [] { return PathWithoutExtension(S("a.txt")); }, "a"},
        {"PathWithoutExtension 'a.'", [] { return PathWithoutExtension(S("a.")); }, "a"},
        {"PathWithoutExtension 'dir/a.b.c'", [] { return PathWithoutExtension(S("dir/a.b.c")); }, "dir/a.b"},
        {"PathWithoutExtension 'dir.d/a'", [] { return PathWithoutExtension(S("dir.d/a")); }, "dir.d/a"},
        {"PathWithoutExtension 'a.b/'", [] { return PathWithoutExtension(S("a.b/")); }, "a.b/"},
        {"PathWithoutExtension '.profile'", [] { return PathWithoutExtension(S(".profile")); }, ""},
        {"PathWithoutExtension 'dir/.profile'", [] { return PathWithoutExtension(S("dir/.profile")); }, "dir/"},
        {"PathWithExtension a txt", [] { return PathWithExtension(S("a"), "txt"); }, "a.txt"},
        {"PathWithExtension a ''", [] { return PathWithExtension(S("a"), ""); }, "a"},
        {"PathWithExtension a.txt png", [] { return PathWithExtension(S("a.txt"), "png"); }, "a.txt.png"},
        {"PathWithExtension '' txt", [] { return PathWithExtension(S(""), "txt"); }, ".txt"},
        {"PathWithExtension dir/ txt", [] { return PathWithExtension(S("dir/"), "txt"); }, "dir/.txt"},
        {"EnsurePathExtension a.TXT txt", [] { return EnsurePathExtension(S("a.TXT"), "txt"); }, "a.TXT"},
        {"EnsurePathExtension a.txt png", [] { return EnsurePathExtension(S("a.txt"), "png"); }, "a.txt.png"},
        {"EnsurePathExtension '' txt", [] { return EnsurePathExtension(S(""), "txt"); }, ""},
        {"EnsurePathExtension a/ txt", [] { return EnsurePathExtension(S("a/"), "txt"); }, "a/.txt"},
        {"PathWithoutFirstComponent 'Assets/x/y'", [] { return PathWithoutFirstComponent(S("Assets/x/y")); }, "x/y"},
        {"PathWithoutFirstComponent '/a'", [] { return PathWithoutFirstComponent(S("/a")); }, "a"},
        {"PathWithoutFirstComponent 'a/'", [] { return PathWithoutFirstComponent(S("a/")); }, ""},
        {"PathWithoutFirstComponent 'a'", [] { return PathWithoutFirstComponent(S("a")); }, ""},
        {"PathWithoutFirstComponent ''", [] { return PathWithoutFirstComponent(S("")); }, ""},
        {"StripLeadingSlash '/a'", [] { return StripLeadingSlash(S("/a")); }, "a"},
        {"StripLeadingSlash '/'", [] { return StripLeadingSlash(S("/")); }, "/"},
        {"StripLeadingSlash '//a'", [] { return StripLeadingSlash(S("//a")); }, "//a"},
        {"StripLeadingSlash 'a'", [] { return StripLeadingSlash(S("a")); }, "a"},
        {"StripLeadingSlash ''", [] { return StripLeadingSlash(S("")); }, ""},
        {"PathJoin a b", [] { return PathJoin("a", "b"); }, "a/b"},
        {"PathJoin a/ b", [] { return PathJoin("a/", "b"); }, "a/b"},
        {"PathJoin a /b", [] { return PathJoin("a", "/b"); }, "a/b"},
        {"PathJoin a/ /b", [] { return PathJoin("a/", "/b"); }, "a/b"},
        {"PathJoin a/ //b", [] { return PathJoin("a/", "//b"); }, "a//b"},
        {"PathJoin '' b", [] { return PathJoin("", "b"); }, "b"},
        {"PathJoin a ''", [] { return PathJoin("a", ""); }, "a"},
        {"PathJoin '' ''", [] { return PathJoin("", ""); }, ""},
        {"ReplacePathPrefix backslashes", [] { return ReplacePathPrefix(S("C:\\data\\x"), S("C:\\data"), S("/mnt")); },
         "/mnt/x"},
        {"ReplacePathPrefix longer prefix", [] { return ReplacePathPrefix(S("ab"), S("abcd"), S("/n")); }, "/n"},
        {"PathHasNoHiddenComponent 'a/b'", [] { return Bool(PathHasNoHiddenComponent(S("a/b"))); }, "true"},
        {"PathHasNoHiddenComponent 'a/'", [] { return Bool(PathHasNoHiddenComponent(S("a/"))); }, "true"},
        {"PathHasNoHiddenComponent 'a/.b'", [] { return Bool(PathHasNoHiddenComponent(S("a/.b"))); }, "false"},
        {"PathHasNoHiddenComponent '.a'", [] { return Bool(PathHasNoHiddenComponent(S(".a"))); }, "false"},
        {"PathHasNoHiddenComponent 'a//.b'", [] { return Bool(PathHasNoHiddenComponent(S("a//.b"))); }, "false"},
        {"PathHasNoHiddenComponent ''", [] { return Bool(PathHasNoHiddenComponent(S(""))); }, "false"},
        {"SkipPathPrefix anchored 'abc//d'", [] { return Skip("abc//d", "abc", true); }, "d"},
        {"SkipPathPrefix anchored 'abcd'", [] { return Skip("abcd", "abc", true); }, "d"},
        {"SkipPathPrefix anchored 'xabc/d'", [] { return Skip("xabc/d", "abc", true); }, "xabc/d"},
        {"SkipPathPrefix unanchored 'xabc/d'", [] { return Skip("xabc/d", "abc", false); }, "d"},
        {"SkipPathPrefix unanchored '/x'", [] { return Skip("/x", "abc", false); }, "x"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(c.run(), c.expected) << c.name;
}

TEST(PathUtilities, CopiesKeepTheInputsLabelAndNewTextsTakeString)
{
    EngineString path("dir.d/a", 7, kLabelFile);
    EXPECT_EQ(PathWithoutExtension(path).GetLabel(), kLabelFile);
    EXPECT_EQ(PathWithExtension(path, "").GetLabel(), kLabelFile);
    EXPECT_EQ(StripLeadingSlash(path).GetLabel(), kLabelFile);
    EXPECT_EQ(PathParent(path).GetLabel(), kLabelFile);
    EXPECT_EQ(PathLastComponentOrCopy(EngineString("name", 4, kLabelFile)).GetLabel(), kLabelFile);
    EXPECT_EQ(EnsurePathExtension(EngineString("a.TXT", 5, kLabelFile), "txt").GetLabel(), kLabelFile);
    EXPECT_EQ(PathLastComponent(path).GetLabel(), kLabelString);
    EXPECT_EQ(PathWithoutFirstComponent(path).GetLabel(), kLabelString);
    EXPECT_EQ(PathJoin(path, path).GetLabel(), kLabelString);
    EXPECT_EQ(PathExtension(path).GetLabel(), kLabelString);
    // A copy of a reference still refers to the same external text.
    static const char external[] = "plain";
    EngineString reference = EngineString::Reference(external, 5);
    EngineString copy = PathWithoutExtension(reference);
    EXPECT_TRUE(copy.IsReference());
    EXPECT_EQ(copy.c_str(), external);
}

TEST(PathUtilities, BackslashConversionInPlace)
{
    char text[] = "a\\b\\c";
    char* end = ConvertBackslashesToSlashes(text);
    EXPECT_STREQ(text, "a/b/c");
    EXPECT_EQ(end, text + 5);
    // A reference is copied before the change; the external text stays.
    static const char external[] = "x\\y";
    EngineString path = EngineString::Reference(external, 3);
    ConvertBackslashesToSlashes(path);
    EXPECT_EQ(path, "x/y");
    EXPECT_STREQ(external, "x\\y");
    // A long join goes to the heap in one piece.
    std::string longFirst(40, 'f');
    EXPECT_EQ(PathJoin(longFirst.c_str(), "g"), (longFirst + "/g").c_str());
}

TEST(PathUtilities, FolderMembershipTakesWholeComponentsIgnoringLetterCase)
{
    struct Case
    {
        const char* path;
        const char* folder;
        bool inFolder;
    };
    for (const Case& c :
         {Case{"textures", "tex", false}, Case{"textures/a", "tex", false}, Case{"textures", "textures", true},
          Case{"textures/a", "textures", true}, Case{"textures", "textures/", false},
          Case{"textures/a", "TEXTURES/", true}, Case{"Textures/A", "textures/a", true}, Case{"anything", "", true},
          Case{"", "", true}, Case{"tex", "textures", false}, Case{"a/b", "a/", true}, Case{"ab/c", "a/", false}})
        EXPECT_EQ(IsPathInFolder(EngineString(c.path), EngineString(c.folder)), c.inFolder)
            << c.path << " in " << c.folder;
}
} // namespace
