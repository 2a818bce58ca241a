#include "Runtime/Objects/Instantiation/Instantiation.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/IScriptBridge.h"
#include "Runtime/Objects/Messages/TransformMessages.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/ObjectStore/AwakeQueue.h"
#include "Runtime/Serialization/Streams/MemoryBlockReader.h"
#include "Runtime/Serialization/Streams/MemoryBlockStream.h"
#include "Runtime/Serialization/Transfer/DirectReader.h"
#include "Runtime/Serialization/Transfer/DirectWriter.h"
#include "Runtime/Serialization/Transfer/ReferenceRemapper.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformTempBuffer.h"
#include "Runtime/Transform/TransformWorldMath.h"

#include <algorithm>

namespace
{
constexpr uint32_t kReservedClonePairs = 64;
constexpr uint32_t kReservedStreamBlocks = 256;
// The reader's own bit of a copy made by instantiation.
constexpr uint32_t kSerializeReadForClone = 0x10000000;
constexpr uint32_t kCloneWriteFlags = kSerializeWithoutOwnerReference;
constexpr uint32_t kCloneReadFlags =
    kSerializeReadForClone | kSerializeWithoutOwnerReference | kSerializeForInstantiation;
constexpr uint32_t kCloneRemapFlags = kSerializeWithoutOwnerReference | kSerializeForInstantiation;

constexpr const char kParentBeingDestroyedMessage[] =
    "Cannot instantiate objects with a parent which is being destroyed. New object will be created without a parent.";

// Every clone is registered as it is made; the caller holds the object lock.
Object* ProduceLocked(const TypeRecord* type)
{
    return Object::Produce(type, 0, kLabelBaseObject, kCreateCallerHoldsLock);
}

// The objects of each pair, kept while one operation copies them so that the copy step needs no
// look-ups in the instance-id map; set only inside CloneObjectImpl.
struct ClonedObjects
{
    InstanceID sourceID;
    Object* source;
    Object* clone;
};
dynamic_array<ClonedObjects>* s_RecordedObjects = nullptr;

void AddPair(CloneMap& map, Object& source, Object& clone)
{
    map.push_back(InstanceIDPair{source.GetInstanceID(), clone.GetInstanceID()});
    if (s_RecordedObjects != nullptr)
        s_RecordedObjects->push_back(ClonedObjects{source.GetInstanceID(), &source, &clone});
}

// A script behaviour copy runs the script of its source; the data copy then fills its fields.
void TakeOverScript(Object& clone, Object& source)
{
    if (!clone.IsDerivedFrom(GetMonoBehaviourTypeRecord()))
        return;
    if (IScriptBridge* bridge = GetScriptBridge())
        bridge->CopyScriptFrom(&clone, &source);
}

// The game object that the copy would be made of, when the source is a game object or one's component.
GameObject* SourceGameObject(Object& source)
{
    if (source.IsDerivedFrom(GameObject::s_Type))
        return static_cast<GameObject*>(&source);
    if (source.IsDerivedFrom(Component::s_Type))
        return static_cast<Component&>(source).GetGameObjectPtr();
    return nullptr;
}

Transform* FindTransform(const GameObject& gameObject)
{
    return static_cast<Transform*>(gameObject.FindComponentByType(GetTransformTypeRecord()));
}

void NameCopy(Object& copy)
{
    EngineString name = StringConcat(copy.GetName(), "(Clone)");
    copy.SetName(name.c_str());
}

// The parent hears of its new child only while it is still alive after the copies' awake code ran.
void TellParentChildrenChanged(InstanceID parentID)
{
    Object* parent = InstanceIDToObject(parentID);
    if (parent == nullptr)
        return;
    MessageData none;
    static_cast<Component*>(parent)->SendMessage(g_TransformChildrenChangedMessage, none);
}

Object* FindClone(const CloneMap& map, InstanceID sourceID)
{
    const InstanceIDRemapTable table(map);
    const InstanceID cloneID = table.Find(sourceID);
    return cloneID == sourceID ? nullptr : InstanceIDToObject(cloneID);
}
} // namespace

