#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/ManagedExceptionLogging.h"
#include "Runtime/Mono/ManagedExceptions.h"
#include "Runtime/Mono/ManagedMethodCall.h"
#include "Runtime/Mono/ManagedMethodLookups.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"
#include "Runtime/Mono/Tests/Support/MonoManagerFixture.h"
#include "Runtime/Mono/Tests/Support/MonoRuntimeEnvironment.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{
ManagedMethodRef CallsMethod(const char* name)
{
    return FindMethodInClass(TestScriptClass("Calls"), name);
}

int32_t CallCount()
{
    MonoClassField* field = mono_class_get_field_from_name(TestScriptClass("Calls"), "calls");
    int32_t value = 0;
    g_MonoFunctions.mono_field_static_get_value(
        g_MonoFunctions.mono_class_vtable(g_MonoFunctions.mono_domain_get(), TestScriptClass("Calls")), field, &value);
    return value;
}

MonoObject* NewOf(const char* className)
{
    return CreateManagedObject(TestScriptClass(className));
}
} // namespace

TEST(ManagedExceptionLogging, OneExceptionEntryWithPrefixTracesLocationAndContext)
{
    ASSERT_TRUE(RuntimeStarted());
    ManagerWithScripts();
    MonoObject* exception = nullptr;
    MonoObject* located = InvokeTestScriptMethod("Calls", "MakeLocated", nullptr, 0, &exception);
    ASSERT_NE(located, nullptr);

    LogEntryRecorder recorder;
    LogManagedException(located, 17, "P:");
    ASSERT_EQ(recorder.Entries().size(), 1u);
    const RecordedLogEntry& entry = recorder.Entries()[0];
    EXPECT_EQ(entry.message, "P:LocatedException: located failure");
    EXPECT_EQ(entry.mode, 0x20100u);
    EXPECT_EQ(entry.kind, LogKind::Exception);
    EXPECT_EQ(entry.instanceID, 17);
    EXPECT_EQ(entry.file, "Assets/Scripts/Calls.cs");
    EXPECT_EQ(entry.line, 42);
    EXPECT_NE(entry.handlerStackTrace.find("(at Assets\\Scripts\\Calls.cs:42)"), std::string::npos);
    EXPECT_NE(entry.stackTrace.find("(at Assets\\Scripts\\Calls.cs:42)"), std::string::npos);
    EXPECT_EQ(entry.errorNumber, 0);

    // Without prefix and context: the message alone, naming no object.
    LogManagedException(located, 0, nullptr);
    ASSERT_EQ(recorder.Entries().size(), 2u);
    EXPECT_EQ(recorder.Entries()[1].message, "LocatedException: located failure");
    EXPECT_EQ(recorder.Entries()[1].instanceID, 0);
}

namespace
{
void SetProjectFolder(const char* folder)
{
    ManagedMethodRef set =
        FindMethodInClass(FindManagedClass("VeltoEngine.dll", "VeltoEngine", "StackTraceUtility"), "SetProjectFolder");
    ASSERT_FALSE(set.IsNull());
    void* arguments[] = {CreateManagedString(folder)};
    MonoObject* exception = nullptr;
    InvokeManagedMethod(set, nullptr, arguments, &exception);
    ASSERT_EQ(exception, nullptr);
}
} // namespace

