#include "Runtime/Serialization/ScriptFields/Tests/ScriptFieldTestSupport.h"

using namespace scriptfieldtest;

namespace
{
using ScriptFieldRuns = ScriptFieldTest;

int32_t InnerA(MonoObject* nesting)
{
    MonoObject* inner = ReferenceOf(nesting, "inner");
    return inner != nullptr ? FieldOf<int32_t>(inner, "a") : -1;
}
} // namespace

TEST_F(ScriptFieldRuns, ANullNestedObjectIsFilledBeforeItIsWrittenAndCreatedWhenRead)
{
    ScopedCache cache(CaseClass("Nesting"));
    MonoObject* source = NewCase("Nesting");
    ASSERT_EQ(ReferenceOf(source, "inner"), nullptr);
    const Bytes defaults = WriteFields(source, cache.get());
    // The writer stored a constructed instance, whose defaults it wrote: a, then deep's b and c.
    ASSERT_NE(ReferenceOf(source, "inner"), nullptr);
    EXPECT_EQ(At<int32_t>(defaults, 0), 5);
    EXPECT_EQ(At<int32_t>(defaults, 8), 7);
    ASSERT_NE(ReferenceOf(ReferenceOf(source, "inner"), "deep"), nullptr);

    FieldOf<int32_t>(ReferenceOf(source, "inner"), "a") = 11;
    FieldOf<int32_t>(ReferenceOf(ReferenceOf(source, "inner"), "deep"), "b") = 12;
    MonoObject* read = NewCase("Nesting");
    ASSERT_TRUE(ReadFields(WriteFields(source, cache.get()), read, cache.get()));
    EXPECT_EQ(InnerA(read), 11);
    EXPECT_EQ(FieldOf<int32_t>(ReferenceOf(ReferenceOf(read, "inner"), "deep"), "b"), 12);
}

TEST_F(ScriptFieldRuns, NullElementsOfAnArrayOfNestedObjectsAreReplacedByDefaultObjects)
{
    MonoObject* source = NewCase("Nesting");
    MonoArray* items = CreateManagedArray(CaseClass("Inner"), 4, 2);
    ReferenceOf(source, "innerArray") = reinterpret_cast<MonoObject*>(items);
    const Bytes bytes = WriteFields(source);
    for (int32_t i = 0; i < 2; ++i)
    {
        auto* element = reinterpret_cast<MonoObject*>(ManagedArrayGetElement(items, i));
        ASSERT_NE(element, nullptr) << i;
        EXPECT_EQ(FieldOf<int32_t>(element, "a"), 5);
    }
    FieldOf<int32_t>(reinterpret_cast<MonoObject*>(ManagedArrayGetElement(items, 1)), "a") = 21;

    MonoObject* read = NewCase("Nesting");
    ASSERT_TRUE(ReadFields(WriteFields(source), read));
    auto* readItems = reinterpret_cast<MonoArray*>(ReferenceOf(read, "innerArray"));
    ASSERT_EQ(ManagedArrayLength(readItems), 2u);
    EXPECT_EQ(FieldOf<int32_t>(reinterpret_cast<MonoObject*>(ManagedArrayGetElement(readItems, 1)), "a"), 21);
    // Every visitor, the converting reader included, reads the same values.
    TypeTree tree;
    DescribeFields(source, tree);
    MonoObject* converted = NewCase("Nesting");
    ASSERT_TRUE(ConvertFields(tree, WriteFields(source), converted));
    EXPECT_EQ(WriteFields(converted), WriteFields(read));
    EXPECT_EQ(bytes.size(), WriteFields(read).size());
}

TEST_F(ScriptFieldRuns, TheTypeTreeOfAnArrayOfNestedObjectsNamesTheElementClass)
{
    MonoObject* source = NewCase("Nesting");
    TypeTree tree;
    DescribeFields(source, tree);
    TypeTreeIterator field = tree.Root().FindByPath("inners");
    ASSERT_TRUE(bool(field));
    EXPECT_STREQ(field.TypeName(), "Inner");
    TypeTreeIterator array = field.FirstChild();
    ASSERT_TRUE(bool(array));
    EXPECT_STREQ(array.Name(), "Array");
    EXPECT_EQ(array.GetNode().isArray, 1);
    TypeTreeIterator data = array.FirstChild().NextSibling();
    ASSERT_TRUE(bool(data));
    EXPECT_STREQ(data.Name(), "data");
    EXPECT_STREQ(data.TypeName(), "Inner");
    EXPECT_STREQ(data.FirstChild().Name(), "a");
    EXPECT_STREQ(tree.Root().FindByPath("inner.deep").TypeName(), "Deep");
}
