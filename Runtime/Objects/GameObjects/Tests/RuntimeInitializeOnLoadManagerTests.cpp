#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/GameObjects/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Objects/GameObjects/Tests/GameObjectsTestSupport.h"
#include "Runtime/Objects/IScriptBridge.h"
#include "Runtime/Serialization/ObjectStore/AwakeQueue.h"
#include "Runtime/Serialization/Transfer/ObjectMemoryStreams.h"
#include "Runtime/Serialization/TypeTrees/TypeTree.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace gameobjectstest;

namespace
{
// Managed classes by (assembly, namespace, name) with their methods and a base class; calls and logged
// exceptions are recorded as "Class.Method".
class FakeScriptBridge : public IScriptBridge
{
public:
    struct Method
    {
        std::string owner;
        std::string name;
        bool throws = false;
    };
    struct Class
    {
        std::string assembly;
        std::string nameSpace;
        std::string name;
        const Class* base = nullptr;
        std::vector<Method> methods;
    };

    Class& AddClass(const std::string& assembly, const std::string& nameSpace, const std::string& name,
                    std::vector<std::string> methods, const Class* base = nullptr)
    {
        classes.push_back(std::make_unique<Class>(Class{assembly, nameSpace, name, base, {}}));
        for (const std::string& method : methods)
            classes.back()->methods.push_back(Method{name, method, method == "Throws"});
        return *classes.back();
    }

    int32_t NewGCHandle(void*, bool) override { return -1; }
    void FreeGCHandle(int32_t) override {}
    void* GetGCHandleTarget(int32_t) override { return nullptr; }
    void SetManagedObjectNativePointer(void*, Object*) override {}

    void* FindManagedClassInAssembly(const char* assembly, const char* nameSpace, const char* name) override
    {
        for (const std::unique_ptr<Class>& c : classes)
            if (c->assembly == assembly && c->nameSpace == nameSpace && c->name == name)
                return c.get();
        return nullptr;
    }
    ManagedMethodReference GetManagedMethodByName(void* managedClass, const char* name, int32_t count) override
    {
        EXPECT_EQ(count, -1);
        for (const Class* c = static_cast<const Class*>(managedClass); c != nullptr; c = c->base)
            for (const Method& method : c->methods)
                if (method.name == name)
                    return {const_cast<Method*>(&method), false};
        return {};
    }
    void* InvokeManagedMethod(const ManagedMethodReference& reference, void* target, void** arguments,
                              void** exception) override
    {
        EXPECT_EQ(target, nullptr);
        EXPECT_EQ(arguments, nullptr);
        const Method& method = *static_cast<const Method*>(reference.method);
        calls.push_back(method.owner + "." + method.name);
        if (onCall)
            onCall();
        if (method.throws)
            *exception = reference.method;
        return method.throws ? nullptr : reference.method;
    }
    void LogManagedException(void* exception, Object*, const char*) override
    {
        const Method& method = *static_cast<const Method*>(exception);
        logged.push_back(method.owner + "." + method.name);
    }

