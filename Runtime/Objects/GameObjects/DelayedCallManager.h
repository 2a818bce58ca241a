#pragma once

// The time-ordered queue of calls bound to engine objects, run at fixed points of the player loop: the
// start calls of script behaviours, coroutine waits, script Invoke, polling of asynchronous work and
// delayed destruction. The project-wide manager of slot 8. A call never outlives its object: a due call
// whose object is gone is dropped and only its cleanup runs. Main thread only, no locks; callbacks and
// cleanups may queue and cancel calls while a pass runs.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/FixedBlockPool.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Objects/GameObjects/GlobalGameManager.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>

// Mode bits of a call; a pass runs the due calls that share a bit with its mask.
enum DelayedCallMode : uint32_t
{
    // The fixed-step pass; the delay counts from the fixed-step time.
    kRunFixedFrameRate = 1,
    // The frame passes; the delay counts from the frame time (the smaller one with bit 1 too).
    kRunDynamicFrameRate = 2,
    // The pass before the fixed-update loop.
    kRunStartupFrame = 4,
    // Not before the next frame, also after every repeat.
    kWaitForNextFrame = 8,
    // The pass after a loaded scene has been integrated.
    kAfterLoadingCompleted = 16,
    // The end-of-frame pass.
    kEndOfFrame = 32,
    // Runs once more when the manager clears its calls.
    kRunOnClearAll = 64,
};

// The work of a call: the live object and the user data. For a call that does not repeat, 1 means the
// callback is done with the user data and the cleanup runs; other values leave it to the callback.
using DelayedCallback = int32_t (*)(Object* object, void* userData);
// Releases the user data.
using DelayedCallCleanup = void (*)(void* userData);
// Selects the calls of a cancel or has query by their user data.
using DelayedCallPredicate = bool (*)(void* userData, void* matchData);

struct DelayedCall
{
    double time = 0.0;
    // The frame count the call waits for; -1 when any frame will do.
    int32_t frame = -1;
    float repeatRate = 0.0f;
    bool repeat = false;
    void* userData = nullptr;
    DelayedCallback callback = nullptr;
    DelayedCallCleanup cleanup = nullptr;
    InstanceID object = 0;
    uint32_t mode = 0;
    // The pass counter when the call was queued: the pass under way skips it.
    uint32_t timeStamp = 0;
    // The caller's key for finding the call again without walking the queue (a hash of its user data,
    // say); 0 for none.
    uint32_t matchKey = 0;
};

// What the index of keyed calls is looked up by.
struct DelayedCallIndexKey
{
    InstanceID object = 0;
    DelayedCallback callback = nullptr;
    uint32_t matchKey = 0;

    bool operator==(const DelayedCallIndexKey& other) const = default;
};

// The queue's nodes come from a free list: a pass erases every call it runs and most callers queue
// again soon, so the nodes are reused instead of going back to the heap one by one. The pool is made at
// the first node, with the node's size, and lives as long as the queue.
struct DelayedCallNodeStore
{
    std::optional<FixedBlockPool> pool;
};

template <typename T>
class DelayedCallNodeAllocator
{
public:
    using value_type = T;
    template <typename U>
    struct rebind
    {
        using other = DelayedCallNodeAllocator<U>;
    };

    explicit DelayedCallNodeAllocator(DelayedCallNodeStore& store) : m_Store(&store) {}
    template <typename U>
    DelayedCallNodeAllocator(const DelayedCallNodeAllocator<U>& other) : m_Store(other.GetStore())
    {
    }

    T* allocate(size_t count)
    {
        if (count == 1 && !m_Store->pool)
            m_Store->pool.emplace(kLabelManager, "DelayedCallNodes", uint32_t(sizeof(T)), 16 * 1024,
                                  uint32_t(alignof(T) > 8 ? alignof(T) : 8));
        void* memory =
            UsesPool(count) ? m_Store->pool->Allocate() : MallocWithLabel(count * sizeof(T), 16, kLabelManager);
        if (memory == nullptr)
            std::abort(); // the allocation has reported the failure
        return static_cast<T*>(memory);
    }
    void deallocate(T* p, size_t count)
    {
        if (UsesPool(count))
            m_Store->pool->Deallocate(p);
        else
            FreeWithLabel(p, kLabelManager);
    }

    DelayedCallNodeStore* GetStore() const { return m_Store; }
    template <typename U>
    bool operator==(const DelayedCallNodeAllocator<U>& other) const
    {
        return m_Store == other.GetStore();
    }
    template <typename U>
    bool operator!=(const DelayedCallNodeAllocator<U>& other) const
    {
        return m_Store != other.GetStore();
    }

private:
    bool UsesPool(size_t count) const
    {
        return count == 1 && m_Store->pool && sizeof(T) <= m_Store->pool->GetBlockSize();
    }

    DelayedCallNodeStore* m_Store;
};

