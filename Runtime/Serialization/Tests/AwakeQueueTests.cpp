#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialization/ObjectStore/AwakeQueue.h"
#include "Runtime/Serialization/ObjectStore/IExecutionOrderTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
struct AwakeCall
{
    InstanceID id;
    int32_t mode;
    uint32_t disallowedFlags;
};
std::vector<AwakeCall> s_Awoken;
std::vector<InstanceID> s_Checked;

// An object of any registered class: the awake queue only looks at its record and id.
class StubObject : public Object
{
public:
    explicit StubObject(const TypeRecord* type) : Object(kLabelBaseObject), m_Type(type) {}
    const TypeRecord* GetType() const override { return m_Type; }
    void AwakeAfterLoad(int32_t mode) override
    {
        s_Awoken.push_back({GetInstanceID(), mode, GetDisallowedOperationFlags()});
        if (m_DestroyOnAwake != 0)
            DeleteObjectIgnoringStore(GetInstanceIdMap().Find(m_DestroyOnAwake));
    }
    void CheckConsistency() override { s_Checked.push_back(GetInstanceID()); }

    InstanceID m_DestroyOnAwake = 0;

private:
    const TypeRecord* m_Type;
};

// Module classes that the core table does not hold, registered as plain records.
TypeRecord s_TerrainData, s_Animator, s_Rigidbody, s_Rigidbody2D, s_Collider2D, s_CompositeCollider2D, s_BoxCollider2D,
    s_Canvas, s_NavMeshAgent;

void RegisterModuleStubs()
{
    auto add = [](TypeRecord& type, const char* base, const char* name, int32_t id)
    { ClassRegistry::RegisterType(MakeTypeRegistration(type, FindTypeByName(base), name, id, nullptr, 0)); };
    add(s_TerrainData, "NamedObject", "TerrainData", 156);
    add(s_Animator, "Behaviour", "Animator", 95);
    add(s_Rigidbody, "Component", "Rigidbody", 54);
    add(s_Rigidbody2D, "Component", "Rigidbody2D", 50);
    add(s_Collider2D, "Behaviour", "Collider2D", 53);
    add(s_CompositeCollider2D, "Collider2D", "CompositeCollider2D", 66);
    add(s_BoxCollider2D, "Collider2D", "BoxCollider2D", 61);
    add(s_Canvas, "Behaviour", "Canvas", 223);
    add(s_NavMeshAgent, "Behaviour", "NavMeshAgent", 195);
}

// Scripts answer their own order; every other object its type's default, as the scripting layer does.
class FakeExecutionOrderTable : public IExecutionOrderTable
{
public:
    int32_t GetAwakeBucket(const TypeRecord& type) const override
    {
        std::map<const TypeRecord*, std::pair<int32_t, int32_t>>::const_iterator found = types.find(&type);
        return found != types.end() ? found->second.first : kNoAwakeBucketOverride;
    }
    int32_t GetObjectExecutionOrder(InstanceID id, const TypeRecord& type) override
    {
        std::map<InstanceID, int32_t>::const_iterator script = scriptOrders.find(id);
        if (script != scriptOrders.end())
            return script->second;
        std::map<const TypeRecord*, std::pair<int32_t, int32_t>>::const_iterator found = types.find(&type);
        return found != types.end() ? found->second.second : 0;
    }
    void SetTypeEntry(const TypeRecord& type, int32_t bucket, int32_t order) override
    {
        types[&type] = {bucket, order};
    }

    std::map<const TypeRecord*, std::pair<int32_t, int32_t>> types;
    std::map<InstanceID, int32_t> scriptOrders;
};

class AwakeQueueTest : public testing::Test
{
protected:
    void SetUp() override
    {
        objecttest::StartObjectSystem();
        SetupObjectsLibrary();
        SetModuleClassRegistration(RegisterModuleStubs);
        RegisterAllCoreClasses();
        ClassRegistry::BuildRuntimeTypeIndices();
        s_Awoken.clear();
        s_Checked.clear();
    }
    void TearDown() override
    {
        InterfaceSlot<IExecutionOrderTable>::Set(nullptr);
        SetModuleClassRegistration(nullptr);
        objecttest::StopObjectSystem();
    }

    static const TypeRecord* Type(const char* name)
    {
        const TypeRecord* type = FindTypeByName(name);
        EXPECT_NE(type, nullptr) << name;
        return type;
    }
    // A stub of the class under the id; registered unless told otherwise.
    static StubObject* Make(const char* className, InstanceID id, bool registered = true)
    {
        void* memory = MallocWithLabel(sizeof(StubObject), 16, kLabelBaseObject);
        StubObject* object = new (memory) StubObject(Type(className));
        object->SetInstanceID(id);
        object->SetCachedTypeIndex();
        if (registered)
        {
            ObjectMapLock hold;
            RegisterDeferredObjectInMap(object);
        }
        return object;
    }
    static std::vector<InstanceID> AwokenIDs()
    {
        std::vector<InstanceID> ids;
        for (const AwakeCall& call : s_Awoken)
            ids.push_back(call.id);
        return ids;
    }
};

