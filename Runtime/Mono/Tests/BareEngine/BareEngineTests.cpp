// Over an engine assembly without the StackTraceUtility class: its four methods are reported missing
// once, and exception texts, trace processing and the project folder go without it.

#include "Runtime/Files/VirtualFileSystem.h"
#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/ManagedExceptionLogging.h"
#include "Runtime/Mono/ManagedExceptions.h"
#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"
#include "Runtime/Mono/Tests/Support/MonoManagerFixture.h"
#include "Runtime/Mono/Tests/Support/MonoRuntimeEnvironment.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>
#include <string>

TEST(BareEngine, WithoutStackTraceUtilityExceptionsGetEmptyTextsAndNothingElseFails)
{
    ASSERT_TRUE(RuntimeStarted());
    VirtualFileSystem::SetCurrentDirectory(MonoTestDataFolder().c_str());
    MonoManager* manager = new MonoManager(kLabelBaseObject, kCreateDefault);
    manager->GetAssemblyNames().emplace_back("VeltoEngine.dll");
    {
        CoreLogCapture log;
        EXPECT_FALSE(manager->LoadAssemblies(Mask({0}, 1)));
        ASSERT_EQ(log.Lines().size(), 4u);
        for (const char* method :
             {"ExtractStackTrace", "PostprocessStacktrace", "ExtractStringFromExceptionInternal", "SetProjectFolder"})
        {
            const std::string expected =
                std::string("Unable to find method ") + method + " in [VeltoEngine.dll]VeltoEngine.StackTraceUtility";
            EXPECT_EQ(log.Count(expected), 1u) << method;
        }
    }
    const CachedManagedClasses* record = GetCurrentCachedManagedClasses();
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->object, nullptr) << "the rest of the record is filled";
    EXPECT_TRUE(record->stackTraceUtility_SetProjectFolder.IsNull());
    EXPECT_TRUE(record->stackTraceUtility_PostprocessStacktrace.IsNull());

    {
        // The domain-load step builds the record again (the same four misses) and skips the project folder.
        CoreLogCapture log;
        manager->AfterDomainLoaded();
        EXPECT_EQ(log.Lines().size(), 4u);
        EXPECT_EQ(log.Count("in [VeltoEngine.dll]VeltoEngine.StackTraceUtility"), 4u);
    }
    CoreLogCapture log;
    EngineString processed("untouched");
    PostprocessStackTraceText(EngineString("at Foo () (at A.cs:1)"), processed);
    EXPECT_STREQ(processed.c_str(), "untouched");

    ManagedExceptionInfo info;
    info.message = "stale";
    GetManagedExceptionInfo(reinterpret_cast<MonoObject*>(CreateInvalidOperationException("lost")), info);
    EXPECT_STREQ(info.message.c_str(), "");
    EXPECT_STREQ(info.processedStackTrace.c_str(), "");
    EXPECT_STREQ(info.fullStackTrace.c_str(), "");
    EXPECT_STREQ(info.file.c_str(), "");
    EXPECT_EQ(info.line, -1);
    EXPECT_EQ(info.errorNumber, 0);
    EXPECT_TRUE(log.Lines().empty());

    LogEntryRecorder recorder;
    LogManagedException(reinterpret_cast<MonoObject*>(CreateInvalidOperationException("lost")), 9, nullptr);
    ASSERT_EQ(recorder.Entries().size(), 1u);
    EXPECT_EQ(recorder.Entries()[0].kind, LogKind::Exception);
    EXPECT_EQ(recorder.Entries()[0].message, "");
    EXPECT_EQ(recorder.Entries()[0].instanceID, 9);
}
