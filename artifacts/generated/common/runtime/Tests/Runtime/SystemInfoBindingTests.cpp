// VeltoEngine.SystemInfo's bindings over the null device and a caps record the tests fill, then
// ScriptableObject's creations and Coroutine's release.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptLists.h"
#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"
#include "artifacts/generated/common/runtime/BindingConvention.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingWorldTest.h"
#include "artifacts/generated/common/runtime/Tests/Support/FakePlayerAnswers.h"

#include <memory>

using namespace bindingtest;

namespace
{
// The null device bound to the test's thread, over a caps record kept aside and put back.
class SystemInfoBindings : public BindingWorldTest
{
protected:
    void SetUp() override
    {
        BindingWorldTest::SetUp();
        m_SavedCaps = std::make_unique<GraphicsCaps>(GetGraphicsCaps());
        m_Device.reset(CreateNullGfxDevice());
        BindGfxDeviceToCurrentThread(m_Device.get());
    }
    void TearDown() override
    {
        BindGfxDeviceToCurrentThread(nullptr);
        m_Device.reset();
        GetGraphicsCaps() = *m_SavedCaps;
        BindingWorldTest::TearDown();
    }

private:
    std::unique_ptr<GraphicsCaps> m_SavedCaps;
    std::unique_ptr<GfxDevice> m_Device;
};

// A script asset of the test scripts' class, known to the script manager.
void MakeScript(const char* className, const char* nameSpace)
{
    auto* script = static_cast<MonoScript*>(Object::Produce(&MonoScript::s_Type, 0, kLabelBaseObject, kCreateDefault));
    script->SetNames(EngineString(className), EngineString(nameSpace), EngineString(kScriptsAssembly));
    script->AwakeAfterLoad(0);
    InsertScriptSorted(BindingScriptManager()->GetScripts(), script);
}

MonoString* Text(const char* text)
{
    return CreateManagedString(text);
}

using ReleaseFunction = void (*)(MonoObject*);
ReleaseFunction ReleaseBinding()
{
    return reinterpret_cast<ReleaseFunction>(RegisteredFunction("VeltoEngine.Coroutine::ReleaseCoroutine"));
}

// A managed Coroutine over the record, as the engine makes them.
MonoObject* CoroutineObject(Coroutine* record)
{
    MonoObject* object = CreateManagedObject(GetCachedManagedClasses()->coroutine);
    SetManagedObjectNativePointer(object, record);
    record->m_HasManagedWrapper = 1;
    return object;
}
} // namespace

TEST_F(SystemInfoBindings, TheNullDeviceAnswersItsCaps)
{
    // type, shader level of mask 227, memory, multithreaded, name, UV at top, max texture, NPOT, effects.
    EXPECT_EQ(RunScript("SystemInfoCases", "Device"), "4 30 128 False Null Device True 4096 2 False");
}

TEST_F(SystemInfoBindings, ShaderLevelsAndMemoryFollowTheCaps)
{
    struct Case
    {
        int32_t mask;
        const char* level;
    };
    for (const Case& c : {Case{0, "30"}, Case{0x21, "25"}, Case{0x23FFFF, "50"}})
    {
        GetGraphicsCaps().shaderCapabilities = c.mask;
        EXPECT_EQ(RunScript("SystemInfoCases", "ShaderLevel"), c.level) << c.mask;
    }
    GetGraphicsCaps().videoMemoryMB = 1023.9f;
    EXPECT_EQ(RunScript("SystemInfoCases", "MemorySize"), "1023");
    GetGraphicsCaps().shaderCapabilities = 0x400 | 0x4000;
    EXPECT_EQ(RunScript("SystemInfoCases", "ShaderBits"), "True False False True");
}

TEST_F(SystemInfoBindings, FormatQueriesAnswerInsideTheirTablesAndRaiseOutside)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.supportsTextureFormat[63] = 1;
    caps.supportsTextureFormat[1] = 0;
    caps.supportsRenderTextureFormat[0] = 1;
    caps.supportsRenderTextureFormat[25] = 0;
    const std::string texture = "ArgumentException: Failed SupportsTextureFormat; format is not a valid TextureFormat";
    const std::string render =
        "ArgumentException: Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat";
    for (int32_t format : {0, 64, -1})
        EXPECT_EQ(RunScript("SystemInfoCases", "TextureFormat", {&format}).substr(0, texture.size()), texture)
            << format;
    int32_t format = 63;
    EXPECT_EQ(RunScript("SystemInfoCases", "TextureFormat", {&format}), "True");
    format = 1;
    EXPECT_EQ(RunScript("SystemInfoCases", "TextureFormat", {&format}), "False");
    format = 0;
    EXPECT_EQ(RunScript("SystemInfoCases", "RenderTextureFormat", {&format}), "True");
    format = 25;
    EXPECT_EQ(RunScript("SystemInfoCases", "RenderTextureFormat", {&format}), "False");
    for (int32_t outside : {26, -1})
        EXPECT_EQ(RunScript("SystemInfoCases", "RenderTextureFormat", {&outside}).substr(0, render.size()), render)
            << outside;
}

