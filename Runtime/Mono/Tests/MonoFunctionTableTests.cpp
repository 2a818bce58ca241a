#include "Runtime/Mono/DynamicLibraryCache.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"
#include "Runtime/Objects/BootConfig/BootConfigData.h"
#include "Tests/Support/CoreLogCapture.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace
{
struct VersionFixture : testing::Test
{
    void TearDown() override
    {
        SetScriptingRuntimeVersion(0);
        GetGlobalBootConfig().Clear();
    }
};

struct LoaderFixture : testing::Test
{
    void TearDown() override { UnloadMonoFunctions(); }
};
} // namespace

using ScriptingRuntimeVersionOption = VersionFixture;
using LoadMonoFunctionsTest = LoaderFixture;

TEST_F(ScriptingRuntimeVersionOption, ComesFromTheBootConfigIgnoringLetterCase)
{
    struct Case
    {
        const char* text;
        int32_t before;
        int32_t expected;
        const char* printed;
    };
    const Case cases[] = {
        {"", 0, 0, ""},
        {"scripting-runtime-version=LaTeSt", 0, 1, ""},
        {"scripting-runtime-version=LEGACY", 1, 0, ""},
        {"scripting-runtime-version=modern", 1, 1,
         "Invalid argument 'modern' specified for boot config option 'scripting-runtime-version'\n"},
    };
    for (const Case& c : cases)
    {
        GetGlobalBootConfig().Clear();
        BootConfig::ParseText(c.text, nullptr, 0);
        SetScriptingRuntimeVersion(c.before);
        ConsoleCapture console;
        CheckScriptingRuntimeVersionOption();
        EXPECT_EQ(GetScriptingRuntimeVersion(), c.expected) << c.text;
        EXPECT_EQ(console.Text(), c.printed) << c.text;
    }
}

TEST_F(LoadMonoFunctionsTest, ANonLibraryPrintsOnlyThatItCannotLoad)
{
    std::string path = MonoTestDataFolder() + "/boot.config";
    CoreLogCapture log;
    ConsoleCapture console;
    EXPECT_FALSE(LoadMonoFunctions(EngineString(path.c_str())));
    EXPECT_EQ(console.Text(), "Unable to load mono library from " + path + "\n");
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(g_MonoFunctions.libraryHandle, nullptr);
}

TEST_F(LoadMonoFunctionsTest, MissingFunctionsAreReportedInListOrderAndNothingStaysCached)
{
    struct Case
    {
        const char* stub;
        std::vector<std::string> missing;
    };
    const Case cases[] = {
        {"MonoStubWithoutInit", {"mono_jit_init_version"}},
        {"MonoStubWithoutTwo", {"mono_add_internal_call", "mono_jit_init_version"}},
    };
    for (const Case& c : cases)
    {
        EngineString path(MonoStubPath(c.stub).c_str());
        CoreLogCapture log;
        ConsoleCapture console;
        EXPECT_FALSE(LoadMonoFunctions(path)) << c.stub;
        std::string expected;
        for (const std::string& name : c.missing)
            expected += "mono: function " + name + " not found\n";
        expected += "mono: function lookup failed\n";
        EXPECT_EQ(console.Text(), expected) << c.stub;
        // One symbol error from the cache per miss, in the same order; the silent lookups add none.
        std::vector<CapturedLogLine> lines = log.Lines();
        ASSERT_EQ(lines.size(), c.missing.size()) << c.stub;
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].text.rfind("Could not load symbol " + c.missing[i] + " : ", 0), 0u) << lines[i].text;
        EXPECT_FALSE(IsDynamicLibraryCached(path)) << c.stub;
        EXPECT_EQ(g_MonoFunctions.libraryHandle, nullptr);
    }
}

TEST_F(LoadMonoFunctionsTest, ACompleteLibraryFillsEveryEntryAndTheResetClearsThem)
{
    EngineString path(MonoStubPath("MonoStubComplete").c_str());
    ConsoleCapture console;
    ASSERT_TRUE(LoadMonoFunctions(path));
    EXPECT_EQ(console.Text(), "");
    EXPECT_NE(g_MonoFunctions.libraryHandle, nullptr);
    // The stub exports every name, so even the fallback kinds come from the library.
    EXPECT_EQ(reinterpret_cast<void*>(g_MonoFunctions.mono_velto_g_free),
              dlsym(g_MonoFunctions.libraryHandle, "mono_velto_g_free"));
    EXPECT_TRUE(IsMonoFunctionFromRuntime("mono_velto_g_free"));
    EXPECT_NE(g_MonoFunctions.mono_trace_set_mask_string, nullptr);
    EXPECT_NE(g_MonoFunctions.mono_jit_cleanup, nullptr);
    UnloadMonoFunctions();
    EXPECT_EQ(g_MonoFunctions.libraryHandle, nullptr);
    EXPECT_EQ(g_MonoFunctions.mono_domain_get, nullptr);
    EXPECT_EQ(g_MonoFunctions.mono_jit_cleanup, nullptr);
    EXPECT_FALSE(IsDynamicLibraryCached(path));
}

TEST_F(LoadMonoFunctionsTest, AFailedAfterLoadCheckStopsSilentlyBeforeTheRuntime)
{
    EngineString path(MonoStubPath("MonoStubComplete").c_str());
    MonoPathList folders;
    folders.emplace_back("A");
    ConsoleCapture console;
    EXPECT_FALSE(InitializeMono(folders, EngineString("etc"), path, 0, nullptr, [] { return false; }));
    EXPECT_EQ(console.Text(), "");
    ASSERT_NE(g_MonoFunctions.libraryHandle, nullptr);
    auto* calls = static_cast<int*>(dlsym(g_MonoFunctions.libraryHandle, "velto_stub_call_count"));
    ASSERT_NE(calls, nullptr);
    EXPECT_EQ(*calls, 0);
    EXPECT_FALSE(IsMonoRuntimeInitialized());
}
