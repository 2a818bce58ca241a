#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Objects/GameObjects/Tests/ComponentRulesTestSupport.h"
#include "Runtime/Objects/Messages/BuiltinMessages.h"
#include "Runtime/Serialization/Transfer/ScriptNameHooks.h"
#include "Tests/Support/FakeManagedString.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace rulestest;
using Names = std::vector<std::string>;

namespace
{
class FakeCamera : public Behaviour
{
public:
    FakeCamera(MemoryLabel label, CreationMode mode) : Behaviour(label, mode) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
    void AddToUpdateLists() override {}
    void RemoveFromUpdateLists() override {}
};

void RegisterFakeCamera()
{
    TypeRegistration registration = MakeCoreClassRegistration(*FindCoreClassRow("Camera"));
    registration.fields.factory = DefaultObjectFactory<FakeCamera>;
    registration.fields.size = int32_t(sizeof(FakeCamera));
    ClassRegistry::RegisterType(registration);
}

// What a raise would hand the script.
struct RaisedException
{
    std::string kind;
    std::string message;
};

class RaisingBridge : public FakeScriptBridge
{
public:
    void RaiseArgumentException(const char* message) override { throw RaisedException{"ArgumentException", message}; }
    void RaiseVeltoException(const char* message) override { throw RaisedException{"VeltoException", message}; }
};

// The names of the game objects of the components, in order.
Names OwnersOf(const dynamic_array<Component*>& components)
{
    Names names;
    for (Component* component : components)
        names.push_back(component->GetGameObject().GetName());
    return names;
}

Names s_QuitReceivers;
void (*s_OnQuit)(GameObject&) = nullptr;

void OnApplicationQuit(Object* receiver, int32_t, MessageData&)
{
    GameObject& owner = static_cast<Component*>(receiver)->GetGameObject();
    s_QuitReceivers.push_back(owner.GetName());
    if (s_OnQuit != nullptr)
        s_OnQuit(owner);
}

class GameObjectQueriesTest : public ComponentRulesTest
{
protected:
    void SetUp() override
    {
        InstallCoreClassRegistration("Camera", &FakeCamera::s_Type, RegisterFakeCamera);
        ComponentRulesTest::SetUp();
        InitializeManagerTable();
        tags = Make<TagManager>();
        tags->Reset();
        SetManagerInTable(kTagManagerSlot, tags);
        s_QuitReceivers.clear();
        s_OnQuit = nullptr;
    }
    void TearDown() override
    {
        SetScriptNameHooks(ScriptNameHooks());
        ComponentRulesTest::TearDown();
        InstallCoreClassRegistration("Camera", nullptr, nullptr);
        FakeCamera::s_Type = TypeRecord{};
    }

    // A child object with a Transform under the parent, activated like one made by code.
    GameObject* MakeChild(const char* name, GameObject& parent)
    {
        GameObject* child = MakeObject(name);
        Parent(*child, parent);
        return child;
    }
    static Component* AddRenderer(GameObject& gameObject)
    {
        return gameObject.AddComponentUnchecked(Type("MeshRenderer"));
    }
    static FakeCamera* AddCamera(GameObject& gameObject, bool enabled)
    {
        auto* camera = static_cast<FakeCamera*>(gameObject.AddComponentUnchecked(FakeCamera::s_Type));
        camera->SetEnabled(enabled);
        return camera;
    }

