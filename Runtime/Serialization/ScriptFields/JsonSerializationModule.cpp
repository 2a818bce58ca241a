// The JSON module: its row in the static module table, the two JSON handler tables rebuilt after every
// assembly load, the JSON command lists of every script class, and the script interface JsonUtility.

#include "Runtime/Serialization/ScriptFields/JsonSerializationModule.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Core/Registries/ModuleRegistrationCallbacks.h"
#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/ManagedExceptions.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialization/ScriptFields/JsonScriptFields.h"
#include "artifacts/generated/common/runtime/BindingConvention.h"
#include "artifacts/generated/common/runtime/BindingRegistration.h"

#include <new>

namespace
{
// Abstract classes and interfaces carry the type attribute 0x80.
constexpr uint32_t kTypeAttributeAbstract = 0x80;

bool IsAbstractClass(MonoClass* klass)
{
    return g_MonoFunctions.mono_velto_class_is_abstract(klass) != 0 ||
           (mono_class_get_flags(klass) & kTypeAttributeAbstract) != 0;
}

bool DerivesFromEngineObject(MonoClass* klass)
{
    const CachedManagedClasses* classes = GetCachedManagedClasses();
    return klass != nullptr && classes != nullptr && classes->object != nullptr &&
           ManagedClassIsSubclassOf(klass, classes->object);
}

// An engine object other than a script: scripts of MonoBehaviour and ScriptableObject stand for the
// MonoBehaviour type.
bool IsEngineType(MonoClass* klass)
{
    if (!DerivesFromEngineObject(klass))
        return false;
    const TypeRecord* type = GetEngineTypeForManagedClass(klass);
    return type == nullptr || type != FindTypeByName("MonoBehaviour");
}

// Reads the text into target (or a new object of klass); a failing text raises with its message. The
// raise unwinds through this frame, so the strings are freed on the way.
MonoObject* ReadJsonIntoObject(MonoString* json, MonoObject* target, MonoClass* klass)
{
    EngineString text = ToEngineString(json);
    EngineString error(kLabelTempAlloc);
    MonoObject* result = target;
    if (target != nullptr)
        OverwriteObjectFromJson(text.c_str(), text.size(), target, error, 0);
    else
        result = ReadNewObjectFromJson(text.c_str(), text.size(), klass, error, 0);
    if (!error.empty())
        RaiseArgumentException("%s", error.c_str());
    return result;
}

ScriptFieldHandlerTable* NewJsonTable(uint8_t kind)
{
    void* memory = MallocWithLabel(sizeof(ScriptFieldHandlerTable), 16, kLabelSerialization);
    auto* table = new (memory) ScriptFieldHandlerTable();
    FillScriptFieldHandlerTable(*table, kind);
    return table;
}
} // namespace

namespace managed
{
MonoString* JsonUtility_ToJson(MonoObject* object, ManagedBool pretty)
{
    if (object == nullptr)
        return ToManagedString("");
    if (IsEngineType(mono_object_get_class(object)))
        RaiseArgumentException("JsonUtility.ToJson does not support engine types.");
    EngineString text(kLabelTempAlloc);
    WriteObjectToJson(object, text, pretty != 0, 0);
    return ToManagedString(text);
}

MonoObject* JsonUtility_FromJson(MonoString* json, MonoReflectionType* type)
{
    if (json == nullptr || ManagedStringLength(json) == 0)
        return nullptr;
    if (type == nullptr)
        RaiseArgumentNullException("type");
    MonoClass* klass = ManagedClassFromReflectionType(type);
    if (klass == nullptr)
        RaiseArgumentNullException("type");
    if (IsAbstractClass(klass) || DerivesFromEngineObject(klass))
        RaiseArgumentException("Cannot deserialize JSON to new instances of type '%s.'", mono_class_get_name(klass));
    return ReadJsonIntoObject(json, nullptr, klass);
}

void JsonUtility_FromJsonOverwrite(MonoString* json, MonoObject* objectToOverwrite)
{
    if (json == nullptr || ManagedStringLength(json) == 0)
        return;
    if (objectToOverwrite == nullptr)
        RaiseArgumentNullException("objectToOverwrite");
    if (IsEngineType(mono_object_get_class(objectToOverwrite)))
        RaiseArgumentException("Engine types cannot be overwritten from JSON outside of the Editor.");
    ReadJsonIntoObject(json, objectToOverwrite, mono_object_get_class(objectToOverwrite));
}
} // namespace managed

VELTO_DEFINE_BINDING_REGISTRAR(RegisterJsonUtilityBindings, VELTO_JSON_UTILITY_BINDINGS)

void CreateJsonHandlerTables()
{
    DropKeptJsonClassLists();
    for (uint8_t kind : {kScriptVisitorJsonReader, kScriptVisitorJsonWriter})
    {
        // The registry normally dropped them before the load; a table still there is not leaked.
        if (ScriptFieldHandlerTable* previous = GetScriptFieldHandlerTable(kind))
        {
            previous->~ScriptFieldHandlerTable();
            FreeWithLabel(previous, kLabelSerialization);
        }
        SetScriptFieldHandlerTable(kind, NewJsonTable(kind));
    }
}

void BuildJsonCommandLists(MonoClass* klass, ScriptFieldCommands& record, bool* reported)
{
    // A kind whose table was never made (its callback was refused) gets no list.
    for (uint8_t kind : {kScriptVisitorJsonReader, kScriptVisitorJsonWriter})
    {
        if (const ScriptFieldHandlerTable* table = GetScriptFieldHandlerTable(kind))
            AppendCommandListForKey(table, ScriptVisitorKey{kind, 0}, klass, record, reported);
    }
}

void InitializeJsonSerialization()
{
    GetEngineCallbacks().scriptAssembliesLoaded.Register(&CreateJsonHandlerTables);
    RegisterScriptFieldCommandsBuilder(&BuildJsonCommandLists);
}

void CleanupJsonSerialization()
{
    DropKeptJsonClassLists();
    GetEngineCallbacks().scriptAssembliesLoaded.Unregister(&CreateJsonHandlerTables);
    UnregisterScriptFieldCommandsBuilder(&BuildJsonCommandLists);
}

void RegisterJsonSerializationModule()
{
    GetStaticModuleTable().Install(
        kJsonSerializationModuleRow,
        StaticModuleCallbacks{&InitializeJsonSerialization, &RegisterJsonUtilityBindings, &CleanupJsonSerialization});
}
