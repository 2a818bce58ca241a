// The serialized form of GameObject: m_Component (a vector of component references), m_Layer, m_Name,
// m_Tag and m_IsActive, class version 5. Files of version 4 and older store the list as (class id,
// component) pairs; version 3 and older stored m_IsActive with another meaning in assets.
//
// Reading never touches the components themselves: each component's m_GameObject comes from its own
// record. References that do not resolve, or that name anything but a component, leave a null pair
// with type index 0; load-time repair removes those.

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Serialization/Transfer/SerializeEntryPoints.h"

namespace
{
// m_FileID and m_PathID: the least one stored reference takes, in any layout.
constexpr uint64_t kStoredReferenceSize = 12;

// The pair of an old layout: a class id, which is never used, and the component.
struct StoredClassIDPair
{
    int32_t classID;
    Component* component;
};

Component* AsComponent(Object* object)
{
    if (object == nullptr || !object->GetType()->IsDerivedFrom(Component::s_Type))
        return nullptr;
    return static_cast<Component*>(object);
}

int32_t TypeIndexOf(const Component* component)
{
    return component != nullptr ? int32_t(component->GetType()->runtimeTypeIndex) : 0;
}

Component* ResolveComponent(InstanceID id, uint32_t flags)
{
    return AsComponent(ResolveReadReference(id, flags));
}

// A stored count of references is refused when the entries could not fit in what is left of the object.
bool AcceptReferenceCount(ConvertingReader& reader, int32_t count)
{
    if (!reader.AcceptStoredCount(count))
        return false;
    uint64_t position = reader.GetCurrent()->position;
    uint64_t left = position < reader.GetEndPosition() ? reader.GetEndPosition() - position : 0;
    if (uint64_t(count) * kStoredReferenceSize <= left)
        return true;
    if (!reader.GetCache().HasError() && reader.GetCache().GetSource() != nullptr)
        reader.GetCache().ReportCorrupted();
    return false;
}

// The reference field of a stored element. Absent, the component is kept; under another type its
// converter runs.
void ReadComponentReference(ConvertingReader& reader, const char* name, Component*& component)
{
    TypeConverter converter = nullptr;
    int32_t found = reader.BeginField(name, "PPtr<Component>", &converter, false);
    if (found == kFieldNotFound)
        return;
    if (found == kFieldTypeMismatch)
    {
        if (converter != nullptr)
            converter(&component, reader);
        reader.EndField();
        return;
    }
    FileReference reference;
    bool persistent = reader.IsFlagSet(kSerializePersistentReferences);
    reader.TransferScalar(reference.m_FileID, "m_FileID");
    if (persistent)
        reader.TransferScalar(reference.m_PathID, "m_PathID");
    reader.EndField();
    component = ResolveComponent(ResolveStoredReference(reference, persistent), reader.GetFlags());
}

// Opens the stored m_Component; false when there is nothing to read as a list.
bool BeginStoredComponentList(ConvertingReader& reader, dynamic_array<ComponentPair>& list)
{
    TypeConverter converter = nullptr;
    int32_t found = reader.BeginField("m_Component", "vector", &converter, false);
    if (found == kFieldNotFound)
        return false;
    if (found == kFieldTypeMismatch)
    {
        if (converter != nullptr)
            converter(&list, reader);
        reader.EndField();
        return false;
    }
    return true;
}
} // namespace

void GameObject::SetReadComponent(ComponentPair& pair, InstanceID id, uint32_t flags)
{
    Component* component = ResolveComponent(id, flags);
    pair = ComponentPair{TypeIndexOf(component), component};
}

template <class TransferFunction>
void GameObject::Serialize(TransferFunction& transfer)
{
    transfer.SetVersion(5);
    SerializeComponents(transfer);
    transfer.Transfer(m_Layer, "m_Layer");
    TransferName(transfer);
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Transfer(m_IsActive, "m_IsActive");
    if constexpr (TransferFunction::kIsConverting)
    {
        // Assets of those versions stored the flag of the prefab, not of the object.
        if (transfer.IsOldVersion(3) && IsPersistent())
            m_IsActive = true;
    }
}

