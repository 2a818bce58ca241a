#include "Runtime/Objects/GameObjects/Tests/BehaviourTestSupport.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"
#include "Runtime/Serialization/Transfer/ObjectMemoryStreams.h"
#include "Runtime/Serialization/Transfer/SerializeEntryPoints.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace behaviourtest;
using Names = std::vector<std::string>;

namespace
{
// ---- The enabled switch and the added flag ----

TEST_F(BehaviourTest, ABehaviourStartsEnabledAndJoinsItsListWhenAddedToAnActiveGameObject)
{
    ListBehaviour* behaviour = AddListBehaviour(*MakeGameObject("active", true), "b");

    EXPECT_TRUE(behaviour->HasEnabledState());
    EXPECT_TRUE(behaviour->GetEnabled());
    EXPECT_TRUE(behaviour->IsAddedToUpdateLists());
    EXPECT_EQ(behaviour->adds, 1);
    EXPECT_EQ(TickCalls(*GetUpdateBehaviourList()), (Names{"b"}));
}

TEST_F(BehaviourTest, EnablingOnAnInactiveGameObjectWaitsForItsActivation)
{
    GameObject* inactive = MakeGameObject("inactive");
    ListBehaviour* behaviour = AddListBehaviour(*inactive, "b");
    behaviour->SetEnabled(false);
    behaviour->SetEnabled(true);

    EXPECT_TRUE(behaviour->GetEnabled());
    EXPECT_FALSE(behaviour->IsAddedToUpdateLists());
    EXPECT_EQ(behaviour->adds, 0);
    EXPECT_TRUE(TickCalls(*GetUpdateBehaviourList()).empty());

    inactive->Activate();
    EXPECT_TRUE(behaviour->IsAddedToUpdateLists());
    EXPECT_EQ(behaviour->adds, 1);
    EXPECT_EQ(TickCalls(*GetUpdateBehaviourList()), (Names{"b"}));
}

TEST_F(BehaviourTest, DeactivatingTheGameObjectLeavesTheListsAndKeepsTheSwitch)
{
    GameObject* gameObject = MakeGameObject("active", true);
    ListBehaviour* first = AddListBehaviour(*gameObject, "first");
    ListBehaviour* disabled = AddListBehaviour(*gameObject, "disabled");
    disabled->SetEnabled(false);
    AddListBehaviour(*MakeGameObject("other", true), "other");

    gameObject->Deactivate(0);
    EXPECT_TRUE(first->GetEnabled());
    EXPECT_FALSE(first->IsAddedToUpdateLists());
    EXPECT_EQ(first->removes, 1);
    // Not added: nothing to do.
    EXPECT_EQ(disabled->removes, 1);
    EXPECT_EQ(TickCalls(*GetUpdateBehaviourList()), (Names{"other"}));

    // Activation puts it back, behind those that stayed.
    gameObject->Activate();
    EXPECT_EQ(TickCalls(*GetUpdateBehaviourList()), (Names{"other", "first"}));
    EXPECT_EQ(disabled->adds, 1);
}

TEST_F(BehaviourTest, DeactivateOnABehaviourNotAddedDoesNothing)
{
    ListBehaviour* behaviour = AddListBehaviour(*MakeGameObject("inactive"), "b");
    behaviour->Deactivate(0);
    behaviour->SetEnabled(false);
    behaviour->Deactivate(1);

    EXPECT_EQ(behaviour->removes, 0);
    EXPECT_FALSE(behaviour->GetEnabled());
}

TEST_F(BehaviourTest, SetEnabledWithTheCurrentValueDoesNothingEvenWithAStaleAddedFlag)
{
    // Added, then its game object turned inactive without a pass.
    GameObject* stillAdded = MakeGameObject("still added", true);
    ListBehaviour* added = AddListBehaviour(*stillAdded, "added");
    stillAdded->SetActiveFlagRecursively(false);
    stillAdded->ForgetActiveCache();
    // Never awakened on an active game object.
    GameObject* neverAwakened = MakeGameObject("never awakened", true);
    ListBehaviour* missing = Make<ListBehaviour>();
    missing->tag = "missing";
    missing->list = GetUpdateBehaviourList();
    neverAwakened->AttachComponentRaw(missing);

    added->SetEnabled(true);
    missing->SetEnabled(true);
    EXPECT_TRUE(added->IsAddedToUpdateLists());
    EXPECT_FALSE(missing->IsAddedToUpdateLists());
    EXPECT_EQ(added->adds + added->removes + missing->adds + missing->removes, 1);
    EXPECT_EQ(TickCalls(*GetUpdateBehaviourList()), (Names{"added"}));

    // A change re-evaluates.
    added->SetEnabled(false);
    EXPECT_EQ(added->removes, 1);
    missing->SetEnabled(false);
    missing->SetEnabled(true);
    EXPECT_EQ(missing->adds, 1);
}

TEST_F(BehaviourTest, AwakeWithoutAGameObjectOrWhenNothingChangedCallsNoListOperation)
{
    ListBehaviour* detached = Make<ListBehaviour>();
    detached->AwakeAfterLoad(0);
    EXPECT_FALSE(detached->IsAddedToUpdateLists());
    EXPECT_EQ(detached->adds, 0);

    ListBehaviour* added = AddListBehaviour(*MakeGameObject("active", true), "b");
    added->AwakeAfterLoad(8);
    EXPECT_EQ(added->adds, 1);
    EXPECT_EQ(added->removes, 0);
}

TEST_F(BehaviourTest, DeletingAnAddedBehaviourTakesItOutOfItsLists)
{
    GameObject* gameObject = MakeGameObject("active", true);
    ListBehaviour* doomed = AddListBehaviour(*gameObject, "doomed");
    AddListBehaviour(*gameObject, "kept");
    gameObject->RemoveComponentAtIndex(uint32_t(gameObject->GetComponentIndex(doomed)));
    DeleteObjectNow(doomed);

    EXPECT_EQ(GetUpdateBehaviourList()->CountLinkedNodes(), 1u);
    EXPECT_EQ(TickCalls(*GetUpdateBehaviourList()), (Names{"kept"}));
}

// ---- The serialized form ----

using Bytes = std::vector<uint8_t>;

Bytes Write(Object& object)
{
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    EXPECT_TRUE(WriteObjectToMemory(object, buffer, 0));
    return Bytes(buffer.begin(), buffer.end());
}

dynamic_array<uint8_t> ToArray(const Bytes& bytes)
{
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    buffer.assign(bytes.data(), bytes.data() + bytes.size());
    return buffer;
}

void BuildTree(Object& object, TypeTree& tree)
{
    TypeTreeBuilder builder(tree, 0, &object, int32_t(object.GetType()->size));
    object.BuildTypeTree(builder);
}

bool ReadConverting(Object& object, const TypeTree& tree, const Bytes& bytes)
{
    dynamic_array<uint8_t> buffer = ToArray(bytes);
    MemoryBlockSource source(&buffer);
    ConvertingReader reader;
    reader.Init(tree.Root(), 0, buffer.size(), 0, object.GetMemoryLabel());
    reader.GetCache().Init(&source, 0, buffer.size());
    object.ReadSerializedConverting(reader);
    return !reader.HasError() && reader.GetFieldDepth() == 0;
}

TEST_F(BehaviourTest, TheTypeTreeDescribesEnabledAsOneAlignedByteAfterTheGameObject)
{
    ListBehaviour* behaviour = Make<ListBehaviour>();
    TypeTree tree;
    BuildTree(*behaviour, tree);

    TypeTreeIterator root = tree.Root();
    TypeTreeIterator owner = root.FirstChild();
    ASSERT_TRUE(owner);
    EXPECT_STREQ(owner.Name(), "m_GameObject");
    TypeTreeIterator enabled = owner.NextSibling();
    ASSERT_TRUE(enabled);
    EXPECT_STREQ(enabled.Name(), "m_Enabled");
    EXPECT_STREQ(enabled.TypeName(), "UInt8");
    EXPECT_EQ(enabled.GetNode().byteSize, 1);
    EXPECT_EQ(enabled.GetNode().metaFlag, 0x101u | kTypeTreeAlignBytes);
    EXPECT_FALSE(enabled.NextSibling());
}

TEST_F(BehaviourTest, TheStreamFormIsOneBytePaddedToFourAndReadsBackInEveryReader)
{
    ListBehaviour* written = Make<ListBehaviour>();
    written->SetEnabled(false);
    Bytes bytes = Write(*written);
    // m_GameObject (file id, path id), then the flag and three padding bytes.
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ((Bytes{bytes.begin() + 12, bytes.end()}), (Bytes{0, 0, 0, 0}));

    ListBehaviour* direct = Make<ListBehaviour>();
    dynamic_array<uint8_t> buffer = ToArray(bytes);
    ASSERT_TRUE(ReadObjectFromMemory(*direct, buffer, 0));
    EXPECT_FALSE(direct->GetEnabled());

    TypeTree tree;
    BuildTree(*written, tree);
    ListBehaviour* converted = Make<ListBehaviour>();
    ASSERT_TRUE(ReadConverting(*converted, tree, bytes));
    EXPECT_FALSE(converted->GetEnabled());

    written->SetEnabled(true);
    EXPECT_EQ(Write(*written)[12], 1);
}

TEST_F(BehaviourTest, DataWithoutEnabledLeavesTheSwitchAsItWas)
{
    // A component's form: m_GameObject alone.
    gotest::RecordingComponent* component = Make<gotest::RecordingComponent>();
    TypeTree tree;
    BuildTree(*component, tree);
    Bytes bytes = Write(*component);

    ListBehaviour* enabled = Make<ListBehaviour>();
    ASSERT_TRUE(ReadConverting(*enabled, tree, bytes));
    EXPECT_TRUE(enabled->GetEnabled());
    ListBehaviour* disabled = Make<ListBehaviour>();
    disabled->SetEnabled(false);
    ASSERT_TRUE(ReadConverting(*disabled, tree, bytes));
    EXPECT_FALSE(disabled->GetEnabled());
}

TEST_F(BehaviourTest, BehaviourRegistersAsTheAbstractRowWithItsListHooks)
{
    const TypeRecord* type = FindTypeByPersistentId(8);
    ASSERT_EQ(type, &Behaviour::s_Type);
    EXPECT_STREQ(type->name, "Behaviour");
    EXPECT_EQ(type->base, &Component::s_Type);
    EXPECT_TRUE(type->isAbstract);
    EXPECT_EQ(Object::Produce(type, 0, kLabelBaseObject, kCreateDefault), nullptr);
    EXPECT_EQ(&GetBehaviourTypeRecord(), &Behaviour::s_Type);
}
} // namespace
