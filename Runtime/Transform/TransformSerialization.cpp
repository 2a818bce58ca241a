// The serialized form of Transform: the Component part, the local rotation, position and scale, then
// (unless the owner references are left out) the child list and the father. Readers fill the serialized
// copies and the pointers only; the hierarchy is assembled later by AwakeAfterLoad. Writers take the
// node's values first.

#include "Runtime/Objects/GameObjects/Component.h"
#include "Runtime/Serialization/Transfer/SerializeEntryPoints.h"
#include "Runtime/Serialization/Transfer/SerializedReferences.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// m_FileID and m_PathID: what one stored reference takes.
constexpr uint64_t kStoredReferenceSize = 12;

Transform* AsTransform(Object* object)
{
    if (object == nullptr || !object->GetType()->IsDerivedFrom(Transform::s_Type))
        return nullptr;
    return static_cast<Transform*>(object);
}

// From a file the referenced transform may still wait for its own read: the pending object is taken
// (produced when there is none) rather than loaded, which would nest a load inside this one.
Transform* ResolveTransform(InstanceID id, uint32_t flags)
{
    return AsTransform(ResolveReadReference(id, flags));
}

template <class TransferFunction>
void WriteReference(TransferFunction& transfer, const Object* object)
{
    const FileReference reference =
        MakeStoredReference(GetReferencedInstanceID(object), transfer.IsFlagSet(kSerializePersistentReferences));
    transfer.WriteScalar(reference.m_FileID);
    transfer.WriteScalar(reference.m_PathID);
}

// The remapper's visit of one reference; the entry follows a written-back id.
template <class Pointer>
void RemapReference(ReferenceRemapper& transfer, Pointer& pointer, const char* name)
{
    const InstanceID id = GetReferencedInstanceID(pointer);
    PPtr<Object> reference = PPtr<Object>::FromInstanceID(id);
    transfer.Transfer(reference, name);
    if (transfer.GetWriteBack())
        pointer = ResolveTransform(reference.GetInstanceID(), 0);
}
} // namespace

template <class Reader>
void ReadTransformPPtr(Reader& reader, Transform*& out)
{
    if constexpr (Reader::kIsConverting)
    {
        TypeConverter converter = nullptr;
        const int32_t found = reader.BeginField(convertingnames::kData, "PPtr<Transform>", &converter, false);
        if (found == kFieldNotFound)
            return;
        if (found == kFieldTypeMismatch)
        {
            if (converter != nullptr)
                converter(&out, reader);
            reader.EndField();
            return;
        }
        FileReference reference;
        const bool persistent = reader.IsFlagSet(kSerializePersistentReferences);
        reader.TransferScalar(reference.m_FileID, "m_FileID");
        if (persistent)
            reader.TransferScalar(reference.m_PathID, "m_PathID");
        reader.EndField();
        out = ResolveTransform(ResolveStoredReference(reference, persistent), reader.GetFlags());
    }
    else
    {
        FileReference reference;
        reader.ReadScalar(reference.m_FileID);
        // Memory copies leave the path id 0; it is read and ignored.
        reader.ReadScalar(reference.m_PathID);
        const bool persistent = reader.IsFlagSet(kSerializePersistentReferences);
        out = ResolveTransform(ResolveStoredReference(reference, persistent), reader.GetFlags());
    }
}

template void ReadTransformPPtr(DirectReader& reader, Transform*& out);
template void ReadTransformPPtr(SwappingDirectReader& reader, Transform*& out);
template void ReadTransformPPtr(ConvertingReader& reader, Transform*& out);

void ResizeTransformArray(dynamic_array<TransformBase*>& array, uint32_t count)
{
    if (count > array.capacity() || !array.owns_data())
        array.reserve(count);
    array.resize(count, nullptr);
}

template <class TransferFunction>
void Transform::Serialize(TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsWriting)
    {
        if (HasHierarchy())
            SyncSerializedFromNode();
    }
    Component::Serialize(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation");
    transfer.Transfer(m_LocalPosition, "m_LocalPosition");
    transfer.Transfer(m_LocalScale, "m_LocalScale");
    if (!transfer.IsFlagSet(kSerializeWithoutOwnerReference))
        SerializeParentLinks(transfer);
}

