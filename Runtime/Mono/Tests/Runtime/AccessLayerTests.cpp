#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/Tests/Support/MonoManagerFixture.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace
{
int g_StringToUtf8Calls = 0;
char* (*g_RealStringToUtf8)(MonoString*) = nullptr;

char* CountingStringToUtf8(MonoString* string)
{
    ++g_StringToUtf8Calls;
    return g_RealStringToUtf8(string);
}

// Counts the runtime's conversions while it lives.
struct CountRuntimeConversions
{
    CountRuntimeConversions()
    {
        g_StringToUtf8Calls = 0;
        g_RealStringToUtf8 = g_MonoFunctions.mono_string_to_utf8;
        g_MonoFunctions.mono_string_to_utf8 = &CountingStringToUtf8;
    }
    ~CountRuntimeConversions() { g_MonoFunctions.mono_string_to_utf8 = g_RealStringToUtf8; }
};

MonoString* Utf16String(const std::u16string& text)
{
    // mono_string_from_utf16 stops at a NUL; the counted UTF-8 form keeps one.
    std::string utf8;
    for (char16_t unit : text)
    {
        if (unit < 0x80)
            utf8 += char(unit);
        else if (unit < 0x800)
        {
            utf8 += char(0xC0 | (unit >> 6));
            utf8 += char(0x80 | (unit & 0x3F));
        }
        else
        {
            utf8 += char(0xE0 | (unit >> 12));
            utf8 += char(0x80 | ((unit >> 6) & 0x3F));
            utf8 += char(0x80 | (unit & 0x3F));
        }
    }
    return g_MonoFunctions.mono_string_new_len(g_MonoFunctions.mono_domain_get(), utf8.data(), uint32_t(utf8.size()));
}

} // namespace

TEST(MonoAccessLayer, ObjectLayoutsAreTheOnesNativeCodeReads)
{
    MonoString* text = CreateManagedString("abc");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<char*>(text) + 8), 3);
    EXPECT_EQ(reinterpret_cast<uint16_t*>(reinterpret_cast<char*>(text) + 12)[1], u'b');

    MonoClass* int32Class = g_MonoFunctions.mono_get_int32_class();
    MonoArray* array = CreateManagedArray(int32Class, 4, 5);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(*reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(array) + 12), 5u);
    EXPECT_EQ(ManagedArrayLength(array), 5u);
    EXPECT_EQ(ManagedArrayLength(nullptr), 0u);
    EXPECT_EQ(static_cast<void*>(g_MonoFunctions.mono_array_addr_with_size(array, 4, 3)),
              ManagedArrayElementAddress(array, 3, 4));
    EXPECT_EQ(ManagedArrayElementAddress(array, 3, 12), reinterpret_cast<char*>(array) + 52);
    ManagedArraySetElement(array, 2, 77u);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(g_MonoFunctions.mono_array_addr_with_size(array, 4, 2)), 77);
    // The element size passed is not what shapes the array.
    MonoArray* wider = CreateManagedArray(int32Class, 16, 10);
    MonoArray* plain = CreateManagedArray(int32Class, 4, 10);
    EXPECT_EQ(g_MonoFunctions.mono_object_get_class(&wider->object),
              g_MonoFunctions.mono_object_get_class(&plain->object));
    EXPECT_EQ(g_MonoFunctions.mono_object_get_size(&wider->object),
              g_MonoFunctions.mono_object_get_size(&plain->object));

    int32_t value = 1234;
    MonoObject* boxed = BoxManagedValue(int32Class, &value);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<char*>(boxed) + 8), 1234);
    EXPECT_EQ(g_MonoFunctions.mono_object_unbox(boxed), reinterpret_cast<char*>(boxed) + 8);
}

TEST(MonoAccessLayer, MultiDimensionalArraysHoldEveryElement)
{
    MonoClass* int32Class = g_MonoFunctions.mono_get_int32_class();
    MonoArray* square = CreateManagedArray2D(int32Class, 4, 2, 3);
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(g_MonoFunctions.mono_class_get_rank(g_MonoFunctions.mono_object_get_class(&square->object)), 2);
    EXPECT_EQ(ManagedArrayLength(square), 6u);
    MonoArray* cube = CreateManagedArray3D(int32Class, 4, 2, 3, 4);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(g_MonoFunctions.mono_class_get_rank(g_MonoFunctions.mono_object_get_class(&cube->object)), 3);
    EXPECT_EQ(ManagedArrayLength(cube), 24u);
}