    std::vector<std::unique_ptr<Class>> classes;
    std::vector<std::string> calls;
    std::vector<std::string> logged;
    std::function<void()> onCall;
};

using Calls = std::vector<std::string>;

class InitializeOnLoadTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        const FakeScriptBridge::Class& base = bridge.AddClass("Assembly-CSharp", "Game", "BaseInit", {"FromBase"});
        bridge.AddClass("Assembly-CSharp", "", "Boot", {"Early", "Late", "Throws"});
        bridge.AddClass("Assembly-CSharp", "Game", "Derived", {}, &base);
        bridge.AddClass("VeltoEngine", "", "EngineInit", {"EngineBefore", "EngineAfter"});
        InterfaceSlot<IScriptBridge>::Set(&bridge);
        manager = Make<RuntimeInitializeOnLoadManager>();
        Fill(*manager);
    }

    // The method entries the tests name by index; 7 to 10 point outside their arrays.
    enum : int32_t
    {
        kEarly,
        kLate,
        kThrows,
        kFromBase,
        kMissingClass,
        kEngineBefore,
        kEngineAfter,
        kNoSuchMethod,
        kClassOutOfRange,
        kAssemblyOutOfRange,
        kNamespaceOutOfRange,
    };

    static void Fill(RuntimeInitializeOnLoadManager& m)
    {
        for (const char* name : {"Assembly-CSharp", "VeltoEngine"})
            m.m_AssemblyNames.push_back(EngineString(name));
        for (const char* name : {"", "Game"})
            m.m_NamespaceNames.push_back(EngineString(name));
        struct ClassRow
        {
            int32_t assembly, nameSpace;
            const char* name;
            bool engine;
        };
        for (const ClassRow& row :
             {ClassRow{0, 0, "Boot", false}, ClassRow{0, 1, "Derived", false}, ClassRow{0, 0, "Missing", false},
              ClassRow{1, 0, "EngineInit", true}, ClassRow{2, 0, "Boot", false}, ClassRow{0, 2, "Boot", false}})
        {
            RuntimeInitializeOnLoadManager::ClassInfo info;
            info.m_AssemblyNameIndex = row.assembly;
            info.m_NamespaceIndex = row.nameSpace;
            info.m_ClassName = EngineString(row.name);
            info.m_IsVeltoClass = row.engine;
            info.m_NumOfMethods = 1;
            m.m_ClassInfos.push_back(info);
        }
        struct MethodRow
        {
            int32_t classIndex;
            const char* name;
        };
        int32_t order = 0;
        for (const MethodRow& row :
             {MethodRow{0, "Early"}, MethodRow{0, "Late"}, MethodRow{0, "Throws"}, MethodRow{1, "FromBase"},
              MethodRow{2, "Anything"}, MethodRow{3, "EngineBefore"}, MethodRow{3, "EngineAfter"},
              MethodRow{0, "NoSuchMethod"}, MethodRow{99, "Early"}, MethodRow{4, "Early"}, MethodRow{5, "Early"}})
        {
            RuntimeInitializeOnLoadManager::ClassMethodInfo info;
            info.m_ClassIndex = row.classIndex;
            info.m_MethodName = EngineString(row.name);
            info.m_OrderNumber = order++;
            m.m_ClassMethodInfos.push_back(info);
        }
    }

    static void SetList(dynamic_array<int32_t>& list, std::initializer_list<int32_t> indices)
    {
        list.clear();
        for (int32_t index : indices)
            list.push_back(index);
    }

    FakeScriptBridge bridge;
    RuntimeInitializeOnLoadManager* manager = nullptr;
};

TEST_F(InitializeOnLoadTest, EachStageRunsTheEngineListThenTheGameList)
{
    SetList(manager->m_BeforeMethodExecutionOrders, {kEarly, kEarly});
    SetList(manager->m_BeforeVeltoMethodExecutionOrders, {kEngineBefore});
    SetList(manager->m_AfterMethodExecutionOrders, {kLate});
    SetList(manager->m_AfterVeltoMethodExecutionOrders, {kEngineAfter});

    manager->ExecuteInitializeOnLoad(kInitializeOnLoadBefore);
    EXPECT_EQ(bridge.calls, (Calls{"EngineInit.EngineBefore", "Boot.Early", "Boot.Early"}));
    for (int32_t stage : {kInitializeOnLoadAfter, 7, -1})
    {
        bridge.calls.clear();
        manager->ExecuteInitializeOnLoad(stage);
        EXPECT_EQ(bridge.calls, (Calls{"EngineInit.EngineAfter", "Boot.Late"})) << stage;
    }

    // Empty lists run nothing and report nothing.
    RuntimeInitializeOnLoadManager* empty = Make<RuntimeInitializeOnLoadManager>();
    bridge.calls.clear();
    empty->ExecuteInitializeOnLoad(kInitializeOnLoadBefore);
    empty->ExecuteInitializeOnLoad(kInitializeOnLoadAfter);
    EXPECT_TRUE(bridge.calls.empty());
}

