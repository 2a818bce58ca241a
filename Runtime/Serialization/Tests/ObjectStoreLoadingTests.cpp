#include "Runtime/Serialization/ObjectStore/IScriptCacheBinding.h"
#include "Runtime/Serialization/Tests/ObjectStoreTestSupport.h"
#include "Runtime/Serialization/TextAsset.h"
#include "Tests/Support/CoreLogCapture.h"

#include <algorithm>
#include <set>
#include <thread>

using namespace storetest;

namespace
{
const char kRecursion[] = "Recursive Serialization is not supported. You can't dereference a PPtr while loading. "
                          "(Constructors of C# classes may not load objects either. See stacktrace.)";

class ObjectStoreLoading : public ObjectStoreTest
{
protected:
    // A (1) refers to B (2); B refers to nothing; C (3) refers to A.
    void SetUp() override
    {
        ObjectStoreTest::SetUp();
        AssetFileWriter writer = ThingWriter();
        writer.AddObject(1, 0, ThingPayload(11, 0, 2));
        writer.AddObject(2, 0, ThingPayload(22));
        writer.AddObject(3, 0, ThingPayload(33, 0, 1));
        m_Path = Write("level0", writer);
        m_A = IdOf(m_Path, 1);
        m_B = IdOf(m_Path, 2);
        m_C = IdOf(m_Path, 3);
    }

    std::string m_Path;
    InstanceID m_A = 0, m_B = 0, m_C = 0;
};

TEST_F(ObjectStoreLoading, LoadsOneObjectAndOnlyFixesTheIdsOfItsReferences)
{
    CoreLogCapture log;
    StoreThing* a = static_cast<StoreThing*>(m_Store->LoadObject(m_A));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetInstanceID(), m_A);
    EXPECT_EQ(a->m_Value, 11);
    EXPECT_EQ(a->m_Other.GetInstanceID(), m_B);
    EXPECT_TRUE(a->IsPersistent());
    EXPECT_EQ(a->awakeMode, kDidLoadFromDisk);
    EXPECT_EQ(Live(m_A), a);
    EXPECT_EQ(s_Events.Awoken(), std::vector<InstanceID>{m_A});
    EXPECT_EQ(s_Events.awokenOnLoadingThread, std::vector<InstanceID>{m_A});
    EXPECT_EQ(Live(m_B), nullptr);
    EXPECT_EQ(m_Store->FindPendingObject(m_B), nullptr);
    EXPECT_FALSE(m_Store->HasPendingObjects());

    // The reference loads its target when it is dereferenced.
    StoreThing* b = static_cast<StoreThing*>(a->m_Other.Get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_Value, 22);
    EXPECT_EQ(a->m_Other.Get(), b);
    EXPECT_EQ(InstanceIDToObjectOrProduce(m_B, false), b);
    EXPECT_EQ(InstanceIDToObjectOrProduce(0, false), nullptr);
    EXPECT_EQ(b->reads, 1);
    EXPECT_EQ(s_Events.Awoken(), (std::vector<InstanceID>{m_A, m_B}));
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ObjectStoreLoading, IdsOfAFileAreListedAndForgottenByPath)
{
    ASSERT_NE(m_Store->LoadObject(m_A), nullptr);
    std::set<InstanceID> loaded;
    m_Store->GetLoadedInstanceIDsOfFile(Path(m_Path), loaded);
    EXPECT_EQ(loaded, std::set<InstanceID>{m_A}) << "B and C have ids but are not in memory";
    EXPECT_EQ(std::string(m_Store->GetPathOfInstanceID(m_B).c_str()), m_Path);
    EXPECT_EQ(m_Store->GetLocalIdentifierOfInstanceID(m_C), 3);
    EXPECT_TRUE(m_Store->GetPathOfInstanceID(12345).empty());
    EXPECT_EQ(m_Store->GetLocalIdentifierOfInstanceID(12345), 0);

    EXPECT_FALSE(m_Store->RemoveInstanceIDsOfFile("never named"));
    EXPECT_TRUE(m_Store->RemoveInstanceIDsOfFile(Path(m_Path)));
    SerializedObjectID objectID;
    EXPECT_FALSE(m_Store->InstanceIDToObjectID(m_A, objectID));
    InstanceID again = IdOf(m_Path, 1);
    EXPECT_GT(again, m_C);
    // The object in memory keeps its old id; the file's object is a new one.
    StoreThing* second = static_cast<StoreThing*>(m_Store->LoadObject(again));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, Live(m_A));
    EXPECT_EQ(second->m_Value, 11);
}

