#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Registration/ObjectSystem.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace objecttest;

namespace
{
// A component that records what it sees while it is being deleted.
class ObservedComponent : public TestComponent
{
public:
    ObservedComponent(MemoryLabel label, CreationMode mode) : TestComponent(label, mode) {}
    void CleanupBeforeDelete() override
    {
        cleanupId = GetInstanceID();
        foundAtCleanup = GetInstanceIdMap().Find(GetInstanceID());
        if (trace != nullptr)
            trace->push_back("cleanup");
    }
    static inline InstanceID cleanupId = 0;
    static inline Object* foundAtCleanup = nullptr;
    static inline std::vector<std::string>* trace = nullptr;
};

void OnDestroy(void* userData, Object* sender, int32_t kind)
{
    auto* trace = static_cast<std::vector<std::string>*>(userData);
    bool inMap = GetInstanceIdMap().Find(sender->GetInstanceID()) == sender;
    trace->push_back(std::string("event ") + std::to_string(kind) + (inMap ? " in map" : " not in map"));
}

// A store that counts what is asked of it.
class RecordingStore : public IObjectStore
{
public:
    Object* LoadObject(InstanceID) override
    {
        ++loads;
        return nullptr;
    }
    Object* InstanceIDToObjectThreadSafe(InstanceID id) override { return GetInstanceIdMap().Find(id); }
    Object* FindProducedObject(InstanceID id) override { return id == producedId ? produced : nullptr; }
    bool IsObjectAvailable(InstanceID id) override { return id == availableId; }
    void MakeObjectUnpersistent(InstanceID id, UnpersistKind kind) override
    {
        unpersistentCalls.push_back({id, int32_t(kind)});
        stillInMap = GetInstanceIdMap().Find(id) != nullptr;
        // Another thread can take the object lock only when this thread does not hold it.
        auto taken = std::make_shared<std::atomic<bool>>(false);
        std::thread other(
            [taken]
            {
                LockObjectMap();
                UnlockObjectMap();
                *taken = true;
            });
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!*taken && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        objectLockFree = *taken;
        if (objectLockFree)
            other.join();
        else
            other.detach();
    }
    void InstanceIDToFileReference(InstanceID, FileReference&) override {}
    void FileReferenceToInstanceID(const FileReference&, InstanceID&) override {}

    int loads = 0;
    std::vector<std::pair<InstanceID, int32_t>> unpersistentCalls;
    bool stillInMap = false;
    bool objectLockFree = false;
    InstanceID producedId = 0;
    Object* produced = nullptr;
    InstanceID availableId = 0;
};

class ObjectTest : public ObjectSystemTest
{
protected:
    void SetUp() override
    {
        ObjectSystemTest::SetUp();
        ClassRegistry::RegisterType(MakeTypeRegistration(s_ObservedType, &TestComponent::s_Type, "ObservedComponent",
                                                         300, ObservedFactory, sizeof(ObservedComponent)));
        ClassRegistry::BuildRuntimeTypeIndices();
    }
    static Object* ObservedFactory(MemoryLabel label, CreationMode mode)
    {
        return DefaultObjectFactory<ObservedComponent>(label, mode);
    }
    static inline TypeRecord s_ObservedType{};
};
} // namespace

TEST_F(ObjectTest, ProducedObjectsCarryTheirLabelClassAndId)
{
    Object* object = Object::Produce(&TestGameObject::s_Type, 0, kLabelResource, kCreateDefault);
    ASSERT_NE(object, nullptr);
    EXPECT_LT(object->GetInstanceID(), 0);
    EXPECT_EQ(object->GetInstanceID() % 2, 0);
    EXPECT_EQ(object->GetMemoryLabel(), kLabelResource);
    EXPECT_EQ(object->GetCachedTypeIndex(), TestGameObject::s_Type.runtimeTypeIndex);
    EXPECT_TRUE(object->IsDerivedFrom(TestExtension::s_Type));
    EXPECT_FALSE(object->IsDerivedFrom(TestComponent::s_Type));
    EXPECT_EQ(InstanceIDToObject(object->GetInstanceID()), object);
    EXPECT_FALSE(object->IsPersistent());

    object->SetHideFlags(0xFFFF);
    EXPECT_EQ(object->GetHideFlags(), 0x7Fu);
    object->SetIsPersistent(true);
    EXPECT_TRUE(object->IsPersistent());
    object->SetIsPersistent(false);
    EXPECT_EQ(object->GetMemoryLabel(), kLabelResource);
    EXPECT_EQ(object->GetCachedTypeIndex(), TestGameObject::s_Type.runtimeTypeIndex);

    // Nothing is produced without a type or a factory, and no id is used for it.
    InstanceID before = AllocateNextInstanceID();
    EXPECT_EQ(Object::Produce(nullptr, 0, kLabelBaseObject, kCreateDefault), nullptr);
    EXPECT_EQ(Object::Produce(&TestBehaviour::s_Type, 0, kLabelBaseObject, kCreateCallerHoldsLock), nullptr);
    EXPECT_EQ(AllocateNextInstanceID(), before - 2);
}

