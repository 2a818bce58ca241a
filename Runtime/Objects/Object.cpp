#include "Runtime/Objects/Object.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/IObjectStore.h"
#include "Runtime/Objects/IScriptBridge.h"
#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Objects/Internal/FatalError.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>

constinit TypeRecord Object::s_Type{};

namespace detail
{
InstanceIdMap* g_InstanceIdMap = nullptr;
}

namespace
{
Mutex s_ObjectLock;
// Decreased by 2 before each use: the first id is -12.
std::atomic<int32_t> s_InstanceIDCounter{-10};
uint32_t s_DisallowedOperationFlags = 0;

constexpr uint32_t kMaxLabel = 0x7FF;
constexpr uint32_t kTypeIndexBits = 0xFFE00000u;

void RegisterUnderLockHeld(Object* object, InstanceID id)
{
    object->SetInstanceID(id);
    object->SetCachedTypeIndex();
    RegisterObjectInMap(object);
}

void DestroyAndFree(Object* object)
{
    MemoryLabel label = object->GetMemoryLabel();
    object->~Object();
    FreeWithLabel(object, label);
}

void DeleteUnderObjectLock(Object* object)
{
    ObjectMapLock hold;
    UnregisterObject(object);
    DestroyAndFree(object);
}
} // namespace

Object::Object(MemoryLabel label) : m_Bits(kTypeIndexBits)
{
    // The object is freed with the label kept here: a label the word cannot hold would free it
    // under another label.
    if (uint32_t(label) > kMaxLabel)
        ObjectModelFatalError("Memory label %d does not fit an object's flag word.\n", int(label));
    m_Bits |= uint32_t(label);
}

void Object::SetCachedTypeIndex()
{
    uint32_t index = GetType()->runtimeTypeIndex;
    // Unnumbered classes keep the all-ones index, which no range holds.
    if (index > kMaxLabel)
        index = kMaxLabel;
    m_Bits = (m_Bits & ~kTypeIndexBits) | (index << kTypeIndexShift);
}

void Object::SetHideFlags(uint32_t flags)
{
    m_Bits = (m_Bits & ~(kHideFlagsMask << kHideFlagsShift)) | ((flags & kHideFlagsMask) << kHideFlagsShift);
}

void Object::AttachManagedObject(void* managedObject)
{
    if (managedObject != nullptr)
    {
        m_ManagedHandle.AcquireStrongCached(managedObject);
        return;
    }
    if (m_ManagedHandle.IsEmpty())
        return;
    void* wrapper = m_ManagedHandle.GetTarget();
    IScriptBridge* bridge = InterfaceSlot<IScriptBridge>::Get();
    if (wrapper != nullptr && bridge != nullptr)
        bridge->SetManagedObjectNativePointer(wrapper, nullptr);
    m_ManagedHandle.Release();
}

void Object::AddEvent(EventCallback callback, void* userData)
{
    m_EventList = GetEventManager().AddEvent(callback, userData, m_EventList);
}

void Object::RemoveEvent(EventCallback callback, void* userData)
{
    if (m_EventList != nullptr)
        m_EventList = GetEventManager().RemoveEvent(m_EventList, callback, userData);
}

bool Object::HasEvent(EventCallback callback, void* userData) const
{
    return m_EventList != nullptr && GetEventManager().HasEvent(m_EventList, callback, userData);
}

void Object::InvokeEvent(int32_t kind)
{
    if (m_EventList != nullptr)
        GetEventManager().InvokeEvent(m_EventList, this, kind);
}

InstanceID AllocateNextInstanceID()
{
    return s_InstanceIDCounter.fetch_sub(2) - 2;
}

Object* Object::Produce(const TypeRecord* type, InstanceID id, MemoryLabel label, CreationMode mode)
{
    if (type == nullptr || type->factory == nullptr)
        return nullptr;
    Object* object = type->factory(label, mode);
    if (object == nullptr)
        return nullptr;
    if (id != 0)
    {
        object->SetInstanceID(id);
        object->SetCachedTypeIndex();
        if (mode == kCreateDefault)
            RegisterObjectInMapLocked(object);
        else if (mode == kCreateCallerHoldsLock)
            RegisterObjectInMap(object);
        return object;
    }
    if (mode == kCreateCallerHoldsLock)
    {
        RegisterUnderLockHeld(object, AllocateNextInstanceID());
        return object;
    }
    ObjectMapLock hold;
    RegisterUnderLockHeld(object, AllocateNextInstanceID());
    return object;
}

