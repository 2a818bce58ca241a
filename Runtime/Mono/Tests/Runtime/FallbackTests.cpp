// The engine's own versions of the functions Debian's runtime does not export, over the real runtime.

#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoFallbacks.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"

#include <gtest/gtest.h>

namespace
{
MonoClass* CorlibClass(const char* nameSpace, const char* name)
{
    return g_MonoFunctions.mono_class_from_name(g_MonoFunctions.mono_get_corlib(), nameSpace, name);
}
} // namespace

TEST(MonoFallbacks, DebiansRuntimeTakesTheFallbacksForWhatItLacks)
{
    // A name the runtime exports stays the runtime's; a missing one takes the engine's.
    EXPECT_TRUE(IsMonoFunctionFromRuntime("mono_jit_init_version"));
    EXPECT_FALSE(IsMonoFunctionFromRuntime("mono_velto_g_free"));
    EXPECT_EQ(reinterpret_cast<void*>(g_MonoFunctions.mono_velto_g_free), GetMonoFunctionFallback("mono_velto_g_free"));
    EXPECT_EQ(g_MonoFunctions.mono_velto_class_get, nullptr);
    EXPECT_EQ(GetManagedClassUserDataOffset(), -1);
}

TEST(MonoFallbacks, ClassPredicatesReadTheFlags)
{
    struct Case
    {
        MonoClass* klass;
        bool isInterface;
        bool isAbstract;
    };
    const Case cases[] = {
        // Interfaces carry both bits.
        {CorlibClass("System", "IDisposable"), true, true},
        {TestScriptClass("AbstractClass"), false, true},
        {TestScriptClass("WithDefaultConstructor"), false, false},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(c.klass, nullptr);
        EXPECT_EQ(bool(g_MonoFunctions.mono_velto_class_is_interface(c.klass)), c.isInterface)
            << g_MonoFunctions.mono_class_get_name(c.klass);
        EXPECT_EQ(bool(g_MonoFunctions.mono_velto_class_is_abstract(c.klass)), c.isAbstract)
            << g_MonoFunctions.mono_class_get_name(c.klass);
    }
    EXPECT_EQ(g_MonoFunctions.mono_class_get_flags(CorlibClass("System", "IDisposable")), 0xA1u);
}

TEST(MonoFallbacks, GenericTestsTellDefinitionsFromInstances)
{
    MonoClass* definition = TestScriptClass("GenericClass`1");
    ASSERT_NE(definition, nullptr);
    MonoClassField* closedField = g_MonoFunctions.mono_class_get_field_from_name(TestScriptClass("Holder"), "closed");
    ASSERT_NE(closedField, nullptr);
    MonoClass* instance = g_MonoFunctions.mono_class_from_mono_type(g_MonoFunctions.mono_field_get_type(closedField));
    ASSERT_NE(instance, nullptr);
    MonoClass* plain = TestScriptClass("NativeCalls");

    EXPECT_TRUE(g_MonoFunctions.mono_class_is_generic(definition));
    EXPECT_FALSE(g_MonoFunctions.mono_class_is_inflated(definition));
    EXPECT_FALSE(g_MonoFunctions.mono_class_is_generic(instance));
    EXPECT_TRUE(g_MonoFunctions.mono_class_is_inflated(instance));
    EXPECT_FALSE(g_MonoFunctions.mono_class_is_generic(plain));
    EXPECT_FALSE(g_MonoFunctions.mono_class_is_inflated(plain));
    // A second question is answered from the cache, the same way.
    EXPECT_TRUE(g_MonoFunctions.mono_class_is_generic(definition));

    MonoMethod* genericMethod = g_MonoFunctions.mono_class_get_method_from_name(definition, "GenericMethod", 0);
    MonoMethod* plainMethod = TestScriptMethod("NativeCalls", "Echo", 1);
    ASSERT_NE(genericMethod, nullptr);
    ASSERT_NE(plainMethod, nullptr);
    EXPECT_TRUE(g_MonoFunctions.velto_mono_method_is_generic(genericMethod));
    EXPECT_FALSE(g_MonoFunctions.velto_mono_method_is_inflated(genericMethod));
    EXPECT_FALSE(g_MonoFunctions.velto_mono_method_is_generic(plainMethod));
    EXPECT_FALSE(g_MonoFunctions.velto_mono_method_is_inflated(plainMethod));
}

