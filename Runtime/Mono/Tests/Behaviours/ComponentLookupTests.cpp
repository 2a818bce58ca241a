// Component lookup for scripts over a small hierarchy of real game objects:
//   root (Marked, Unmarked)
//   +- a (DerivedUnmarked)
//   |  +- a1 (Marked)
//   +- b, own flag off (Unmarked)
//   |  +- b1 (Marked)
//   +- c (Marked)

#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/ScriptComponentLookup.h"
#include "Runtime/Mono/Tests/Behaviours/ScriptServicesWorld.h"

#include <gtest/gtest.h>
#include <vector>

using scriptworld::ScriptServices;

namespace
{
class ComponentLookup : public ScriptServices
{
protected:
    void SetUp() override
    {
        ScriptServices::SetUp();
        root = MakeNode("root");
        a = MakeNode("a", root);
        a1 = MakeNode("a1", a);
        b = MakeNode("b", root);
        b1 = MakeNode("b1", b);
        c = MakeNode("c", root);
        rootMarked = AddService(*root, "Marked");
        rootUnmarked = AddService(*root, "Unmarked");
        aDerived = AddService(*a, "DerivedUnmarked");
        a1Marked = AddService(*a1, "Marked");
        bUnmarked = AddService(*b, "Unmarked");
        b1Marked = AddService(*b1, "Marked");
        cMarked = AddService(*c, "Marked");
        b->SetActive(false);
    }

    static MonoClass* Enumerable()
    {
        return FindManagedClassInImage(GetCorlibImage(), "System.Collections", "IEnumerable");
    }

    static MonoObject* Find(GameObject& start, MonoClass* klass, bool recursive, bool firstOnly, bool includeInactive,
                            int32_t direction, MonoObject* list = nullptr, bool typed = true)
    {
        ComponentQuery query;
        query.gameObject = &start;
        query.searchType = TypeOf(klass);
        query.resultList = list;
        query.recursive = recursive;
        query.firstOnly = firstOnly;
        query.includeInactive = includeInactive;
        query.direction = direction;
        query.typedResult = typed;
        return FindComponents(query);
    }
    static MonoObject* GetComponent(GameObject& start, MonoClass* klass)
    {
        return Find(start, klass, false, true, true, kComponentSearchDescendants);
    }
    static std::vector<MonoObject*> Elements(MonoObject* array)
    {
        std::vector<MonoObject*> elements;
        auto* managed = reinterpret_cast<MonoArray*>(array);
        for (uint32_t i = 0; i < ManagedArrayLength(managed); ++i)
            elements.push_back(reinterpret_cast<MonoObject*>(ManagedArrayGetElement(managed, int32_t(i))));
        return elements;
    }
    static std::vector<MonoObject*> All(GameObject& start, MonoClass* klass, bool includeInactive,
                                        int32_t direction = kComponentSearchDescendants)
    {
        return Elements(Find(start, klass, true, false, includeInactive, direction));
    }
    static MonoObject* Instance(MonoBehaviour* behaviour) { return behaviour->GetInstance(); }
    MonoObject* TransformWrapper(GameObject& gameObject) { return Wrapper(gameObject.GetTransform()); }

    GameObject *root, *a, *a1, *b, *b1, *c;
    MonoBehaviour *rootMarked, *rootUnmarked, *aDerived, *a1Marked, *bUnmarked, *b1Marked, *cMarked;
};
} // namespace

TEST_F(ComponentLookup, ANullTypeRaisesArgumentException)
{
    const std::string expected = "System.ArgumentException: Type cannot be null.";
    ComponentQuery query;
    query.gameObject = root;
    query.firstOnly = true;
    EXPECT_EQ(Raised([&] { FindComponents(query); }), expected);
    query.firstOnly = false;
    EXPECT_EQ(Raised([&] { FindComponents(query); }), expected);
    EXPECT_EQ(Raised([&] { GetComponentFastPath(*root, nullptr); }), expected);
}

