// The execution order table: per-type entries, script orders, the comparison the shutdown sorts by,
// and the awake queue reading the installed table.

#include "Runtime/Mono/ExecutionOrderTable.h"
#include "Runtime/Mono/ManagedMethodLookups.h"
#include "Runtime/Mono/Tests/Behaviours/ScriptServicesWorld.h"
#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Serialization/ObjectStore/AwakeQueue.h"

#include <gtest/gtest.h>
#include <vector>

using scriptworld::ScriptServices;

namespace
{
// The navigation module's agent as far as the awake queue sees it.
class StandInNavMeshAgent : public Behaviour
{
public:
    StandInNavMeshAgent(MemoryLabel label, CreationMode mode) : Behaviour(label, mode) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
    void AddToUpdateLists() override {}
    void RemoveFromUpdateLists() override {}
};

void RegisterAgent()
{
    ClassRegistry::RegisterType(MakeTypeRegistration(StandInNavMeshAgent::s_Type, &Behaviour::s_Type, "NavMeshAgent",
                                                     195, DefaultObjectFactory<StandInNavMeshAgent>,
                                                     sizeof(StandInNavMeshAgent)));
}

class ExecutionOrder : public ScriptServices
{
protected:
    void SetUp() override
    {
        SetModuleClassRegistration(&RegisterAgent);
        ScriptServices::SetUp();
        if (GetManagedAttributeManager() == nullptr)
        {
            CreateManagedAttributeManager();
            m_OwnsAttributes = true;
        }
        CreateExecutionOrderTable();
        table = GetExecutionOrderTable();
    }
    void TearDown() override
    {
        DestroyExecutionOrderTable();
        if (m_OwnsAttributes)
            DestroyManagedAttributeManager();
        ScriptServices::TearDown();
        SetModuleClassRegistration(nullptr);
    }
    static const TypeRecord& Type(const char* name) { return *FindTypeByName(name); }

    ExecutionOrderTable* table = nullptr;
    bool m_OwnsAttributes = false;
};
} // namespace

TEST_F(ExecutionOrder, EveryTypeStartsUnsetAndEntriesAreNotInherited)
{
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(InterfaceSlot<IExecutionOrderTable>::Get(), table);
    EXPECT_EQ(table->GetEntryCount(), GetRuntimeTypeCount());
    for (uint32_t index = 0; index < GetRuntimeTypeCount(); ++index)
    {
        const TypeRecord& type = *GetTypeByRuntimeTypeIndex(index);
        EXPECT_EQ(table->GetAwakeBucket(type), kNoAwakeBucketOverride) << type.name;
        EXPECT_EQ(table->GetTypeExecutionOrder(type), 0) << type.name;
    }
    table->SetTypeEntry(Type("Behaviour"), 3, 40);
    EXPECT_EQ(table->GetAwakeBucket(Type("Behaviour")), 3);
    EXPECT_EQ(table->GetTypeExecutionOrder(Type("Behaviour")), 40);
    EXPECT_EQ(table->GetAwakeBucket(StandInNavMeshAgent::s_Type), kNoAwakeBucketOverride);
    EXPECT_EQ(table->GetTypeExecutionOrder(StandInNavMeshAgent::s_Type), 0);

    DestroyExecutionOrderTable();
    EXPECT_EQ(GetExecutionOrderTable(), nullptr);
    EXPECT_EQ(InterfaceSlot<IExecutionOrderTable>::Get(), nullptr);
}

TEST_F(ExecutionOrder, ATypeBeyondTheTableAnswersTheUnsetEntryAndCannotBeSet)
{
    TypeRecord late{};
    late.name = "LateType";
    late.runtimeTypeIndex = GetRuntimeTypeCount() + 3;
    LogEntryRecorder log;
    table->SetTypeEntry(late, 2, 9);
    EXPECT_EQ(table->GetAwakeBucket(late), kNoAwakeBucketOverride);
    EXPECT_EQ(table->GetTypeExecutionOrder(late), 0);
    EXPECT_EQ(table->GetObjectExecutionOrder(0, late), 0);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].mode, kLogModeError);
}

