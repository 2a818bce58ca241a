#pragma once

// GameObject: the entity of a scene, with a name, a layer, a tag, its own active flag and the ordered
// list of its components (the Transform first once the object is complete). It keeps the OR of its
// components' handled-message masks, its cached active-in-hierarchy state and, while active in the
// hierarchy, its membership in one of the two active lists (tagged, untagged).
//
// Main thread only, except reading: loaders read game objects on the loading thread.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Text/SharedString.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameObjects/Component.h"
#include "Runtime/Objects/Messages/ComponentMessageDelivery.h"
#include "Runtime/Serialization/Transfer/SerializeEntryPoints.h"

#include <cstdint>

class AwakeQueue;
class GameObject;
class TransformBase;
class UnusedAssetScan;

// A node of a circular doubly linked active list. A head's owner is null; an object's node always
// names its object, and both links are null while the object is in no list.
struct GameObjectListNode
{
    GameObjectListNode* previous = nullptr;
    GameObjectListNode* next = nullptr;
    GameObject* owner = nullptr;

    bool IsLinked() const { return next != nullptr; }
    void Unlink();
    void InsertBefore(GameObjectListNode& position);
};

struct ActiveGameObjectLists
{
    GameObjectListNode tagged;
    GameObjectListNode untagged;
};
// The heads, from GameObject::InitializeClass to GameObject::CleanupClass; null outside.
ActiveGameObjectLists* GetActiveGameObjectLists();

// m_ActivationState bits.
constexpr uint32_t kActivatingChildren = 1;
constexpr uint32_t kActivatingComponents = 2;
constexpr uint32_t kDeactivatingChildren = 4;
constexpr uint32_t kDeactivatingComponents = 8;
constexpr uint32_t kActivationPassMask = 0xF;
constexpr uint32_t kBeingDestroyed = 16;

// m_IsActiveCached while it is not computed.
constexpr uint8_t kActiveNotComputed = 255;

constexpr uint64_t kDefaultCullSceneMask = 0x8000000000000000ull;

class GameObject : public EditorExtension
{
public:
    GameObject(MemoryLabel label, CreationMode mode);
    ~GameObject() override;

    // Bound to the record below the library (g_GameObjectTypeRecord), which the built-in messages name.
    static TypeRecord& s_Type;
    const TypeRecord* GetType() const override { return &s_Type; }

    static void RegisterClass();
    // The class hooks: the active-list heads.
    static void InitializeClass();
    static void CleanupClass();

    // ---- Object's operations ----
    void Reset() override;
    void AwakeAfterLoad(int32_t mode) override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    // Stores the flags, then gives them to every component.
    void SetHideFlags(uint32_t flags) override;
    const SharedString& GetSharedName() const { return m_Name; }

    // ---- The component list ----
    uint32_t GetComponentCount() const { return m_Component.size(); }
    // Null for an index beyond the list.
    Component* GetComponentAtIndex(uint32_t index) const;
    int32_t GetComponentIndex(const Component* component) const;
    const dynamic_array<ComponentPair>& GetComponentList() const { return m_Component; }
    dynamic_array<ComponentPair>& GetComponentListInternal() { return m_Component; }

    // The first component whose class is the type or derives from it; null components are skipped.
    Component* FindComponentByType(const TypeRecord& type) const
    {
        for (const ComponentPair& pair : m_Component)
        {
            if (uint32_t(pair.typeIndex) - type.runtimeTypeIndex < type.descendantCount && pair.component != nullptr)
                return pair.component;
        }
        return nullptr;
    }
    // The first component whose class is exactly the type.
    Component* QueryComponentExactType(const TypeRecord& type) const
    {
        for (const ComponentPair& pair : m_Component)
        {
            if (uint32_t(pair.typeIndex) == type.runtimeTypeIndex && pair.component != nullptr)
                return pair.component;
        }
        return nullptr;
    }
    // The first component derived from Transform, or null.
    TransformBase* GetTransform() const;