template <class TransferFunction>
void Transform::SerializeParentLinks(TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsBuildingTypeTree)
    {
        transfer.BeginField("m_Children", "vector", &m_Children, kTypeTreeMetaOwnerReference);
        transfer.BeginArray("Array", "Array", nullptr, kTypeTreeMetaNone);
        Transform* element = nullptr;
        transfer.Transfer(element, "data");
        transfer.EndArray();
        transfer.Align();
        transfer.EndField();
        // The builder reads only the field's address.
        transfer.Transfer(reinterpret_cast<Transform*&>(m_Father), "m_Father", kTypeTreeMetaBasic);
    }
    else if constexpr (TransferFunction::kIsConverting)
    {
        TypeConverter converter = nullptr;
        const int32_t found = transfer.BeginField("m_Children", convertingnames::kVector, &converter, false);
        if (found == kFieldTypeMismatch)
        {
            if (converter != nullptr)
                converter(&m_Children, transfer);
            transfer.EndField();
        }
        else if (found != kFieldNotFound)
        {
            int32_t count = int32_t(m_Children.size());
            if (transfer.BeginArray(convertingnames::kArray, convertingnames::kArray, &count))
            {
                // The bound takes the stored element's size: a count the object cannot hold fails the reader.
                if (!transfer.AcceptStoredCount(count))
                {
                    m_Children.clear();
                }
                else
                {
                    ResizeTransformArray(m_Children, uint32_t(count));
                    for (uint32_t i = 0; i < uint32_t(count) && !transfer.HasFailed(); ++i)
                    {
                        Transform* child = nullptr;
                        ReadTransformPPtr(transfer, child);
                        m_Children[i] = child;
                    }
                }
                transfer.EndArray();
            }
            transfer.EndField();
        }
        Transform* father = GetParentTransform();
        TypeConverter fatherConverter = nullptr;
        const int32_t fatherFound = transfer.BeginField("m_Father", "PPtr<Transform>", &fatherConverter, false);
        if (fatherFound == kFieldTypeMismatch)
        {
            if (fatherConverter != nullptr)
                fatherConverter(&father, transfer);
            transfer.EndField();
        }
        else if (fatherFound != kFieldNotFound)
        {
            FileReference reference;
            const bool persistent = transfer.IsFlagSet(kSerializePersistentReferences);
            transfer.TransferScalar(reference.m_FileID, "m_FileID");
            if (persistent)
                transfer.TransferScalar(reference.m_PathID, "m_PathID");
            transfer.EndField();
            father = ResolveTransform(ResolveStoredReference(reference, persistent), transfer.GetFlags());
        }
        m_Father = father;
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        const uint32_t count = transfer.ReadArraySize();
        if (!transfer.AcceptCount(count, kStoredReferenceSize))
        {
            m_Children.clear();
            return;
        }
        ResizeTransformArray(m_Children, count);
        for (uint32_t i = 0; i < count; ++i)
        {
            Transform* child = nullptr;
            ReadTransformPPtr(transfer, child);
            m_Children[i] = child;
        }
        transfer.Align();
        Transform* father = nullptr;
        ReadTransformPPtr(transfer, father);
        m_Father = father;
    }
    else if constexpr (TransferFunction::kIsWriting)
    {
        transfer.WriteArraySize(m_Children.size());
        for (const TransformBase* child : m_Children)
            WriteReference(transfer, child);
        transfer.Align();
        WriteReference(transfer, m_Father);
    }
    else if constexpr (TransferFunction::kIsRemapping)
    {
        transfer.PushMetaFlags(kTypeTreeMetaOwnerReference);
        for (TransformBase*& child : m_Children)
            RemapReference(transfer, child, "data");
        transfer.PopMetaFlags();
        transfer.PushMetaFlags(kTypeTreeMetaBasic);
        RemapReference(transfer, m_Father, "m_Father");
        transfer.PopMetaFlags();
    }
}

VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(Transform)

// Derived classes serialize the Transform part through these.
template void Transform::Serialize(DirectWriter& transfer);
template void Transform::Serialize(DirectReader& transfer);
template void Transform::Serialize(SwappingDirectReader& transfer);
template void Transform::Serialize(ConvertingReader& transfer);
template void Transform::Serialize(TypeTreeBuilder& transfer);
template void Transform::Serialize(ReferenceRemapper& transfer);