TEST(MonoFallbacks, BlittableMeansOnlyPlainValueFields)
{
    EXPECT_TRUE(g_MonoFunctions.mono_class_is_blittable(TestScriptClass("Blittable")));
    EXPECT_FALSE(g_MonoFunctions.mono_class_is_blittable(TestScriptClass("NotBlittable")));
    EXPECT_TRUE(g_MonoFunctions.mono_class_is_blittable(g_MonoFunctions.mono_get_int32_class()));
}

TEST(MonoFallbacks, ClassUserDataLivesInASideTable)
{
    MonoClass* klass = TestScriptClass("Blittable");
    int record = 0;
    EXPECT_EQ(g_MonoFunctions.mono_class_get_userdata(klass), nullptr);
    g_MonoFunctions.mono_class_set_userdata(klass, &record);
    EXPECT_EQ(g_MonoFunctions.mono_class_get_userdata(klass), &record);
    EXPECT_EQ(g_MonoFunctions.mono_class_get_userdata(TestScriptClass("NotBlittable")), nullptr);
    g_MonoFunctions.mono_class_set_userdata(klass, nullptr);
    EXPECT_EQ(g_MonoFunctions.mono_class_get_userdata(klass), nullptr);
}

TEST(MonoFallbacks, GCHandleDomainTestNeedsALiveTargetInTheDomain)
{
    MonoGCHandle handle =
        g_MonoFunctions.mono_gchandle_new(reinterpret_cast<MonoObject*>(CreateManagedString("held")), 0);
    EXPECT_TRUE(g_MonoFunctions.mono_gchandle_is_in_domain(handle, mono_domain_get()));
    EXPECT_FALSE(g_MonoFunctions.mono_gchandle_is_in_domain(handle, nullptr));
    g_MonoFunctions.mono_gchandle_free(handle);
    EXPECT_FALSE(g_MonoFunctions.mono_gchandle_is_in_domain(handle, mono_domain_get()));
}

TEST(MonoFallbacks, LoaderErrorBecomesATypeLoadExceptionNamingClassAndMethod)
{
    NoteManagedSignatureFailure(TestScriptMethod("NativeCalls", "Echo", 1));
    MonoException* exception = g_MonoFunctions.mono_velto_loader_get_last_error_and_error_prepare_exception();
    ASSERT_NE(exception, nullptr);
    MonoClass* klass = g_MonoFunctions.mono_object_get_class(exception);
    EXPECT_STREQ(g_MonoFunctions.mono_class_get_name(klass), "TypeLoadException");
    MonoClassField* messageField =
        g_MonoFunctions.mono_class_get_field_from_name(CorlibClass("System", "Exception"), "_message");
    ASSERT_NE(messageField, nullptr);
    MonoString* message = nullptr;
    g_MonoFunctions.mono_field_get_value(exception, messageField, &message);
    std::string text = ConvertManagedStringToUtf8(message).c_str();
    EXPECT_NE(text.find("Echo"), std::string::npos) << text;
    EXPECT_NE(text.find("NativeCalls"), std::string::npos) << text;
}

TEST(MonoFallbacks, AssemblyNamesParseForTheLoadedLookup)
{
    MonoAssemblyName* name = ParseManagedAssemblyName("mscorlib");
    ASSERT_NE(name, nullptr);
    EXPECT_NE(g_MonoFunctions.mono_assembly_loaded(name), nullptr);
    FreeManagedAssemblyName(name);
}

TEST(MonoFallbacks, LivenessIsUnavailable)
{
    EXPECT_EQ(mono_velto_liveness_calculation_begin(nullptr, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
    // The rest accept the missing state.
    mono_velto_liveness_calculation_from_statics(nullptr);
    mono_velto_liveness_calculation_from_root(nullptr, nullptr);
    mono_velto_liveness_calculation_end(nullptr);
}
