#include "Runtime/Mono/ScriptLists.h"

#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/IObjectStore.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/Transfer/TransferBase.h"

#include <algorithm>
#include <cstring>

namespace
{
bool SameText(const EngineString& text, const char* bytes, uint32_t length)
{
    return text.size() == length && std::memcmp(text.data(), bytes, length) == 0;
}
} // namespace

MonoScript* ResolveMonoScript(InstanceID id)
{
    return id != 0 ? dynamic_cast<MonoScript*>(IdToObject(id, true)) : nullptr;
}

bool IsValidScriptType(int32_t scriptType)
{
    return scriptType >= 0 && scriptType <= 2;
}

EngineString GetScriptTypeErrorMessage(int32_t scriptType, const EngineString& className)
{
    const char* format = nullptr;
    switch (scriptType)
    {
    case kScriptTypeNotInitialized:
        format = "The class named '%s' is not yet initialized!";
        break;
    case kScriptTypeNotDerived:
        format = "The class named '%s' is not derived from MonoBehaviour or ScriptableObject!";
        break;
    case kScriptTypeClassNotFound:
        format = "The class named '%s' does not exist!";
        break;
    case kScriptTypeAbstract:
        format = "The class named '%s' is abstract. The script class can't be abstract!";
        break;
    case kScriptTypeInterface:
        format = "The class named '%s' is an interface. The script can't be an interface!";
        break;
    case kScriptTypeGeneric:
        format = "The class named '%s' is generic. Generic MonoBehaviours are not supported!";
        break;
    case kScriptTypeMissing:
        return EngineString("The referenced script on this Behaviour is missing!");
    default:
        return EngineString();
    }
    return FormatString(format, className.empty() ? "Unknown" : className.c_str());
}

MonoScript* FindMonoScriptForClass(const ScriptList& list, MonoClass* klass)
{
    for (const auto& entry : list)
    {
        MonoScript* script = ResolveMonoScript(entry.GetInstanceID());
        if (script != nullptr && script->GetManagedClass() == klass)
            return script;
    }
    return nullptr;
}

MonoScript* FindMonoScriptByFullName(const ScriptList& list, const EngineString& fullName)
{
    const char* text = fullName.data();
    const uint32_t length = fullName.size();
    int32_t dot = -1;
    for (int32_t i = int32_t(length) - 1; i >= 0; --i)
    {
        if (text[i] == '.')
        {
            dot = i;
            break;
        }
    }
    for (const auto& entry : list)
    {
        MonoScript* script = ResolveMonoScript(entry.GetInstanceID());
        if (script == nullptr)
            continue;
        if (dot < 0)
        {
            if (SameText(script->GetScriptClassName(), text, length))
                return script;
            continue;
        }
        if (SameText(script->GetScriptClassName(), text + dot + 1, length - uint32_t(dot) - 1) &&
            SameText(script->GetNameSpace(), text, uint32_t(dot)))
            return script;
    }
    return nullptr;
}

void InsertScriptSorted(ScriptList& list, const Object* script)
{
    const InstanceID key = script != nullptr ? script->GetInstanceID() : 0;
    auto position = std::lower_bound(list.begin(), list.end(), key,
                                     [](const auto& entry, InstanceID id) { return entry.GetInstanceID() < id; });
    if (position != list.end() && position->GetInstanceID() == key)
        return;
    list.insert(position, ScriptList::value_type::FromInstanceID(key));
}

void PurgeAndSortScriptList(ScriptList& list)
{
    ScriptList kept;
    kept.reserve(list.size());
    for (const auto& entry : list)
    {
        if (ResolveMonoScript(entry.GetInstanceID()) != nullptr)
            kept.push_back(entry);
    }
    std::sort(kept.begin(), kept.end(),
              [](const auto& a, const auto& b) { return a.GetInstanceID() < b.GetInstanceID(); });
    list.swap(kept);
}

void ResolveScriptList(const ScriptList& list, dynamic_array<MonoScript*>& scripts)
{
    for (const auto& entry : list)
    {
        if (MonoScript* script = ResolveMonoScript(entry.GetInstanceID()))
            scripts.push_back(script);
    }
}

MonoObject* InstanceIDToManagedObjectForTransfer(int32_t instanceID, uint32_t transferFlags)
{
    if ((transferFlags & kSerializeLoadImmediately) == 0)
        return GetManagedWrapperForInstanceID(instanceID);
    if (instanceID == 0)
        return nullptr;
    {
        ObjectMapLock lock;
        if (Object* live = InstanceIDToObject(instanceID))
            return GetOrCreateManagedWrapper(live);
    }
    IObjectStore* store = InterfaceSlot<IObjectStore>::Get();
    if (store == nullptr)
        return nullptr;
    return GetOrCreateManagedWrapper(store->InstanceIDToObjectThreadSafe(instanceID));
}

MonoObject* InstanceIDToManagedObjectForTransfer(int32_t instanceID, void*, void*, uint32_t transferFlags)
{
    return InstanceIDToManagedObjectForTransfer(instanceID, transferFlags);
}
