// Curve, gradient and rectangle-offset fields: the native record behind the managed object travels,
// and readers keep or replace objects and arrays by the stored counts.

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Math/Color/Gradient.h"
#include "Runtime/Math/Curves/AnimationCurve.h"
#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/ManagedExceptionLogging.h"
#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"
#include "Runtime/Serialization/ScriptFields/Tests/ScriptFieldTestSupport.h"
#include "Runtime/Serialization/Streams/MemoryBlockSink.h"
#include "Runtime/Serialization/Transfer/DirectWriter.h"
#include "Runtime/Serialization/Transfer/TypeTreeBuilder.h"

using namespace scriptfieldtest;

namespace
{
using ScriptFieldWrappers = ScriptFieldTest;

template <typename Record>
Record& NativeOf(MonoObject* object)
{
    return *static_cast<Record*>(GetManagedObjectNativePointer(object));
}

MonoObject* NewEngineObject(MonoClass* klass)
{
    return CreateManagedObjectAndConstructOrLog(klass);
}

MonoClass* CurveClass()
{
    return GetCachedManagedClasses()->animationCurve;
}
MonoClass* GradientClass()
{
    return GetCachedManagedClasses()->gradient;
}

// The stream form of records written one after the other by the engine's own writer.
template <typename Record>
void PutRecord(Bytes& bytes, Record record)
{
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    MemoryBlockSink sink(&buffer);
    DirectWriter writer(0);
    writer.Init(&sink);
    writer.Transfer(record, "data");
    writer.Complete();
    bytes.insert(bytes.end(), buffer.begin(), buffer.end());
}

AnimationCurve ThreeKeyCurve()
{
    AnimationCurve curve;
    for (int i = 0; i < 3; ++i)
        curve.m_Curve.push_back(Keyframe(float(i), float(i * 10), 0.5f, -0.5f));
    curve.m_PreInfinity = kWrapRepeat;
    curve.m_PostInfinity = kWrapPingPong;
    curve.m_RotationOrder = 3;
    return curve;
}

MonoArray* ArrayOf(MonoClass* elementClass, std::initializer_list<MonoObject*> elements)
{
    MonoArray* array = CreateManagedArray(elementClass, 4, uint32_t(elements.size()));
    int32_t i = 0;
    for (MonoObject* element : elements)
        ManagedArraySetElement(array, i++, element);
    return array;
}

MonoObject* Element(MonoArray* array, int32_t index)
{
    return reinterpret_cast<MonoObject*>(ManagedArrayGetElement(array, index));
}
} // namespace

TEST_F(ScriptFieldWrappers, ACurveTravelsAsCountKeysAndModesAndANullFieldReadsIntoANewCurve)
{
    Bytes bytes;
    PutRecord(bytes, ThreeKeyCurve());
    // int32 3, 48 bytes of keys (no padding), three int32.
    ASSERT_EQ(bytes.size(), 4u + 48u + 12u);
    EXPECT_EQ(At<int32_t>(bytes, 0), 3);
    EXPECT_EQ(At<int32_t>(bytes, 52), kWrapRepeat);

    MonoObject* holder = NewCase("CurveHolder");
    ASSERT_EQ(ReferenceOf(holder, "curve"), nullptr);
    ASSERT_TRUE(ReadFields(bytes, holder));
    MonoObject* curve = ReferenceOf(holder, "curve");
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(mono_object_get_class(curve), CurveClass());
    const AnimationCurve& native = NativeOf<AnimationCurve>(curve);
    ASSERT_EQ(native.GetKeyCount(), 3);
    EXPECT_EQ(native.GetKey(2).value, 20.0f);
    EXPECT_EQ(native.GetKey(1).outSlope, -0.5f);
    EXPECT_EQ(native.m_PreInfinity, kWrapRepeat);
    EXPECT_EQ(native.m_PostInfinity, kWrapPingPong);
    EXPECT_EQ(native.m_RotationOrder, 3);
    // Written back, the same bytes.
    EXPECT_EQ(WriteFields(holder), bytes);
}

TEST_F(ScriptFieldWrappers, ANullFieldIsWrittenAsAFreshObjectsValuesAndStaysNull)
{
    MonoObject* curves = NewCase("CurveHolder");
    Bytes fresh;
    PutRecord(fresh, AnimationCurve());
    EXPECT_EQ(WriteFields(curves), fresh);
    EXPECT_EQ(ReferenceOf(curves, "curve"), nullptr);

    MonoObject* offsets = NewCase("OffsetHolder");
    const Bytes written = WriteFields(offsets);
    // Four zero sides, then an empty array.
    EXPECT_EQ(written, Bytes(20, 0));
    EXPECT_EQ(ReferenceOf(offsets, "offset"), nullptr);
}