TEST_F(ObjectStoreLoading, UnknownMissingAndDestroyedObjectsGiveNull)
{
    CoreLogCapture log;
    EXPECT_EQ(m_Store->LoadObject(9999), nullptr);
    EXPECT_EQ(m_Store->LoadObject(IdOf(m_Path, 4)), nullptr) << "not in the file";
    StoreThing* c = static_cast<StoreThing*>(m_Store->LoadObject(m_C));
    ASSERT_NE(c, nullptr);
    DeleteObjectNow(c);
    EXPECT_EQ(m_Store->LoadObject(m_C), nullptr);
    EXPECT_EQ(m_Store->LoadObject(IdOf(m_Path, 3)), nullptr) << "a destroyed object stays destroyed";
    EXPECT_FALSE(m_Store->IsObjectAvailable(IdOf(m_Path, 3)));
    EXPECT_TRUE(m_Store->IsObjectAvailable(m_A));
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ObjectStoreLoading, ObjectsProducedDuringAReadAreReadAndAwokenBeforeTheLoadReturns)
{
    std::vector<std::string> seen;
    s_Events.onRead = [&](StoreThing& thing)
    {
        if (thing.GetInstanceID() != m_A)
            return;
        // Pending: found through the store, not through the instance-id map.
        seen.push_back(Live(m_A) == nullptr ? "A not registered" : "A registered");
        seen.push_back(m_Store->FindPendingObject(m_A) == &thing ? "A pending" : "A not pending");
        seen.push_back(m_Store->FindCompletedPendingObject(m_A) == nullptr ? "A incomplete" : "A complete");
        Object* b = InstanceIDToObjectOrProduce(thing.m_Other.GetInstanceID(), true);
        seen.push_back(b != nullptr && b->GetInstanceID() == m_B ? "B produced" : "B missing");
        seen.push_back(static_cast<StoreThing*>(b)->reads == 0 ? "B unread" : "B read");
        seen.push_back(InstanceIDToObjectOrProduce(m_B, true) == b ? "B once" : "B twice");
        seen.push_back(Live(m_B) == nullptr ? "B not registered" : "B registered");
    };
    StoreThing* a = static_cast<StoreThing*>(m_Store->LoadObject(m_A));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"A not registered", "A pending", "A incomplete", "B produced", "B unread",
                                              "B once", "B not registered"}));
    StoreThing* b = Live(m_B);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_Value, 22);
    EXPECT_EQ(b->reads, 1);
    EXPECT_EQ(b->awakeMode, kDidLoadFromDisk);
    EXPECT_EQ(s_Events.Awoken(), (std::vector<InstanceID>{m_A, m_B})) << "one awake pass, by id";
    EXPECT_FALSE(m_Store->HasPendingObjects());
}

TEST_F(ObjectStoreLoading, DereferencingDuringAReadIsRefusedOnceAndTheReadCompletes)
{
    CoreLogCapture log;
    Object* dereferenced = reinterpret_cast<Object*>(1);
    s_Events.onRead = [&](StoreThing& thing)
    {
        if (thing.GetInstanceID() == m_C)
            dereferenced = thing.m_Other.Get();
    };
    StoreThing* c = static_cast<StoreThing*>(m_Store->LoadObject(m_C));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(dereferenced, nullptr);
    EXPECT_EQ(log.Count(kRecursion), 1u);
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(c->m_Value, 33);
    EXPECT_EQ(c->m_Other.GetInstanceID(), m_A);
    EXPECT_EQ(Live(m_A), nullptr);
    EXPECT_EQ(s_Events.Awoken(), std::vector<InstanceID>{m_C});
    // Outside the read the same reference loads.
    EXPECT_NE(c->m_Other.Get(), nullptr);
}

TEST_F(ObjectStoreLoading, AnObjectThatVanishesBeforeItsReadDoesNotStallTheLoad)
{
    s_Events.onRead = [&](StoreThing& thing)
    {
        if (thing.GetInstanceID() != m_A)
            return;
        ASSERT_NE(m_Store->ProduceWithoutRead(m_B), nullptr);
        // Detached from its file before the load reads it.
        m_Store->MakeObjectUnpersistent(m_B, UnpersistKind::kForget);
    };
    StoreThing* a = static_cast<StoreThing*>(m_Store->LoadObject(m_A));
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(m_Store->HasPendingObjects());
    StoreThing* b = Live(m_B);
    ASSERT_NE(b, nullptr) << "handed over unread";
    EXPECT_EQ(b->reads, 0);
}

