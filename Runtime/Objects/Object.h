#pragma once

// The root of every engine class. Every object carries its instance id, a packed flag word (memory
// label, hide flags, persistent bit, cached runtime type index), the head of its event list and the
// handle to its managed wrapper. Objects are made by their class's factory (memory from
// MallocWithLabel, alignment 16), registered in the instance-id map from creation to destruction,
// and freed with the label kept in the flag word, never through a deleting destructor.
//
// The main thread creates, changes and deletes objects; loading threads produce, register and look
// up objects under the object lock. Lock order: object store, object lock, map lock.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/InstanceID.h"
#include "Runtime/Objects/ManagedObjectHandle.h"
#include "Runtime/Objects/TypeRecord.h"

#include <atomic>
#include <cstdint>
#include <new>

class InstanceIdMap;
class DirectWriter;
class DirectReader;
class ReferenceRemapper;
class TypeTreeBuilder;
class SwappingDirectReader;
class ConvertingReader;

class Object
{
public:
    // The label must fit the flag word's 11 bits.
    explicit Object(MemoryLabel label);
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Object's own record: the abstract root with persistent type id 0.
    static TypeRecord s_Type;

    InstanceID GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(InstanceID id) { m_InstanceID = id; }
    MemoryLabel GetMemoryLabel() const { return MemoryLabel(m_Bits & kLabelMask); }
    bool IsPersistent() const { return (m_Bits & kPersistentBit) != 0; }
    void SetIsPersistent(bool persistent) { m_Bits = persistent ? m_Bits | kPersistentBit : m_Bits & ~kPersistentBit; }
    uint32_t GetHideFlags() const { return (m_Bits >> kHideFlagsShift) & kHideFlagsMask; }
    // Set on what a single-mode scene load must not destroy (what the "DontDestroyOnLoad" scene reaches)
    // while it unloads the old scenes' objects; cleared again afterwards.
    bool IsMarkedToKeep() const { return (m_Bits & kKeepBit) != 0; }
    void SetMarkedToKeep(bool keep) { m_Bits = keep ? m_Bits | kKeepBit : m_Bits & ~kKeepBit; }
    // All ones (2047) until cached.
    uint32_t GetCachedTypeIndex() const { return m_Bits >> kTypeIndexShift; }
    // Stores the runtime type index of GetType in the flag word.
    void SetCachedTypeIndex();
    // The type test on the cached index: one subtraction and one comparison, no virtual call.
    bool IsDerivedFrom(const TypeRecord& type) const
    {
        return GetCachedTypeIndex() - type.runtimeTypeIndex < type.descendantCount;
    }

    ManagedObjectHandle& GetManagedHandle() { return m_ManagedHandle; }
    const ManagedObjectHandle& GetManagedHandle() const { return m_ManagedHandle; }

    // Events (see EventManager).
    void AddEvent(EventCallback callback, void* userData);
    void RemoveEvent(EventCallback callback, void* userData);
    bool HasEvent(EventCallback callback, void* userData) const;
    void InvokeEvent(int32_t kind);
    bool HasEventList() const { return m_EventList != nullptr; }

    // A new object of the type, or null for no type, no factory, an abstract class or a failed
    // factory (no id is used then). Without an id the next run-time id is taken; with one the object
    // takes it, and kCreateDeferRegistration leaves it out of the map.
    static Object* Produce(const TypeRecord* type, InstanceID id, MemoryLabel label, CreationMode mode);
    // For objects constructed directly: under the object lock, the next id, the cached type index and
    // registration.
    static void AllocateInstanceId(Object* object);

    // Appends every live object (or id) whose class derives from the type; with sort, the whole
    // array is then sorted by ascending instance id, so run-time objects come first.
    static void FindObjectsOfType(const TypeRecord& type, dynamic_array<Object*>& result, bool sort);
    static void FindInstanceIDsOfType(const TypeRecord& type, dynamic_array<InstanceID>& result, bool sort);

    // Called while the object is being unregistered: it has left the map, its id is still set.
    virtual void CleanupBeforeDelete() {}
    virtual void AwakeAfterLoad(int32_t mode) {}
    virtual void AwakeOnLoadingThread() {}
    virtual void CheckConsistency() {}
    virtual void Reset() {}
    virtual void ResetWithUserCallback() {}
    // True only for script behaviours, whose wrapper belongs to their script instance.
    virtual bool IsScriptBacked() const { return false; }
    virtual const TypeRecord* GetType() const { return &s_Type; }
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* name) {}
    virtual bool ClassFlagQuery() const { return false; }
    // Keeps the low 7 bits.
    virtual void SetHideFlags(uint32_t flags);
    virtual uint32_t GetRuntimeMemorySize() const { return 0; }
    // A wrapper takes a caching strong handle; null detaches a bound wrapper from this object.
    virtual void AttachManagedObject(void* managedObject);
    virtual bool HasInstanceSpecificLayout() const { return false; }

    // The serialization entry points, one per visitor; Object itself transfers nothing.
    virtual void WriteSerialized(DirectWriter& writer) {}
    virtual void ReadSerialized(DirectReader& reader) {}
    virtual void RemapReferences(ReferenceRemapper& remapper) {}
    virtual void BuildTypeTree(TypeTreeBuilder& builder) {}
    virtual void ReadSerializedSwapped(SwappingDirectReader& reader) {}
    virtual void ReadSerializedConverting(ConvertingReader& reader) {}

    // Holds the last slot of the interface; empty, and no class overrides it.
    virtual void Reserved() {}

