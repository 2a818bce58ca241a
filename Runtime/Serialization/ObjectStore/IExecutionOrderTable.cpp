#include "Runtime/Serialization/ObjectStore/IExecutionOrderTable.h"

namespace
{
IExecutionOrderTable* s_ExecutionOrderTable = nullptr;
} // namespace

IExecutionOrderTable* GetInstalledExecutionOrderTable()
{
    return s_ExecutionOrderTable;
}

void InstallExecutionOrderTable(IExecutionOrderTable* table)
{
    s_ExecutionOrderTable = table;
}
