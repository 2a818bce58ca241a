#include "Runtime/Mono/FindAllObjectsOfType.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/GameObjects/GameObject.h"

namespace
{
// Hide flag value 4: left out of every search but the one for hidden objects too.
constexpr uint32_t kHideFlagHiddenFromSearches = 4;
// Searches of up to this many objects take no scratch memory (fewer than 2000 bytes of pointers each).
constexpr uint32_t kInlineObjectCount = 499;

bool IsOnActiveGameObject(const Component& component)
{
    const GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive();
}

bool TakesPart(const Object& object, int32_t mode)
{
    if ((object.GetHideFlags() & kHideFlagHiddenFromSearches) != 0)
        return mode == kFindObjectsAllIncludingHidden;
    if (mode != kFindObjectsInScene)
        return true;
    if (object.IsPersistent())
        return false;
    if (object.IsDerivedFrom(GameObject::s_Type))
        return static_cast<const GameObject&>(object).IsActive();
    if (object.IsDerivedFrom(MonoBehaviour::s_Type) &&
        static_cast<const MonoBehaviour&>(object).GetScriptType() == kScriptTypeScriptableObject)
        return true;
    if (object.IsDerivedFrom(Component::s_Type))
        return IsOnActiveGameObject(static_cast<const Component&>(object));
    return true;
}

void LogFindError(const char* text)
{
    LogMessage(text, 0, "", 0, kLogModeError, 0);
}
} // namespace

MonoArray* FindAllObjectsOfType(MonoReflectionType* type, int32_t mode)
{
    MonoClass* klass = ManagedClassFromReflectionType(type);
    if (klass == nullptr)
    {
        LogFindError("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    const TypeRecord* engineType = GetEngineTypeForManagedClass(klass);
    if (engineType == nullptr)
    {
        EngineString text =
            FormatString("FindAllObjectsOfType: The type has to be derived from VeltoEngine.Object. Type is %s.",
                         mono_class_get_name(klass));
        LogFindError(text.c_str());
        return nullptr;
    }

    Object* inlineObjects[kInlineObjectCount];
    dynamic_array<Object*> objects(kLabelTempAlloc);
    objects.assign_external(inlineObjects, kInlineObjectCount);
    objects.resize_uninitialized(0);
    Object::FindObjectsOfType(*engineType, objects, true);

    MonoObject* inlineWrappers[kInlineObjectCount];
    dynamic_array<MonoObject*> wrappers(kLabelTempAlloc);
    wrappers.assign_external(inlineWrappers, kInlineObjectCount);
    wrappers.resize_uninitialized(0);
    wrappers.reserve(objects.size());
    // Narrows the engine type to the class (a script class among all script objects). A wrapper's
    // vtable belongs to one class in the one domain, so the runtime is asked once per run of wrappers
    // sharing one: a runtime call per object would cost more than the whole search.
    const void* lastVTable = nullptr;
    bool lastMatches = false;
    for (Object* object : objects)
    {
        if (!TakesPart(*object, mode))
            continue;
        MonoObject* wrapper = GetOrCreateManagedWrapper(object);
        if (wrapper == nullptr)
            continue;
        if (wrapper->vtable != lastVTable)
        {
            lastVTable = wrapper->vtable;
            MonoClass* own = mono_object_get_class(wrapper);
            lastMatches = own == klass || ManagedClassIsSubclassOf(own, klass);
        }
        if (lastMatches)
            wrappers.push_back(wrapper);
    }
    return CreateManagedArrayOfObjects(wrappers.data(), wrappers.size(), klass);
}