TEST_F(InitializeOnLoadTest, EntriesThatCannotRunAreSkippedAndTheRestRun)
{
    dynamic_array<int32_t> list(kLabelTempAlloc);
    SetList(list, {kMissingClass, kEarly, kFromBase, kThrows, kNoSuchMethod, kLate, kClassOutOfRange,
                   kAssemblyOutOfRange, kNamespaceOutOfRange, -1, 11, 1000, kEarly});
    manager->ExecuteMethods(list);
    EXPECT_EQ(bridge.calls, (Calls{"Boot.Early", "BaseInit.FromBase", "Boot.Throws", "Boot.Late", "Boot.Early"}));
    EXPECT_EQ(bridge.logged, Calls{"Boot.Throws"});

    // Without a bridge nothing is found.
    InterfaceSlot<IScriptBridge>::Set(nullptr);
    bridge.calls.clear();
    manager->ExecuteMethods(list);
    EXPECT_TRUE(bridge.calls.empty());
}

TEST_F(InitializeOnLoadTest, TheRunFollowsTheListAsItWasWhenItStarted)
{
    SetList(manager->m_BeforeMethodExecutionOrders, {kEarly, kLate});
    bridge.onCall = [&]
    {
        // Frees the list's memory and puts a new one in its place.
        manager->m_BeforeMethodExecutionOrders = dynamic_array<int32_t>(kLabelManager);
        manager->m_BeforeMethodExecutionOrders.push_back(kThrows);
    };
    manager->ExecuteInitializeOnLoad(kInitializeOnLoadBefore);
    EXPECT_EQ(bridge.calls, (Calls{"Boot.Early", "Boot.Late"}));
}

TEST_F(InitializeOnLoadTest, TheSceneLoaderListRunsTheBeforeStageForModesTwoAndFour)
{
    SetList(manager->m_BeforeMethodExecutionOrders, {kEarly});
    SetList(manager->m_AfterMethodExecutionOrders, {kLate});
    CallbackList<Scene&, AwakeQueue&, int32_t>& list = GetEngineCallbacks().willAwakeSceneObjects;
    uint32_t before = list.GetCount();
    ClassRegistry::InitializeAllClasses();
    EXPECT_EQ(list.GetCount(), before + 1);

    AwakeQueue queue(kLabelTempAlloc);
    // The scene is passed through untouched, so any storage stands in for it here.
    alignas(16) unsigned char sceneStorage[64] = {};
    Scene& scene = *reinterpret_cast<Scene*>(sceneStorage);
    for (int32_t mode = 0; mode <= 5; ++mode)
    {
        bridge.calls.clear();
        list.Invoke(scene, queue, mode);
        EXPECT_TRUE(bridge.calls.empty()) << "no manager in slot 18, mode " << mode;
    }
    SetManagerInTable(kRuntimeInitializeOnLoadManagerSlot, manager);
    EXPECT_EQ(GetRuntimeInitializeOnLoadManager(), manager);
    for (int32_t mode = 0; mode <= 5; ++mode)
    {
        bridge.calls.clear();
        list.Invoke(scene, queue, mode);
        EXPECT_EQ(bridge.calls, mode == 2 || mode == 4 ? Calls{"Boot.Early"} : Calls{}) << mode;
    }

    ClassRegistry::CleanupAllClasses();
    EXPECT_EQ(list.GetCount(), before);
}

