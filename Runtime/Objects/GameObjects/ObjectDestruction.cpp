#include "Runtime/Objects/GameObjects/ObjectDestruction.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Objects/GameObjects/BatchDelete.h"
#include "Runtime/Objects/GameObjects/ComponentAdding.h"
#include "Runtime/Objects/GameObjects/ComponentRequirements.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/GameObjectSubtreeWalk.h"
#include "Runtime/Objects/GameObjects/ISceneManager.h"
#include "Runtime/Objects/GameObjects/TransformBase.h"
#include "Runtime/Objects/IObjectStore.h"
#include "Runtime/Objects/IScriptBridge.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Objects/ScriptCallSurvival.h"

#include <algorithm>

namespace
{
constexpr uint32_t kHideFlagDontAllowDestruction = 64;

const char kMultipleTimes[] =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char kGameObjectInPass[] = "Cannot destroy GameObject while it is being activated or deactivated.";

void LogError(const char* text, const Object* context)
{
    LogMessage(text, 0, "", 0, kLogModeError, context != nullptr ? context->GetInstanceID() : 0);
}

bool IsScriptBehaviour(const Object& object)
{
    return object.IsDerivedFrom(GetMonoBehaviourTypeRecord());
}

void CollectObject(Object* object, BatchDelete& batch)
{
    // The store's lock comes before the object lock, so this happens outside the flush.
    if (object->IsPersistent())
    {
        if (IObjectStore* store = InterfaceSlot<IObjectStore>::Get())
            store->MakeObjectUnpersistent(object->GetInstanceID(), UnpersistKind::kDestroy);
    }
    if (batch.IsFull())
    {
        batch.Flush();
        batch.Reset(BatchDelete::kMaxCapacity);
    }
    batch.Add(object);
}

// A child that could not be destroyed (inside a pass) must not keep its freed parent: it becomes a root of
// the scene the destroyed hierarchy belonged to.
void MoveSurvivorToScene(TransformBase& survivor, Scene* scene)
{
    TransformBase* father = survivor.GetParent();
    if (father != nullptr)
    {
        father->RemoveChildInternal(&survivor);
        survivor.SetParentInternal(nullptr);
    }
    survivor.BuildHierarchy();
    ISceneManager* scenes = GetSceneManagerInterface();
    if (scenes != nullptr && scene != nullptr)
        scenes->AddSceneRoot(*scene, survivor);
}

void DestroyComponentImmediate(Component& component, bool skipDependencyCheck)
{
    if (IsScriptBehaviour(component))
    {
        IScriptBridge* bridge = GetScriptBridge();
        if (bridge != nullptr && bridge->IsBehaviourBeingDestroyed(&component))
        {
            LogError(kMultipleTimes, nullptr);
            return;
        }
    }
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr)
    {
        component.OnBeforeDestroy();
        DeleteObjectNow(&component);
        return;
    }
    if ((GetDisallowedOperationFlags() & kDisallowImmediateDestruction) != 0)
    {
        LogError("Destroying components immediately is not permitted during physics trigger/contact, animation event "
                 "callbacks or OnValidate. You must use Destroy instead.",
                 &component);
        return;
    }
    if (gameObject->IsBeingDestroyed())
    {
        LogError(kMultipleTimes, nullptr);
        return;
    }
    if (gameObject->IsActivating())
    {
        LogError("Cannot destroy Component while GameObject is being activated or deactivated.", gameObject);
        return;
    }
    if (!skipDependencyCheck)
    {
        EngineString error;
        if (!CanRemoveComponent(component, nullptr, &error))
        {
            LogError(error.c_str(), &component);
            return;
        }
    }
    if (component.IsDerivedFrom(GetTransformTypeRecord()))
    {
        const char* className = component.GetType()->name;
        EngineString text = FormatString("Can't destroy %s component of '%s'. If you want to destroy the game object, "
                                         "please call 'Destroy' on the game object instead. Destroying the %s "
                                         "component is not allowed.",
                                         className, gameObject->GetName(), className);
        LogError(text.c_str(), &component);
        return;
    }

