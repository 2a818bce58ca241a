// The binding list against the built engine assembly and against what the runtime was given: every
// internal call the assembly declares is registered with its types, and every registered one declared.

#include "artifacts/generated/common/runtime/BindingDescriptors.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingWorldTest.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

using namespace bindingtest;

namespace
{
std::string TypeText(const BindingTypeInfo& type)
{
    return std::string(type.runtime) + type.runtimeSuffix;
}

// A row as the test scripts' reflection prints a declaration.
std::string DeclarationOf(const BindingDescriptor& row)
{
    std::string line = std::string(row.registeredName) + (row.kind == BindingKind::Static ? " static " : " instance ") +
                       BindingAccessKeyword(row.access) + " " + TypeText(row.result) + "(";
    for (uint32_t i = 0; i < row.parameterCount; ++i)
        line += (i > 0 ? "," : "") + TypeText(row.parameters[i]);
    return line + ")";
}

std::set<std::string> DeclaredInternalCalls()
{
    std::istringstream lines(RunScript("Declarations", "InternalCalls"));
    std::set<std::string> declared;
    for (std::string line; std::getline(lines, line);)
        declared.insert(line);
    return declared;
}

// What differs between the list's families and the assembly's declarations, one line each; a name may
// stand in two entries only with the same declaration (CrashReport's).
std::vector<std::string> Differences(const std::set<std::string>& declared, const BindingFamilyDescriptor* families,
                                     size_t familyCount)
{
    std::vector<std::string> differences;
    std::map<std::string, std::string> listed;
    for (size_t f = 0; f < familyCount; ++f)
    {
        for (uint32_t row = 0; row < families[f].count; ++row)
        {
            const BindingDescriptor& descriptor = families[f].rows[row];
            std::string line = DeclarationOf(descriptor);
            auto [it, inserted] = listed.emplace(descriptor.registeredName, line);
            if (!inserted && it->second != line)
                differences.push_back("listed twice, differently: " + line);
        }
    }
    std::set<std::string> lines;
    for (const auto& [name, line] : listed)
        lines.insert(line);
    for (const std::string& line : lines)
    {
        if (declared.count(line) == 0)
            differences.push_back("not declared: " + line);
    }
    for (const std::string& line : declared)
    {
        if (lines.count(line) == 0)
            differences.push_back("not registered: " + line);
    }
    return differences;
}

std::string Join(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The script manager must be in its slot for the scripts to be found.
using BindingMatch = BindingWorldTest;

// Every family the engine assembly declares: the core table's and the modules' own.
std::vector<BindingFamilyDescriptor> AllFamilies()
{
    std::vector<BindingFamilyDescriptor> families(std::begin(kCoreBindingFamilies), std::end(kCoreBindingFamilies));
    families.insert(families.end(), std::begin(kModuleBindingFamilies), std::end(kModuleBindingFamilies));
    return families;
}
} // namespace

TEST_F(BindingMatch, EveryInternalCallOfTheEngineAssemblyIsRegisteredWithItsTypesAndEveryRegisteredOneDeclared)
{
    const std::set<std::string> declared = DeclaredInternalCalls();
    ASSERT_FALSE(declared.empty());
    const std::vector<BindingFamilyDescriptor> families = AllFamilies();
    EXPECT_EQ(Join(Differences(declared, families.data(), families.size())), "");
    EXPECT_EQ(declared.count("VeltoEngine.Time::get_deltaTime static public System.Single()"), 1u);
    EXPECT_EQ(declared.count("VeltoEngine.GameObject::INTERNAL_get_scene instance private "
                             "System.Void(VeltoEngine.SceneManagement.Scene&)"),
              1u);
    // Rows of a structure (Cache) and its 64-bit and structure-by-address forms.
    EXPECT_EQ(declared.count("VeltoEngine.Cache::GetSpaceFreeInternal static internal System.Int64(System.Int32)"), 1u);
    EXPECT_EQ(declared.count("VeltoEngine.Caching::INTERNAL_CALL_GetCacheAt static private "
                             "System.Void(System.Int32,VeltoEngine.Cache&)"),
              1u);
    // A module's own family (the JSON module's).
    EXPECT_EQ(
        declared.count("VeltoEngine.JsonUtility::FromJson static public System.Object(System.String,System.Type)"), 1u);
}

TEST_F(BindingMatch, TheRuntimeWasGivenTheListInTableOrderBeforeAnyAssemblyButCorlibLoaded)
{
    std::vector<const BindingDescriptor*> rows;
    for (const BindingFamilyDescriptor& family : kCoreBindingFamilies)
    {
        for (uint32_t row = 0; row < family.count; ++row)
            rows.push_back(&family.rows[row]);
    }
    const std::vector<RecordedRegistration>& recorded = RecordedRegistrations();
    // No module of this program registers calls of its own: the core table is everything.
    ASSERT_EQ(recorded.size(), rows.size());
    std::map<std::string, const void*> functions;
    std::multiset<std::string> names;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ(recorded[i].name, rows[i]->registeredName) << i;
        EXPECT_EQ(recorded[i].loadedAssemblies, 1u) << recorded[i].name;
        EXPECT_NE(recorded[i].function, nullptr) << recorded[i].name;
        auto [it, inserted] = functions.emplace(recorded[i].name, recorded[i].function);
        EXPECT_EQ(it->second, recorded[i].function) << "one name, two functions: " << recorded[i].name;
        names.insert(recorded[i].name);
    }
    std::vector<std::string> twice;
    for (const auto& [name, function] : functions)
    {
        if (names.count(name) > 1)
            twice.push_back(name);
    }
    EXPECT_EQ(twice,
              (std::vector<std::string>{"VeltoEngine.CrashReport::GetReportData", "VeltoEngine.CrashReport::GetReports",
                                        "VeltoEngine.CrashReport::RemoveReport"}));
}

TEST_F(BindingMatch, AMisspelledOrMistypedRowInACopyOfTheListFailsTheMatch)
{
    const std::set<std::string> declared = DeclaredInternalCalls();
    std::vector<BindingFamilyDescriptor> families = AllFamilies();
    BindingFamilyDescriptor& time = families[32];
    ASSERT_STREQ(time.registrar, "RegisterTimeBindings");
    std::vector<BindingDescriptor> rows(time.rows, time.rows + time.count);
    time.rows = rows.data();

    rows[2].registeredName = "VeltoEngine.Time::get_deltaTme";
    EXPECT_EQ(Join(Differences(declared, families.data(), families.size())),
              "not declared: VeltoEngine.Time::get_deltaTme static public System.Single()\n"
              "not registered: VeltoEngine.Time::get_deltaTime static public System.Single()\n");

    // The right name with the wrong result type, or as an instance member.
    rows[2] = kCoreBindingFamilies[32].rows[2];
    const BindingTypeInfo wrongResult{"", "double", "System.Double", "", false};
    rows[2].result = wrongResult;
    EXPECT_NE(Join(Differences(declared, families.data(), families.size())), "");
    rows[2] = kCoreBindingFamilies[32].rows[2];
    rows[2].kind = BindingKind::Instance;
    EXPECT_NE(Join(Differences(declared, families.data(), families.size())), "");
    rows[2] = kCoreBindingFamilies[32].rows[2];
    EXPECT_EQ(Join(Differences(declared, families.data(), families.size())), "");
}
