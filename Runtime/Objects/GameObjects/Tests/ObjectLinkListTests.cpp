#include "Runtime/Objects/GameObjects/ObjectLinkList.h"
#include "Runtime/Objects/GameObjects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Messages/BuiltinMessages.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using gotest::RecordingComponent;
using Names = std::vector<std::string>;

namespace
{
// Every entry agrees with its counterpart: a node names the list and position, a peer list's entry
// names this list and position.
void ExpectConsistent(ObjectLinkList& list)
{
    for (uint32_t i = 0; i < list.GetCount(); ++i)
    {
        ObjectLinkCounterpart counterpart = list.GetCounterpart(i);
        if (list.GetEntry(i).index == -1)
        {
            ASSERT_NE(counterpart.node, nullptr);
            EXPECT_EQ(counterpart.node->GetList(), &list);
            EXPECT_EQ(counterpart.node->GetPosition(), int32_t(i));
        }
        else
        {
            ASSERT_NE(counterpart.entry, nullptr);
            EXPECT_EQ(counterpart.entry->peer, &list);
            EXPECT_EQ(counterpart.entry->index, int32_t(i));
        }
    }
}

Names s_Received;
void (*s_OnMotion)(RecordingComponent&) = nullptr;

void OnDidModifyMotion(Object* receiver, int32_t, MessageData&)
{
    auto& component = *static_cast<RecordingComponent*>(receiver);
    s_Received.push_back(component.tag);
    if (s_OnMotion != nullptr)
        s_OnMotion(component);
}

class ObjectLinkListTest : public gotest::GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        s_Received.clear();
        s_OnMotion = nullptr;
    }
};

TEST_F(ObjectLinkListTest, ClearingOneSideLeavesThePeersOtherLinksConsistent)
{
    ObjectLinkList a(nullptr), b(nullptr), c(nullptr);
    ObjectLinkList::AddLink(a, b);
    ObjectLinkList::AddLink(a, c);
    ASSERT_EQ(a.GetCount(), 2u);
    b.Clear();
    EXPECT_EQ(b.GetCount(), 0u);
    ASSERT_EQ(a.GetCount(), 1u);
    EXPECT_EQ(a.GetEntry(0).peer, &c);
    EXPECT_EQ(a.GetEntry(0).index, 0);
    EXPECT_EQ(c.GetEntry(0).peer, &a);
    EXPECT_EQ(c.GetEntry(0).index, 0);

    // Two links between the same lists, and a list linked with itself, stay consistent through clearing.
    ObjectLinkList::AddLink(a, c);
    ObjectLinkList::AddLink(c, c);
    ObjectLinkList::AddLink(b, c);
    for (ObjectLinkList* list : {&a, &b, &c})
        ExpectConsistent(*list);
    c.Clear();
    EXPECT_EQ(a.GetCount(), 0u);
    EXPECT_EQ(b.GetCount(), 0u);
}

TEST_F(ObjectLinkListTest, NodesMoveBetweenListsAndRemovalKeepsBackReferences)
{
    ObjectLinkList first(nullptr), second(nullptr), peer(nullptr);
    ObjectLinkNode n0(nullptr), n1(nullptr), n2(nullptr);
    first.AddNode(n0);
    ObjectLinkList::AddLink(first, peer);
    first.AddNode(n1);
    first.AddNode(n2);

    // n0 leaves for the second list: n2, the last entry, takes its place.
    second.AddNode(n0);
    EXPECT_EQ(n0.GetList(), &second);
    EXPECT_EQ(n0.GetPosition(), 0);
    EXPECT_EQ(first.GetCount(), 3u);
    EXPECT_EQ(n2.GetPosition(), 0);
    ExpectConsistent(first);
    ExpectConsistent(peer);

    // The link with peer moves when an entry before it goes.
    ObjectLinkList::Remove(n2);
    EXPECT_EQ(n2.GetList(), nullptr);
    EXPECT_EQ(n2.GetPosition(), -1);
    ExpectConsistent(first);
    ExpectConsistent(peer);

    // Unlinked: nothing.
    ObjectLinkList::Remove(n2);
    EXPECT_EQ(first.GetCount(), 2u);

    // RemoveEntryAt tells the moved entry's peer only: the link with peer is dropped one half at a time.
    ObjectLinkNode n3(nullptr);
    first.AddNode(n3);
    ASSERT_EQ(first.GetEntry(1).peer, &peer);
    first.RemoveEntryAt(1);
    EXPECT_EQ(first.GetEntry(1).peer, &n3);
    EXPECT_EQ(n3.GetPosition(), 1);
    ASSERT_EQ(peer.GetCount(), 1u);
    EXPECT_EQ(peer.GetEntry(0).index, 1);
    peer.RemoveEntryAt(0);
    EXPECT_EQ(peer.GetCount(), 0u);
    ExpectConsistent(first);
}

