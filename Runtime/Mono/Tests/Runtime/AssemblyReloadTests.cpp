#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Files/VirtualFileSystem.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/Tests/Support/EngineTypesFixture.h"
#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"
#include "Runtime/Mono/Tests/Support/MonoRuntimeEnvironment.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

// Each test runs in a process of its own, with a script manager of its own that has loaded nothing.
namespace
{
std::vector<std::string> g_Events;
void OnAssembliesLoaded()
{
    g_Events.push_back(GetMonoManager() != nullptr && GetMonoManager()->GetClassesByTypeIndex().empty() ? "24 empty"
                                                                                                        : "24");
}
void OnReloadFinished()
{
    g_Events.push_back("1");
}

class AssemblyReload : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RuntimeStarted());
        VirtualFileSystem::SetCurrentDirectory(MonoTestDataFolder().c_str());
        enginetypes::StartEngineTypes();
        // A file of the right name whose contents are no assembly.
        const std::string damaged = MonoTestDataFolder() + "/Managed/Damaged.dll";
        if (FILE* file = std::fopen(damaged.c_str(), "wb"))
        {
            std::fputs("not an assembly", file);
            std::fclose(file);
        }
        g_Events.clear();
        GetEngineCallbacks().scriptAssembliesLoaded.Register(&OnAssembliesLoaded);
        GetEngineCallbacks().scriptReloadFinished.Register(&OnReloadFinished);
    }
    void TearDown() override
    {
        GetEngineCallbacks().scriptAssembliesLoaded.Unregister(&OnAssembliesLoaded);
        GetEngineCallbacks().scriptReloadFinished.Unregister(&OnReloadFinished);
        delete m_Manager;
        enginetypes::StopEngineTypes();
    }
    MonoManager& Manager(std::initializer_list<const char*> names)
    {
        m_Manager = new MonoManager(kLabelBaseObject, kCreateDefault);
        for (const char* name : names)
            m_Manager->GetAssemblyNames().emplace_back(name);
        return *m_Manager;
    }

    MonoManager* m_Manager = nullptr;
};

size_t Occurrences(const std::string& text, const std::string& fragment)
{
    size_t count = 0;
    for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1))
        ++count;
    return count;
}
} // namespace

TEST_F(AssemblyReload, ReadingTheSettingsLoadsEveryAvailableAssemblyAndRebuildsTheTables)
{
    MonoManager& manager =
        Manager({"VeltoEngine.dll", "VeltoMonoTestScripts.dll", "Missing.dll", "VeltoMonoTestScripts.dll"});
    CoreLogCapture log;
    ConsoleCapture console;
    EXPECT_EQ(manager.ReloadAllAssemblies(), MonoManager::kReloadSucceeded);

    const std::string text = console.Text();
    const std::string managed = MonoTestDataFolder() + "/Managed/";
    const size_t begin = text.find("Begin MonoManager ReloadAssembly\n");
    const size_t engine = text.find("Loading " + managed + "VeltoEngine.dll into Velto Child Domain\n");
    const size_t scripts = text.find("Loading " + managed + "VeltoMonoTestScripts.dll into Velto Child Domain\n");
    ASSERT_NE(begin, std::string::npos) << text;
    ASSERT_NE(engine, std::string::npos) << text;
    ASSERT_NE(scripts, std::string::npos) << text;
    EXPECT_LT(begin, engine);
    EXPECT_LT(engine, scripts);
    // Index 1 names the same file, but that slot is never loaded: one line for the scripts.
    EXPECT_EQ(Occurrences(text, "VeltoMonoTestScripts.dll into Velto Child Domain"), 1u);
    EXPECT_TRUE(std::regex_search(text, std::regex("- Completed reload, in [ 0-9]{2,}\\.[0-9]{3} seconds\n"))) << text;
    // The listed file that does not exist is not attempted.
    EXPECT_TRUE(log.Lines().empty());

    ASSERT_EQ(manager.GetImages().size(), 4u);
    EXPECT_NE(manager.GetImages()[0], nullptr);
    EXPECT_EQ(manager.GetImages()[1], nullptr);
    EXPECT_EQ(manager.GetImages()[2], nullptr);
    EXPECT_NE(manager.GetImages()[3], nullptr);
    EXPECT_FALSE(manager.GetClassesByTypeIndex().empty());
    EXPECT_NE(manager.GetCorlibClasses().object, nullptr);
    EXPECT_EQ(g_Events, (std::vector<std::string>{"24", "1"}));

    // A second run is reported once and repeats everything.
    g_Events.clear();
    LogEntryRecorder again;
    ConsoleCapture secondConsole;
    EXPECT_EQ(manager.ReloadAllAssemblies(), MonoManager::kReloadSucceeded);
    ASSERT_EQ(again.Entries().size(), 1u);
    EXPECT_EQ(again.Entries()[0].message, "Reload Assembly may not be called multiple times in the player");
    EXPECT_EQ(again.Entries()[0].kind, LogKind::Error);
    EXPECT_EQ(Occurrences(secondConsole.Text(), "- Completed reload"), 1u);
    EXPECT_NE(manager.GetImages()[3], nullptr);
    EXPECT_EQ(g_Events, (std::vector<std::string>{"24", "1"}));
}

TEST_F(AssemblyReload, ADamagedGameAssemblyIsReportedAndTheRestRuns)
{
    MonoManager& manager = Manager({"VeltoEngine.dll", "", "Damaged.dll", "VeltoMonoTestScripts.dll"});
    CoreLogCapture log;
    ConsoleCapture console;
    EXPECT_EQ(manager.ReloadAllAssemblies(), MonoManager::kReloadGameAssemblyFailed);
    EXPECT_EQ(log.Count("Loading script assembly \"Managed/Damaged.dll\" failed!"), 1u);
    EXPECT_EQ(manager.GetImages()[2], nullptr);
    EXPECT_NE(manager.GetImages()[3], nullptr);
    EXPECT_NE(console.Text().find("- Completed reload"), std::string::npos);
    EXPECT_EQ(g_Events, (std::vector<std::string>{"24", "1"}));
}

TEST_F(AssemblyReload, AnUnreadableEngineAssemblyStopsAfterTheFirstStage)
{
    MonoManager& manager = Manager({"Damaged.dll", "", "VeltoMonoTestScripts.dll"});
    CoreLogCapture log;
    ConsoleCapture console;
    EXPECT_EQ(manager.ReloadAllAssemblies(), MonoManager::kReloadEngineAssemblyFailed);
    EXPECT_NE(console.Text().find("Begin MonoManager ReloadAssembly\n"), std::string::npos);
    EXPECT_EQ(console.Text().find("- Completed reload"), std::string::npos);
    EXPECT_EQ(console.Text().find("VeltoMonoTestScripts"), std::string::npos);
    EXPECT_EQ(log.Count("Loading script assembly \"Managed/Damaged.dll\" failed!"), 1u);
    for (MonoImage* image : manager.GetImages())
        EXPECT_EQ(image, nullptr);
    EXPECT_TRUE(manager.GetClassesByTypeIndex().empty());
    EXPECT_EQ(manager.GetCorlibClasses().object, nullptr);
    EXPECT_TRUE(g_Events.empty());
}
