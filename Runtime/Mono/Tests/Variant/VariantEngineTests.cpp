// Over an engine assembly without StackTraceUtility.ExtractStringFromExceptionInternal and HideInInspector.

#include "Runtime/Files/VirtualFileSystem.h"
#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/ManagedExceptionLogging.h"
#include "Runtime/Mono/ManagedExceptions.h"
#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"
#include "Runtime/Mono/Tests/Support/MonoManagerFixture.h"
#include "Runtime/Mono/Tests/Support/MonoRuntimeEnvironment.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

namespace
{
constexpr const char* kMissingExtraction =
    "Unable to find method ExtractStringFromExceptionInternal in [VeltoEngine.dll]VeltoEngine.StackTraceUtility";

MonoManager& EngineOnlyManager()
{
    static MonoManager* manager = nullptr;
    if (manager == nullptr)
    {
        VirtualFileSystem::SetCurrentDirectory(MonoTestDataFolder().c_str());
        manager = new MonoManager(kLabelBaseObject, kCreateDefault);
        manager->GetAssemblyNames().emplace_back("VeltoEngine.dll");
    }
    return *manager;
}
} // namespace

TEST(VariantEngine, AMissingExtractionIsLoggedOnceAndExceptionsGetEmptyTexts)
{
    ASSERT_TRUE(RuntimeStarted());
    MonoManager& manager = EngineOnlyManager();
    {
        CoreLogCapture log;
        EXPECT_FALSE(manager.LoadAssemblies(Mask({0}, 1)));
        ASSERT_EQ(log.Lines().size(), 1u) << "HideInInspector is a silent entry";
        EXPECT_EQ(log.Lines()[0].text, kMissingExtraction);
    }
    const CachedManagedClasses* record = GetCurrentCachedManagedClasses();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->hideInInspector, nullptr);
    EXPECT_TRUE(record->stackTraceUtility_ExtractStringFromExceptionInternal.IsNull());
    EXPECT_NE(record->serializeField, nullptr);

    LogEntryRecorder recorder;
    LogManagedException(CreateInvalidOperationException("lost"), 4, "P:");
    ASSERT_EQ(recorder.Entries().size(), 1u);
    const RecordedLogEntry& entry = recorder.Entries()[0];
    EXPECT_EQ(entry.message, "P:");
    EXPECT_EQ(entry.handlerStackTrace, "");
    EXPECT_EQ(entry.stackTrace, "");
    EXPECT_EQ(entry.file, "");
    EXPECT_EQ(entry.line, -1);
    EXPECT_EQ(entry.kind, LogKind::Exception);
    EXPECT_EQ(entry.instanceID, 4);
}

TEST(VariantEngine, AReloadBuildsANewRecord)
{
    ASSERT_TRUE(RuntimeStarted());
    MonoManager& manager = EngineOnlyManager();
    manager.LoadAssemblies(Mask({0}, 1));
    RunManagedDomainLoadCallbacks(manager.GetCorlibClasses());
    ASSERT_NE(GetCurrentCachedManagedClasses(), nullptr);
    RunManagedDomainUnloadCallbacks(manager.GetCorlibClasses());
    EXPECT_EQ(GetCurrentCachedManagedClasses(), nullptr);
    CoreLogCapture log;
    RunManagedDomainLoadCallbacks(manager.GetCorlibClasses());
    EXPECT_EQ(log.Count(kMissingExtraction), 1u) << "the lookups ran again";
    ASSERT_NE(GetCurrentCachedManagedClasses(), nullptr);
    EXPECT_NE(GetCurrentCachedManagedClasses()->object, nullptr);
}