template <class TransferFunction>
void GameObject::SerializeComponents(TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsConverting)
    {
        // The old layout predates the clone flag's meaning for this field.
        if (transfer.IsOldVersion(4))
            ReadOldComponentsConverting(transfer);
        else if (!transfer.IsFlagSet(kSerializeWithoutOwnerReference))
            ReadComponentsConverting(transfer);
    }
    else if (transfer.IsFlagSet(kSerializeWithoutOwnerReference))
    {
        return;
    }
    else if constexpr (TransferFunction::kIsBuildingTypeTree)
    {
        transfer.BeginField("m_Component", "vector", &m_Component, kTypeTreeMetaOwnerReference);
        transfer.BeginArray("Array", "Array", nullptr, kTypeTreeMetaNone);
        transfer.BeginField("data", "ComponentPair", nullptr, kTypeTreeMetaNone);
        Component* element = nullptr;
        transfer.Transfer(element, "component");
        transfer.EndField();
        transfer.EndArray();
        transfer.Align();
        transfer.EndField();
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        uint32_t count = transfer.ReadArraySize();
        if (!transfer.AcceptCount(count, kStoredReferenceSize))
        {
            m_Component.clear();
            return;
        }
        if (!m_Component.resize(count, ComponentPair{0, nullptr}))
        {
            m_Component.clear();
            transfer.GetCache().ReportCorrupted();
            return;
        }
        const bool persistent = transfer.IsFlagSet(kSerializePersistentReferences);
        for (uint32_t i = 0; i < count; ++i)
        {
            FileReference reference;
            transfer.ReadScalar(reference.m_FileID);
            // Memory copies leave the path id 0; it is read and ignored.
            transfer.ReadScalar(reference.m_PathID);
            SetReadComponent(m_Component[i], ResolveStoredReference(reference, persistent), transfer.GetFlags());
        }
        transfer.Align();
    }
    else if constexpr (TransferFunction::kIsWriting)
    {
        const bool persistent = transfer.IsFlagSet(kSerializePersistentReferences);
        transfer.WriteArraySize(m_Component.size());
        for (const ComponentPair& pair : m_Component)
        {
            InstanceID id = pair.component != nullptr ? pair.component->GetInstanceID() : 0;
            FileReference reference = MakeStoredReference(id, persistent);
            transfer.WriteScalar(reference.m_FileID);
            transfer.WriteScalar(reference.m_PathID);
        }
        transfer.Align();
    }
    else if constexpr (TransferFunction::kIsRemapping)
    {
        transfer.PushMetaFlags(kTypeTreeMetaOwnerReference);
        for (uint32_t i = 0; i < m_Component.size(); ++i)
        {
            const Component* component = m_Component[i].component;
            PPtr<Object> reference =
                PPtr<Object>::FromInstanceID(component != nullptr ? component->GetInstanceID() : 0);
            transfer.Transfer(reference, "component");
            // Entries that become null stay in the list.
            if (transfer.GetWriteBack())
                SetReadComponent(m_Component[i], reference.GetInstanceID(), 0);
        }
        transfer.PopMetaFlags();
    }
}

void GameObject::ReadComponentsConverting(ConvertingReader& reader)
{
    if (!BeginStoredComponentList(reader, m_Component))
        return;
    int32_t count = int32_t(m_Component.size());
    if (reader.BeginArray("Array", "Array", &count))
    {
        if (!AcceptReferenceCount(reader, count))
        {
            m_Component.clear();
        }
        else if (!m_Component.resize(uint32_t(count), ComponentPair{0, nullptr}))
        {
            m_Component.clear();
            reader.GetCache().ReportCorrupted();
        }
        else
        {
            for (uint32_t i = 0; i < uint32_t(count) && !reader.HasFailed(); ++i)
            {
                if (reader.BeginField("data", "ComponentPair", nullptr, true) != kFieldNotFound)
                {
                    ReadComponentReference(reader, "component", m_Component[i].component);
                    reader.EndField();
                }
                m_Component[i].typeIndex = TypeIndexOf(m_Component[i].component);
            }
        }
        reader.EndArray();
    }
    reader.EndField();
}

void GameObject::ReadOldComponentsConverting(ConvertingReader& reader)
{
    if (!BeginStoredComponentList(reader, m_Component))
        return;
    int32_t count = 0;
    if (reader.BeginArray("Array", "Array", &count))
    {
        dynamic_array<StoredClassIDPair> stored(kLabelTempAlloc);
        if (AcceptReferenceCount(reader, count) && stored.resize(uint32_t(count), StoredClassIDPair{0, nullptr}))
        {
            for (uint32_t i = 0; i < uint32_t(count) && !reader.HasFailed(); ++i)
            {
                if (reader.BeginField("data", "pair", nullptr, true) == kFieldNotFound)
                    continue;
                reader.TransferScalar(stored[i].classID, "first");
                ReadComponentReference(reader, "second", stored[i].component);
                reader.EndField();
            }
            // The stored class id is not trusted: the index comes from the component's own class, and
            // entries that did not resolve are dropped. The list is replaced, as a current read does.
            m_Component.resize_uninitialized(0);
            m_Component.reserve(uint32_t(count));
            for (const StoredClassIDPair& pair : stored)
            {
                if (pair.component != nullptr)
                    m_Component.push_back(ComponentPair{TypeIndexOf(pair.component), pair.component});
            }
        }
        reader.EndArray();
    }
    reader.EndField();
}

template <class TransferFunction>
void GameObject::TransferName(TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsReading)
    {
        // Through a temporary text, then shared: names repeat across a scene.
        EngineString text(kLabelTempAlloc);
        if constexpr (TransferFunction::kIsConverting)
        {
            text.assign(m_Name.c_str());
            transfer.Transfer(text, "m_Name");
            if (!transfer.DidReadLastField())
                return;
        }
        else
        {
            transfer.Transfer(text, "m_Name");
        }
        if (!text.empty())
            m_Name.Assign(text.c_str(), kLabelString);
        if (text.empty() || m_Name.c_str() == nullptr)
            m_Name.Clear();
    }
    else
    {
        transfer.Transfer(m_Name, "m_Name");
    }
}

VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(GameObject)