    // Script code run by the deactivation or the destroy notice may destroy the component itself.
    const ScriptCallSurvival survival(component);
    if (gameObject->IsActive())
    {
        component.Deactivate(1);
        if (!survival.Survived())
            return;
    }
    component.OnBeforeDestroy();
    if (!survival.Survived())
        return;
    int32_t index = gameObject->GetComponentIndex(&component);
    if (index < 0)
        LogError("Component Removing internal failure", nullptr);
    else
        gameObject->RemoveComponentAtIndex(uint32_t(index));
    DeleteObjectNow(&component);
}

void DestroyGameObjectImmediate(GameObject& gameObject)
{
    if ((GetDisallowedOperationFlags() & kDisallowImmediateDestruction) != 0)
    {
        LogError("Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event "
                 "callbacks or OnValidate. You must use Destroy instead.",
                 &gameObject);
        return;
    }
    if (gameObject.IsBeingDestroyed())
    {
        LogError(kMultipleTimes, nullptr);
        return;
    }
    if (gameObject.IsActivating())
    {
        LogError(kGameObjectInPass, &gameObject);
        return;
    }
    // A script behaviour of this object is inside its own destruction (its OnDestroy asks for the object):
    // going on would free the behaviour under its running call.
    if (IScriptBridge* bridge = GetScriptBridge())
    {
        for (uint32_t i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Component* component = gameObject.GetComponentAtIndex(i);
            if (component != nullptr && IsScriptBehaviour(*component) && bridge->IsBehaviourBeingDestroyed(component))
            {
                LogError("DestroyImmediate should not be called on the same game object when destroying a "
                         "MonoBehaviour",
                         component);
                return;
            }
        }
    }
    if (TransformBase* transform = gameObject.GetTransform())
    {
        TransformBase* father = transform->GetParent();
        GameObject* parent = father != nullptr ? father->GetGameObjectPtr() : nullptr;
        // A parent in the phase of its own components does not stop the destruction.
        if (parent != nullptr && (parent->GetActivationState() & (kActivatingChildren | kDeactivatingChildren)) != 0)
        {
            LogError("Cannot destroy GameObject while it's parent is being activated or deactivated.", &gameObject);
            return;
        }
    }
    DestroyGameObjectHierarchy(gameObject);
}

// The subtrees of survivors were left out of the batch; they leave before anything is freed.
void CollectAndFlush(std::initializer_list<GameObject*> roots, const dynamic_array<GameObject*>* moreRoots,
                     uint32_t count, const dynamic_array<TransformBase*>& survivors, Scene* scene)
{
    for (TransformBase* survivor : survivors)
        MoveSurvivorToScene(*survivor, scene);
    if (count == 0)
        return;
    BatchDelete batch;
    batch.Reset(count);
    for (GameObject* root : roots)
        CollectHierarchyForDelete(*root, batch);
    if (moreRoots != nullptr)
    {
        for (GameObject* root : *moreRoots)
            CollectHierarchyForDelete(*root, batch);
    }
    batch.Flush();
}
} // namespace

void DestroyObjectImmediate(Object* object, bool skipDependencyCheck)
{
    if (object == nullptr)
        return;
    if (object->IsDerivedFrom(Component::s_Type))
    {
        DestroyComponentImmediate(*static_cast<Component*>(object), skipDependencyCheck);
        return;
    }
    if (object->IsDerivedFrom(GameObject::s_Type))
    {
        DestroyGameObjectImmediate(*static_cast<GameObject*>(object));
        return;
    }
    const TypeRecord* assetBundle = GetCoreClassType("AssetBundle");
    if (assetBundle != nullptr && object->IsDerivedFrom(*assetBundle))
    {
        LogError("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an "
                 "AssetBundle.",
                 object);
        return;
    }
    DeleteObjectNow(object);
}

bool CheckObjectMayBeDestroyed(Object* object)
{
    if (object == nullptr || (object->GetHideFlags() & kHideFlagDontAllowDestruction) == 0)
        return true;
    EngineString text = FormatString("Destroying object \"%s\" is not allowed at this time.", object->GetName());
    LogError(text.c_str(), object);
    return false;
}

