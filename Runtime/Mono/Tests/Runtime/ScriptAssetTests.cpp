#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/ManagedMethodLookups.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptLists.h"
#include "Runtime/Mono/Tests/Support/EngineTypesFixture.h"
#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"
#include "Runtime/Mono/Tests/Support/MonoRuntimeEnvironment.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"
#include "Runtime/Objects/Messages/BuiltinMessages.h"
#include "Runtime/Objects/Messages/MessageDescriptor.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"
#include "Runtime/Serialization/Transfer/ConvertingReader.h"
#include "Runtime/Serialization/Transfer/ObjectMemoryStreams.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace enginetypes;

namespace
{
constexpr const char* kScriptsAssembly = "VeltoMonoTestScripts.dll";

MonoClass* CaseClass(const char* name, const char* nameSpace = "ScriptCacheCases")
{
    return FindManagedClass(kScriptsAssembly, nameSpace, name);
}

int32_t MessageSlot(const MessageDescriptor& message)
{
    const MessageList& list = GetMessageList();
    for (uint32_t i = 0; i < list.size(); ++i)
    {
        if (list[i] == &message)
            return kScriptMessageSlotCount + int32_t(i);
    }
    return -1;
}

std::string SlotMethodName(const MonoScriptCache& cache, int32_t slot)
{
    const ManagedMethodRef& method = cache.methods[slot];
    return method.IsNull() ? std::string() : std::string(GetManagedMethodName(method));
}

MonoClass* DeclaringClass(const MonoScriptCache& cache, int32_t slot)
{
    return g_MonoFunctions.mono_method_get_class(cache.methods[slot].method);
}

std::vector<MonoScriptCache*> g_AnnouncedCaches;
void RecordAnnouncedCache(MonoScriptCache* cache)
{
    g_AnnouncedCaches.push_back(cache);
}

// The script asset over the engine types of the fixture, with the colliders as components so that
// trigger handlers can be checked against an engine object type.
class ScriptAssets : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RuntimeStarted());
        m_Manager = &ManagerWithScripts();
        CreateManagedAttributeManager();
        StartEngineTypes();
        ClassRegistry::RegisterType(MakeTypeRegistration(MonoScript::s_Type, &enginetypes::EditorExtension::s_Type,
                                                         "MonoScript", 115, DefaultObjectFactory<MonoScript>,
                                                         sizeof(MonoScript)));
        ClassRegistry::RegisterType(
            MakeTypeRegistration(g_ColliderTypeRecord, &enginetypes::Component::s_Type, "Collider", 56, nullptr, 40));
        ClassRegistry::BuildRuntimeTypeIndices();
        m_Manager->RebuildEngineTypeClassTables();
        m_Manager->GetScripts().clear();
        g_AnnouncedCaches.clear();
        GetEngineCallbacks().scriptCacheBuilt.Register(&RecordAnnouncedCache);
    }
    void TearDown() override
    {
        GetEngineCallbacks().scriptCacheBuilt.Unregister(&RecordAnnouncedCache);
        for (MonoScript* script : m_Scripts)
        {
            script->CleanupBeforeDelete();
            DeleteObjectIgnoringStore(script);
        }
        for (MonoScriptCache* cache : m_Holds)
            ReleaseMonoScriptCache(cache);
        m_Manager->GetScripts().clear();
        StopEngineTypes();
    }

    MonoScript* MakeScript(const char* className, const char* nameSpace, const char* assembly, int32_t order = 0)
    {
        MonoScript* script = Make<MonoScript>();
        script->SetNames(EngineString(className), EngineString(nameSpace), EngineString(assembly));
        script->SetExecutionOrder(order);
        m_Scripts.push_back(script);
        return script;
    }
    // A record of the class held by the test until tear-down.
    MonoScriptCache* HeldCache(MonoClass* klass, int32_t order = 0)
    {
        MonoScriptCache* cache = GetOrCreateMonoScriptCache(klass, nullptr, order);
        RetainMonoScriptCache(cache);
        m_Holds.push_back(cache);
        return cache;
    }

    MonoManager* m_Manager = nullptr;
    std::vector<MonoScript*> m_Scripts;
    std::vector<MonoScriptCache*> m_Holds;
};

dynamic_array<uint8_t> Written(MonoScript& script)
{
    dynamic_array<uint8_t> bytes(kLabelTempAlloc);
    EXPECT_TRUE(WriteObjectToMemory(script, bytes, 0));
    return bytes;
}
} // namespace

