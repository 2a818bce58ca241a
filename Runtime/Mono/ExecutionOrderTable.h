#pragma once

// The script execution order of engine objects: lower numbers first. A script behaviour's order comes
// from its script class; every other object's from the entry of its engine type in one global table,
// which also carries the type's awake-queue bucket override. The table is sized once, for the types
// registered when it is created, and installed as the object store's execution-order seam. It is
// written on the main thread during start-up registration and only read afterwards.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Objects/InstanceID.h"
#include "Runtime/Serialization/ObjectStore/IExecutionOrderTable.h"

#include <cstdint>

struct TypeRecord;

struct ExecutionOrderEntry
{
    int32_t awakeBucket = kNoAwakeBucketOverride;
    int32_t executionOrder = 0;
};
static_assert(sizeof(ExecutionOrderEntry) == 8, "an entry is a bucket and an order");

class ExecutionOrderTable : public IExecutionOrderTable
{
public:
    // One entry per runtime type index, each {16, 0}.
    explicit ExecutionOrderTable(uint32_t typeCount);

    // A type beyond the table (registered after it was made) answers the unset entry.
    int32_t GetAwakeBucket(const TypeRecord& type) const override;
    int32_t GetTypeExecutionOrder(const TypeRecord& type) const;
    // A script behaviour's script order (the object is loaded when it must be); for any other object,
    // a missing one or id 0, the type's order.
    int32_t GetObjectExecutionOrder(InstanceID id, const TypeRecord& type) override;
    // Entries are not inherited: a derived type keeps its own. A type beyond the table is refused
    // with an error.
    void SetTypeEntry(const TypeRecord& type, int32_t bucket, int32_t order) override;
    uint32_t GetEntryCount() const { return m_Entries.size(); }

private:
    const ExecutionOrderEntry& EntryAt(uint32_t typeIndex) const;

    dynamic_array<ExecutionOrderEntry> m_Entries;
};

// Made after every engine class has its runtime type index and installed in the seam; a table made
// before is destroyed first. Destroying uninstalls it.
void CreateExecutionOrderTable();
void DestroyExecutionOrderTable();
ExecutionOrderTable* GetExecutionOrderTable();

// The order of an id: 0 for id 0 and for an id that names no live or loadable object, the script
// order of a script behaviour, else its own type's entry. True when a's order is below b's, so a
// stable sort keeps equal orders in their input order.
bool CompareExecutionOrder(InstanceID a, InstanceID b);