TEST_F(ExecutionOrder, ScriptsAnswerTheirScriptsOrderAndOtherObjectsTheirTypes)
{
    GameObject* holder = MakeNode("holder");
    MonoBehaviour* early = AddService(*holder, "EarlyScript");
    MonoBehaviour* unordered = AddService(*holder, "UnorderedScript");
    // The MonoBehaviour entry does not reach scripts.
    table->SetTypeEntry(MonoBehaviour::s_Type, 15, 77);
    table->SetTypeEntry(GameObject::s_Type, 16, -5);
    const TypeRecord& behaviourType = MonoBehaviour::s_Type;
    EXPECT_EQ(table->GetObjectExecutionOrder(early->GetInstanceID(), behaviourType), -200);
    EXPECT_EQ(table->GetObjectExecutionOrder(unordered->GetInstanceID(), behaviourType), 0);
    // Id 0, a dead id and other objects answer the type given.
    EXPECT_EQ(table->GetObjectExecutionOrder(0, behaviourType), 77);
    EXPECT_EQ(table->GetObjectExecutionOrder(-999999, GameObject::s_Type), -5);
    EXPECT_EQ(table->GetObjectExecutionOrder(holder->GetInstanceID(), Type("Behaviour")), 0);
}

TEST_F(ExecutionOrder, TheComparisonOrdersByScriptOrderTypeEntryOrZero)
{
    GameObject* holder = MakeNode("holder");
    const InstanceID early = AddService(*holder, "EarlyScript")->GetInstanceID();
    const InstanceID late = AddService(*holder, "LateScript")->GetInstanceID();
    const InstanceID first = AddService(*holder, "UnorderedScript")->GetInstanceID();
    const InstanceID second = AddService(*holder, "UnorderedScript")->GetInstanceID();
    table->SetTypeEntry(GameObject::s_Type, 16, -5);
    const InstanceID gameObject = holder->GetInstanceID();
    const InstanceID dead = -999999;
    struct Case
    {
        InstanceID a;
        InstanceID b;
        bool less;
    } cases[] = {
        {early, late, true},   {late, early, false},       {first, second, false}, {second, first, false},
        {0, late, true},       {early, 0, true},           {0, dead, false},       {dead, 0, false},
        {gameObject, 0, true}, {gameObject, early, false}, {dead, first, false},
    };
    for (const Case& item : cases)
        EXPECT_EQ(CompareExecutionOrder(item.a, item.b), item.less) << item.a << " < " << item.b;
}

TEST_F(ExecutionOrder, TheAwakeQueueTakesBucketsAndOrdersFromTheInstalledTable)
{
    table->SetTypeEntry(StandInNavMeshAgent::s_Type, 15, -100);
    AwakeQueue queue(kLabelTempAlloc);
    EXPECT_EQ(queue.GetBucketOfType(StandInNavMeshAgent::s_Type), 15);

    // On an inactive game object nothing awakes; the bucket is left in the order it was run in.
    GameObject* holder = MakeNode("holder", nullptr, false);
    MonoBehaviour* late = AddService(*holder, "LateScript");
    MonoBehaviour* unordered = AddService(*holder, "UnorderedScript");
    MonoBehaviour* early = AddService(*holder, "EarlyScript");
    auto* agent = static_cast<StandInNavMeshAgent*>(
        Object::Produce(&StandInNavMeshAgent::s_Type, 0, kLabelBaseObject, kCreateDefault));
    holder->AddComponentInternal(agent);
    for (Object* object : std::vector<Object*>{late, agent, unordered, early})
        queue.Add(*object);
    queue.AwakeAll(0, false);
    ASSERT_EQ(queue.GetBucketSize(15), 4u);
    const std::vector<InstanceID> expected = {early->GetInstanceID(), agent->GetInstanceID(),
                                              unordered->GetInstanceID(), late->GetInstanceID()};
    std::vector<InstanceID> ordered;
    for (uint32_t i = 0; i < 4; ++i)
        ordered.push_back(queue.GetBucket(15)[i].instanceID);
    EXPECT_EQ(ordered, expected);
    EXPECT_EQ(Take(), "");
}
