#include "Runtime/Objects/GameObjects/DelayedCallManager.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Objects/GameObjects/GameTimeSource.h"
#include "Runtime/Objects/GameObjects/ObjectDestruction.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

TypeRecord DelayedCallManager::s_Type;

namespace
{
// Rounds of ClearAll before calls that keep queueing calls are given up on.
constexpr int32_t kMaximumClearRounds = 16;
// Cleanups of one cancel kept without scratch memory.
constexpr uint32_t kInlineCleanups = 16;

const char kNoManager[] = "A delayed call was queued before the DelayedCallManager exists; it is dropped.";
const char kNotFinite[] = "A delayed call with a delay or repeat rate that is not a finite number is refused.";
const char kClearOverrun[] =
    "Delayed calls kept queueing new calls while the DelayedCallManager cleared them; the remaining calls are "
    "released without running.";

void LogError(const char* text, InstanceID context)
{
    LogMessage(text, 0, "", 0, kLogModeError, context);
}

struct PendingCleanup
{
    DelayedCallCleanup cleanup;
    void* userData;
};

DelayedCallIndexKey IndexKeyOf(const DelayedCall& call)
{
    return {call.object, call.callback, call.matchKey};
}
} // namespace

DelayedCallManager::DelayedCallManager(MemoryLabel label, CreationMode mode)
    : GlobalGameManager(label, mode), m_Queue(Queue::allocator_type(m_NodeStore)), m_NextPosition(m_Queue.end())
{
}

DelayedCallManager::~DelayedCallManager() = default;

uint32_t DelayedCallManager::Index::Home(const DelayedCallIndexKey& key) const
{
    const uint32_t callback = uint32_t(reinterpret_cast<uintptr_t>(key.callback));
    uint32_t hash = (key.matchKey ^ (uint32_t(key.object) * 0x9E3779B1u) ^ (callback >> 4)) * 0x9E3779B1u;
    return (hash ^ (hash >> 16)) & m_Mask;
}

void DelayedCallManager::Index::Grow()
{
    dynamic_array<Slot> old(std::move(m_Slots));
    const uint32_t size = old.empty() ? 16u : old.size() * 2;
    m_Slots = dynamic_array<Slot>(kLabelManager);
    if (!m_Slots.resize(size, Slot{}))
        std::abort(); // the allocation has reported the failure
    m_Mask = size - 1;
    m_Count = 0;
    for (const Slot& slot : old)
    {
        if (slot.key.matchKey != 0)
            Add(slot.key, slot.call);
    }
}

void DelayedCallManager::Index::Add(const DelayedCallIndexKey& key, Queue::iterator call)
{
    if ((m_Count + 1) * 2 > m_Slots.size())
        Grow();
    uint32_t i = Home(key);
    while (m_Slots[i].key.matchKey != 0)
        i = (i + 1) & m_Mask;
    m_Slots[i] = Slot{key, call};
    ++m_Count;
}

void DelayedCallManager::Index::Remove(const DelayedCallIndexKey& key, Queue::iterator call)
{
    if (m_Count == 0)
        return;
    uint32_t hole = Home(key);
    for (;; hole = (hole + 1) & m_Mask)
    {
        const Slot& slot = m_Slots[hole];
        if (slot.key.matchKey == 0)
            return;
        if (slot.call == call)
            break;
    }
    // Backward shift: a later slot of the run moves into the hole unless its home lies after the hole,
    // so no probe meets an empty slot before its entry.
    for (uint32_t next = (hole + 1) & m_Mask; m_Slots[next].key.matchKey != 0; next = (next + 1) & m_Mask)
    {
        const uint32_t home = Home(m_Slots[next].key);
        if (((next - home) & m_Mask) >= ((next - hole) & m_Mask))
        {
            m_Slots[hole] = m_Slots[next];
            hole = next;
        }
    }
    m_Slots[hole].key.matchKey = 0;
    --m_Count;
}

void DelayedCallManager::Index::Clear()
{
    for (Slot& slot : m_Slots)
        slot.key.matchKey = 0;
    m_Count = 0;
}

void DelayedCallManager::CleanupBeforeDelete()
{
    ClearAll();
    RemoveFromManagerTable();
}

