#pragma once

// Per-object lists of listeners: a callback with user data, called with an event kind when something
// happens to the object. The nodes of every object's list come from one process-wide pool. A list may
// be changed by its own callbacks while it is being fired: each running invocation holds a reference
// on every node, so an unlinked node goes back to the pool only when the last walk has passed it.
// Links are plain pointers: one list belongs to one thread at a time (the main thread).

#include "Runtime/Core/Memory/FixedBlockPool.h"

#include <atomic>
#include <cstdint>

class Object;

enum EventKind : int32_t
{
    kBecameVisibleEvent = 0,
    kBecameInvisibleEvent = 1,
    kWillDestroyEvent = 2,
    kAnimatorBindingsClearedEvent = 3,
};

using EventCallback = void (*)(void* userData, Object* sender, int32_t eventKind);

struct EventEntry
{
    void* userData;
    EventEntry* next;
    EventCallback callback;
    // 1 while linked, plus one for every invocation walking the list.
    std::atomic<int32_t> referenceCount;
};
static_assert(sizeof(EventEntry) == 16, "event nodes are 16-byte pool blocks");

class EventManager
{
public:
    EventManager();

    // Each returns the list's new head. The new node goes in front.
    EventEntry* AddEvent(EventCallback callback, void* userData, EventEntry* head);
    // Unlinks the first node with both values; an unknown pair leaves the list as it was.
    EventEntry* RemoveEvent(EventEntry* head, EventCallback callback, void* userData);
    bool HasEvent(const EventEntry* head, EventCallback callback, void* userData) const;
    // Calls every node that is still linked when its turn comes; nodes added meanwhile are not called.
    void InvokeEvent(EventEntry* head, Object* sender, int32_t kind);
    // Drops the list's reference on every node.
    void FreeEventList(EventEntry* head);

    const FixedBlockPool& GetPool() const { return m_Pool; }

private:
    void Release(EventEntry* entry);

    FixedBlockPool m_Pool;
};

// The process-wide manager; created by the object model's start-up, before any object has listeners.
EventManager& GetEventManager();
void CreateEventManager();
// Frees every pool bubble at once.
void DestroyEventManager();
