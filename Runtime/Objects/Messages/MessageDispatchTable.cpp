#include "Runtime/Objects/Messages/MessageDispatchTable.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Objects/ClassRegistry.h"

#include <new>
#include <utility>

MessageDispatchTable detail::g_MessageDispatchTable;

bool ClassMessageTable::GrowTo(uint32_t count)
{
    if (callbacks.size() >= count)
        return true;
    return callbacks.resize(count, nullptr) && parameterTypes.resize(count, nullptr);
}

void ClassMessageTable::InheritFrom(const ClassMessageTable& ancestor)
{
    if (!GrowTo(ancestor.callbacks.size()))
        return;
    for (uint32_t id = 0; id < ancestor.callbacks.size(); ++id)
    {
        if (callbacks[id] == nullptr && ancestor.callbacks[id] != nullptr)
        {
            callbacks[id] = ancestor.callbacks[id];
            parameterTypes[id] = ancestor.parameterTypes[id];
        }
    }
    if (scriptMessageHandler == nullptr)
    {
        scriptMessageHandler = ancestor.scriptMessageHandler;
        scriptHandlesMessage = ancestor.scriptHandlesMessage;
    }
}

MessageDispatchTable::~MessageDispatchTable()
{
    DestroyClassTables();
}

void MessageDispatchTable::Initialize(const TypeRecord& rootType, MessageList& messages)
{
    m_RootType = &rootType;
    m_Messages = &messages;
    AssignMessageIds(messages);
}

uint32_t MessageDispatchTable::RootClassCount() const
{
    return m_RootType != nullptr ? m_RootType->runtimeTypeIndex + m_RootType->descendantCount : 0;
}

bool MessageDispatchTable::GrowClassTables(uint32_t count)
{
    if (count <= m_ClassTableCount)
        return true;
    void* memory = MallocWithLabel(sizeof(ClassMessageTable) * count, alignof(ClassMessageTable), kLabelPermanent);
    if (memory == nullptr)
        return false;
    ClassMessageTable* tables = static_cast<ClassMessageTable*>(memory);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (i < m_ClassTableCount)
            new (&tables[i]) ClassMessageTable(std::move(m_ClassTables[i]));
        else
            new (&tables[i]) ClassMessageTable();
    }
    DestroyClassTables();
    m_ClassTables = tables;
    m_ClassTableCount = count;
    return true;
}

void MessageDispatchTable::DestroyClassTables()
{
    for (uint32_t i = 0; i < m_ClassTableCount; ++i)
        m_ClassTables[i].~ClassMessageTable();
    FreeWithLabel(m_ClassTables, kLabelPermanent);
    m_ClassTables = nullptr;
    m_ClassTableCount = 0;
}

ClassMessageTable* MessageDispatchTable::TableFor(const TypeRecord& type)
{
    if (type.runtimeTypeIndex >= kMaxRuntimeTypes)
    {
        CoreLogReportFormat(kLogModeError, "", 0,
                            "Cannot register a message handler for the class %s before the classes are numbered.",
                            type.name);
        return nullptr;
    }
    uint32_t count = RootClassCount();
    if (!GrowClassTables(count > type.runtimeTypeIndex ? count : type.runtimeTypeIndex + 1))
        return nullptr;
    return &m_ClassTables[type.runtimeTypeIndex];
}

void MessageDispatchTable::SetMessageCallback(const TypeRecord& type, const MessageDescriptor& message,
                                              MessageCallback callback, const TypeRecord* parameterType)
{
    if (message.messageID < 0)
    {
        CoreLogReportFormat(kLogModeError, "", 0,
                            "Cannot register a handler of the message %s for the class %s before the message ids "
                            "are assigned.",
                            message.name, type.name);
        return;
    }
    ClassMessageTable* table = TableFor(type);
    if (table == nullptr || !table->GrowTo(uint32_t(message.messageID) + 1))
        return;
    table->callbacks[message.messageID] = callback;
    table->parameterTypes[message.messageID] = parameterType;
}