void DelayedCallManager::QueueDelayedCall(DelayedCallback callback, InstanceID object, float delay, void* userData,
                                          float repeatRate, DelayedCallCleanup cleanup, uint32_t mode,
                                          uint32_t matchKey)
{
    DelayedCallManager* manager = GetDelayedCallManager();
    if (manager == nullptr)
    {
        LogError(kNoManager, object);
        if (cleanup != nullptr)
            cleanup(userData);
        return;
    }

    GameTimeReadings now = ReadGameTime();
    double base = DBL_MAX;
    if ((mode & kRunFixedFrameRate) != 0)
        base = now.fixedTime;
    if ((mode & kRunDynamicFrameRate) != 0)
        base = std::min(base, now.frameTime);
    if ((mode & (kRunFixedFrameRate | kRunDynamicFrameRate)) == 0)
        base = now.currentTime;

    DelayedCall call;
    call.time = double(delay) + base;
    // A NaN key would break the queue's order, and a NaN rate would repeat forever.
    if (!std::isfinite(call.time) || !std::isfinite(repeatRate))
    {
        LogError(kNotFinite, object);
        if (cleanup != nullptr)
            cleanup(userData);
        return;
    }
    call.frame = (mode & kWaitForNextFrame) != 0 ? now.frameCount + 1 : -1;
    call.repeatRate = repeatRate;
    call.repeat = repeatRate != 0.0f;
    call.userData = userData;
    call.callback = callback;
    call.cleanup = cleanup;
    call.object = object;
    call.mode = mode;
    call.timeStamp = manager->m_PassCounter;
    call.matchKey = matchKey;
    manager->Insert(call);
}

void DelayedCallManager::Insert(const DelayedCall& call)
{
    // multimap::insert places the new element after the elements of equal key.
    Queue::iterator position = m_Queue.insert(Queue::value_type(call.time, call));
    if (call.matchKey != 0)
        m_Index.Add(IndexKeyOf(call), position);
}

void DelayedCallManager::Remove(Queue::iterator position)
{
    if (m_NextPosition == position)
        ++m_NextPosition;
    if (position->second.matchKey != 0)
        m_Index.Remove(IndexKeyOf(position->second), position);
    m_Queue.erase(position);
}

void DelayedCallManager::Update(uint32_t mask)
{
    GameTimeReadings readings = ReadGameTime();
    const double now = readings.currentTime;
    const int32_t frame = readings.frameCount;
    ++m_PassCounter;

    Queue::iterator position = m_Queue.begin();
    while (position != m_Queue.end() && now >= position->first)
    {
        m_NextPosition = std::next(position);
        DelayedCall& call = position->second;
        if ((call.mode & mask) == 0 || call.timeStamp == m_PassCounter || frame < call.frame)
        {
            position = m_NextPosition;
            continue;
        }

        // Only live objects: a call never loads its object.
        Object* object = IdToObject(call.object, false);
        DelayedCallback callback = call.callback;
        DelayedCallCleanup cleanup = call.cleanup;
        void* userData = call.userData;
        if (object == nullptr)
        {
            Remove(position);
            if (cleanup != nullptr)
                cleanup(userData);
        }
        else if (call.repeat)
        {
            DelayedCall renewed = call;
            renewed.time += double(call.repeatRate);
            if ((renewed.mode & kWaitForNextFrame) != 0)
                renewed.frame = frame + 1;
            Insert(renewed);
            Remove(position);
            callback(object, userData);
        }
        else
        {
            Remove(position);
            if (callback(object, userData) == 1 && cleanup != nullptr)
                cleanup(userData);
        }
        position = m_NextPosition;
    }
    m_NextPosition = m_Queue.end();
}

template <class Test>
void DelayedCallManager::CancelMatching(Test&& test)
{
    // The cleanups run once the queue is settled: a cleanup may queue or cancel calls itself. The usual
    // cancel of a call or two keeps them on the stack.
    PendingCleanup inlineCleanups[kInlineCleanups];
    dynamic_array<PendingCleanup> cleanups(kLabelTempAlloc);
    cleanups.assign_external(inlineCleanups, kInlineCleanups);
    cleanups.resize_uninitialized(0);
    for (Queue::iterator position = m_Queue.begin(); position != m_Queue.end();)
    {
        Queue::iterator current = position++;
        const DelayedCall& call = current->second;
        if (!test(call))
            continue;
        if (call.cleanup != nullptr)
            cleanups.push_back({call.cleanup, call.userData});
        Remove(current);
    }
    for (const PendingCleanup& pending : cleanups)
        pending.cleanup(pending.userData);
}

