#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/ManagedExceptions.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoScriptBridge.h"
#include "Runtime/Mono/Tests/Support/MonoRuntimeEnvironment.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <string>

namespace
{
std::string Name(ManagedMethodRef method)
{
    return method.IsNull() ? "" : GetManagedMethodName(method);
}

std::string ClassOf(ManagedMethodRef method)
{
    return method.IsNull() ? "" : mono_class_get_name(ManagedMethodClass(method));
}
} // namespace

TEST(MonoClassAccess, FindManagedMethodFiltersAndWalksBaseClasses)
{
    ASSERT_TRUE(RuntimeStarted());
    MonoClass* derived = TestScriptClass("MethodDerived");
    ASSERT_NE(derived, nullptr);

    EXPECT_TRUE(FindManagedMethod(derived, "Over", -1, 3).IsNull()) << "instance-only and static-only";
    EXPECT_TRUE(FindManagedMethod(derived, "Both", -1, 3).IsNull());
    EXPECT_EQ(ClassOf(FindManagedMethod(derived, "OnlyInBase", -1, 0)), "MethodBase");
    EXPECT_TRUE(FindManagedMethod(derived, "OnlyInBase", -1, kManagedMethodThisClassOnly).IsNull());
    EXPECT_EQ(ClassOf(FindManagedMethod(derived, "Over", -1, 0)), "MethodDerived");
    EXPECT_TRUE(ManagedMethodIsInstance(FindManagedMethod(derived, "Over", 0, kManagedMethodInstanceOnly)));
    EXPECT_FALSE(ManagedMethodIsInstance(FindManagedMethod(derived, "Both", 1, kManagedMethodStaticOnly)));
    EXPECT_TRUE(FindManagedMethod(derived, "Both", 1, kManagedMethodInstanceOnly).IsNull());
    EXPECT_TRUE(FindManagedMethod(derived, "Both", -1, kManagedMethodNoParameters).IsNull());
    EXPECT_TRUE(FindManagedMethod(derived, nullptr, -1, 0).IsNull());

    ManagedMethodRef two = FindManagedMethod(derived, "Overload", 2, 0);
    ASSERT_FALSE(two.IsNull());
    EXPECT_EQ(ManagedMethodParameterCount(two), 2);
    EXPECT_EQ(ManagedMethodParameterCount(FindManagedMethod(derived, "Overload", 1, 0)), 1);

    // The open generic definition is passed over for any count, and for its own count.
    ManagedMethodRef generic = FindManagedMethod(derived, "Generic", -1, 0);
    ASSERT_FALSE(generic.IsNull());
    EXPECT_EQ(ManagedMethodParameterCount(generic), 2);
    EXPECT_TRUE(FindManagedMethod(derived, "Generic", 1, 0).IsNull());

    EXPECT_EQ(ManagedMethodParameterType(two, -1), nullptr);
    EXPECT_EQ(ManagedMethodParameterType(two, 2), nullptr);
    ASSERT_NE(ManagedMethodParameterType(two, 1), nullptr);
    EXPECT_EQ(mono_type_get_type(ManagedMethodParameterType(two, 1)), kManagedTypeInt32);
}

TEST(MonoClassAccess, OnlyTheCoreLibrarysListIsTheGenericList)
{
    ASSERT_TRUE(RuntimeStarted());
    MonoClass* ownList = FindManagedClassInImage(TestScriptsImage(), "VeltoTests", "List`1");
    ASSERT_NE(ownList, nullptr);
    EXPECT_FALSE(IsCorlibGenericList(ownList));
    EXPECT_EQ(GetListItemsField(ownList), nullptr);
    MonoClass* corlibList = FindManagedClassInImage(GetCorlibImage(), "System.Collections.Generic", "List`1");
    ASSERT_NE(corlibList, nullptr);
    EXPECT_TRUE(IsCorlibGenericList(corlibList));
    ASSERT_NE(GetListItemsField(corlibList), nullptr);
    EXPECT_STREQ(mono_field_get_name(GetListItemsField(corlibList)), "_items");
}

namespace
{
std::mutex g_BindingMutex;
bool g_GuardDestroyed = false;

struct Guard
{
    ~Guard() { g_GuardDestroyed = true; }
};

int32_t RaiseWithGuard(MonoString* message)
{
    Guard guard;
    std::lock_guard<std::mutex> lock(g_BindingMutex);
    RaiseInvalidOperationException("%s", ManagedStringToUtf8(message).c_str());
}

void RaiseLong()
{
    std::string text(6000, 'x');
    RaiseArgumentException("%s", text.c_str());
}

void RequireNull()
{
    RequireNonNull(static_cast<int*>(nullptr));
}

void ThrowNative()
{
    throw std::runtime_error("native failure");
}

void RegisterRaisingCalls()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterInternalCall<&RaiseWithGuard>("VeltoTests.Raising::RaiseWithGuard");
    RegisterInternalCall<&RaiseLong>("VeltoTests.Raising::RaiseLong");
    RegisterInternalCall<&RequireNull>("VeltoTests.Raising::RequireNull");
    RegisterInternalCall<&ThrowNative>("VeltoTests.Raising::ThrowNative");
}

