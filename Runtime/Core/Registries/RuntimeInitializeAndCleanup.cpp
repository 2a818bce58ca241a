#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"

#include <algorithm>
#include <cstdlib>

namespace
{
constexpr int32_t kLimitLine = 34;

RuntimeInitializeAndCleanupRegistry& GetRegistry()
{
    // Constant-initialised, so static registrations of any file may use it before main.
    static constinit RuntimeInitializeAndCleanupRegistry registry;
    return registry;
}
} // namespace

void RuntimeInitializeAndCleanupRegistry::Register(Function initialize, Function cleanup, int32_t order, void* userData)
{
    if (m_Count >= kMaxEntries)
    {
        EngineString text =
            FormatString("RegisterRuntimeInitializeAndCleanup::Register has reached the limit %d MaxLimit %d",
                         int(m_Count), int(kMaxEntries));
        LogMessage(text.c_str(), 0, "", kLimitLine, kLogModeSevereError);
        std::exit(-1);
    }
    m_Entries[m_Count++] = Entry{order, userData, initialize, cleanup, false};
}

void RuntimeInitializeAndCleanupRegistry::ExecuteInitializations()
{
    // Stable, so pairs of equal order initialise in registration order and clean up in reverse: modules that
    // register several order-0 pairs may depend on that.
    std::stable_sort(m_Entries, m_Entries + m_Count, [](const Entry& a, const Entry& b) { return a.order < b.order; });
    for (int32_t i = 0; i < m_Count; ++i)
    {
        Entry& entry = m_Entries[i];
        if (entry.initialize != nullptr && !entry.initialized)
        {
            entry.initialize(entry.userData);
            entry.initialized = true;
        }
    }
}

void RuntimeInitializeAndCleanupRegistry::ExecuteCleanups()
{
    for (int32_t i = m_Count - 1; i >= 0; --i)
    {
        if (m_Entries[i].cleanup != nullptr)
            m_Entries[i].cleanup(m_Entries[i].userData);
    }
}

void RegisterRuntimeInitializeAndCleanup::Register(Function initialize, Function cleanup, int32_t order, void* userData)
{
    GetRegistry().Register(initialize, cleanup, order, userData);
}

void ExecuteRuntimeInitializations()
{
    GetRegistry().ExecuteInitializations();
}

void ExecuteRuntimeCleanups()
{
    GetRegistry().ExecuteCleanups();
}