TEST(MonoAccessLayer, StringToUtf8TakesTheRuntimeOnlyWhereItMust)
{
    EXPECT_EQ(ConvertManagedStringToUtf8(nullptr), "");
    EXPECT_EQ(ManagedStringToUtf8(static_cast<const ManagedString*>(nullptr)), "");

    struct Case
    {
        const char* what;
        std::u16string text;
        std::string expected;
        int runtimeCalls;
    };
    std::u16string ascii256(256, u'x');
    std::u16string ascii257(257, u'x');
    std::u16string nul256 = u"a" + std::u16string(1, u'\0') + std::u16string(254, u'b');
    std::u16string nul257 = u"a" + std::u16string(1, u'\0') + std::u16string(255, u'b');
    const Case cases[] = {
        {"256 ASCII units", ascii256, std::string(256, 'x'), 0},
        {"257 ASCII units", ascii257, std::string(257, 'x'), 1},
        {"a unit of 0x80 or above", u"caf\u00e9", "caf\xc3\xa9", 1},
        {"a NUL up to 256 units", nul256, std::string("a\0", 2) + std::string(254, 'b'), 0},
        {"a NUL above 256 units", nul257, "a", 1},
    };
    for (const Case& c : cases)
    {
        MonoString* string = Utf16String(c.text);
        ASSERT_NE(string, nullptr) << c.what;
        ASSERT_EQ(ManagedStringLength(string), c.text.size()) << c.what;
        CountRuntimeConversions counter;
        // Core's entry reaches the same converter through the hook the start-up installed.
        EngineString viaCore = ManagedStringToUtf8(string);
        EngineString direct = ConvertManagedStringToUtf8(string);
        EXPECT_EQ(std::string(direct.data(), direct.size()), c.expected) << c.what;
        EXPECT_EQ(std::string(viaCore.data(), viaCore.size()), c.expected) << c.what;
        EXPECT_EQ(g_StringToUtf8Calls, 2 * c.runtimeCalls) << c.what;
    }
}

TEST(MonoAccessLayer, StringCreationGivesTheEmptyStringForEmptyAndRejectedText)
{
    MonoString* empty = g_MonoFunctions.mono_string_empty_wrapper();
    EXPECT_EQ(CreateManagedString(""), empty);
    EXPECT_EQ(CreateManagedString(EngineString()), empty);
    EXPECT_EQ(CreateManagedStringWithLength("", 5), empty);
    const uint16_t noUnits[] = {0};
    EXPECT_EQ(CreateMonoStringFromUtf16(noUnits), empty);

    MonoString* rejected = CreateManagedString("\xff\xfe broken");
    ASSERT_NE(rejected, nullptr);
    EXPECT_EQ(ManagedStringLength(rejected), 0u);
    ASSERT_NE(CreateEmptyManagedString(), nullptr);
    EXPECT_EQ(ManagedStringLength(CreateEmptyManagedString()), 0u);

    MonoString* counted = CreateManagedStringWithLength("abcdef", 3);
    EXPECT_EQ(ConvertManagedStringToUtf8(counted), "abc");
    const uint16_t units[] = {u'h', u'\u00e9', 0};
    EXPECT_EQ(ConvertManagedStringToUtf8(CreateMonoStringFromUtf16(units)), "h\xc3\xa9");
    EXPECT_EQ(ConvertManagedStringToUtf8(FormatManagedString("%d-%s", 7, "x")), "7-x");
}

TEST(MonoAccessLayer, FormattedStringsLongerThanTheBufferAreCutWholeCharacters)
{
    // 2,560 two-byte characters make 5,120 bytes: the cut at 5,119 would split the last one.
    std::string text;
    for (int i = 0; i < 2560; ++i)
        text += "\xc3\xa9";
    MonoString* result = FormatManagedString("%s", text.c_str());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(ManagedStringLength(result), 2559u);
    EXPECT_EQ(ManagedStringChars(result)[2558], u'\u00e9');
}

TEST(MonoAccessLayer, ObjectToUtf8ConvertsStringsOnly)
{
    EXPECT_EQ(ManagedObjectToUtf8(nullptr), "");
    int32_t value = 5;
    EXPECT_EQ(ManagedObjectToUtf8(BoxManagedValue(g_MonoFunctions.mono_get_int32_class(), &value)), "");
    CountRuntimeConversions counter;
    EXPECT_EQ(ManagedObjectToUtf8(reinterpret_cast<MonoObject*>(CreateManagedString("short"))), "short");
    EXPECT_EQ(g_StringToUtf8Calls, 1);
}

TEST(MonoAccessLayer, UnboxingChecksTheTypeCode)
{
    int32_t int32Value = 99;
    int64_t int64Value = 99;
    uint8_t trueValue = 1;
    MonoObject* boxedInt = BoxManagedValue(g_MonoFunctions.mono_get_int32_class(), &int32Value);
    MonoObject* boxedLong = BoxManagedValue(g_MonoFunctions.mono_get_int64_class(), &int64Value);
    MonoObject* boxedBool = BoxManagedValue(g_MonoFunctions.mono_get_boolean_class(), &trueValue);
    EXPECT_EQ(UnboxManagedInt32(nullptr), -1);
    EXPECT_EQ(UnboxManagedInt32(boxedLong), -1);
    EXPECT_EQ(UnboxManagedInt32(boxedInt), 99);
    EXPECT_FALSE(UnboxManagedBoolean(nullptr));
    EXPECT_FALSE(UnboxManagedBoolean(boxedInt));
    EXPECT_TRUE(UnboxManagedBoolean(boxedBool));
}

