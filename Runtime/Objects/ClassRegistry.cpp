#include "Runtime/Objects/ClassRegistry.h"

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/Core/Threads/ReadWriteLock.h"
#include "Runtime/Core/Utility/JenkinsIntegerHash.h"
#include "Runtime/Objects/Internal/FatalError.h"

#include <sparsehash/dense_hash_map>

#include <cstring>
#include <functional>
#include <map>
#include <utility>

namespace
{
struct NameHash
{
    size_t operator()(const char* name) const
    {
        uint32_t hash = 0x811c9dc5u;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p)
            hash = (hash ^ *p) * 16777619u;
        return hash;
    }
};

struct NameEqual
{
    bool operator()(const char* a, const char* b) const { return a == b || std::strcmp(a, b) == 0; }
};

// No class is named with a control character, so this key never meets a real name.
const char kEmptyNameKey[] = "\x01";

template <typename Key, typename Hash, typename Equal>
using TypeTable = google::dense_hash_map<Key, TypeRecord*, Hash, Equal,
                                         LabelledStlAllocator<std::pair<const Key, TypeRecord*>, kLabelPermanent>>;
using IdTable = TypeTable<int32_t, JenkinsIntegerHash, std::equal_to<int32_t>>;
using NameTable = TypeTable<const char*, NameHash, NameEqual>;

struct ClassHooks
{
    ClassHook initializeClass;
    ClassHook postInitializeClass;
    ClassHook cleanupClass;
};
using HookTable = std::map<int32_t, ClassHooks, std::less<int32_t>,
                           LabelledStlAllocator<std::pair<const int32_t, ClassHooks>, kLabelPermanent>>;

constexpr int32_t kEmptyIdKey = -1;

struct RegistryState
{
    RegistryState()
    {
        idTable.set_empty_key(kEmptyIdKey);
        nameTable.set_empty_key(kEmptyNameKey);
        unregisteredTable.set_empty_key(kEmptyIdKey);
    }

    RuntimeTypeArray* typeArray = nullptr;
    HookTable hooks;
    NameTable nameTable;
    IdTable idTable;
    IdTable unregisteredTable;
    ReadWriteLock unregisteredLock;
};

constinit RuntimeTypeArray s_RuntimeTypeArray{};
RegistryState* s_Registry = nullptr;

// The empty key of the id tables cannot be stored, and -1 is also what every unregistered record
// says: one static record answers for it.
constinit TypeRecord s_UnregisteredMinusOne{};

RegistryState& Registry()
{
    if (s_Registry == nullptr)
        ObjectModelFatalError("The class registry is used before it was created.\n");
    return *s_Registry;
}

// One node of the temporary forest that the numbering walks.
struct ForestNode
{
    TypeRecord* type;
    int32_t parent;
    int32_t firstChild;
    int32_t nextSibling;
};

int32_t FindNode(const dynamic_array<ForestNode>& forest, const TypeRecord* type)
{
    for (uint32_t i = 0; i < forest.size(); ++i)
    {
        if (forest[i].type == type)
            return int32_t(i);
    }
    return -1;
}

bool IsRegistered(const RegistryState& registry, const TypeRecord* type)
{
    if (type->persistentTypeID == kEmptyIdKey)
        return false;
    IdTable::const_iterator found = registry.idTable.find(type->persistentTypeID);
    return found != registry.idTable.end() && found->second == type;
}

// Adds the type below its (already added) parent, before the first sibling whose name is not smaller.
int32_t AddNode(const RegistryState& registry, dynamic_array<ForestNode>& forest, TypeRecord* type)
{
    int32_t existing = FindNode(forest, type);
    if (existing >= 0)
        return existing;
    int32_t parent = -1;
    if (type->base != nullptr)
    {
        if (!IsRegistered(registry, type->base))
            ObjectModelFatalError("The base class of %s (%s) is not registered.\n", type->name, type->base->name);
        parent = AddNode(registry, forest, const_cast<TypeRecord*>(type->base));
    }
    if (forest.size() >= kMaxRuntimeTypes)
        ObjectModelFatalError("Class %s does not fit the runtime type table of %u classes.\n", type->name,
                              kMaxRuntimeTypes);
    int32_t index = int32_t(forest.size());
    if (!forest.push_back(ForestNode{type, parent, -1, -1}))
        ObjectModelFatalError("Out of memory numbering the class %s.\n", type->name);
    if (parent >= 0)
    {
        int32_t* link = &forest[parent].firstChild;
        while (*link >= 0 && std::strcmp(forest[*link].type->name, type->name) < 0)
            link = &forest[*link].nextSibling;
        forest[index].nextSibling = *link;
        *link = index;
    }
    return index;
}