bool CanRemoveComponent(Component& component, const TypeRecord* replacement, EngineString* error)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr || gameObject->GetComponentIndex(&component) < 0)
        return false;
    const TypeRecord& transformType = GetTransformTypeRecord();
    const TypeRecord* ownType = component.GetType();
    if (ownType == &transformType)
    {
        if (error != nullptr)
            *error = FormatString("Can't destroy Transform component of '%s'. If you want to destroy the game object, "
                                  "please call 'Destroy' on the game object instead. Destroying the transform "
                                  "component is not allowed.",
                                  gameObject->GetName());
        return false;
    }

    IScriptBridge* bridge = GetScriptBridge();
    const TypeRecord* monoBehaviour = &GetMonoBehaviourTypeRecord();
    const bool isScript = IsScriptBehaviour(component);
    void* ownClass = isScript && bridge != nullptr ? bridge->GetBehaviourManagedClass(&component) : nullptr;
    void* replacementClass =
        replacement != nullptr && bridge != nullptr ? bridge->GetManagedClassForEngineType(*replacement) : nullptr;

    EngineString dependents(kLabelTempAlloc);
    uint32_t dependentCount = 0;
    uint32_t sameKind = 0;
    auto addDependent = [&](const char* name, const char* suffix)
    {
        if (dependentCount++ != 0)
            dependents += ", ";
        dependents += name;
        dependents += suffix;
    };
    dynamic_array<void*> requiredClasses(kLabelTempAlloc);
    const dynamic_array<ComponentPair>& list = gameObject->GetComponentList();
    for (uint32_t i = 0; i < list.size(); ++i)
    {
        Component* other = list[i].component;
        if (other == nullptr)
            continue;
        const TypeRecord* otherType = other->GetType();
        const ComponentTypeList& required = GetRequiredComponentTypes(*otherType);
        // Exact membership: a requirement on a base class of this component's class is met by others too.
        if (std::find(required.begin(), required.end(), ownType) != required.end())
            addDependent(otherType->name, "");

        if (otherType != monoBehaviour)
        {
            if (otherType == ownType)
                ++sameKind;
            continue;
        }
        void* otherClass = bridge != nullptr ? bridge->GetBehaviourManagedClass(other) : nullptr;
        if (otherClass == nullptr)
            continue;
        requiredClasses.clear();
        bridge->GetRequiredComponentTypes(otherClass, requiredClasses);
        for (void* requiredClass : requiredClasses)
        {
            if (requiredClass == nullptr || !ComponentIsOfManagedClass(component, requiredClass))
                continue;
            bool met =
                replacementClass != nullptr && (replacementClass == requiredClass ||
                                                bridge->ManagedClassIsSubclassOf(replacementClass, requiredClass));
            for (uint32_t j = 0; j < list.size() && !met; ++j)
            {
                Component* candidate = list[j].component;
                met = candidate != nullptr && candidate != &component && candidate != other &&
                      ComponentIsOfManagedClass(*candidate, requiredClass);
            }
            if (!met)
            {
                addDependent(bridge->GetManagedClassName(otherClass), " (Script)");
                break;
            }
        }
        if (otherClass == ownClass)
            ++sameKind;
    }

    if (dependentCount != 0 && sameKind <= 1)
    {
        if (error != nullptr)
        {
            EngineString name = isScript && bridge != nullptr ? bridge->GetBehaviourScriptClassName(&component)
                                                              : EngineString(ownType->name);
            if (isScript)
                name += " (Script)";
            *error = FormatString("Can't remove %s because %s depends on it", name.c_str(), dependents.c_str());
        }
        return false;
    }
    if (error != nullptr)
        *error = EngineString();
    return true;
}

