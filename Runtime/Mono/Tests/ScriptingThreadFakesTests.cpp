// Attach scopes against recording fakes of the runtime's thread calls: when each runtime generation
// attaches and detaches a worker thread, and that the main thread is never touched.
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/ScriptingThreads.h"

#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::mutex g_CallsMutex;
std::vector<std::string> g_Calls;
thread_local MonoDomain* t_CurrentDomain = nullptr;
MonoDomain* const kDomain = reinterpret_cast<MonoDomain*>(0x40);
MonoThread* const kRuntimeThread = reinterpret_cast<MonoThread*>(0x80);

void Record(const char* call)
{
    std::lock_guard<std::mutex> lock(g_CallsMutex);
    g_Calls.emplace_back(call);
}
MonoDomain* FakeDomainGet()
{
    return t_CurrentDomain;
}
// Like the runtime: an attached thread has the domain as its current one.
MonoThread* FakeAttach(MonoDomain* domain)
{
    Record("attach");
    t_CurrentDomain = domain;
    return kRuntimeThread;
}
void FakeDetach(MonoThread* thread)
{
    Record(thread == kRuntimeThread ? "detach" : "detach of another thread");
    t_CurrentDomain = nullptr;
}

class AttachScopeFakes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Saved = g_MonoFunctions;
        m_Version = GetScriptingRuntimeVersion();
        g_MonoFunctions.mono_domain_get = &FakeDomainGet;
        g_MonoFunctions.mono_thread_attach = &FakeAttach;
        g_MonoFunctions.mono_thread_detach = &FakeDetach;
        g_Calls.clear();
    }
    void TearDown() override
    {
        g_MonoFunctions = m_Saved;
        SetScriptingRuntimeVersion(m_Version);
    }
    MonoFunctionTable m_Saved;
    int32_t m_Version = 0;
};
} // namespace

TEST_F(AttachScopeFakes, EachGenerationAttachesAWorkerByItsOwnRule)
{
    struct Case
    {
        const char* name;
        int32_t version;
        bool alreadyInDomain;
        // The calls after the nested pair of scopes, then after a later single scope.
        std::vector<std::string> afterNested, afterLater;
    };
    const Case cases[] = {
        {"latest: the outer scope attaches and detaches",
         kScriptingRuntimeLatest,
         false,
         {"attach", "detach"},
         {"attach", "detach", "attach", "detach"}},
        // The legacy runtime attaches a thread without a domain once, and it stays attached.
        {"legacy: attached once, never detached", kScriptingRuntimeLegacy, false, {"attach"}, {"attach"}},
        {"legacy: a thread with a domain is left alone", kScriptingRuntimeLegacy, true, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetScriptingRuntimeVersion(c.version);
        g_Calls.clear();
        std::vector<std::string> afterNested;
        std::thread worker(
            [&]
            {
                if (c.alreadyInDomain)
                    t_CurrentDomain = kDomain;
                {
                    ScriptingThreadAttachScope outer(kDomain);
                    ScriptingThreadAttachScope inner(kDomain);
                }
                {
                    std::lock_guard<std::mutex> lock(g_CallsMutex);
                    afterNested = g_Calls;
                }
                ScriptingThreadAttachScope later(kDomain);
            });
        worker.join();
        EXPECT_EQ(afterNested, c.afterNested);
        EXPECT_EQ(g_Calls, c.afterLater);
    }

    // The main thread is the runtime's own: no generation attaches or detaches it.
    for (int32_t version : {kScriptingRuntimeLegacy, kScriptingRuntimeLatest})
    {
        SetScriptingRuntimeVersion(version);
        g_Calls.clear();
        {
            ScriptingThreadAttachScope scope(kDomain);
        }
        EXPECT_TRUE(g_Calls.empty()) << version;
    }
}
