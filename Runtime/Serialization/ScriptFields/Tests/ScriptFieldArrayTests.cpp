#include "Runtime/Core/Utility/ByteOrder.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Serialization/ScriptFields/ScriptValueTypes.h"
#include "Runtime/Serialization/ScriptFields/Tests/ScriptFieldTestSupport.h"

using namespace scriptfieldtest;

namespace
{
using ScriptFieldArrays = ScriptFieldTest;

// The stream of an Arrays object whose arrays are all null: seven zero counts, then the buffer of four.
constexpr size_t kFlagsAt = 8, kColorsAt = 12, kMatricesAt = 20, kBufferAt = 28, kEmptyArraysSize = 48;

MonoArray* ArrayField(MonoObject* object, const char* name)
{
    return reinterpret_cast<MonoArray*>(ReferenceOf(object, name));
}

void MakeList(MonoObject* arrays, int32_t capacity, int32_t size)
{
    void* arguments[] = {&capacity, &size};
    MonoObject* exception = nullptr;
    InvokeManagedMethod(FindMethodInClass(CaseClass("Arrays"), "MakeList"), arrays, arguments, &exception);
    ASSERT_EQ(exception, nullptr);
}

struct ListState
{
    MonoArray* items;
    int32_t size;
};
ListState ListOf(MonoObject* arrays)
{
    MonoObject* list = ReferenceOf(arrays, "list");
    if (list == nullptr)
        return {nullptr, -1};
    const CorlibListLayout& layout = GetCorlibListLayout();
    auto* base = reinterpret_cast<char*>(list);
    return {*reinterpret_cast<MonoArray**>(base + layout.items), *reinterpret_cast<int32_t*>(base + layout.size)};
}

int32_t* Buffer(MonoObject* arrays)
{
    return &FieldOf<int32_t>(arrays, "buffered");
}

template <typename T>
MonoArray* NewArray(MonoClass* elementClass, std::initializer_list<T> values)
{
    MonoArray* array = CreateManagedArray(elementClass, int32_t(sizeof(T)), uint32_t(values.size()));
    std::memcpy(ManagedArrayFirstElementAddress(array), values.begin(), values.size() * sizeof(T));
    return array;
}

// An Arrays stream in the other byte order: every count and scalar big-endian.
Bytes BigEndianArrays(std::initializer_list<std::pair<uint32_t, Bytes>> fields)
{
    Bytes bytes;
    for (const auto& [count, elements] : fields)
    {
        Put(bytes, ReverseBytes(count));
        bytes.insert(bytes.end(), elements.begin(), elements.end());
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    return bytes;
}
} // namespace

TEST_F(ScriptFieldArrays, NullArraysAreWrittenAsZeroCountsAndReadBackAsEmptyArrays)
{
    MonoObject* arrays = NewCase("Arrays");
    const Bytes bytes = WriteFields(arrays);
    ASSERT_EQ(bytes.size(), kEmptyArraysSize);
    for (size_t at = 0; at < kBufferAt; at += 4)
        EXPECT_EQ(At<int32_t>(bytes, at), 0) << at;
    EXPECT_EQ(At<int32_t>(bytes, kBufferAt), 4);
    // Writing leaves them null.
    EXPECT_EQ(ArrayField(arrays, "ints"), nullptr);
    EXPECT_EQ(ReferenceOf(arrays, "list"), nullptr);

    MonoObject* read = NewCase("Arrays");
    ASSERT_TRUE(ReadFields(bytes, read));
    for (const char* name : {"ints", "flags", "colors", "masks", "matrices", "texts"})
    {
        ASSERT_NE(ArrayField(read, name), nullptr) << name;
        EXPECT_EQ(ManagedArrayLength(ArrayField(read, name)), 0u) << name;
    }
    EXPECT_EQ(ListOf(read).size, 0);
}

TEST_F(ScriptFieldArrays, AListOfTheStoredSizeKeepsItsBackingArrayAndAnotherGetsExactlyThatMany)
{
    const CorlibListLayout& layout = GetCorlibListLayout();
    MonoObject* probe = NewCase("Arrays");
    MakeList(probe, 1, 0);
    MonoClass* listClass = mono_object_get_class(ReferenceOf(probe, "list"));
    // The size word sits where the core library puts _size, whatever that is.
    EXPECT_EQ(layout.size, FieldOffset(listClass, "_size"));
    EXPECT_EQ(layout.items, FieldOffset(listClass, "_items"));

    MonoObject* target = NewCase("Arrays");
    MakeList(target, 8, 3);
    const ListState before = ListOf(target);
    ASSERT_EQ(ManagedArrayLength(before.items), 8u);

    MonoObject* three = NewCase("Arrays");
    MakeList(three, 3, 3);
    ASSERT_TRUE(ReadFields(WriteFields(three), target));
    EXPECT_EQ(ListOf(target).items, before.items);
    EXPECT_EQ(ListOf(target).size, 3);

    MonoObject* five = NewCase("Arrays");
    MakeList(five, 5, 5);
    ASSERT_TRUE(ReadFields(WriteFields(five), target));
    const ListState after = ListOf(target);
    ASSERT_NE(after.items, before.items);
    EXPECT_EQ(ManagedArrayLength(after.items), 5u);
    EXPECT_EQ(after.size, 5);
    const auto* values = static_cast<int32_t*>(ManagedArrayFirstElementAddress(after.items));
    EXPECT_EQ((std::vector<int32_t>(values, values + 5)), (std::vector<int32_t>{10, 11, 12, 13, 14}));

    // A null list field gets a new list with the stored count and items.
    MonoObject* fresh = NewCase("Arrays");
    ASSERT_TRUE(ReadFields(WriteFields(five), fresh));
    EXPECT_EQ(ListOf(fresh).size, 5);
    EXPECT_EQ(ManagedArrayLength(ListOf(fresh).items), 5u);
}

TEST_F(ScriptFieldArrays, ElementLayoutsOfBooleansMatricesAndStrings)
{
    const CorlibClasses& corlib = GetCorlibClasses();
    MonoObject* arrays = NewCase("Arrays");
    ReferenceOf(arrays, "flags") = reinterpret_cast<MonoObject*>(NewArray<uint8_t>(corlib.boolean, {1, 0, 1}));
    Matrix4x4f translation{};
    translation.MakeIdentity();
    translation.Get(0, 3) = 9;
    translation.Get(1, 3) = 8;
    translation.Get(2, 3) = 7;
    ReferenceOf(arrays, "matrices") = reinterpret_cast<MonoObject*>(
        NewArray<Matrix4x4f>(FindManagedClass("VeltoEngine.dll", "VeltoEngine", "Matrix4x4"), {translation}));
    MonoArray* texts = CreateManagedArray(corlib.string, 4, 3);
    ManagedArraySetElement(texts, 0, reinterpret_cast<MonoObject*>(CreateManagedString("one")));
    ManagedArraySetElement(texts, 2, reinterpret_cast<MonoObject*>(CreateManagedString("three")));
    ReferenceOf(arrays, "texts") = reinterpret_cast<MonoObject*>(texts);

    const Bytes bytes = WriteFields(arrays);
    // bool[3]: the count, three bytes and one of padding.
    EXPECT_EQ((Bytes(bytes.begin() + kFlagsAt, bytes.begin() + kFlagsAt + 8)), (Bytes{3, 0, 0, 0, 1, 0, 1, 0}));
    const size_t matrices = kMatricesAt + 4;
    EXPECT_EQ(At<int32_t>(bytes, matrices), 1);
    // Row by row: the translation is the 4th, 8th and 12th float.
    EXPECT_EQ(At<float>(bytes, matrices + 4 + 3 * 4), 9.0f);
    EXPECT_EQ(At<float>(bytes, matrices + 4 + 7 * 4), 8.0f);
    EXPECT_EQ(At<float>(bytes, matrices + 4 + 11 * 4), 7.0f);

    MonoObject* read = NewCase("Arrays");
    ASSERT_TRUE(ReadFields(bytes, read));
    EXPECT_EQ(WriteFields(read), bytes);
    MonoArray* readTexts = ArrayField(read, "texts");
    ASSERT_EQ(ManagedArrayLength(readTexts), 3u);
    std::vector<std::string> strings;
    for (int32_t i = 0; i < 3; ++i)
        strings.push_back(
            ConvertManagedStringToUtf8(reinterpret_cast<MonoString*>(ManagedArrayGetElement(readTexts, i))).c_str());
    // A null element is written as an empty string.
    EXPECT_EQ(strings, (std::vector<std::string>{"one", "", "three"}));
    EXPECT_EQ(static_cast<Matrix4x4f*>(ManagedArrayFirstElementAddress(ArrayField(read, "matrices")))->Get(0, 3), 9.0f);

    // The converting reader over the stored tree reads the same arrays.
    TypeTree tree;
    DescribeFields(arrays, tree);
    MonoObject* converted = NewCase("Arrays");
    ASSERT_TRUE(ConvertFields(tree, bytes, converted));
    EXPECT_EQ(WriteFields(converted), bytes);
}

TEST_F(ScriptFieldArrays, TheSwappingReaderKeepsColourBytesAndReversesMasks)
{
    const Bytes colour{1, 2, 3, 4};
    const Bytes buffer{0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4};
    const Bytes stored =
        BigEndianArrays({{0, {}}, {0, {}}, {0, {}}, {1, colour}, {1, colour}, {0, {}}, {0, {}}, {4, buffer}});
    MonoObject* read = NewCase("Arrays");
    ScopedCache cache(CaseClass("Arrays"));
    ASSERT_TRUE(ReadFieldsSwapped(stored, read, cache.get()));
    const auto* colours = static_cast<uint8_t*>(ManagedArrayFirstElementAddress(ArrayField(read, "colors")));
    EXPECT_EQ((Bytes(colours, colours + 4)), colour);
    ASSERT_EQ(ManagedArrayLength(ArrayField(read, "masks")), 1u);
    EXPECT_EQ(*static_cast<uint32_t*>(ManagedArrayFirstElementAddress(ArrayField(read, "masks"))), 0x01020304u);
    EXPECT_EQ((std::vector<int32_t>(Buffer(read), Buffer(read) + 4)), (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST_F(ScriptFieldArrays, AFixedBufferKeepsItsCapacity)
{
    const struct
    {
        std::vector<int32_t> stored;
        std::vector<int32_t> expected;
    } cases[] = {
        {{10, 20, 30, 40, 50, 60}, {10, 20, 30, 40}},
        {{10, 20}, {10, 20, -1, -1}},
    };
    for (const auto& entry : cases)
    {
        Bytes stored(kBufferAt, 0);
        Put(stored, uint32_t(entry.stored.size()));
        for (int32_t value : entry.stored)
            Put(stored, value);
        MonoObject* read = NewCase("Arrays");
        std::fill(Buffer(read), Buffer(read) + 4, -1);
        ASSERT_TRUE(ReadFields(stored, read));
        EXPECT_EQ((std::vector<int32_t>(Buffer(read), Buffer(read) + 4)), entry.expected);
        // Always written as its capacity.
        const Bytes written = WriteFields(read);
        ASSERT_EQ(written.size(), kEmptyArraysSize);
        EXPECT_EQ(At<int32_t>(written, kBufferAt), 4);
        EXPECT_EQ(At<int32_t>(written, kBufferAt + 4), entry.expected[0]);
    }
}

TEST_F(ScriptFieldArrays, ADamagedCountLeavesTheArrayAsItWas)
{
    MonoObject* read = NewCase("Arrays");
    MonoArray* before = NewArray<int32_t>(GetCorlibClasses().int32, {1, 2});
    ReferenceOf(read, "ints") = reinterpret_cast<MonoObject*>(before);
    for (int32_t count : {-1, 0x10000000})
    {
        Bytes stored;
        Put(stored, count);
        stored.resize(kEmptyArraysSize, 0);
        EXPECT_FALSE(ReadFields(stored, read)) << count;
        EXPECT_EQ(ArrayField(read, "ints"), before) << count;
    }
}