TEST(ManagedExceptionLogging, TheExceptionTextIsExtractedAndItsTraceProcessedByTheEngineAssembly)
{
    ASSERT_TRUE(RuntimeStarted());
    ManagerWithScripts();
    MonoObject* exception = nullptr;
    MonoObject* located = InvokeTestScriptMethod("Calls", "MakeLocated", nullptr, 0, &exception);
    ASSERT_NE(located, nullptr);
    const std::string trace = "VeltoTests.Calls.Fail () (at Assets\\Scripts\\Calls.cs:42)\n";

    struct Case
    {
        const char* name;
        MonoObject* exception;
        const char* projectFolder;
        std::string message, processed, full, file;
        int32_t line;
    };
    const Case cases[] = {
        {"a located trace", located, "", "LocatedException: located failure", trace, trace, "Assets/Scripts/Calls.cs",
         42},
        // The engine assembly shortens the processed trace by the project folder; the full one stays.
        {"a trace shortened by the project folder", located, "VeltoTests.", "LocatedException: located failure",
         "Calls.Fail () (at Assets\\Scripts\\Calls.cs:42)\n", trace, "Assets/Scripts/Calls.cs", 42},
        // Never thrown: no stack trace at all.
        {"an exception never thrown", reinterpret_cast<MonoObject*>(CreateInvalidOperationException("fresh")), "",
         "InvalidOperationException: fresh", "", "", "", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetProjectFolder(c.projectFolder);
        ManagedExceptionInfo info;
        info.errorNumber = 5;
        info.file = "stale";
        CoreLogCapture log;
        GetManagedExceptionInfo(c.exception, info);
        EXPECT_TRUE(log.Lines().empty());
        EXPECT_EQ(std::string(info.message.c_str()), c.message);
        EXPECT_EQ(std::string(info.processedStackTrace.c_str()), c.processed);
        EXPECT_EQ(std::string(info.fullStackTrace.c_str()), c.full);
        EXPECT_EQ(std::string(info.file.c_str()), c.file);
        EXPECT_EQ(info.line, c.line);
        EXPECT_EQ(info.errorNumber, 0);
    }
    SetProjectFolder("");
}

TEST(ManagedExceptionLogging, AThrowingConstructorStillGivesTheObjectAndOneEntry)
{
    ASSERT_TRUE(RuntimeStarted());
    ManagerWithScripts();
    LogEntryRecorder recorder;
    MonoObject* object = CreateManagedObjectAndConstructOrLog(TestScriptClass("ThrowingConstructor"));
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(recorder.Entries().size(), 1u);
    EXPECT_EQ(recorder.Entries()[0].message, "InvalidOperationException: constructor failed");
    EXPECT_EQ(recorder.Entries()[0].kind, LogKind::Exception);
    int32_t value = 0;
    std::memcpy(&value, reinterpret_cast<char*>(object) + kManagedObjectFieldOffset, sizeof(value));
    EXPECT_EQ(value, 9) << "constructed up to the throw";

    RunDefaultConstructorOrLog(CreateManagedObject(TestScriptClass("ThrowingConstructor")));
    EXPECT_EQ(recorder.Entries().size(), 2u);
    RunDefaultConstructorOrLog(nullptr);
    EXPECT_EQ(recorder.Entries().size(), 2u);
}

namespace
{
const void* g_ReturnAddress = nullptr;

__attribute__((noinline)) int32_t CaptureReturnAddress()
{
    g_ReturnAddress = __builtin_extract_return_addr(__builtin_return_address(0));
    return 1;
}
} // namespace

TEST(ManagedExceptionLogging, FramesAreFoundOnlyInCompiledManagedCode)
{
    ASSERT_TRUE(RuntimeStarted());
    ManagerWithScripts();
    ManagedFrameInfo frame;
    EXPECT_FALSE(LookupManagedFrame(reinterpret_cast<const void*>(&LookupManagedFrame), frame));
    EXPECT_TRUE(frame.methodName.empty());

    // The internal call returns into code the runtime compiled: the call's wrapper or its caller.
    g_MonoFunctions.mono_add_internal_call("VeltoTests.Frames::CaptureReturnAddress",
                                           reinterpret_cast<const void*>(&CaptureReturnAddress));
    MonoObject* exception = nullptr;
    InvokeTestScriptMethod("Frames", "Capture", nullptr, 0, &exception);
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(g_ReturnAddress, nullptr);
    ASSERT_TRUE(LookupManagedFrame(g_ReturnAddress, frame));
    const std::string name = frame.methodName.c_str();
    EXPECT_TRUE(name == "CaptureReturnAddress" || name == "Capture") << name;
    EXPECT_NE(std::string(frame.methodFullName.c_str()).find("VeltoTests.Frames"), std::string::npos)
        << frame.methodFullName.c_str();
    EXPECT_STREQ(frame.imageName.c_str(), "VeltoMonoTestScripts");
}

TEST(ManagedMethodCalls, CopiesPointAtTheirOwnSlotsAndNormaliseBooleans)
{
    ManagedMethodCall source;
    source.AddInt(1);
    source.AddFloat(2.5f);
    source.AddDouble(3.25);
    source.AddBoolean(2);
    source.AddBoolean(1);
    MonoObject* marker = reinterpret_cast<MonoObject*>(0x1000);
    source.AddObject(marker);

    ManagedMethodCall copy(source);
    ASSERT_EQ(copy.GetArgumentCount(), 6);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(copy.GetArgumentPointer(i), copy.m_Arguments.values[i]) << i;
    EXPECT_EQ(copy.GetArgumentPointer(5), marker);
    EXPECT_EQ(copy.m_Arguments.values[3][0], 0) << "a byte of 2 is not true";
    EXPECT_EQ(copy.m_Arguments.values[4][0], 1);

    source.m_Arguments.values[0][0] = 9;
    EXPECT_EQ(copy.GetArgumentInt(0), 1) << "the copy passes its own values";
    EXPECT_FLOAT_EQ(copy.GetArgumentFloat(1), 2.5f);
    EXPECT_DOUBLE_EQ(copy.GetArgumentDouble(2), 3.25);

    ManagedMethodCall assigned;
    assigned = copy;
    assigned = assigned;
    EXPECT_EQ(assigned.GetArgumentPointer(0), assigned.m_Arguments.values[0]);
    EXPECT_EQ(assigned.GetArgumentInt(0), 1);
}

TEST(ManagedMethodCalls, AThirteenthArgumentIsRefused)
{
    ManagedMethodCall call;
    for (int32_t i = 0; i < 12; ++i)
        call.AddInt(i);
    CoreLogCapture log;
    call.AddInt(12);
    call.AddObject(nullptr);
    EXPECT_EQ(call.GetArgumentCount(), 12);
    EXPECT_EQ(log.Count("A managed method call takes at most 12 arguments; argument 13 was refused"), 2u);
    EXPECT_EQ(call.GetArgumentInt(11), 11);
}

TEST(ManagedMethodCalls, ValuesAndReferencesReachTheMethod)
{
    ASSERT_TRUE(RuntimeStarted());
    ManagerWithScripts();
    ManagedMethodCall kinds(CallsMethod("Kinds"));
    kinds.AddBoolean(1);
    kinds.AddInt(-3);
    kinds.AddFloat(1.5f);
    kinds.AddDouble(2.25);
    kinds.AddLong(0xFFFFFFFEu, 0xFFFFFFFFu);
    kinds.AddULong(0u, 1u);
    kinds.AddIntPtr(reinterpret_cast<void*>(77));
    kinds.AddString("text");
    MonoObject* exception = nullptr;
    EXPECT_STREQ(ManagedObjectToUtf8(kinds.InvokeChecked(&exception)).c_str(),
                 "True -3 1.5 2.25 -2 4294967296 77 text");
    EXPECT_EQ(kinds.GetArgumentLong(4), -2);

    int32_t value = 21;
    ManagedMethodCall twice(CallsMethod("Twice"));
    twice.AddReference(&value);
    twice.InvokeChecked();
    EXPECT_EQ(value, 42);

    ManagedMethodCall three(CallsMethod("Three"));
    three.AddInt(1);
    three.AddInt(2);
    three.AddInt(3);
    EXPECT_EQ(three.InvokeInt(&exception), 123);

    // A value-type method runs on the unboxed data when there is no target object.
    struct
    {
        int32_t value = 5;
    } counter;
    ManagedMethodCall get(ManagedMethodCall::OnValueData{}, &counter,
                          FindMethodInClass(TestScriptClass("Counter"), "Get"));
    EXPECT_EQ(get.InvokeInt(&exception), 5);
}

TEST(ManagedMethodCalls, TrimmingAndArgumentChecks)
{
    ASSERT_TRUE(RuntimeStarted());
    ManagerWithScripts();
    ManagedMethodCall one(CallsMethod("One"));
    one.AddInt(4);
    one.AddInt(5);
    const int32_t before = CallCount();
    {
        CoreLogCapture log;
        EXPECT_EQ(one.InvokeChecked(), nullptr);
        EXPECT_TRUE(log.Lines().empty());
        EXPECT_EQ(CallCount(), before) << "nothing invoked";
    }
    one.TrimArguments();
    EXPECT_EQ(one.GetArgumentCount(), 1);
    {
        CoreLogCapture log;
        MonoObject* exception = nullptr;
        EXPECT_EQ(UnboxManagedInt32(one.InvokeChecked(&exception)), 4);
        EXPECT_TRUE(log.Lines().empty());
        EXPECT_EQ(CallCount(), before + 1);
    }
    ManagedMethodCall three(CallsMethod("Three"));
    three.AddInt(1);
    three.AddInt(2);
    three.TrimArguments();
    EXPECT_EQ(three.GetArgumentCount(), 2) << "a larger parameter count changes nothing";

    struct Case
    {
        const char* method;
        MonoObject* argument;
        bool valid;
    } cases[] = {
        {"TakesBase", NewOf("CallDerived"), true},
        {"TakesBase", NewOf("CallBase"), true},
        {"TakesBase", nullptr, true},
        {"TakesBase", NewOf("CallShape"), false},
        {"TakesShape", NewOf("CallShape"), false},
    };
    for (const Case& item : cases)
    {
        ManagedMethodCall call(CallsMethod(item.method));
        call.AddObject(item.argument);
        EXPECT_EQ(call.ValidateArguments(call.m_Method), item.valid) << item.method;
    }
}

TEST(ManagedMethodCalls, CheckedCallsReportTheirMisuse)
{
    ASSERT_TRUE(RuntimeStarted());
    ManagerWithScripts();
    MonoObject* target = NewOf("Calls");
    struct Case
    {
        ManagedMethodRef method;
        MonoObject* target;
        const char* message;
        int32_t context;
    } cases[] = {
        {CallsMethod("Seven"), target, "Failed to call static function Seven because an object was provided", 5},
        {CallsMethod("Instance"), nullptr,
         "Failed to call instance function Instance because the no object was provided", 6},
        {ManagedMethodRef{}, nullptr, "Failed to call function because it was null", 0},
    };
    for (const Case& item : cases)
    {
        ManagedMethodCall call(item.target, item.method);
        call.m_LogContext = item.context;
        LogEntryRecorder recorder;
        EXPECT_EQ(call.InvokeChecked(), nullptr);
        ASSERT_EQ(recorder.Entries().size(), 1u) << item.message;
        EXPECT_EQ(recorder.Entries()[0].message, item.message);
        EXPECT_EQ(recorder.Entries()[0].kind, LogKind::Error);
        EXPECT_EQ(recorder.Entries()[0].instanceID, item.context);
    }
    ManagedMethodCall instance(target, CallsMethod("Instance"));
    EXPECT_EQ(UnboxManagedInt32(instance.InvokeChecked()), 7);
    ManagedMethodCall byName(target, "Instance");
    EXPECT_EQ(UnboxManagedInt32(byName.InvokeChecked()), 7);
    ManagedMethodCall byNames("VeltoMonoTestScripts.dll", "VeltoTests", "Calls", "Seven");
    EXPECT_EQ(UnboxManagedInt32(byNames.InvokeChecked()), 7);
    EXPECT_TRUE(ManagedMethodCall("VeltoMonoTestScripts.dll", "VeltoTests", "Nowhere", "Seven").m_Method.IsNull());
}

TEST(ManagedMethodCalls, ExceptionsAreLoggedOrHandedBack)
{
    ASSERT_TRUE(RuntimeStarted());
    ManagerWithScripts();
    ManagedMethodCall throws(CallsMethod("Throws"));
    throws.m_LogContext = 3;
    MonoObject* exception = nullptr;
    {
        LogEntryRecorder recorder;
        EXPECT_FALSE(throws.InvokeBool(&exception));
        EXPECT_NE(exception, nullptr);
        ASSERT_EQ(recorder.Entries().size(), 1u);
        EXPECT_EQ(recorder.Entries()[0].message, "ArgumentException: thrown here");
        EXPECT_EQ(recorder.Entries()[0].instanceID, 3);
    }
    throws.m_LogException = false;
    {
        LogEntryRecorder recorder;
        EXPECT_EQ(throws.Invoke(&exception), nullptr);
        EXPECT_NE(exception, nullptr);
        EXPECT_STREQ(mono_class_get_name(mono_object_get_class(exception)), "ArgumentException");
        EXPECT_EQ(throws.InvokeInt(&exception), 0);
        EXPECT_TRUE(recorder.Entries().empty());
    }
    // An unchecked call of no method invokes nothing.
    EXPECT_EQ(ManagedMethodCall().Invoke(&exception), nullptr);
    EXPECT_EQ(exception, nullptr);
    // A method without result gives false and 0, not a read past a null object.
    ManagedMethodCall empty(CallsMethod("Empty"));
    EXPECT_FALSE(empty.InvokeBool(&exception));
    EXPECT_EQ(empty.InvokeInt(&exception), 0);
    EXPECT_EQ(exception, nullptr);
    EXPECT_TRUE(ManagedMethodCall(CallsMethod("Yes")).InvokeBool(&exception));
}

TEST(ManagedMethodCalls, EnumInfoFromANativeDescription)
{
    ASSERT_TRUE(RuntimeStarted());
    ManagerWithScripts();
    const char* names[] = {"A", "B"};
    const int32_t values[] = {1, 4};
    const char* annotations[] = {nullptr, "second"};
    MonoObject* info = CreateManagedEnumInfo({2, names, values, annotations, true});
    ASSERT_NE(info, nullptr);
    MonoClass* klass = mono_object_get_class(info);
    auto field = [&](const char* name)
    {
        MonoObject* value = nullptr;
        g_MonoFunctions.mono_field_get_value(info, mono_class_get_field_from_name(klass, name), &value);
        return value;
    };
    MonoArray* storedValues = ManagedObjectAsArray(field("values"));
    ASSERT_EQ(ManagedArrayLength(storedValues), 2u);
    EXPECT_EQ(ManagedArrayGetElement(storedValues, 1), 4u);
    MonoArray* storedAnnotations = ManagedObjectAsArray(field("annotations"));
    EXPECT_EQ(ManagedArrayGetElement(storedAnnotations, 0), 0u);
    EXPECT_STREQ(
        ManagedObjectToUtf8(reinterpret_cast<MonoObject*>(ManagedArrayGetElement(storedAnnotations, 1))).c_str(),
        "second");
    MonoObject* withoutValues = CreateManagedEnumInfo({2, names, nullptr, nullptr, false});
    info = withoutValues;
    klass = mono_object_get_class(info);
    EXPECT_EQ(ManagedArrayLength(ManagedObjectAsArray(field("values"))), 0u);
}

TEST(ManagedHierarchyLookups, SearchesStopAtTheStopClassAndSkipGenerics)
{
    ASSERT_TRUE(RuntimeStarted());
    ManagerWithScripts();
    MonoClass* stop = TestScriptClass("StopBase");
    MonoClass* child = TestScriptClass("StopChild");
    MonoClass* grandChild = TestScriptClass("StopGrandChild");
    auto owner = [](ManagedMethodRef method)
    { return method.IsNull() ? std::string() : std::string(mono_class_get_name(ManagedMethodClass(method))); };
    EXPECT_EQ(owner(FindManagedMethodInHierarchy("OnlyInChild", child, stop)), "StopChild");
    EXPECT_EQ(owner(FindManagedMethodInHierarchy("OnlyInStop", child, stop)), "");
    EXPECT_EQ(owner(FindManagedMethodInHierarchy("Everywhere", grandChild, stop)), "StopChild");
    EXPECT_EQ(owner(FindManagedMethodInHierarchy("OnlyInStop", stop, stop)), "StopBase")
        << "starting at the stop class";
    EXPECT_EQ(owner(FindManagedMethodInHierarchy("OnlyInChild", nullptr, stop)), "");

    MonoClass* closed = TestScriptClass("ClosedBelowStop");
    MonoClass* instantiated = mono_class_get_parent(closed);
    EXPECT_EQ(FirstOrdinaryClass(instantiated, stop), stop);
    EXPECT_EQ(FirstOrdinaryClass(closed, stop), closed);
    EXPECT_EQ(FirstOrdinaryClass(child, stop), child);

    EXPECT_TRUE(FindMethodInClass(nullptr, "Everywhere").IsNull());
    EXPECT_TRUE(FindMethodInClassOrParents(nullptr, "Everywhere", 0).IsNull());
    EXPECT_EQ(owner(FindMethodInClassOrParents(grandChild, "OnlyInStop", 0)), "StopBase");
    EXPECT_TRUE(FindMethodInClassOrParents(grandChild, "OnlyInStop", kManagedMethodThisClassOnly).IsNull());
    EXPECT_EQ(
        owner(FindMethodInAssemblyClass("VeltoMonoTestScripts.dll", "VeltoTests", "StopGrandChild", "OnlyInStop")),
        "StopBase");
    EXPECT_TRUE(FindMethodInAssemblyClass("VeltoMonoTestScripts.dll", "VeltoTests", "Nowhere", "OnlyInStop").IsNull());
}

TEST(ManagedAttributeQueries, AnswersFromTheEngineAssemblyAndEmptyAfterAnException)
{
    ASSERT_TRUE(RuntimeStarted());
    ManagerWithScripts();
    EXPECT_EQ(GetManagedAttributeManager(), nullptr);
    CreateManagedAttributeManager();
    ManagedAttributeManager* manager = GetManagedAttributeManager();
    ASSERT_NE(manager, nullptr);

    EXPECT_EQ(manager->GetParentClassDisallowingMultipleInclusion(TestScriptClass("SingleChildScript")),
              TestScriptClass("SingleScript"));
    EXPECT_EQ(manager->GetParentClassDisallowingMultipleInclusion(TestScriptClass("PlainScript")), nullptr);
    MonoArray* required = manager->GetRequiredComponentTypes(TestScriptClass("NeedsCamera"));
    ASSERT_EQ(ManagedArrayLength(required), 2u);
    EXPECT_STREQ(mono_class_get_name(ManagedClassFromReflectionType(
                     reinterpret_cast<MonoReflectionType*>(ManagedArrayGetElement(required, 1)))),
                 "Transform");
    EXPECT_EQ(manager->GetRequiredComponentTypes(TestScriptClass("PlainScript")), nullptr);
    EXPECT_EQ(manager->GetDefaultExecutionOrderForClass(TestScriptClass("EarlyScript")), -5);
    // No attribute: 0; an attribute only on the base class does not count.
    EXPECT_EQ(manager->GetDefaultExecutionOrderForClass(TestScriptClass("PlainScript")), 0);
    EXPECT_EQ(manager->GetDefaultExecutionOrderForClass(TestScriptClass("LateChildScript")), 0);
    {
        LogEntryRecorder recorder;
        EXPECT_EQ(manager->GetDefaultExecutionOrderForClass(TestScriptClass("ThrowingOrderScript")), 0);
        ASSERT_EQ(recorder.Entries().size(), 1u);
        EXPECT_EQ(recorder.Entries()[0].kind, LogKind::Exception);
        EXPECT_NE(recorder.Entries()[0].message.find("order attribute failed"), std::string::npos)
            << recorder.Entries()[0].message;
    }
    DestroyManagedAttributeManager();
    EXPECT_EQ(GetManagedAttributeManager(), nullptr);
}
