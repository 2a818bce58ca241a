// The start-up's calls into the runtime, over a table of fakes: no runtime is started here.

#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Files/PlayerFolderSources.h"
#include "Runtime/Files/StandardFolders.h"
#include "Runtime/Mono/MonoCrashHandler.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"
#include "Tests/Support/TestFiles.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
struct FakeRuntime
{
    std::vector<std::string> calls;
    std::string root, config, assembliesPath, domainName, runtimeVersion, baseDirectory, configFile, hostName;
    std::vector<std::string> arguments;
    bool createDomain = true;
    MonoDomain* cleanedUp = nullptr;
};
FakeRuntime* g_Fake = nullptr;
MonoDomain* const kRootDomain = reinterpret_cast<MonoDomain*>(0x1000);
MonoThread* const kMainThread = reinterpret_cast<MonoThread*>(0x2000);

void Record(const char* name)
{
    g_Fake->calls.emplace_back(name);
}

void InstallFakes()
{
    MonoFunctionTable& t = g_MonoFunctions;
    t.mono_set_find_plugin_callback = [](MonoFindPluginFunction) { Record("set_find_plugin_callback"); };
    t.mono_dl_fallback_register = [](MonoDlFallbackLoadFunction, MonoDlFallbackSymbolFunction,
                                     MonoDlFallbackCloseFunction, void*) -> MonoDlFallbackHandler*
    {
        Record("dl_fallback_register");
        return nullptr;
    };
    t.mono_class_get_userdata_offset = []() -> int32_t
    {
        Record("class_get_userdata_offset");
        return 48;
    };
    t.mono_set_dirs = [](const char* root, const char* config)
    {
        Record("set_dirs");
        g_Fake->root = root;
        g_Fake->config = config;
    };
    t.mono_set_assemblies_path = [](const char* path)
    {
        Record("set_assemblies_path");
        g_Fake->assembliesPath = path;
    };
    t.mono_config_parse = [](const char* file) { Record(file == nullptr ? "config_parse(null)" : "config_parse"); };
    t.mono_set_signal_chaining = [](mono_bool on) { Record(on ? "set_signal_chaining(1)" : "set_signal_chaining(0)"); };
    t.mono_parse_default_optimizations = [](const char*) -> uint32_t { return 0x1234; };
    t.mono_set_defaults = [](int32_t verbosity, uint32_t optimizations)
    { Record(verbosity == 0 && optimizations == 0x1234 ? "set_defaults" : "set_defaults(wrong)"); };
    t.mono_velto_runtime_set_main_args = [](int32_t argc, char** argv) -> int32_t
    {
        Record("set_main_args");
        for (int32_t i = 0; i < (argc > 0 ? argc : 1); ++i)
            g_Fake->arguments.emplace_back(argv[i]);
        return 0;
    };
    t.mono_jit_init_version = [](const char* name, const char* version) -> MonoDomain*
    {
        Record("jit_init_version");
        g_Fake->domainName = name;
        g_Fake->runtimeVersion = version;
        return g_Fake->createDomain ? kRootDomain : nullptr;
    };
    t.mono_thread_current = []() -> MonoThread* { return kMainThread; };
    t.mono_thread_set_main = [](MonoThread* thread) { Record(thread == kMainThread ? "thread_set_main" : "wrong"); };
    t.mono_velto_domain_set_config = [](MonoDomain* domain, const char* base, const char* file)
    {
        Record(domain == kRootDomain ? "domain_set_config" : "wrong");
        g_Fake->baseDirectory = base;
        g_Fake->configFile = file;
    };
    t.mono_velto_set_embeddinghostname = [](const char* name)
    {
        Record("set_embeddinghostname");
        g_Fake->hostName = name;
    };
    t.mono_runtime_unhandled_exception_policy_set = [](int32_t policy)
    { Record(policy == 0 ? "unhandled_exception_policy_set(0)" : "wrong"); };
    t.mono_install_unhandled_exception_hook = [](MonoUnhandledExceptionHook hook, void*)
    { Record(hook == &HandleUnhandledManagedException ? "install_unhandled_exception_hook" : "wrong"); };
    t.mono_add_internal_call = [](const char* name, const void*) { Record(name); };
    t.mono_get_root_domain = []() -> MonoDomain* { return kRootDomain; };
    t.mono_velto_jit_cleanup = [](MonoDomain* domain) { g_Fake->cleanedUp = domain; };
}

class RecordingRegistrar : public IInternalCallRegistrar
{
public:
    void RegisterAllInternalCalls() override
    {
        g_MonoFunctions.mono_add_internal_call("VeltoTests.Fake::Call", nullptr);
    }
};
RecordingRegistrar g_Registrar;