void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    gameObject.Deactivate(2);
    // Script code of the deactivation may have started a pass on the object: it stays whole, still in its
    // parent, rather than an orphan in no root list.
    if (gameObject.IsActivating())
    {
        LogError(kGameObjectInPass, &gameObject);
        return;
    }
    uint32_t count = 0;
    dynamic_array<TransformBase*> survivors(kLabelTempAlloc);
    PrepareHierarchyForDestroy(gameObject, count, &survivors);

    Scene* scene = nullptr;
    if (TransformBase* transform = gameObject.GetTransform())
    {
        ISceneManager* scenes = GetSceneManagerInterface();
        scene = scenes != nullptr ? scenes->GetScene(*transform) : nullptr;
        transform->RemoveFromParentOnDestroy(true);
    }
    CollectAndFlush({&gameObject}, nullptr, count, survivors, scene);
}

void PrepareHierarchyForDestroy(GameObject& gameObject, uint32_t& count, dynamic_array<TransformBase*>* survivors)
{
    GameObject* root = &gameObject;
    WalkGameObjectSubtree(
        gameObject,
        [&](GameObject& current, uint32_t&)
        {
            if (&current != root && current.IsActivating())
            {
                LogError(kGameObjectInPass, &current);
                if (survivors != nullptr)
                    survivors->push_back(current.GetTransform());
                return false;
            }
            current.WillDestroyGameObject();
            count += current.GetComponentCount() + 1;
            return true;
        },
        [](GameObject&, uint32_t) {});
}

void CollectHierarchyForDelete(GameObject& gameObject, BatchDelete& batch)
{
    if (gameObject.IsActivating())
    {
        LogError(kGameObjectInPass, &gameObject);
        return;
    }
    GameObject* root = &gameObject;
    WalkGameObjectSubtree(
        gameObject,
        // Tested before descending: the subtree of a child that was not marked is alive.
        [root](GameObject& current, uint32_t&)
        { return &current == root || (current.IsBeingDestroyed() && !current.IsActivating()); },
        [&batch](GameObject& current, uint32_t)
        {
            const dynamic_array<ComponentPair>& list = current.GetComponentList();
            for (uint32_t i = 0; i < list.size(); ++i)
            {
                if (Component* component = list[i].component)
                    CollectObject(component, batch);
            }
            CollectObject(&current, batch);
        });
}

void DestroyTransformChildren(TransformBase& transform)
{
    dynamic_array<GameObject*> children(kLabelTempAlloc);
    for (uint32_t i = 0; i < transform.GetChildCount(); ++i)
    {
        if (GameObject* child = transform.GetChild(i)->GetGameObjectPtr())
            children.push_back(child);
    }
    uint32_t count = 0;
    dynamic_array<GameObject*> prepared(kLabelTempAlloc);
    dynamic_array<TransformBase*> survivors(kLabelTempAlloc);
    for (GameObject* child : children)
    {
        child->Deactivate(2);
        if (child->IsActivating())
        {
            LogError(kGameObjectInPass, child);
            continue;
        }
        PrepareHierarchyForDestroy(*child, count, &survivors);
        prepared.push_back(child);
    }
    ISceneManager* scenes = GetSceneManagerInterface();
    Scene* scene = scenes != nullptr ? scenes->GetScene(transform) : nullptr;
    // The transform stays: its children leave it before they are freed.
    for (GameObject* child : prepared)
    {
        if (TransformBase* childTransform = child->GetTransform())
            childTransform->RemoveFromParentOnDestroy(false);
    }
    CollectAndFlush({}, &prepared, count, survivors, scene);
}

void DeleteGameObjectWithoutStore(GameObject& gameObject)
{
    ObjectMapLock hold;
    const dynamic_array<ComponentPair>& list = gameObject.GetComponentList();
    for (uint32_t i = 0; i < list.size(); ++i)
        DeleteObjectWithoutLock(list[i].component);
    DeleteObjectWithoutLock(&gameObject);
}

void DeleteHierarchyWithoutStore(GameObject& gameObject)
{
    WalkGameObjectSubtree(
        gameObject, [](GameObject&, uint32_t&) { return true; },
        [](GameObject& current, uint32_t) { DeleteGameObjectWithoutStore(current); });
}
