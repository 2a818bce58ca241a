#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Serialization/ObjectStore/HierarchyReferences.h"
#include "Runtime/Serialization/Tests/ObjectSerializationTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace
{
// Stand-ins for the game object, component and transform, with their hierarchy fields.
class WalkGameObject : public Object
{
public:
    WalkGameObject(MemoryLabel label, CreationMode) : Object(label) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }

    dynamic_array<PPtr<Object>> components{kLabelTempAlloc};
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(components, "m_Component", kTypeTreeMetaOwnerReference);
    }
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS
};

class WalkComponent : public Object
{
public:
    WalkComponent(MemoryLabel label, CreationMode) : Object(label) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }

    PPtr<Object> gameObject;
    PPtr<Object> unrelated;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(gameObject, "m_GameObject", kTypeTreeMetaOwnerReference);
        transfer.Transfer(unrelated, "m_Target");
    }
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS
};

class WalkTransform : public WalkComponent
{
public:
    using WalkComponent::WalkComponent;
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }

    dynamic_array<PPtr<Object>> children{kLabelTempAlloc};
    PPtr<Object> father;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        WalkComponent::Serialize(transfer);
        transfer.Transfer(children, "m_Children", kTypeTreeMetaOwnerReference);
        transfer.Transfer(father, "m_Father", kTypeTreeMetaBasic);
    }
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS
};

VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(WalkGameObject)
VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(WalkComponent)
VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(WalkTransform)

struct Node
{
    WalkGameObject* gameObject;
    WalkTransform* transform;
    WalkComponent* component;
};

// Supplies chosen objects "from disk": the first request produces and registers them.
class SupplyingStore : public IObjectStore
{
public:
    Object* LoadObject(InstanceID id) override
    {
        loads.push_back(id);
        auto found = onDisk.find(id);
        if (found == onDisk.end())
            return nullptr;
        WalkComponent* loaded =
            static_cast<WalkComponent*>(Object::Produce(&WalkComponent::s_Type, id, kLabelBaseObject, kCreateDefault));
        loaded->gameObject = PPtr<Object>::FromInstanceID(found->second);
        return loaded;
    }
    Object* InstanceIDToObjectThreadSafe(InstanceID id) override { return GetInstanceIdMap().Find(id); }
    Object* FindProducedObject(InstanceID) override { return nullptr; }
    bool IsObjectAvailable(InstanceID id) override { return onDisk.count(id) != 0; }
    void MakeObjectUnpersistent(InstanceID, UnpersistKind) override {}
    void InstanceIDToFileReference(InstanceID, FileReference&) override {}
    void FileReferenceToInstanceID(const FileReference&, InstanceID&) override {}

    // Component ID -> the game object it names.
    std::map<InstanceID, InstanceID> onDisk;
    std::vector<InstanceID> loads;
};

class HierarchyReferencesTest : public serialtest::SerializationObjectTest
{
protected:
    void SetUp() override
    {
        SerializationObjectTest::SetUp();
        Register<WalkGameObject>(WalkGameObject::s_Type, &Object::s_Type, "WalkGameObject", 720);
        Register<WalkComponent>(WalkComponent::s_Type, &Object::s_Type, "WalkComponent", 721);
        Register<WalkTransform>(WalkTransform::s_Type, &WalkComponent::s_Type, "WalkTransform", 722);
        ClassRegistry::BuildRuntimeTypeIndices();
    }

    // A game object with a transform and one more component, below parent when one is given.
    Node MakeNode(Node* parent)
    {
        Node node{Make<WalkGameObject>(), Make<WalkTransform>(), Make<WalkComponent>()};
        node.gameObject->components.push_back(PPtr<Object>(node.transform));
        node.gameObject->components.push_back(PPtr<Object>(node.component));
        node.transform->gameObject = PPtr<Object>(node.gameObject);
        node.component->gameObject = PPtr<Object>(node.gameObject);
        if (parent != nullptr)
        {
            node.transform->father = PPtr<Object>(parent->transform);
            parent->transform->children.push_back(PPtr<Object>(node.transform));
        }
        return node;
    }