std::string g_DataFolder;
EngineString ScratchDataFolder()
{
    return EngineString(g_DataFolder.c_str());
}

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

class MonoStartupFakes : public testing::Test
{
protected:
    void SetUp() override
    {
        for (size_t i = 0; i < std::size(kSignals); ++i)
            sigaction(kSignals[i], nullptr, &m_SavedActions[i]);
        m_SavedTable = g_MonoFunctions;
        g_MonoFunctions = MonoFunctionTable{};
        g_Fake = &m_Fake;
        InstallFakes();
        g_DataFolder = m_Data.Path();
        SetDataFolderSource(&ScratchDataFolder);
        CreateVirtualFileSystem();
        InterfaceSlot<IInternalCallRegistrar>::Set(&g_Registrar);
    }
    void TearDown() override
    {
        InterfaceSlot<IInternalCallRegistrar>::Set(nullptr);
        DestroyVirtualFileSystem();
        SetDataFolderSource(nullptr);
        g_MonoFunctions = m_SavedTable;
        g_Fake = nullptr;
        SetScriptingRuntimeVersion(0);
        for (size_t i = 0; i < std::size(kSignals); ++i)
            sigaction(kSignals[i], &m_SavedActions[i], nullptr);
    }

    static MonoPathList Folders(std::initializer_list<const char*> names)
    {
        MonoPathList folders;
        for (const char* name : names)
            folders.emplace_back(name);
        return folders;
    }

    FakeRuntime m_Fake;
    ScratchDirectory m_Data;
    MonoFunctionTable m_SavedTable;
    struct sigaction m_SavedActions[std::size(kSignals)];
};
} // namespace

TEST_F(MonoStartupFakes, HandsTheRuntimeItsFoldersAndOptionsInOrder)
{
    std::filesystem::create_directories(m_Data.Join("Mono/x86"));
    SetScriptingRuntimeVersion(1);
    ConsoleCapture console;
    ASSERT_TRUE(MonoManager::InitializeRuntime(Folders({"A", "B"}), EngineString("C"), 0, nullptr));
    EXPECT_EQ(console.Text(), "Mono path[0] = 'A'\nMono path[1] = 'B'\nMono config path = 'C'\n");

    const std::vector<std::string> expected = {"set_find_plugin_callback",
                                               "dl_fallback_register",
                                               "class_get_userdata_offset",
                                               "set_dirs",
                                               "set_assemblies_path",
                                               "config_parse(null)",
                                               "set_signal_chaining(1)",
                                               "set_defaults",
                                               "set_main_args",
                                               "jit_init_version",
                                               "thread_set_main",
                                               "domain_set_config",
                                               "set_embeddinghostname",
                                               "unhandled_exception_policy_set(0)",
                                               "install_unhandled_exception_hook",
                                               "VeltoTests.Fake::Call"};
    EXPECT_EQ(m_Fake.calls, expected);
    EXPECT_EQ(m_Fake.root, "A");
    EXPECT_EQ(m_Fake.config, "C");
    EXPECT_EQ(m_Fake.assembliesPath, "A:B");
    EXPECT_EQ(m_Fake.domainName, "Velto Root Domain");
    EXPECT_EQ(m_Fake.runtimeVersion, "v4.0.30319");
    EXPECT_EQ(m_Fake.arguments, std::vector<std::string>{""});
    EXPECT_EQ(m_Fake.baseDirectory, GetApplicationFolder().c_str());
    EXPECT_EQ(m_Fake.configFile, std::string(GetApplicationPath().c_str()) + ".config");
    EXPECT_EQ(m_Fake.hostName, "Velto");

    EXPECT_TRUE(IsMonoRuntimeInitialized());
    ASSERT_NE(GetMonoAssemblyDirectories(), nullptr);
    ASSERT_EQ(GetMonoAssemblyDirectories()->size(), 2u);
    EXPECT_EQ((*GetMonoAssemblyDirectories())[1], "B");
    EXPECT_EQ(GetManagedClassUserDataOffset(), 48);
    EXPECT_EQ(GetMonoNativeFolderText(), m_Data.Join("Mono/x86"));

    struct sigaction installed;
    sigaction(SIGBUS, nullptr, &installed);
    EXPECT_EQ(installed.sa_sigaction, &HandleCrashSignal);

    ShutdownMono();
    EXPECT_EQ(m_Fake.cleanedUp, kRootDomain);
    EXPECT_FALSE(IsMonoRuntimeInitialized());
    EXPECT_EQ(GetMonoAssemblyDirectories(), nullptr);
    struct sigaction segv;
    sigaction(SIGSEGV, nullptr, &segv);
    EXPECT_EQ(segv.sa_handler, SIG_DFL);
    // The other crash signals keep the engine's handler.
    sigaction(SIGBUS, nullptr, &installed);
    EXPECT_EQ(installed.sa_sigaction, &HandleCrashSignal);
}