TEST_F(ScriptAssets, SerializedFormEndsWithTheOneByteEditorFlag)
{
    MonoScript* script = MakeScript("Player", "Game", "Assembly-CSharp.dll", 7);
    script->SetName("Abcde");
    script->SetScript(EngineString("text that is not stored"));
    dynamic_array<uint8_t> bytes = Written(*script);
    // Name (4 + 5 + 3 pad), order, hash, three names with their padding, then one byte and nothing after it.
    EXPECT_EQ(bytes.size(), 12u + 4u + 16u + (4u + 8u) + (4u + 4u) + (4u + 20u) + 1u);
    EXPECT_EQ(bytes[bytes.size() - 1], 0);

    MonoScript* read = MakeScript("", "", "");
    ASSERT_TRUE(ReadObjectFromMemory(*read, bytes, 0));
    EXPECT_STREQ(read->GetName(), "Abcde");
    EXPECT_EQ(read->GetExecutionOrder(), 7);
    EXPECT_EQ(read->GetScriptFullClassName(), "Game.Player");
    EXPECT_EQ(read->GetAssemblyName(), "Assembly-CSharp.dll");
    EXPECT_FALSE(read->IsEditorScript());
    EXPECT_TRUE(read->GetScript().empty());

    TypeTree tree;
    GenerateTypeTree(*script, tree, 0);
    EXPECT_EQ(tree.Root().GetNode().version, 4);
}

TEST_F(ScriptAssets, OldDataGetsTheAssemblyFileNames)
{
    struct Case
    {
        int version;
        const char* storedAssembly;
        const char* storedNamespace;
        const char* assembly;
        const char* nameSpace;
    } cases[] = {
        {1, "Velto Engine Special", "", "VeltoEngine.dll", "VeltoEngine"},
        {1, "Velto Editor Special", "Kept", "VeltoEditor.dll", "VeltoEditor"},
        {1, "Foo", "Mine", "Assembly - Foo.dll", "Mine"},
        {1, "", "", "Assembly - .dll", ""},
        {4, "Foo", "Mine", "Foo", "Mine"},
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.storedAssembly);
        MonoScript* stored = MakeScript("Thing", item.storedNamespace, item.storedAssembly);
        dynamic_array<uint8_t> bytes = Written(*stored);
        TypeTree tree;
        GenerateTypeTree(*stored, tree, 0);
        tree.Node(tree.Root()).version = uint16_t(item.version);

        MonoScript* read = MakeScript("", "", "");
        MemoryBlockSource source(&bytes);
        ConvertingReader reader;
        reader.Init(tree.Root(), 0, bytes.size(), 0, read->GetMemoryLabel());
        reader.GetCache().Init(&source, 0, bytes.size());
        read->ReadSerializedConverting(reader);
        ASSERT_FALSE(reader.HasError());
        EXPECT_EQ(read->GetAssemblyName(), item.assembly);
        EXPECT_EQ(read->GetNameSpace(), item.nameSpace);
        EXPECT_EQ(read->GetScriptClassName(), "Thing");
    }
}

TEST_F(ScriptAssets, LoadedScriptsTakeTheRecordOfTheirClass)
{
    MonoScript* found = MakeScript("BaseUpdate", "ScriptCacheCases", kScriptsAssembly);
    found->AwakeAfterLoad(0);
    EXPECT_EQ(found->GetManagedClass(), CaseClass("BaseUpdate"));
    EXPECT_EQ(found->GetScriptType(), kScriptTypeMonoBehaviour);
    EXPECT_EQ(found->GetScriptFullClassName(), "ScriptCacheCases.BaseUpdate");

    // Bit 2 of the mode leaves the cache alone.
    MonoScript* later = MakeScript("BaseUpdate", "ScriptCacheCases", kScriptsAssembly);
    later->AwakeAfterLoad(2);
    EXPECT_EQ(later->GetScriptCache(), nullptr);
    EXPECT_EQ(later->GetScriptType(), kScriptTypeNotInitialized);
    later->AwakeOnLoadingThread();
    EXPECT_EQ(later->GetScriptCache(), found->GetScriptCache());
    EXPECT_EQ(found->GetScriptCache()->GetRefCount(), 3);

    MonoScript* missing = MakeScript("NoSuchClass", "", "Nowhere.dll");
    missing->AwakeAfterLoad(0);
    EXPECT_EQ(missing->GetManagedClass(), nullptr);
    EXPECT_EQ(missing->GetScriptType(), kScriptTypeMissing);
    EXPECT_EQ(missing->GetScriptCache()->classKey, -1);
    EXPECT_EQ(missing->GetScriptFullClassName(), "NoSuchClass");

    missing->ReleaseScriptCache();
    EXPECT_EQ(missing->GetScriptCache(), nullptr);
}

