#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Core/Registries/PlatformServices.h"
#include "Tests/Support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
struct Written
{
    LogKind kind;
    std::string text;
};

std::vector<Written> g_Console;
std::vector<Written> g_Listened;
std::vector<std::string> g_Handled;
int g_CallbackCalls = 0;

std::string Format(const char* format, va_list args)
{
    char buffer[4096];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    return buffer;
}

bool CaptureConsole(LogKind kind, const char* format, va_list args)
{
    g_Console.push_back({kind, Format(format, args)});
    return false;
}

void CaptureListener(LogKind kind, const char* format, va_list args)
{
    g_Listened.push_back({kind, Format(format, args)});
}

void CaptureHandler(const EngineString& text, int32_t, const char*, int32_t, LogMode, int32_t, int32_t, uint32_t)
{
    g_Handled.push_back(text.c_str());
}

EngineString NativeTrace(int32_t)
{
    return EngineString("frame 0\nframe 1");
}

// Every output road of a report is captured; the console stream itself is never written.
class LogMessageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Console.clear();
        g_Listened.clear();
        g_Handled.clear();
        g_CallbackCalls = 0;
        for (int32_t kind = 0; kind < kLogKindCount; ++kind)
            m_SavedTypes[kind] = GetStackTraceLogType(kind);
        m_PreviousHook = GetConsoleHook();
        SetConsoleHook(&CaptureConsole);
        AddConsoleListener(&CaptureListener);
        SetLogEntryHandler(&CaptureHandler);
    }
    void TearDown() override
    {
        ClearLogEntryHandler(&CaptureHandler);
        RemoveConsoleListener(&CaptureListener);
        SetConsoleHook(m_PreviousHook);
        SetNativeStackTraceProvider(nullptr);
        SetScriptStackTraceProvider(nullptr);
        for (int32_t kind = 0; kind < kLogKindCount; ++kind)
            SetStackTraceLogType(kind, m_SavedTypes[kind]);
    }

    StackTraceLogType m_SavedTypes[kLogKindCount];
    ConsoleHook m_PreviousHook = nullptr;
};
} // namespace

TEST_F(LogMessageTest, ConsoleAndListenerFormsFollowTheKindAndTheErrorNumber)
{
    struct Case
    {
        const char* message;
        int32_t errorNumber;
        LogMode mode;
        LogKind kind;
        const char* console;
        const char* listened;
    };
    const Case cases[] = {
        // A log line carries no trace by default: the short form.
        {"Loaded 3 scenes", 0, kLogModeLog, LogKind::Log, "Loaded 3 scenes\n", "Loaded 3 scenes\n\n"},
        // An error without a script provider: the full form with an empty trace.
        {"Missing asset", 0, kLogModeError, LogKind::Error, "Missing asset\n \n(Filename:  Line: 34)\n\n",
         "Missing asset\n\n"},
        {"Read failed", 5, kLogModeError, LogKind::Error, "Read failed\n \n(Error: 5 Filename:  Line: 34)\n\n",
         "Read failed (Error: 5)\n\n"},
    };
    for (const Case& c : cases)
    {
        g_Console.clear();
        g_Listened.clear();
        g_Handled.clear();
        LogMessage(c.message, c.errorNumber, "", 34, c.mode);
        ASSERT_EQ(g_Console.size(), 1u) << c.message;
        EXPECT_EQ(g_Console[0].text, c.console);
        EXPECT_EQ(g_Console[0].kind, c.kind);
        ASSERT_EQ(g_Listened.size(), 1u) << c.message;
        EXPECT_EQ(g_Listened[0].text, c.listened);
        EXPECT_EQ(g_Listened[0].kind, c.kind);
        EXPECT_EQ(g_Handled, std::vector<std::string>({std::string(c.message) + "\n"}));
    }
}

TEST_F(LogMessageTest, AssertsReachListenersAndTheHandlerAsAssertionFailed)
{
    LogAssertion("index < size", "", 7);
    ASSERT_EQ(g_Handled.size(), 1u);
    EXPECT_EQ(g_Handled[0], "Assertion failed: index < size\n");
    ASSERT_EQ(g_Listened.size(), 1u);
    EXPECT_EQ(g_Listened[0].kind, LogKind::Assert);
    EXPECT_EQ(g_Listened[0].text, g_Handled[0] + "\n\n");
    // The console keeps the plain message.
    ASSERT_EQ(g_Console.size(), 1u);
    EXPECT_EQ(g_Console[0].text.rfind("index < size\n", 0), 0u);
    EXPECT_EQ(g_Console[0].kind, LogKind::Assert);
}