TEST_F(ObjectTest, TheReservedOperationLeavesTheObjectAsItWas)
{
    Object* object = Object::Produce(&TestGameObject::s_Type, 0, kLabelResource, kCreateDefault);
    ASSERT_NE(object, nullptr);
    object->SetHideFlags(0x15);
    object->SetIsPersistent(true);
    InstanceID id = object->GetInstanceID();

    object->Reserved();
    EXPECT_EQ(object->GetInstanceID(), id);
    EXPECT_EQ(object->GetMemoryLabel(), kLabelResource);
    EXPECT_EQ(object->GetHideFlags(), 0x15u);
    EXPECT_TRUE(object->IsPersistent());
    EXPECT_EQ(object->GetCachedTypeIndex(), TestGameObject::s_Type.runtimeTypeIndex);
    EXPECT_EQ(InstanceIDToObject(id), object);
    object->SetIsPersistent(false);
    DeleteObjectNow(object);
}

TEST_F(ObjectTest, GivenIdsAreRegisteredAccordingToTheMode)
{
    Object* deferred = ProduceComponent(kCreateDeferRegistration, 501);
    ASSERT_NE(deferred, nullptr);
    EXPECT_EQ(deferred->GetInstanceID(), 501);
    EXPECT_EQ(GetInstanceIdMap().Find(501), nullptr);
    {
        ObjectMapLock hold;
        RegisterDeferredObjectInMap(deferred);
    }
    EXPECT_EQ(InstanceIDToObject(501), deferred);

    Object* registered = ProduceComponent(kCreateDefault, 503);
    EXPECT_EQ(InstanceIDToObject(503), registered);
    LockObjectMap();
    Object* underLock = ProduceComponent(kCreateCallerHoldsLock, 505);
    Object* fresh = ProduceComponent(kCreateCallerHoldsLock);
    UnlockObjectMap();
    EXPECT_EQ(InstanceIDToObject(505), underLock);
    EXPECT_EQ(InstanceIDToObject(fresh->GetInstanceID()), fresh);

    // Without an id, deferred registration still registers.
    Object* noId = ProduceComponent(kCreateDeferRegistration);
    EXPECT_EQ(InstanceIDToObject(noId->GetInstanceID()), noId);
}

TEST_F(ObjectTest, DeletionFiresTheEventInTheMapThenCleansUpOutsideIt)
{
    std::vector<std::string> trace;
    ObservedComponent::trace = &trace;
    Object* object = Object::Produce(&s_ObservedType, 0, kLabelBaseObject, kCreateDefault);
    InstanceID id = object->GetInstanceID();
    object->AddEvent(OnDestroy, &trace);

    DeleteObjectNow(object);
    EXPECT_EQ(trace, (std::vector<std::string>{"event 2 in map", "cleanup"}));
    EXPECT_EQ(ObservedComponent::cleanupId, id);
    EXPECT_EQ(ObservedComponent::foundAtCleanup, nullptr);
    EXPECT_EQ(InstanceIDToObject(id), nullptr);
    EXPECT_FALSE(IsObjectAvailable(id));
    ObservedComponent::trace = nullptr;

    // Every delete form accepts null.
    DeleteObjectNow(nullptr);
    DeleteObjectWithoutLock(nullptr);
    DeleteObjectIgnoringStore(nullptr);
    DestroyAndFreeObject(nullptr);
}