    TagManager* tags = nullptr;
    RaisingBridge raising;
};

TEST_F(GameObjectQueriesTest, ComponentsInChildrenAreCollectedInPreOrderFromActiveObjects)
{
    const TypeRecord& renderer = Type("Renderer");
    GameObject* root = MakeObject("Root");
    GameObject* first = MakeChild("First", *root);
    GameObject* grandchild = MakeChild("Grandchild", *first);
    GameObject* second = MakeChild("Second", *root);
    for (GameObject* gameObject : {root, first, grandchild, second})
        AddRenderer(*gameObject);
    AddRenderer(*first);
    Add(*first, "BoxCollider");

    dynamic_array<Component*> found(kLabelTempAlloc);
    root->GetComponentsInChildren(false, renderer, found);
    EXPECT_EQ(OwnersOf(found), (Names{"Root", "First", "First", "Grandchild", "Second"}));

    // Results are appended; the subtree of an inactive object counts only with includeInactive.
    first->SetActive(false);
    root->GetComponentsInChildren(false, renderer, found);
    EXPECT_EQ(OwnersOf(found), (Names{"Root", "First", "First", "Grandchild", "Second", "Root", "Second"}));

    root->SetActive(false);
    ASSERT_TRUE(second->IsSelfActive());
    found.clear();
    root->GetComponentsInChildren(false, renderer, found);
    EXPECT_TRUE(found.empty());
    root->GetComponentsInChildren(true, renderer, found);
    EXPECT_EQ(OwnersOf(found), (Names{"Root", "First", "First", "Grandchild", "Second"}));

    found.clear();
    root->GetAllComponentsInChildren(renderer, found);
    EXPECT_EQ(found.size(), 5u);
    found.clear();
    root->GetComponentsInChildrenExactType(renderer, found);
    EXPECT_TRUE(found.empty());
    root->GetComponentsInChildrenExactType(Type("MeshRenderer"), found);
    EXPECT_EQ(found.size(), 5u);

    EXPECT_EQ(first->CountComponentsOfType(renderer), 2u);
    EXPECT_EQ(first->CountComponentsOfType(Component::s_Type), 4u);
}

TEST_F(GameObjectQueriesTest, ComponentInParentsIsLookedForOnTheObjectFirst)
{
    const TypeRecord& collider = Type("Collider");
    GameObject* root = MakeObject("Root");
    GameObject* arm = MakeChild("Arm", *root);
    GameObject* hand = MakeChild("Hand", *arm);
    Component* armCollider = Add(*arm, "BoxCollider");
    EXPECT_EQ(hand->FindComponentInParents(collider), armCollider);
    Component* handCollider = Add(*hand, "BoxCollider");
    EXPECT_EQ(hand->FindComponentInParents(collider), handCollider);
    EXPECT_EQ(root->FindComponentInParents(collider), nullptr);
    // The exact form does not take a derived class.
    EXPECT_EQ(hand->FindComponentInParentsExactType(collider), nullptr);
    EXPECT_EQ(hand->FindComponentInParentsExactType(Type("BoxCollider")), handCollider);
}

TEST_F(GameObjectQueriesTest, ScriptBehaviourIsFoundByItsScriptsClass)
{
    FakeClass* base = MakeClass("Enemy");
    FakeClass* derived = MakeClass("Boss", base);
    FakeClass* other = MakeClass("Door");
    Object* enemyScript = MakeScript(base);
    Object* doorScript = MakeScript(other);
    GameObject* gameObject = MakeObject("X");
    Component* collider = Add(*gameObject, "BoxCollider");
    auto* withoutObject = static_cast<FakeMonoBehaviour*>(gameObject->AddComponentUnchecked(FakeMonoBehaviour::s_Type));
    withoutObject->managedClass = derived;
    auto* boss = static_cast<FakeMonoBehaviour*>(gameObject->AddComponentUnchecked(FakeMonoBehaviour::s_Type));
    boss->managedClass = derived;
    int managedObject = 0;
    boss->GetManagedHandle().kind = kManagedHandleStrongCached;
    boss->GetManagedHandle().cachedObject = &managedObject;

    const TypeRecord& monoBehaviour = FakeMonoBehaviour::s_Type;
    EXPECT_EQ(gameObject->FindComponentByTypeOrScript(monoBehaviour, enemyScript), boss);
    EXPECT_EQ(gameObject->FindComponentByTypeOrScript(monoBehaviour, doorScript), nullptr);
    EXPECT_EQ(gameObject->FindComponentByTypeOrScript(monoBehaviour, nullptr), nullptr);
    // Any other class is found by class, the script ignored.
    EXPECT_EQ(gameObject->FindComponentByTypeOrScript(Type("Collider"), doorScript), collider);
    boss->GetManagedHandle().cachedObject = nullptr;
}

TEST_F(GameObjectQueriesTest, HierarchyObjectsLeaveOutHiddenObjectsAndSubtrees)
{
    constexpr uint32_t kHidden = 1;
    GameObject* root = MakeObject("Root");
    Component* hiddenCollider = Add(*root, "BoxCollider");
    hiddenCollider->SetHideFlags(kHidden);
    GameObject* kept = MakeChild("Kept", *root);
    GameObject* hiddenTransform = MakeChild("HiddenTransform", *root);
    MakeChild("UnderHiddenTransform", *hiddenTransform);
    hiddenTransform->GetTransform()->SetHideFlags(kHidden);
    GameObject* hiddenObject = MakeChild("HiddenObject", *root);
    hiddenObject->SetHideFlags(kHidden);

    dynamic_array<Object*> objects(kLabelTempAlloc);
    root->CollectHierarchyObjects(kHidden, objects);
    std::vector<Object*> expected = {root, root->GetTransform(), kept, kept->GetTransform()};
    EXPECT_EQ(std::vector<Object*>(objects.begin(), objects.end()), expected);
}

TEST_F(GameObjectQueriesTest, MainCameraIsTheFirstEnabledCameraOfAnActiveTaggedObject)
{
    EXPECT_EQ(FindMainCamera(), nullptr);
    GameObject* inactive = MakeObject("Inactive");
    AddCamera(*inactive, true);
    inactive->SetTag(kMainCameraTag);
    inactive->SetActive(false);
    EXPECT_EQ(FindMainCamera(), nullptr);

    GameObject* untagged = MakeObject("Untagged");
    AddCamera(*untagged, true);
    GameObject* disabled = MakeObject("Disabled");
    AddCamera(*disabled, false);
    disabled->SetTag(kMainCameraTag);
    GameObject* main = MakeObject("Main");
    FakeCamera* camera = AddCamera(*main, true);
    main->SetTag(kMainCameraTag);
    EXPECT_EQ(FindMainCamera(), camera);

    EXPECT_EQ(FindGameObjectWithTag(kMainCameraTag), disabled);
    EXPECT_EQ(FindGameObjectWithTag(6), nullptr);
}

TEST_F(GameObjectQueriesTest, ApplicationMessageReachesActiveObjectsPresentAtItsTurn)
{
    MessageDispatchTable& table = GetMessageDispatchTable();
    table.SetMessageCallback(gotest::RecordingComponent::s_Type, g_ApplicationQuitMessage, OnApplicationQuit, nullptr);
    table.BuildMessageBits();
    std::vector<GameObject*> receivers;
    for (const char* name : {"A", "B", "C"})
    {
        receivers.push_back(MakeObject(name));
        AddRecording(*receivers.back(), name);
    }
    GameObject* asleep = MakeObject("Asleep");
    AddRecording(*asleep, "Asleep");
    asleep->SetActive(false);

    MessageData none;
    SendMessageToAllActiveGameObjects(g_ApplicationQuitMessage, none);
    std::sort(s_QuitReceivers.begin(), s_QuitReceivers.end());
    EXPECT_EQ(s_QuitReceivers, (Names{"A", "B", "C"}));

    // The first receiver, whichever it is, destroys the others and makes a new receiver.
    s_QuitReceivers.clear();
    static std::vector<GameObject*>* s_Receivers;
    s_Receivers = &receivers;
    s_OnQuit = [](GameObject& receiver)
    {
        s_OnQuit = nullptr;
        for (GameObject* other : *s_Receivers)
        {
            if (other != &receiver)
                DestroyObjectImmediate(other);
        }
        GameObject* late = MakeObject("Late");
        AddRecording(*late, "Late");
    };
    SendMessageToAllActiveGameObjects(g_ApplicationQuitMessage, none);
    ASSERT_EQ(s_QuitReceivers.size(), 1u);
    EXPECT_NE(s_QuitReceivers[0], "Late");
}

TEST_F(GameObjectQueriesTest, HierarchyPathsAndDisplayTexts)
{
    GameObject* root = MakeObject("Root");
    GameObject* arm = MakeChild("Arm", *root);
    GameObject* hand = MakeChild("Hand", *arm);
    Component* handCollider = Add(*hand, "BoxCollider");
    Object* material = Make<gotest::TestAsset>();
    GameObject* bare = MakeGameObject("Bare");

    struct Case
    {
        const Object* object;
        std::string path;
        std::string sceneText;
    };
    const Case cases[] = {
        {handCollider, "Root/Arm/Hand", "Scene hierarchy path \"Root/Arm/Hand\""},
        {root, "Root", "Scene hierarchy path \"Root\""},
        {material, "", ""},
        {bare, "", ""},
        {nullptr, "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetHierarchyPath(c.object).c_str(), c.path);
        EXPECT_EQ(GetSceneHierarchyPathText(c.object).c_str(), c.sceneText);
    }

    EXPECT_EQ(GetTransformOf(handCollider), hand->GetTransform());
    EXPECT_EQ(GetTransformOf(hand), hand->GetTransform());
    EXPECT_EQ(GetTransformOf(material), nullptr);
    EXPECT_EQ(GetTransformOf(nullptr), nullptr);

    GameObject* crate = MakeObject("Crate");
    Component* collider = Add(*crate, "BoxCollider");
    Component* player = crate->AddComponentUnchecked(FakeMonoBehaviour::s_Type);
    EXPECT_STREQ(ObjectToString(collider).c_str(), "Crate (VeltoEngine.BoxCollider)");
    EXPECT_STREQ(ObjectToString(nullptr).c_str(), "null");
    static Object* s_PlayerScript;
    s_PlayerScript = MakeScript(MakeClass("Player"), 0, "Player");
    ScriptNameHooks hooks;
    hooks.getBehaviourScript = [](Object&) { return int32_t(s_PlayerScript->GetInstanceID()); };
    hooks.getScriptFullClassName = [](Object& script)
    { return EngineString(&script == s_PlayerScript ? "Game.Player" : "?"); };
    SetScriptNameHooks(hooks);
    EXPECT_STREQ(ObjectToString(player).c_str(), "Crate (Game.Player)");
}

TEST_F(GameObjectQueriesTest, ScriptTagNamesBecomeTagNumbersOrRaise)
{
    struct Case
    {
        const char* name;
        int32_t tag;
        std::string raised;
    };
    const Case cases[] = {
        {nullptr, -1, "ArgumentException: Tag: tag name is null or empty."},
        {"", -1, "ArgumentException: Tag: tag name is null or empty."},
        {"Nope", -1, "VeltoException: Tag: Nope is not defined."},
        {"MainCamera", 5, ""},
        {"Player", 6, ""},
    };
    InterfaceSlot<IScriptBridge>::Set(&raising);
    for (const Case& c : cases)
    {
        FakeManagedString text(std::string(c.name != nullptr ? c.name : ""));
        const ManagedString* name = c.name != nullptr ? text.get() : nullptr;
        std::string raised;
        int32_t tag = -2;
        try
        {
            tag = TagFromNameOrRaise(name);
        }
        catch (const RaisedException& exception)
        {
            raised = exception.kind + ": " + exception.message;
        }
        EXPECT_EQ(raised, c.raised) << (c.name != nullptr ? c.name : "null");
        if (c.raised.empty())
        {
            EXPECT_EQ(tag, c.tag);
        }

        CoreLogCapture log;
        EXPECT_EQ(TagFromNameOrLog(name, tags), c.tag);
        Names logged = c.raised.empty() ? Names{} : Names{c.raised.substr(c.raised.find(": ") + 2)};
        EXPECT_EQ(TextsOf(log), logged);
    }

    // Without a script runtime nothing can be raised: the refusal is logged.
    InterfaceSlot<IScriptBridge>::Set(nullptr);
    FakeManagedString unknown(std::string("Nope"));
    CoreLogCapture log;
    EXPECT_EQ(TagFromNameOrRaise(unknown.get()), -1);
    EXPECT_EQ(TextsOf(log), (Names{"Tag: Nope is not defined."}));
}
} // namespace