TEST_F(ScriptAssets, ANonZeroOrderReplacesTheRecordsOrder)
{
    MonoScriptCache* cache = HeldCache(CaseClass("OrderedScript"));
    // A new record takes the class's attribute.
    EXPECT_EQ(cache->executionOrder, 12);

    MonoScript* keeps = MakeScript("OrderedScript", "ScriptCacheCases", kScriptsAssembly, 0);
    keeps->AwakeAfterLoad(0);
    EXPECT_EQ(keeps->GetScriptCache(), cache);
    EXPECT_EQ(cache->executionOrder, 12);

    MonoScript* replaces = MakeScript("OrderedScript", "ScriptCacheCases", kScriptsAssembly, -40);
    replaces->AwakeAfterLoad(0);
    EXPECT_EQ(replaces->GetScriptCache(), cache);
    EXPECT_EQ(cache->executionOrder, -40);
}

TEST_F(ScriptAssets, RunTimeScriptsNameTheirClassAndEnterTheManagersList)
{
    MonoScript* first = MakeScript("x", "", "");
    InsertScriptSorted(m_Manager->GetScripts(), first);

    MonoClass* plain = CaseClass("PlainStart");
    MonoScript* script = CreateMonoScriptForClass(plain);
    ASSERT_NE(script, nullptr);
    m_Scripts.push_back(script);
    EXPECT_LT(script->GetInstanceID(), 0);
    EXPECT_EQ(script->GetScriptFullClassName(), "ScriptCacheCases.PlainStart");
    EXPECT_EQ(script->GetAssemblyName(), kScriptsAssembly);
    EXPECT_EQ(script->GetManagedClass(), plain);
    EXPECT_EQ(script->GetScriptType(), kScriptTypeMonoBehaviour);

    // A nested class: the enclosing class's name first and its namespace, so that the script finds its class.
    MonoClass* inner = CaseClass("OuterScript/InnerScript");
    ASSERT_NE(inner, nullptr);
    MonoScript* nested = CreateMonoScriptForClass(inner);
    ASSERT_NE(nested, nullptr);
    m_Scripts.push_back(nested);
    EXPECT_EQ(nested->GetScriptClassName(), "OuterScript/InnerScript");
    EXPECT_EQ(nested->GetNameSpace(), "ScriptCacheCases");
    EXPECT_EQ(nested->GetAssemblyName(), kScriptsAssembly);
    EXPECT_EQ(nested->GetManagedClass(), inner);
    EXPECT_EQ(nested->GetScriptType(), kScriptTypeMonoBehaviour);
    // An assembly outside the manager's list is named by its image, with the file extension.
    EXPECT_EQ(ScriptAssemblyNameOfClass(g_MonoFunctions.mono_get_object_class()), "mscorlib.dll");

    const ScriptList& list = m_Manager->GetScripts();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_LT(list[0].GetInstanceID(), list[1].GetInstanceID());
    EXPECT_LT(list[1].GetInstanceID(), list[2].GetInstanceID());
    EXPECT_EQ(FindMonoScriptForClass(list, plain), script);
    EXPECT_EQ(FindMonoScriptByFullName(list, EngineString("ScriptCacheCases.OuterScript/InnerScript")), nested);
}

TEST_F(ScriptAssets, ClassKindsAndWhichRecordsAreBuilt)
{
    struct Case
    {
        MonoClass* klass;
        int32_t type;
    } cases[] = {
        {nullptr, kScriptTypeMissing},
        {CaseClass("AbstractScript"), kScriptTypeAbstract},
        {CaseClass("GenericScript`1"), kScriptTypeGeneric},
        {CaseClass("NotAScript"), kScriptTypeNotDerived},
        {CaseClass("DataAsset"), kScriptTypeScriptableObject},
        {CaseClass("PlainStart"), kScriptTypeMonoBehaviour},
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.type);
        if (item.type != kScriptTypeMissing)
            ASSERT_NE(item.klass, nullptr);
        LogEntryRecorder log;
        g_AnnouncedCaches.clear();
        MonoScriptCache* cache = HeldCache(item.klass);
        EXPECT_EQ(cache->scriptType, item.type);
        EXPECT_EQ(cache->classKey, ScriptCacheKeyForClass(item.klass));
        const bool usable = IsValidScriptType(item.type);
        EXPECT_EQ(cache->methods.size(), usable ? kScriptMessageSlotCount + GetMessageList().size() : 0u);
        EXPECT_EQ(g_AnnouncedCaches, usable ? std::vector<MonoScriptCache*>{cache} : std::vector<MonoScriptCache*>{});
        EXPECT_TRUE(log.Entries().empty());
        // The second request gets the registered record.
        EXPECT_EQ(GetOrCreateMonoScriptCache(item.klass, nullptr, 0), cache);
    }
}

