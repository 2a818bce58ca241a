#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/Tests/Support/MonoRuntimeEnvironment.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

TEST(MonoStartup, PrintsTheFoldersAndCreatesTheRootDomain)
{
    ASSERT_TRUE(RuntimeStarted());
    std::string data = MonoTestDataFolder();
    EXPECT_EQ(RuntimeStartupOutput(),
              "Mono path[0] = '" + data + "/Managed'\n" + "Mono config path = '" + data + "/MonoBleedingEdge/etc'\n");
    EXPECT_TRUE(IsMonoRuntimeInitialized());
    ASSERT_NE(GetMonoAssemblyDirectories(), nullptr);
    EXPECT_EQ(GetMonoAssemblyDirectories()->size(), 1u);
    EXPECT_NE(g_MonoFunctions.mono_get_root_domain(), nullptr);
    EXPECT_STREQ(GetMonoNativeFolderText(), (data + "/Mono/x86").c_str());
}

TEST(MonoStartup, ManagedCodeCallsAnInternalCallAndTheFileSystem)
{
    int32_t a = 40, b = 2;
    void* addArguments[] = {&a, &b};
    MonoObject* exception = nullptr;
    MonoObject* sum = InvokeTestScriptMethod("NativeCalls", "AddThroughNative", addArguments, 2, &exception);
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(g_MonoFunctions.mono_object_unbox(sum)), 42);

    struct Case
    {
        std::string path;
        bool exists;
    };
    const Case cases[] = {{MonoTestDataFolder() + "/boot.config", true},
                          {MonoTestDataFolder() + "/no-such-file", false}};
    for (const Case& c : cases)
    {
        void* arguments[] = {g_MonoFunctions.mono_string_new_wrapper(c.path.c_str())};
        MonoObject* result = InvokeTestScriptMethod("NativeCalls", "FileExists", arguments, 1, &exception);
        ASSERT_EQ(exception, nullptr) << c.path;
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(*static_cast<uint8_t*>(g_MonoFunctions.mono_object_unbox(result)) != 0, c.exists) << c.path;
    }
}
