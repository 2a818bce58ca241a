#include "Runtime/Objects/Messages/ComponentMessageDelivery.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Objects/Messages/MessageDispatchTable.h"

void SendMessageToComponents(const Object& owner, const dynamic_array<ComponentPair>& components,
                             const MessageDescriptor& message, MessageData& data)
{
    if ((GetDisallowedOperationFlags() & kDisallowSendMessage) != 0)
        CoreLogReport("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate", kLogModeWarning);

    const MessageDispatchTable& table = GetMessageDispatchTable();
    const MessageClassBits handlers = table.GetMessageClassBits(message.messageID);
    const InstanceID ownerID = owner.GetInstanceID();
    for (uint32_t i = 0; i < components.size(); ++i)
    {
        ComponentPair pair = components[i];
        if (!handlers.Has(uint32_t(pair.typeIndex)))
            continue;
        table.Invoke(uint32_t(pair.typeIndex), pair.component, message.messageID, data);
        // The callback may have destroyed the owner, and the list with it.
        if (ownerID == 0 || GetInstanceIdMap().Find(ownerID) == nullptr)
            return;
    }
}

bool ComponentsWillHandleMessage(const dynamic_array<ComponentPair>& components, const MessageDescriptor& message)
{
    const MessageDispatchTable& table = GetMessageDispatchTable();
    for (const ComponentPair& pair : components)
    {
        if (table.HasMessageBit(uint32_t(pair.typeIndex), message.messageID) &&
            table.HandlesMessage(pair.component, uint32_t(pair.typeIndex), message))
            return true;
    }
    return false;
}
