// VeltoEngine.Application's bindings over a build of three scenes and the player's stand-in answers:
// scene availability, the command line, build texts, fixed platform answers, quitting, the messages,
// log forwarding to script handlers, stack-trace settings, user authorization and listener calls.

#include "Runtime/Core/Registries/CommandLine.h"
#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"
#include "Runtime/Platform/Linux/Input/InputManager.h"
#include "Tests/Support/CoreLogCapture.h"
#include "artifacts/generated/common/runtime/ApplicationBindings.h"
#include "artifacts/generated/common/runtime/BindingConvention.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingWorldTest.h"
#include "artifacts/generated/common/runtime/Tests/Support/FakePlayerAnswers.h"

#include <vector>

using namespace bindingtest;

namespace
{
class ApplicationBindings : public BindingWorldTest
{
protected:
    void SetUp() override
    {
        BindingWorldTest::SetUp();
        m_Arguments = GetCommandLineArgumentVector();
        m_ArgumentCount = GetCommandLineArgumentCount();
    }
    void TearDown() override
    {
        SetupCommandLineArguments(m_ArgumentCount, m_Arguments);
        BindingWorldTest::TearDown();
    }

    static uint32_t ForwardingEntries()
    {
        return GetEngineCallbacks().logCallbacks.Contains(&ForwardLogMessageToScripts) ? 1u : 0u;
    }

    FakePlayerAnswers answers;

private:
    const char* const* m_Arguments = nullptr;
    int32_t m_ArgumentCount = 0;
};

MonoString* Text(const char* text)
{
    return CreateManagedString(text);
}
} // namespace

TEST_F(ApplicationBindings, ScenesOfTheBuildAreStreamedAndLoadableByIndexAndName)
{
    // progress -1, 3, 0, 2; loadable 2, 3; progress by any name and by null; loadable by name.
    EXPECT_EQ(RunScript("ApplicationCases", "Streaming"), "0 0 1 1 True False 1 1 True False");
}

TEST_F(ApplicationBindings, CommandLineValuesAreTheFirstArgumentAfterTheOptionIgnoringCase)
{
    static const char* const kArguments[] = {"player", "-level", "3", "-fast"};
    SetupCommandLineArguments(4, kArguments);
    EXPECT_EQ(RunScript("ApplicationCases", "Arguments"), "3|3|||True|False");
}

TEST_F(ApplicationBindings, TheBuildIdentifierIsWrittenWordByWordFromTheLowestDigitAndTheTagsAreReplaced)
{
    answers.guid.data[0] = 0x12345678;
    const std::string text = RunScript("ApplicationCases", "Build");
    ASSERT_EQ(text.size(), 32u);
    EXPECT_EQ(text.substr(0, 16), "8765432100000000");

    EXPECT_EQ(RunScript("ApplicationCases", "BuildTags", {nullptr}), "0:");
    EXPECT_TRUE(answers.tags.empty());
    MonoArray* tags = CreateManagedArray(GetCorlibClasses().string, sizeof(MonoString*), 3);
    ManagedArraySetElement(tags, 0, reinterpret_cast<MonoObject*>(Text("a")));
    ManagedArraySetElement(tags, 2, reinterpret_cast<MonoObject*>(Text("c")));
    // A null tag is an empty text.
    EXPECT_EQ(RunScript("ApplicationCases", "BuildTags", {tags}), "3:a,,c");
}

TEST_F(ApplicationBindings, ThePlatformAndTheFixedAnswers)
{
    // isWebPlayer, platform (code and name), isEditor, reachability, isPlaying, authorization of 3 modes.
    EXPECT_EQ(RunScript("ApplicationCases", "Platform"), "False 13 LinuxPlayer False 2 True TrueTrueTrue");
    EXPECT_EQ(RunScript("ApplicationCases", "Texts"), "1.0.0f1|Product|Company|2.5||||False|0");
}

TEST_F(ApplicationBindings, UnloadWarnsAndExternalCallsAreLoggedAsText)
{
    LogEntryRecorder log;
    EXPECT_EQ(RunScript("ApplicationCases", "Unload"), "done");
    ASSERT_EQ(log.Entries().size(), 3u);
    EXPECT_EQ(log.Entries()[0].message, "Application.Unload is only supported on iOS, Android and Windows Store apps.");
    EXPECT_EQ(log.Entries()[0].mode, 0x200u);
    EXPECT_EQ(log.Entries()[1].message, "External Call: x();");
    EXPECT_EQ(log.Entries()[1].mode, 0x4u);
    EXPECT_EQ(log.Entries()[2].message, "External Call: y;");
}

TEST_F(ApplicationBindings, QuitSetsBothFlagsAndCancelClearsThem)
{
    auto* input = Produce<InputManager>();
    SetManagerInTable(kInputManagerSlot, input);
    EXPECT_EQ(RunScript("ApplicationCases", "Quit"), "quit");
    EXPECT_TRUE(input->IsQuitRequested());
    EXPECT_TRUE(input->ShouldQuit());
    EXPECT_EQ(RunScript("ApplicationCases", "CancelQuit"), "cancelled");
    EXPECT_FALSE(input->IsQuitRequested());
    EXPECT_FALSE(input->ShouldQuit());
    // Without an input manager both do nothing.
    SetManagerInTable(kInputManagerSlot, nullptr);
    EXPECT_EQ(RunScript("ApplicationCases", "Quit"), "quit");
}