TEST_F(AwakeQueueTest, ClassesGoToTheirBuckets)
{
    FakeExecutionOrderTable table;
    table.SetTypeEntry(s_NavMeshAgent, 15, -100);
    InterfaceSlot<IExecutionOrderTable>::Set(&table);
    struct Case
    {
        const char* className;
        int32_t bucket;
    };
    const Case cases[] = {
        {"TimeManager", 0},
        {"GameObject", 1},
        {"Transform", 2},
        {"RectTransform", 2},
        {"RenderTexture", 3},
        {"CustomRenderTexture", 3},
        {"Shader", 4},
        {"Material", 5},
        {"ProceduralMaterial", 7},
        {"TerrainData", 6},
        {"Mesh", 7},
        {"TextAsset", 7},
        {"Canvas", 8},
        {"Rigidbody", 9},
        {"Rigidbody2D", 9},
        {"CompositeCollider2D", 10},
        {"BoxCollider2D", 11},
        {"Collider2D", 11},
        {"MeshRenderer", 12},
        {"Camera", 12},
        {"Animator", 13},
        {"SortingGroup", 14},
        {"MonoBehaviour", 15},
        {"NavMeshAgent", 15},
    };
    AwakeQueue queue(kLabelTempAlloc);
    for (const Case& c : cases)
        EXPECT_EQ(queue.GetBucketOfType(*Type(c.className)), c.bucket) << c.className;

    // Asked twice: the second answer comes from the queue's cache of classes.
    EXPECT_EQ(queue.GetBucketOfType(*Type("RectTransform")), 2);
    InterfaceSlot<IExecutionOrderTable>::Set(nullptr);
    EXPECT_EQ(AwakeQueue(kLabelTempAlloc).GetBucketOfType(s_NavMeshAgent), 12)
        << "without the override it is a plain component";

    StubObject* mesh = Make("Mesh", 10);
    StubObject* script = Make("MonoBehaviour", 12);
    queue.Add(*mesh);
    queue.Add(*script);
    EXPECT_EQ(queue.GetBucketSize(7), 1u);
    EXPECT_EQ(queue.GetBucketSize(15), 1u);
    EXPECT_TRUE(queue.Contains(*mesh));
    EXPECT_FALSE(queue.Contains(*Make("Mesh", 14)));
}

TEST_F(AwakeQueueTest, LoadPassSortsEachBucketByIdAndMutesGameObjects)
{
    AwakeQueue queue(kLabelTempAlloc);
    const std::pair<const char*, InstanceID> added[] = {
        {"MonoBehaviour", 20}, {"GameObject", 8}, {"Mesh", 30},          {"GameObject", 4},
        {"Transform", 6},      {"Mesh", 2},       {"MonoBehaviour", 10}, {"TimeManager", 40},
    };
    queue.Reserve(8);
    for (const auto& [className, id] : added)
        queue.Add(*Make(className, id));
    SetDisallowedOperationFlags(kDisallowImmediateDestruction);

    queue.AwakeAllLoaded();

    EXPECT_EQ(AwokenIDs(), (std::vector<InstanceID>{40, 4, 8, 6, 2, 30, 10, 20}));
    for (const AwakeCall& call : s_Awoken)
    {
        EXPECT_EQ(call.mode, kDidLoadFromDisk);
        bool gameObject = call.id == 4 || call.id == 8;
        EXPECT_EQ(call.disallowedFlags, gameObject ? kDisallowSendMessage : kDisallowImmediateDestruction) << call.id;
    }
    EXPECT_EQ(GetDisallowedOperationFlags(), kDisallowImmediateDestruction);
    SetDisallowedOperationFlags(0);
}

TEST_F(AwakeQueueTest, LargeBucketsSortLikeSmallOnes)
{
    // Above a few hundred entries the bucket is sorted by digits; negative ids (clones) come first.
    std::vector<InstanceID> ids;
    for (InstanceID i = 1; i <= 1500; ++i)
        ids.push_back(i % 3 == 0 ? -2 * i : 2 * i + (i % 7) * 4096 * 1024);
    std::mt19937 random(5);
    std::shuffle(ids.begin(), ids.end(), random);
    AwakeQueue queue(kLabelTempAlloc);
    std::vector<StubObject*> objects;
    for (InstanceID id : ids)
    {
        objects.push_back(Make("Mesh", id, false));
        queue.Add(*objects.back());
    }
    queue.SortByInstanceID(7);
    std::vector<InstanceID> sorted(ids);
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(queue.GetBucketSize(7), sorted.size());
    for (uint32_t i = 0; i < sorted.size(); ++i)
    {
        ASSERT_EQ(queue.GetBucket(7)[i].instanceID, sorted[i]) << i;
        ASSERT_EQ(queue.GetBucket(7)[i].object->GetInstanceID(), sorted[i]) << i;
    }
    for (StubObject* object : objects)
        DestroyAndFreeObject(object);
}

