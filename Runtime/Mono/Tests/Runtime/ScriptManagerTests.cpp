#include "Runtime/Files/VirtualFileSystem.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/ManagedExceptions.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptImageLookups.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Mono/Tests/Support/MonoManagerFixture.h"
#include "Runtime/Mono/Tests/Support/MonoRuntimeEnvironment.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Serialization/Transfer/ObjectMemoryStreams.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
int32_t EngineInitCount()
{
    MonoClass* klass = FindManagedClass("VeltoEngine.dll", "VeltoEngine", "ClassLibraryInitializer");
    if (klass == nullptr)
        return -1;
    MonoObject* exception = nullptr;
    return UnboxManagedInt32(InvokeManagedMethod(FindMethodInClass(klass, "InitCount"), nullptr, nullptr, &exception));
}

} // namespace

TEST(ScriptManager, LoadsTheAssembliesOfTheMaskAndReportsAMissingOneOnce)
{
    ASSERT_TRUE(RuntimeStarted());
    MonoManager& manager = LoadedManager();
    ASSERT_EQ(GetMonoManager(), &manager);
    {
        CoreLogCapture log;
        ConsoleCapture console;
        EXPECT_TRUE(manager.LoadAssemblies(Mask({0, 2, 3}, 4)));
        EXPECT_EQ(log.Count("Loading script assembly \"Managed/Missing.dll\" failed!"), 1u);
        EXPECT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].mode, 0x44u);
        EXPECT_NE(console.Text().find("into Velto Child Domain"), std::string::npos);
    }
    ASSERT_EQ(manager.GetImages().size(), 4u);
    EXPECT_NE(manager.GetImages()[0], nullptr);
    EXPECT_EQ(manager.GetImages()[1], nullptr);
    EXPECT_EQ(manager.GetImages()[2], nullptr);
    EXPECT_NE(manager.GetImages()[3], nullptr) << "a failure does not stop the later assemblies";
    EXPECT_EQ(GetManagedEngineImage(), manager.GetImages()[0]);
    EXPECT_EQ(EngineInitCount(), 1);

    // The engine slot is already filled: nothing happens.
    CoreLogCapture log;
    ConsoleCapture console;
    EXPECT_FALSE(manager.LoadAssemblies(Mask({0}, 1)));
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(console.Text(), "");
    EXPECT_EQ(EngineInitCount(), 1);
    EXPECT_EQ(manager.GetImages().size(), 4u) << "entries past the mask stay";
}

TEST(ScriptManager, FindsClassesInListedCorlibAndRuntimeLoadedAssemblies)
{
    ASSERT_TRUE(RuntimeStarted());
    MonoManager& manager = LoadedManager();
    manager.LoadAssemblies(Mask({0, 3}, 4));
    EXPECT_NE(manager.FindClassInAssembly("String", "System", "mscorlib.dll"), nullptr);
    EXPECT_NE(manager.FindClassInAssembly("NativeCalls", "VeltoTests", "VeltoMonoTestScripts.dll"), nullptr);
    EXPECT_EQ(manager.FindClassInAssembly("NativeCalls", "VeltoTests", "Missing.dll"), nullptr);
    // Not listed: found among what the runtime loaded itself, by the name without ".dll".
    ASSERT_NE(TestScriptsImage(), nullptr);
    manager.GetAssemblyNames().pop_back();
    EXPECT_NE(manager.FindClassInAssembly("NativeCalls", "VeltoTests", "VeltoMonoTestScripts.dll"), nullptr);
    EXPECT_EQ(manager.FindClassInAssembly("NativeCalls", "VeltoTests", "VeltoMonoTestScripts.DLL"), nullptr);
    manager.GetAssemblyNames().emplace_back("VeltoMonoTestScripts.dll");
    EXPECT_EQ(manager.GetAssemblyIndexFromName("Missing.dll"), 2);
    EXPECT_STREQ(manager.GetAssemblyName(2).c_str(), "");
    EXPECT_STREQ(manager.GetAssemblyName(3).c_str(), "VeltoMonoTestScripts.dll");
    EXPECT_EQ(manager.GetAssemblyType(-1), 2);
    EXPECT_EQ(manager.GetAssemblyType(4), 2);
    EXPECT_EQ(manager.GetEngineClassByName("Object", true),
              FindManagedClass("VeltoEngine.dll", "VeltoEngine", "Object"));
    CoreLogCapture log;
    EXPECT_EQ(manager.GetEngineClassByName("NoSuchClass", false), nullptr);
    EXPECT_EQ(log.Count("Mono Class NoSuchClass couldn't be found! This might lead to random crashes later on!"), 1u);
}