TEST_F(ObjectTest, APersistentObjectIsMadeUnpersistentBeforeTheObjectLock)
{
    RecordingStore store;
    InterfaceSlot<IObjectStore>::Set(&store);
    Object* fileObject = ProduceComponent(kCreateDefault, 42);
    fileObject->SetIsPersistent(true);
    store.availableId = 42;
    EXPECT_TRUE(IsObjectAvailable(42));

    DeleteObjectNow(fileObject);
    ASSERT_EQ(store.unpersistentCalls.size(), 1u);
    EXPECT_EQ(store.unpersistentCalls[0], (std::pair<InstanceID, int32_t>(42, 1)));
    EXPECT_TRUE(store.stillInMap);
    EXPECT_TRUE(store.objectLockFree);
    store.availableId = 0;
    EXPECT_FALSE(IsObjectAvailable(42));
    EXPECT_EQ(InstanceIDToObject(42), nullptr);
    EXPECT_EQ(store.loads, 1); // a positive id that is not live asks the store

    // A run-time object does not involve the store; deleting by id tells it without destroying.
    DeleteObjectNow(ProduceComponent());
    EXPECT_EQ(store.unpersistentCalls.size(), 1u);
    Object* byId = ProduceComponent();
    InstanceID id = byId->GetInstanceID();
    DeleteObjectByInstanceID(id);
    EXPECT_EQ(store.unpersistentCalls.back(), (std::pair<InstanceID, int32_t>(id, 0)));
    EXPECT_EQ(InstanceIDToObject(id), nullptr);
    EXPECT_EQ(store.loads, 1); // negative ids are never loaded
}

TEST_F(ObjectTest, LockedLookupsFallBackToProducedObjects)
{
    RecordingStore store;
    InterfaceSlot<IObjectStore>::Set(&store);
    Object* pending = ProduceComponent(kCreateDeferRegistration, 77);
    store.producedId = 77;
    store.produced = pending;
    EXPECT_EQ(InstanceIDToObjectLocked(77, true), pending);
    EXPECT_EQ(InstanceIDToObjectLocked(77, false), nullptr);
    EXPECT_EQ(store.loads, 1);
    EXPECT_EQ(IdToObject(77, false), nullptr);
    EXPECT_EQ(store.loads, 1);
    EXPECT_EQ(IdToObject(0, true), nullptr);
    EXPECT_EQ(InstanceIDToObject(0), nullptr);
    EXPECT_EQ(InstanceIDToObject(-1), nullptr);
    EXPECT_EQ(InstanceIDToObject(-2), nullptr);
    EXPECT_EQ(store.loads, 1);
    DestroyAndFreeObject(pending);
}

TEST_F(ObjectTest, ADuplicateIdIsReportedAndOnlyItsOwnerErasesTheEntry)
{
    Object* first = Object::Produce(&TestGameObject::s_Type, 900, kLabelBaseObject, kCreateDefault);
    Object* second = nullptr;
    {
        CoreLogCapture capture;
        second = ProduceComponent(kCreateDefault, 900);
        EXPECT_TRUE(capture.Contains("Instance id 900 of an object of class TestComponent is already taken by an "
                                     "object of class TestGameObject"));
    }
    EXPECT_EQ(InstanceIDToObject(900), first);
    DeleteObjectNow(second);
    EXPECT_EQ(InstanceIDToObject(900), first);
    DeleteObjectNow(first);
    EXPECT_EQ(InstanceIDToObject(900), nullptr);
}

TEST_F(ObjectTest, TheMapHoldsHalfItsBucketsWithoutRebuildAndShrinksAfterMassErasure)
{
    InstanceIdMap& map = GetInstanceIdMap();
    EXPECT_EQ(map.GetBucketCount(), 131072u);
    // Stand-in entries: the map only stores the pointers.
    for (int i = 0; i < 65536; ++i)
    {
        ASSERT_EQ(map.Insert(1000 + i, reinterpret_cast<Object*>(uintptr_t(16 + i * 16))), nullptr);
    }
    EXPECT_EQ(map.GetBucketCount(), 131072u);
    EXPECT_EQ(map.GetSize(), 65536u);
    map.Insert(-100, nullptr);
    EXPECT_EQ(map.GetBucketCount(), 262144u);
    map.Erase(-100, nullptr);

    for (int i = 0; i < 65536; ++i)
        ASSERT_TRUE(map.Erase(1000 + i, reinterpret_cast<Object*>(uintptr_t(16 + i * 16))));
    EXPECT_EQ(map.GetBucketCount(), 262144u); // erasing alone does not rebuild
    Object* object = ProduceComponent();
    EXPECT_EQ(map.GetBucketCount(), 32u);
    EXPECT_EQ(InstanceIDToObject(object->GetInstanceID()), object);

    // Growth from the floor keeps the table at most half full.
    for (int i = 0; i < 16; ++i)
        map.Insert(5000 + i, object);
    EXPECT_EQ(map.GetBucketCount(), 64u);
    for (int i = 0; i < 16; ++i)
        map.Erase(5000 + i, object);
}