    static std::vector<InstanceID> IDs(std::initializer_list<const Node*> nodes)
    {
        std::vector<InstanceID> ids;
        for (const Node* node : nodes)
            for (const Object* object :
                 {static_cast<const Object*>(node->gameObject), static_cast<const Object*>(node->transform),
                  static_cast<const Object*>(node->component)})
                ids.push_back(object->GetInstanceID());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    static std::vector<InstanceID> Sorted(const InstanceIDSet& set) { return {set.begin(), set.end()}; }
};
} // namespace

TEST_F(HierarchyReferencesTest, WalkTakesTheWholeSubtreeButNeverTheParent)
{
    Node parent = MakeNode(nullptr);
    Node root = MakeNode(&parent);
    Node child = MakeNode(&root);
    Node grandchild = MakeNode(&child);
    Node sibling = MakeNode(&root);
    // A plain reference out of the hierarchy is not followed.
    root.component->unrelated = PPtr<Object>(parent.gameObject);
    std::vector<InstanceID> subtree = IDs({&root, &child, &grandchild, &sibling});

    InstanceIDSet fromGameObject;
    CollectHierarchyReferences(root.gameObject, fromGameObject);
    EXPECT_EQ(Sorted(fromGameObject), subtree);

    // From a component: its game object, then that game object's whole subtree.
    InstanceIDSet fromComponent;
    CollectHierarchyReferences(root.component, fromComponent);
    EXPECT_EQ(Sorted(fromComponent), subtree);

    dynamic_array<Object*> objects(kLabelTempAlloc);
    CollectHierarchyObjects(child.transform, objects);
    std::vector<InstanceID> listed;
    for (Object* object : objects)
        listed.push_back(object->GetInstanceID());
    EXPECT_EQ(listed, IDs({&child, &grandchild}));
}

TEST_F(HierarchyReferencesTest, ObjectsAlreadyInTheSetAndDanglingReferencesAddNothing)
{
    Node root = MakeNode(nullptr);
    Node child = MakeNode(&root);
    // Neither in memory nor supplied by any file.
    root.gameObject->components.push_back(PPtr<Object>::FromInstanceID(9998));
    root.transform->children.push_back(PPtr<Object>::FromInstanceID(-77));

    InstanceIDSet set;
    CollectHierarchyReferences(root.gameObject, set);
    EXPECT_EQ(Sorted(set), IDs({&root, &child}));
    // The child's walk meets only objects that are in the set already.
    CollectHierarchyReferences(child.gameObject, set);
    EXPECT_EQ(set.size(), 6u);

    InstanceIDSet none;
    CollectHierarchyReferences(nullptr, none);
    EXPECT_TRUE(none.empty());
}

TEST_F(HierarchyReferencesTest, DeepHierarchyDoesNotExhaustTheStack)
{
    // Deep enough that one stack frame chain per level would overflow the main thread's stack.
    constexpr int kDepth = 30000;
    std::vector<WalkTransform*> chain;
    WalkTransform* top = Make<WalkTransform>();
    chain.push_back(top);
    for (int i = 1; i < kDepth; ++i)
    {
        WalkTransform* next = Make<WalkTransform>();
        next->father = PPtr<Object>(chain.back());
        chain.back()->children.push_back(PPtr<Object>(next));
        chain.push_back(next);
    }
    InstanceIDSet set;
    CollectHierarchyReferences(top, set);
    EXPECT_EQ(set.size(), size_t(kDepth));
    EXPECT_EQ(set.count(chain.back()->GetInstanceID()), 1u);
}

TEST_F(HierarchyReferencesTest, ObjectsNotInMemoryAreLoadedOnTheWay)
{
    Node root = MakeNode(nullptr);
    SupplyingStore store;
    store.onDisk[1000] = root.gameObject->GetInstanceID();
    root.gameObject->components.push_back(PPtr<Object>::FromInstanceID(1000));
    root.gameObject->components.push_back(PPtr<Object>::FromInstanceID(1002)); // on no disk
    InterfaceSlot<IObjectStore>::Set(&store);

    InstanceIDSet set;
    CollectHierarchyReferences(root.gameObject, set);
    InterfaceSlot<IObjectStore>::Set(nullptr);

    std::vector<InstanceID> expected = IDs({&root});
    expected.push_back(1000);
    EXPECT_EQ(Sorted(set), expected);
    // Each missing object is asked for once; the loaded one's game object is already known.
    EXPECT_EQ(store.loads, (std::vector<InstanceID>{1000, 1002}));
}