GameObject* CloneGameObjectAndComponents(GameObject& source, CloneMap& map)
{
    GameObject* clone = static_cast<GameObject*>(ProduceLocked(&GameObject::s_Type));
    AddPair(map, source, *clone);
    source.CopyBasicProperties(*clone);
    clone->ForgetActiveCache();

    const dynamic_array<ComponentPair>& sourceList = source.GetComponentList();
    dynamic_array<ComponentPair>& list = clone->GetComponentListInternal();
    list.resize_uninitialized(sourceList.size());
    for (uint32_t i = 0; i < sourceList.size(); ++i)
    {
        Component* original = sourceList[i].component;
        if (original == nullptr)
        {
            list[i] = ComponentPair{sourceList[i].typeIndex, nullptr};
            continue;
        }
        Component* copy = static_cast<Component*>(ProduceLocked(original->GetType()));
        TakeOverScript(*copy, *original);
        list[i] = ComponentPair{sourceList[i].typeIndex, copy};
        copy->SetGameObjectInternal(clone);
        AddPair(map, *original, *copy);
    }
    return clone;
}

Transform* CloneTransformHierarchy(Transform& source, Transform* parent, CloneMap& map)
{
    source.EnsureHierarchy();
    const uint32_t count = source.GetHierarchyHandle().hierarchy->deepChildCount[source.GetNodeIndex()];
    const uint32_t systemMask = Transform::GetOwnChangeSystemMask();

    TransformHierarchy* to;
    int32_t first = 0;
    int32_t last = int32_t(count) - 1;
    int32_t insertAfter = -1;
    int32_t rootParentIndex = -1;
    if (parent != nullptr)
    {
        parent->EnsureHierarchy();
        // A source under the same root lives in the block that may be reallocated here: its node is read
        // only afterwards.
        parent->ReserveHierarchyCapacity(count);
        insertAfter = parent->GetLastDescendantIndex();
        to = parent->GetHierarchyHandle().hierarchy;
    }
    const TransformHierarchy& from = *source.GetHierarchyHandle().hierarchy;
    const int32_t sourceRoot = source.GetNodeIndex();
    if (parent != nullptr)
    {
        to->CopySubtree(from, sourceRoot, first, last, systemMask, true);
        rootParentIndex = parent->GetNodeIndex();
    }
    else
    {
        to = TransformHierarchy::Create(count, kLabelTransform);
        to->CopyAll(from, sourceRoot, systemMask, true);
    }
    to->changedSystems |= systemMask;

    TransformTempBuffer<Transform*> sourceOfSlot(to->capacity);
    TransformTempBuffer<int32_t> slotOfSourceNode(from.capacity);
    int32_t slot = first;
    int32_t node = sourceRoot;
    for (uint32_t left = count; left > 0; --left, slot = to->next[slot], node = from.next[node])
    {
        Transform* original = from.transforms[node];
        sourceOfSlot[uint32_t(slot)] = original;
        slotOfSourceNode[uint32_t(node)] = slot;
        Transform* copy;
        if (GameObject* owner = original->GetGameObjectPtr())
            copy = FindTransform(*CloneGameObjectAndComponents(*owner, map));
        else
        {
            copy = static_cast<Transform*>(ProduceLocked(original->GetType()));
            AddPair(map, *original, *copy);
        }
        to->transforms[slot] = copy;
        // Pre-order: the source's parent has its slot already.
        to->parentIndices[slot] =
            node == sourceRoot ? rootParentIndex : slotOfSourceNode[uint32_t(from.parentIndices[node])];
    }

    RebindClonedTransforms(*to, sourceOfSlot.data(), slotOfSourceNode.data(), first);
    Transform* root = to->transforms[first];
    if (parent != nullptr)
    {
        parent->GetChildrenInternal().push_back(root);
        to->LinkAfter(insertAfter, first, last);
        to->AddToDeepChildCounts(parent->GetNodeIndex(), int32_t(count));
    }
    return root;
}

bool ProduceClones(Object& source, Transform* parent, CloneMap& map)
{
    GameObject* gameObject = SourceGameObject(source);
    Transform* transform = gameObject != nullptr ? FindTransform(*gameObject) : nullptr;
    if (gameObject != nullptr && transform == nullptr)
    {
        // Game objects made by code can lack one; there is no hierarchy to copy.
        EngineString message =
            FormatString("Cannot copy the game object '%s': it has no Transform component.", gameObject->GetName());
        LogMessage(message.c_str(), 0, "", 0, kLogModeError, gameObject->GetInstanceID());
        return false;
    }

    map.reserve(std::max(map.capacity(), kReservedClonePairs));
    LockObjectMap();
    if (transform != nullptr)
        CloneTransformHierarchy(*transform, parent, map);
    else
    {
        Object* clone = ProduceLocked(source.GetType());
        TakeOverScript(*clone, source);
        AddPair(map, source, *clone);
    }
    UnlockObjectMap();
    std::sort(map.begin(), map.end(),
              [](const InstanceIDPair& a, const InstanceIDPair& b) { return a.source < b.source; });
    return true;
}

