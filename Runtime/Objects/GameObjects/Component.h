#pragma once

// Component: an engine object that lives on exactly one game object (the Transform first of all, then
// renderers, colliders, behaviours and the rest). It knows its game object through m_GameObject, the
// first serialized field of every component class, and adds seven virtual operations that game
// objects and the activation pass call. A component is detached (m_GameObject null) between its
// construction and its attachment and after its removal.

#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/Messages/ComponentMessageDelivery.h"
#include "Runtime/Serialization/Transfer/SerializeEntryPoints.h"

#include <cstdint>

class GameObject;
class UnusedAssetScan;

// The object a reference that a visitor has read names. From a file (kSerializePersistentReferences)
// the object may still wait for its own read, so the live or pending object is taken, produced when
// there is none; otherwise (memory copies, remapping) the live object, else a positive id is loaded.
Object* ResolveReadReference(InstanceID id, uint32_t flags);

class Component : public EditorExtension
{
public:
    Component(MemoryLabel label, CreationMode mode);
    ~Component() override = default;

    // Bound to the record below the library (g_ComponentTypeRecord), which the component messages name.
    static TypeRecord& s_Type;
    const TypeRecord* GetType() const override { return &s_Type; }

    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    GameObject& GetGameObject() const { return *m_GameObject; }
    // For the game object's list operations; nothing else.
    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject = gameObject; }

    // The game object's name; without one, the class name.
    const char* GetName() const override;
    // Names the game object; without one, nothing.
    void SetName(const char* name) override;
    void AwakeAfterLoad(int32_t mode) override {}
    // Repairs a game object that does not list this component: logged, then appended.
    void CheckConsistency() override;

    // The seven operations of components, in this order.
    // Bits 1 << (message id) of the masked messages the component wants.
    virtual uint32_t GetHandledMessageMask() { return 0; }
    // The game object's new handled-message mask.
    virtual void HandledMessageMaskChanged(uint32_t newMask) {}
    virtual void OnBeforeDestroy() {}
    // The component's game object became inactive in the hierarchy; the mode is passed through.
    virtual void Deactivate(int32_t deactivateMode) {}
    virtual bool HasEnabledState() { return false; }
    virtual bool GetEnabled() { return true; }
    // Logs that the class has no enabled switch.
    virtual void SetEnabled(bool enabled);

    // Forwards to the game object's SendMessage; without one, nothing.
    void SendMessage(const MessageDescriptor& message, MessageData& data);
    // Takes the component out of its game object's list without any message and clears m_GameObject.
    void DetachFromGameObject();
    void MarkGameObjectReachable(UnusedAssetScan& scan) const;

    // The first call of every component class's Serialize: m_GameObject unless the clone flag is set.
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        if (!transfer.IsFlagSet(kSerializeWithoutOwnerReference))
            TransferOwnerReference(transfer);
    }
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS

    static void RegisterClass();

private:
    // One per visitor, so that component classes in any library share the one way references to the
    // game object are read: from a file the game object may still be pending, so it is produced rather
    // than looked up.
    void TransferOwnerReference(TypeTreeBuilder& transfer);
    void TransferOwnerReference(DirectReader& transfer);
    void TransferOwnerReference(SwappingDirectReader& transfer);
    void TransferOwnerReference(DirectWriter& transfer);
    void TransferOwnerReference(ReferenceRemapper& transfer);
    void TransferOwnerReference(ConvertingReader& transfer);

    GameObject* m_GameObject = nullptr;
};
