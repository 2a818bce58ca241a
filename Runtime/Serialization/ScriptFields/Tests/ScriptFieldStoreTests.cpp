// Script behaviours read from writer-made files through the object store, with both seams installed:
// the store binds each behaviour to its script's class, and the behaviour hands its instance's fields
// over to the script-field transfer.

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Files/VirtualFileSystem.h"
#include "Runtime/Math/Vector/Vector3f.h"
#include "Runtime/Mono/IScriptFieldTransfer.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/ManagedMethodLookups.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptLists.h"
#include "Runtime/Mono/Tests/Support/EngineTypesFixture.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"
#include "Runtime/Serialization/ScriptFields/Tests/ScriptFieldTestSupport.h"
#include "Runtime/Serialization/ScriptFields/TransferScriptFields.h"
#include "Runtime/Serialization/Transfer/ObjectMemoryStreams.h"
#include "Tests/Support/TestFiles.h"
#include "Tools/AssetFileWriter/AssetFileWriter.h"

#include <string>

using namespace scriptfieldtest;

namespace
{
constexpr int32_t kBehaviourTypeID = 100114;
constexpr int64_t kScriptLocalID = 1;
constexpr int64_t kBehaviourLocalID = 2;
constexpr int64_t kOtherScriptLocalID = 3;
constexpr int64_t kOtherBehaviourLocalID = 4;
constexpr int64_t kLevelBehaviourLocalID = 5;

void PutText(Bytes& bytes, const char* text)
{
    const uint32_t length = uint32_t(std::strlen(text));
    Put(bytes, length);
    bytes.insert(bytes.end(), text, text + length);
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
}

void PutReference(Bytes& bytes, int32_t fileID, int64_t pathID)
{
    Put(bytes, fileID);
    Put(bytes, pathID);
}

class ScriptFieldStore : public ScriptFieldTest
{
protected:
    void SetUp() override
    {
        ScriptFieldTest::SetUp();
        CreateManagedAttributeManager();
        enginetypes::StartEngineTypes();
        ClassRegistry::RegisterType(MakeTypeRegistration(MonoScript::s_Type, &enginetypes::EditorExtension::s_Type,
                                                         "MonoScript", MonoScript::kPersistentTypeID,
                                                         DefaultObjectFactory<MonoScript>, sizeof(MonoScript)));
        ClassRegistry::RegisterType(MakeTypeRegistration(MonoBehaviour::s_Type, &enginetypes::Behaviour::s_Type,
                                                         "ScriptComponent", kBehaviourTypeID,
                                                         DefaultObjectFactory<MonoBehaviour>, sizeof(MonoBehaviour)));
        ClassRegistry::BuildRuntimeTypeIndices();
        CreateVirtualFileSystem();
        CreateAsyncReadManager();
        m_Store = CreateObjectStore();
        InstallMonoScriptCacheBinding();
        m_Manager = GetMonoManager();
        m_Manager->GetScripts().clear();
    }
    void TearDown() override
    {
        m_Store->AwakePendingObjects();
        dynamic_array<Object*> live(kLabelTempAlloc);
        Object::FindObjectsOfType(MonoBehaviour::s_Type, live, false);
        for (Object* object : live)
        {
            auto* behaviour = static_cast<MonoBehaviour*>(object);
            behaviour->CleanupBeforeDelete();
            behaviour->AttachManagedObject(nullptr);
        }
        m_Manager->GetScripts().clear();
        UninstallMonoScriptCacheBinding();
        DestroyObjectStore();
        DestroyAsyncReadManager();
        DestroyVirtualFileSystem();
        enginetypes::StopEngineTypes();
        ScriptFieldTest::TearDown();
    }

    // The stored form of the asset script of ScriptFieldCases.Settings, as a live one writes it.
    std::vector<uint8_t> ScriptPayload(const char* className = "Settings")
    {
        auto* script = enginetypes::Make<MonoScript>();
        script->SetNames(EngineString(className), EngineString("ScriptFieldCases"), EngineString(kScriptsAssembly));
        dynamic_array<uint8_t> buffer(kLabelTempAlloc);
        EXPECT_TRUE(WriteObjectToMemory(*script, buffer, 0));
        DeleteObjectIgnoringStore(script);
        return std::vector<uint8_t>(buffer.begin(), buffer.end());
    }

    // A behaviour without game object naming the script at (scriptFile, 1), then the Settings fields:
    // count, title, offset, link, weights and friends (the link once more).
    static Bytes BehaviourPayload(int32_t scriptFile, int32_t count, int32_t linkFile, int64_t linkPath,
                                  int64_t scriptPath = kScriptLocalID)
    {
        Bytes bytes;
        PutReference(bytes, 0, 0);
        bytes.insert(bytes.end(), {1, 0, 0, 0});
        PutReference(bytes, scriptFile, scriptPath);
        PutText(bytes, "Tuning");
        Put(bytes, count);
        PutText(bytes, "Fast lane");
        for (float value : {1.5f, -2.0f, 8.25f})
            Put(bytes, value);
        PutReference(bytes, linkFile, linkPath);
        Put(bytes, uint32_t(2));
        Put(bytes, 0.5f);
        Put(bytes, 0.75f);
        Put(bytes, uint32_t(1));
        PutReference(bytes, linkFile, linkPath);
        return bytes;
    }

