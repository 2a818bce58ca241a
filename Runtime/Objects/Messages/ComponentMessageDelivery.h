#pragma once

// Delivery of a message to the components of one owner (a game object's component list): each
// component whose class handles the message is called, in list order.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Objects/Messages/MessageDescriptor.h"
#include "Runtime/Objects/Object.h"

#include <cstdint>

// A component with its class's runtime type index, kept beside it so that type tests and dispatch
// need not touch the component. A pair made from no component holds -1 and null.
struct ComponentPair
{
    int32_t typeIndex;
    Object* component;

    static ComponentPair FromComponent(Object* component)
    {
        if (component == nullptr)
            return ComponentPair{-1, nullptr};
        return ComponentPair{int32_t(component->GetType()->runtimeTypeIndex), component};
    }
};

// Components appended during the send are reached in the same send. A callback may remove
// components or destroy the owner: the index is bounded by the current count after every call, and
// the send stops when the owner's instance id no longer finds a live object. Sending while
// SendMessage is disallowed (inside Awake, CheckConsistency or OnValidate) logs a warning and still
// delivers.
void SendMessageToComponents(const Object& owner, const dynamic_array<ComponentPair>& components,
                             const MessageDescriptor& message, MessageData& data);
// True when some component's class has the message's bit and handles it (for script-only messages,
// the script's answer); components are asked in list order.
bool ComponentsWillHandleMessage(const dynamic_array<ComponentPair>& components, const MessageDescriptor& message);
