#include "Runtime/Mono/ScriptObjectDestruction.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Loading/AssetBundles/AssetBundle.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/GameObjects/DelayedCallManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/ObjectDestruction.h"
#include "Runtime/Objects/GameObjects/TransformBase.h"
#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Objects/PPtr.h"

#include <cmath>

namespace
{
// Disabling runs OnDisable, which may destroy anything: the game object is looked up again for every
// component.
void DisableBehavioursOf(InstanceID gameObjectID)
{
    for (uint32_t i = 0;; ++i)
    {
        GameObject* gameObject = IdToObjectOfType<GameObject>(gameObjectID, false);
        if (gameObject == nullptr || i >= gameObject->GetComponentCount())
            return;
        Component* component = gameObject->GetComponentAtIndex(i);
        if (component != nullptr && component->IsDerivedFrom(Behaviour::s_Type))
            static_cast<Behaviour*>(component)->SetEnabled(false);
    }
}

void DisableBehavioursOfGameObjectAndChildren(InstanceID gameObjectID)
{
    DisableBehavioursOf(gameObjectID);
    GameObject* gameObject = IdToObjectOfType<GameObject>(gameObjectID, false);
    TransformBase* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (transform == nullptr)
        return;
    dynamic_array<InstanceID> children(kLabelTempAlloc);
    for (uint32_t i = 0; i < transform->GetChildCount(); ++i)
    {
        TransformBase* child = transform->GetChild(i);
        if (GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr)
            children.push_back(childObject->GetInstanceID());
    }
    for (InstanceID child : children)
        DisableBehavioursOf(child);
}

void LogUnloadRefusal(const char* text, const Object& object)
{
    LogMessage(text, 0, "", 0, kLogModeError, object.GetInstanceID());
}
} // namespace

void DestroyObjectAfterDelay(InstanceID id, float delay)
{
    Object* object = InstanceIdToObjectWithLoad(id);
    if (object == nullptr)
        return;
    // A delay that is not finite is refused by the queue below; nothing may be disabled for it either.
    if (std::isfinite(delay) && delay <= 0.0f)
    {
        if (object->IsDerivedFrom(Behaviour::s_Type))
            static_cast<Behaviour*>(object)->SetEnabled(false);
        else if (object->IsDerivedFrom(GameObject::s_Type))
            DisableBehavioursOfGameObjectAndChildren(id);
        // Only a live object: one that OnDisable destroyed is not loaded again.
        object = IdToObject(id, false);
        if (object == nullptr)
            return;
    }
    if (!CheckObjectMayBeDestroyed(object))
        return;
    DestroyObjectDelayed(object, delay);
}

void DestroyObjectImmediateFromScript(Object* object)
{
    if (CheckObjectMayBeDestroyed(object))
        DestroyObjectImmediate(object, false);
}

void UnloadAssetFromScript(Object* object)
{
    if (object == nullptr)
        return;
    if (!object->IsPersistent())
    {
        LogUnloadRefusal("UnloadAsset can only be used on assets;", *object);
        return;
    }
    const bool isScript = object->IsDerivedFrom(MonoBehaviour::s_Type);
    const bool isScriptAsset = isScript && static_cast<MonoBehaviour*>(object)->HasScriptableObjectScript();
    if (!isScriptAsset && (object->IsDerivedFrom(GameObject::s_Type) || object->IsDerivedFrom(AssetBundle::s_Type) ||
                           object->IsDerivedFrom(Component::s_Type)))
    {
        LogUnloadRefusal("UnloadAsset may only be used on individual assets and can not be used on GameObject's / "
                         "Components or AssetBundles",
                         *object);
        return;
    }
    if (isScript)
    {
        const InstanceID id = object->GetInstanceID();
        static_cast<MonoBehaviour*>(object)->WillUnloadScriptableObject();
        // OnDisable may have destroyed the object.
        object = GetInstanceIdMap().Find(id);
        if (object == nullptr)
            return;
    }
    DeleteObjectIgnoringStore(object);
}
