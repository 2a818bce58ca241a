#pragma once

// The shared record of one script class: its class, classification, execution order, animation flags,
// message table and the managed serialization's per-class record. Counted: a new record holds 1 for
// the script manager's registry; every holder retains (and registers) it and releases it again. The
// classification and the message table are filled by the record's creator.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/MonoTypes.h"

#include <atomic>
#include <cstdint>

enum MonoScriptType : int32_t
{
    kScriptTypeMonoBehaviour = 0,
    kScriptTypeScriptableObject = 1,
    kScriptTypeNotInitialized = -1,
    kScriptTypeNotDerived = -2,
    kScriptTypeClassNotFound = -3,
    kScriptTypeAbstract = -4,
    kScriptTypeInterface = -5,
    kScriptTypeGeneric = -6,
    kScriptTypeMissing = -7,
};

struct MonoScriptCache
{
    std::atomic<int32_t> refCount{1};
    MonoClass* klass = nullptr;
    dynamic_array<ManagedMethodRef> methods{kLabelDynamicArray};
    int32_t scriptType = kScriptTypeNotInitialized;
    int32_t classKey = -1;
    bool isStateMachineBehaviour = false;
    bool hasSharedBetweenAnimatorsAttribute = false;
    int32_t executionOrder = 0;
    std::atomic<void*> serializationInfo{nullptr};

    int32_t GetRefCount() const { return refCount.load(std::memory_order_acquire); }
};

// The registry key of a class: the complement of its address as a signed integer (-1 for null).
inline int32_t ScriptCacheKeyForClass(MonoClass* klass)
{
    return ~int32_t(reinterpret_cast<uintptr_t>(klass));
}

// A record of the class with count 1 and nothing classified or built yet (label "ScriptManager").
MonoScriptCache* AllocateMonoScriptCache(MonoClass* klass, int32_t executionOrder);
// One more hold, entered in the script manager's registry (an entry of the class that exists stays).
void RetainMonoScriptCache(MonoScriptCache* cache);
// One hold less: the last hold destroys the record; when only the registry's hold is left the entry is
// erased and the record destroyed; a record that never made it into the registry is destroyed then too.
void ReleaseMonoScriptCache(MonoScriptCache* cache);
// Frees the record, its message table and (through the installed function) its serialization record.
void DestroyMonoScriptCache(MonoScriptCache* cache);

// The managed serialization's release of its per-class record, installed by that layer.
using ScriptSerializationInfoFree = void (*)(void* info);
void SetScriptSerializationInfoFree(ScriptSerializationInfoFree function);
