// VeltoEngine.DebugLogHandler's and VeltoEngine.Debug's bindings: script log entries with their modes,
// the fixed file and line and the main-thread context, exceptions, and the absent editor features.

#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingWorldTest.h"
#include "artifacts/generated/common/runtime/Tests/Support/FakePlayerAnswers.h"

using namespace bindingtest;

namespace
{
using DebugBindings = BindingWorldTest;

MonoString* Text(const char* text)
{
    return CreateManagedString(text);
}
} // namespace

TEST_F(DebugBindings, AScriptLogIsOneEntryOfItsKindAtTheFixedPlaceWithTheContextObject)
{
    GameObject* cube = MakeGameObject("Cube");
    LogEntryRecorder log;
    EXPECT_EQ(RunScript("DebugCases", "Log", {Text("hello"), WrapperOf(cube)}), "logged");
    EXPECT_EQ(RunScript("DebugCases", "Log", {nullptr, DestroyedWrapper(MakeGameObject("Gone"))}), "logged");
    ASSERT_EQ(log.Entries().size(), 2u);
    const RecordedLogEntry& entry = log.Entries()[0];
    EXPECT_EQ(entry.message, "hello");
    EXPECT_EQ(entry.mode, 0x400u | 0x4000u);
    EXPECT_EQ(entry.kind, LogKind::Log);
    EXPECT_EQ(entry.file, "artifacts/generated/common/runtime/DebugBindings.gen");
    EXPECT_EQ(entry.line, 51);
    EXPECT_EQ(entry.instanceID, cube->GetInstanceID());
    EXPECT_EQ(entry.errorNumber, 0);
    // Debug.Log of null writes "Null"; a destroyed context is none.
    EXPECT_EQ(log.Entries()[1].message, "Null");
    EXPECT_EQ(log.Entries()[1].instanceID, 0);
}

TEST_F(DebugBindings, EachLogTypeHasItsModeAndAnyOtherIsAnAssertion)
{
    struct Case
    {
        int32_t type;
        LogMode mode;
        LogKind kind;
    };
    for (const Case& c :
         {Case{0, 0x100, LogKind::Error}, Case{1, 0x200000, LogKind::Assert}, Case{2, 0x200, LogKind::Warning},
          Case{3, 0x400, LogKind::Log}, Case{4, 0x20000, LogKind::Exception}, Case{7, 0x200000, LogKind::Assert},
          Case{-1, 0x200000, LogKind::Assert}})
    {
        LogEntryRecorder log;
        int32_t type = c.type;
        EXPECT_EQ(RunScript("DebugCases", "LogOfType", {&type, nullptr}), "logged");
        ASSERT_EQ(log.Entries().size(), 1u) << c.type;
        EXPECT_EQ(log.Entries()[0].mode, c.mode | 0x4000u) << c.type;
        EXPECT_EQ(log.Entries()[0].kind, c.kind) << c.type;
        // A null message is the empty text.
        EXPECT_EQ(log.Entries()[0].message, "") << c.type;
    }
}

TEST_F(DebugBindings, AnExceptionIsOneEntryOfTheExceptionKindWithItsContext)
{
    GameObject* cube = MakeGameObject("Cube");
    LogEntryRecorder log;
    EXPECT_EQ(RunScript("DebugCases", "LogException", {WrapperOf(cube)}), "logged");
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].kind, LogKind::Exception);
    EXPECT_NE(log.Entries()[0].message.find("broken on purpose"), std::string::npos);
    EXPECT_EQ(log.Entries()[0].instanceID, cube->GetInstanceID());
}

TEST_F(DebugBindings, TheEditorFeaturesAreAbsentAndTheDebugFlagIsTheBuildsOwn)
{
    LogEntryRecorder log;
    EXPECT_EQ(RunScript("DebugCases", "Absent"), "False True");
    EXPECT_TRUE(log.Entries().empty());
    // Without the player's answers a build is no debug build.
    EXPECT_EQ(RunScript("DebugCases", "IsDebugBuild"), "False");
    FakePlayerAnswers answers;
    EXPECT_EQ(RunScript("DebugCases", "IsDebugBuild"), "True");
    answers.debugBuild = false;
    EXPECT_EQ(RunScript("DebugCases", "IsDebugBuild"), "False");
}
