#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"
#include "Runtime/Serialization/ScriptFields/Tests/ScriptFieldTestSupport.h"

#include <atomic>
#include <thread>

using namespace scriptfieldtest;

namespace
{
using ScriptFieldThreads = ScriptFieldTest;
} // namespace

TEST_F(ScriptFieldThreads, TwoFirstTransfersAtOnceEndWithOneRecord)
{
    if (RunningUnderEmulation())
        GTEST_SKIP() << "collections with a second thread in the runtime fail under user-mode emulation";
    for (int round = 0; round < 20; ++round)
    {
        ScopedCache cache(CaseClass(round % 2 == 0 ? "Nesting" : "Values"));
        std::atomic<int> ready{0};
        const ScriptFieldCommandArray* seen[2] = {nullptr, nullptr};
        MonoDomain* domain = mono_domain_get();
        auto first = [&](int index)
        {
            ScriptingThreadAttachScope attach(domain);
            ready.fetch_add(1);
            while (ready.load() < 2)
            {
            }
            seen[index] = GetScriptFieldCommands(cache.get(), {1, 0});
        };
        std::thread a(first, 0);
        std::thread b(first, 1);
        a.join();
        b.join();
        ASSERT_NE(seen[0], nullptr);
        // The loser freed its own record and took the published one.
        EXPECT_EQ(seen[0], seen[1]);
        auto* record = static_cast<ScriptFieldCommands*>(cache.get()->serializationInfo.load());
        EXPECT_EQ(&record->slots[0].commands, seen[0]);
    }
}