TEST_F(ScriptAssets, MessageSlotsHoldTheMethodsThatPassTheirChecks)
{
    LogEntryRecorder log;
    MonoScriptCache* derived = HeldCache(CaseClass("DerivedUpdate"));
    EXPECT_EQ(DeclaringClass(*derived, kSlotUpdate), CaseClass("DerivedUpdate"));
    EXPECT_EQ(DeclaringClass(*derived, kSlotLateUpdate), CaseClass("BaseUpdate"));

    MonoScriptCache* staticUpdate = HeldCache(CaseClass("StaticUpdate"));
    EXPECT_TRUE(staticUpdate->methods[kSlotUpdate].IsNull());

    MonoScriptCache* coroutine = HeldCache(CaseClass("CoroutineStart"));
    EXPECT_TRUE(coroutine->methods[kSlotStart].IsNull());
    EXPECT_EQ(SlotMethodName(*coroutine, kSlotCoroutineStart), "Start");
    EXPECT_EQ(SlotMethodName(*coroutine, MessageSlot(g_BecameVisibleMessage)), "OnBecameVisible");

    MonoScriptCache* plain = HeldCache(CaseClass("PlainStart"));
    EXPECT_EQ(SlotMethodName(*plain, kSlotStart), "Start");
    EXPECT_EQ(SlotMethodName(*plain, kSlotCoroutineStart), "Start");

    MonoScriptCache* triggers = HeldCache(CaseClass("TriggerHandlers"));
    EXPECT_EQ(SlotMethodName(*triggers, MessageSlot(g_TriggerEnterMessage)), "OnTriggerEnter");
    EXPECT_EQ(SlotMethodName(*triggers, MessageSlot(g_TriggerStayMessage)), "OnTriggerStay");
    EXPECT_TRUE(triggers->methods[MessageSlot(g_TriggerExitMessage)].IsNull());
    EXPECT_EQ(SlotMethodName(*triggers, MessageSlot(g_ControllerColliderHitMessage)), "OnControllerColliderHit");

    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "Script error: OnTriggerExit\nThis message parameter has to be of type: Collider\n"
              "The message will be ignored.");
    EXPECT_EQ(log.Entries()[0].line, 248);
}

TEST_F(ScriptAssets, WrongSignaturesAreReportedOnceWhenTheRecordIsBuilt)
{
    LogEntryRecorder log;
    MonoScript* script = MakeScript("Foo", "BadParameters", kScriptsAssembly);
    script->AwakeAfterLoad(0);
    MonoScriptCache* cache = script->GetScriptCache();
    ASSERT_NE(cache, nullptr);
    for (int32_t slot : {int32_t(kSlotUpdate), int32_t(kSlotLateUpdate), int32_t(kSlotRenderImage),
                         MessageSlot(g_CollisionEnterMessage), MessageSlot(g_ApplicationQuitMessage)})
        EXPECT_TRUE(cache->methods[slot].IsNull()) << slot;

    struct Expected
    {
        const char* text;
        int32_t line;
    };
    std::vector<Expected> expected = {
        {"Script error (Foo): Update() can not take parameters.", 467},
        {"Script error (Foo): LateUpdate() can not be a coroutine.", 477},
        {"Script error (Foo): OnRenderImage.\nThe function must have exactly 2 parameters.\nThe function will be "
         "ignored.",
         91},
        {"Script error: OnCollisionEnter\nThe message must have 0 or 1 parameters.\nThe message will be ignored.", 179},
        {"Script error: OnApplicationQuit\nThe message may not have any parameters.\nThe message will be ignored.",
         192},
    };
    ASSERT_EQ(log.Entries().size(), expected.size());
    for (const Expected& item : expected)
    {
        SCOPED_TRACE(item.text);
        auto entry = std::find_if(log.Entries().begin(), log.Entries().end(),
                                  [&](const RecordedLogEntry& e) { return e.message == item.text; });
        ASSERT_NE(entry, log.Entries().end());
        EXPECT_EQ(entry->line, item.line);
        EXPECT_EQ(entry->file, "Runtime/Mono/MonoScriptCache");
        EXPECT_EQ(entry->mode, 0x804u);
        EXPECT_EQ(entry->instanceID, script->GetInstanceID());
        EXPECT_EQ(entry->identifier, m_Manager->GetInstanceID());
    }

    // The class's record is shared: a second script of it logs nothing.
    MonoScript* again = MakeScript("Foo", "BadParameters", kScriptsAssembly);
    again->AwakeAfterLoad(0);
    EXPECT_EQ(again->GetScriptCache(), cache);
    EXPECT_EQ(log.Entries().size(), expected.size());
}