TEST_F(SystemInfoBindings, ShadowsNeedTheBuildsShadowsAndTheThreeCaps)
{
    FakePlayerAnswers answers;
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasShadowMaps = true;
    caps.supportsRenderToCubemap = true;
    caps.npotRenderTextureSupport = 1;
    caps.supportsRawShadowDepthSampling = true;
    EXPECT_EQ(RunScript("SystemInfoCases", "Shadows"), "True True False");
    caps.supportsRawShadowDepthSampling = false;
    EXPECT_EQ(RunScript("SystemInfoCases", "Shadows"), "True False False");
    caps.supportsRawShadowDepthSampling = true;
    caps.npotRenderTextureSupport = 0;
    EXPECT_EQ(RunScript("SystemInfoCases", "Shadows"), "False False False");
    caps.npotRenderTextureSupport = 2;
    answers.hasShadows = false;
    EXPECT_EQ(RunScript("SystemInfoCases", "Shadows"), "False False False");
}

TEST_F(SystemInfoBindings, TheMachineAndTheFixedDesktopAnswers)
{
    // battery level and status, model, processors, memory, device type, family, five absent features,
    // render textures and stencil.
    EXPECT_EQ(RunScript("SystemInfoCases", "Machine"), "-1 0 PC True True 3 Linux FalseFalseFalseFalseFalse TrueTrue");
    const std::string system = RunScript("SystemInfoCases", "OperatingSystem");
    EXPECT_EQ(system.rfind("Linux ", 0), 0u) << system;
    EXPECT_TRUE(system.find("bit") == system.size() - 3) << system;
    EXPECT_EQ(RunScript("SystemInfoCases", "Identity").find('<'), std::string::npos);
}

TEST_F(SystemInfoBindings, ScriptableObjectsByNameNeedAScriptOfTheScriptableKind)
{
    MakeScript("PlainBehaviour", "VeltoBindingTests");
    MakeScript("Foo", "Game");
    LogEntryRecorder log;
    EXPECT_EQ(RunScriptObject("SystemInfoCases", "ByName", {Text("NoSuch")}), nullptr);
    EXPECT_EQ(RunScriptObject("SystemInfoCases", "ByName", {Text("VeltoBindingTests.PlainBehaviour")}), nullptr);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message,
              "Instance of NoSuch couldn't be created because there is no script with that name.");
    EXPECT_EQ(log.Entries()[0].kind, LogKind::Error);
    EXPECT_EQ(log.Entries()[1].message, "Instance of VeltoBindingTests.PlainBehaviour couldn't be created. The the "
                                        "script class needs to derive from ScriptableObject.");

    MonoObject* made = RunScriptObject("SystemInfoCases", "ByName", {Text("Game.Foo")});
    ASSERT_NE(made, nullptr);
    auto* native = NativeObjectOf<MonoBehaviour>(made);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->GetGameObjectPtr(), nullptr);
    EXPECT_NE(native->GetScriptID(), 0);
    EXPECT_EQ(log.Entries().size(), 2u);
}

TEST_F(SystemInfoBindings, NewOnAScriptableClassWarnsWithItsFullNameAndStillMakesTheObject)
{
    LogEntryRecorder log;
    MonoObject* foo = RunScriptObject("SystemInfoCases", "NewFoo");
    MonoObject* global = RunScriptObject("SystemInfoCases", "NewGlobal");
    ASSERT_NE(foo, nullptr);
    ASSERT_NE(global, nullptr);
    EXPECT_NE(NativeObjectOf(foo), nullptr);
    EXPECT_NE(NativeObjectOf(global), nullptr);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message,
              "Game.Foo must be instantiated using the ScriptableObject.CreateInstance method instead of new Foo.");
    EXPECT_EQ(log.Entries()[0].kind, LogKind::Warning);
    EXPECT_EQ(log.Entries()[1].message, "GlobalAsset must be instantiated using the ScriptableObject.CreateInstance "
                                        "method instead of new GlobalAsset.");
    // Made by type, the object has its native part before the constructor asks: nothing is logged.
    MonoObject* type = RunScriptObject("SystemInfoCases", "TypeOf", {Text("GlobalAsset, VeltoBindingTestScripts")});
    EXPECT_NE(RunScriptObject("SystemInfoCases", "ByType", {type}), nullptr);
    EXPECT_EQ(RunScriptObject("SystemInfoCases", "ByType", {nullptr}), nullptr);
    EXPECT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(RunScript("SystemInfoCases", "SetDirty", {foo}), "ok");
    EXPECT_EQ(RunScript("SystemInfoCases", "SetDirty", {nullptr}), "NullReferenceException");
}

TEST_F(SystemInfoBindings, ReleasingARunningCoroutineOnlyDropsTheManagedReference)
{
    ReleaseFunction release = ReleaseBinding();
    ASSERT_NE(release, nullptr);
    auto running = std::make_unique<Coroutine>();
    running->m_RefCount = 1;
    MonoObject* object = CoroutineObject(running.get());
    release(object);
    EXPECT_EQ(running->m_HasManagedWrapper, 0u);
    EXPECT_EQ(running->m_RefCount, 1);
    // A second release finds no managed reference; a null object or record is nothing.
    release(object);
    EXPECT_EQ(running->m_RefCount, 1);
    SetManagedObjectNativePointer(object, nullptr);
    release(object);
    release(nullptr);
}

TEST_F(SystemInfoBindings, AReleasedRecordStillInAListIsReportedUnlinkedAndFreed)
{
    LogEntryRecorder log;
    CoroutineListNode head;
    head.MakeEmptyHead();
    auto* record = new Coroutine;
    record->InsertAfter(head);
    ReleaseBinding()(CoroutineObject(record));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "coroutine->IsInList()");
    EXPECT_EQ(log.Entries()[0].kind, LogKind::Error);
    EXPECT_TRUE(head.IsEmptyHead());
}
