// The load-time repair of game objects, run over the real Transform and RectTransform classes.

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/ObjectDestruction.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Tests/TransformTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using transformtest::ChangeRecorder;
using transformtest::TransformTest;

class Rigidbody : public Component
{
public:
    Rigidbody(MemoryLabel label, CreationMode mode) : Component(label, mode) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
    void AwakeAfterLoad(int32_t mode) override
    {
        if (onAwake)
            onAwake(*this);
    }
    static inline std::function<void(Rigidbody&)> onAwake;
};

void RegisterRigidbody()
{
    ClassRegistry::RegisterType(MakeTypeRegistration(Rigidbody::s_Type, &Component::s_Type, "Rigidbody", 54,
                                                     DefaultObjectFactory<Rigidbody>, sizeof(Rigidbody)));
}

template <typename T>
T* Make()
{
    T* object = static_cast<T*>(Object::Produce(&T::s_Type, 0, kLabelBaseObject, kCreateDefault));
    object->Reset();
    return object;
}

constexpr const char kMerged[] = "GameObject has multiple Transform components! Merged into single one.";
constexpr const char kPrefab[] =
    "Prefab has multiple Transform components! Removing them automatically would not be safe.";
constexpr const char kAdding[] = "Transform component could not be found on game object. Adding one!";

class GameObjectConsistencyTest : public TransformTest
{
protected:
    void SetUp() override
    {
        transformtest::SetExtraTestClasses(RegisterRigidbody);
        TransformTest::SetUp();
    }
    void TearDown() override
    {
        TransformTest::TearDown();
        transformtest::SetExtraTestClasses(nullptr);
    }

    static GameObject* MakeObject(const char* name)
    {
        GameObject* gameObject = Make<GameObject>();
        gameObject->SetName(name);
        return gameObject;
    }
    // Appends the pair as a reader leaves it: the component's owner is set, nothing else.
    static void Append(GameObject& gameObject, Component* component)
    {
        gameObject.GetComponentListInternal().push_back(ComponentPair::FromComponent(component));
        if (component != nullptr)
            component->SetGameObjectInternal(&gameObject);
    }
    // A transform of its own hierarchy at the local position, appended to the game object.
    template <typename T>
    static T* AppendTransform(GameObject& gameObject, const Vector3f& position)
    {
        T* transform = Make<T>();
        Append(gameObject, transform);
        transform->BuildHierarchy();
        transform->SetLocalPosition(position);
        return transform;
    }
    static std::vector<std::string> Classes(const GameObject& gameObject)
    {
        std::vector<std::string> names;
        for (const ComponentPair& pair : gameObject.GetComponentList())
            names.push_back(pair.component != nullptr ? pair.component->GetType()->name : "null");
        return names;
    }
    static std::vector<std::string> Texts(const CoreLogCapture& log)
    {
        std::vector<std::string> texts;
        for (const CapturedLogLine& line : log.Lines())
            texts.push_back(line.text);
        return texts;
    }
    static void ExpectPosition(TransformBase* t, const Vector3f& expected)
    {
        const Vector3f p = t->GetLocalPosition();
        EXPECT_EQ(p.x, expected.x);
        EXPECT_EQ(p.y, expected.y);
        EXPECT_EQ(p.z, expected.z);
    }
};

TEST_F(GameObjectConsistencyTest, RepeatedAndUnloadableEntriesAreRemoved)
{
    GameObject* x = MakeObject("X");
    Transform* t = AppendTransform<Transform>(*x, Vector3f(0, 0, 0));
    Append(*x, t);
    CoreLogCapture log;
    x->CheckConsistency();
    EXPECT_EQ(Texts(log), std::vector<std::string>{"Object GameObject (named 'X') has multiple entries of the same "
                                                   "Transform component. Removing it!"});
    EXPECT_EQ(Classes(*x), std::vector<std::string>{"Transform"});

    // Two absent components count as the same id 0: step one takes the later, step two the earlier.
    Append(*x, nullptr);
    Append(*x, nullptr);
    log.Clear();
    x->CheckConsistency();
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_NE(log.Lines()[0].text.find("has multiple entries of the same"), std::string::npos);
    EXPECT_EQ(log.Lines()[1].text, "Component could not be loaded when loading game object. Cleaning up!");
    EXPECT_EQ(Classes(*x), std::vector<std::string>{"Transform"});
}