TEST_F(ObjectStoreLoading, CompletedPendingObjectsAreHandedOverOneByOne)
{
    m_Store->Lock();
    StoreThing* b = static_cast<StoreThing*>(m_Store->LoadObjectLocked(m_B));
    m_Store->Unlock();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Live(m_B), nullptr);
    EXPECT_EQ(InstanceIDToObjectLocked(m_B, true), b) << "the object model finds completed pending objects";
    EXPECT_TRUE(s_Events.Awoken().empty());

    EXPECT_EQ(m_Store->TakeCompletedPendingObject(m_B), b);
    EXPECT_EQ(Live(m_B), b);
    EXPECT_EQ(s_Events.Awoken(), std::vector<InstanceID>{m_B});
    EXPECT_EQ(m_Store->TakeCompletedPendingObject(m_B), nullptr);
    EXPECT_EQ(m_Store->LoadObject(m_B), b) << "now an ordinary live object";
}

TEST_F(ObjectStoreLoading, FailedProductionIsReported)
{
    AssetFileWriter writer = ThingWriter();
    writer.AddType(kAbstractThingID);
    writer.AddType(-5);
    writer.AddObject(1, 1, ThingPayload(1));
    writer.AddObject(2, 2, ThingPayload(2));
    std::string path = Write("unproducible", writer);
    CoreLogCapture log;
    EXPECT_EQ(m_Store->LoadObject(IdOf(path, 1)), nullptr);
    EXPECT_EQ(log.Count("Could not produce class with ID 1002."), 1u);
    EXPECT_EQ(m_Store->LoadObject(IdOf(path, 2)), nullptr);
    EXPECT_EQ(log.Count("Could not produce class with NULL type."), 1u);
    EXPECT_FALSE(m_Store->HasPendingObjects());
}

TEST_F(ObjectStoreLoading, BothByteOrdersLoadIntactWithNothingLogged)
{
    for (bool bigEndian : {false, true})
    {
        AssetFileWriter writer = ThingWriter(bigEndian);
        writer.externals.push_back({"", {}, 0, "elsewhere"});
        writer.AddObject(0x123456789LL, 0, ThingPayload(-7, 1, 0x0102030405LL, bigEndian));
        std::string path = Write(bigEndian ? "big" : "little", writer);
        CoreLogCapture log;
        StoreThing* thing = static_cast<StoreThing*>(m_Store->LoadObject(IdOf(path, 0x123456789LL)));
        ASSERT_NE(thing, nullptr) << bigEndian;
        EXPECT_EQ(thing->m_Value, -7);
        EXPECT_EQ(thing->m_Other.GetInstanceID(), IdOf("elsewhere", 0x0102030405LL));
        EXPECT_TRUE(log.Lines().empty()) << bigEndian;
    }
}

// A string field as stored: length, bytes, padding to 4.
void AppendString(std::vector<uint8_t>& bytes, const std::string& text, bool bigEndian)
{
    uint32_t length = uint32_t(text.size());
    AppendBytes(bytes, &length, 4, bigEndian);
    bytes.insert(bytes.end(), text.begin(), text.end());
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
}

TEST_F(ObjectStoreLoading, TextAssetsOfBothByteOrdersLoadByInstanceIDIntact)
{
    const std::string script("line one\nline two\0with a zero byte", 34);
    for (bool bigEndian : {false, true})
    {
        AssetFileWriter writer;
        writer.bigEndian = bigEndian;
        writer.AddType(TextAsset::kPersistentTypeID);
        std::vector<uint8_t> payload;
        AppendString(payload, "Notes", bigEndian);
        AppendString(payload, script, bigEndian);
        writer.AddObject(7, 0, payload);
        writer.AddObject(9, 0, std::vector<uint8_t>(8, 0));
        std::string path = Write(bigEndian ? "text-big" : "text-little", writer);

        CoreLogCapture log;
        TextAsset* text = static_cast<TextAsset*>(InstanceIDToObject(IdOf(path, 7), false));
        ASSERT_NE(text, nullptr) << bigEndian;
        EXPECT_EQ(text->GetType(), &TextAsset::s_Type);
        EXPECT_STREQ(text->GetName(), "Notes");
        EXPECT_EQ(std::string(text->GetScript().c_str(), text->GetScript().size()), script);
        TextAsset* empty = static_cast<TextAsset*>(InstanceIDToObject(IdOf(path, 9), false));
        ASSERT_NE(empty, nullptr);
        EXPECT_TRUE(empty->GetScript().empty());
        EXPECT_TRUE(log.Lines().empty()) << bigEndian;
    }
}