    // ---- Queries over the hierarchy (GameObjectQueries.cpp). Arrays are appended to, never cleared;
    // results are in pre-order: an object's components in list order before its children's, children
    // in child order.
    // The components deriving from the type, of this object and its descendants; without
    // includeInactive only those of objects active in the hierarchy.
    void GetComponentsInChildren(bool includeInactive, const TypeRecord& type, dynamic_array<Component*>& result) const;
    void GetAllComponentsInChildren(const TypeRecord& type, dynamic_array<Component*>& result) const;
    void GetComponentsInChildrenExactType(const TypeRecord& type, dynamic_array<Component*>& result) const;
    // The first match on this object, else on its parent, and so on up to the root.
    Component* FindComponentInParents(const TypeRecord& type) const;
    Component* FindComponentInParentsExactType(const TypeRecord& type) const;
    // For exactly MonoBehaviour, the first script behaviour whose managed object is of the script's class
    // or derives from it; for any other type FindComponentByType, the script ignored.
    Component* FindComponentByTypeOrScript(const TypeRecord& type, Object* script) const;
    uint32_t CountComponentsOfType(const TypeRecord& type) const;
    // The object, its components and its descendants with theirs, leaving out every object whose hide
    // flags share a bit with the mask; a game object left out, or a child whose Transform is, takes its
    // subtree with it.
    void CollectHierarchyObjects(uint32_t hideFlagMask, dynamic_array<Object*>& result);

    // Appends the component and sets it up.
    void AddComponentInternal(Component* component);
    // The component becomes index 0 (the first Transform of a new object), then is set up.
    void AddComponentAtFront(Component* component);
    // Appends and sets m_GameObject, nothing more: for internal objects built by code.
    void AttachComponentRaw(Component* component);
    // m_GameObject, hide flags, mask, then the component's awake: mode 8 when this object is active in
    // the hierarchy, else 0.
    void SetupAddedComponent(Component* component);
    // Takes the pair out, detaches the component and tells the remaining components; the component is
    // not destroyed.
    void RemoveComponentAtIndex(uint32_t index);
    // A Transform-derived component takes the place of the object's Transform, which is deleted.
    void ReplaceTransform(TransformBase& newTransform);
    void SwapComponents(uint32_t first, uint32_t second);
    // Stores the object the id names at the position when it is a component, else a null pair.
    void SetComponentFromInstanceID(uint32_t position, InstanceID id);

    // ---- Adding by code (ComponentAdding.h holds the checked operations) ----
    // False for null, for a class of which one is here and only one is allowed, and for a class that
    // conflicts with a component here.
    bool CanAddComponent(const TypeRecord* type) const;
    // The first component whose class derives from a class of the type's conflict list, or null.
    Component* FindConflictingComponent(const TypeRecord& type) const;
    // Whether a script behaviour of the class may join; on refusal the class that allows one instance
    // and the class of the behaviour already here.
    bool FindDisallowMultipleConflict(void* scriptClass, void*& limitingClass, void*& existingClass) const;
    // Produces, attaches and awakes a component without any rule, requirement or message.
    Component* AddComponentUnchecked(const TypeRecord& type);

    // ---- Messages ----
    void SendMessage(const MessageDescriptor& message, MessageData& data)
    {
        SendMessageToComponents(*this, m_Component, message, data);
    }
    bool WillHandleMessage(const MessageDescriptor& message) const
    {
        return ComponentsWillHandleMessage(m_Component, message);
    }
    uint32_t GetSupportedMessages() const { return m_SupportedMessages; }
    void RefreshMessageMask();

    // ---- Layer, tag, cull scene mask ----
    uint32_t GetLayer() const { return m_Layer; }
    // 0 to 31; any other layer is refused with an error.
    void SetLayer(uint32_t layer);
    uint16_t GetTag() const { return m_Tag; }
    void SetTag(uint16_t tag);
    // The cull mask of the scene that holds the Transform's root; all bits without a scene or without
    // a Transform.
    uint64_t GetCullSceneMask() const;
    uint64_t GetOwnCullSceneMask() const { return m_CullSceneMask; }
    // The mask of this object and every descendant; each descendant is told before its parent.
    void SetCullSceneMaskRecursively(uint64_t mask);

    // ---- Active lists ----
    void LinkIntoActiveList();
    void RefreshActiveListMembership();
    const GameObjectListNode& GetActiveListNode() const { return m_ActiveListNode; }

    // ---- Activation ----
    bool IsSelfActive() const { return m_IsActive; }
    // Active in the hierarchy: own flag set, not persistent, parent active in the hierarchy.
    bool IsActive() const
    {
        if (m_IsActiveCached != kActiveNotComputed)
            return m_IsActiveCached != 0;
        return RecomputeActiveInHierarchy();
    }
    bool RecomputeActiveInHierarchy() const;
    uint8_t GetActiveCache() const { return m_IsActiveCached; }
    void ForgetActiveCache() { m_IsActiveCached = kActiveNotComputed; }
    bool IsSelfAndAncestorsActive() const;
    uint32_t GetActivationState() const { return m_ActivationState; }
    bool IsActivating() const { return (m_ActivationState & kActivationPassMask) != 0; }
    bool IsBeingDestroyed() const { return (m_ActivationState & kBeingDestroyed) != 0; }