TEST_F(ObjectTest, EnumerationFindsDerivedObjectsAndSortsRunTimeObjectsFirst)
{
    Object* fileComponent = ProduceComponent(kCreateDefault, 10);
    Object* fileGameObject = Object::Produce(&TestGameObject::s_Type, 12, kLabelBaseObject, kCreateDefault);
    Object* runtimeComponent = ProduceComponent();
    Object* observed = Object::Produce(&s_ObservedType, 0, kLabelBaseObject, kCreateDefault);

    dynamic_array<Object*> all(kLabelTempAlloc);
    Object::FindObjectsOfType(Object::s_Type, all, true);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0], observed);
    EXPECT_EQ(all[1], runtimeComponent);
    EXPECT_EQ(all[2], fileComponent);
    EXPECT_EQ(all[3], fileGameObject);

    dynamic_array<InstanceID> components(kLabelTempAlloc);
    Object::FindInstanceIDsOfType(TestComponent::s_Type, components, true);
    EXPECT_EQ(std::vector<InstanceID>(components.begin(), components.end()),
              (std::vector<InstanceID>{observed->GetInstanceID(), runtimeComponent->GetInstanceID(), 10}));

    dynamic_array<InstanceID> either(kLabelTempAlloc);
    FindAllInstanceIDsOfTypes(either, &TestComponent::s_Type, &s_ObservedType, &TestGameObject::s_Type,
                              static_cast<const TypeRecord*>(nullptr));
    std::sort(either.begin(), either.end());
    EXPECT_EQ(either.size(), 4u); // the observed component counts once

    InstanceID ids[] = {10, 11, runtimeComponent->GetInstanceID(), -9998};
    ClearInstanceIDsOfLiveObjects(ids, 4);
    EXPECT_EQ(std::vector<InstanceID>(ids, ids + 4), (std::vector<InstanceID>{0, 11, 0, -9998}));
}

TEST_F(ObjectTest, UnregisteringDetachesTheManagedWrapper)
{
    struct Bridge : IScriptBridge
    {
        int32_t NewGCHandle(void* managed, bool pinned) override
        {
            lastPinned = pinned;
            return 7;
        }
        void FreeGCHandle(int32_t handle) override { freed.push_back(handle); }
        void* GetGCHandleTarget(int32_t) override { return nullptr; }
        void SetManagedObjectNativePointer(void* managed, Object* object) override
        {
            cleared.push_back(managed);
            EXPECT_EQ(object, nullptr);
        }
        bool lastPinned = false;
        std::vector<int32_t> freed;
        std::vector<void*> cleared;
    } bridge;
    InterfaceSlot<IScriptBridge>::Set(&bridge);

    int wrapper = 0;
    Object* object = ProduceComponent();
    object->AttachManagedObject(&wrapper);
    EXPECT_EQ(object->GetManagedHandle().gcHandle, 7);
    EXPECT_EQ(object->GetManagedHandle().kind, kManagedHandleStrongCached);
    EXPECT_TRUE(bridge.lastPinned);
    DeleteObjectNow(object);
    EXPECT_EQ(bridge.cleared, (std::vector<void*>{&wrapper}));
    EXPECT_EQ(bridge.freed, (std::vector<int32_t>{7}));
}

namespace
{
// Counts every call the handle code makes into the runtime.
struct CountingWrapperBridge : IScriptBridge
{
    int32_t NewGCHandle(void*, bool) override
    {
        ++calls;
        return 9;
    }
    void FreeGCHandle(int32_t) override { ++calls; }
    void* GetGCHandleTarget(int32_t) override
    {
        ++calls;
        return nullptr;
    }
    void SetManagedObjectNativePointer(void*, Object*) override { ++pointerWrites; }
    int calls = 0;
    int pointerWrites = 0;
};
} // namespace

