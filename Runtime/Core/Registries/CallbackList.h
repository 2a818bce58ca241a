#pragma once

// A fixed-capacity list of event callbacks, invoked in registration order. Each entry is a function
// and, when registered with user data, the pointer passed to it first. Lists are filled and emptied
// on the main thread at start-up and shutdown and invoked on the thread of their event without a
// lock. A callback may unregister itself or others during an invocation without making the
// invocation skip an entry, and one it registers runs in the same invocation.

#include <atomic>
#include <cstdint>

constexpr uint32_t kMaxCallback = 65;

namespace detail
{
// One running invocation on the calling thread. The cursor is the index of the entry last called;
// unregistering an entry at or below it moves it down by one, so that the next entry to run is still
// the one after it.
struct CallbackInvocation
{
    const void* list;
    int32_t cursor;
    CallbackInvocation* outer;
};
void BeginCallbackInvocation(CallbackInvocation& invocation);
void EndCallbackInvocation(CallbackInvocation& invocation);
void NoteCallbackRemoved(const void* list, uint32_t index);
void ReportCallbackListFull();
} // namespace detail

template <typename... Args>
class CallbackList
{
public:
    using Function = void (*)(Args...);
    using FunctionWithUserData = void (*)(const void* userData, Args...);

    // False (and an error logged) when the list already holds kMaxCallback entries.
    bool Register(Function function) { return Add(reinterpret_cast<GenericFunction>(function), nullptr, false); }
    bool Register(FunctionWithUserData function, const void* userData)
    {
        return Add(reinterpret_cast<GenericFunction>(function), userData, true);
    }
    // Removes the first entry with this function and user data; nothing when none matches.
    void Unregister(Function function) { Remove(reinterpret_cast<GenericFunction>(function), nullptr); }
    void Unregister(FunctionWithUserData function, const void* userData)
    {
        Remove(reinterpret_cast<GenericFunction>(function), userData);
    }

    void Invoke(Args... args)
    {
        if (m_Count.load(std::memory_order_acquire) == 0)
            return;
        // The cursor lives in the invocation record, where unregistration adjusts it: the loop does no
        // other bookkeeping per call.
        detail::CallbackInvocation invocation{this, 0, nullptr};
        detail::BeginCallbackInvocation(invocation);
        do
        {
            const Entry& entry = m_Entries[invocation.cursor];
            if (entry.hasUserData) [[unlikely]]
                reinterpret_cast<FunctionWithUserData>(entry.function)(entry.userData, args...);
            else
                reinterpret_cast<Function>(entry.function)(args...);
        } while (uint32_t(++invocation.cursor) < m_Count.load(std::memory_order_acquire));
        detail::EndCallbackInvocation(invocation);
    }

    // Whether an entry without user data has this function.
    bool Contains(Function function) const
    {
        const uint32_t count = m_Count.load(std::memory_order_acquire);
        for (uint32_t i = 0; i < count; ++i)
        {
            if (!m_Entries[i].hasUserData && m_Entries[i].function == reinterpret_cast<GenericFunction>(function))
                return true;
        }
        return false;
    }
    // Empties the list.
    void Clear()
    {
        for (Entry& entry : m_Entries)
            entry = Entry{};
        m_Count.store(0, std::memory_order_release);
    }

    uint32_t GetCount() const { return m_Count.load(std::memory_order_acquire); }

private:
    using GenericFunction = void (*)();
    struct Entry
    {
        GenericFunction function = nullptr;
        const void* userData = nullptr;
        bool hasUserData = false;
    };

    bool Add(GenericFunction function, const void* userData, bool hasUserData)
    {
        uint32_t count = m_Count.load(std::memory_order_relaxed);
        if (count >= kMaxCallback)
        {
            detail::ReportCallbackListFull();
            return false;
        }
        m_Entries[count] = Entry{function, userData, hasUserData};
        // Publishes the filled slot to threads that invoke the list.
        m_Count.store(count + 1, std::memory_order_release);
        return true;
    }

    void Remove(GenericFunction function, const void* userData)
    {
        uint32_t count = m_Count.load(std::memory_order_relaxed);
        for (uint32_t i = 0; i < count; ++i)
        {
            if (m_Entries[i].function != function || m_Entries[i].userData != userData)
                continue;
            for (uint32_t j = i + 1; j < count; ++j)
                m_Entries[j - 1] = m_Entries[j];
            m_Entries[count - 1] = Entry{};
            m_Count.store(count - 1, std::memory_order_release);
            detail::NoteCallbackRemoved(this, i);
            return;
        }
    }

    Entry m_Entries[kMaxCallback];
    std::atomic<uint32_t> m_Count{0};
};
