#include "Runtime/Mono/ScriptComponentLookup.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/ManagedExceptions.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptLists.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/GameObjectSubtreeWalk.h"
#include "Runtime/Objects/GameObjects/TransformBase.h"

namespace
{
// ---- Filters: one per kind of search type, chosen once per search.

// The class carries an engine type: a range test on the pair's type index.
struct EngineTypeFilter
{
    const TypeRecord* type;

    bool Matches(const ComponentPair& pair) const
    {
        return uint32_t(pair.typeIndex) - type->runtimeTypeIndex < type->descendantCount && pair.component != nullptr;
    }
};

// A script class: script behaviours whose script class is the class or derives from it.
struct ScriptClassFilter
{
    MonoClass* klass;
    uint32_t behaviourIndex;

    bool Matches(const ComponentPair& pair) const
    {
        if (uint32_t(pair.typeIndex) != behaviourIndex || pair.component == nullptr)
            return false;
        MonoClass* scriptClass = static_cast<MonoBehaviour*>(pair.component)->GetManagedClass();
        return scriptClass != nullptr &&
               (scriptClass == klass || ManagedClassIsSubclassOfIgnoringInterfaces(scriptClass, klass));
    }
};

// An interface: components whose managed class (a behaviour's script class, else the class of the
// exact engine type) implements it.
struct InterfaceFilter
{
    MonoClass* klass;
    uint32_t behaviourIndex;
    const MonoManager* manager;

