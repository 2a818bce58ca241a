#include "Runtime/Platform/Linux/Input/InputEventQueue.h"

#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"

namespace
{
// Made on first use so producers that run before the start-up pass still find it; the clean-up pass
// destroys it with its events.
LazyStaticObject<InputEventQueue> s_Queue(kLabelInput, kLazyStaticCreateByOwner);
} // namespace

InputEventQueue& GetInputEventQueue()
{
    return s_Queue.GetOrCreate();
}

void InputEventQueue::Push(const InputEvent& event)
{
    if (event.type == InputEvent::kIgnore || event.type == InputEvent::kMouseEnterWindow)
        return;
    m_Events.push_back(event);
}

bool InputEventQueue::Pop(InputEvent& output)
{
    if (m_Events.empty())
        return false;
    output.CopyFrom(m_Events.front());
    m_Events.pop_front();
    return true;
}

InputEvent* InputEventQueue::At(uint32_t index)
{
    return index < m_Events.size() ? &m_Events[index] : nullptr;
}

void InputEventQueue::Erase(uint32_t index)
{
    if (index < m_Events.size())
        m_Events.erase(m_Events.begin() + index);
}

InputEvent* InputEventQueue::FindLastForDisplay(int32_t displayIndex)
{
    for (auto it = m_Events.rbegin(); it != m_Events.rend(); ++it)
        if (it->displayIndex == displayIndex)
            return &*it;
    return nullptr;
}