TEST_F(InitializeOnLoadTest, TheStoredFormIsVersionOneOfTheEightArrays)
{
    SetList(manager->m_BeforeVeltoMethodExecutionOrders, {kEngineBefore});
    SetList(manager->m_AfterMethodExecutionOrders, {kLate, kEarly});
    dynamic_array<uint8_t> written(kLabelTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*manager, written, 0));

    // The start of the layout: the two name arrays, then the first class entry.
    StoredBytes expected;
    expected.Int(2).String("Assembly-CSharp").String("VeltoEngine").Int(2).String("").String("Game");
    expected.Int(6).Int(0).Int(0).String("Boot").Int(1).Int(0).Int(0);
    ASSERT_GE(written.size(), expected.bytes.size());
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + expected.bytes.size()), expected.bytes);

    RuntimeInitializeOnLoadManager* copy = Make<RuntimeInitializeOnLoadManager>();
    ASSERT_TRUE(ReadObjectFromMemory(*copy, written, 0));
    dynamic_array<uint8_t> again(kLabelTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*copy, again, 0));
    EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.end()), std::vector<uint8_t>(written.begin(), written.end()));
    ASSERT_EQ(copy->m_ClassInfos.size(), 6u);
    EXPECT_TRUE(copy->m_ClassInfos[3].m_IsVeltoClass);
    EXPECT_STREQ(copy->m_ClassMethodInfos[kFromBase].m_MethodName.c_str(), "FromBase");
    EXPECT_EQ(copy->m_ClassMethodInfos[kFromBase].m_OrderNumber, int32_t(kFromBase));

    TypeTree tree;
    GenerateTypeTree(*manager, tree);
    std::vector<std::string> fields;
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
        fields.push_back(std::string(child.Name()) + ":" + child.TypeName());
    EXPECT_EQ(fields, (std::vector<std::string>{
                          "m_AssemblyNames:vector", "m_NamespaceNames:vector", "m_ClassInfos:vector",
                          "m_ClassMethodInfos:vector", "m_BeforeVeltoMethodExecutionOrders:vector",
                          "m_AfterVeltoMethodExecutionOrders:vector", "m_BeforeMethodExecutionOrders:vector",
                          "m_AfterMethodExecutionOrders:vector"}));
    EXPECT_EQ(tree.Root().GetNode().version, 1);
}

TEST_F(InitializeOnLoadTest, AWriterMadeManagerLoadsIntoSlot18InEitherByteOrder)
{
    SetList(manager->m_BeforeVeltoMethodExecutionOrders, {kEngineBefore});
    SetList(manager->m_BeforeMethodExecutionOrders, {kFromBase, kEarly});
    SetList(manager->m_AfterMethodExecutionOrders, {kLate});
    dynamic_array<uint8_t> payload(kLabelTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*manager, payload, kSerializePersistentReferences));
    TypeTree tree;
    GenerateTypeTree(*manager, tree);

    for (bool bigEndian : {false, true})
    {
        AssetFileWriter writer;
        writer.bigEndian = bigEndian;
        // The other managers of the first pass store nothing; objects go in ascending local ids.
        for (auto [slot, type] : {std::pair{kPlayerSettingsSlot, 129}, std::pair{kInputManagerSlot, 13},
                                  std::pair{kGraphicsSettingsSlot, 30}, std::pair{kBuildSettingsSlot, 141},
                                  std::pair{kQualitySettingsSlot, 47}})
            writer.AddObject(slot + 1, writer.AddType(type));
        AssetFileWriterObject& object = writer.AddObject(kRuntimeInitializeOnLoadManagerSlot + 1, writer.AddType(300),
                                                         std::vector<uint8_t>(payload.begin(), payload.end()));
        object.payloadLayout = &tree;
        EngineString path = Write(bigEndian ? "big" : "little", writer);

        EXPECT_STREQ(LoadGlobalGameManagers(path).c_str(), "") << bigEndian;
        RuntimeInitializeOnLoadManager* loaded = GetRuntimeInitializeOnLoadManager();
        ASSERT_NE(loaded, nullptr);
        ASSERT_NE(loaded, manager);
        bridge.calls.clear();
        loaded->ExecuteInitializeOnLoad(kInitializeOnLoadBefore);
        loaded->ExecuteInitializeOnLoad(kInitializeOnLoadAfter);
        EXPECT_EQ(bridge.calls, (Calls{"EngineInit.EngineBefore", "BaseInit.FromBase", "Boot.Early", "Boot.Late"}))
            << bigEndian;
        SetManagerInTable(kRuntimeInitializeOnLoadManagerSlot, nullptr);
    }
}
} // namespace
