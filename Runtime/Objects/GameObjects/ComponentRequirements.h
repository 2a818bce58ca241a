#pragma once

// What the component-adding code asks about classes: which classes a class needs on the same game
// object, which classes may not already be there when it is added, and of which classes a game object
// may hold more than one component.
//
// The answers come from three tables built once, on the first query, after every class has registered
// and the runtime type indices exist: the 89 built-in requirement pairs, the conflict pairs and the list
// of classes allowed more than once. A rule stated for a class is extended at build time to every class
// derived from it, so each query is one lookup of the exact class. A rule naming a class that never
// registered is skipped without a message.
//
// Reading the answers: a requirement on R is met by any component deriving from R (R may be abstract);
// adding T is refused when a component on the game object derives from a class in T's conflict list,
// and when one derives from T while AllowsMultipleComponents(T) is false.
//
// The tables' storage is created by a run-time initialiser and freed by its clean-up; main thread only.

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Objects/TypeRecord.h"

#include <cstdint>
#include <vector>

struct BuiltinComponentRequirement
{
    const TypeRecord* component;
    const TypeRecord* required;
};

constexpr uint32_t kBuiltinComponentRequirementCount = 89;

// The built-in pairs (component class, required class), complete from static initialisation on. The
// count includes the six pairs of classes the player never has and the two repeated pairs.
const BuiltinComponentRequirement* GetBuiltinComponentRequirements(uint32_t& count);
// Fills the built-in pairs; classes of the core class table are taken from their rows as they stand,
// so the build fills them again once every library has installed its classes.
void InitBuiltinComponentRequirements();

// Sorted by runtime type index (the same in every build, unlike addresses); each class at most once.
using ComponentTypeList = std::vector<const TypeRecord*, LabelledStlAllocator<const TypeRecord*, kLabelResource>>;

// Builds the three tables from scratch. Needs the runtime type indices (ClassRegistry::BuildRuntimeTypeIndices).
void BuildComponentRequirementTables();

// Everything the tables say about one exact class.
struct ComponentRules
{
    ComponentTypeList required;
    ComponentTypeList conflicting;
    bool multipleAllowed = false;
};

namespace detail
{
// The built rules, indexed by runtime type index; count 0 until a build and after the storage goes.
extern const ComponentRules* g_ComponentRulesByIndex;
extern uint32_t g_ComponentRulesCount;
// Builds the tables when they are not built; the empty rules for a class without an index.
const ComponentRules& GetComponentRulesSlow(const TypeRecord& type);
} // namespace detail

// Each query builds the tables first when they are not built. The references stay valid until the
// storage is destroyed; a class without rules, or one that never registered, gets empty lists. Inline:
// the adding code asks on every add, and once built a query is one index.
inline const ComponentRules& GetComponentRules(const TypeRecord& type)
{
    if (type.runtimeTypeIndex < detail::g_ComponentRulesCount)
        return detail::g_ComponentRulesByIndex[type.runtimeTypeIndex];
    return detail::GetComponentRulesSlow(type);
}
inline const ComponentTypeList& GetRequiredComponentTypes(const TypeRecord& type)
{
    return GetComponentRules(type).required;
}
inline const ComponentTypeList& GetConflictingComponentTypes(const TypeRecord& type)
{
    return GetComponentRules(type).conflicting;
}
// Exactly this class is listed: a class derived from a listed one answers false unless listed itself.
inline bool AllowsMultipleComponents(const TypeRecord& type)
{
    return GetComponentRules(type).multipleAllowed;
}

// The storage's life, under the label "Resource". Destroying it forgets the built tables, so that a new
// storage builds them again (a class registry that was rebuilt, in tests). A query without storage
// creates it.
void CreateComponentRequirementStorage();
void DestroyComponentRequirementStorage();
// How many times the tables have been built since the storage was created.
uint32_t GetComponentRequirementBuildCount();