uint32_t NumberSubtree(dynamic_array<ForestNode>& forest, int32_t node, uint32_t firstIndex)
{
    TypeRecord* type = forest[node].type;
    type->runtimeTypeIndex = firstIndex;
    uint32_t next = firstIndex + 1;
    for (int32_t child = forest[node].firstChild; child >= 0; child = forest[child].nextSibling)
        next = NumberSubtree(forest, child, next);
    type->descendantCount = next - firstIndex;
    return next;
}
} // namespace

void CreateClassRegistry()
{
    RegistryState* registry = VELTO_NEW(RegistryState, kLabelBaseObject)();
    if (registry == nullptr)
        ObjectModelFatalError("Out of memory creating the class registry.\n");
    registry->typeArray = &s_RuntimeTypeArray;
    s_RuntimeTypeArray.count = 0;
    s_Registry = registry;
}

void DestroyClassRegistry()
{
    if (s_Registry == nullptr)
        return;
    s_RuntimeTypeArray.count = 0;
    for (const auto& entry : s_Registry->unregisteredTable)
        FreeWithLabel(entry.second, kLabelBaseObject);
    VELTO_DELETE(s_Registry, kLabelBaseObject);
    s_Registry = nullptr;
}

bool ClassRegistry::CheckPersistentIdConflict(int32_t persistentTypeID, const char* name)
{
    RegistryState& registry = Registry();
    IdTable::const_iterator found = registry.idTable.find(persistentTypeID);
    if (found == registry.idTable.end())
        return false;
    CoreLogReportFormat(kLogModeError, "", 0,
                        "ClassID %d (%s) conflicts with that of another class (%s). Please resolve the conflict.",
                        int(persistentTypeID), name, found->second->name);
    return true;
}

void ClassRegistry::RegisterType(const TypeRegistration& registration)
{
    RegistryState& registry = Registry();
    const TypeRecord& fields = registration.fields;
    TypeRecord* type = registration.type;
    if (fields.persistentTypeID == kEmptyIdKey)
        ObjectModelFatalError("Class %s cannot register under the persistent type id -1.\n", fields.name);
    CheckPersistentIdConflict(fields.persistentTypeID, fields.name);
    *type = fields;
    registry.idTable[fields.persistentTypeID] = type;
    if (registration.initializeClass != nullptr || registration.postInitializeClass != nullptr ||
        registration.cleanupClass != nullptr)
        registry.hooks[fields.persistentTypeID] =
            ClassHooks{registration.initializeClass, registration.postInitializeClass, registration.cleanupClass};
    registry.nameTable[type->name] = type;
}

void ClassRegistry::RegisterNonObjectType(int32_t persistentTypeID, TypeRecord* type, const char* name,
                                          const char* nameSpace)
{
    TypeRegistration registration;
    registration.fields.name = name;
    registration.fields.nameSpace = nameSpace;
    registration.fields.persistentTypeID = persistentTypeID;
    registration.fields.size = 0;
    registration.type = type;
    RegisterType(registration);
}

void ClassRegistry::BuildRuntimeTypeIndices()
{
    RegistryState& registry = Registry();
    dynamic_array<ForestNode> forest(kLabelTempAlloc);
    if (!forest.reserve(uint32_t(registry.idTable.size()) + 1))
        ObjectModelFatalError("Out of memory numbering the classes.\n");

    // Object comes first, so its tree takes the indices from 0.
    IdTable::const_iterator object = registry.idTable.find(0);
    if (object != registry.idTable.end())
        AddNode(registry, forest, object->second);
    for (const auto& entry : registry.idTable)
        AddNode(registry, forest, entry.second);

    uint32_t next = 0;
    for (uint32_t i = 0; i < forest.size(); ++i)
    {
        if (forest[i].parent < 0)
            next = NumberSubtree(forest, int32_t(i), next);
    }

    s_RuntimeTypeArray.count = next;
    for (const auto& entry : registry.idTable)
        s_RuntimeTypeArray.types[entry.second->runtimeTypeIndex] = entry.second;
}

