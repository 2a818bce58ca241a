#include "Runtime/Objects/EventManager.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Objects/Internal/FatalError.h"

#include <new>

namespace
{
EventManager* s_EventManager = nullptr;
constexpr uint32_t kBubbleSize = 4096;
} // namespace

EventManager::EventManager() : m_Pool(kLabelManager, "EventManager", sizeof(EventEntry), kBubbleSize, 16) {}

EventEntry* EventManager::AddEvent(EventCallback callback, void* userData, EventEntry* head)
{
    void* block = m_Pool.Allocate();
    if (block == nullptr)
        ObjectModelFatalError("Out of memory adding an object event listener.\n");
    EventEntry* entry = static_cast<EventEntry*>(block);
    entry->userData = userData;
    entry->next = head;
    entry->callback = callback;
    new (&entry->referenceCount) std::atomic<int32_t>(1);
    return entry;
}

EventEntry* EventManager::RemoveEvent(EventEntry* head, EventCallback callback, void* userData)
{
    EventEntry** link = &head;
    while (*link != nullptr)
    {
        EventEntry* entry = *link;
        if (entry->callback == callback && entry->userData == userData)
        {
            *link = entry->next;
            Release(entry);
            break;
        }
        link = &entry->next;
    }
    return head;
}

bool EventManager::HasEvent(const EventEntry* head, EventCallback callback, void* userData) const
{
    for (const EventEntry* entry = head; entry != nullptr; entry = entry->next)
    {
        if (entry->callback == callback && entry->userData == userData)
            return true;
    }
    return false;
}

void EventManager::InvokeEvent(EventEntry* head, Object* sender, int32_t kind)
{
    if (head == nullptr)
        return;
    for (EventEntry* entry = head; entry != nullptr; entry = entry->next)
        entry->referenceCount.fetch_add(1);
    EventEntry* entry = head;
    while (entry != nullptr)
    {
        // Only the walk's own reference is left on a node that a callback unlinked.
        if (entry->referenceCount.load() > 1)
            entry->callback(entry->userData, sender, kind);
        EventEntry* next = entry->next;
        Release(entry);
        entry = next;
    }
}

void EventManager::FreeEventList(EventEntry* head)
{
    while (head != nullptr)
    {
        EventEntry* next = head->next;
        Release(head);
        head = next;
    }
}

void EventManager::Release(EventEntry* entry)
{
    if (entry->referenceCount.fetch_sub(1) == 1)
        m_Pool.Deallocate(entry);
}

EventManager& GetEventManager()
{
    return *s_EventManager;
}

void CreateEventManager()
{
    if (s_EventManager != nullptr)
        return;
    s_EventManager = VELTO_NEW_ALIGNED(EventManager, kLabelManager, 16)();
    if (s_EventManager == nullptr)
        ObjectModelFatalError("Out of memory creating the event manager.\n");
}

void DestroyEventManager()
{
    VELTO_DELETE(s_EventManager, kLabelManager);
    s_EventManager = nullptr;
}