    bool Matches(const ComponentPair& pair) const
    {
        if (pair.component == nullptr)
            return false;
        MonoClass* own = uint32_t(pair.typeIndex) == behaviourIndex
                             ? static_cast<MonoBehaviour*>(pair.component)->GetManagedClass()
                             : manager->GetClassForTypeIndex(uint32_t(pair.typeIndex));
        return own != nullptr && ManagedClassIsSubclassOf(own, klass);
    }
};

// ---- Results: the first match, or every match appended.

struct FirstMatch
{
    Component* found = nullptr;
    // True: stop searching.
    bool Add(Component* component)
    {
        found = component;
        return true;
    }
};

struct AllMatches
{
    dynamic_array<Component*>& list;
    bool Add(Component* component)
    {
        if (list.capacity() == 0)
            list.reserve(10);
        list.push_back(component);
        return false;
    }
};

// ---- The search routines: each direction with each filter and each result. Scripts do not run
// while they do, so the lists they walk stay as they are.

template <class Filter, class Result>
bool SearchGameObject(const GameObject& gameObject, const Filter& filter, Result& result)
{
    for (const ComponentPair& pair : gameObject.GetComponentList())
    {
        if (filter.Matches(pair) && result.Add(pair.component))
            return true;
    }
    return false;
}

template <class Filter, class Result>
void SearchSelf(GameObject& start, bool, const Filter& filter, Result& result)
{
    SearchGameObject(start, filter, result);
}

// Depth-first, pre-order; the start object is searched whatever its state.
template <class Filter, class Result>
void SearchDescendants(GameObject& start, bool includeInactive, const Filter& filter, Result& result)
{
    bool done = false;
    WalkGameObjectSubtree(
        start,
        [&](GameObject& gameObject, uint32_t&)
        {
            if (done || (&gameObject != &start && !includeInactive && !gameObject.IsSelfActive()))
                return false;
            done = SearchGameObject(gameObject, filter, result);
            return !done;
        },
        [](GameObject&, uint32_t) {});
}

// The start object, then each ancestor; a level that is not active in the hierarchy is passed over
// and the climb goes on.
template <class Filter, class Result>
void SearchAncestors(GameObject& start, bool includeInactive, const Filter& filter, Result& result)
{
    if ((includeInactive || start.IsActive()) && SearchGameObject(start, filter, result))
        return;
    TransformBase* transform = start.GetTransform();
    for (TransformBase* level = transform != nullptr ? transform->GetParent() : nullptr; level != nullptr;
         level = level->GetParent())
    {
        GameObject* gameObject = level->GetGameObjectPtr();
        if (gameObject != nullptr && (includeInactive || gameObject->IsActive()) &&
            SearchGameObject(*gameObject, filter, result))
            return;
    }
}

template <class Filter, class Result>
void SearchInDirection(const ComponentQuery& query, const Filter& filter, Result& result)
{
    if (query.direction != kComponentSearchDescendants && query.direction != kComponentSearchAncestors)
        return;
    if (!query.recursive)
        SearchSelf(*query.gameObject, query.includeInactive, filter, result);
    else if (query.direction == kComponentSearchDescendants)
        SearchDescendants(*query.gameObject, query.includeInactive, filter, result);
    else
        SearchAncestors(*query.gameObject, query.includeInactive, filter, result);
}

enum class FilterKind
{
    kNone,
    kEngineType,
    kScriptClass,
    kInterface,
};

struct SearchFilter
{
    FilterKind kind = FilterKind::kNone;
    MonoClass* klass = nullptr;
    const TypeRecord* engineType = nullptr;
};

SearchFilter ChooseFilter(MonoClass* klass)
{
    SearchFilter filter;
    filter.klass = klass;
    if (klass == nullptr)
        return filter;
    // The class tables keep each engine class's type in its user data.
    if (auto* type = static_cast<const TypeRecord*>(g_MonoFunctions.mono_class_get_userdata(klass)))
    {
        filter.kind = FilterKind::kEngineType;
        filter.engineType = type;
    }
    else
        filter.kind =
            g_MonoFunctions.mono_velto_class_is_interface(klass) ? FilterKind::kInterface : FilterKind::kScriptClass;
    return filter;
}

// Runs the routine of the filter's kind; a kind that needs the script manager finds nothing without one.
template <class Result>
void RunSearch(const ComponentQuery& query, const SearchFilter& filter, Result& result)
{
    const uint32_t behaviourIndex = MonoBehaviour::s_Type.runtimeTypeIndex;
    switch (filter.kind)
    {
    case FilterKind::kEngineType:
        SearchInDirection(query, EngineTypeFilter{filter.engineType}, result);
        break;
    case FilterKind::kScriptClass:
        SearchInDirection(query, ScriptClassFilter{filter.klass, behaviourIndex}, result);
        break;
    case FilterKind::kInterface:
        if (const MonoManager* manager = GetMonoManager())
            SearchInDirection(query, InterfaceFilter{filter.klass, behaviourIndex, manager}, result);
        break;
    case FilterKind::kNone:
        break;
    }
}

MonoReflectionType* RequireSearchType(MonoReflectionType* type)
{
    if (type == nullptr)
        RaiseArgumentException("Type cannot be null.");
    return type;
}

// Writes the matches into the list's backing array at the list's field offsets found by name.
void FillManagedList(MonoObject* list, const dynamic_array<Component*>& matches, MonoClass* elementClass)
{
    const CorlibListLayout& layout = GetCorlibListLayout();
    if (layout.items < 0 || layout.size < 0 || layout.version < 0)
        return;
    auto* base = reinterpret_cast<char*>(list);
    auto& items = *reinterpret_cast<MonoArray**>(base + layout.items);
    auto& size = *reinterpret_cast<int32_t*>(base + layout.size);
    auto& version = *reinterpret_cast<int32_t*>(base + layout.version);
    const uint32_t count = matches.size();
    if (ManagedArrayLength(items) < count)
    {
        MonoArray* replacement = CreateManagedArray(elementClass, sizeof(MonoObject*), count);
        if (replacement == nullptr)
            return;
        items = replacement;
    }
    for (uint32_t i = 0; i < count; ++i)
        ManagedArraySetElement(items, int32_t(i), GetOrCreateManagedWrapper(matches[i]));
    for (uint32_t i = count, length = ManagedArrayLength(items); i < length; ++i)
        ManagedArraySetElement(items, int32_t(i), static_cast<MonoObject*>(nullptr));
    size = int32_t(count);
    ++version;
}
} // namespace

