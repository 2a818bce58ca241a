#pragma once

// The process-wide first-in, first-out queue of input events between the platform event pump and the
// GUI and scripts; the player loop empties it at the end of every frame. Main thread only.

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Objects/Input/InputEvent.h"

#include <cstdint>
#include <deque>

class InputEventQueue
{
public:
    // A deep copy goes to the back; "ignore" and "mouse entered the window" events are dropped.
    void Push(const InputEvent& event);
    // False, leaving the output untouched, when empty; else the front event moves to the output.
    bool Pop(InputEvent& output);
    uint32_t Count() const { return static_cast<uint32_t>(m_Events.size()); }
    // 0 is the oldest; null out of range.
    InputEvent* At(uint32_t index);
    // Out of range does nothing; the other events keep their order.
    void Erase(uint32_t index);
    // The most recently pushed event of that display, or null.
    InputEvent* FindLastForDisplay(int32_t displayIndex);
    void Clear() { m_Events.clear(); }

private:
    std::deque<InputEvent, LabelledStlAllocator<InputEvent, kLabelInput>> m_Events;
};

InputEventQueue& GetInputEventQueue();
