#pragma once

// An object store over writer-made files in a scratch folder, with small stored classes:
//   StoredValue { int m_Value; PPtr m_Ref }                  read by the direct reader
//   StoredOwner { int m_Value; PPtr m_Ref }                  asks for m_Ref's object itself while read
//   StoredAbstract                                          abstract, never produced

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Files/VirtualFileSystem.h"
#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Serialization/ObjectStore/AwakeQueue.h"
#include "Runtime/Serialization/ObjectStore/LoadProgress.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"
#include "Runtime/Serialization/Tests/ObjectSerializationTestSupport.h"
#include "Tests/Support/TestFiles.h"
#include "Tools/AssetFileWriter/AssetFileWriter.h"

#include <cstring>
#include <string>
#include <vector>

namespace storetest
{
// Every AwakeAfterLoad and every read, in order, as "id:mode" and "read id".
inline std::vector<std::string>& Trace()
{
    static std::vector<std::string> trace;
    return trace;
}

class StoredValue : public Object
{
public:
    StoredValue(MemoryLabel label, CreationMode) : Object(label) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }

    int32_t value = 0;
    PPtr<Object> ref;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(value, "m_Value");
        transfer.Transfer(ref, "m_Ref");
        if constexpr (TransferFunction::kIsReading)
            Trace().push_back("read " + std::to_string(GetInstanceID()));
    }
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS
    void AwakeAfterLoad(int32_t mode) override
    {
        Trace().push_back(std::to_string(GetInstanceID()) + ":" + std::to_string(mode));
    }
};

// A game-object-like reader that needs the object it references during its read.
class StoredOwner : public StoredValue
{
public:
    using StoredValue::StoredValue;
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }

    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        StoredValue::Serialize(transfer);
        if constexpr (TransferFunction::kIsReading)
            produced = InstanceIDToObjectOrProduce(ref.GetInstanceID(), true);
    }
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS
    Object* produced = nullptr;
};

class StoredAbstract : public Object
{
public:
    StoredAbstract(MemoryLabel label, CreationMode) : Object(label) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
};

constexpr int32_t kStoredValueID = 750;
constexpr int32_t kStoredOwnerID = 751;
constexpr int32_t kStoredAbstractID = 752;

// The payload of a StoredValue: value, then a reference (file ID, path ID).
inline std::vector<uint8_t> Payload(int32_t value, int32_t fileID = 0, int64_t pathID = 0)
{
    std::vector<uint8_t> bytes(16);
    std::memcpy(bytes.data(), &value, 4);
    std::memcpy(bytes.data() + 4, &fileID, 4);
    std::memcpy(bytes.data() + 8, &pathID, 8);
    return bytes;
}

class StoreFileTest : public serialtest::SerializationObjectTest
{
protected:
    void SetUp() override
    {
        SerializationObjectTest::SetUp();
        Register<StoredValue>(StoredValue::s_Type, &Object::s_Type, "StoredValue", kStoredValueID);
        Register<StoredOwner>(StoredOwner::s_Type, &StoredValue::s_Type, "StoredOwner", kStoredOwnerID);
        ClassRegistry::RegisterType(MakeTypeRegistration(StoredAbstract::s_Type, &Object::s_Type, "StoredAbstract",
                                                         kStoredAbstractID, nullptr, sizeof(StoredAbstract), true));
        ClassRegistry::BuildRuntimeTypeIndices();
        CreateVirtualFileSystem();
        CreateAsyncReadManager();
        store = CreateObjectStore();
        Trace().clear();
    }
    void TearDown() override
    {
        store->AwakePendingObjects();
        DestroyObjectStore();
        DestroyAsyncReadManager();
        DestroyVirtualFileSystem();
        SerializationObjectTest::TearDown();
    }

    // A file of StoredValue objects with local IDs and values local ID x 10 (no references).
    EngineString WriteValues(const std::string& name, std::initializer_list<int64_t> localIDs)
    {
        AssetFileWriter writer;
        writer.AddType(kStoredValueID);
        for (int64_t localID : localIDs)
            writer.AddObject(localID, 0, Payload(int32_t(localID * 10)));
        return Write(name, writer);
    }
    EngineString Write(const std::string& name, const AssetFileWriter& writer)
    {
        std::string path = scratch.Join(name);
        EXPECT_TRUE(writer.WriteToFile(path));
        return EngineString(path.c_str());
    }
    InstanceID IDOf(const EngineString& path, int64_t localID)
    {
        return store->GetInstanceIDFromPathAndLocalID(path, localID);
    }
    static StoredValue* Live(InstanceID id) { return static_cast<StoredValue*>(GetInstanceIdMap().Find(id)); }

    ScratchDirectory scratch;
    ObjectStore* store = nullptr;
};
} // namespace storetest