void Object::AllocateInstanceId(Object* object)
{
    ObjectMapLock hold;
    RegisterUnderLockHeld(object, AllocateNextInstanceID());
}

void RegisterObjectInMap(Object* object)
{
    InstanceID id = object->GetInstanceID();
    if (id == 0 || InstanceIdMap::IsReservedKey(id))
    {
        CoreLogReportFormat(kLogModeError, "", 0, "Cannot register an object of class %s under the instance id %d.",
                            object->GetType()->name, int(id));
        return;
    }
    Object* existing = GetInstanceIdMap().Insert(id, object);
    if (existing != nullptr && existing != object)
        CoreLogReportFormat(kLogModeError, "", 0,
                            "Instance id %d of an object of class %s is already taken by an object of class %s; "
                            "the second object is not registered.",
                            int(id), object->GetType()->name, existing->GetType()->name);
}

void RegisterObjectInMapLocked(Object* object)
{
    ObjectMapLock hold;
    RegisterObjectInMap(object);
}

void RegisterDeferredObjectInMap(Object* object)
{
    object->SetCachedTypeIndex();
    RegisterObjectInMap(object);
}

void UnregisterObject(Object* object)
{
    if (object->m_EventList != nullptr)
    {
        EventManager& events = GetEventManager();
        events.InvokeEvent(object->m_EventList, object, kWillDestroyEvent);
        events.FreeEventList(object->m_EventList);
        object->m_EventList = nullptr;
    }
    // An object that lost a duplicate-id registration must not take the other object's entry away.
    GetInstanceIdMap().Erase(object->GetInstanceID(), object);
    object->CleanupBeforeDelete();
    object->SetInstanceID(0);
    if (!object->GetManagedHandle().IsEmpty())
        object->AttachManagedObject(nullptr);
}

void DeleteObjectNow(Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent())
    {
        if (IObjectStore* store = InterfaceSlot<IObjectStore>::Get())
            store->MakeObjectUnpersistent(object->GetInstanceID(), UnpersistKind::kDestroy);
    }
    DeleteUnderObjectLock(object);
}

void DeleteObjectWithoutLock(Object* object)
{
    if (object == nullptr)
        return;
    UnregisterObject(object);
    DestroyAndFree(object);
}

void DeleteObjectIgnoringStore(Object* object)
{
    if (object != nullptr)
        DeleteUnderObjectLock(object);
}

void DeleteObjectByInstanceID(InstanceID id)
{
    if (IObjectStore* store = InterfaceSlot<IObjectStore>::Get())
        store->MakeObjectUnpersistent(id, UnpersistKind::kForget);
    if (Object* object = GetInstanceIdMap().Find(id))
        DeleteUnderObjectLock(object);
}

void DestroyAndFreeObject(Object* object)
{
    if (object != nullptr)
        DestroyAndFree(object);
}

Object* InstanceIDToObject(InstanceID id, bool threadSafe)
{
    if (id == 0)
        return nullptr;
    if (threadSafe)
    {
        if (IObjectStore* store = InterfaceSlot<IObjectStore>::Get())
            return store->InstanceIDToObjectThreadSafe(id);
        ObjectMapLock hold;
        return GetInstanceIdMap().Find(id);
    }
    if (Object* object = GetInstanceIdMap().Find(id))
        return object;
    if (id < 0)
        return nullptr;
    IObjectStore* store = InterfaceSlot<IObjectStore>::Get();
    return store != nullptr ? store->LoadObject(id) : nullptr;
}