MonoObject* FindComponents(const ComponentQuery& query)
{
    MonoClass* klass = ManagedClassFromReflectionType(RequireSearchType(query.searchType));
    SearchFilter filter = ChooseFilter(klass);
    if (query.gameObject == nullptr)
        filter.kind = FilterKind::kNone;

    if (query.firstOnly)
    {
        FirstMatch first;
        RunSearch(query, filter, first);
        return GetOrCreateManagedWrapper(first.found);
    }

    dynamic_array<Component*> matches(kLabelTempAlloc);
    AllMatches all{matches};
    RunSearch(query, filter, all);
    const CachedManagedClasses* cached = GetCachedManagedClasses();
    MonoClass* elementClass = query.typedResult ? klass : (cached != nullptr ? cached->component : nullptr);
    if (elementClass == nullptr)
        return nullptr;
    if (query.resultList != nullptr)
    {
        FillManagedList(query.resultList, matches, elementClass);
        return nullptr;
    }
    MonoArray* array = CreateManagedArray(elementClass, sizeof(MonoObject*), matches.size());
    for (uint32_t i = 0; array != nullptr && i < matches.size(); ++i)
        ManagedArraySetElement(array, int32_t(i), GetOrCreateManagedWrapper(matches[i]));
    return reinterpret_cast<MonoObject*>(array);
}

MonoObject* GetComponentFastPath(GameObject& gameObject, MonoReflectionType* type)
{
    const SearchFilter filter = ChooseFilter(ManagedClassFromReflectionType(RequireSearchType(type)));
    if (filter.kind == FilterKind::kEngineType)
        return GetOrCreateManagedWrapper(gameObject.FindComponentByType(*filter.engineType));
    ComponentQuery query;
    query.gameObject = &gameObject;
    FirstMatch first;
    RunSearch(query, filter, first);
    return GetOrCreateManagedWrapper(first.found);
}

MonoObject* FindComponentByClassName(GameObject& gameObject, const EngineString& name)
{
    const TypeRecord* type = FindTypeByName(name.c_str());
    if (type != nullptr && type->IsDerivedFrom(Component::s_Type))
        return GetOrCreateManagedWrapper(gameObject.FindComponentByType(*type));

    const dynamic_array<ComponentPair>& components = gameObject.GetComponentList();
    const uint32_t behaviourIndex = MonoBehaviour::s_Type.runtimeTypeIndex;
    auto behaviourAt = [&](const ComponentPair& pair)
    { return uint32_t(pair.typeIndex) == behaviourIndex ? static_cast<MonoBehaviour*>(pair.component) : nullptr; };

    MonoClass* klass = nullptr;
    MonoManager* manager = GetMonoManager();
    if (MonoScript* script = manager != nullptr ? FindMonoScriptByFullName(manager->GetScripts(), name) : nullptr)
        klass = script->GetManagedClass();
    else if (!name.empty())
    {
        // A class without script asset (made at run time) is known by the behaviours that use it.
        for (const ComponentPair& pair : components)
        {
            MonoBehaviour* behaviour = behaviourAt(pair);
            if (behaviour != nullptr && behaviour->GetScriptClassName() == name)
            {
                klass = behaviour->GetManagedClass();
                break;
            }
        }
    }
    if (klass == nullptr)
        return nullptr;
    for (const ComponentPair& pair : components)
    {
        MonoBehaviour* behaviour = behaviourAt(pair);
        MonoObject* instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
        if (instance == nullptr)
            continue;
        MonoClass* own = mono_object_get_class(instance);
        if (own == klass || ManagedClassIsSubclassOf(own, klass))
            return instance;
    }
    return nullptr;
}