TEST(MonoAccessLayer, RunDefaultConstructorRunsOnlyTheParameterlessConstructor)
{
    MonoObject* sentinel = reinterpret_cast<MonoObject*>(0x1);

    MonoClass* withDefault = TestScriptClass("WithDefaultConstructor");
    ASSERT_NE(withDefault, nullptr);
    MonoObject* exception = sentinel;
    MonoObject* object = CreateManagedObjectAndConstruct(withDefault, &exception);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<char*>(object) + 8), 42);

    MonoObject* bare = CreateManagedObject(withDefault);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<char*>(bare) + 8), 0);

    MonoClass* parameterOnly = TestScriptClass("WithParameterConstructorOnly");
    ASSERT_NE(parameterOnly, nullptr);
    MonoObject* other = CreateManagedObject(parameterOnly);
    exception = sentinel;
    RunDefaultConstructor(other, &exception);
    EXPECT_EQ(exception, nullptr);
}

TEST(MonoAccessLayer, RunDefaultConstructorOffAnAttachedThreadLogsAndLeavesTheSlot)
{
    MonoObject* object = CreateManagedObject(TestScriptClass("WithDefaultConstructor"));
    ASSERT_NE(object, nullptr);
    MonoObject* sentinel = reinterpret_cast<MonoObject*>(0x1);
    MonoObject* exception = sentinel;
    CoreLogCapture log;
    std::thread([&] { RunDefaultConstructor(object, &exception); }).join();
    EXPECT_EQ(exception, sentinel);
    EXPECT_EQ(log.Count("Thread is not attached to scripting runtime"), 1u);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<char*>(object) + 8), 0);
}

TEST(MonoAccessLayer, WrapperNativePointerSitsInTheFirstField)
{
    MonoObject* wrapper = CreateManagedObject(TestScriptClass("WrapperLike"));
    ASSERT_NE(wrapper, nullptr);
    int engineObject = 0;
    SetManagedObjectNativePointer(wrapper, &engineObject);
    EXPECT_EQ(GetManagedObjectNativePointer(wrapper), &engineObject);
    MonoClassField* field = g_MonoFunctions.mono_class_get_field_from_name(
        g_MonoFunctions.mono_class_from_name(
            g_MonoFunctions.mono_class_get_image(g_MonoFunctions.mono_class_get_parent(TestScriptClass("WrapperLike"))),
            "VeltoEngine", "Object"),
        "m_CachedPtr");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(g_MonoFunctions.mono_field_get_offset(field), 8u);
}

TEST(MonoAccessLayer, CollectingFromNativeCodeReturns)
{
    int32_t generation = mono_gc_max_generation();
    EXPECT_GE(generation, 0);
    // Something for the collection to find.
    for (int i = 0; i < 1000; ++i)
        CreateManagedString("garbage");
    mono_gc_collect(generation);
    mono_gc_collect(0);
    EXPECT_GT(mono_gc_get_heap_size(), 0);
    EXPECT_TRUE(HasCurrentManagedDomain());
}

TEST(MonoAccessLayer, AnAttachedThreadAllocatesWhileTheMainThreadWaits)
{
    MonoDomain* domain = mono_domain_get();
    bool allocated = true;
    // Few enough allocations that the worker starts no collection: one started off the main thread
    // is the emulator's gap (the threads tests cover it natively).
    std::thread worker(
        [&]
        {
            MonoThread* thread = mono_thread_attach(domain);
            EXPECT_NE(thread, nullptr);
            for (int i = 0; i < 20; ++i)
                allocated = allocated && CreateManagedString("from a worker") != nullptr;
            mono_thread_detach(thread);
        });
    worker.join();
    EXPECT_TRUE(allocated);
    // The main thread goes on using the runtime.
    EXPECT_NE(TestScriptClass("Threads"), nullptr);
}

TEST(MonoAccessLayer, AnExceptionNoManagedThreadCatchesEndsOnlyItsThread)
{
    // The hook logs through LogManagedException, whose text comes from the engine assembly.
    ManagerWithScripts();
    CoreLogCapture log;
    MonoObject* exception = nullptr;
    MonoObject* joined = InvokeTestScriptMethod("Threads", "RunThrowingThread", nullptr, 0, &exception);
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(joined, nullptr);
    EXPECT_TRUE(UnboxManagedBoolean(joined));
    ASSERT_EQ(log.Count("InvalidOperationException"), 1u);
    for (const CapturedLogLine& line : log.Lines())
        if (line.text.find("InvalidOperationException") != std::string::npos)
            EXPECT_EQ(line.mode, 0x20100u);
}