TEST_F(ScriptFieldWrappers, AGradientFieldKeepsItsObjectAndReadsRepairedKeyCounts)
{
    struct Case
    {
        uint8_t storedColorKeys;
        uint8_t expected;
    };
    for (const Case& c : {Case{12, 8}, Case{1, 2}, Case{5, 5}})
    {
        Gradient stored;
        stored.m_NumColorKeys = c.storedColorKeys;
        stored.m_Mode = kGradientModeFixed;
        Bytes bytes;
        PutRecord(bytes, stored);
        MonoObject* holder = NewCase("GradientHolder");
        MonoObject* gradient = NewEngineObject(GradientClass());
        ReferenceOf(holder, "gradient") = gradient;
        ASSERT_TRUE(ReadFields(bytes, holder));
        EXPECT_EQ(ReferenceOf(holder, "gradient"), gradient);
        EXPECT_EQ(NativeOf<Gradient>(gradient).m_NumColorKeys, c.expected) << int(c.storedColorKeys);
        EXPECT_EQ(NativeOf<Gradient>(gradient).m_Mode, kGradientModeFixed);
    }
}

TEST_F(ScriptFieldWrappers, AnArrayOfTheStoredCountIsKeptAndAnotherCountGetsNewObjects)
{
    Bytes bytes;
    Put(bytes, int32_t(2));
    PutRecord(bytes, AnimationCurve());
    PutRecord(bytes, ThreeKeyCurve());
    // Both read into the field's own array of two.
    MonoObject* holder = NewCase("CurveAsArray");
    MonoObject* first = NewEngineObject(CurveClass());
    MonoObject* second = NewEngineObject(CurveClass());
    MonoArray* two = ArrayOf(CurveClass(), {first, second});
    ReferenceOf(holder, "curve") = reinterpret_cast<MonoObject*>(two);
    ASSERT_TRUE(ReadFields(bytes, holder));
    EXPECT_EQ(ReferenceOf(holder, "curve"), reinterpret_cast<MonoObject*>(two));
    EXPECT_EQ(Element(two, 0), first);
    EXPECT_EQ(Element(two, 1), second);
    EXPECT_EQ(NativeOf<AnimationCurve>(second).GetKeyCount(), 3);

    // An array of three is replaced by two new objects.
    MonoArray* three = ArrayOf(CurveClass(), {first, second, nullptr});
    ReferenceOf(holder, "curve") = reinterpret_cast<MonoObject*>(three);
    ASSERT_TRUE(ReadFields(bytes, holder));
    auto* replaced = reinterpret_cast<MonoArray*>(ReferenceOf(holder, "curve"));
    ASSERT_NE(replaced, three);
    ASSERT_EQ(ManagedArrayLength(replaced), 2u);
    EXPECT_NE(Element(replaced, 0), first);
    EXPECT_NE(Element(replaced, 1), second);
    EXPECT_EQ(NativeOf<AnimationCurve>(Element(replaced, 1)).GetKey(1).time, 1.0f);
}

TEST_F(ScriptFieldWrappers, AListOfGradientsFollowsTheStoredCountAndANullElementIsWrittenAsADefault)
{
    Gradient fixed;
    fixed.m_Mode = kGradientModeFixed;
    Bytes bytes;
    Put(bytes, int32_t(2));
    PutRecord(bytes, fixed);
    PutRecord(bytes, Gradient());
    MonoObject* holder = NewCase("GradientListHolder");
    ASSERT_TRUE(ReadFields(bytes, holder));
    ASSERT_NE(ReferenceOf(holder, "gradients"), nullptr);
    EXPECT_EQ(WriteFields(holder), bytes);

    // An array holding a null element writes a default record there.
    MonoObject* offsets = NewCase("OffsetHolder");
    MonoObject* offset = NewEngineObject(GetCachedManagedClasses()->rectOffset);
    NativeOf<RectOffset>(offset) = {1, 2, 3, 4};
    ReferenceOf(offsets, "offsets") =
        reinterpret_cast<MonoObject*>(ArrayOf(GetCachedManagedClasses()->rectOffset, {nullptr, offset}));
    const Bytes written = WriteFields(offsets);
    ASSERT_EQ(written.size(), 16u + 4u + 32u);
    EXPECT_EQ(At<int32_t>(written, 16), 2);
    EXPECT_EQ(At<int32_t>(written, 20), 0);
    EXPECT_EQ(At<int32_t>(written, 36), 1);
    EXPECT_EQ(At<int32_t>(written, 48), 4);
}