const TypeRecord* FindTypeByPersistentId(int32_t persistentTypeID)
{
    RegistryState& registry = Registry();
    if (persistentTypeID == kEmptyIdKey)
        return nullptr;
    IdTable::const_iterator found = registry.idTable.find(persistentTypeID);
    return found != registry.idTable.end() ? found->second : nullptr;
}

const TypeRecord* FindOrCreateUnregisteredType(int32_t persistentTypeID)
{
    RegistryState& registry = Registry();
    if (persistentTypeID == kEmptyIdKey)
        return &s_UnregisteredMinusOne;
    {
        ReadLockScope hold(registry.unregisteredLock);
        IdTable::const_iterator found = registry.unregisteredTable.find(persistentTypeID);
        if (found != registry.unregisteredTable.end())
            return found->second;
    }

    WriteLockScope hold(registry.unregisteredLock);
    void* memory = MallocWithLabel(sizeof(TypeRecord), alignof(TypeRecord), kLabelBaseObject);
    if (memory == nullptr)
        ObjectModelFatalError("Out of memory recording the unregistered class id %d.\n", int(persistentTypeID));
    TypeRecord* created = new (memory) TypeRecord();
    created->persistentTypeID = persistentTypeID;
    std::pair<IdTable::iterator, bool> inserted =
        registry.unregisteredTable.insert(std::make_pair(persistentTypeID, created));
    if (!inserted.second)
        FreeWithLabel(created, kLabelBaseObject); // another thread was first
    return inserted.first->second;
}

const TypeRecord* FindTypeByPersistentIdOrUnregistered(int32_t persistentTypeID)
{
    const TypeRecord* type = FindTypeByPersistentId(persistentTypeID);
    return type != nullptr ? type : FindOrCreateUnregisteredType(persistentTypeID);
}

const TypeRecord* FindTypeByName(const char* name, int32_t caseInsensitive)
{
    RegistryState& registry = Registry();
    if (name == nullptr)
        return nullptr;
    if (caseInsensitive == 1)
    {
        for (const auto& entry : registry.nameTable)
        {
            if (CompareCaseInsensitive(entry.first, name) == 0)
                return entry.second;
        }
        return nullptr;
    }
    NameTable::const_iterator found = registry.nameTable.find(name);
    return found != registry.nameTable.end() ? found->second : nullptr;
}

void FindAllDerivedTypes(const TypeRecord& type, dynamic_array<const TypeRecord*>& result, int32_t skipAbstract)
{
    if (result.capacity() < type.descendantCount)
        result.reserve(type.descendantCount);
    for (uint32_t i = 0; i < type.descendantCount; ++i)
    {
        const TypeRecord* derived = GetTypeByRuntimeTypeIndex(type.runtimeTypeIndex + i);
        if (derived == nullptr || (skipAbstract == 1 && derived->isAbstract))
            continue;
        result.push_back(derived);
    }
}

const RuntimeTypeArray& GetRuntimeTypeArray()
{
    return s_RuntimeTypeArray;
}

void ClassRegistry::InitializeAllClasses()
{
    for (const auto& entry : Registry().hooks)
    {
        if (entry.second.initializeClass != nullptr)
            entry.second.initializeClass();
    }
}

void ClassRegistry::PostInitializeAllClasses()
{
    for (const auto& entry : Registry().hooks)
    {
        if (entry.second.postInitializeClass != nullptr)
            entry.second.postInitializeClass();
    }
}

void ClassRegistry::CleanupAllClasses()
{
    HookTable& hooks = Registry().hooks;
    for (HookTable::reverse_iterator entry = hooks.rbegin(); entry != hooks.rend(); ++entry)
    {
        if (entry->second.cleanupClass != nullptr)
            entry->second.cleanupClass();
    }
}
