#include "Runtime/Platform/Linux/PluginLibrarySearch.h"

#include "Runtime/Files/Tests/FilesTestSupport.h"
#include "Tests/Support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace
{
class PluginLibrarySearchTest : public ScratchDataFolderTest
{
protected:
    void SetUp() override
    {
        ScratchDataFolderTest::SetUp();
        ::mkdir(m_Data.Join("Plugins").c_str(), 0700);
    }
    void Touch(const std::string& relative) { WriteFileBytes(m_Data.Join(relative), "x", 1); }
    std::string Found(const char* name) { return FindPluginLibrary(name).c_str(); }
};
} // namespace

TEST(PluginLibraryPath, NamesBecomeLibraryFilesInTheFolder)
{
    struct Case
    {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {{"foo", "/game/Plugins/libfoo.so"},
                          {"net/foo", "/game/Plugins/net/libfoo.so"},
                          {"bar.so", "/game/Plugins/libbar.so.so"}};
    for (const Case& c : cases)
        EXPECT_STREQ(PluginLibraryPath(c.name, EngineString("/game/Plugins")).c_str(), c.expected) << c.name;
}

TEST_F(PluginLibrarySearchTest, TheProcessorFolderWinsThenPluginsThenTheBareName)
{
    EXPECT_EQ(Found("foo"), "foo") << "nothing there: the system loader searches";

    Touch("Plugins/libfoo.so");
    EXPECT_EQ(Found("foo"), m_Data.Join("Plugins/libfoo.so"));
    ::mkdir(m_Data.Join("Plugins/x86").c_str(), 0700);
    EXPECT_EQ(Found("foo"), m_Data.Join("Plugins/libfoo.so")) << "an x86 folder without the file falls back";
    Touch("Plugins/x86/libfoo.so");
    EXPECT_EQ(Found("foo"), m_Data.Join("Plugins/x86/libfoo.so"));

    ::mkdir(m_Data.Join("Plugins/libdir.so").c_str(), 0700);
    EXPECT_EQ(Found("dir"), "dir") << "a folder is no library file";
    ::mkdir(m_Data.Join("Plugins/net").c_str(), 0700);
    Touch("Plugins/net/libfoo.so");
    EXPECT_EQ(Found("net/foo"), m_Data.Join("Plugins/net/libfoo.so"));
}
