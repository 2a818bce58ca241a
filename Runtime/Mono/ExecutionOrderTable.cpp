#include "Runtime/Mono/ExecutionOrderTable.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/PPtr.h"

namespace
{
ExecutionOrderTable* g_ExecutionOrderTable = nullptr;

// The script order of a script behaviour, else the entry of the object's own type; null: 0.
int32_t OrderOfObject(const ExecutionOrderTable* table, const Object* object)
{
    if (object == nullptr)
        return 0;
    if (object->IsDerivedFrom(MonoBehaviour::s_Type))
        return static_cast<const MonoBehaviour*>(object)->GetExecutionOrder();
    const TypeRecord* type = GetTypeByRuntimeTypeIndex(object->GetCachedTypeIndex());
    return table != nullptr && type != nullptr ? table->GetTypeExecutionOrder(*type) : 0;
}
} // namespace

ExecutionOrderTable::ExecutionOrderTable(uint32_t typeCount) : m_Entries(kLabelBaseObject)
{
    m_Entries.resize(typeCount, ExecutionOrderEntry{});
}

const ExecutionOrderEntry& ExecutionOrderTable::EntryAt(uint32_t typeIndex) const
{
    static const ExecutionOrderEntry kUnset;
    return typeIndex < m_Entries.size() ? m_Entries[typeIndex] : kUnset;
}

int32_t ExecutionOrderTable::GetAwakeBucket(const TypeRecord& type) const
{
    return EntryAt(type.runtimeTypeIndex).awakeBucket;
}

int32_t ExecutionOrderTable::GetTypeExecutionOrder(const TypeRecord& type) const
{
    return EntryAt(type.runtimeTypeIndex).executionOrder;
}

int32_t ExecutionOrderTable::GetObjectExecutionOrder(InstanceID id, const TypeRecord& type)
{
    if (MonoBehaviour* behaviour = IdToObjectOfType<MonoBehaviour>(id, true))
        return behaviour->GetExecutionOrder();
    return GetTypeExecutionOrder(type);
}

void ExecutionOrderTable::SetTypeEntry(const TypeRecord& type, int32_t bucket, int32_t order)
{
    if (type.runtimeTypeIndex >= m_Entries.size())
    {
        EngineString text = FormatString("The execution order of %s cannot be set: the class registered after "
                                         "the execution order table was made.",
                                         type.name != nullptr ? type.name : "");
        LogMessage(text.c_str(), 0, "", 0, kLogModeError, 0);
        return;
    }
    m_Entries[type.runtimeTypeIndex] = {bucket, order};
}

void CreateExecutionOrderTable()
{
    DestroyExecutionOrderTable();
    g_ExecutionOrderTable = VELTO_NEW_ALIGNED(ExecutionOrderTable, kLabelBaseObject, 16)(GetRuntimeTypeCount());
    InterfaceSlot<IExecutionOrderTable>::Set(g_ExecutionOrderTable);
}

void DestroyExecutionOrderTable()
{
    if (g_ExecutionOrderTable == nullptr)
        return;
    if (InterfaceSlot<IExecutionOrderTable>::Get() == g_ExecutionOrderTable)
        InterfaceSlot<IExecutionOrderTable>::Set(nullptr);
    VELTO_DELETE(g_ExecutionOrderTable, kLabelBaseObject);
    g_ExecutionOrderTable = nullptr;
}

ExecutionOrderTable* GetExecutionOrderTable()
{
    return g_ExecutionOrderTable;
}

bool CompareExecutionOrder(InstanceID a, InstanceID b)
{
    auto orderOf = [](InstanceID id)
    { return id != 0 ? OrderOfObject(g_ExecutionOrderTable, InstanceIdToObjectWithLoad(id)) : 0; };
    return orderOf(a) < orderOf(b);
}