    // The shared file: the script and a behaviour of it with no link; then a script of another class
    // and its behaviour.
    EngineString WriteSharedFile()
    {
        AssetFileWriter writer;
        writer.AddType(MonoScript::kPersistentTypeID);
        writer.AddType(kBehaviourTypeID);
        writer.AddObject(kScriptLocalID, 0, ScriptPayload());
        Bytes behaviour = BehaviourPayload(0, 7, 0, 0);
        writer.AddObject(kBehaviourLocalID, 1, std::vector<uint8_t>(behaviour.begin(), behaviour.end()));
        writer.AddObject(kOtherScriptLocalID, 0, ScriptPayload("OtherSettings"));
        Bytes other;
        PutReference(other, 0, 0);
        other.insert(other.end(), {1, 0, 0, 0});
        PutReference(other, 0, kOtherScriptLocalID);
        PutText(other, "Other");
        Put(other, int32_t(3));
        writer.AddObject(kOtherBehaviourLocalID, 1, std::vector<uint8_t>(other.begin(), other.end()));
        return Write("sharedassets0.assets", writer);
    }

    // A level whose one behaviour uses the shared file's script and links to its behaviour.
    EngineString WriteLevel(const EngineString& shared, const Bytes& behaviour)
    {
        AssetFileWriter writer;
        writer.AddType(kBehaviourTypeID);
        writer.AddObject(kLevelBehaviourLocalID, 0, std::vector<uint8_t>(behaviour.begin(), behaviour.end()));
        writer.externals.push_back({"", GUID(), 0, shared.c_str()});
        return Write("level0", writer);
    }

    EngineString Write(const char* name, const AssetFileWriter& writer)
    {
        std::string path = m_Scratch.Join(name);
        EXPECT_TRUE(writer.WriteToFile(path));
        return EngineString(path.c_str());
    }

    MonoBehaviour* Behaviour(const EngineString& path, int64_t localID)
    {
        return dynamic_cast<MonoBehaviour*>(IdToObject(m_Store->GetInstanceIDFromPathAndLocalID(path, localID), false));
    }

    ScratchDirectory m_Scratch;
    ObjectStore* m_Store = nullptr;
    MonoManager* m_Manager = nullptr;
};
} // namespace

TEST_F(ScriptFieldStore, AWriterMadeFileLoadsItsScriptFieldsAndWritesTheSameBytesBack)
{
    const EngineString shared = WriteSharedFile();
    const Bytes levelBytes = BehaviourPayload(1, 42, 1, kBehaviourLocalID);
    const EngineString level = WriteLevel(shared, levelBytes);
    ASSERT_FALSE(m_Store->LoadFileCompletely(shared));
    ASSERT_FALSE(m_Store->LoadFileCompletely(level));

    auto* script =
        dynamic_cast<MonoScript*>(IdToObject(m_Store->GetInstanceIDFromPathAndLocalID(shared, kScriptLocalID), false));
    MonoBehaviour* target = Behaviour(shared, kBehaviourLocalID);
    MonoBehaviour* behaviour = Behaviour(level, kLevelBehaviourLocalID);
    ASSERT_NE(script, nullptr);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(behaviour, nullptr);
    // Bound to its script's class.
    EXPECT_EQ(behaviour->GetScriptID(), script->GetInstanceID());
    EXPECT_EQ(behaviour->GetManagedClass(), CaseClass("Settings"));
    MonoObject* instance = behaviour->GetInstance();
    ASSERT_NE(instance, nullptr);

    EXPECT_EQ(FieldOf<int32_t>(target->GetInstance(), "count"), 7);
    EXPECT_EQ(FieldOf<int32_t>(instance, "count"), 42);
    EXPECT_EQ(ConvertManagedStringToUtf8(reinterpret_cast<MonoString*>(ReferenceOf(instance, "title"))), "Fast lane");
    EXPECT_EQ(FieldOf<Vector3f>(instance, "offset").z, 8.25f);
    EXPECT_EQ(ReferenceOf(instance, "link"), target->GetInstance());
    MonoObject* weights = ReferenceOf(instance, "weights");
    ASSERT_NE(weights, nullptr);
    const CorlibListLayout& layout = GetCorlibListLayout();
    EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<char*>(weights) + layout.size), 2);
    auto* items = *reinterpret_cast<MonoArray**>(reinterpret_cast<char*>(weights) + layout.items);
    EXPECT_EQ(static_cast<float*>(ManagedArrayFirstElementAddress(items))[1], 0.75f);

    // Written for the level file, the references become the same file pairs again.
    m_Store->SetActiveFile(ActiveFileKind::kWrite, m_Store->FindOrAddFile(level, false));
    dynamic_array<uint8_t> written(kLabelTempAlloc);
    EXPECT_TRUE(WriteObjectToMemory(*behaviour, written, kSerializePersistentReferences));
    m_Store->ClearActiveFile(ActiveFileKind::kWrite);
    EXPECT_EQ(Bytes(written.begin(), written.end()), levelBytes);

    // Without persistent references a reference is the instance id and eight zero bytes.
    EXPECT_TRUE(WriteObjectToMemory(*behaviour, written, 0));
    const Bytes raw(written.begin(), written.end());
    const size_t linkAt = levelBytes.size() - 16 - 12 - 12;
    EXPECT_EQ(At<int32_t>(raw, linkAt), target->GetInstanceID());
    EXPECT_EQ(At<int64_t>(raw, linkAt + 4), 0);
}

