// The handle kinds against a table of recording fakes: which runtime call each kind takes and when
// none is made. Boehm scans stacks conservatively, so no test waits for a real collection.
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoScriptBridge.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_Calls;
MonoObject* g_Target = nullptr;

MonoGCHandle FakeNew(MonoObject*, mono_bool pinned)
{
    g_Calls.push_back(pinned ? "new pinned" : "new");
    return 11;
}
MonoGCHandle FakeNewWeak(MonoObject*, mono_bool trackResurrection)
{
    g_Calls.push_back(trackResurrection ? "weak tracking" : "weak");
    return 12;
}
MonoObject* FakeGetTarget(MonoGCHandle)
{
    g_Calls.push_back("target");
    return g_Target;
}
void FakeFree(MonoGCHandle handle)
{
    g_Calls.push_back("free " + std::to_string(handle));
}

class HandleFakes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Saved = g_MonoFunctions;
        g_MonoFunctions.mono_gchandle_new = &FakeNew;
        g_MonoFunctions.mono_gchandle_new_weakref = &FakeNewWeak;
        g_MonoFunctions.mono_gchandle_get_target = &FakeGetTarget;
        g_MonoFunctions.mono_gchandle_free = &FakeFree;
        g_Calls.clear();
        g_Target = nullptr;
        InstallMonoScriptBridge();
    }
    void TearDown() override
    {
        UninstallMonoScriptBridge();
        g_MonoFunctions = m_Saved;
    }
    MonoFunctionTable m_Saved;
};
} // namespace

TEST_F(HandleFakes, EachKindTakesItsRuntimeHandle)
{
    MonoObject object{};
    ManagedObjectHandle handle;
    handle.AcquireWeak(nullptr);
    EXPECT_EQ(handle.gcHandle, -1);
    EXPECT_EQ(handle.kind, kManagedHandleWeak);
    EXPECT_EQ(handle.cachedObject, nullptr);
    EXPECT_EQ(handle.GetTarget(), nullptr);
    EXPECT_TRUE(g_Calls.empty());

    handle.AcquireWeak(&object);
    EXPECT_EQ(handle.cachedObject, nullptr);
    handle.Release();
    handle.Acquire(&object, kManagedHandleStrong);
    EXPECT_EQ(handle.cachedObject, &object);
    g_Target = &object;
    EXPECT_EQ(handle.GetTarget(), &object) << "Strong asks the runtime";
    handle.Release();
    handle.AcquireStrongCached(&object);
    EXPECT_EQ(handle.GetTarget(), &object) << "StrongCached reads the cache";
    handle.Free();
    EXPECT_EQ(handle.gcHandle, 11) << "Free leaves the fields";
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"weak tracking", "free 12", "new pinned", "target", "free 11",
                                                 "new pinned", "free 11"}));

    g_Calls.clear();
    ManagedObjectHandle empty;
    empty.kind = kManagedHandleWeak;
    empty.Release();
    EXPECT_EQ(empty.kind, kManagedHandleStrong);
    EXPECT_FALSE(empty.IsInCurrentDomain());
    EXPECT_TRUE(g_Calls.empty());
}

TEST_F(HandleFakes, MovingHandsTheRuntimeHandleOver)
{
    MonoObject object{};
    ManagedObjectHandle first;
    first.AcquireStrongCached(&object);
    ManagedObjectHandle second(std::move(first));
    EXPECT_TRUE(first.IsEmpty());
    EXPECT_EQ(second.gcHandle, 11);
    first.Release();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"new pinned"}));
    second.Release();
}

TEST_F(HandleFakes, ATwinWhoseWeakTargetReadsNullIsReplaced)
{
    // Stands for the twin's managed object: a header and the native-pointer field.
    struct FakeObject
    {
        MonoObject header;
        void* native;
    } replacement{};
    static FakeObject* s_Next = nullptr;
    s_Next = &replacement;
    g_MonoFunctions.mono_object_new = [](MonoDomain*, MonoClass*) { return &s_Next->header; };
    g_MonoFunctions.mono_domain_get = []() { return reinterpret_cast<MonoDomain*>(1); };

    ManagedObjectHandle record;
    MonoObject collected{};
    record.AcquireWeak(&collected);
    g_Target = nullptr; // the weak target was collected
    MonoObject* twin = GetOrCreateManagedTwin(&record, nullptr);
    EXPECT_EQ(twin, &replacement.header);
    EXPECT_EQ(record.kind, kManagedHandleStrongCached);
    EXPECT_EQ(replacement.native, &record);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"weak tracking", "target", "free 12", "new pinned"}));
    record.Release();
}