TEST_F(AwakeQueueTest, AwakeAllOrdersScriptsByExecutionOrderAndKeepsOtherBucketsAsAdded)
{
    FakeExecutionOrderTable table;
    table.SetTypeEntry(s_NavMeshAgent, 15, -100);
    InterfaceSlot<IExecutionOrderTable>::Set(&table);
    table.scriptOrders = {{2, 5}, {4, -10}, {6, 0}, {8, 0}, {10, -99}, {12, -101}};

    AwakeQueue queue(kLabelTempAlloc);
    for (InstanceID id : {2, 4, 6, 8, 10, 12})
        queue.Add(*Make("MonoBehaviour", id));
    queue.Add(*Make("NavMeshAgent", 14));
    for (InstanceID id : {30, 22, 26})
        queue.Add(*Make("Mesh", id));
    queue.Add(*Make("GameObject", 50));
    queue.Add(*Make("GameObject", 40));

    queue.AwakeAll(kInstantiateOrCreateFromCode, true);

    EXPECT_EQ(AwokenIDs(), (std::vector<InstanceID>{50, 40, 30, 22, 26, 12, 14, 10, 4, 8, 6, 2}));
    for (const AwakeCall& call : s_Awoken)
    {
        EXPECT_EQ(call.mode, kInstantiateOrCreateFromCode);
        EXPECT_EQ(call.disallowedFlags, 0u);
    }
    // Game objects and transforms are checked before anything awakes, the rest bucket by bucket.
    ASSERT_EQ(s_Checked.size(), 12u);
    EXPECT_EQ(s_Checked[0], 50);
    EXPECT_EQ(s_Checked[1], 40);
    EXPECT_EQ(s_Checked[2], 30);

    // In the load pass the agent is ordered with the scripts by id only.
    s_Awoken.clear();
    queue.AwakeAllLoaded();
    EXPECT_EQ(AwokenIDs(), (std::vector<InstanceID>{40, 50, 22, 26, 30, 2, 4, 6, 8, 10, 12, 14}));
}

TEST_F(AwakeQueueTest, SkipsIdZeroAndObjectsThatVanished)
{
    AwakeQueue queue(kLabelTempAlloc);
    StubObject* first = Make("Mesh", 2);
    StubObject* doomed = Make("Mesh", 4);
    StubObject* unnamed = Make("Mesh", 0, false);
    StubObject* gone = Make("Shader", 6);
    first->m_DestroyOnAwake = 4;
    queue.Add(*first);
    queue.Add(*doomed);
    queue.Add(*unnamed);
    queue.Add(*gone);
    DeleteObjectIgnoringStore(gone);

    queue.AwakeAllLoaded();

    EXPECT_EQ(AwokenIDs(), std::vector<InstanceID>{2});
    DestroyAndFreeObject(unnamed);
}

TEST_F(AwakeQueueTest, RegisterAllMakesDeferredObjectsFindableAtOnce)
{
    AwakeQueue queue(kLabelTempAlloc);
    StubObject* gameObject = Make("GameObject", 100, false);
    StubObject* transform = Make("Transform", 102, false);
    queue.Add(*transform);
    queue.Add(*gameObject);
    EXPECT_EQ(GetInstanceIdMap().Find(100), nullptr);
    EXPECT_EQ(GetInstanceIdMap().Find(102), nullptr);

    queue.RegisterAll();

    EXPECT_EQ(GetInstanceIdMap().Find(100), gameObject);
    EXPECT_EQ(GetInstanceIdMap().Find(102), transform);
    dynamic_array<InstanceID> ids(kLabelTempAlloc);
    ids.push_back(7);
    queue.ExtractInstanceIDs(ids);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[1], 100);
    EXPECT_EQ(ids[2], 102);

    queue.ClearBucket(kGameObjectAwakeBucket);
    EXPECT_EQ(queue.GetBucketSize(kGameObjectAwakeBucket), 0u);
    queue.AwakeBucket(kTransformAwakeBucket, kDidLoadFromDisk);
    EXPECT_EQ(AwokenIDs(), std::vector<InstanceID>{102});
}
} // namespace