TEST_F(ScriptAssets, TheDeprecatedMessageWarnsAndIsKept)
{
    LogEntryRecorder log;
    MonoScriptCache* cache = HeldCache(CaseClass("DeprecatedLevelMessage"));
    EXPECT_EQ(SlotMethodName(*cache, MessageSlot(g_LevelWasLoadedMessage)), "OnLevelWasLoaded");
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message.rfind("OnLevelWasLoaded was found on DeprecatedLevelMessage\nThis message has "
                                             "been deprecated",
                                             0),
              0u);
    EXPECT_EQ(log.Entries()[0].mode, kLogModeWarning);
    EXPECT_EQ(log.Entries()[0].line, 380);
}

TEST_F(ScriptAssets, KindTextsAndLookupsByFullName)
{
    EXPECT_EQ(GetScriptTypeErrorMessage(kScriptTypeNotDerived, EngineString()),
              "The class named 'Unknown' is not derived from MonoBehaviour or ScriptableObject!");
    EXPECT_EQ(GetScriptTypeErrorMessage(kScriptTypeAbstract, EngineString("A")),
              "The class named 'A' is abstract. The script class can't be abstract!");
    EXPECT_EQ(GetScriptTypeErrorMessage(kScriptTypeMissing, EngineString("A")),
              "The referenced script on this Behaviour is missing!");
    for (int32_t valid : {0, 1, 2})
    {
        EXPECT_TRUE(IsValidScriptType(valid));
        EXPECT_TRUE(GetScriptTypeErrorMessage(valid, EngineString("A")).empty());
    }
    EXPECT_FALSE(IsValidScriptType(-1));

    MonoScript* global = MakeScript("Mover", "", "");
    MonoScript* inGame = MakeScript("Mover", "Game", "");
    MonoScript* deep = MakeScript("Mover", "Game.Sub", "");
    ScriptList list;
    list.push_back(ScriptList::value_type::FromInstanceID(0));
    for (MonoScript* script : {deep, inGame, global})
        InsertScriptSorted(list, script);
    InsertScriptSorted(list, inGame);
    ASSERT_EQ(list.size(), 4u);
    for (uint32_t i = 1; i < list.size(); ++i)
        EXPECT_LT(list[i - 1].GetInstanceID(), list[i].GetInstanceID());

    struct Case
    {
        const char* name;
        MonoScript* found;
    } cases[] = {
        {"Game.Mover", inGame},
        {"Game.Sub.Mover", deep},
        {".Mover", global},
        // Without a dot: the first of that class name in list order (ascending ids, the newest first).
        {"Mover", deep},
        {"Other.Mover", nullptr},
        {"", nullptr},
    };
    for (const Case& item : cases)
        EXPECT_EQ(FindMonoScriptByFullName(list, EngineString(item.name)), item.found) << item.name;

    // Destroyed scripts and id 0 drop out.
    DeleteObjectIgnoringStore(inGame);
    m_Scripts.erase(std::find(m_Scripts.begin(), m_Scripts.end(), inGame));
    PurgeAndSortScriptList(list);
    ASSERT_EQ(list.size(), 2u);
    dynamic_array<MonoScript*> resolved(kLabelTempAlloc);
    ResolveScriptList(list, resolved);
    EXPECT_EQ(resolved.size(), 2u);
    EXPECT_EQ(InstanceIDToManagedObjectForTransfer(0, kSerializeLoadImmediately), nullptr);
}
