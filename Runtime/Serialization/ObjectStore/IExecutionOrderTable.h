#pragma once

// What the awake queue asks of the scripting layer's execution order table: a per-type awake bucket
// override and the execution order of an object. The scripting layer installs its table in
// InterfaceSlot<IExecutionOrderTable> at start-up; until then every type answers no override (16) and order 0.

#include "Runtime/Core/Registries/InterfaceSlot.h"

#include "Runtime/Objects/InstanceID.h"

#include <cstdint>

struct TypeRecord;

constexpr int32_t kNoAwakeBucketOverride = 16;

class IExecutionOrderTable
{
public:
    virtual ~IExecutionOrderTable() = default;
    virtual int32_t GetAwakeBucket(const TypeRecord& type) const = 0;
    // A script behaviour's script order; for any other object (or id 0) the type's default order.
    virtual int32_t GetObjectExecutionOrder(InstanceID id, const TypeRecord& type) = 0;
    virtual void SetTypeEntry(const TypeRecord& type, int32_t bucket, int32_t order) = 0;
};