TEST_F(LogMessageTest, NativeTracesGoToBothTracesUnlessTheModeForbidsThem)
{
    SetNativeStackTraceProvider(&NativeTrace);
    SetStackTraceLogType(int32_t(LogKind::Warning), StackTraceLogType::Full);
    LogMessage("Slow frame", 0, "", 9, kLogModeWarning);
    ASSERT_EQ(g_Console.size(), 1u);
    EXPECT_EQ(g_Console[0].text, "Slow frame\nframe 0\nframe 1 \n(Filename:  Line: 9)\n\n");
    EXPECT_EQ(g_Handled, std::vector<std::string>({"Slow frame\nframe 0\nframe 1"}));

    g_Console.clear();
    g_Handled.clear();
    LogMessage("Slow frame", 0, "", 9, kLogModeNoStackTrace | kLogModeWarning);
    ASSERT_EQ(g_Console.size(), 1u);
    EXPECT_EQ(g_Console[0].text.find("frame 0"), std::string::npos);
    EXPECT_EQ(g_Handled, std::vector<std::string>({"Slow frame\n"}));
}

TEST_F(LogMessageTest, AWarningWithoutTraceModeStillWritesTheFullForm)
{
    SetStackTraceLogType(int32_t(LogKind::Warning), StackTraceLogType::None);
    LogMessage("Deprecated call", 0, "", 3, kLogModeWarning);
    ASSERT_EQ(g_Console.size(), 1u);
    EXPECT_EQ(g_Console[0].text, "Deprecated call\n \n(Filename:  Line: 3)\n\n");
    EXPECT_EQ(g_Console[0].kind, LogKind::Warning);

    // Another warning bit without 0x300 writes the short form.
    g_Console.clear();
    LogMessage("Deprecated call", 0, "", 3, 0x80);
    ASSERT_EQ(g_Console.size(), 1u);
    EXPECT_EQ(g_Console[0].text, "Deprecated call\n");
}

TEST_F(LogMessageTest, TheScriptProviderFillsTracesAndMayMoveTheFileAndLine)
{
    SetScriptStackTraceProvider(
        [](const EngineString& message, EngineString& handlerStackTrace, EngineString& stackTrace, int32_t,
           EngineString& file, int32_t* line, LogMode, int32_t)
        {
            handlerStackTrace = "Player.Update ()";
            stackTrace = "Player.Update () [0x00001]";
            file = "Assets/Player.cs";
            *line = 42;
            EXPECT_STREQ(message.c_str(), "Null target");
        });
    LogMessage("Null target", 0, "", 1, kLogModeError);
    ASSERT_EQ(g_Console.size(), 1u);
    EXPECT_EQ(g_Console[0].text, "Null target\nPlayer.Update () [0x00001] \n(Filename: Assets/Player.cs Line: 42)\n\n");
    EXPECT_EQ(g_Handled, std::vector<std::string>({"Null target\nPlayer.Update ()"}));
}

TEST_F(LogMessageTest, KindsAndConsoleKindsFollowTheModeBits)
{
    struct Case
    {
        LogMode mode;
        LogKind kind;
        LogKind consoleKind;
    };
    const Case cases[] = {
        {0x1, LogKind::Error, LogKind::Error},
        {0x11, LogKind::Error, LogKind::Error},
        {0x804, LogKind::Error, LogKind::Log},
        {0x40001, LogKind::Error, LogKind::Error},
        {0x2, LogKind::Assert, LogKind::Assert},
        {0x200002, LogKind::Assert, LogKind::Assert},
        {0x200, LogKind::Warning, LogKind::Warning},
        {0x1000, LogKind::Warning, LogKind::Error},
        {0x4, LogKind::Log, LogKind::Log},
        {0x0, LogKind::Log, LogKind::Error},
        {0x20000, LogKind::Exception, LogKind::Error},
        {0x20100, LogKind::Exception, LogKind::Error},
        {0x20001, LogKind::Exception, LogKind::Error},
        {0x44, LogKind::Error, LogKind::Log},
    };
    for (const Case& c : cases)
    {
        g_Console.clear();
        EXPECT_EQ(LogKindFromMode(c.mode), c.kind) << std::hex << c.mode;
        LogMessage("m", 0, "", 0, c.mode);
        ASSERT_EQ(g_Console.size(), 1u);
        EXPECT_EQ(g_Console[0].kind, c.consoleKind) << std::hex << c.mode;
    }
}

TEST_F(LogMessageTest, AReportRaisedInALogCallbackIsDropped)
{
    auto logAgain = [](const LogEntry& entry, LogKind kind, bool isMainThread)
    {
        ++g_CallbackCalls;
        EXPECT_EQ(kind, LogKind::Error);
        EXPECT_TRUE(isMainThread);
        EXPECT_STREQ(entry.message, "outer");
        LogMessage("inner", 0, "", 0, kLogModeError);
    };
    GetEngineCallbacks().logCallbacks.Register(logAgain);
    LogMessage("outer", 0, "", 0, kLogModeError);
    GetEngineCallbacks().logCallbacks.Unregister(logAgain);
    EXPECT_EQ(g_CallbackCalls, 1);
    ASSERT_EQ(g_Console.size(), 1u);
    EXPECT_EQ(g_Console[0].text.rfind("outer\n", 0), 0u);
    EXPECT_EQ(g_Listened.size(), 1u);

    // The thread is writable again afterwards.
    LogMessage("next", 0, "", 0, kLogModeLog);
    EXPECT_EQ(g_Console.size(), 2u);
}