TEST_F(ObjectLinkListTest, DestroyingAListOrNodeDropsItsLinks)
{
    ObjectLinkList asset(nullptr);
    ObjectLinkNode kept(nullptr);
    asset.AddNode(kept);
    {
        ObjectLinkNode user(nullptr);
        asset.AddNode(user);
        auto other = std::make_unique<ObjectLinkList>(nullptr);
        ObjectLinkList::AddLink(asset, *other);
        EXPECT_EQ(asset.GetCount(), 3u);
        other.reset();
        EXPECT_EQ(asset.GetCount(), 2u);
    }
    EXPECT_EQ(asset.GetCount(), 1u);
    ExpectConsistent(asset);

    auto owner = std::make_unique<ObjectLinkList>(nullptr);
    owner->AddNode(kept);
    owner.reset();
    EXPECT_EQ(kept.GetList(), nullptr);
    EXPECT_EQ(kept.GetPosition(), -1);
}

TEST_F(ObjectLinkListTest, ReceiversMayDropTheirOwnLinkWhileTheListSendsItsMessage)
{
    MessageDispatchTable& table = GetMessageDispatchTable();
    table.SetMessageCallback(RecordingComponent::s_Type, g_DidModifyMotionMessage, OnDidModifyMotion, nullptr);
    table.BuildMessageBits();

    GameObject* gameObject = MakeGameObject("Users");
    ObjectLinkList asset(nullptr);
    std::vector<std::unique_ptr<ObjectLinkNode>> nodes;
    std::vector<std::unique_ptr<ObjectLinkList>> lists;
    static std::vector<ObjectLinkNode*> s_NodeOf;
    s_NodeOf.clear();
    for (const char* tag : {"n0", "l1", "n2", "n3", "l4"})
    {
        RecordingComponent* user = AddRecording(*gameObject, tag);
        if (tag[0] == 'n')
        {
            nodes.push_back(std::make_unique<ObjectLinkNode>(user));
            asset.AddNode(*nodes.back());
            s_NodeOf.push_back(nodes.back().get());
        }
        else
        {
            lists.push_back(std::make_unique<ObjectLinkList>(user));
            ObjectLinkList::AddLink(asset, *lists.back());
            s_NodeOf.push_back(nullptr);
        }
    }

    asset.SendMessageToLinked(g_DidModifyMotionMessage);
    EXPECT_EQ(s_Received, (Names{"l4", "n3", "n2", "l1", "n0"}));

    // n3 and n0 drop their links on receipt, one in the middle and the first entry.
    s_Received.clear();
    s_OnMotion = [](RecordingComponent& receiver)
    {
        if (receiver.tag == "n3")
            ObjectLinkList::Remove(*s_NodeOf[3]);
        if (receiver.tag == "n0")
            ObjectLinkList::Remove(*s_NodeOf[0]);
    };
    asset.SendMessageToLinked(g_DidModifyMotionMessage);
    EXPECT_EQ(s_Received, (Names{"l4", "n3", "n2", "l1", "n0"}));
    EXPECT_EQ(asset.GetCount(), 3u);
    ExpectConsistent(asset);

    s_Received.clear();
    s_OnMotion = nullptr;
    asset.SendMessageToLinked(g_DidModifyMotionMessage);
    std::sort(s_Received.begin(), s_Received.end());
    EXPECT_EQ(s_Received, (Names{"l1", "l4", "n2"}));
}
} // namespace
