#include "Runtime/Core/Registries/ModuleRegistrationCallbacks.h"

#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string g_Calls;

template <char Module, char List>
void Record()
{
    g_Calls += Module;
    g_Calls += List;
    g_Calls += ' ';
}

template <char Module>
StaticModuleCallbacks CallbacksOf()
{
    return StaticModuleCallbacks{&Record<Module, 'i'>, &Record<Module, 'b'>, &Record<Module, 'c'>};
}

std::string RunLists(ModuleRegistrationCallbacks& record)
{
    g_Calls.clear();
    record.registerInternalCalls.Invoke();
    record.initialize.Invoke();
    record.cleanup.Invoke();
    return g_Calls;
}

class ModuleRegistrationTest : public testing::Test
{
protected:
    void TearDown() override
    {
        for (int32_t row = 1; row <= kStaticModuleCount; ++row)
            GetStaticModuleTable().Install(row, StaticModuleCallbacks{});
    }
};
} // namespace

TEST_F(ModuleRegistrationTest, EachModuleAppendsItsThreeCallbacksInRowOrderOnce)
{
    GetStaticModuleTable().Install(38, CallbacksOf<'z'>());
    GetStaticModuleTable().Install(1, CallbacksOf<'a'>());
    GetStaticModuleTable().Install(7, CallbacksOf<'h'>());

    static ModuleRegistrationCallbacks* s_SeenByList3 = nullptr;
    ModuleRegistrationCallbacks record;
    record.afterStaticRegistration.Register([](ModuleRegistrationCallbacks& r) { s_SeenByList3 = &r; });
    EnsureStaticModulesRegistered(record);
    EnsureStaticModulesRegistered(record);
    EXPECT_TRUE(record.staticModulesRegistered);
    EXPECT_EQ(s_SeenByList3, &record);
    EXPECT_EQ(record.initialize.GetCount(), 3u);
    EXPECT_EQ(RunLists(record), "ab hb zb ai hi zi ac hc zc ");
}

TEST_F(ModuleRegistrationTest, AnEmptyRowDropsOnlyThatModule)
{
    StaticModuleTable table;
    for (int32_t row = 1; row <= kStaticModuleCount; ++row)
        table.Install(row, CallbacksOf<'m'>());
    table.Install(2, StaticModuleCallbacks{&Record<'x', 'i'>, nullptr, nullptr});
    table.Install(3, StaticModuleCallbacks{});
    EXPECT_FALSE(table.IsInstalled(3));
    ModuleRegistrationCallbacks record;
    table.RegisterAll(record);
    EXPECT_EQ(record.registerInternalCalls.GetCount(), 37u);
    EXPECT_EQ(record.initialize.GetCount(), 38u);
    EXPECT_EQ(record.cleanup.GetCount(), 37u);
    g_Calls.clear();
    record.initialize.Invoke();
    EXPECT_EQ(g_Calls.substr(0, 9), "mi xi mi ");
}

TEST_F(ModuleRegistrationTest, TheSecondPassRunsWhatRegisteredSinceTheFirst)
{
    static int s_Runs = 0;
    ExecuteRuntimeInitializations();
    RegisterRuntimeInitializeAndCleanup::Register([](void*) { ++s_Runs; }, nullptr, 0, nullptr);
    ModuleRegistrationCallbacks record;
    EnsureStaticModulesRegistered(record);
    EXPECT_EQ(s_Runs, 1);
}

TEST_F(ModuleRegistrationTest, RowsOutsideTheTableAreRefused)
{
    CoreLogCapture capture;
    EXPECT_FALSE(GetStaticModuleTable().Install(0, CallbacksOf<'a'>()));
    EXPECT_FALSE(GetStaticModuleTable().Install(40, CallbacksOf<'a'>()));
    EXPECT_EQ(capture.Count("There is no static module row"), 2u);
    EXPECT_STREQ(StaticModuleTable::GetModuleName(32), "JSONSerialize");
    EXPECT_EQ(StaticModuleTable::GetModuleName(40), nullptr);
}

TEST_F(ModuleRegistrationTest, TheProcessWideRecordIsMadeOnce)
{
    ModuleRegistrationCallbacks& record = GetModuleRegistrationCallbacks();
    EXPECT_EQ(&GetModuleRegistrationCallbacks(), &record);
    EXPECT_FALSE(record.staticModulesRegistered);
}