void DelayedCallManager::CancelDelayedCalls(InstanceID object, DelayedCallback callback, DelayedCallPredicate predicate,
                                            void* matchData, uint32_t matchKey)
{
    if (matchKey == 0)
    {
        CancelMatching(
            [&](const DelayedCall& call)
            {
                return call.object == object && call.callback == callback &&
                       (predicate == nullptr || predicate(call.userData, matchData));
            });
        return;
    }

    // The usual cancel finds one call through the index; several take the walk, which keeps their
    // cleanups in queue order.
    uint32_t matches = 0;
    Queue::iterator match = m_Queue.end();
    m_Index.ForEach(DelayedCallIndexKey{object, callback, matchKey},
                    [&](Queue::iterator call)
                    {
                        if (predicate == nullptr || predicate(call->second.userData, matchData))
                        {
                            match = call;
                            ++matches;
                        }
                        return matches < 2;
                    });
    if (matches == 1)
    {
        const PendingCleanup pending{match->second.cleanup, match->second.userData};
        Remove(match);
        if (pending.cleanup != nullptr)
            pending.cleanup(pending.userData);
    }
    else if (matches > 1)
    {
        CancelMatching(
            [&](const DelayedCall& call)
            {
                return call.object == object && call.callback == callback && call.matchKey == matchKey &&
                       (predicate == nullptr || predicate(call.userData, matchData));
            });
    }
}

void DelayedCallManager::CancelDelayedCallPair(InstanceID object, DelayedCallback first, DelayedCallback second)
{
    CancelMatching([&](const DelayedCall& call)
                   { return call.object == object && (call.callback == first || call.callback == second); });
}

bool DelayedCallManager::HasDelayedCall(InstanceID object, DelayedCallback callback, DelayedCallPredicate predicate,
                                        void* matchData, uint32_t matchKey) const
{
    if (matchKey != 0)
    {
        bool found = false;
        m_Index.ForEach(DelayedCallIndexKey{object, callback, matchKey},
                        [&](Queue::iterator call)
                        {
                            found = predicate == nullptr || predicate(call->second.userData, matchData);
                            return !found;
                        });
        return found;
    }
    for (const Queue::value_type& entry : m_Queue)
    {
        const DelayedCall& call = entry.second;
        if (call.object == object && call.callback == callback &&
            (predicate == nullptr || predicate(call.userData, matchData)))
            return true;
    }
    return false;
}

void DelayedCallManager::ClearAll()
{
    // Each round takes out the calls queued before it; a callback or cleanup may queue new ones, which
    // carry the round's stamp and wait for the next round, so no cleanup is lost and no round runs forever.
    for (int32_t round = 0; round < kMaximumClearRounds && !m_Queue.empty(); ++round)
    {
        ++m_PassCounter;
        Queue::iterator position = m_Queue.begin();
        while (position != m_Queue.end())
        {
            m_NextPosition = std::next(position);
            const DelayedCall& call = position->second;
            if (call.timeStamp != m_PassCounter)
            {
                DelayedCall taken = call;
                Remove(position);
                if ((taken.mode & kRunOnClearAll) != 0)
                {
                    if (Object* object = IdToObject(taken.object, false))
                        taken.callback(object, taken.userData);
                }
                if (taken.cleanup != nullptr)
                    taken.cleanup(taken.userData);
            }
            position = m_NextPosition;
        }
        m_NextPosition = m_Queue.end();
    }
    if (m_Queue.empty())
        return;

    LogError(kClearOverrun, 0);
    // Cleanups only from here. A cleanup that still queues calls is given the same bounded number of
    // rounds; whatever is left after them is dropped with the queue.
    for (int32_t round = 0; round < kMaximumClearRounds && !m_Queue.empty(); ++round)
    {
        Queue remaining(m_Queue.get_allocator());
        remaining.swap(m_Queue);
        m_Index.Clear();
        m_NextPosition = m_Queue.end();
        for (const Queue::value_type& entry : remaining)
        {
            if (entry.second.cleanup != nullptr)
                entry.second.cleanup(entry.second.userData);
        }
    }
    m_Index.Clear();
    m_Queue.clear();
    m_NextPosition = m_Queue.end();
}

void DelayedCallManager::RegisterClass()
{
    RegisterCoreClassOf<DelayedCallManager>("DelayedCallManager", CoreClassFactory::Default);
}

int32_t DelayedDestroyCallback(Object* object, void*)
{
    // The dependency check applies: a component another one requires is refused (logged) and stays.
    DestroyObjectImmediate(object, false);
    return 0;
}

void DestroyObjectDelayed(Object* object, float delay)
{
    DelayedCallManager::QueueDelayedCall(&DelayedDestroyCallback, object != nullptr ? object->GetInstanceID() : 0,
                                         delay, nullptr, 0.0f, nullptr,
                                         kRunFixedFrameRate | kRunDynamicFrameRate | kRunOnClearAll);
}