TEST_F(ComponentLookup, EngineTypesScriptClassesAndInterfacesFindTheirFirstComponent)
{
    struct Case
    {
        GameObject* gameObject;
        MonoClass* klass;
        MonoObject* expected;
        const char* what;
    };
    const Case cases[] = {
        {root, EngineClass("Transform"), TransformWrapper(*root), "an engine type"},
        {root, EngineClass("Component"), TransformWrapper(*root), "every component derives from Component"},
        {root, EngineClass("MonoBehaviour"), Instance(rootMarked), "every script behaviour is a MonoBehaviour"},
        {root, ServiceClass("Unmarked"), Instance(rootUnmarked), "a script class"},
        {a, ServiceClass("Unmarked"), Instance(aDerived), "a class derived from the script class"},
        {a, ServiceClass("Marked"), nullptr, "no match on the object itself"},
        {root, ServiceClass("IMarked"), Instance(rootMarked), "a script class implementing the interface"},
        {a, Enumerable(), TransformWrapper(*a), "an engine class implementing the interface"},
        {a, ServiceClass("IMarked"), nullptr, "no implementation on the object"},
    };
    for (const Case& item : cases)
    {
        EXPECT_EQ(GetComponent(*item.gameObject, item.klass), item.expected) << item.what;
        EXPECT_EQ(GetComponentFastPath(*item.gameObject, TypeOf(item.klass)), item.expected) << item.what;
    }
}

TEST_F(ComponentLookup, AllDescendantsComeDepthFirstPreOrderAndInactiveChildrenTakeTheirSubtree)
{
    MonoClass* behaviour = EngineClass("MonoBehaviour");
    const std::vector<MonoObject*> everything = {Instance(rootMarked), Instance(rootUnmarked), Instance(aDerived),
                                                 Instance(a1Marked),   Instance(bUnmarked),    Instance(b1Marked),
                                                 Instance(cMarked)};
    EXPECT_EQ(All(*root, behaviour, true), everything);
    const std::vector<MonoObject*> active = {Instance(rootMarked), Instance(rootUnmarked), Instance(aDerived),
                                             Instance(a1Marked), Instance(cMarked)};
    EXPECT_EQ(All(*root, behaviour, false), active);
    EXPECT_EQ(Find(*root, ServiceClass("Marked"), true, true, false, kComponentSearchDescendants),
              Instance(rootMarked));
    EXPECT_EQ(Find(*a, ServiceClass("Marked"), true, true, false, kComponentSearchDescendants), Instance(a1Marked));
    // Not recursive: the object itself only.
    EXPECT_EQ(Elements(Find(*root, ServiceClass("Marked"), false, false, true, kComponentSearchDescendants)),
              std::vector<MonoObject*>{Instance(rootMarked)});
}

TEST_F(ComponentLookup, AnInactiveStartObjectIsSearchedAndSoAreItsChildrenWithTheirOwnFlagOn)
{
    root->SetActive(false);
    ASSERT_FALSE(a->IsActive());
    EXPECT_EQ(Find(*root, ServiceClass("IMarked"), true, true, false, kComponentSearchDescendants),
              Instance(rootMarked));
    EXPECT_EQ(Find(*root, ServiceClass("DerivedUnmarked"), true, true, false, kComponentSearchDescendants),
              Instance(aDerived));
    const std::vector<MonoObject*> marked = {Instance(rootMarked), Instance(a1Marked), Instance(cMarked)};
    EXPECT_EQ(All(*root, ServiceClass("Marked"), false), marked);
    // Starting on the child whose own flag is off searches it and below.
    EXPECT_EQ(Find(*b, ServiceClass("Marked"), true, true, false, kComponentSearchDescendants), Instance(b1Marked));
}