TEST_F(ApplicationBindings, ForceCrashWithAnUnknownModeDoesNothingAndModeOneLogsAFatalError)
{
    LogEntryRecorder log;
    int32_t mode = 3;
    EXPECT_EQ(RunScript("ApplicationCases", "ForceCrash", {&mode}), "survived");
    mode = -1;
    EXPECT_EQ(RunScript("ApplicationCases", "ForceCrash", {&mode}), "survived");
    EXPECT_TRUE(log.Entries().empty());
    mode = 1;
    EXPECT_EQ(RunScript("ApplicationCases", "ForceCrash", {&mode}), "survived");
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Intentionally caused fatal error");
    EXPECT_EQ(log.Entries()[0].mode, 0x8011u);
}

TEST_F(ApplicationBindings, UserAuthorizationIsDoneAtOnceAndOwnedByItsScriptObject)
{
    MonoObject* operation = RunScriptObject("ApplicationCases", "Authorize");
    ASSERT_NE(operation, nullptr);
    auto* native = static_cast<AsyncOperation*>(GetManagedObjectNativePointer(operation));
    ASSERT_NE(native, nullptr);
    EXPECT_NE(dynamic_cast<UserAuthorizationOperation*>(native), nullptr);
    EXPECT_TRUE(native->IsDone());
    EXPECT_EQ(native->GetProgress(), 0.0f);
    EXPECT_EQ(native->GetReferenceCount(), 1);
    EXPECT_EQ(native->GetMemoryLabel(), kLabelDefault);
    EXPECT_EQ(native->GetPriority(), 0);
    EXPECT_TRUE(native->GetAllowSceneActivation());
    SetManagedObjectNativePointer(operation, nullptr);
    native->Release();
}

TEST_F(ApplicationBindings, StackTraceSettingsOfTheLogTypeAndOfEachType)
{
    // Log's entry starts at none; the warning entry is put back afterwards.
    EXPECT_EQ(RunScript("ApplicationCases", "StackTraceTypes"), "None Full None");
    EXPECT_EQ(GetStackTraceLogType(int32_t(LogKind::Log)), StackTraceLogType::None);
    EXPECT_EQ(GetStackTraceLogType(int32_t(LogKind::Warning)), StackTraceLogType::ScriptOnly);
}

TEST_F(ApplicationBindings, TheForwardingCallbackIsRegisteredOnceAndRemovedOnce)
{
    bool on = true;
    bool off = false;
    const uint32_t before = GetEngineCallbacks().logCallbacks.GetCount();
    RunScript("ApplicationCases", "SetLogCallbackDefined", {&on});
    RunScript("ApplicationCases", "SetLogCallbackDefined", {&on});
    EXPECT_EQ(ForwardingEntries(), 1u);
    EXPECT_EQ(GetEngineCallbacks().logCallbacks.GetCount(), before + 1);
    RunScript("ApplicationCases", "SetLogCallbackDefined", {&off});
    EXPECT_EQ(ForwardingEntries(), 0u);
    EXPECT_EQ(GetEngineCallbacks().logCallbacks.GetCount(), before);
    RunScript("ApplicationCases", "SetLogCallbackDefined", {&off});
    EXPECT_EQ(GetEngineCallbacks().logCallbacks.GetCount(), before);
}

TEST_F(ApplicationBindings, ScriptHandlersReceiveTheMessageItsStackTraceAndType)
{
    EXPECT_EQ(RunScript("ApplicationCases", "Listen"), "listening");
    EXPECT_EQ(ForwardingEntries(), 1u);
    RunScript("ApplicationCases", "Log", {Text("hello")});
    LogMessage("native warning", 0, "", 0, kLogModeWarning);
    EXPECT_EQ(
        RunScript("ApplicationCases", "TakeLog"),
        "main:hello|True|Log;any:hello|True|Log;main:native warning|True|Warning;any:native warning|True|Warning;");
    EXPECT_EQ(RunScript("ApplicationCases", "StopListening"), "stopped");
    EXPECT_EQ(ForwardingEntries(), 0u);
    RunScript("ApplicationCases", "Log", {Text("unheard")});
    EXPECT_EQ(RunScript("ApplicationCases", "TakeLog"), "");
}

TEST_F(ApplicationBindings, AHandlerThatLogsDoesNotRecurse)
{
    LogEntryRecorder log;
    RunScript("ApplicationCases", "ListenRelogging");
    RunScript("ApplicationCases", "Log", {Text("once")});
    RunScript("ApplicationCases", "StopRelogging");
    EXPECT_EQ(RunScript("ApplicationCases", "TakeLog"), "relog:once;");
    // The handler's own log entry is dropped by the dispatch it happens in.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "once");
}

TEST_F(ApplicationBindings, ListenerCallsGoOnAfterAThrowingMethodAndIgnoreABadHandleOrTarget)
{
    LogEntryRecorder log;
    EXPECT_EQ(RunScript("ApplicationCases", "InvokeListeners"), "first;second:7;|;");
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].kind, LogKind::Exception);
    EXPECT_EQ(log.Entries()[0].message.rfind("Error Invoking VeltoEvent", 0), 0u) << log.Entries()[0].message;
    EXPECT_NE(log.Entries()[0].message.find("first failed"), std::string::npos);
}