TEST_F(LogMessageTest, AConsoleHookThatRefusesSuppressesOnlyTheStream)
{
    SetConsoleHook([](LogKind, const char*, va_list) { return false; });
    LogMessage("quiet", 0, "", 0, kLogModeLog);
    EXPECT_TRUE(g_Console.empty());
    EXPECT_EQ(g_Listened.size(), 1u);
    EXPECT_EQ(g_Handled.size(), 1u);
}

TEST_F(LogMessageTest, StackTraceKindsOutsideTheTableAreIgnored)
{
    SetAllStackTraceLogTypes(StackTraceLogType::ScriptOnly);
    SetStackTraceLogType(6, StackTraceLogType::Full);
    SetStackTraceLogType(-1, StackTraceLogType::Full);
    SetStackTraceLogType(1000000, StackTraceLogType::Full);
    for (int32_t kind = 0; kind < kLogKindCount; ++kind)
        EXPECT_EQ(GetStackTraceLogType(kind), StackTraceLogType::ScriptOnly);
    EXPECT_EQ(GetStackTraceLogType(6), StackTraceLogType::None);
    EXPECT_EQ(GetStackTraceLogType(-1), StackTraceLogType::None);
}

TEST_F(LogMessageTest, TheCommandLineChoiceOutranksTheSettings)
{
    const StackTraceLogType settings[kLogKindCount] = {StackTraceLogType::Full, StackTraceLogType::None,
                                                       StackTraceLogType::None, StackTraceLogType::None,
                                                       StackTraceLogType::None, StackTraceLogType::None};
    SetCommandLineStackTraceLogType(true, StackTraceLogType::ScriptOnly);
    SetStackTraceLogTypesFromSettings(settings);
    EXPECT_EQ(GetStackTraceLogType(0), StackTraceLogType::ScriptOnly);
    // Scripts still change single entries.
    SetStackTraceLogType(3, StackTraceLogType::Full);
    EXPECT_EQ(GetStackTraceLogType(3), StackTraceLogType::Full);

    SetCommandLineStackTraceLogType(false);
    SetStackTraceLogTypesFromSettings(settings);
    EXPECT_EQ(GetStackTraceLogType(0), StackTraceLogType::Full);
    EXPECT_EQ(GetStackTraceLogType(5), StackTraceLogType::None);
}

TEST_F(LogMessageTest, ListenersAreRemovedByFunctionAndTheHandlerOnlyByItself)
{
    AddConsoleListener(&CaptureListener); // now listed twice
    LogMessage("twice", 0, "", 0, kLogModeLog);
    EXPECT_EQ(g_Listened.size(), 2u);
    RemoveConsoleListener(&CaptureListener);
    g_Listened.clear();
    LogMessage("gone", 0, "", 0, kLogModeLog);
    EXPECT_TRUE(g_Listened.empty());

    ClearLogEntryHandler(
        [](const EngineString&, int32_t, const char*, int32_t, LogMode, int32_t, int32_t, uint32_t) {});
    LogMessage("still handled", 0, "", 0, kLogModeLog);
    EXPECT_EQ(g_Handled.back(), "still handled\n");
}

TEST_F(LogMessageTest, TheFileListenerWritesTheCleanedLogUntilLoggingIsReleased)
{
    ScratchDirectory scratch;
    std::string path = scratch.Join("cleaned.log");
    FILE* stream = std::fopen(path.c_str(), "w");
    ASSERT_NE(stream, nullptr);
    AddFileConsoleListener(stream);
    LogMessage("Read failed", 2, "", 0, kLogModeError);
    LogMessage("Loaded", 0, "", 0, kLogModeLog);
    EXPECT_EQ(ReadFileBytes(path), "Read failed (Error: 2)\n\nLoaded\n\n");

    SetLogFilePath("/tmp/kept.log");
    ReleaseLogging();
    EXPECT_FALSE(HasLogFilePath());
    g_Listened.clear();
    LogMessage("After release", 0, "", 0, kLogModeLog);
    EXPECT_TRUE(g_Listened.empty());
    EXPECT_EQ(ReadFileBytes(path), "Read failed (Error: 2)\n\nLoaded\n\n");
    std::fclose(stream);
}

TEST_F(LogMessageTest, RemovalHooksAreCalledOnlyWhenInstalled)
{
    static int32_t s_Removed = 0;
    RemoveLogEntriesByIdentifier(5);
    ClearAllLogEntries();
    SetRemoveLogEntriesByIdentifierHook([](int32_t identifier) { s_Removed = identifier; });
    SetClearAllLogEntriesHook([] { s_Removed = -1; });
    RemoveLogEntriesByIdentifier(5);
    EXPECT_EQ(s_Removed, 5);
    ClearAllLogEntries();
    EXPECT_EQ(s_Removed, -1);
    SetRemoveLogEntriesByIdentifierHook(nullptr);
    SetClearAllLogEntriesHook(nullptr);
}