TEST_F(ScriptFieldStore, WithoutTheTransferABehaviourMovesOnlyItsOwnFields)
{
    const EngineString shared = WriteSharedFile();
    InstallScriptFieldTransfer(nullptr);
    ASSERT_FALSE(m_Store->LoadFileCompletely(shared));
    MonoBehaviour* behaviour = Behaviour(shared, kBehaviourLocalID);
    ASSERT_NE(behaviour, nullptr);
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    EXPECT_EQ(FieldOf<int32_t>(behaviour->GetInstance(), "count"), 0);
    dynamic_array<uint8_t> written(kLabelTempAlloc);
    EXPECT_TRUE(WriteObjectToMemory(*behaviour, written, 0));
    // m_GameObject, m_Enabled, m_Script and the name: the script's fields are left out.
    EXPECT_EQ(written.size(), 12u + 4u + 12u + 12u);
    SetupScriptFieldsLibrary();
}

TEST_F(ScriptFieldStore, AReferenceToAnObjectOfAnotherClassIsStoredAsNull)
{
    const EngineString shared = WriteSharedFile();
    const EngineString level = WriteLevel(shared, BehaviourPayload(1, 42, 1, kOtherBehaviourLocalID));
    ASSERT_FALSE(m_Store->LoadFileCompletely(shared));
    ASSERT_FALSE(m_Store->LoadFileCompletely(level));
    MonoBehaviour* other = Behaviour(shared, kOtherBehaviourLocalID);
    MonoBehaviour* behaviour = Behaviour(level, kLevelBehaviourLocalID);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(behaviour, nullptr);
    ASSERT_NE(other->GetInstance(), nullptr);
    EXPECT_EQ(FieldOf<int32_t>(other->GetInstance(), "count"), 3);
    // The link is declared Settings: an OtherSettings object may sit neither in it nor in the array.
    EXPECT_EQ(ReferenceOf(behaviour->GetInstance(), "link"), nullptr);
    auto* friends = reinterpret_cast<MonoArray*>(ReferenceOf(behaviour->GetInstance(), "friends"));
    ASSERT_EQ(ManagedArrayLength(friends), 1u);
    EXPECT_EQ(ManagedArrayGetElement(friends, 0), 0u);
    EXPECT_EQ(FieldOf<int32_t>(behaviour->GetInstance(), "count"), 42);
}

namespace
{
class RedirectOne : public RemapFunctor
{
public:
    RedirectOne(InstanceID from, InstanceID to) : m_From(from), m_To(to) {}
    InstanceID Remap(InstanceID id, uint32_t) override { return id == m_From ? m_To : id; }

private:
    InstanceID m_From, m_To;
};
} // namespace

TEST_F(ScriptFieldStore, TheRemapperRewritesScriptReferencesOnlyWhenItWritesBack)
{
    const EngineString shared = WriteSharedFile();
    const EngineString level = WriteLevel(shared, BehaviourPayload(1, 42, 1, kBehaviourLocalID));
    ASSERT_FALSE(m_Store->LoadFileCompletely(shared));
    ASSERT_FALSE(m_Store->LoadFileCompletely(level));
    MonoBehaviour* target = Behaviour(shared, kBehaviourLocalID);
    MonoBehaviour* behaviour = Behaviour(level, kLevelBehaviourLocalID);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(behaviour, nullptr);
    MonoObject* instance = behaviour->GetInstance();
    RedirectOne toSelf(target->GetInstanceID(), behaviour->GetInstanceID());
    for (bool writeBack : {false, true})
    {
        ReferenceRemapper remapper(0, writeBack);
        remapper.SetFunctor(&toSelf);
        behaviour->RemapReferences(remapper);
        MonoObject* expected = writeBack ? instance : target->GetInstance();
        EXPECT_EQ(ReferenceOf(instance, "link"), expected) << writeBack;
        auto* friends = reinterpret_cast<MonoArray*>(ReferenceOf(instance, "friends"));
        ASSERT_EQ(ManagedArrayLength(friends), 1u);
        EXPECT_EQ(reinterpret_cast<MonoObject*>(ManagedArrayGetElement(friends, 0)), expected) << writeBack;
        // The script reference is not redirected: the instance stays.
        EXPECT_EQ(behaviour->GetInstance(), instance);
    }
}
