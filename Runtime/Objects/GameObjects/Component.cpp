#include "Runtime/Objects/GameObjects/Component.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Messages/GameObjectMessages.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"
#include "Runtime/Objects/UnusedAssetScan.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"

#include <cstring>

TypeRecord& Component::s_Type = g_ComponentTypeRecord;

Object* ResolveReadReference(InstanceID id, uint32_t flags)
{
    if (id == 0)
        return nullptr;
    if ((flags & kSerializePersistentReferences) != 0)
        return InstanceIDToObjectOrProduce(id, true);
    return InstanceIdToObjectWithLoad(id);
}

namespace
{
GameObject* AsGameObject(Object* object)
{
    if (object == nullptr || !object->GetType()->IsDerivedFrom(GameObject::s_Type))
        return nullptr;
    return static_cast<GameObject*>(object);
}

InstanceID InstanceIDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

template <class Reader>
void ReadOwnerReference(Reader& reader, GameObject*& gameObject)
{
    FileReference reference;
    reader.ReadScalar(reference.m_FileID);
    // Memory copies leave the path id 0; it is read and ignored.
    reader.ReadScalar(reference.m_PathID);
    bool persistent = reader.IsFlagSet(kSerializePersistentReferences);
    InstanceID id = ResolveStoredReference(reference, persistent);
    gameObject = AsGameObject(ResolveReadReference(id, reader.GetFlags()));
}
} // namespace

Component::Component(MemoryLabel label, CreationMode mode) : EditorExtension(label, mode) {}

const char* Component::GetName() const
{
    if (m_GameObject != nullptr)
        return m_GameObject->GetName();
    return GetType()->name;
}

void Component::SetName(const char* name)
{
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
}

void Component::CheckConsistency()
{
    if (m_GameObject == nullptr || m_GameObject->GetComponentIndex(this) >= 0)
        return;
    EngineString text =
        FormatString("CheckConsistency: GameObject does not reference component %s. Fixing.", GetType()->name);
    LogMessage(text.c_str(), 0, "", 0, kLogModeError, m_GameObject->GetInstanceID());
    m_GameObject->AddComponentInternal(this);
}

void Component::SetEnabled(bool)
{
    EngineString text =
        FormatString("Component of class '%s' does not support SetEnabled calls. Do not call SetEnabled on this class.",
                     GetType()->name);
    LogMessage(text.c_str(), 0, "", 0, kLogModeWarning, GetInstanceID());
}

void Component::SendMessage(const MessageDescriptor& message, MessageData& data)
{
    if (m_GameObject != nullptr)
        m_GameObject->SendMessage(message, data);
}

void Component::DetachFromGameObject()
{
    if (m_GameObject == nullptr)
        return;
    dynamic_array<ComponentPair>& list = m_GameObject->GetComponentListInternal();
    int32_t index = m_GameObject->GetComponentIndex(this);
    if (index >= 0)
    {
        std::memmove(static_cast<void*>(list.data() + index), list.data() + index + 1,
                     (list.size() - uint32_t(index) - 1) * sizeof(ComponentPair));
        list.pop_back();
    }
    m_GameObject = nullptr;
}

void Component::MarkGameObjectReachable(UnusedAssetScan& scan) const
{
    if (m_GameObject != nullptr)
        scan.MarkReachable(m_GameObject->GetInstanceID());
}

void Component::TransferOwnerReference(TypeTreeBuilder& transfer)
{
    transfer.Transfer(m_GameObject, "m_GameObject", kTypeTreeMetaOwnerReference);
}

void Component::TransferOwnerReference(DirectReader& transfer)
{
    ReadOwnerReference(transfer, m_GameObject);
}

void Component::TransferOwnerReference(SwappingDirectReader& transfer)
{
    ReadOwnerReference(transfer, m_GameObject);
}

void Component::TransferOwnerReference(DirectWriter& transfer)
{
    FileReference reference =
        MakeStoredReference(InstanceIDOf(m_GameObject), transfer.IsFlagSet(kSerializePersistentReferences));
    transfer.WriteScalar(reference.m_FileID);
    transfer.WriteScalar(reference.m_PathID);
}

void Component::TransferOwnerReference(ReferenceRemapper& transfer)
{
    InstanceID id = InstanceIDOf(m_GameObject);
    PPtr<Object> reference = PPtr<Object>::FromInstanceID(id);
    transfer.Transfer(reference, "m_GameObject", kTypeTreeMetaOwnerReference);
    if (transfer.GetWriteBack() && reference.GetInstanceID() != id)
        m_GameObject = AsGameObject(ResolveReadReference(reference.GetInstanceID(), 0));
}

void Component::TransferOwnerReference(ConvertingReader& transfer)
{
    PPtr<Object> reference;
    transfer.Transfer(reference, "m_GameObject");
    // The field was there: the reader leaves the id 0 only for a null or unresolvable reference.
    if (transfer.DidReadLastField())
        m_GameObject = AsGameObject(ResolveReadReference(reference.GetInstanceID(), transfer.GetFlags()));
}

VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(Component)

void Component::RegisterClass()
{
    RegisterCoreClassOf<Component>("Component", CoreClassFactory::Default);
}
