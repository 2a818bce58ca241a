#pragma once

// Delivery of a message to the components of one owner (a game object's component list): each
// component whose class handles the message is called, in list order.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Objects/Messages/MessageDescriptor.h"
#include "Runtime/Objects/Messages/MessageDispatchTable.h"
#include "Runtime/Objects/Object.h"

#include <cstdint>

class Component;

// A component with its class's runtime type index, kept beside it so that type tests and dispatch
// need not touch the component. A pair made from no component holds -1 and null. The component class
// lives in the library above this one, so the pair and the delivery are written for any class derived
// from Object; game objects use ComponentPair.
template <class ComponentType>
struct BasicComponentPair
{
    int32_t typeIndex;
    ComponentType* component;

    static BasicComponentPair FromComponent(ComponentType* component)
    {
        if (component == nullptr)
            return BasicComponentPair{-1, nullptr};
        return BasicComponentPair{int32_t(component->GetType()->runtimeTypeIndex), component};
    }
};
using ComponentPair = BasicComponentPair<Component>;

// The warning of a send while SendMessage is disallowed.
void ReportSendMessageDisallowed();

// Components appended during the send are reached in the same send. A callback may remove
// components or destroy the owner: the index is bounded by the current count after every call, and
// the send stops when the owner's instance id no longer finds a live object (looked up only when some
// object was deleted during the call). Sending while SendMessage is disallowed (inside Awake,
// CheckConsistency or OnValidate) logs a warning and still delivers. Null components are skipped.
template <class ComponentType>
void SendMessageToComponents(const Object& owner, const dynamic_array<BasicComponentPair<ComponentType>>& components,
                             const MessageDescriptor& message, MessageData& data)
{
    if ((GetDisallowedOperationFlags() & kDisallowSendMessage) != 0)
        ReportSendMessageDisallowed();

    const MessageDispatchTable& table = GetMessageDispatchTable();
    const MessageClassBits handlers = table.GetMessageClassBits(message.messageID);
    if (handlers.classCount == 0)
        return;
    const InstanceID ownerID = owner.GetInstanceID();
    // Most components do not handle a given message: the test of one is a single branch.
    uint32_t count = components.size();
    for (uint32_t i = 0; i < count; ++i)
    {
        const BasicComponentPair<ComponentType> pair = components.data()[i];
        const uint32_t classIndex = uint32_t(pair.typeIndex);
        // Indices outside the table (-1 for an empty pair) test class 0's bit and are masked off.
        const uint32_t known = uint32_t(classIndex < handlers.classCount);
        const uint32_t bit = handlers.firstBit + classIndex * known;
        if (((handlers.words[bit >> 5] >> (bit & 31)) & known) == 0 || pair.component == nullptr)
            continue;
        const uint32_t deletions = GetObjectDeletionCount();
        table.Invoke(classIndex, pair.component, message.messageID, data);
        // The callback may have destroyed the owner, and the list with it.
        if (ownerID == 0 || (GetObjectDeletionCount() != deletions && GetInstanceIdMap().Find(ownerID) == nullptr))
            return;
        count = components.size();
    }
}

// True when some component's class has the message's bit and handles it (for script-only messages,
// the script's answer); components are asked in list order.
template <class ComponentType>
bool ComponentsWillHandleMessage(const dynamic_array<BasicComponentPair<ComponentType>>& components,
                                 const MessageDescriptor& message)
{
    const MessageDispatchTable& table = GetMessageDispatchTable();
    for (const BasicComponentPair<ComponentType>& pair : components)
    {
        if (pair.component != nullptr && table.HasMessageBit(uint32_t(pair.typeIndex), message.messageID) &&
            table.HandlesMessage(pair.component, uint32_t(pair.typeIndex), message))
            return true;
    }
    return false;
}
