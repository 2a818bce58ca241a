// VeltoEngine.Resources: loading by path from the resource table (one asset, a folder, in the
// background), built-in assets by name, every live object of a type, and unloading one asset or the
// unused ones. Paths only have their backslashes turned into slashes; Load and LoadAsync lower-case
// them too (the table's keys are lower case), LoadAll compares folders ignoring case.

#include "artifacts/generated/common/runtime/ResourcesBindings.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/Loading/BuiltinResources.h"
#include "Runtime/Loading/LoadObjectsOperation.h"
#include "Runtime/Loading/ResourceManager.h"
#include "Runtime/Loading/UnloadUnusedAssets.h"
#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/FindAllObjectsOfType.h"
#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/RequestedManagedClass.h"
#include "Runtime/Mono/ScriptComponentLookup.h"
#include "Runtime/Mono/ScriptObjectDestruction.h"
#include "Runtime/Objects/GameObjects/Component.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "artifacts/generated/common/runtime/BindingConvention.h"
#include "artifacts/generated/common/runtime/BindingRegistration.h"

namespace
{
// The script's path with backslashes as slashes; null reads as "".
EngineString ResourcePath(MonoString* path)
{
    EngineString converted = ToEngineString(path);
    ConvertBackslashesToSlashes(converted);
    return converted;
}

// The table entries of a Load request. An ASCII path is turned into the key in one pass from its
// UTF-16 units into a stack buffer (backslashes to slashes, 'A' to 'Z' lowered): the usual request costs
// no allocation. Other paths take the UTF-8 conversion.
ResourceManager::Range FindEntriesOfRequest(const ResourceManager& resources, MonoString* path)
{
    constexpr uint32_t kStackKey = 256;
    char key[kStackKey];
    const uint32_t length = ManagedStringLength(path);
    if (length <= kStackKey)
    {
        const uint16_t* units = length != 0 ? ManagedStringChars(path) : nullptr;
        uint32_t i = 0;
        for (; i < length; ++i)
        {
            const uint16_t unit = units[i];
            if (unit >= 0x80)
                break;
            const char c = char(unit);
            key[i] = c == '\\' ? '/' : ToLowerASCII(c);
        }
        if (i == length)
            return resources.FindResourcesByLoweredPath(key, length);
    }
    return resources.FindResourcesByPath(ResourcePath(path));
}

// The managed object a candidate answers the requested class with: its own wrapper when that is of the
// class (interfaces included), else for a game object its own first component of the type; null when
// neither.
MonoObject* MatchRequestedType(Object& object, MonoClass* requested, MonoReflectionType* type)
{
    MonoObject* wrapper = ToManagedObject(&object);
    if (wrapper == nullptr)
        return nullptr;
    if (IsObjectOfRequestedClass(wrapper, requested, ManagedClassFit::kIncludingInterfaces))
        return wrapper;
    if (object.IsDerivedFrom(GameObject::s_Type))
        return GetComponentFastPath(static_cast<GameObject&>(object), type);
    return nullptr;
}

// The entry's object with its dependencies loaded, or null when it cannot be loaded.
Object* LoadEntry(ResourceManager& resources, InstanceID id)
{
    if (id == 0 || InstanceIdToObjectWithLoad(id) == nullptr)
        return nullptr;
    resources.PreloadDependencies(id);
    return InstanceIdToObjectWithLoad(id);
}

MonoArray* CreateObjectArray(uint32_t length)
{
    return CreateManagedArray(GetManagedClassForEngineType(Object::s_Type), sizeof(MonoObject*), length);
}

MonoArray* Resources_FindObjectsOfTypeAll(MonoReflectionType* type)
{
    return FindAllObjectsOfType(type, kFindObjectsAllIncludingHidden);
}

MonoObject* Resources_Load(MonoString* path, MonoReflectionType* systemTypeInstance)
{
    RequireNonNull(systemTypeInstance);
    MonoClass* requested = GetRequestedManagedClass(systemTypeInstance);
    ResourceManager* resources = GetResourceManager();
    if (resources == nullptr)
        return nullptr;
    for (const ResourceContainerEntry& entry : FindEntriesOfRequest(*resources, path))
    {
        const InstanceID id = entry.second.GetInstanceID();
        Object* object = LoadEntry(*resources, id);
        if (object == nullptr)
            continue;
        if (MonoObject* match = MatchRequestedType(*object, requested, systemTypeInstance))
            return match;
    }
    return nullptr;
}

MonoObject* Resources_LoadAsync(MonoString* path, MonoReflectionType* type)
{
    const CachedManagedClasses* classes = GetCachedManagedClasses();
    MonoClass* requestClass = classes != nullptr ? classes->resourceRequest : nullptr;
    if (requestClass == nullptr)
        return nullptr;
    ResourceRequestOperation* operation = LoadResourceAsync(ResourcePath(path));
    if (operation == nullptr)
        return nullptr;
    MonoObject* request = CreateManagedObject(requestClass);
    if (request == nullptr)
    {
        operation->Release();
        return nullptr;
    }
    // The operation's creation reference passes to the request; the path and type as the script gave them.
    SetManagedObjectNativePointer(request, operation);
    MonoClassField* pathField = mono_class_get_field_from_name(requestClass, "m_Path");
    MonoClassField* typeField = mono_class_get_field_from_name(requestClass, "m_Type");
    if (pathField != nullptr)
        g_MonoFunctions.mono_field_set_value(request, pathField, path);
    if (typeField != nullptr)
        g_MonoFunctions.mono_field_set_value(request, typeField, type);
    return request;
}

MonoArray* Resources_LoadAll(MonoString* path, MonoReflectionType* systemTypeInstance)
{
    if (path == nullptr)
        RaiseArgumentException("Input path is null.");
    RequireNonNull(systemTypeInstance);
    MonoClass* requested = GetRequestedManagedClass(systemTypeInstance);
    ResourceManager* resources = GetResourceManager();
    if (resources == nullptr)
        return CreateObjectArray(0);
    const EngineString folder = ResourcePath(path);
    dynamic_array<InstanceID> ids(kLabelTempAlloc);
    for (const ResourceContainerEntry& entry : resources->GetAllResources())
    {
        if (!IsPathInFolder(entry.first, folder))
            continue;
        const InstanceID id = entry.second.GetInstanceID();
        Object* object = LoadEntry(*resources, id);
        if (object == nullptr)
            continue;
        MonoObject* match = MatchRequestedType(*object, requested, systemTypeInstance);
        if (match == nullptr)
            continue;
        Object* matched = NativeObjectOf(match);
        ids.push_back(matched != nullptr ? matched->GetInstanceID() : 0);
    }
    MonoArray* result = CreateObjectArray(ids.size());
    if (result == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < ids.size(); ++i)
        ManagedArraySetElement(result, int32_t(i), InstanceIDToManagedObject(ids[i]));
    return result;
}

MonoObject* Resources_GetBuiltinResource(MonoReflectionType* type, MonoString* path)
{
    RequireNonNull(type);
    const EngineString name = ToEngineString(path);
    return GetBuiltinResourceForManagedType(type, name);
}

void Resources_UnloadAsset(MonoObject* assetToUnload)
{
    UnloadAssetFromScript(NativeObjectOf(assetToUnload));
}

MonoObject* Resources_UnloadUnusedAssets()
{
    const CachedManagedClasses* classes = GetCachedManagedClasses();
    MonoObject* wrapper = classes != nullptr ? CreateManagedObject(classes->asyncOperation) : nullptr;
    if (wrapper == nullptr)
        return nullptr;
    SetManagedObjectNativePointer(wrapper, UnloadUnusedAssetsAsync(true));
    return wrapper;
}
} // namespace

MonoObject* GetBuiltinResourceForManagedType(MonoReflectionType* type, const EngineString& name)
{
    if (name.empty())
        RaiseArgumentException("Invalid path");
    MonoClass* requested = ManagedClassFromReflectionType(type);
    const TypeRecord* engineType = requested != nullptr ? GetEngineTypeForManagedClass(requested) : nullptr;
    BuiltinResources* table = GetBuiltinResources();
    Object* asset = nullptr;
    if (engineType != nullptr && table != nullptr)
        asset = table->GetResource(*engineType, name);
    else
    {
        // No engine class matches no entry: the table's own message.
        EngineString message("The resource ");
        message += name;
        message += " could not be loaded from the resource file!";
        LogMessage(message.c_str(), 0, "", 0, kLogModeError);
    }
    MonoObject* wrapper = ToManagedObject(asset);
    if (wrapper == nullptr || !ManagedClassIsSubclassOfIgnoringInterfaces(mono_object_get_class(wrapper), requested))
        return nullptr;
    return wrapper;
}

VELTO_DEFINE_BINDING_REGISTRAR(RegisterResourcesBindings, VELTO_RESOURCES_BINDINGS)
