#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Registries/CommandLine.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> Values(const char* name)
{
    std::vector<std::string> result;
    for (const EngineString& value : GetCommandLineArgumentValues(name))
        result.push_back(value.c_str());
    return result;
}

// Restores an empty command line and the stack-trace table.
class CommandLineTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (int32_t kind = 0; kind < kLogKindCount; ++kind)
            m_SavedTypes[kind] = GetStackTraceLogType(kind);
    }
    void TearDown() override
    {
        SetupCommandLineArguments(0, nullptr);
        for (int32_t kind = 0; kind < kLogKindCount; ++kind)
            SetStackTraceLogType(kind, m_SavedTypes[kind]);
    }
    StackTraceLogType m_SavedTypes[kLogKindCount];
};
} // namespace

TEST_F(CommandLineTest, ValuesRunToTheNextOptionOrEmptyArgument)
{
    static const char* const argv[] = {
        "/opt/game/Player", "-logfile",    "-",         "-MONITOR", "-2",       "-screen-width", "1280", "720",
        "-screen-height",   "-batchmode",  "-monitor",  "5",        "-quality", "good",          "",     "fast",
        "--nolog",          "-name=value", "-automated"};
    SetupCommandLineArguments(int32_t(std::size(argv)), argv);
    EXPECT_EQ(GetCommandLineArgumentCount(), int32_t(std::size(argv)));
    EXPECT_EQ(GetCommandLineArgumentVector(), argv);

    struct Case
    {
        const char* name;
        bool present;
        std::vector<std::string> values;
    };
    const Case cases[] = {
        {"logfile", true, {"-"}},  // a lone dash is a value
        {"monitor", true, {"-2"}}, // negative numbers too; the first occurrence counts
        {"screen-width", true, {"1280", "720"}},
        {"screen-height", true, {}}, // the next option ends the values
        {"batchmode", true, {}},
        {"quality", true, {"good"}}, // an empty argument ends them
        {"nolog", false, {}},        // a double dash never matches
        {"-nolog", true, {}},
        {"name", false, {}}, // neither does a joined value
        {"name=value", true, {}},
        {"absent", false, {}},
        {"AUTOMATED", true, {}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(HasCommandLineArgument(c.name), c.present) << c.name;
        EXPECT_EQ(Values(c.name), c.values) << c.name;
        EXPECT_STREQ(GetCommandLineArgumentValue(c.name).c_str(), c.values.empty() ? "" : c.values[0].c_str())
            << c.name;
    }

    EXPECT_STREQ(GetCommandLineArgumentIfValue(2), "-");
    EXPECT_EQ(GetCommandLineArgumentIfValue(1), nullptr);
    EXPECT_EQ(GetCommandLineArgumentIfValue(14), nullptr);
    EXPECT_EQ(GetCommandLineArgumentIfValue(-1), nullptr);
    EXPECT_EQ(GetCommandLineArgumentIfValue(99), nullptr);
    std::vector<EngineString> all = GetCommandLineArguments();
    ASSERT_EQ(all.size(), std::size(argv) - 1);
    EXPECT_STREQ(all[0].c_str(), "-logfile");
    EXPECT_TRUE(all[13].empty());

    EXPECT_TRUE(RunsInBatchMode());
    EXPECT_TRUE(IsAutomatedRun());
    EXPECT_FALSE(IsTestRun());
    EXPECT_FALSE(IsInteractiveSession());
}

TEST_F(CommandLineTest, SessionFlagsComeFromTheirOptions)
{
    struct Case
    {
        std::vector<const char*> arguments;
        bool batchMode;
        bool testRun;
        bool interactive;
    };
    const Case cases[] = {
        {{"player"}, false, false, true},
        {{"player", "-automated"}, false, false, false},
        {{"player", "-BatchMode"}, true, false, false},
        {{"player", "-runTests"}, false, true, false},
        {{"player", "-runEditorTests"}, false, true, false},
    };
    for (const Case& c : cases)
    {
        SetupCommandLineArguments(int32_t(c.arguments.size()), c.arguments.data());
        EXPECT_EQ(RunsInBatchMode(), c.batchMode) << c.arguments.back();
        EXPECT_EQ(IsTestRun(), c.testRun) << c.arguments.back();
        EXPECT_EQ(IsInteractiveSession(), c.interactive) << c.arguments.back();
    }
    SetBatchMode(true);
    EXPECT_FALSE(IsInteractiveSession());
}

TEST_F(CommandLineTest, TheStackTraceOptionSetsEveryKindOnlyForItsExactValues)
{
    struct Case
    {
        const char* value;
        bool changes;
        StackTraceLogType type;
    };
    const Case cases[] = {
        {"Full", true, StackTraceLogType::Full},
        {"None", true, StackTraceLogType::None},
        {"ScriptOnly", true, StackTraceLogType::ScriptOnly},
        {"full", false, StackTraceLogType::None},
        {"-Full", false, StackTraceLogType::None},
    };
    for (const Case& c : cases)
    {
        SetAllStackTraceLogTypes(StackTraceLogType::ScriptOnly);
        SetStackTraceLogType(3, StackTraceLogType::None);
        const char* argv[] = {"player", "-STACKTRACELOGTYPE", c.value};
        SetupCommandLineArguments(3, argv);
        EXPECT_EQ(HasCommandLineStackTraceLogType(), c.changes) << c.value;
        for (int32_t kind = 0; kind < kLogKindCount; ++kind)
        {
            StackTraceLogType before = kind == 3 ? StackTraceLogType::None : StackTraceLogType::ScriptOnly;
            EXPECT_EQ(GetStackTraceLogType(kind), c.changes ? c.type : before) << c.value << " " << kind;
        }
    }
}

TEST_F(CommandLineTest, AbortingOutsideBatchModeOnlyLogs)
{
    CoreLogCapture capture;
    AbortOnBatchModeFailure(EngineString(""));
    SetBatchMode(false);
    AbortOnBatchModeFailure(EngineString("Build failed"));
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "Build failed");
    EXPECT_EQ(lines[0].mode, 1u);
    SetBatchMode(true);
    EXPECT_EXIT(AbortOnBatchModeFailure(EngineString("Build failed")), testing::ExitedWithCode(1), "");
}
