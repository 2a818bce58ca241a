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
    // The class's parameterless constructor, found once for a usable class so that binding an instance
    // looks nothing up; null otherwise.
    MonoMethod* defaultConstructor = nullptr;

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
// Frees the record, its message table and (through the installed script-field transfer) its
// serialization record.
void DestroyMonoScriptCache(MonoScriptCache* cache);

class Object;
struct MessageDescriptor;
struct CorlibClasses;
class MonoManager;

// The message table's fixed slots, then one slot per engine message (kScriptMessageSlotCount + id).
constexpr int32_t kScriptMessageSlotCount = 29;
enum ScriptMessageSlot : int32_t
{
    kSlotUpdate = 0,
    kSlotLateUpdate = 1,
    kSlotFixedUpdate = 2,
    kSlotAwake = 3,
    kSlotInternalAwake = 4,
    kSlotStart = 5,
    kSlotMain = 6,
    kSlotRenderObject = 7,
    kSlotEnable = 8,
    kSlotDisable = 9,
    kSlotDisableInternal = 10,
    kSlotCoroutineStart = 11,
    kSlotCoroutineMain = 12,
    kSlotRenderImage = 13,
    kSlotDrawGizmos = 14,
    kSlotGUI = 15,
    kSlotValidate = 16,
    kSlotSerializeNetworkView = 17,
    kSlotNetworkInstantiate = 18,
    kSlotDestroy = 19,
    kSlotAudioFilterRead = 20,
    kSlotDidApplyAnimationProperties = 21,
    kFirstModuleMessageSlot = 22,
};

// Decides what a slot stores for a found method: the reference, or the null reference to refuse it.
using ScriptMessageValidator = ManagedMethodRef (*)(ManagedMethodRef found, MonoClass* scriptClass, Object* context);
// Start-up registration of slots 22 to 28 by other modules (a null validator takes the built-in rule).
void RegisterScriptMessageSlot(int32_t slot, ScriptMessageValidator validator, const char* messageName);
const char* GetScriptMessageSlotName(int32_t slot);

// The registered record of the class (a non-zero order replaces its order), else a new one: classified
// and, for a usable class, built, given its order and announced to the engine's list 9. The caller
// takes its hold with RetainMonoScriptCache.
MonoScriptCache* GetOrCreateMonoScriptCache(MonoClass* klass, Object* context, int32_t executionOrder);
// A new record without consulting the registry.
MonoScriptCache* CreateMonoScriptCache(MonoClass* klass, Object* context, int32_t executionOrder);
// Fills the message table of a usable class; script errors are logged once here.
void BuildMonoScriptCache(MonoScriptCache& cache, MonoClass* klass, Object* context);

// The checks of message methods; each logs why it refuses.
bool CheckMethodParameterTypes(ManagedMethodRef method, MonoClass* scriptClass, MonoClass* const* expected,
                               int32_t count, Object* context, MonoManager* manager);
bool CheckMethodParameterTypes1(ManagedMethodRef method, MonoClass* scriptClass, MonoClass* a, Object* context,
                                MonoManager* manager);
bool CheckMethodParameterTypes2(ManagedMethodRef method, MonoClass* scriptClass, MonoClass* a, MonoClass* b,
                                Object* context, MonoManager* manager);
bool CheckMethodParameterTypes3(ManagedMethodRef method, MonoClass* scriptClass, MonoClass* a, MonoClass* b,
                                MonoClass* c, Object* context, MonoManager* manager);
bool CheckMethodParameterTypes4(ManagedMethodRef method, MonoClass* scriptClass, MonoClass* a, MonoClass* b,
                                MonoClass* c, MonoClass* d, Object* context, MonoManager* manager);
bool CheckEngineMessageSignature(ManagedMethodRef method, const MessageDescriptor& message, Object* context,
                                 MonoManager* manager);
// The method returns the core library's IEnumerator.
bool IsCoroutineMethod(ManagedMethodRef method, const CorlibClasses& corlib);

// Called with the name of each instance method that carries the RPC attribute, when a record is made.
using RPCMethodCallback = void (*)(const char* methodName);
void SetRPCMethodCallback(RPCMethodCallback callback);