TEST_F(ObjectTest, ReleasingAnEmptyHandleCallsNothingAndAttachingLeavesTheNativePointer)
{
    CountingWrapperBridge bridge;
    InterfaceSlot<IScriptBridge>::Set(&bridge);
    Object* object = ProduceComponent();
    object->AttachManagedObject(nullptr);
    EXPECT_EQ(bridge.calls + bridge.pointerWrites, 0) << "an object that never had a wrapper";

    int wrapper = 0;
    object->AttachManagedObject(&wrapper);
    EXPECT_EQ(bridge.pointerWrites, 0) << "binding stores the pointer itself, before attaching";
    EXPECT_EQ(object->GetManagedHandle().cachedObject, &wrapper);
    object->AttachManagedObject(nullptr);
    const ManagedObjectHandle& handle = object->GetManagedHandle();
    EXPECT_EQ(handle.gcHandle, -1);
    EXPECT_EQ(handle.kind, kManagedHandleStrong);
    EXPECT_EQ(handle.cachedObject, nullptr);
    EXPECT_EQ(bridge.pointerWrites, 1);
    const int callsAfterRelease = bridge.calls;
    object->AttachManagedObject(nullptr);
    DeleteObjectNow(object);
    EXPECT_EQ(bridge.calls, callsAfterRelease) << "a second release and the destruction call nothing";
    EXPECT_EQ(bridge.pointerWrites, 1);
}

TEST_F(ObjectTest, CleaningUpTheObjectSystemFreesItsTablesAndLeavesTheObjects)
{
    // Never initialised (or cleaned up already): nothing to free, nothing to crash on.
    CleanupObjectSystem();
    CleanupObjectSystem();
    EXPECT_EQ(detail::g_InstanceIdMap, nullptr);
    EXPECT_EQ(GetRuntimeTypeCount(), 0u);

    InitializeObjectSystem();
    RegisterTestClasses();
    ClassRegistry::BuildRuntimeTypeIndices();
    std::vector<Object*> objects;
    std::vector<InstanceID> ids;
    for (int i = 0; i < 3; ++i)
    {
        objects.push_back(ProduceComponent());
        ids.push_back(objects.back()->GetInstanceID());
    }
    CleanupObjectSystem();
    EXPECT_EQ(detail::g_InstanceIdMap, nullptr);
    EXPECT_EQ(GetRuntimeTypeCount(), 0u);
    for (size_t i = 0; i < objects.size(); ++i)
    {
        // Untouched: still carrying their ids, and freed here by hand.
        EXPECT_EQ(objects[i]->GetInstanceID(), ids[i]);
        DestroyAndFreeObject(objects[i]);
    }
    // The fixture's tear-down needs a system again.
    InitializeObjectSystem();
    RegisterTestClasses();
    ClassRegistry::BuildRuntimeTypeIndices();
}

TEST_F(ObjectTest, LookupsRaceSafelyWithALoadingThreadThatRegisters)
{
    std::vector<Object*> produced(4000, nullptr);
    std::atomic<bool> done{false};
    std::thread loader(
        [&]
        {
            for (int i = 0; i < 4000; ++i)
                produced[i] = ProduceComponent(kCreateDefault, 2 * (i + 1));
            done = true;
        });
    bool wrongObject = false;
    while (!done)
    {
        for (InstanceID id = 2; id <= 8000; id += 398)
        {
            Object* found = GetInstanceIdMap().Find(id);
            if (found != nullptr && found->GetInstanceID() != id)
                wrongObject = true;
        }
    }
    loader.join();
    EXPECT_FALSE(wrongObject);
    for (int i = 0; i < 4000; ++i)
        ASSERT_EQ(InstanceIDToObject(2 * (i + 1)), produced[i]);
}

TEST_F(ObjectTest, ObjectsWhoseLabelDoesNotFitEndTheProcess)
{
    EXPECT_DEATH(
        {
            SetCoreLogSink(ReportToStderr);
            TestComponent object(MemoryLabel(2048), kCreateDefault);
        },
        "Memory label 2048 does not fit an object's flag word");
}