TEST_F(ObjectStoreLoading, TwoThreadsLoadingOverlappingObjectsLoadEachOnce)
{
    constexpr int64_t kCount = 120;
    AssetFileWriter writer = ThingWriter();
    for (int64_t local = 1; local <= kCount; ++local)
        writer.AddObject(local, 0, ThingPayload(int32_t(local * 3), 0, local == kCount ? 1 : local + 1));
    std::string path = Write("shared", writer);
    std::vector<InstanceID> ids;
    for (int64_t local = 1; local <= kCount; ++local)
        ids.push_back(IdOf(path, local));
    // Reads produce the next object now and then, so both routes of hand-over run concurrently.
    s_Events.onRead = [&](StoreThing& thing)
    {
        if (thing.m_Value % 2 == 0)
            InstanceIDToObjectOrProduce(thing.m_Other.GetInstanceID(), true);
    };
    std::atomic<int> wrong{0};
    auto load = [&](int64_t first, int64_t last, int64_t step)
    {
        for (int64_t i = first; i != last; i += step)
        {
            StoreThing* thing = static_cast<StoreThing*>(InstanceIDToObject(ids[i], false));
            if (thing == nullptr || thing->m_Value != int32_t((i + 1) * 3))
                ++wrong;
        }
    };
    // A third thread looks objects up under the object lock the whole time, as reads of script fields
    // do: it sees each object complete or not at all.
    std::atomic<bool> loading{true};
    std::thread watcher(
        [&]
        {
            while (loading)
            {
                for (int64_t i = 0; i < kCount; ++i)
                {
                    StoreThing* thing = static_cast<StoreThing*>(InstanceIDToObjectLocked(ids[i], true));
                    if (thing != nullptr && thing->m_Value != int32_t((i + 1) * 3))
                        ++wrong;
                }
            }
        });
    std::thread forward(load, 0, kCount * 3 / 4, 1);
    std::thread backward(load, kCount - 1, kCount / 4 - 1, -1);
    forward.join();
    backward.join();
    loading = false;
    watcher.join();
    EXPECT_EQ(wrong.load(), 0);
    std::vector<InstanceID> awoken = s_Events.Awoken();
    std::sort(awoken.begin(), awoken.end());
    std::vector<InstanceID> expected(ids);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(awoken, expected) << "every object awoken exactly once";
    for (InstanceID id : ids)
        EXPECT_EQ(Live(id)->reads, 1);
}

// Classes that bind a script when they are produced: a behaviour through the scripting layer, and a
// holder through its marker's set-script operation.
class ScriptBehaviour : public StoreThing
{
public:
    using StoreThing::StoreThing;
    static constexpr const char* kRowName = "MonoBehaviour";
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
};
class ScriptAsset : public StoreThing
{
public:
    using StoreThing::StoreThing;
    static constexpr const char* kRowName = "MonoScript";
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
};
class ScriptHolder : public StoreThing
{
public:
    using StoreThing::StoreThing;
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
    InstanceID script = -1;
};

const ScriptHolderOperations kHolderOperations = {[](Object& holder, InstanceID scriptID)
                                                  { static_cast<ScriptHolder&>(holder).script = scriptID; }};
const TypeAttribute kHolderAttributes[] = {{&ScriptHolderAttribute::s_Type, &kHolderOperations}};

struct RecordingBinding : IScriptCacheBinding
{
    void* GetManagedClass(Object& script) override { return &script; }
    void SetScriptCache(Object& behaviour, InstanceID scriptID, void* managedClass, Object* script) override
    {
        calls.push_back({behaviour.GetInstanceID(), scriptID, managedClass, script});
    }
    struct Call
    {
        InstanceID behaviour;
        InstanceID script;
        void* managedClass;
        Object* scriptObject;
    };
    std::vector<Call> calls;
};