TEST_F(GameObjectConsistencyTest, OwnerReferencesAreFixedOrTheComponentDropped)
{
    GameObject* x = MakeObject("X");
    GameObject* elsewhere = MakeObject("Elsewhere");
    AppendTransform<Transform>(*x, Vector3f(0, 0, 0));
    Rigidbody* orphan = Make<Rigidbody>();
    x->GetComponentListInternal().push_back(ComponentPair{0, orphan});
    Rigidbody* foreign = Make<Rigidbody>();
    Append(*x, foreign);
    foreign->SetGameObjectInternal(elsewhere);
    CoreLogCapture log;

    x->CheckConsistency();
    EXPECT_EQ(Texts(log), (std::vector<std::string>{"Component (Rigidbody) has a broken GameObject reference. Fixing!",
                                                    "Failed to load component (Rigidbody)! Removing it!"}));
    EXPECT_EQ(Classes(*x), (std::vector<std::string>{"Transform", "Rigidbody"}));
    EXPECT_EQ(orphan->GetGameObjectPtr(), x);
    EXPECT_EQ(x->GetComponentList()[1].typeIndex, int32_t(Rigidbody::s_Type.runtimeTypeIndex));
    EXPECT_EQ(foreign->GetGameObjectPtr(), elsewhere);
    EXPECT_EQ(foreign->GetHideFlags(), 61u);
}

TEST_F(GameObjectConsistencyTest, TransformsOfOneClassMergeIntoTheFirstWithoutThePose)
{
    GameObject* x = MakeObject("X");
    Transform* kept = AppendTransform<Transform>(*x, Vector3f(1, 0, 0));
    Append(*x, Make<Rigidbody>());
    Transform* extra = AppendTransform<Transform>(*x, Vector3f(2, 0, 0));
    // A child of the removed transform passes to the survivor.
    Transform* child = MakeTransform("Child");
    Link(*child, *extra);
    extra->BuildHierarchy();
    const InstanceID extraID = extra->GetInstanceID();
    CoreLogCapture log;

    x->CheckConsistency();
    EXPECT_EQ(Texts(log), std::vector<std::string>{kMerged});
    EXPECT_EQ(Classes(*x), (std::vector<std::string>{"Transform", "Rigidbody"}));
    EXPECT_EQ(x->GetComponentAtIndex(0), kept);
    EXPECT_EQ(InstanceIDToObject(extraID), nullptr);
    ExpectPosition(kept, Vector3f(1, 0, 0));
    ASSERT_EQ(kept->GetChildCount(), 1u);
    EXPECT_EQ(kept->GetChild(0), child);
    EXPECT_EQ(child->GetParent(), kept);
}

struct MergeCase
{
    const char* name;
    // 'T' a Transform, 'R' a RectTransform, 'B' a rigidbody; transform i is at local x = i + 1.
    const char* layout;
    float survivorX;
};

TEST_F(GameObjectConsistencyTest, ATransformMergesIntoARectTransformWithItsPose)
{
    const MergeCase cases[] = {
        {"rect after plain", "TBBR", 1},
        {"rect first", "RT", 2},
        // The first plain one brings its pose; the third merges without it.
        {"plain, rect, plain", "TRT", 1},
    };
    for (const MergeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* x = MakeObject("X");
        RectTransform* rect = nullptr;
        for (uint32_t i = 0; c.layout[i] != '\0'; ++i)
        {
            const Vector3f position(float(i + 1), 0, 0);
            if (c.layout[i] == 'T')
                AppendTransform<Transform>(*x, position);
            else if (c.layout[i] == 'R')
                rect = AppendTransform<RectTransform>(*x, position);
            else
                Append(*x, Make<Rigidbody>());
        }
        CoreLogCapture log;
        x->CheckConsistency();
        EXPECT_EQ(Texts(log), std::vector<std::string>{kMerged});
        EXPECT_EQ(x->GetComponentAtIndex(0), rect);
        EXPECT_EQ(x->CountComponentsOfType(GetTransformTypeRecord()), 1u);
        EXPECT_EQ(rect->GetLocalPosition().x, c.survivorX);
    }
}

