#include "Runtime/Player/PluginPreloading.h"

#include "Runtime/Files/Tests/FilesTestSupport.h"
#include "Tests/Support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class PluginPreloadingTest : public ScratchDataFolderTest
{
protected:
    void CopyBuiltLibrary(const char* name, const std::string& relative)
    {
        std::string bytes = ReadFileBytes(std::string(VELTO_PRELOAD_TEST_LIBRARIES) + "/" + name);
        ASSERT_FALSE(bytes.empty()) << name;
        ASSERT_TRUE(WriteFileBytes(m_Data.Join(relative), bytes.data(), bytes.size()));
    }
    void Touch(const std::string& relative) { ASSERT_TRUE(WriteFileBytes(m_Data.Join(relative), "x", 1)); }
    void MakeFolder(const std::string& relative) { ASSERT_EQ(::mkdir(m_Data.Join(relative).c_str(), 0700), 0); }
};
} // namespace

TEST_F(PluginPreloadingTest, WithoutAPluginsFolderNothingHappens)
{
    testing::internal::CaptureStdout();
    EXPECT_FALSE(PreloadNativePlugins());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(PluginPreloadingTest, PassesResolveDependenciesAndLeftoversAreListed)
{
    MakeFolder("Plugins");
    MakeFolder("Plugins/x86");
    MakeFolder("Plugins/plugin.so");
    CopyBuiltLibrary("liba.so", "Plugins/liba.so");
    CopyBuiltLibrary("libb.so", "Plugins/libb.so");
    CopyBuiltLibrary("libb.so", "Plugins/x86/libbar.so.2");
    Touch("Plugins/libx.so");
    Touch("Plugins/libbar.sox");
    Touch("Plugins/LIBBAR.SO");
    Touch("Plugins/libfoo.so.meta");
    Touch("Plugins/x86/libfoo.so.META");
    // A link back up: the walk must not follow it round.
    ASSERT_EQ(::symlink(m_Data.Join("Plugins").c_str(), m_Data.Join("Plugins/x86/loop").c_str()), 0);

    testing::internal::CaptureStdout();
    EXPECT_TRUE(PreloadNativePlugins());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Preloaded 'libb.so'\n"
                                                      "Preloaded 'libbar.so.2'\n"
                                                      "Preloaded 'liba.so'\n"
                                                      "Unable to preload the following plugins:\n"
                                                      "\tlibx.so\n");
}

TEST_F(PluginPreloadingTest, OnlyUnopenableLibrariesGiveFalse)
{
    MakeFolder("Plugins");
    Touch("Plugins/libx.so");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(PreloadNativePlugins());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unable to preload the following plugins:\n\tlibx.so\n");
}
