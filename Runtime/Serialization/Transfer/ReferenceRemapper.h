#pragma once

// The visitor that walks every object reference of an object and nothing else: for each reference it
// asks a functor what the referenced instance id becomes, handing it the OR of the meta flags on the
// path from the object's root, and with write-back stores the answer. Collectors look only; remappers
// rewrite (the copies made by instantiation point at each other).

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/Transfer/SerializeTraits.h"
#include "Runtime/Serialization/Transfer/SerializedReferences.h"
#include "Runtime/Serialization/Transfer/TransferBase.h"

class RemapFunctor
{
public:
    virtual ~RemapFunctor() = default;
    virtual InstanceID Remap(InstanceID id, uint32_t metaFlags) = 0;
};

class ReferenceRemapper : public TransferBase
{
public:
    static constexpr bool kIsRemapping = true;

    ReferenceRemapper(uint32_t flags, bool writeBack);
    ReferenceRemapper(const ReferenceRemapper&) = delete;
    ReferenceRemapper& operator=(const ReferenceRemapper&) = delete;

    // Without a functor references are passed over.
    void SetFunctor(RemapFunctor* functor) { m_Functor = functor; }
    bool GetWriteBack() const { return m_WriteBack; }

    void PushMetaFlags(uint32_t metaFlags);
    void PopMetaFlags();
    uint32_t GetCurrentMetaFlags() const { return m_CurrentMetaFlags; }
    // Entries on the stack; 1 (the initial 0) between walks.
    uint32_t GetMetaFlagDepth() const { return m_MetaFlagStack.size(); }

    // Values, strings and classes without references are not visited.
    template <typename T>
    void Transfer(T& data, const char* = nullptr, uint32_t metaFlags = 0)
    {
        if constexpr (!SerializedPlainValue<T>)
        {
            if (metaFlags != 0)
                PushMetaFlags(metaFlags);
            data.Serialize(*this);
            if (metaFlags != 0)
                PopMetaFlags();
        }
    }

    template <typename T>
    void Transfer(dynamic_array<T>& data, const char* = nullptr, uint32_t metaFlags = 0)
    {
        if constexpr (!SerializedPlainValue<T>)
        {
            if (metaFlags != 0)
                PushMetaFlags(metaFlags);
            for (T& element : data)
                Transfer(element, "data");
            if (metaFlags != 0)
                PopMetaFlags();
        }
    }

    void Transfer(EngineString&, const char* = nullptr, uint32_t = 0) {}
    void Transfer(SharedString&, const char* = nullptr, uint32_t = 0) {}

    template <typename T>
    void Transfer(PPtr<T>& data, const char* = nullptr, uint32_t metaFlags = 0)
    {
        if (m_Functor == nullptr)
            return;
        if (metaFlags != 0)
            PushMetaFlags(metaFlags);
        InstanceID remapped = m_Functor->Remap(data.GetInstanceID(), m_CurrentMetaFlags);
        if (m_WriteBack)
            data.SetInstanceID(remapped);
        if (metaFlags != 0)
            PopMetaFlags();
    }

    // A direct pointer written back keeps only a live object of the field's class.
    template <SerializedObjectPointer T>
    void Transfer(T*& data, const char* = nullptr, uint32_t metaFlags = 0)
    {
        if (m_Functor == nullptr)
            return;
        PushMetaFlags(metaFlags);
        InstanceID remapped = m_Functor->Remap(GetReferencedInstanceID(data), m_CurrentMetaFlags);
        if (m_WriteBack)
            data = static_cast<T*>(FindReferencedObject(remapped, T::s_Type, false));
        PopMetaFlags();
    }

    void Align() {}
    void TypelessData(uint32_t*, const char* = nullptr, uint32_t = 0) {}
    void TransferStreamingInfo(uint32_t, const char*, StreamingInfo&) {}

private:
    RemapFunctor* m_Functor = nullptr;
    dynamic_array<uint32_t> m_MetaFlagStack{kLabelTempAlloc};
    uint32_t m_CurrentMetaFlags = 0;
    bool m_WriteBack;
};
