#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/ManagedExceptions.h"
#include "Runtime/Mono/Tests/Support/MonoManagerFixture.h"
#include "Runtime/Mono/Tests/Support/MonoRuntimeEnvironment.h"
#include "Tests/Support/CoreLogCapture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

TEST(CachedManagedClasses, TheTableHoldsEachEntryWithItsLookupKind)
{
    const CachedManagedEntryInfo* entries = GetCachedManagedEntries();
    uint32_t classes = 0, methods = 0, silent = 0, silentMethods = 0;
    for (uint32_t i = 0; i < kCachedManagedEntryCount; ++i)
    {
        const bool isMethod = entries[i].methodName != nullptr;
        classes += !isMethod;
        methods += isMethod;
        silent += entries[i].silent;
        silentMethods += entries[i].silent && isMethod;
        EXPECT_EQ(std::strncmp(entries[i].nameSpace, "VeltoEngine", 11), 0) << entries[i].className;
    }
    EXPECT_EQ(classes, 104u);
    EXPECT_EQ(methods, 49u);
    EXPECT_EQ(silent, 70u);
    EXPECT_EQ(kCachedManagedEntryCount - silent, 83u);
    EXPECT_EQ(silentMethods, 4u);

    struct Probe
    {
        uint32_t index;
        const char* nameSpace;
        const char* className;
        const char* methodName;
        bool silent;
    } probes[] = {
        {0, "VeltoEngine", "_AndroidJNIHelper", nullptr, true},
        {3, "VeltoEngine", "Application", "CallLogCallback", false},
        {59, "VeltoEngine", "ExposedReference`1", nullptr, true},
        {152, "VeltoEngine", "YieldInstruction", nullptr, true},
    };
    for (const Probe& probe : probes)
    {
        const CachedManagedEntryInfo& entry = entries[probe.index];
        EXPECT_STREQ(entry.nameSpace, probe.nameSpace) << probe.index;
        EXPECT_STREQ(entry.className, probe.className) << probe.index;
        EXPECT_STREQ(entry.methodName != nullptr ? entry.methodName : "", probe.methodName ? probe.methodName : "");
        EXPECT_EQ(entry.silent, probe.silent) << probe.index;
    }
}

TEST(CachedManagedClasses, TheEngineAssemblyHasEveryEntrySoABuildLogsNothing)
{
    ASSERT_TRUE(RuntimeStarted());
    ManagerWithScripts();
    ASSERT_NE(GetCachedManagedClasses(), nullptr);
    CoreLogCapture log;
    BuildCachedManagedClasses();
    EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0].text;
    const CachedManagedClasses* record = GetCachedManagedClasses();
    const uint32_t* words = reinterpret_cast<const uint32_t*>(record);
    // Class entries are one word, method entries two (method, is-instance): walk in record order.
    const CachedManagedEntryInfo* entries = GetCachedManagedEntries();
    uint32_t word = 0;
    for (uint32_t i = 0; i < kCachedManagedEntryCount; ++i)
    {
        EXPECT_NE(words[word], 0u) << entries[i].className << " "
                                   << (entries[i].methodName ? entries[i].methodName : "");
        word += entries[i].methodName != nullptr ? 2 : 1;
    }
    EXPECT_EQ(word * 4, sizeof(CachedManagedClasses));
    EXPECT_EQ(record->object, FindManagedClass("VeltoEngine.dll", "VeltoEngine", "Object"));
    EXPECT_EQ(record->cullResults,
              FindManagedClass("VeltoEngine.dll", "VeltoEngine.Experimental.Rendering", "CullResults"));
    EXPECT_FALSE(ManagedMethodIsInstance(record->stackTraceUtility_ExtractStringFromExceptionInternal));
    EXPECT_EQ(GetStackTraceUtilityMethods().extractStringFromExceptionInternal,
              record->stackTraceUtility_ExtractStringFromExceptionInternal.method);
}

TEST(CachedManagedClasses, TheRecordFollowsTheDomain)
{
    ASSERT_TRUE(RuntimeStarted());
    MonoManager& manager = ManagerWithScripts();
    ASSERT_NE(GetCachedManagedClasses(), nullptr);
    RunManagedDomainUnloadCallbacks(manager.GetCorlibClasses());
    EXPECT_EQ(GetCurrentCachedManagedClasses(), nullptr);
    EXPECT_EQ(GetStackTraceUtilityMethods().extractStringFromExceptionInternal, nullptr);
    RunManagedDomainLoadCallbacks(manager.GetCorlibClasses());
    ASSERT_NE(GetCurrentCachedManagedClasses(), nullptr) << "built again by the after-load callback";
    EXPECT_NE(GetCurrentCachedManagedClasses()->monoBehaviour, nullptr);
}
