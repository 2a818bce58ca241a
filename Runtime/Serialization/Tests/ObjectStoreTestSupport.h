#pragma once

// A fresh object store over writer-made files in a scratch folder, with a small class whose data is
// an int and one persistent reference: 16 bytes, {m_Value, m_FileID, m_PathID}. Tests hook into its
// read to act in the middle of a load.

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Files/VirtualFileSystem.h"
#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialization/AssetFiles/AssetFile.h"
#include "Runtime/Serialization/ObjectStore/AwakeQueue.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"
#include "Runtime/Serialization/SerializationSetup.h"
#include "Runtime/Serialization/Transfer/DirectReader.h"
#include "Tests/Support/TestFiles.h"
#include "Tools/AssetFileWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace storetest
{
class StoreThing;

// What the instances did, in order; guarded for the threaded tests.
struct StoreEvents
{
    std::mutex mutex;
    std::vector<InstanceID> awoken;
    std::vector<InstanceID> awokenOnLoadingThread;
    // Runs at the end of each read, on the reading thread.
    std::function<void(StoreThing&)> onRead;

    void Clear()
    {
        std::lock_guard<std::mutex> hold(mutex);
        awoken.clear();
        awokenOnLoadingThread.clear();
        onRead = nullptr;
    }
    std::vector<InstanceID> Awoken()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return awoken;
    }
};
inline StoreEvents s_Events;

class StoreThing : public Object
{
public:
    StoreThing(MemoryLabel label, CreationMode) : Object(label) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }

    template <typename Transfer>
    void Serialize(Transfer& transfer)
    {
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Other, "m_Other");
    }
    void ReadSerialized(DirectReader& reader) override
    {
        Serialize(reader);
        AfterRead();
    }
    void ReadSerializedSwapped(SwappingDirectReader& reader) override
    {
        Serialize(reader);
        AfterRead();
    }
    void AwakeAfterLoad(int32_t mode) override
    {
        std::lock_guard<std::mutex> hold(s_Events.mutex);
        awakeMode = mode;
        s_Events.awoken.push_back(GetInstanceID());
    }
    void AwakeOnLoadingThread() override
    {
        std::lock_guard<std::mutex> hold(s_Events.mutex);
        s_Events.awokenOnLoadingThread.push_back(GetInstanceID());
    }

    int32_t m_Value = 0;
    PPtr<Object> m_Other;
    int32_t awakeMode = -1;
    int32_t reads = 0;

private:
    void AfterRead()
    {
        ++reads;
        if (s_Events.onRead)
            s_Events.onRead(*this);
    }
};
constexpr int32_t kStoreThingID = 1001;

// A class without a factory: its objects cannot be produced.
class AbstractThing : public Object
{
public:
    AbstractThing(MemoryLabel label, CreationMode) : Object(label) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
};
constexpr int32_t kAbstractThingID = 1002;

inline void AppendBytes(std::vector<uint8_t>& bytes, const void* value, size_t size, bool bigEndian)
{
    const uint8_t* begin = static_cast<const uint8_t*>(value);
    for (size_t i = 0; i < size; ++i)
        bytes.push_back(bigEndian ? begin[size - 1 - i] : begin[i]);
}

// The data of a StoreThing: value, then the reference (file id, path id).
inline std::vector<uint8_t> ThingPayload(int32_t value, int32_t fileID = 0, int64_t pathID = 0, bool bigEndian = false)
{
    std::vector<uint8_t> bytes;
    AppendBytes(bytes, &value, 4, bigEndian);
    AppendBytes(bytes, &fileID, 4, bigEndian);
    AppendBytes(bytes, &pathID, 8, bigEndian);
    return bytes;
}

class ObjectStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateVirtualFileSystem();
        CreateAsyncReadManager();
        objecttest::StartObjectSystem();
        SetupObjectsLibrary();
        SetupSerializationLibrary();
        InstallCoreClasses();
        SetModuleClassRegistration(&RegisterTestClasses);
        RegisterAllCoreClasses();
        ClassRegistry::BuildRuntimeTypeIndices();
        s_Events.Clear();
        m_Store = CreateObjectStore();
    }
    void TearDown() override
    {
        s_Events.Clear();
        DestroyObjectStore();
        objecttest::StopObjectSystem();
        SetModuleClassRegistration(nullptr);
        for (const CoreClassRow* row = GetCoreClassRows(); row != GetCoreClassRows() + kCoreClassCount; ++row)
            InstallCoreClassRegistration(row->name, nullptr, nullptr);
        DestroyAsyncReadManager();
        DestroyVirtualFileSystem();
    }
    // Test classes that fill rows of the core class table install themselves here.
    virtual void InstallCoreClasses() {}

    static void RegisterTestClasses()
    {
        ClassRegistry::RegisterType(MakeTypeRegistration(StoreThing::s_Type, &Object::s_Type, "StoreThing",
                                                         kStoreThingID, DefaultObjectFactory<StoreThing>,
                                                         sizeof(StoreThing)));
        ClassRegistry::RegisterType(MakeTypeRegistration(AbstractThing::s_Type, &Object::s_Type, "AbstractThing",
                                                         kAbstractThingID, nullptr, sizeof(AbstractThing), true));
        if (s_RegisterMoreClasses != nullptr)
            s_RegisterMoreClasses();
    }
    static inline void (*s_RegisterMoreClasses)() = nullptr;

    // A writer with the StoreThing type as entry 0.
    static AssetFileWriter ThingWriter(bool bigEndian = false)
    {
        AssetFileWriter writer;
        writer.bigEndian = bigEndian;
        writer.AddType(kStoreThingID);
        return writer;
    }
    std::string Write(const std::string& name, const AssetFileWriter& writer)
    {
        std::string path = m_Scratch.Join(name);
        EXPECT_TRUE(writer.WriteToFile(path)) << path;
        return path;
    }
    static EngineString Path(const std::string& path) { return EngineString(path.c_str()); }
    InstanceID IdOf(const std::string& path, int64_t localID)
    {
        return m_Store->GetInstanceIDFromPathAndLocalID(Path(path), localID);
    }
    static StoreThing* Live(InstanceID id) { return static_cast<StoreThing*>(GetInstanceIdMap().Find(id)); }

    ScratchDirectory m_Scratch;
    ObjectStore* m_Store = nullptr;
};
} // namespace storetest