TEST_F(ComponentLookup, AncestorSearchesPassInactiveLevelsAndClimbOn)
{
    GameObject* leaf = MakeNode("leaf", b1);
    ASSERT_FALSE(leaf->IsActive());
    // b1 and b are inactive in the hierarchy; root is active.
    EXPECT_EQ(Find(*leaf, ServiceClass("Marked"), true, true, false, kComponentSearchAncestors), Instance(rootMarked));
    EXPECT_EQ(Find(*leaf, ServiceClass("Marked"), true, true, true, kComponentSearchAncestors), Instance(b1Marked));
    EXPECT_EQ(All(*leaf, ServiceClass("Unmarked"), false, kComponentSearchAncestors),
              std::vector<MonoObject*>{Instance(rootUnmarked)});
    const std::vector<MonoObject*> climbing = {Instance(b1Marked), Instance(bUnmarked), Instance(rootMarked),
                                               Instance(rootUnmarked)};
    EXPECT_EQ(All(*leaf, EngineClass("MonoBehaviour"), true, kComponentSearchAncestors), climbing);
}

TEST_F(ComponentLookup, ADirectionOtherThanDownOrUpFindsNothing)
{
    for (bool recursive : {false, true})
    {
        EXPECT_EQ(Find(*root, EngineClass("Component"), recursive, true, true, 2), nullptr);
        EXPECT_TRUE(Elements(Find(*root, EngineClass("Component"), recursive, false, true, 2)).empty());
        EXPECT_EQ(Find(*root, EngineClass("Component"), recursive, true, true, -1), nullptr);
    }
}

TEST_F(ComponentLookup, ArraysHaveTheElementClassAskedForAndNullForAScriptWithoutInstance)
{
    MonoClass* component = GetCachedManagedClasses()->component;
    MonoClass* marked = ServiceClass("Marked");
    MonoObject* typed = Find(*root, marked, true, false, true, kComponentSearchDescendants, nullptr, true);
    MonoObject* untyped = Find(*root, marked, true, false, true, kComponentSearchDescendants, nullptr, false);
    EXPECT_EQ(mono_object_get_class(typed), mono_array_class_get(marked, 1));
    EXPECT_EQ(mono_object_get_class(untyped), mono_array_class_get(component, 1));
    EXPECT_EQ(Elements(typed).size(), 4u);
    EXPECT_TRUE(Elements(Find(*a, marked, false, false, true, kComponentSearchDescendants)).empty());

    rootUnmarked->ReleaseManagedInstance();
    const std::vector<MonoObject*> onRoot = {Instance(rootMarked), nullptr};
    EXPECT_EQ(Elements(Find(*root, EngineClass("MonoBehaviour"), false, false, true, kComponentSearchDescendants)),
              onRoot);
}