namespace
{
// The clones' objects in the map's order, with the deletion count at which they were known alive.
struct RecordedClones
{
    dynamic_array<ClonedObjects> objects{kLabelTempAlloc};
    uint32_t deletionCount = 0;
};

Object* CloneRecorded(Object& source, Transform* parent, CloneMap& map, RecordedClones& clones)
{
    const InstanceID sourceID = source.GetInstanceID();
    dynamic_array<ClonedObjects>& recorded = clones.objects;
    recorded.reserve(std::max(map.capacity(), kReservedClonePairs));
    s_RecordedObjects = &recorded;
    const bool produced = ProduceClones(source, parent, map);
    s_RecordedObjects = nullptr;
    if (!produced)
        return nullptr;
    // In the map's order: ascending source id.
    std::sort(recorded.begin(), recorded.end(),
              [](const ClonedObjects& a, const ClonedObjects& b) { return a.sourceID < b.sourceID; });

    MemoryBlockStream stream(kLabelTempAlloc, kReservedStreamBlocks);
    InstanceIDRemapTable table(map);
    ReferenceRemapper remapper(kCloneRemapFlags, true);
    remapper.SetFunctor(&table);
    // Nothing runs between producing and copying that could destroy these objects: no look-ups.
    for (const ClonedObjects& objects : recorded)
    {
        Object* original = objects.source;
        Object* clone = objects.clone;
        // Their state was copied with the hierarchy; classes derived from them have data of their own.
        const TypeRecord* type = original->GetType();
        if (type == &Transform::s_Type || type == &GameObject::s_Type)
            continue;

        DirectWriter writer(kCloneWriteFlags, kLabelTempAlloc);
        writer.Init(&stream);
        original->WriteSerialized(writer);
        const uint32_t size = writer.GetCache().GetPosition();
        writer.Complete();

        MemoryBlockReader blocks(stream.GetBlocks(), int32_t(size), int32_t(kMemoryBlockStreamBlockSize));
        DirectReader reader(kCloneReadFlags, clone->GetMemoryLabel());
        reader.Init(&blocks, 0, size);
        clone->ReadSerialized(reader);

        clone->RemapReferences(remapper);
    }
    clones.deletionCount = GetObjectDeletionCount();
    return FindClone(map, sourceID);
}

// Awake code may destroy anything: only ids are kept across it. The recorded objects save the look-ups
// of the clones as long as no object at all was deleted since they were made.
void AwakeRecorded(Object*& copy, CloneMap& map, const RecordedClones* clones)
{
    const InstanceID copyID = copy != nullptr ? copy->GetInstanceID() : 0;
    InstanceID gameObjectID = 0;
    if (copy != nullptr && copy->IsDerivedFrom(GetTransformTypeRecord()))
    {
        if (GameObject* owner = static_cast<Component*>(copy)->GetGameObjectPtr())
            gameObjectID = owner->GetInstanceID();
    }

    AwakeQueue queue(kLabelTempAlloc);
    queue.Reserve(map.size());
    if (clones != nullptr && clones->deletionCount == GetObjectDeletionCount() && clones->objects.size() == map.size())
    {
        for (const ClonedObjects& objects : clones->objects)
        {
            // A game object hands its flags on to its components; here every component has a pair of
            // its own, so the game object's own flags are enough.
            if (objects.clone->GetType() == &GameObject::s_Type)
                objects.clone->Object::SetHideFlags(0);
            else
                objects.clone->SetHideFlags(0);
            queue.Add(*objects.clone);
        }
    }
    else
    {
        for (const InstanceIDPair& pair : map)
        {
            Object* clone = InstanceIDToObject(pair.clone);
            if (clone == nullptr)
                continue;
            clone->SetHideFlags(0);
            queue.Add(*clone);
        }
    }
    queue.AwakeAll(kInstantiateOrCreateFromCode, false);

    if (gameObjectID != 0)
    {
        Object* owner = InstanceIDToObject(gameObjectID);
        copy = owner != nullptr ? FindTransform(*static_cast<GameObject*>(owner)) : nullptr;
    }
    else
        copy = InstanceIDToObject(copyID);
}

Object* InstantiateRecorded(Object& source, Transform* parent, const Vector3f& position, const Quaternionf& rotation,
                            CloneMap& map, RecordedClones& clones)
{
    Object* copy = CloneRecorded(source, parent, map, clones);
    if (copy == nullptr)
        return nullptr;
    TransformBase* transform = GetTransformOf(copy);
    NameCopy(*copy);
    if (transform != nullptr)
    {
        Transform& t = static_cast<Transform&>(*transform);
        if (t.GetType() == &RectTransform::s_Type)
            t.AwakeAfterLoad(kDidLoadFromCopy);
        t.SetPosition(position);
        t.SetRotation(rotation);
    }
    return copy;
}
} // namespace