Object* InstanceIDToObjectLocked(InstanceID id, bool lock)
{
    if (!lock)
        return InstanceIDToObject(id, false);
    if (id == 0)
        return nullptr;
    {
        ObjectMapLock hold;
        if (Object* object = GetInstanceIdMap().Find(id))
            return object;
    }
    IObjectStore* store = InterfaceSlot<IObjectStore>::Get();
    if (store == nullptr)
        return nullptr;
    // The store hands objects over by taking its loading lock and then this one: asking it while
    // holding the object lock could deadlock against a hand-over on another thread.
    if (Object* produced = store->FindProducedObject(id))
        return produced;
    // A hand-over that completed meanwhile has registered the object.
    ObjectMapLock hold;
    return GetInstanceIdMap().Find(id);
}

bool IsObjectAvailable(InstanceID id)
{
    if (GetInstanceIdMap().Find(id) != nullptr)
        return true;
    IObjectStore* store = InterfaceSlot<IObjectStore>::Get();
    return store != nullptr && store->IsObjectAvailable(id);
}

Object* IdToObject(InstanceID id, bool load)
{
    if (id == 0)
        return nullptr;
    if (load)
        return InstanceIDToObject(id, false);
    return GetInstanceIdMap().Find(id);
}

namespace
{
template <typename Append>
void CollectDerived(const TypeRecord& type, Append&& append)
{
    uint32_t first = type.runtimeTypeIndex;
    uint32_t count = type.descendantCount;
    GetInstanceIdMap().ForEach(
        [&](InstanceID id, Object* object)
        {
            if (object != nullptr && object->GetCachedTypeIndex() - first < count)
                append(id, object);
        });
}
} // namespace

void Object::FindObjectsOfType(const TypeRecord& type, dynamic_array<Object*>& result, bool sort)
{
    CollectDerived(type, [&](InstanceID, Object* object) { result.push_back(object); });
    if (sort)
        std::sort(result.begin(), result.end(),
                  [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
}

void Object::FindInstanceIDsOfType(const TypeRecord& type, dynamic_array<InstanceID>& result, bool sort)
{
    CollectDerived(type, [&](InstanceID id, Object*) { result.push_back(id); });
    if (sort)
        std::sort(result.begin(), result.end());
}

void FindAllInstanceIDsOfTypes(dynamic_array<InstanceID>& result, const TypeRecord* first, ...)
{
    const TypeRecord* types[kMaxRuntimeTypes];
    uint32_t typeCount = 0;
    va_list args;
    va_start(args, first);
    for (const TypeRecord* type = first; type != nullptr && typeCount < kMaxRuntimeTypes;
         type = va_arg(args, const TypeRecord*))
        types[typeCount++] = type;
    va_end(args);

    GetInstanceIdMap().ForEach(
        [&](InstanceID id, Object* object)
        {
            if (object == nullptr)
                return;
            for (uint32_t i = 0; i < typeCount; ++i)
            {
                if (object->IsDerivedFrom(*types[i]))
                {
                    result.push_back(id);
                    return;
                }
            }
        });
}

void ClearInstanceIDsOfLiveObjects(InstanceID* ids, uint32_t count)
{
    InstanceIdMap& map = GetInstanceIdMap();
    for (uint32_t i = 0; i < count; ++i)
    {
        if (map.Contains(ids[i]))
            ids[i] = 0;
    }
}

void LockObjectMap()
{
    s_ObjectLock.Lock();
}

void UnlockObjectMap()
{
    s_ObjectLock.Unlock();
}

uint32_t GetDisallowedOperationFlags()
{
    return s_DisallowedOperationFlags;
}

uint32_t SetDisallowedOperationFlags(uint32_t flags)
{
    uint32_t previous = s_DisallowedOperationFlags;
    s_DisallowedOperationFlags = flags;
    return previous;
}

void InitializeObjectMap()
{
    detail::g_InstanceIdMap = VELTO_NEW(InstanceIdMap, kLabelBaseObject)();
    if (detail::g_InstanceIdMap == nullptr)
        ObjectModelFatalError("Out of memory creating the instance-id map.\n");

    // The abstract root: no base and no factory.
    TypeRegistration registration =
        MakeTypeRegistration(Object::s_Type, nullptr, "Object", 0, nullptr, int32_t(sizeof(Object)), true);
    ClassRegistry::RegisterType(registration);
}

void CleanupObjectMap()
{
    VELTO_DELETE(detail::g_InstanceIdMap, kLabelBaseObject);
    detail::g_InstanceIdMap = nullptr;
}