TEST_F(GameObjectConsistencyTest, APersistentObjectKeepsItsTransformsUnlessAllowed)
{
    GameObject* x = MakeObject("X");
    AppendTransform<Transform>(*x, Vector3f(0, 0, 0));
    AppendTransform<Transform>(*x, Vector3f(0, 0, 0));
    x->SetIsPersistent(true);
    CoreLogCapture log;

    x->CheckConsistency();
    EXPECT_EQ(Texts(log), std::vector<std::string>{kPrefab});
    EXPECT_EQ(Classes(*x), (std::vector<std::string>{"Transform", "Transform"}));
    EXPECT_FALSE(x->EnsureUniqueTransform(false));
    EXPECT_EQ(x->GetComponentCount(), 2u);

    log.Clear();
    EXPECT_FALSE(x->EnsureUniqueTransform(true));
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(Classes(*x), std::vector<std::string>{"Transform"});
}

TEST_F(GameObjectConsistencyTest, AMissingTransformIsAddedAndALoneOneMovedToTheFront)
{
    GameObject* none = MakeObject("None");
    Append(*none, Make<Rigidbody>());
    CoreLogCapture log;
    none->CheckConsistency();
    EXPECT_EQ(Texts(log), std::vector<std::string>{kAdding});
    EXPECT_EQ(Classes(*none), (std::vector<std::string>{"Transform", "Rigidbody"}));

    GameObject* bare = MakeObject("Bare");
    log.Clear();
    EXPECT_FALSE(bare->EnsureUniqueTransform(false));
    EXPECT_EQ(Texts(log), std::vector<std::string>{kAdding});

    GameObject* lone = MakeObject("Lone");
    Append(*lone, Make<Rigidbody>());
    Append(*lone, Make<Rigidbody>());
    Transform* t = AppendTransform<Transform>(*lone, Vector3f(0, 0, 0));
    log.Clear();
    EXPECT_TRUE(lone->EnsureUniqueTransform(false));
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(lone->GetComponentAtIndex(0), t);
    EXPECT_EQ(Classes(*lone), (std::vector<std::string>{"Transform", "Rigidbody", "Rigidbody"}));
}

TEST_F(GameObjectConsistencyTest, AnActiveRootIsDeactivatedAroundAMergeAndAnInactiveOneIsNot)
{
    for (const bool active : {true, false})
    {
        SCOPED_TRACE(active);
        Transform* root = MakeTransform("Root", true);
        Build(*root);
        if (active)
            root->GetGameObject().Activate();
        ChangeRecorder* recorder = static_cast<ChangeRecorder*>(root->GetGameObject().GetComponentAtIndex(1));
        uint32_t deactivations = 0;
        recorder->onDeactivate = [&deactivations] { ++deactivations; };
        GameObject& x = root->GetGameObject();
        AppendTransform<Transform>(x, Vector3f(0, 0, 0));

        x.CheckConsistency();
        EXPECT_EQ(x.CountComponentsOfType(GetTransformTypeRecord()), 1u);
        EXPECT_EQ(x.GetComponentAtIndex(0), root);
        EXPECT_EQ(deactivations, active ? 1u : 0u);
        EXPECT_EQ(x.IsActive(), active);
        recorder->onDeactivate = nullptr;
    }
}