TEST_F(MonoStartupFakes, TheLegacyGenerationAsksForTheOldRuntimeVersionAndKeepsTheArguments)
{
    const char* const argv[] = {"player", "-batchmode", nullptr};
    ConsoleCapture console;
    ASSERT_TRUE(MonoManager::InitializeRuntime(Folders({"Managed"}), EngineString("etc"), 2, argv));
    EXPECT_EQ(m_Fake.runtimeVersion, "v2.0.50727");
    EXPECT_EQ(m_Fake.arguments, (std::vector<std::string>{"player", "-batchmode"}));
    // Without an x86 folder the native folder is "Mono" itself.
    EXPECT_EQ(GetMonoNativeFolderText(), m_Data.Join("Mono"));
    ShutdownMono();
}

namespace
{
bool InstallFakesWithoutRootDomain()
{
    InstallFakes();
    g_Fake->createDomain = false;
    return true;
}
} // namespace

TEST_F(MonoStartupFakes, AFailedRootDomainReportsAndLeavesTheRuntimeUninitialised)
{
    ConsoleCapture console;
    EngineString stub(MonoStubPath("MonoStubComplete").c_str());
    EXPECT_FALSE(InitializeMono(Folders({"A"}), EngineString("C"), stub, 0, nullptr, &InstallFakesWithoutRootDomain));
    EXPECT_EQ(console.Text(), "Mono path[0] = 'A'\nMono config path = 'C'\nmono: initialization failed\n");
    EXPECT_FALSE(IsMonoRuntimeInitialized());
    // What the earlier steps set stays.
    ASSERT_NE(GetMonoAssemblyDirectories(), nullptr);
    EXPECT_EQ(GetMonoAssemblyDirectories()->size(), 1u);
    EXPECT_EQ(m_Fake.calls.back(), "jit_init_version");
    ShutdownMono();
    UnloadMonoFunctions();
}

namespace
{
struct RecordingPluginFinder : INativePluginFinder
{
    std::string asked;
    const char* FindNativePluginPath(const char* name, void**) override
    {
        asked = name;
        return "/plugins/found.so";
    }
};
} // namespace

TEST_F(MonoStartupFakes, ThePluginFinderUsesTheLastPathComponentOnlyWithTheLatestRuntime)
{
    EXPECT_STREQ(FindNativePluginForRuntime("some/folder/libplugin.so"), "some/folder/libplugin.so");
    SetScriptingRuntimeVersion(1);
    EXPECT_STREQ(FindNativePluginForRuntime("some/folder/libplugin.so"), "libplugin.so");

    RecordingPluginFinder finder;
    InterfaceSlot<INativePluginFinder>::Set(&finder);
    EXPECT_STREQ(FindNativePluginForRuntime("some/folder/libplugin.so"), "/plugins/found.so");
    EXPECT_EQ(finder.asked, "libplugin.so");
    SetScriptingRuntimeVersion(0);
    FindNativePluginForRuntime("some/folder/libplugin.so");
    EXPECT_EQ(finder.asked, "some/folder/libplugin.so");
    InterfaceSlot<INativePluginFinder>::Set(nullptr);
}

TEST_F(MonoStartupFakes, AssemblyFoldersAreRecognisedByTheFileTheyName)
{
    std::filesystem::create_directories(m_Data.Join("Managed"));
    std::string managed = m_Data.Join("Managed");
    ConsoleCapture console;
    EXPECT_FALSE(IsMonoAssemblyDirectory(EngineString(managed.c_str())));
    ASSERT_TRUE(
        MonoManager::InitializeRuntime(Folders({"/no/such/folder", managed.c_str()}), EngineString("C"), 0, nullptr));
    // Another text for the same folder; the folder that cannot be examined is passed over.
    EXPECT_TRUE(IsMonoAssemblyDirectory(EngineString((managed + "/.").c_str())));
    EXPECT_FALSE(IsMonoAssemblyDirectory(EngineString(m_Data.Path().c_str())));
    EXPECT_FALSE(IsMonoAssemblyDirectory(EngineString("/no/such/folder")));
    ShutdownMono();
    EXPECT_FALSE(IsMonoAssemblyDirectory(EngineString(managed.c_str())));
}