std::string CallText(const char* method, void** arguments, int32_t count)
{
    MonoObject* exception = nullptr;
    MonoObject* result = InvokeTestScriptMethod("Raising", method, arguments, count, &exception);
    EXPECT_EQ(exception, nullptr) << method;
    return ManagedObjectToUtf8(result).c_str();
}
} // namespace

TEST(MonoExceptions, ARaiseUnwindsNativeFramesAndManagedCodeCatchesIt)
{
    ASSERT_TRUE(RuntimeStarted());
    RegisterRaisingCalls();
    g_GuardDestroyed = false;
    void* arguments[] = {CreateManagedString("state was bad")};
    EXPECT_EQ(CallText("Catch", arguments, 1), "state was bad");
    EXPECT_TRUE(g_GuardDestroyed);
    EXPECT_TRUE(g_BindingMutex.try_lock());
    g_BindingMutex.unlock();
}

TEST(MonoExceptions, MessagesAreCutAndNullGuardsAndNativeErrorsBecomeExceptions)
{
    ASSERT_TRUE(RuntimeStarted());
    RegisterRaisingCalls();
    MonoObject* exception = nullptr;
    MonoObject* length = InvokeTestScriptMethod("Raising", "LongMessageLength", nullptr, 0, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(UnboxManagedInt32(length), 5119);
    EXPECT_EQ(CallText("NullMessage", nullptr, 0), "(null)");

    CoreLogCapture log;
    EXPECT_EQ(CallText("NativeError", nullptr, 0), "System.Exception:native failure");
    EXPECT_EQ(log.Count("native failure"), 1u);
}

TEST(MonoExceptions, SourceLocationIsTheFirstMarkersPathAndLine)
{
    ASSERT_TRUE(RuntimeStarted());
    struct Case
    {
        const char* text;
        const char* file;
        int32_t line;
    } cases[] = {
        {"at Foo.Bar () (at Assets\\Scripts\\Foo.cs:42)", "Assets/Scripts/Foo.cs", 42},
        {"at Foo.Bar () (at Assets/Foo.cs:)", "Assets/Foo.cs", 0},
        {"at Foo.Bar () (at Assets/Foo.cs)", "", -1},
        {"at Foo.Bar () [0x00000] in <unknown>", "", -1},
        {"(at A.cs:1)\n(at B.cs:2)", "A.cs", 1},
    };
    for (const Case& item : cases)
    {
        int32_t line = -1;
        EngineString file;
        ExtractSourceLocation(item.text, line, file);
        EXPECT_STREQ(file.c_str(), item.file) << item.text;
        EXPECT_EQ(line, item.line) << item.text;
    }
}

TEST(MonoExceptions, AThrowingExtractionLogsOnceAndLeavesTheRecord)
{
    ASSERT_TRUE(RuntimeStarted());
    MonoClass* utility = TestScriptClass("ThrowingStackTraceUtility");
    ASSERT_NE(utility, nullptr);
    StackTraceUtilityMethods methods;
    methods.extractStringFromExceptionInternal =
        g_MonoFunctions.mono_class_get_method_from_name(utility, "ExtractStringFromExceptionInternal", 3);
    ASSERT_NE(methods.extractStringFromExceptionInternal, nullptr);
    SetStackTraceUtilityMethods(methods);

    ManagedExceptionInfo info;
    info.message = "kept";
    info.line = 7;
    CoreLogCapture log;
    GetManagedExceptionInfo(CreateInvalidOperationException("outer"), info);
    SetStackTraceUtilityMethods({});
    EXPECT_EQ(log.Count("Couldn't extract exception string from exception (another exception of class "
                        "'FormatException' was thrown while processing the stack trace)"),
              1u);
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_STREQ(info.message.c_str(), "kept");
    EXPECT_EQ(info.line, 7);
}

TEST(MonoHandles, ManagedTwinsAreMadeOnceAndHandlesOfTheRuntime)
{
    ASSERT_TRUE(RuntimeStarted());
    struct Record
    {
        ManagedObjectHandle handle;
        int32_t payload = 5;
    } record;
    MonoClass* klass = TestScriptClass("WrapperLike");
    MonoObject* first = GetOrCreateManagedTwin(&record.handle, klass);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetOrCreateManagedTwin(&record.handle, klass), first);
    EXPECT_EQ(record.handle.kind, kManagedHandleStrongCached);
    EXPECT_EQ(GetManagedObjectNativePointer(first), &record);
    EXPECT_TRUE(record.handle.IsInCurrentDomain());
    EXPECT_EQ(GetOrCreateManagedTwin(nullptr, klass), nullptr);

    // A weak target that reads null is replaced by a new strong-cached twin.
    ManagedObjectHandle weak;
    weak.AcquireWeak(first);
    EXPECT_EQ(weak.GetTarget(), first);
    ManagedObjectHandle adopted = ManagedObjectHandle::FromGCHandle(weak.gcHandle);
    EXPECT_EQ(adopted.kind, kManagedHandleStrong);
    EXPECT_EQ(adopted.GetTarget(), first);
    weak.Release();
    record.handle.Release();
}