Object* CloneObjectImpl(Object& source, Transform* parent, CloneMap& map)
{
    RecordedClones clones;
    return CloneRecorded(source, parent, map, clones);
}

Object* InstantiateObject(Object& source, Transform* parent, const Vector3f& position, const Quaternionf& rotation,
                          CloneMap& map)
{
    RecordedClones clones;
    return InstantiateRecorded(source, parent, position, rotation, map, clones);
}

void AwakeInstantiatedObjects(Object*& copy, CloneMap& map)
{
    AwakeRecorded(copy, map, nullptr);
}

Object* Instantiate(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    CloneMap map(kLabelTempAlloc);
    RecordedClones clones;
    Object* copy = InstantiateRecorded(source, nullptr, position, rotation, map, clones);
    if (copy != nullptr)
        AwakeRecorded(copy, map, &clones);
    return copy;
}

Object* InstantiateWithParent(Object& source, Transform& parent, const Vector3f& position, const Quaternionf& rotation)
{
    GameObject* parentObject = parent.GetGameObjectPtr();
    if (parentObject != nullptr && parentObject->IsBeingDestroyed())
    {
        LogMessage(kParentBeingDestroyedMessage, 0, "", 0, kLogModeError, parentObject->GetInstanceID());
        return Instantiate(source, position, rotation);
    }
    const InstanceID parentID = parent.GetInstanceID();
    CloneMap map(kLabelTempAlloc);
    RecordedClones clones;
    Object* copy = InstantiateRecorded(source, &parent, position, rotation, map, clones);
    if (copy == nullptr)
        return nullptr;
    AwakeRecorded(copy, map, &clones);
    TellParentChildrenChanged(parentID);
    return copy;
}

Object* CloneObject(Object& source)
{
    CloneMap map(kLabelTempAlloc);
    RecordedClones clones;
    Object* copy = CloneRecorded(source, nullptr, map, clones);
    if (copy == nullptr)
        return nullptr;
    NameCopy(*copy);
    AwakeRecorded(copy, map, &clones);
    return copy;
}

Object* CloneObjectWithParent(Object& source, Transform& parent, bool worldPositionStays)
{
    const InstanceID parentID = parent.GetInstanceID();
    CloneMap map(kLabelTempAlloc);
    RecordedClones clones;
    Object* copy = CloneRecorded(source, &parent, map, clones);
    if (copy == nullptr)
        return nullptr;
    NameCopy(*copy);
    if (worldPositionStays)
        CopyWorldPlacement(source, *copy);
    AwakeRecorded(copy, map, &clones);
    TellParentChildrenChanged(parentID);
    return copy;
}

void CopyWorldPlacement(Object& source, Object& copy)
{
    TransformBase* from = GetTransformOf(&source);
    TransformBase* to = GetTransformOf(&copy);
    if (from == nullptr || to == nullptr)
        return;
    Transform& t = static_cast<Transform&>(*from);
    Transform& c = static_cast<Transform&>(*to);
    t.EnsureHierarchy();
    c.EnsureHierarchy();
    Vector3f position;
    Quaternionf rotation;
    t.GetPositionAndRotation(position, rotation);
    const Matrix3x3f scale = t.GetWorldScaleMatrix();
    if (t.GetType() == &RectTransform::s_Type)
    {
        Vector3f rectPosition;
        Vector2f rectSize;
        static_cast<RectTransform&>(t).CapturePlacement(rectPosition, rectSize);
        SetNodeWorldPositionRotationScale(c.GetHierarchyHandle(), position, rotation, scale);
        static_cast<RectTransform&>(c).RestorePlacement(rectPosition, rectSize, false);
    }
    else
        SetNodeWorldPositionRotationScale(c.GetHierarchyHandle(), position, rotation, scale);
}