class DelayedCallManager : public GlobalGameManager
{
public:
    // A new call goes after the calls already queued at its time.
    using Queue = std::multimap<double, DelayedCall, std::less<double>,
                                DelayedCallNodeAllocator<std::pair<const double, DelayedCall>>>;

    // The queued calls that carry a key, by object, callback and key: an open-addressed table with
    // linear probing, at most half full, whose empty slots have key 0. Calls with one key sit in one run
    // of slots, in no particular order.
    class Index
    {
    public:
        struct Slot
        {
            DelayedCallIndexKey key;
            Queue::iterator call;
        };

        void Add(const DelayedCallIndexKey& key, Queue::iterator call);
        void Remove(const DelayedCallIndexKey& key, Queue::iterator call);
        void Clear();
        // Calls visit(iterator) for each call of the key until it answers false.
        template <class Visit>
        void ForEach(const DelayedCallIndexKey& key, Visit&& visit) const
        {
            if (m_Count == 0)
                return;
            for (uint32_t i = Home(key);; i = (i + 1) & m_Mask)
            {
                const Slot& slot = m_Slots[i];
                if (slot.key.matchKey == 0)
                    return;
                if (slot.key == key && !visit(slot.call))
                    return;
            }
        }

    private:
        uint32_t Home(const DelayedCallIndexKey& key) const;
        void Grow();

        dynamic_array<Slot> m_Slots{kLabelManager};
        uint32_t m_Mask = 0;
        uint32_t m_Count = 0;
    };

    DelayedCallManager(MemoryLabel label, CreationMode mode);
    ~DelayedCallManager() override;

    static TypeRecord s_Type;
    const TypeRecord* GetType() const override { return &s_Type; }
    // Runs every call's clearing (ClearAll) before the manager leaves its slot.
    void CleanupBeforeDelete() override;

    // Queues one call in the manager of slot 8. Without a manager, or with a delay or repeat rate that is
    // not finite, nothing is queued: the refusal is logged and the cleanup runs with the user data. A
    // negative delay makes the call due at once; a repeat rate of 0 makes a single call. A call with a
    // match key (not 0) is indexed, and the queries that give the same key find it without a walk.
    static void QueueDelayedCall(DelayedCallback callback, InstanceID object, float delay, void* userData,
                                 float repeatRate, DelayedCallCleanup cleanup, uint32_t mode, uint32_t matchKey = 0);

    // One pass: runs in time order every due call whose mode shares a bit with the mask, that was not
    // queued during this pass and whose frame has come.
    void Update(uint32_t mask);

    // Removes every call of the object with the callback (for which the predicate holds, when given) and
    // runs its cleanup, in queue order. A match key (not 0) narrows the calls to those queued with it,
    // looked up in the index: the caller's keys must be equal wherever its predicate holds.
    void CancelDelayedCalls(InstanceID object, DelayedCallback callback, DelayedCallPredicate predicate,
                            void* matchData, uint32_t matchKey = 0);
    // Removes every call of the object whose callback is either one and runs its cleanup.
    void CancelDelayedCallPair(InstanceID object, DelayedCallback first, DelayedCallback second);
    // The calls CancelDelayedCalls would remove: whether there is one.
    bool HasDelayedCall(InstanceID object, DelayedCallback callback, DelayedCallPredicate predicate, void* matchData,
                        uint32_t matchKey = 0) const;

    // Runs the callbacks of the calls with kRunOnClearAll whose objects are alive, then every cleanup, and
    // empties the queue. Calls queued meanwhile are handled the same way, for up to 16 rounds; what is
    // left then has its cleanups run without callbacks, and the overrun is logged.
    void ClearAll();

    const Queue& GetQueue() const { return m_Queue; }
    uint32_t GetPassCounter() const { return m_PassCounter; }

    static void RegisterClass();

private:
    void Insert(const DelayedCall& call);
    // Erases the call and its index entry, first moving the pass's next position past it.
    void Remove(Queue::iterator position);
    // Takes out every call the test selects, then runs their cleanups.
    template <class Test>
    void CancelMatching(Test&& test);

    // Before the queue, which gives its nodes back to it.
    DelayedCallNodeStore m_NodeStore;
    Queue m_Queue;
    Index m_Index;
    Queue::iterator m_NextPosition;
    // Wraps; only compared for equality.
    uint32_t m_PassCounter = 0;
};

inline DelayedCallManager* GetDelayedCallManager()
{
    return GetManagerInSlot<DelayedCallManager>(kDelayedCallManagerSlot);
}

// Destroys the object (null: nothing but the queued call) after the delay, at the first fixed-step or frame
// pass after it is due, or when the manager clears its calls, whichever comes first.
void DestroyObjectDelayed(Object* object, float delay);
// The callback of a delayed destruction: DestroyObjectImmediate with the dependency check; returns 0.
int32_t DelayedDestroyCallback(Object* object, void* userData);