TEST_F(ScriptFieldWrappers, TheCurveTypeTreeIsTheCurvesOwn)
{
    TypeTree tree;
    DescribeFields(NewCase("CurveHolder"), tree);
    TypeTreeIterator field = tree.Root().FindByPath("curve");
    ASSERT_TRUE(bool(field));
    EXPECT_STREQ(field.TypeName(), "AnimationCurve");
    EXPECT_EQ(field.GetNode().version, 2);
    std::vector<std::string> children;
    for (TypeTreeIterator child = field.FirstChild(); child; child = child.NextSibling())
        children.emplace_back(child.Name());
    EXPECT_EQ(children, (std::vector<std::string>{"m_Curve", "m_PreInfinity", "m_PostInfinity", "m_RotationOrder"}));

    TypeTree expected;
    TypeTreeBuilder builder(expected, 0, nullptr, 0);
    AnimationCurve curve;
    builder.Transfer(curve, "curve");
    EXPECT_TRUE(IsEqualTypeTree(expected.Root(), field));
}

TEST_F(ScriptFieldWrappers, TheConvertingReaderReadsAStoredSingleCurveIntoAnArrayAsEmptyAndSkipsAMissingField)
{
    MonoObject* single = NewCase("CurveHolder");
    ReferenceOf(single, "curve") = NewEngineObject(CurveClass());
    NativeOf<AnimationCurve>(ReferenceOf(single, "curve")) = ThreeKeyCurve();
    TypeTree stored;
    DescribeFields(single, stored);
    const Bytes bytes = WriteFields(single);

    MonoObject* asArray = NewCase("CurveAsArray");
    ASSERT_TRUE(ConvertFields(stored, bytes, asArray));
    auto* array = reinterpret_cast<MonoArray*>(ReferenceOf(asArray, "curve"));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(ManagedArrayLength(array), 0u);

    // The same data into the single field through the converter; a holder of another field is untouched.
    MonoObject* copy = NewCase("CurveHolder");
    ASSERT_TRUE(ConvertFields(stored, bytes, copy));
    ASSERT_NE(ReferenceOf(copy, "curve"), nullptr);
    EXPECT_EQ(NativeOf<AnimationCurve>(ReferenceOf(copy, "curve")).GetKeyCount(), 3);
    MonoObject* gradients = NewCase("GradientHolder");
    ASSERT_TRUE(ConvertFields(stored, bytes, gradients));
    EXPECT_EQ(ReferenceOf(gradients, "gradient"), nullptr);
}

TEST_F(ScriptFieldWrappers, AnObjectWithoutItsNativeRecordIsLoggedAndLeftAsItWas)
{
    Bytes bytes;
    PutRecord(bytes, Gradient());
    MonoObject* holder = NewCase("GradientHolder");
    MonoObject* gradient = NewEngineObject(GradientClass());
    void* record = GetManagedObjectNativePointer(gradient);
    SetManagedObjectNativePointer(gradient, nullptr);
    ReferenceOf(holder, "gradient") = gradient;
    LogEntryRecorder recorder;
    EXPECT_TRUE(ReadFields(bytes, holder));
    EXPECT_EQ(ReferenceOf(holder, "gradient"), gradient);
    EXPECT_EQ(GetManagedObjectNativePointer(gradient), nullptr);
    ASSERT_EQ(recorder.Entries().size(), 1u);
    EXPECT_NE(recorder.Entries()[0].message.find("Gradient"), std::string::npos);
    SetManagedObjectNativePointer(gradient, record);
}

TEST_F(ScriptFieldWrappers, ACountBeyondTheBytesLeftFailsTheReaderAndLeavesTheField)
{
    for (const char* holderName : {"CurveAsArray", "OffsetHolder"})
    {
        Bytes bytes;
        if (std::string(holderName) == "OffsetHolder")
            bytes.resize(16, 0);
        Put(bytes, int32_t(1000));
        Put(bytes, int32_t(0));
        MonoObject* holder = NewCase(holderName);
        const char* field = std::string(holderName) == "OffsetHolder" ? "offsets" : "curve";
        EXPECT_FALSE(ReadFields(bytes, holder)) << holderName;
        EXPECT_EQ(ReferenceOf(holder, field), nullptr) << holderName;
    }
    // A negative count likewise.
    Bytes bytes;
    Put(bytes, int32_t(-1));
    MonoObject* holder = NewCase("CurveAsArray");
    EXPECT_FALSE(ReadFields(bytes, holder));
    EXPECT_EQ(ReferenceOf(holder, "curve"), nullptr);
}