TEST_F(MonoStartupFakes, TheAssemblyFolderListIsReplacedOrExtendedOnlyWhileItExists)
{
    {
        CoreLogCapture log;
        EXPECT_FALSE(SetMonoAssemblyDirectories(Folders({"X"})));
        EXPECT_FALSE(AddMonoAssemblyDirectory(EngineString("X")));
        EXPECT_EQ(log.Count("the runtime is not set up"), 2u);
        EXPECT_EQ(GetMonoAssemblyDirectories(), nullptr);
    }
    std::filesystem::create_directories(m_Data.Join("Added"));
    const std::string added = m_Data.Join("Added");
    ConsoleCapture console;
    ASSERT_TRUE(MonoManager::InitializeRuntime(Folders({"A"}), EngineString("C"), 0, nullptr));
    auto listed = []
    {
        std::vector<std::string> names;
        for (const EngineString& folder : *GetMonoAssemblyDirectories())
            names.emplace_back(folder.c_str());
        return names;
    };
    ASSERT_TRUE(SetMonoAssemblyDirectories(Folders({"X", "Y"})));
    EXPECT_EQ(listed(), (std::vector<std::string>{"X", "Y"}));
    // Handed its own content, the list stays as it is.
    ASSERT_TRUE(SetMonoAssemblyDirectories(*GetMonoAssemblyDirectories()));
    EXPECT_EQ(listed(), (std::vector<std::string>{"X", "Y"}));
    ASSERT_TRUE(AddMonoAssemblyDirectory(EngineString(added.c_str())));
    EXPECT_EQ(listed(), (std::vector<std::string>{"X", "Y", added}));
    EXPECT_TRUE(IsMonoAssemblyDirectory(EngineString(added.c_str())));
    ASSERT_TRUE(SetMonoAssemblyDirectories(Folders({})));
    EXPECT_TRUE(listed().empty());
    EXPECT_FALSE(IsMonoAssemblyDirectory(EngineString(added.c_str())));
    ShutdownMono();
    EXPECT_FALSE(AddMonoAssemblyDirectory(EngineString("Z")));
}

TEST_F(MonoStartupFakes, TheLibraryFallbackLoadsRelativeNamesFromTheNativeFolder)
{
    std::filesystem::create_directories(m_Data.Join("Mono/x86"));
    std::filesystem::copy_file(MonoStubPath("MonoStubComplete"), m_Data.Join("Mono/x86/libnative.so"));
    ConsoleCapture console;
    ASSERT_TRUE(MonoManager::InitializeRuntime(Folders({"A"}), EngineString("C"), 0, nullptr));

    char* error = nullptr;
    void* handle = MonoDlFallbackLoad("libnative.so", 0, &error, nullptr);
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(MonoDlFallbackSymbol(handle, "mono_domain_get", &error, nullptr), nullptr);
    EXPECT_EQ(MonoDlFallbackClose(handle, nullptr), nullptr);
    EXPECT_EQ(error, nullptr);

    // The runtime's request by absolute path is declined, so the runtime reports its own failure.
    std::string absolute = m_Data.Join("Mono/x86/libnative.so");
    EXPECT_EQ(MonoDlFallbackLoad(absolute.c_str(), 0, &error, nullptr), nullptr);

    std::string before = console.Text();
    EXPECT_EQ(MonoDlFallbackLoad("libmissing.so", 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(console.Text(), before);
    EXPECT_EQ(MonoDlFallbackLoad("libmissing.so", 0, &error, nullptr), nullptr);
    EXPECT_EQ(console.Text(),
              before + "Fallback handler could not load library " + m_Data.Join("Mono/x86/libmissing.so") + "\n");
    EXPECT_EQ(error, nullptr);
    ShutdownMono();
}

TEST(MonoCrashHandler, FrameLinesMatchTheCLibrarysFormat)
{
    struct Case
    {
        int32_t frame;
        uintptr_t address;
        const char* name;
    };
    const Case cases[] = {
        {0, 0x8048000u, "main"}, {7, 0x1u, "(Unknown)"}, {12, 0xffffffffu, "Foo::Bar(int)"}, {1234, 0xabcu, "x"}};
    for (const Case& c : cases)
    {
        char expected[256];
        // The crash handler prints without the C library; this is the text it must match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
        std::snprintf(expected, sizeof(expected), "#%-3d%016p in %s\n", c.frame, reinterpret_cast<void*>(c.address),
                      c.name);
#pragma GCC diagnostic pop
        char line[256];
        size_t length = FormatCrashFrameLine(line, sizeof(line), c.frame, c.address, c.name);
        EXPECT_STREQ(line, expected);
        EXPECT_EQ(length, std::strlen(expected));
    }
    char small[8];
    FormatCrashFrameLine(small, sizeof(small), 0, 0x1234, "name");
    EXPECT_EQ(std::strlen(small), 7u);
}