void MessageDispatchTable::SetScriptMessageHandler(const TypeRecord& type, MessageCallback handler,
                                                   ScriptHandlesMessageQuery query)
{
    ClassMessageTable* table = TableFor(type);
    if (table == nullptr)
        return;
    table->scriptMessageHandler = handler;
    table->scriptHandlesMessage = query;
}

void MessageDispatchTable::BuildMessageBits()
{
    uint32_t classCount = RootClassCount();
    uint32_t messageCount = m_Messages != nullptr ? m_Messages->size() : 0;
    if (!GrowClassTables(classCount))
        return;

    // Nearest ancestor first, and only empty entries are filled: a class's own registration wins over
    // its ancestors', and the nearest ancestor over farther ones.
    for (uint32_t c = 0; c < classCount; ++c)
    {
        const TypeRecord* type = GetTypeByRuntimeTypeIndex(c);
        if (type == nullptr)
            continue;
        for (const TypeRecord* ancestor = type->base; ancestor != nullptr; ancestor = ancestor->base)
        {
            if (ancestor->runtimeTypeIndex < m_ClassTableCount)
                m_ClassTables[c].InheritFrom(m_ClassTables[ancestor->runtimeTypeIndex]);
        }
    }

    uint64_t bitCount = uint64_t(classCount) * messageCount;
    m_ClassCount = 0;
    m_MessageCount = 0;
    if (!m_Bits.resize(uint32_t((bitCount + 31) / 32), 0u))
        return;
    for (uint32_t& word : m_Bits)
        word = 0;

    for (uint32_t m = 0; m < messageCount; ++m)
    {
        const MessageDescriptor& message = *(*m_Messages)[m];
        for (uint32_t c = 0; c < classCount; ++c)
        {
            const ClassMessageTable& table = m_ClassTables[c];
            bool ownCallback = m < table.callbacks.size() && table.callbacks[m] != nullptr;
            bool toScript = table.scriptMessageHandler != nullptr && (message.options & MessageOptionToScripts) != 0;
            if (!ownCallback && !toScript)
                continue;
            const TypeRecord* registered = m < table.parameterTypes.size() ? table.parameterTypes[m] : nullptr;
            if (registered != nullptr && registered != message.parameterType)
            {
                CoreLogReportFormat(kLogModeError, "", 0,
                                    "The message: %s in the class with type index: %d uses a parameter type that is "
                                    "different from the message's parameter type: %s != %s.",
                                    message.name, int(c), registered->name,
                                    message.parameterType != nullptr ? message.parameterType->name : "null");
                continue;
            }
            uint32_t bit = m * classCount + c;
            m_Bits[bit >> 5] |= 1u << (bit & 31);
        }
    }
    m_ClassCount = classCount;
    m_MessageCount = messageCount;
}

void MessageDispatchTable::Cleanup()
{
    m_Bits.clear();
    m_ClassCount = 0;
    m_MessageCount = 0;
    DestroyClassTables();
}

const MessageDescriptor* MessageDispatchTable::GetMessageDescriptor(int32_t messageID) const
{
    if (m_Messages == nullptr || uint32_t(messageID) >= m_Messages->size())
        return nullptr;
    return (*m_Messages)[messageID];
}

bool MessageDispatchTable::HandlesMessage(Object* receiver, uint32_t classIndex, const MessageDescriptor& message) const
{
    if (classIndex >= m_ClassTableCount || message.messageID < 0)
        return false;
    const ClassMessageTable& table = m_ClassTables[classIndex];
    uint32_t id = uint32_t(message.messageID);
    if (id < table.callbacks.size() && table.callbacks[id] != nullptr)
        return true;
    if (table.scriptMessageHandler != nullptr && (message.options & MessageOptionToScripts) != 0)
    {
        MessageData none;
        return table.scriptHandlesMessage != nullptr && table.scriptHandlesMessage(receiver, message.messageID, none);
    }
    return false;
}
