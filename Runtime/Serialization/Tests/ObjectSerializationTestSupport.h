#pragma once

// Small persistent test classes over a fresh object system:
//   Object <- SerialThing <- SerialDerived
//   Object <- SerialOwner (a game-object stand-in)
//   Object <- SerialPart (component-like: its owner reference is left out under kSerializeWithoutOwnerReference)
//   Object <- SerialScripted (its layout depends on the instance)
//   Object <- SerialScriptBehaviour (registered as the script behaviour class: fields in its managed instance)

#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialization/Transfer/SerializeEntryPoints.h"

#include <string>
#include <vector>

namespace serialtest
{
// The calls of CheckConsistency and AwakeAfterLoad, in order.
inline std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

struct Links
{
    PPtr<Object> first;
    dynamic_array<PPtr<Object>> hierarchy{kLabelTempAlloc};
    static const char* GetSerializedTypeName() { return "Links"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(hierarchy, "hierarchy", kTypeTreeHierarchyReference);
    }
};

class SerialThing : public Object
{
public:
    SerialThing(MemoryLabel label, CreationMode) : Object(label) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }

    int32_t number = 0;
    EngineString text;
    PPtr<Object> reference;
    Links links;
    Object* direct = nullptr;
    dynamic_array<uint8_t> bytes{kLabelTempAlloc};

    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(number, "number");
        transfer.Transfer(text, "text");
        transfer.Transfer(reference, "reference");
        transfer.Transfer(links, "links", kTypeTreeMetaBasic);
        transfer.Transfer(direct, "direct", kTypeTreeMetaBasic);
        transfer.Transfer(bytes, "bytes");
    }
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS

    void CheckConsistency() override { Calls().push_back("CheckConsistency"); }
    void AwakeAfterLoad(int32_t mode) override { Calls().push_back("AwakeAfterLoad " + std::to_string(mode)); }
};

class SerialDerived : public SerialThing
{
public:
    using SerialThing::SerialThing;
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
};

class SerialOwner : public Object
{
public:
    SerialOwner(MemoryLabel label, CreationMode) : Object(label) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
};

class SerialPart : public Object
{
public:
    SerialPart(MemoryLabel label, CreationMode) : Object(label) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }

    SerialOwner* owner = nullptr;
    float value = 0;

    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        if (!transfer.IsFlagSet(kSerializeWithoutOwnerReference))
            transfer.Transfer(owner, "m_GameObject", kTypeTreeMetaOwnerReference);
        transfer.Transfer(value, "value");
    }
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS
};

class SerialScripted : public Object
{
public:
    SerialScripted(MemoryLabel label, CreationMode) : Object(label) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
    bool HasInstanceSpecificLayout() const override { return true; }

    // Stands in for the script: it decides whether the extra field exists.
    bool extended = false;
    int32_t base = 0;
    int32_t extra = 0;

    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(base, "base");
        if (extended)
            transfer.Transfer(extra, "extra");
    }
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS
};

// What a script instance would hold behind its managed object header.
struct ScriptInstance
{
    int32_t header[2] = {};
    int32_t health = 0;
};

class SerialScriptBehaviour : public Object
{
public:
    SerialScriptBehaviour(MemoryLabel label, CreationMode) : Object(label) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }

    int32_t enabled = 0;

    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "m_Enabled");
        if (auto* instance = static_cast<ScriptInstance*>(GetManagedHandle().GetTarget()))
            transfer.Transfer(instance->health, "health");
    }
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS
};

class SerializationObjectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        objecttest::StartObjectSystem();
        Register<SerialThing>(SerialThing::s_Type, &Object::s_Type, "SerialThing", 700);
        Register<SerialDerived>(SerialDerived::s_Type, &SerialThing::s_Type, "SerialDerived", 701);
        Register<SerialOwner>(SerialOwner::s_Type, &Object::s_Type, "SerialOwner", 702);
        Register<SerialPart>(SerialPart::s_Type, &Object::s_Type, "SerialPart", 703);
        Register<SerialScripted>(SerialScripted::s_Type, &Object::s_Type, "SerialScripted", 704);
        Register<SerialScriptBehaviour>(SerialScriptBehaviour::s_Type, &Object::s_Type, "MonoBehaviour", 114);
        ClassRegistry::BuildRuntimeTypeIndices();
        Calls().clear();
    }
    void TearDown() override { objecttest::StopObjectSystem(); }

    template <typename T>
    static void Register(TypeRecord& type, const TypeRecord* base, const char* name, int32_t id)
    {
        ClassRegistry::RegisterType(MakeTypeRegistration(type, base, name, id, DefaultObjectFactory<T>, sizeof(T)));
    }
    template <typename T>
    static T* Make()
    {
        return static_cast<T*>(Object::Produce(&T::s_Type, 0, kLabelBaseObject, kCreateDefault));
    }
};
} // namespace serialtest
