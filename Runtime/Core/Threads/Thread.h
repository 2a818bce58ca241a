#pragma once

// One entry function run on its own platform thread. The thread is prepared for labelled allocation
// (its own temporary stack of the configured size) before the entry runs and released after it
// returns. The owner sets name, priority and temporary allocator size before Start; the object has no
// lock, and which thread joins or changes the priority is the owner's business. The destructor does
// not join.

#include <pthread.h>

#include <atomic>
#include <cstdint>

class Thread
{
public:
    using EntryFunction = void* (*)(void* userData);

    // 0 lowest, 1 below normal, 2 normal, 4 highest; other values schedule as the lowest.
    static constexpr int32_t kLowestPriority = 0;
    static constexpr int32_t kBelowNormalPriority = 1;
    static constexpr int32_t kNormalPriority = 2;
    static constexpr int32_t kHighestPriority = 4;
    static constexpr uint32_t kDefaultTempAllocatorSize = 65536;

    Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Runs entry(userData) on a new thread; a stack size of 0 takes the system default. False (with
    // an error logged and running cleared) when the system refuses the thread.
    bool Start(EntryFunction entry, void* userData, uint32_t stackSize = 0, int32_t processorMask = -1);
    // With requestStop, a running thread is first asked to quit. Joining from the thread itself is
    // reported; joining a thread never started does nothing.
    void Join(bool requestStop = false);
    void RequestStop();
    // Applied at once while running, else at Start.
    void SetPriority(int32_t priority);
    int32_t GetPriority() const { return m_Priority; }

    bool IsRunning() const { return m_Running.load(); }
    bool IsQuitRequested() const { return m_QuitRequested.load(); }
    // The name is not copied and may be null.
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }
    void SetTempAllocatorSize(uint32_t size) { m_TempAllocatorSize = size; }
    uint32_t GetTempAllocatorSize() const { return m_TempAllocatorSize; }
    int32_t GetProcessorMask() const { return m_ProcessorMask; }
    // 0 while not started and after a join.
    pthread_t GetPlatformHandle() const { return m_Handle; }

private:
    static void* RunThread(void* argument);
    void ApplyPriority();

    pthread_t m_Handle = 0;
    int32_t m_NormalPriority = 0;
    int32_t m_ProcessorMask = -1;
    void* m_UserData = nullptr;
    EntryFunction m_Entry = nullptr;
    // Sequentially consistent stores give the full fence that pollers of these flags rely on.
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_QuitRequested{false};
    int32_t m_Priority = kNormalPriority;
    uint32_t m_TempAllocatorSize = kDefaultTempAllocatorSize;
    const char* m_Name = nullptr;
};

// The scheduling priority a thread priority asks for, given the policy's range and its normal value.
int32_t ComputeSchedulingPriority(int32_t priority, int32_t minimum, int32_t maximum, int32_t normal);