    void Activate();
    void Deactivate(int32_t deactivateMode);
    void SetActive(bool active);
    void SetActiveRecursively(bool active);
    // The own flag only, in every descendant and then here; no pass.
    void SetActiveFlagRecursively(bool active);
    // After Transform::SetParent: one pass, unless the cache was never computed.
    void UpdateActiveAfterParentChange();
    // The pass over this object and its subtree; the caller owns the queue and runs it afterwards.
    void ApplyActivationRecursively(AwakeQueue& queue);
    void ApplyDeactivationRecursively(int32_t deactivateMode, AwakeQueue& queue);
    // One pass with a fresh queue, then the queue is run.
    void ActivateAwakeRecursively(int32_t deactivateMode);
    // For the game object of the transform's root: when it is active in the hierarchy, clears its own
    // flag and runs a pass, answering true; RestoreRootActivation activates it again after a true.
    static bool DeactivateRootTemporarily(TransformBase& transform);
    static void RestoreRootActivation(TransformBase& transform, bool wasActive);

    // ---- Load-time repair (GameObjectConsistency.cpp) ----
    // Repairs the component list a reader left: repeated entries, components that did not load, wrong
    // type indices, components owned elsewhere or by nobody, and several Transforms or none. Each repair
    // is logged as an error; the object may be destroyed by script code run around a Transform merge.
    void CheckConsistency() override;
    // Leaves exactly one Transform, at index 0: further ones are merged into the kept one (a Transform
    // into a RectTransform) and destroyed, a missing one is added. True when exactly one was present.
    // A persistent object with several is left alone (false) unless allowPersistent.
    bool EnsureUniqueTransform(bool allowPersistent);

    // ---- Other operations ----
    // Being destroyed from now on; every component is told first.
    void WillDestroyGameObject();
    // Layer, tag, own active flag and name; the destination's cache is forgotten.
    void CopyBasicProperties(GameObject& destination) const;
    bool IsStatic() const { return false; }
    void MarkComponentsReachable(UnusedAssetScan& scan) const;

    // ---- Serialized form ----
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS

private:
    template <class TransferFunction>
    void SerializeComponents(TransferFunction& transfer);
    template <class TransferFunction>
    void TransferName(TransferFunction& transfer);
    void ReadComponentsConverting(ConvertingReader& reader);
    void ReadOldComponentsConverting(ConvertingReader& reader);
    // Replaces the pair's component by the object the id names when it is a component; 0 for null.
    void SetReadComponent(ComponentPair& pair, InstanceID id, uint32_t flags);

    enum class TransformRepair
    {
        kSingle,
        kMerged,
        kAdded,
        kRefusedPersistent,
        // Script code run by a merge destroyed this object; nothing of it may be touched.
        kDestroyed,
    };
    TransformRepair RepairTransforms(bool allowPersistent);
    // Takes the pair out and moves the later ones down; the component itself is not touched.
    void RemovePairPlainly(uint32_t index);

    void RunActivationPass(int32_t deactivateMode, AwakeQueue& queue);
    // One object of a pass: its state settled on the way down (false when it is inside a pass
    // already), its components queued or deactivated once its subtree is done.
    bool EnterActivationPass(const GameObject* parent, const TransformBase* parentTransform, TransformBase* transform,
                             bool& active, bool& changed);
    void LeaveActivationPass(bool active, bool changed, int32_t deactivateMode, AwakeQueue& queue);
    void RunPassAndAwake(int32_t deactivateMode);

    dynamic_array<ComponentPair> m_Component;
    uint64_t m_CullSceneMask = kDefaultCullSceneMask;
    uint32_t m_Layer = 0;
    uint16_t m_Tag = 0;
    bool m_IsActive = false;
    // 0 false, 1 true, 255 not computed; settled by IsActive, which is a query.
    mutable uint8_t m_IsActiveCached = kActiveNotComputed;
    uint32_t m_ActivationState = 0;
    uint32_t m_SupportedMessages = 0;
    SharedString m_Name;
    GameObjectListNode m_ActiveListNode;
};

// Moves source's place in the hierarchy, its scene root and its children to target, and optionally
// its local values; used when load-time repair keeps a different transform than the one loaded.
void TransferTransformHierarchy(TransformBase& source, TransformBase& target, bool copyLocalValues);

// The records the object model tests components against; the class-initialise hook of GameObject
// settles them, and they follow whatever class fills each row.
const TypeRecord& GetTransformTypeRecord();
const TypeRecord& GetRectTransformTypeRecord();
const TypeRecord& GetBehaviourTypeRecord();
// The class of every script behaviour.
const TypeRecord& GetMonoBehaviourTypeRecord();