private:
    static constexpr uint32_t kLabelMask = 0x7FF;
    static constexpr uint32_t kKeepBit = 1u << 12;
    static constexpr uint32_t kHideFlagsShift = 13;
    static constexpr uint32_t kHideFlagsMask = 0x7F;
    static constexpr uint32_t kPersistentBit = 1u << 20;
    static constexpr uint32_t kTypeIndexShift = 21;

    friend void UnregisterObject(Object* object);

    InstanceID m_InstanceID = 0;
    uint32_t m_Bits;
    EventEntry* m_EventList = nullptr;
    ManagedObjectHandle m_ManagedHandle;
};
static_assert(sizeof(Object) == 28, "vtable, id, flag word, event list and the 12-byte handle");

// The factory of a class T constructed from (label, mode): memory under the label, alignment 16.
template <typename T>
Object* DefaultObjectFactory(MemoryLabel label, CreationMode mode)
{
    void* memory = MallocWithLabel(sizeof(T), 16, label);
    if (memory == nullptr)
        return nullptr;
    return new (memory) T(label, mode);
}

// The run-time id counter: each call takes the next id (-12, -14, ...) and registers nothing.
InstanceID AllocateNextInstanceID();

// Registration. The plain form takes no object lock; a second object under a taken id is reported and
// the map keeps the first.
void RegisterObjectInMap(Object* object);
void RegisterObjectInMapLocked(Object* object);
// For objects produced with kCreateDeferRegistration: refreshes the cached type index first. The
// caller holds the object lock.
void RegisterDeferredObjectInMap(Object* object);
// Fires kWillDestroyEvent while the object is still in the map, frees its event list, erases it,
// runs CleanupBeforeDelete, clears the id and detaches the wrapper. The caller holds the object lock.
void UnregisterObject(Object* object);

namespace detail
{
extern std::atomic<uint32_t> g_ObjectDeletionCount;
}
// Bumped by every UnregisterObject: a caller that runs foreign code can tell cheaply whether any object
// went away meanwhile, and only then look its own objects up again.
inline uint32_t GetObjectDeletionCount()
{
    return detail::g_ObjectDeletionCount.load(std::memory_order_relaxed);
}

// Deletion; every form accepts null. DeleteObjectNow tells the store first that a persistent object
// is destroyed, before the object lock is taken.
void DeleteObjectNow(Object* object);
void DeleteObjectWithoutLock(Object* object);
void DeleteObjectIgnoringStore(Object* object);
void DeleteObjectByInstanceID(InstanceID id);
// Destructor and free only, for an object that is no longer registered.
void DestroyAndFreeObject(Object* object);

// Lookups.
Object* InstanceIDToObject(InstanceID id, bool threadSafe = false);
Object* InstanceIDToObjectLocked(InstanceID id, bool lock);
bool IsObjectAvailable(InstanceID id);
// 0 gives null; with load the store loads an object that is not in memory, otherwise only live
// objects are found.
Object* IdToObject(InstanceID id, bool load);
// The same when the object is a T (or derives from it); null otherwise.
template <typename T>
T* IdToObjectOfType(InstanceID id, bool load)
{
    Object* object = IdToObject(id, load);
    return object != nullptr && object->IsDerivedFrom(T::s_Type) ? static_cast<T*>(object) : nullptr;
}

// Appends the id of every live object derived from any of the types (a list ended by null), each
// object once, in map order.
void FindAllInstanceIDsOfTypes(dynamic_array<InstanceID>& result, const TypeRecord* first, ...);
// Sets to 0 every id that has a live object.
void ClearInstanceIDsOfLiveObjects(InstanceID* ids, uint32_t count);

// The object lock: recursive, serialises every change of the map.
void LockObjectMap();
void UnlockObjectMap();

class ObjectMapLock
{
public:
    ObjectMapLock() { LockObjectMap(); }
    ~ObjectMapLock() { UnlockObjectMap(); }
    ObjectMapLock(const ObjectMapLock&) = delete;
    ObjectMapLock& operator=(const ObjectMapLock&) = delete;
};

// Bit 1: immediate destruction and synchronous scene unloading are refused; bit 4: SendMessage is.
constexpr uint32_t kDisallowImmediateDestruction = 1;
constexpr uint32_t kDisallowSendMessage = 4;
namespace detail
{
extern uint32_t g_DisallowedOperationFlags;
}
// Read before every message send: inline.
inline uint32_t GetDisallowedOperationFlags()
{
    return detail::g_DisallowedOperationFlags;
}
// Returns the previous flags, for the caller to restore.
uint32_t SetDisallowedOperationFlags(uint32_t flags);

// The map's life: created with 131072 buckets and Object registered in the class registry (which must
// exist); freed at the end of the process.
void InitializeObjectMap();
void CleanupObjectMap();

namespace detail
{
extern InstanceIdMap* g_InstanceIdMap;
}
inline InstanceIdMap& GetInstanceIdMap()
{
    return *detail::g_InstanceIdMap;
}
