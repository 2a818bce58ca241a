// The three ways scripts make ScriptableObject instances: from a type, from a class name and with new.

#include "Runtime/Mono/ScriptableObjectCreation.h"
#include "Runtime/Mono/Tests/Behaviours/ScriptServicesWorld.h"
#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"

#include <gtest/gtest.h>

using scriptworld::NativeObjectOf;
using scriptworld::ScriptServices;

namespace
{
class ScriptableObjects : public ScriptServices
{
protected:
    static int32_t Constructed(const char* className)
    {
        int32_t count = -1;
        MonoClassField* field = mono_class_get_field_from_name(ServiceClass(className), "constructed");
        g_MonoFunctions.mono_field_static_get_value(
            g_MonoFunctions.mono_class_vtable(g_MonoFunctions.mono_domain_get(), ServiceClass(className)), field,
            &count);
        return count;
    }
    static uint32_t ScriptObjectCount() { return CountObjectsOfType(MonoBehaviour::s_Type); }
    static MonoObject* MakeWithNew(const char* factory)
    {
        MonoObject* exception = nullptr;
        MonoObject* made =
            InvokeManagedMethod(FindMethodInClass(ServiceClass("MadeWithNew"), factory), nullptr, nullptr, &exception);
        EXPECT_EQ(exception, nullptr);
        return made;
    }
    // One native script object without game object, bound both ways to the instance.
    static void ExpectBoundScriptObject(MonoObject* instance, MonoClass* klass)
    {
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(mono_object_get_class(instance), klass);
        auto* native = dynamic_cast<MonoBehaviour*>(NativeObjectOf(instance));
        ASSERT_NE(native, nullptr);
        EXPECT_EQ(native->GetInstance(), instance);
        EXPECT_EQ(native->GetGameObjectPtr(), nullptr);
        EXPECT_EQ(native->GetManagedClass(), klass);
        EXPECT_EQ(native->GetMemoryLabel(), kLabelBaseObject);
        EXPECT_LT(native->GetInstanceID(), 0);
        EXPECT_FALSE(native->IsPersistent());
    }
};
} // namespace

TEST_F(ScriptableObjects, FromATypeMakesOneBoundObjectWithoutWarning)
{
    const uint32_t before = ScriptObjectCount();
    const int32_t constructed = Constructed("Settings");
    LogEntryRecorder log;
    MonoObject* instance = CreateScriptableObjectFromType(TypeOf("Settings"), true);
    ExpectBoundScriptObject(instance, ServiceClass("Settings"));
    EXPECT_EQ(ScriptObjectCount(), before + 1);
    EXPECT_EQ(Constructed("Settings"), constructed + 1);
    EXPECT_EQ(Take(), "settings-on");
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ScriptableObjects, FromATypeRefusesClassesThatAreNoScriptableObjects)
{
    const uint32_t before = ScriptObjectCount();
    LogEntryRecorder log;
    EXPECT_EQ(CreateScriptableObjectFromType(nullptr, true), nullptr);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(CreateScriptableObjectFromType(TypeOf("Marked"), true), nullptr);
    EXPECT_EQ(CreateScriptableObjectFromType(
                  TypeOf(FindManagedClass(scriptworld::kScriptsAssembly, "PlainTypes", "Plain")), true),
              nullptr);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "Instance of ServiceCases.Marked couldn't be created. The the script class "
                                        "needs to derive from ScriptableObject.");
    EXPECT_EQ(log.Entries()[1].message, "Instance of PlainTypes.Plain couldn't be created. The the script class "
                                        "needs to derive from ScriptableObject.");
    EXPECT_EQ(log.Entries()[0].mode, kLogModeError);
    EXPECT_EQ(ScriptObjectCount(), before);
}

TEST_F(ScriptableObjects, ByNameFindsTheScriptOrSaysWhyNot)
{
    MakeScript("Settings");
    MakeScript("Marked");
    const uint32_t before = ScriptObjectCount();
    LogEntryRecorder log;
    EXPECT_EQ(CreateScriptableObjectByName(EngineString("Nope")), nullptr);
    EXPECT_EQ(CreateScriptableObjectByName(EngineString("ServiceCases.Marked")), nullptr);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message,
              "Instance of Nope couldn't be created because there is no script with that name.");
    EXPECT_EQ(log.Entries()[1].message, "Instance of ServiceCases.Marked couldn't be created. The the script class "
                                        "needs to derive from ScriptableObject.");
    for (const RecordedLogEntry& entry : log.Entries())
    {
        EXPECT_EQ(entry.mode, kLogModeError);
        EXPECT_EQ(entry.instanceID, 0);
    }
    EXPECT_EQ(ScriptObjectCount(), before);

    MonoObject* instance = CreateScriptableObjectByName(EngineString("ServiceCases.Settings"));
    ExpectBoundScriptObject(instance, ServiceClass("Settings"));
    EXPECT_NE(static_cast<MonoBehaviour*>(NativeObjectOf(instance))->GetScriptID(), 0);
    EXPECT_EQ(ScriptObjectCount(), before + 1);
    EXPECT_EQ(log.Entries().size(), 2u);
}

TEST_F(ScriptableObjects, NewWarnsOnceAndTheNativeObjectAdoptsTheInstance)
{
    const uint32_t before = ScriptObjectCount();
    const int32_t constructed = Constructed("MadeWithNew");
    LogEntryRecorder log;
    MonoObject* made = MakeWithNew("Make");
    ExpectBoundScriptObject(made, ServiceClass("MadeWithNew"));
    EXPECT_EQ(Constructed("MadeWithNew"), constructed + 1);
    MonoObject* global = MakeWithNew("MakeGlobal");
    ExpectBoundScriptObject(global, FindManagedClass(scriptworld::kScriptsAssembly, "", "GlobalAsset"));
    EXPECT_EQ(ScriptObjectCount(), before + 2);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "ServiceCases.MadeWithNew must be instantiated using the "
                                        "ScriptableObject.CreateInstance method instead of new MadeWithNew.");
    EXPECT_EQ(log.Entries()[1].message,
              "GlobalAsset must be instantiated using the ScriptableObject.CreateInstance method instead of new "
              "GlobalAsset.");
    EXPECT_EQ(log.Entries()[0].mode, kLogModeWarning);
    EXPECT_EQ(log.Entries()[0].instanceID, 0);

    // The proper calls bind before the constructor runs: it asks again and nothing happens.
    MakeScript("MadeWithNew");
    MonoObject* proper = CreateScriptableObjectByName(EngineString("MadeWithNew"));
    ExpectBoundScriptObject(proper, ServiceClass("MadeWithNew"));
    ExpectBoundScriptObject(CreateScriptableObjectFromType(TypeOf("MadeWithNew"), true), ServiceClass("MadeWithNew"));
    EXPECT_EQ(Constructed("MadeWithNew"), constructed + 3);
    EXPECT_EQ(ScriptObjectCount(), before + 4);
    EXPECT_EQ(log.Entries().size(), 2u);
    // An instance already bound is left alone.
    CreateScriptableObjectForManagedInstance(proper);
    EXPECT_EQ(ScriptObjectCount(), before + 4);
}