class ObjectStoreScripts : public ObjectStoreTest
{
protected:
    void InstallCoreClasses() override
    {
        InstallCoreClassRegistration("MonoBehaviour", &ScriptBehaviour::s_Type, &RegisterCoreClass<ScriptBehaviour>);
        InstallCoreClassRegistration("MonoScript", &ScriptAsset::s_Type, &RegisterCoreClass<ScriptAsset>);
        s_RegisterMoreClasses = []
        {
            TypeRegistration holder =
                MakeTypeRegistration(ScriptHolder::s_Type, &StoreThing::s_Type, "ScriptHolder", 1003,
                                     DefaultObjectFactory<ScriptHolder>, sizeof(ScriptHolder));
            holder.fields.attributes = kHolderAttributes;
            holder.fields.attributeCount = 1;
            ClassRegistry::RegisterType(holder);
        };
    }
    template <typename T>
    static void RegisterCoreClass()
    {
        TypeRegistration registration = MakeCoreClassRegistration(*FindCoreClassRow(T::kRowName));
        registration.fields.factory = DefaultObjectFactory<T>;
        registration.fields.size = int32_t(sizeof(T));
        ClassRegistry::RegisterType(registration);
    }
    void SetUp() override
    {
        ObjectStoreTest::SetUp();
        InterfaceSlot<IScriptCacheBinding>::Set(&m_Binding);
        // Types: 0 script asset, 1 behaviour and 2 holder (both with script 0: local 10 of this file),
        // 3 behaviour and 4 holder with script 1: local 11, which the file does not hold.
        AssetFileWriter writer;
        writer.AddType(115);
        const std::pair<int32_t, int16_t> scripted[] = {{114, 0}, {1003, 0}, {114, 1}, {1003, 1}};
        for (const auto& [typeID, script] : scripted)
            writer.types[writer.AddType(typeID)].scriptTypeIndex = script;
        writer.scriptTypes.push_back({0, 10});
        writer.scriptTypes.push_back({0, 11});
        for (int32_t local = 1; local <= 4; ++local)
            writer.AddObject(local, local, ThingPayload(local));
        writer.AddObject(10, 0, ThingPayload(10));
        m_Path = Write("scripts", writer);
    }
    void TearDown() override
    {
        InterfaceSlot<IScriptCacheBinding>::Set(nullptr);
        s_RegisterMoreClasses = nullptr;
        ObjectStoreTest::TearDown();
    }

    RecordingBinding m_Binding;
    std::string m_Path;
};

TEST_F(ObjectStoreScripts, ProducedObjectsAreBoundToScriptsAlreadyInMemoryOnly)
{
    InstanceID script = IdOf(m_Path, 10);
    InstanceID missingScript = IdOf(m_Path, 11);
    ScriptHolder* early = static_cast<ScriptHolder*>(m_Store->LoadObject(IdOf(m_Path, 2)));
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->script, 0) << "the script was not loaded yet";
    EXPECT_EQ(Live(script), nullptr) << "and producing the holder does not load it";

    Object* scriptObject = m_Store->LoadObject(script);
    ASSERT_NE(scriptObject, nullptr);
    ASSERT_NE(m_Store->LoadObject(IdOf(m_Path, 1)), nullptr);
    ASSERT_NE(m_Store->LoadObject(IdOf(m_Path, 3)), nullptr);
    ScriptHolder* late = static_cast<ScriptHolder*>(m_Store->LoadObject(IdOf(m_Path, 4)));
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->script, 0) << "its script is not in the file";

    ASSERT_EQ(m_Binding.calls.size(), 2u);
    EXPECT_EQ(m_Binding.calls[0].behaviour, IdOf(m_Path, 1));
    EXPECT_EQ(m_Binding.calls[0].script, script);
    EXPECT_EQ(m_Binding.calls[0].managedClass, scriptObject);
    EXPECT_EQ(m_Binding.calls[0].scriptObject, scriptObject);
    EXPECT_EQ(m_Binding.calls[1].behaviour, IdOf(m_Path, 3));
    EXPECT_EQ(m_Binding.calls[1].script, missingScript);
    EXPECT_EQ(m_Binding.calls[1].managedClass, nullptr);
    EXPECT_EQ(m_Binding.calls[1].scriptObject, nullptr);

    // A holder produced while its script is loaded gets the script's id.
    m_Store->MakeObjectUnpersistent(early->GetInstanceID(), UnpersistKind::kForget);
    ScriptHolder* again = static_cast<ScriptHolder*>(m_Store->LoadObject(IdOf(m_Path, 2)));
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, early);
    EXPECT_EQ(again->script, script);
}
} // namespace