TEST(ScriptManager, NestedClassesAndLoggedMisses)
{
    ASSERT_TRUE(RuntimeStarted());
    MonoManager& manager = LoadedManager();
    manager.LoadAssemblies(Mask({0, 3}, 4));
    const char* scripts = "VeltoMonoTestScripts.dll";
    MonoClass* inner = FindManagedClass(scripts, "VeltoTests", "Outer/Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_STREQ(mono_class_get_name(inner), "Inner");
    EXPECT_EQ(FindManagedClass(scripts, "VeltoTests", "Outer/Inner/"), inner);
    EXPECT_EQ(FindManagedClass(scripts, "VeltoTests", "Outer//Inner"), nullptr);
    EXPECT_EQ(FindManagedClass(scripts, "VeltoTests", "Outer/inner"), nullptr);

    CoreLogCapture log;
    EXPECT_TRUE(GetManagedMethodOrLog(scripts, "VeltoTests", "Outer", "Nothing").IsNull());
    EXPECT_EQ(log.Count("Unable to find method Nothing in [VeltoMonoTestScripts.dll]VeltoTests.Outer"), 1u);
    EXPECT_EQ(FindManagedClassOrLog(scripts, "VeltoTests", "Nowhere"), nullptr);
    EXPECT_EQ(log.Count("Unable to find type [VeltoMonoTestScripts.dll]VeltoTests.Nowhere"), 1u);
}

namespace
{
int g_LateCallbackRuns = 0;
void LateCallback()
{
    ++g_LateCallbackRuns;
}
void Nothing() {}
} // namespace

TEST(ScriptManager, DomainLoadFillsTheCoreLibraryRecordAndUnloadClearsIt)
{
    ASSERT_TRUE(RuntimeStarted());
    MonoManager& manager = LoadedManager();
    manager.LoadAssemblies(Mask({0, 3}, 4));
    CoreLogCapture log;
    RunManagedDomainLoadCallbacks(manager.GetCorlibClasses());
    EXPECT_TRUE(log.Lines().empty());
    const void* const* words = reinterpret_cast<const void* const*>(&manager.GetCorlibClasses());
    EXPECT_EQ(words[0], manager.GetImages()[0]);
    for (int i = 1; i < 36; ++i)
    {
        // The is-instance words of the three methods: MoveNext and get_Current are instance methods.
        if (i == 31 || i == 33 || i == 35)
            EXPECT_EQ(words[i], reinterpret_cast<const void*>(1)) << "word " << i + 1;
        else
            EXPECT_NE(words[i], nullptr) << "word " << i + 1;
    }
    EXPECT_EQ(UnboxManagedInt32(BoxManagedInt32(-7)), -7);
    EXPECT_TRUE(UnboxManagedBoolean(BoxManagedBoolean(true)));

    // This runtime's List`1 layout: a change of runtime must fail here, not in the readers.
    const CorlibListLayout& layout = GetCorlibListLayout();
    EXPECT_EQ(layout.items, 8);
    EXPECT_EQ(layout.syncRoot, 12);
    EXPECT_EQ(layout.size, 16);
    EXPECT_EQ(layout.version, 20);

    RegisterManagedDomainCallbacks(&LateCallback, &Nothing);
    EXPECT_EQ(g_LateCallbackRuns, 0);
    // Memos of the domain's classes and vtables are made under a generation that every unload and load
    // moves on.
    const uint32_t loaded = GetManagedDomainGeneration();
    RunManagedDomainUnloadCallbacks(manager.GetCorlibClasses());
    const uint32_t unloaded = GetManagedDomainGeneration();
    EXPECT_NE(unloaded, loaded);
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(words[i], nullptr) << "word " << i + 1;
    RunManagedDomainLoadCallbacks(manager.GetCorlibClasses());
    EXPECT_EQ(g_LateCallbackRuns, 1);
    EXPECT_NE(GetManagedDomainGeneration(), unloaded);
    EXPECT_NE(GetManagedDomainGeneration(), loaded);
}

namespace
{
void RaiseEngine()
{
    RaiseEngineException("engine said %d", 3);
}
} // namespace

TEST(ScriptManager, EngineExceptionsComeFromTheEngineAssembly)
{
    ASSERT_TRUE(RuntimeStarted());
    LoadedManager().LoadAssemblies(Mask({0, 3}, 4));
    RegisterInternalCall<&RaiseEngine>("VeltoTests.EngineRaising::RaiseEngine");
    MonoObject* exception = nullptr;
    MonoObject* text = InvokeTestScriptMethod("EngineRaising", "Raise", nullptr, 0, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_STREQ(ManagedObjectToUtf8(text).c_str(), "VeltoEngine.VeltoException:engine said 3");
}

TEST(ScriptManager, SmallQueries)
{
    struct TraceCase
    {
        int32_t mask;
        const char* text;
    } traces[] = {{0, "None"}, {8, "GC"}, {0x21, "Asm, AOT"}, {63, "Asm, Type, Dll, GC, Cfg, AOT"}, {64, ""}};
    for (const TraceCase& item : traces)
        EXPECT_STREQ(TraceMaskToText(item.mask).c_str(), item.text) << item.mask;
    struct PdbCase
    {
        const char* path;
        const char* pdb;
    } pdbs[] = {{"a.txt", "a.txt.pdb"}, {"Managed/Game.dll", "Managed/Game.pdb"}, {"abc", "abc.pdb"}};
    for (const PdbCase& item : pdbs)
        EXPECT_STREQ(GetAssemblyPdbPath(item.path).c_str(), item.pdb) << item.path;
}

TEST(ScriptManager, SerializedFormAndTheKindsOfOlderData)
{
    MonoManager& loaded = LoadedManager();
    {
        MonoManager written(kLabelBaseObject, kCreateDefault);
        for (const char* name : {"VeltoEngine.dll", "x", "Assembly-A.dll"})
            written.GetAssemblyNames().emplace_back(name);
        for (int32_t kind : {0, 5})
            written.GetAssemblyTypes().push_back(kind);
        written.GetScripts().push_back(PPtr<MonoScriptReference>::FromInstanceID(42));
        dynamic_array<uint8_t> bytes(kLabelTempAlloc);
        ASSERT_TRUE(WriteObjectToMemory(written, bytes, 0));
        // Scripts: count, one reference (file 4, path 8); names: count, then each length, bytes and padding;
        // kinds: count, values.
        EXPECT_EQ(bytes.size(), (4u + 12u) + 4u + (4u + 16u) + (4u + 4u) + (4u + 16u) + (4u + 8u));

        MonoManager read(kLabelBaseObject, kCreateDefault);
        ASSERT_TRUE(ReadObjectFromMemory(read, bytes, 0));
        ASSERT_EQ(read.GetAssemblyNames().size(), 3u);
        EXPECT_STREQ(read.GetAssemblyNames()[2].c_str(), "Assembly-A.dll");
        // The direct form keeps the stored kinds, also when their count differs from the names'.
        EXPECT_EQ(std::vector<int32_t>(read.GetAssemblyTypes().begin(), read.GetAssemblyTypes().end()),
                  (std::vector<int32_t>{0, 5}));
        ASSERT_EQ(read.GetScripts().size(), 1u);
        EXPECT_EQ(read.GetScripts()[0].GetInstanceID(), 42);

        // Data of version 2 stored no kinds: they follow the names.
        struct Case
        {
            std::vector<const char*> names;
            std::vector<int32_t> kinds;
        } cases[] = {
            {{"VeltoEngine.dll", "x", "Assembly-A.dll", "lib.dll"}, {0, 0, 1, 2}},
            {{"VeltoEngine.dll", "x", "VeltoExtras.dll"}, {0, 0, 0}},
            {{}, {}},
        };
        for (const Case& item : cases)
        {
            read.GetAssemblyNames().clear();
            for (const char* name : item.names)
                read.GetAssemblyNames().emplace_back(name);
            const int32_t stale[] = {7, 7, 7, 7, 7};
            read.GetAssemblyTypes().assign(stale, stale + 5);
            read.RebuildAssemblyTypesFromNames();
            EXPECT_EQ(std::vector<int32_t>(read.GetAssemblyTypes().begin(), read.GetAssemblyTypes().end()), item.kinds);
        }
    }
    // The managers made here took the slot; the program's own takes it back.
    SetManagerInTable(kMonoManagerSlot, &loaded);
}

TEST(ScriptManager, LookupsAcrossScriptImagesAndStaticCallsByName)
{
    ASSERT_TRUE(RuntimeStarted());
    MonoManager& manager = LoadedManager();
    manager.LoadAssemblies(Mask({0, 3}, 4));
    EXPECT_NE(FindClassInScriptImages(manager, "NativeCalls", "VeltoTests"), nullptr) << "past the null slots";
    EXPECT_EQ(mono_class_get_image(FindClassInScriptImages(manager, "String", "System")), GetCorlibImage());
    EXPECT_EQ(FindClassInScriptImagesIgnoreCase(manager, "nativecalls", "VeltoTests"),
              FindClassInScriptImages(manager, "NativeCalls", "VeltoTests"));
    EXPECT_EQ(FindClassInScriptImagesIgnoreCase(manager, "string", "System"), nullptr) << "never the core library";
    EXPECT_NE(GetScriptImageAssembly(manager, 3), nullptr);
    EXPECT_EQ(GetScriptImageAssembly(manager, 2), nullptr);
    EXPECT_EQ(GetScriptImageAssembly(manager, 4), nullptr);
    EXPECT_EQ(GetScriptImageAssembly(manager, -1), nullptr);
    EXPECT_NE(FindEngineMethodByName("ClassLibraryInitializer", "InitCount"), nullptr);

    void* arguments[] = {CreateManagedString("back")};
    EXPECT_STREQ(
        ManagedObjectToUtf8(CallStaticMethodInNamespace("NativeCalls", "VeltoTests", "Echo", arguments)).c_str(),
        "back");
    CoreLogCapture log;
    MonoObject* exception = nullptr;
    EXPECT_EQ(CallStaticMethodInNamespace("Nowhere", "VeltoTests", "Echo", arguments, &exception), nullptr);
    EXPECT_EQ(log.Count("Couldn't call method Echo because the class Nowhere couldn't be found."), 1u);
    EXPECT_EQ(CallStaticMethodInNamespace("Nowhere", "VeltoTests", "Echo", arguments), nullptr);
    EXPECT_EQ(log.Count("Couldn't call method Echo because the class Nowhere or method couldn't be found."), 1u);
    EXPECT_EQ(CallStaticMethodByClassName("Nowhere", "Echo", arguments), nullptr);
    EXPECT_EQ(log.Count("Couldn't call method Echo because the class Nowhere or method couldn't be found."), 2u);
}

TEST(ScriptManager, TwoScriptAssembliesAreSearchedInAssemblyOrder)
{
    ASSERT_TRUE(RuntimeStarted());
    MonoManager& loaded = LoadedManager();
    // Its own manager: the program's list has one script assembly.
    MonoManager* manager = new MonoManager(kLabelBaseObject, kCreateDefault);
    for (const char* name : {"VeltoEngine.dll", "Unused.dll", "VeltoMonoTestScripts.dll", "VeltoMonoTestScripts2.dll"})
        manager->GetAssemblyNames().emplace_back(name);
    EXPECT_FALSE(manager->LoadAssemblies(Mask({2, 3}, 4)));
    ASSERT_EQ(manager->GetImages().size(), 4u);
    MonoImage* first = manager->GetImages()[2];
    MonoImage* second = manager->GetImages()[3];
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    MonoClass* onlyInSecond = FindClassInScriptImages(*manager, "OnlyInSecond", "VeltoTests");
    ASSERT_NE(onlyInSecond, nullptr) << "past the core library and the first image";
    EXPECT_EQ(mono_class_get_image(onlyInSecond), second);
    EXPECT_EQ(FindClassInScriptImagesIgnoreCase(*manager, "onlyINSECOND", "VeltoTests"), onlyInSecond);
    // A class of both: the lower assembly index wins, and its method is the only one tried.
    EXPECT_EQ(mono_class_get_image(FindClassInScriptImages(*manager, "NativeCalls", "VeltoTests")), first);
    EXPECT_EQ(GetScriptImageAssembly(*manager, 3), g_MonoFunctions.mono_image_get_assembly(second));
    EXPECT_EQ(GetScriptImageAssembly(*manager, 4), nullptr);

    EXPECT_EQ(manager->FindClassInAssembly(EngineString("OnlyInSecond"), EngineString("VeltoTests"),
                                           EngineString("VeltoMonoTestScripts2.dll")),
              onlyInSecond);
    EXPECT_EQ(manager->FindClassInAssembly(EngineString("OnlyInSecond"), EngineString("VeltoTests"),
                                           EngineString("VeltoMonoTestScripts.dll")),
              nullptr);
    EXPECT_STREQ(manager->GetAssemblyNameForImage(second).c_str(), "VeltoMonoTestScripts2.dll");

    // The lookups by name ask the manager in the table.
    ASSERT_EQ(GetMonoManager(), manager);
    EXPECT_NE(FindMethodByName("VeltoTests", "OnlyInSecond", "Answer"), nullptr);
    EXPECT_EQ(FindMethodByName("VeltoTests", "NativeCalls", "SecondCopy"), nullptr) << "the next image is not tried";
    MonoMethod* tool = FindEngineMethodByName("InternalOnlyTool", "Run");
    ASSERT_NE(tool, nullptr) << "found in the last engine namespace";
    EXPECT_STREQ(mono_class_get_namespace(g_MonoFunctions.mono_method_get_class(tool)), "VeltoEditorInternal");
    EXPECT_EQ(FindEngineMethodByName("InternalOnlyTool", "Missing"), nullptr);
    SetManagerInTable(kMonoManagerSlot, &loaded);
}
