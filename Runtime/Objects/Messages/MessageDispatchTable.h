#pragma once

// Which classes handle which messages. Classes register native callbacks (and the script behaviour
// class its script handler) from their class-initialise hooks; BuildMessageBits then lets every class
// inherit what its ancestors handle and packs the answers into one bit table, class by message, so a
// send costs one bit test per receiver. Main thread only; sends are allowed once the bits are built.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Objects/Messages/MessageDescriptor.h"
#include "Runtime/Objects/Object.h"

#include <cstdint>

struct MessageData;

using MessageCallback = void (*)(Object* receiver, int32_t messageID, MessageData& data);
// Whether the receiving script really implements the message.
using ScriptHandlesMessageQuery = bool (*)(Object* receiver, int32_t messageID, MessageData& data);

struct ClassMessageTable
{
    // Indexed by message id; null = none. Both grow together, new entries null.
    dynamic_array<MessageCallback> callbacks{kLabelPermanent};
    dynamic_array<const TypeRecord*> parameterTypes{kLabelPermanent};
    MessageCallback scriptMessageHandler = nullptr;
    ScriptHandlesMessageQuery scriptHandlesMessage = nullptr;

    // The class's callback for the message, else its script handler. Callers test the bit first.
    void Invoke(Object* receiver, int32_t messageID, MessageData& data) const
    {
        if (uint32_t(messageID) < callbacks.size() && callbacks[messageID] != nullptr)
            callbacks[messageID](receiver, messageID, data);
        else
            scriptMessageHandler(receiver, messageID, data);
    }
    // Fills the entries this class leaves empty from an ancestor's table.
    void InheritFrom(const ClassMessageTable& ancestor);
    bool GrowTo(uint32_t count);
};

// The bits of one message over every class; an unknown message has none.
struct MessageClassBits
{
    const uint32_t* words;
    uint32_t firstBit;
    uint32_t classCount;

    bool Has(uint32_t classIndex) const
    {
        if (classIndex >= classCount)
            return false;
        uint32_t bit = firstBit + classIndex;
        return ((words[bit >> 5] >> (bit & 31)) & 1u) != 0;
    }
};

class MessageDispatchTable
{
public:
    MessageDispatchTable() = default;
    ~MessageDispatchTable();
    MessageDispatchTable(const MessageDispatchTable&) = delete;
    MessageDispatchTable& operator=(const MessageDispatchTable&) = delete;

    // After the classes are numbered: remembers the root class (Object) and the message list, and
    // assigns the message ids.
    void Initialize(const TypeRecord& rootType, MessageList& messages = GetMessageList());
    // A later registration for the same class and message replaces the earlier one. The parameter
    // type states what the callback expects; null = no expectation.
    void SetMessageCallback(const TypeRecord& type, const MessageDescriptor& message, MessageCallback callback,
                            const TypeRecord* parameterType);
    void SetScriptMessageHandler(const TypeRecord& type, MessageCallback handler, ScriptHandlesMessageQuery query);
    // Inheritance, then the bits. Registrations made later take effect only when this runs again.
    void BuildMessageBits();
    // Releases the bits and empties every class table (engine shut-down).
    void Cleanup();

    const MessageDescriptor* GetMessageDescriptor(int32_t messageID) const;
    // The class's own (or inherited) callback, else the script's answer for a message that goes to
    // scripts; false otherwise.
    bool HandlesMessage(Object* receiver, uint32_t classIndex, const MessageDescriptor& message) const;

    // The bit of (class, message); false for classes and messages outside the built table.
    bool HasMessageBit(uint32_t classIndex, int32_t messageID) const
    {
        if (classIndex >= m_ClassCount || uint32_t(messageID) >= m_MessageCount)
            return false;
        uint32_t bit = uint32_t(messageID) * m_ClassCount + classIndex;
        return ((m_Bits[bit >> 5] >> (bit & 31)) & 1u) != 0;
    }
    MessageClassBits GetMessageClassBits(int32_t messageID) const
    {
        if (uint32_t(messageID) >= m_MessageCount)
            return MessageClassBits{nullptr, 0, 0};
        return MessageClassBits{m_Bits.data(), uint32_t(messageID) * m_ClassCount, m_ClassCount};
    }
    void Invoke(uint32_t classIndex, Object* receiver, int32_t messageID, MessageData& data) const
    {
        m_ClassTables[classIndex].Invoke(receiver, messageID, data);
    }

    uint32_t GetClassCount() const { return m_ClassCount; }
    uint32_t GetMessageCount() const { return m_MessageCount; }

private:
    uint32_t RootClassCount() const;
    ClassMessageTable* TableFor(const TypeRecord& type);
    bool GrowClassTables(uint32_t count);
    void DestroyClassTables();

    const TypeRecord* m_RootType = nullptr;
    MessageList* m_Messages = nullptr;
    // Bit m * class count + c answers whether class c handles message m: one message's classes are
    // contiguous.
    dynamic_array<uint32_t> m_Bits{kLabelPermanent};
    ClassMessageTable* m_ClassTables = nullptr;
    uint32_t m_ClassTableCount = 0;
    uint32_t m_ClassCount = 0;
    uint32_t m_MessageCount = 0;
};

namespace detail
{
extern MessageDispatchTable g_MessageDispatchTable;
}
// The process-wide table.
inline MessageDispatchTable& GetMessageDispatchTable()
{
    return detail::g_MessageDispatchTable;
}

// Delivers the message to one object when its class handles it; nothing otherwise.
inline void SendMessageToObject(Object& receiver, const MessageDescriptor& message, MessageData& data)
{
    const MessageDispatchTable& table = GetMessageDispatchTable();
    uint32_t classIndex = receiver.GetCachedTypeIndex();
    if (table.HasMessageBit(classIndex, message.messageID))
        table.Invoke(classIndex, &receiver, message.messageID, data);
}
