// The registration driver over a recording stand-in for the runtime's mono_add_internal_call: no runtime.

#include "Runtime/Core/Registries/ModuleRegistrationCallbacks.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "artifacts/generated/common/runtime/BindingDescriptors.h"
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
struct Registration
{
    std::string name;
    const void* function;
    // Whether the static module registration had run when the pair arrived.
    bool modulesRegistered;
};
std::vector<Registration> g_Registrations;

void RecordRegistration(const char* name, const void* function)
{
    g_Registrations.push_back({name, function, GetModuleRegistrationCallbacks().staticModulesRegistered});
}

void FirstModuleBindings()
{
    RecordRegistration("VeltoTests.FirstModule::Call", nullptr);
}
void SecondModuleBindings()
{
    RecordRegistration("VeltoTests.SecondModule::Call", nullptr);
}
int g_SecondModuleInitialized = 0;
void InitializeSecondModule()
{
    ++g_SecondModuleInitialized;
}

class RegistrationFakes : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Saved = g_MonoFunctions;
        g_MonoFunctions = MonoFunctionTable{};
        g_MonoFunctions.mono_add_internal_call = &RecordRegistration;
        g_Registrations.clear();
    }
    void TearDown() override { g_MonoFunctions = m_Saved; }

    // What one entry of the core table registers.
    static std::vector<Registration> RunEntry(uint32_t entry)
    {
        g_Registrations.clear();
        GetCoreBindingRegistrars()[entry - 1]();
        return g_Registrations;
    }

private:
    MonoFunctionTable m_Saved;
};

std::vector<std::string> Names(const std::vector<Registration>& registrations)
{
    std::vector<std::string> names;
    for (const Registration& registration : registrations)
        names.push_back(registration.name);
    return names;
}

TEST_F(RegistrationFakes, EveryEntryRegistersItsFamilyInRowOrderAndTheBuiltFamiliesHaveTheirSizes)
{
    // Entry and names registered; the families not listed register nothing (entry 19 for good).
    // Application (43) lists 61 names.
    const std::map<uint32_t, uint32_t> expectedCounts = {
        {1, 55},  {4, 3},  {5, 23},  {6, 5},  {7, 43},  {8, 3},   {9, 2},   {17, 4},  {20, 2},
        {21, 1},  {22, 7}, {23, 19}, {26, 8}, {28, 32}, {29, 16}, {30, 45}, {33, 23}, {34, 3},
        {35, 12}, {42, 5}, {43, 61}, {59, 3}, {60, 7},  {66, 1},  {70, 11}, {71, 15}, {73, 2}};
    for (uint32_t entry = 1; entry <= kCoreBindingRegistrarCount; ++entry)
    {
        const BindingFamilyDescriptor& family = kCoreBindingFamilies[entry - 1];
        ASSERT_EQ(family.entry, entry);
        std::vector<std::string> expected;
        for (uint32_t row = 0; row < family.count; ++row)
            expected.push_back(family.rows[row].registeredName);
        const auto count = expectedCounts.find(entry);
        EXPECT_EQ(expected.size(), count != expectedCounts.end() ? count->second : 0u) << family.registrar;
        EXPECT_EQ(Names(RunEntry(entry)), expected) << family.registrar;
    }
    EXPECT_EQ(RunEntry(19).size(), 0u);
    EXPECT_STREQ(kCoreBindingFamilies[22].registrar, "RegisterObjectBindings");
    EXPECT_STREQ(kCoreBindingFamilies[32].registrar, "RegisterTimeBindings");
}

TEST_F(RegistrationFakes, CrashReportStandsTwiceWithTheSameFunctions)
{
    const std::vector<Registration> fourth = RunEntry(4);
    const std::vector<Registration> eighth = RunEntry(8);
    EXPECT_EQ(GetCoreBindingRegistrars()[3], GetCoreBindingRegistrars()[7]);
    const std::vector<std::string> names = {"VeltoEngine.CrashReport::GetReports",
                                            "VeltoEngine.CrashReport::GetReportData",
                                            "VeltoEngine.CrashReport::RemoveReport"};
    EXPECT_EQ(Names(fourth), names);
    ASSERT_EQ(eighth.size(), fourth.size());
    for (size_t i = 0; i < fourth.size(); ++i)
    {
        EXPECT_EQ(eighth[i].name, fourth[i].name);
        EXPECT_EQ(eighth[i].function, fourth[i].function);
        EXPECT_NE(fourth[i].function, nullptr);
    }
}

TEST_F(RegistrationFakes, TheCoreTableRunsInOrderThenTheModulesRegisterOnceThenTheirCallbacksInModuleOrder)
{
    StaticModuleTable& modules = GetStaticModuleTable();
    ASSERT_TRUE(modules.Install(30, StaticModuleCallbacks{&InitializeSecondModule, &SecondModuleBindings, nullptr}));
    ASSERT_TRUE(modules.Install(12, StaticModuleCallbacks{nullptr, &FirstModuleBindings, nullptr}));
    ModuleRegistrationCallbacks& record = GetModuleRegistrationCallbacks();
    ASSERT_FALSE(record.staticModulesRegistered);

    RegisterAllInternalCalls();

    std::vector<std::string> expected;
    for (const BindingFamilyDescriptor& family : kCoreBindingFamilies)
    {
        for (uint32_t row = 0; row < family.count; ++row)
            expected.push_back(family.rows[row].registeredName);
    }
    const size_t coreCount = expected.size();
    expected.push_back("VeltoTests.FirstModule::Call");
    expected.push_back("VeltoTests.SecondModule::Call");
    EXPECT_EQ(Names(g_Registrations), expected);
    // The core pairs all came before the modules were registered, the modules' own after.
    for (size_t i = 0; i < g_Registrations.size(); ++i)
        EXPECT_EQ(g_Registrations[i].modulesRegistered, i >= coreCount) << g_Registrations[i].name;
    EXPECT_TRUE(record.staticModulesRegistered);
    EXPECT_EQ(record.registerInternalCalls.GetCount(), 2u);

    // Engine initialisation asks for the static registration again: nothing is added a second time.
    EnsureStaticModulesRegistered();
    EXPECT_EQ(record.registerInternalCalls.GetCount(), 2u);
    EXPECT_EQ(record.initialize.GetCount(), 1u);
    modules.Install(30, StaticModuleCallbacks{});
    modules.Install(12, StaticModuleCallbacks{});
}
} // namespace