TEST_F(ComponentLookup, AListEndsWithExactlyTheMatchesItsSpareSlotsClearedAndItsVersionRaised)
{
    const CorlibListLayout& layout = GetCorlibListLayout();
    auto field = [](MonoObject* list, int32_t offset) { return reinterpret_cast<char*>(list) + offset; };
    auto items = [&](MonoObject* list) { return *reinterpret_cast<MonoArray**>(field(list, layout.items)); };
    auto size = [&](MonoObject* list) { return *reinterpret_cast<int32_t*>(field(list, layout.size)); };
    auto version = [&](MonoObject* list) { return *reinterpret_cast<int32_t*>(field(list, layout.version)); };
    auto makeList = [&](int32_t count)
    {
        MonoObject* exception = nullptr;
        void* arguments[] = {&count};
        return InvokeManagedMethod(FindMethodInClass(ServiceClass("Lists"), "OfNulls"), nullptr, arguments, &exception);
    };
    const std::vector<MonoObject*> marked = {Instance(rootMarked), Instance(a1Marked), Instance(cMarked)};

    // Longer: the backing array stays, the matches first and nulls after.
    MonoObject* longer = makeList(7);
    MonoArray* longerItems = items(longer);
    const int32_t longerVersion = version(longer);
    const uint32_t capacity = ManagedArrayLength(longerItems);
    EXPECT_EQ(Find(*root, ServiceClass("Marked"), true, false, false, kComponentSearchDescendants, longer), nullptr);
    EXPECT_EQ(items(longer), longerItems);
    EXPECT_EQ(size(longer), 3);
    EXPECT_EQ(version(longer), longerVersion + 1);
    std::vector<MonoObject*> expected = marked;
    expected.resize(capacity, nullptr);
    EXPECT_EQ(Elements(reinterpret_cast<MonoObject*>(items(longer))), expected);

    // Shorter: a new backing array of exactly the count.
    MonoObject* shorter = makeList(0);
    const int32_t shorterVersion = version(shorter);
    Find(*root, ServiceClass("Marked"), true, false, false, kComponentSearchDescendants, shorter, false);
    EXPECT_EQ(Elements(reinterpret_cast<MonoObject*>(items(shorter))), marked);
    EXPECT_EQ(size(shorter), 3);
    EXPECT_EQ(version(shorter), shorterVersion + 1);

    // No match: an empty list.
    Find(*a, ServiceClass("Marked"), false, false, true, kComponentSearchDescendants, longer);
    EXPECT_EQ(size(longer), 0);
    EXPECT_EQ(Elements(reinterpret_cast<MonoObject*>(items(longer))), std::vector<MonoObject*>(capacity, nullptr));
}

TEST_F(ComponentLookup, ASearchMakesWrappersForItsMatchesOnly)
{
    GameObject* fresh = MakeNode("fresh");
    MonoBehaviour* script = AddService(*fresh, "Marked");
    GameObject* child = MakeNode("child", fresh);
    ASSERT_TRUE(fresh->GetTransform()->GetManagedHandle().IsEmpty());
    EXPECT_EQ(All(*fresh, ServiceClass("IMarked"), true), std::vector<MonoObject*>{Instance(script)});
    EXPECT_EQ(GetComponentFastPath(*fresh, TypeOf(ServiceClass("Marked"))), Instance(script));
    EXPECT_TRUE(fresh->GetTransform()->GetManagedHandle().IsEmpty());
    EXPECT_TRUE(child->GetTransform()->GetManagedHandle().IsEmpty());
    EXPECT_EQ(GetComponent(*child, EngineClass("Transform")), TransformWrapper(*child));
    EXPECT_FALSE(child->GetTransform()->GetManagedHandle().IsEmpty());
}

TEST_F(ComponentLookup, ByClassNameEngineTypesComeFirstThenScriptsByFullOrPlainName)
{
    MakeScript("Marked");
    MakeScript("Unmarked");
    GameObject* holder = MakeNode("holder");
    MonoBehaviour* camera = AddService(*holder, "Camera");
    MonoBehaviour* derived = AddService(*holder, "DerivedUnmarked");
    struct Case
    {
        GameObject* gameObject;
        const char* name;
        MonoObject* expected;
        const char* what;
    };
    const Case cases[] = {
        {root, "Transform", TransformWrapper(*root), "an engine type"},
        {holder, "Camera", nullptr, "an engine type the object lacks, though a script of the name is attached"},
        {root, "Marked", Instance(rootMarked), "a script by its class name"},
        {root, "ServiceCases.Marked", Instance(rootMarked), "a script by its full name"},
        {root, "Other.Marked", nullptr, "another namespace"},
        {holder, "Unmarked", Instance(derived), "an instance of a class derived from the script's"},
        {a, "DerivedUnmarked", Instance(aDerived), "no script asset: the behaviours' class names"},
        {a, "DerivedUnmarke", nullptr, "names are compared whole"},
        {a, "", nullptr, "an empty name"},
    };
    for (const Case& item : cases)
        EXPECT_EQ(FindComponentByClassName(*item.gameObject, EngineString(item.name)), item.expected) << item.what;
    EXPECT_NE(camera->GetInstance(), nullptr);
}