TEST_F(GameObjectConsistencyTest, AnObjectDestroyedDuringAMergeIsLeftAlone)
{
    Transform* root = MakeTransform("Root");
    Build(*root);
    GameObject& x = root->GetGameObject();
    x.AddComponentInternal(Make<Rigidbody>());
    x.Activate();
    AppendTransform<Transform>(x, Vector3f(0, 0, 0));
    AppendTransform<Transform>(x, Vector3f(0, 0, 0));
    const InstanceID id = x.GetInstanceID();
    // The reactivation after the first merge runs awake code that destroys the object.
    Rigidbody::onAwake = [id](Rigidbody&)
    {
        Rigidbody::onAwake = nullptr;
        DestroyObjectImmediate(InstanceIDToObject(id));
    };
    CoreLogCapture log;

    x.CheckConsistency();
    Rigidbody::onAwake = nullptr;
    EXPECT_EQ(InstanceIDToObject(id), nullptr);
    EXPECT_FALSE(log.Contains(kMerged));
}
// Replacing and moving transforms, as the repair does, on the real classes.
TEST_F(GameObjectConsistencyTest, ARectTransformTakesTheOldTransformsPlaceInTheHierarchy)
{
    Transform* parent = MakeTransform("P");
    Transform* old = MakeTransform("O");
    Transform* child = MakeTransform("C");
    Transform* sibling = MakeTransform("S");
    Link(*old, *parent);
    Link(*child, *old);
    Link(*sibling, *parent);
    Build(*parent);
    old->SetLocalPosition(Vector3f(1, 2, 3));
    GameObject& object = old->GetGameObject();
    const InstanceID oldID = old->GetInstanceID();
    RectTransform* rect = Make<RectTransform>();

    object.ReplaceTransform(*rect);
    EXPECT_EQ(object.GetComponentAtIndex(0), rect);
    EXPECT_EQ(InstanceIDToObject(oldID), nullptr);
    EXPECT_EQ(rect->GetParent(), parent);
    ASSERT_EQ(parent->GetChildCount(), 2u);
    EXPECT_EQ(parent->GetChild(0), rect);
    EXPECT_EQ(parent->GetChild(1), sibling);
    EXPECT_EQ(child->GetParent(), rect);
    ASSERT_TRUE(rect->HasHierarchy());
    EXPECT_EQ(transformtest::ChainNames(*rect->GetHierarchyHandle().hierarchy), "P O C S");
    EXPECT_EQ(rect->GetLocalPosition().z, 3.0f);
    EXPECT_EQ(rect->m_AnchoredPosition.x, 1.0f);
    EXPECT_EQ(rect->m_AnchoredPosition.y, 2.0f);
}

TEST_F(GameObjectConsistencyTest, AHierarchyMovesToAnotherTransformWithItsPlaceChildrenAndPose)
{
    Transform* parent = MakeTransform("P");
    Transform* source = MakeTransform("Source");
    Transform* a = MakeTransform("A");
    Transform* b = MakeTransform("B");
    Link(*source, *parent);
    Link(*a, *source);
    Link(*b, *source);
    Build(*parent);
    source->SetLocalPosition(Vector3f(4, 5, 6));
    source->SetLocalScale(Vector3f(2, 2, 2));
    GameObject* other = MakeObject("Other");
    RectTransform* target = AppendTransform<RectTransform>(*other, Vector3f(0, 0, 0));

    TransferTransformHierarchy(*source, *target, true);
    EXPECT_EQ(target->GetParent(), parent);
    EXPECT_EQ(parent->GetChild(0), target);
    EXPECT_EQ(source->GetParent(), nullptr);
    EXPECT_EQ(source->GetChildCount(), 0u);
    ASSERT_EQ(target->GetChildCount(), 2u);
    EXPECT_EQ(target->GetChild(0), a);
    EXPECT_EQ(target->GetChild(1), b);
    EXPECT_EQ(a->GetParent(), target);
    EXPECT_EQ(target->GetLocalPosition().y, 5.0f);
    EXPECT_EQ(target->GetLocalScale().x, 2.0f);
    ASSERT_TRUE(target->HasHierarchy());
    EXPECT_EQ(transformtest::ChainNames(*target->GetHierarchyHandle().hierarchy), "P Other A B");
}
} // namespace
