// Script objects as JSON over the real runtime: the forms of the built-in values, single fields, arrays,
// lists and fixed buffers, nested classes, references, callbacks, the JsonUtility calls of scripts and
// the JSON module's registration.

#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Core/Registries/ModuleRegistrationCallbacks.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Math/Color/Gradient.h"
#include "Runtime/Math/Curves/AnimationCurve.h"
#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/ManagedMethodCall.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/Tests/Support/EngineTypesFixture.h"
#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ModuleInterfaces/IMGUIModuleInterface.h"
#include "Runtime/Serialization/ScriptFields/JsonScriptFields.h"
#include "Runtime/Serialization/ScriptFields/JsonSerializationModule.h"
#include "Runtime/Serialization/ScriptFields/ScriptFieldHandlerTable.h"
#include "Runtime/Serialization/ScriptFields/ScriptValueTypes.h"
#include "Runtime/Serialization/ScriptFields/Tests/ScriptFieldTestSupport.h"
#include "artifacts/generated/common/runtime/BindingDescriptors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>

using namespace scriptfieldtest;

namespace
{
std::string ToJson(MonoObject* object, bool pretty = false)
{
    EngineString out;
    WriteObjectToJson(object, out, pretty, 0);
    return out.c_str();
}

// The error text; empty on success.
std::string Overwrite(MonoObject* object, const std::string& json)
{
    EngineString error;
    OverwriteObjectFromJson(json.data(), uint32_t(json.size()), object, error, 0);
    return error.c_str();
}

size_t CountLogged(const LogEntryRecorder& recorder, const std::string& message)
{
    size_t count = 0;
    for (const RecordedLogEntry& entry : recorder.Entries())
        count += entry.message.find(message) != std::string::npos ? 1 : 0;
    return count;
}

std::string Text(MonoObject* text)
{
    return ConvertManagedStringToUtf8(reinterpret_cast<MonoString*>(text)).c_str();
}

template <typename T>
T* Elements(MonoObject* array)
{
    return static_cast<T*>(ManagedArrayFirstElementAddress(reinterpret_cast<MonoArray*>(array)));
}
uint32_t Length(MonoObject* array)
{
    return ManagedArrayLength(reinterpret_cast<MonoArray*>(array));
}

template <typename Record>
Record& NativeOf(MonoObject* wrapper)
{
    return *static_cast<Record*>(GetManagedObjectNativePointer(wrapper));
}

class ScriptFieldJson : public ScriptFieldTest
{
protected:
    void SetUp() override
    {
        ScriptFieldTest::SetUp();
        CreateJsonHandlerTables();
        static bool s_Registered = false;
        if (!s_Registered)
        {
            RegisterJsonUtilityBindings();
            s_Registered = true;
        }
        ClearCallLog();
    }

    // A static method of the scripts' JsonCalls.
    static ManagedMethodCall Calls(const char* method) { return ManagedMethodCall(CaseClass("JsonCalls"), method); }
    static std::string Invoke(ManagedMethodCall& call)
    {
        MonoObject* exception = nullptr;
        MonoObject* result = call.Invoke(&exception);
        EXPECT_EQ(exception, nullptr);
        return Text(result);
    }
    static std::string FromJson(const char* json, const char* which)
    {
        ManagedMethodCall call = Calls("FromJson");
        json != nullptr ? call.AddString(json) : call.AddNullObject();
        which != nullptr ? call.AddString(which) : call.AddNullObject();
        return Invoke(call);
    }
    static std::string OverwriteFromScript(const char* json, MonoObject* target)
    {
        ManagedMethodCall call = Calls("Overwrite");
        json != nullptr ? call.AddString(json) : call.AddNullObject();
        call.AddObject(target);
        return Invoke(call);
    }
    static std::string ToJsonFromScript(MonoObject* target, bool pretty)
    {
        ManagedMethodCall call = Calls("ToJson");
        call.AddObject(target);
        call.AddBoolean(pretty ? 1 : 0);
        return Invoke(call);
    }
    static MonoObject* NewFromScript(const char* method)
    {
        ManagedMethodCall call = Calls(method);
        MonoObject* exception = nullptr;
        return call.Invoke(&exception);
    }
};

// ---- Forms ---------------------------------------------------------------------------------------

TEST_F(ScriptFieldJson, VectorsRectanglesAndMatricesHaveTheirFormsAndKeepPartsTheJsonLacks)
{
    MonoObject* values = NewCase("Values");
    FieldOf<Vector3f>(values, "position") = Vector3f(1, 2, 3);
    FieldOf<Matrix4x4f>(values, "matrix") = Matrix4x4f::identity;
    const std::string text = ToJson(values);
    EXPECT_NE(text.find("\"position\":{\"x\":1.0,\"y\":2.0,\"z\":3.0}"), std::string::npos) << text;
    EXPECT_NE(text.find("\"area\":{\"serializedVersion\":\"2\",\"x\":0.0,\"y\":0.0,\"width\":0.0,\"height\":0.0}"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"matrix\":{\"e00\":1.0,\"e01\":0.0,\"e02\":0.0,\"e03\":0.0,\"e10\":0.0,\"e11\":1.0"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"box\":{\"m_Center\":{\"x\":0.0,\"y\":0.0,\"z\":0.0},\"m_Extent\":{"), std::string::npos);
    EXPECT_NE(text.find("\"property\":{\"id\":0}"), std::string::npos);
    EXPECT_NE(text.find("\"other\":{\"m_FileID\":0,\"m_PathID\":0}"), std::string::npos);

    EXPECT_EQ(Overwrite(values, R"({"position": {"x": 5}, "area": {"x": 1, "y": 2, "width": 3, "height": 4},
        "matrix": {"e01": 5, "e10": 6}, "box": {"m_Extent": {"y": 9}}, "property": {"id": 77}})"),
              "");
    const Vector3f position = FieldOf<Vector3f>(values, "position");
    EXPECT_EQ(position.x, 5.0f);
    EXPECT_EQ(position.y, 2.0f);
    EXPECT_EQ(position.z, 3.0f);
    EXPECT_EQ(FieldOf<Rectf>(values, "area").height, 4.0f);
    // With or without "serializedVersion".
    EXPECT_EQ(Overwrite(values, R"({"area": {"serializedVersion": "2", "width": 8}})"), "");
    EXPECT_EQ(FieldOf<Rectf>(values, "area").width, 8.0f);
    EXPECT_EQ(FieldOf<Rectf>(values, "area").x, 1.0f);
    const Matrix4x4f& matrix = FieldOf<Matrix4x4f>(values, "matrix");
    EXPECT_EQ(matrix.m_Data[4], 5.0f);
    EXPECT_EQ(matrix.m_Data[1], 6.0f);
    EXPECT_EQ(matrix.m_Data[0], 1.0f);
    EXPECT_EQ(FieldOf<AABB>(values, "box").m_Extent.y, 9.0f);
    EXPECT_EQ(FieldOf<ScriptPropertyName>(values, "property").id, 77);
}

TEST_F(ScriptFieldJson, LayerMasksOfVersionOneImplyTheirUpperHalfAndColour32ChannelsKeepTheLowByte)
{
    MonoObject* values = NewCase("Values");
    struct Case
    {
        const char* json;
        uint32_t bits;
    };
    for (const Case& c :
         {Case{R"({"mask": {"m_Bits": 32}})", 0xFFFF0020u},
          Case{R"({"mask": {"serializedVersion": "2", "m_Bits": 32}})", 32u},
          Case{R"({"mask": {"serializedVersion": 2, "m_Bits": 32}})", 32u}, Case{R"({"mask": {"m_Bits": 16}})", 16u}})
    {
        EXPECT_EQ(Overwrite(values, c.json), "");
        EXPECT_EQ(FieldOf<BitField>(values, "mask").m_Bits, c.bits) << c.json;
    }
    EXPECT_NE(ToJson(values).find("\"mask\":{\"serializedVersion\":\"2\",\"m_Bits\":16}"), std::string::npos);

    EXPECT_EQ(Overwrite(values, R"({"tint": {"r": 300, "g": true, "b": 7, "a": "9"}})"), "");
    const ScriptColor32 tint = FieldOf<ScriptColor32>(values, "tint");
    EXPECT_EQ(tint.r, 44);
    EXPECT_EQ(tint.g, 0);
    EXPECT_EQ(tint.b, 7);
    EXPECT_EQ(tint.a, 9);
    EXPECT_NE(ToJson(values).find("\"tint\":{\"r\":44,\"g\":0,\"b\":7,\"a\":9}"), std::string::npos);
}

TEST_F(ScriptFieldJson, GradientKeysOfVersionOneAreBytesAndEveryReadLeavesTwoKeysOfEachKind)
{
    MonoObject* holder = NewCase("GradientHolder");
    EXPECT_EQ(Overwrite(holder, R"({"gradient": {"key0": {"r": 255, "g": 0, "b": 0, "a": 255},
        "key1": {"r": 1.0}, "m_NumColorKeys": 3, "m_NumAlphaKeys": 2}})"),
              "");
    MonoObject* gradient = ReferenceOf(holder, "gradient");
    ASSERT_NE(gradient, nullptr);
    const Gradient& read = NativeOf<Gradient>(gradient);
    EXPECT_EQ(read.keys[0].r, 1.0f);
    EXPECT_EQ(read.keys[0].g, 0.0f);
    EXPECT_EQ(read.keys[0].a, 1.0f);
    EXPECT_FLOAT_EQ(read.keys[1].r, 1.0f / 255.0f);
    // An absent channel keeps the new gradient's value (white).
    EXPECT_EQ(read.keys[1].g, 1.0f);

    // One colour key written reads back as two, at the ends, with the same colour.
    Gradient& native = NativeOf<Gradient>(gradient);
    native.keys[0] = ColorRGBA(0.5f, 0.25f, 0.0f, 1.0f);
    native.m_NumColorKeys = 1;
    const std::string text = ToJson(holder);
    EXPECT_NE(
        text.find("\"gradient\":{\"serializedVersion\":\"2\",\"key0\":{\"r\":0.5,\"g\":0.25,\"b\":0.0,\"a\":1.0}"),
        std::string::npos)
        << text;
    MonoObject* copy = NewCase("GradientHolder");
    EXPECT_EQ(Overwrite(copy, text), "");
    const Gradient& back = NativeOf<Gradient>(ReferenceOf(copy, "gradient"));
    EXPECT_EQ(back.m_NumColorKeys, 2);
    EXPECT_EQ(back.colorTimes[0], 0);
    EXPECT_EQ(back.colorTimes[1], 65535);
    EXPECT_EQ(back.keys[1].r, 0.5f);
    EXPECT_EQ(back.keys[1].g, 0.25f);
}

TEST_F(ScriptFieldJson, CurvesReadTheirKeysAndANonArrayKeyListIsLoggedAndKept)
{
    MonoObject* holder = NewCase("CurveHolder");
    EXPECT_EQ(Overwrite(holder, R"({"curve": {"m_Curve": [{"time": 1, "value": 2}, {"time": 3, "outSlope": 4}],
        "m_PreInfinity": 0, "m_PostInfinity": 1}})"),
              "");
    MonoObject* curve = ReferenceOf(holder, "curve");
    ASSERT_NE(curve, nullptr);
    AnimationCurve& native = NativeOf<AnimationCurve>(curve);
    ASSERT_EQ(native.GetKeyCount(), 2);
    EXPECT_EQ(native.GetKey(0).value, 2.0f);
    EXPECT_EQ(native.GetKey(1).inSlope, 0.0f);
    EXPECT_EQ(native.GetKey(1).outSlope, 4.0f);
    EXPECT_EQ(native.m_PreInfinity, 0);
    EXPECT_EQ(native.m_RotationOrder, 4);
    const std::string text = ToJson(holder);
    EXPECT_NE(text.find("\"curve\":{\"serializedVersion\":\"2\",\"m_Curve\":[{\"serializedVersion\":\"2\",\"time\":1.0,"
                        "\"value\":2.0,\"inSlope\":0.0,\"outSlope\":0.0},"),
              std::string::npos)
        << text;

    {
        LogEntryRecorder recorder;
        EXPECT_EQ(Overwrite(holder, R"({"curve": {"m_Curve": 5}})"), "");
        EXPECT_EQ(CountLogged(recorder, "Unexpected node type."), 1u);
        // A present member replaces the whole curve: the key list is that of a new curve, which has none.
        EXPECT_EQ(NativeOf<AnimationCurve>(ReferenceOf(holder, "curve")).GetKeyCount(), 0);
    }
    EXPECT_EQ(Overwrite(holder, text), "");
    EXPECT_EQ(Overwrite(holder, R"({"curve": {"m_Curve": null}})"), "");
    EXPECT_EQ(NativeOf<AnimationCurve>(ReferenceOf(holder, "curve")).GetKeyCount(), 0);

    MonoObject* fresh = NewCase("CurveHolder");
    ReferenceOf(fresh, "curve") = nullptr;
    EXPECT_EQ(Overwrite(fresh, R"({"curve": {"m_PreInfinity": 1}})"), "");
    ASSERT_NE(ReferenceOf(fresh, "curve"), nullptr);
    const AnimationCurve& made = NativeOf<AnimationCurve>(ReferenceOf(fresh, "curve"));
    EXPECT_EQ(made.GetKeyCount(), 0);
    EXPECT_EQ(made.m_PreInfinity, 1);
    EXPECT_EQ(made.m_PostInfinity, 2);
    EXPECT_EQ(made.m_RotationOrder, 4);
}

// ---- Fields --------------------------------------------------------------------------------------

TEST_F(ScriptFieldJson, MissingMembersKeepFieldsAndNullGivesZeroOrTheEmptyString)
{
    MonoObject* fields = NewCase("JsonFields");
    EXPECT_EQ(Overwrite(fields, R"({"unknown": 3})"), "");
    EXPECT_EQ(FieldOf<int32_t>(fields, "number"), 7);
    EXPECT_EQ(Text(ReferenceOf(fields, "text")), "start");
    EXPECT_EQ(Overwrite(fields, R"({"number": null, "text": null})"), "");
    EXPECT_EQ(FieldOf<int32_t>(fields, "number"), 0);
    ASSERT_NE(ReferenceOf(fields, "text"), nullptr);
    EXPECT_EQ(Text(ReferenceOf(fields, "text")), "");
    // A null string is written as "".
    ASSERT_EQ(ReferenceOf(fields, "none"), nullptr);
    EXPECT_NE(ToJson(fields).find("\"none\":\"\""), std::string::npos);
}

TEST_F(ScriptFieldJson, BooleansAcceptJsonBooleansAndNumbersWhileBytesTakeNoBoolean)
{
    MonoObject* fields = NewCase("JsonFields");
    struct Case
    {
        const char* json;
        uint8_t flag;
        uint8_t octet;
    };
    for (const Case& c : {Case{R"({"flag": true, "octet": true})", 1, 0}, Case{R"({"flag": 1, "octet": 200})", 1, 200},
                          Case{R"({"flag": "true", "octet": "12"})", 0, 12}, Case{R"({"flag": false})", 0, 12}})
    {
        EXPECT_EQ(Overwrite(fields, c.json), "");
        EXPECT_EQ(FieldOf<uint8_t>(fields, "flag"), c.flag) << c.json;
        EXPECT_EQ(FieldOf<uint8_t>(fields, "octet"), c.octet) << c.json;
    }
    FieldOf<uint8_t>(fields, "flag") = 1;
    const std::string text = ToJson(fields);
    EXPECT_NE(text.find("\"flag\":true,\"octet\":12,"), std::string::npos) << text;
}

TEST_F(ScriptFieldJson, WritingFillsNullNestedClassesButLeavesNullWrappersNull)
{
    MonoObject* fields = NewCase("JsonFields");
    ReferenceOf(fields, "gradient") = nullptr;
    ASSERT_EQ(ReferenceOf(fields, "inner"), nullptr);
    const std::string text = ToJson(fields);
    EXPECT_NE(text.find("\"inner\":{\"a\":5,\"deep\":{\"b\":0,\"c\":7},\"label\":\"\"}"), std::string::npos) << text;
    EXPECT_NE(ReferenceOf(fields, "inner"), nullptr);
    EXPECT_NE(text.find("\"gradient\":{\"serializedVersion\":\"2\",\"key0\":{\"r\":1.0,\"g\":1.0,\"b\":1.0,\"a\":1.0}"),
              std::string::npos)
        << text;
    EXPECT_EQ(ReferenceOf(fields, "gradient"), nullptr);
    // Field order is the class's.
    EXPECT_EQ(text.rfind("{\"number\":7,\"flag\":false,\"octet\":0,\"text\":\"start\",\"none\":\"\",\"position\":", 0),
              0u)
        << text;
    EXPECT_NE(text.find("\"list\":[],\"inners\":[]}"), std::string::npos) << text;
    EXPECT_EQ(ReferenceOf(fields, "list"), nullptr);
}

TEST_F(ScriptFieldJson, ReferencesTravelAsFileAndPathIdsAndIdZeroReadsNull)
{
    MonoObject* fields = NewCase("JsonFields");
    ReferenceOf(fields, "target") = NewCase("Numbers");
    EXPECT_EQ(Overwrite(fields, R"({"target": {"m_FileID": 0}})"), "");
    EXPECT_EQ(ReferenceOf(fields, "target"), nullptr);
    EXPECT_NE(ToJson(fields).find("\"target\":{\"m_FileID\":0,\"m_PathID\":0}"), std::string::npos);
}

TEST_F(ScriptFieldJson, NestedClassesReadInPlaceAndTheirArraysTakeNullButNotOtherKinds)
{
    MonoObject* fields = NewCase("JsonFields");
    EXPECT_EQ(Overwrite(fields, R"({"inner": {"a": 9, "deep": {"c": 1}, "label": "in"},
        "inners": [{"a": 1}, 5, {"label": "z"}]})"),
              "");
    MonoObject* inner = ReferenceOf(fields, "inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(FieldOf<int32_t>(inner, "a"), 9);
    EXPECT_EQ(FieldOf<int32_t>(ReferenceOf(inner, "deep"), "c"), 1);
    MonoObject* inners = ReferenceOf(fields, "inners");
    ASSERT_NE(inners, nullptr);
    ASSERT_EQ(Length(inners), 3u);
    MonoObject* const* elements = Elements<MonoObject*>(inners);
    EXPECT_EQ(FieldOf<int32_t>(elements[0], "a"), 1);
    // A non-object element leaves a new element's values.
    EXPECT_EQ(FieldOf<int32_t>(elements[1], "a"), 5);
    EXPECT_EQ(Text(ReferenceOf(elements[2], "label")), "z");

    {
        LogEntryRecorder recorder;
        EXPECT_EQ(Overwrite(fields, R"({"inners": 5})"), "");
        EXPECT_EQ(CountLogged(recorder, "Unexpected node type."), 1u);
        EXPECT_EQ(ReferenceOf(fields, "inners"), inners);
    }
    EXPECT_EQ(Overwrite(fields, R"({"inners": null})"), "");
    ASSERT_NE(ReferenceOf(fields, "inners"), nullptr);
    EXPECT_EQ(Length(ReferenceOf(fields, "inners")), 0u);
    ReferenceOf(fields, "inners") = nullptr;
    EXPECT_EQ(Overwrite(fields, R"({"inners": null})"), "");
    ASSERT_NE(ReferenceOf(fields, "inners"), nullptr);
    EXPECT_EQ(Length(ReferenceOf(fields, "inners")), 0u);
}

// ---- Arrays --------------------------------------------------------------------------------------

TEST_F(ScriptFieldJson, ScalarAndStringElementsTakeTheFallbacksOfTheirTransfers)
{
    MonoObject* arrays = NewCase("JsonArrays");
    EXPECT_EQ(Overwrite(arrays, R"({"ints": [1, 2.7, "3x", true, null], "flags": [true, false, 1, "true"],
        "texts": [1, 2.5, true, null, {}]})"),
              "");
    MonoObject* ints = ReferenceOf(arrays, "ints");
    ASSERT_NE(ints, nullptr);
    ASSERT_EQ(Length(ints), 5u);
    EXPECT_EQ(std::vector<int32_t>(Elements<int32_t>(ints), Elements<int32_t>(ints) + 5),
              (std::vector<int32_t>{1, 2, 3, 0, 0}));
    MonoObject* flags = ReferenceOf(arrays, "flags");
    ASSERT_EQ(Length(flags), 4u);
    EXPECT_EQ(std::vector<uint8_t>(Elements<uint8_t>(flags), Elements<uint8_t>(flags) + 4),
              (std::vector<uint8_t>{1, 0, 1, 0}));
    MonoObject* texts = ReferenceOf(arrays, "texts");
    ASSERT_EQ(Length(texts), 5u);
    std::vector<std::string> read;
    for (uint32_t i = 0; i < 5; ++i)
        read.push_back(Text(Elements<MonoObject*>(texts)[i]));
    EXPECT_EQ(read, (std::vector<std::string>{"1", "2.500000", "true", "", ""}));
    const std::string text = ToJson(arrays);
    EXPECT_NE(text.find("\"ints\":[1,2,3,0,0],\"flags\":[true,false,true,false],\"texts\":[\"1\",\"2.500000\","
                        "\"true\",\"\",\"\"]"),
              std::string::npos)
        << text;
}

TEST_F(ScriptFieldJson, AnArrayOfUnchangedLengthIsKeptAndNullOrOddMembersGiveEmptyArrays)
{
    MonoObject* arrays = NewCase("JsonArrays");
    EXPECT_EQ(Overwrite(arrays, R"({"ints": [1, 2, 3]})"), "");
    MonoObject* first = ReferenceOf(arrays, "ints");
    EXPECT_EQ(Overwrite(arrays, R"({"ints": [4, 5, 6]})"), "");
    EXPECT_EQ(ReferenceOf(arrays, "ints"), first);
    EXPECT_EQ(Elements<int32_t>(first)[2], 6);
    EXPECT_EQ(Overwrite(arrays, R"({"ints": [7, 8]})"), "");
    EXPECT_NE(ReferenceOf(arrays, "ints"), first);
    EXPECT_EQ(Length(ReferenceOf(arrays, "ints")), 2u);

    // Absent: a null field stays null; [] gives an empty array.
    EXPECT_EQ(Overwrite(arrays, R"({})"), "");
    EXPECT_EQ(ReferenceOf(arrays, "texts"), nullptr);
    EXPECT_EQ(Overwrite(arrays, R"({"texts": []})"), "");
    ASSERT_NE(ReferenceOf(arrays, "texts"), nullptr);
    EXPECT_EQ(Length(ReferenceOf(arrays, "texts")), 0u);
    for (const char* odd : {R"({"ints": {}})", R"({"ints": 5})"})
    {
        EXPECT_EQ(Overwrite(arrays, R"({"ints": [1]})"), "");
        LogEntryRecorder recorder;
        EXPECT_EQ(Overwrite(arrays, odd), "");
        EXPECT_EQ(CountLogged(recorder, "Unexpected node type."), 1u) << odd;
        ASSERT_NE(ReferenceOf(arrays, "ints"), nullptr);
        EXPECT_EQ(Length(ReferenceOf(arrays, "ints")), 0u) << odd;
    }
}

TEST_F(ScriptFieldJson, FixedBuffersTakeWhatFitsAndKeepTheRest)
{
    MonoObject* arrays = NewCase("JsonArrays");
    int32_t* buffer = &FieldOf<int32_t>(arrays, "buffered");
    for (int i = 0; i < 4; ++i)
        buffer[i] = 10 + i;
    EXPECT_EQ(Overwrite(arrays, R"({"buffered": {"b": [9]}})"), "");
    EXPECT_EQ(std::vector<int32_t>(buffer, buffer + 4), (std::vector<int32_t>{9, 11, 12, 13}));
    EXPECT_EQ(Overwrite(arrays, R"({"buffered": {"b": [1, 2, 3, 4, 5, 6]}})"), "");
    EXPECT_EQ(std::vector<int32_t>(buffer, buffer + 4), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_NE(ToJson(arrays).find("\"buffered\":{\"b\":[1,2,3,4]}"), std::string::npos);
}

TEST_F(ScriptFieldJson, ArraysOfMasksAndGradientsTakeTheFirstElementsVersionAndReferencesResolve)
{
    MonoObject* arrays = NewCase("JsonArrays");
    EXPECT_EQ(Overwrite(arrays, R"({"masks": [{"serializedVersion": 1, "m_Bits": 32}, {"serializedVersion": 2,
        "m_Bits": 33}, {"m_Bits": 1}], "targets": [{"m_FileID": 0}],
        "gradients": [{"key0": {"r": 255}}, {"serializedVersion": "2", "key0": {"r": 255}}]})"),
              "");
    MonoObject* masks = ReferenceOf(arrays, "masks");
    ASSERT_EQ(Length(masks), 3u);
    EXPECT_EQ(Elements<uint32_t>(masks)[0], 0xFFFF0020u);
    EXPECT_EQ(Elements<uint32_t>(masks)[1], 0xFFFF0021u);
    EXPECT_EQ(Elements<uint32_t>(masks)[2], 1u);
    MonoObject* targets = ReferenceOf(arrays, "targets");
    ASSERT_EQ(Length(targets), 1u);
    EXPECT_EQ(Elements<MonoObject*>(targets)[0], nullptr);
    MonoObject* gradients = ReferenceOf(arrays, "gradients");
    ASSERT_EQ(Length(gradients), 2u);
    EXPECT_EQ(NativeOf<Gradient>(Elements<MonoObject*>(gradients)[0]).keys[0].r, 1.0f);
    EXPECT_EQ(NativeOf<Gradient>(Elements<MonoObject*>(gradients)[1]).keys[0].r, 1.0f);

    // A null element is written as a new gradient and stays null.
    Elements<MonoObject*>(gradients)[1] = nullptr;
    const std::string text = ToJson(arrays);
    EXPECT_NE(text.find("\"targets\":[{\"m_FileID\":0,\"m_PathID\":0}]"), std::string::npos) << text;
    EXPECT_EQ(Elements<MonoObject*>(gradients)[1], nullptr);
    MonoObject* copy = NewCase("JsonArrays");
    EXPECT_EQ(Overwrite(copy, text), "");
    ASSERT_EQ(Length(ReferenceOf(copy, "gradients")), 2u);
    EXPECT_EQ(NativeOf<Gradient>(Elements<MonoObject*>(ReferenceOf(copy, "gradients"))[1]).keys[0].r, 1.0f);
    EXPECT_EQ(NativeOf<Gradient>(Elements<MonoObject*>(ReferenceOf(copy, "gradients"))[0]).keys[0].g, 1.0f);
}

TEST_F(ScriptFieldJson, CurveArraysGetNewObjectsForNullElementsAndListsStoreTheirSize)
{
    MonoObject* arrays = NewCase("JsonArrays");
    EXPECT_EQ(Overwrite(arrays, R"({"curves": [{"m_Curve": [{"time": 1}]}, {}]})"), "");
    MonoObject* curves = ReferenceOf(arrays, "curves");
    ASSERT_EQ(Length(curves), 2u);
    Elements<MonoObject*>(curves)[1] = nullptr;
    EXPECT_EQ(Overwrite(arrays, R"({"curves": [{}, {"m_Curve": [{"time": 2}, {"time": 3}]}]})"), "");
    EXPECT_EQ(ReferenceOf(arrays, "curves"), curves);
    ASSERT_NE(Elements<MonoObject*>(curves)[1], nullptr);
    EXPECT_EQ(NativeOf<AnimationCurve>(Elements<MonoObject*>(curves)[1]).GetKeyCount(), 2);
    EXPECT_EQ(NativeOf<AnimationCurve>(Elements<MonoObject*>(curves)[0]).GetKeyCount(), 0);

    MonoObject* fields = NewCase("JsonFields");
    EXPECT_EQ(Overwrite(fields, R"({"list": [4, 5, 6]})"), "");
    MonoObject* list = ReferenceOf(fields, "list");
    ASSERT_NE(list, nullptr);
    EXPECT_NE(ToJson(fields).find("\"list\":[4,5,6]"), std::string::npos);
}

// ---- Callbacks -----------------------------------------------------------------------------------

TEST_F(ScriptFieldJson, ReadersTellOnlyAfterAndWritersOnlyBefore)
{
    MonoObject* told = NewFromScript("NewTold");
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(Overwrite(told, R"({"a": 5})"), "");
    EXPECT_EQ(CallLogText(), "after:5");
    ClearCallLog();
    EXPECT_EQ(ToJson(told), "{\"a\":5}");
    EXPECT_EQ(CallLogText(), "before:5");
}

// ---- JsonUtility ---------------------------------------------------------------------------------

TEST_F(ScriptFieldJson, ScriptsReadAndWritePlainObjectsInEitherLayout)
{
    MonoObject* plain = NewFromScript("NewPlain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(ToJsonFromScript(plain, false), "ok:{\"a\":1,\"b\":\"x\",\"c\":[],\"d\":{\"a\":5,\"deep\":{\"b\":0,"
                                              "\"c\":7},\"label\":\"\"}}");
    const std::string pretty = ToJsonFromScript(plain, true);
    EXPECT_NE(pretty.find("\n"), std::string::npos);
    EXPECT_EQ(FromJson(pretty.substr(3).c_str(), "plain"), "ok:JsonPlain" + ToJsonFromScript(plain, false).substr(3));
    EXPECT_EQ(FromJson(R"({"a": 4, "c": [1]})", "plain"),
              "ok:JsonPlain{\"a\":4,\"b\":\"x\",\"c\":[1],\"d\":{\"a\":5,\"deep\":{\"b\":0,\"c\":7},\"label\":\"\"}}");
    EXPECT_EQ(OverwriteFromScript(R"({"b": "y"})", plain), "ok");
    EXPECT_EQ(Text(ReferenceOf(plain, "b")), "y");
    ManagedMethodCall generic = Calls("Generic");
    generic.AddString(R"({"a": 12})");
    EXPECT_EQ(Invoke(generic), "12");
}

TEST_F(ScriptFieldJson, TheCallsCheckTheirArgumentsInOrderAndRaiseWithTheirMessages)
{
    MonoObject* plain = NewFromScript("NewPlain");
    EXPECT_EQ(ToJsonFromScript(nullptr, false), "ok:");
    EXPECT_EQ(FromJson("", nullptr), "null");
    EXPECT_EQ(FromJson(nullptr, "plain"), "null");
    EXPECT_EQ(OverwriteFromScript("", nullptr), "ok");
    EXPECT_EQ(FromJson("{}", nullptr), "System.ArgumentNullException: [type]");
    EXPECT_EQ(OverwriteFromScript("{}", nullptr), "System.ArgumentNullException: [objectToOverwrite]");
    EXPECT_EQ(FromJson("[1]", "plain"), "System.ArgumentException: JSON must represent an object type.");
    EXPECT_EQ(OverwriteFromScript("7", plain), "System.ArgumentException: JSON must represent an object type.");
    EXPECT_EQ(FromJson("{\"a\": ", "plain").rfind("System.ArgumentException: JSON parse error: ", 0), 0u);
    for (const char* which : {"behaviour", "abstract", "interface"})
    {
        const std::string name = std::string(which) == "behaviour"  ? "Numbers"
                                 : std::string(which) == "abstract" ? "JsonAbstract"
                                                                    : "IDisposable";
        EXPECT_EQ(FromJson("{}", which),
                  "System.ArgumentException: Cannot deserialize JSON to new instances of type '" + name + ".'");
    }
    // A failed read leaves the target untouched.
    EXPECT_EQ(OverwriteFromScript("{\"a\": 3,", plain).rfind("System.ArgumentException: JSON parse error: ", 0), 0u);
    EXPECT_EQ(FieldOf<int32_t>(plain, "a"), 1);
}

TEST_F(ScriptFieldJson, EngineObjectsAreRefusedWhileScriptsPass)
{
    // The engine types the classes resolve to.
    enginetypes::StartEngineTypes();
    ClassRegistry::RegisterType(MakeTypeRegistration(MonoBehaviour::s_Type, &enginetypes::Behaviour::s_Type,
                                                     "MonoBehaviour", MonoBehaviour::kPersistentTypeID,
                                                     DefaultObjectFactory<MonoBehaviour>, sizeof(MonoBehaviour)));
    ClassRegistry::BuildRuntimeTypeIndices();
    MonoObject* engineObject = CreateManagedObject(GetCachedManagedClasses()->object);
    ASSERT_NE(engineObject, nullptr);
    EXPECT_EQ(ToJsonFromScript(engineObject, false),
              "System.ArgumentException: JsonUtility.ToJson does not support engine types.");
    EXPECT_EQ(OverwriteFromScript("{}", engineObject),
              "System.ArgumentException: Engine types cannot be overwritten from JSON outside of the Editor.");
    MonoObject* script = NewCase("Numbers");
    EXPECT_EQ(OverwriteFromScript(R"({"i": 4})", script), "ok");
    EXPECT_EQ(FieldOf<int32_t>(script, "i"), 4);
    EXPECT_EQ(ToJsonFromScript(script, false).rfind("ok:{\"i\":4,", 0), 0u);
    // A scriptable object's script, made without its constructor.
    MonoObject* settings = CreateManagedObject(CaseClass("Settings"));
    EXPECT_EQ(ToJsonFromScript(settings, false).rfind("ok:{\"count\":0,", 0), 0u);
    enginetypes::StopEngineTypes();
}

TEST_F(ScriptFieldJson, AThrowingConstructorIsLoggedAndTheObjectStillFilledAndTheCallbacksAreTold)
{
    {
        LogEntryRecorder recorder;
        EXPECT_EQ(FromJson(R"({"a": 6})", "throwing"), "ok:JsonThrowing{\"a\":6,\"b\":3}");
        EXPECT_EQ(CountLogged(recorder, "constructor failed"), 1u);
    }
    EXPECT_EQ(FromJson(R"({"a": 2})", "told"), "ok:JsonTold{\"a\":2}");
    EXPECT_EQ(CallLogText(), "after:2,before:2");
}

TEST_F(ScriptFieldJson, ManyFailingCallsLeaveNothingBehind)
{
    MonoObject* plain = NewFromScript("NewPlain");
    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_EQ(OverwriteFromScript("{\"a\": [", plain).rfind("System.ArgumentException: JSON parse error: ", 0), 0u);
        ASSERT_EQ(FromJson("[]", "plain"), "System.ArgumentException: JSON must represent an object type.");
    }
}

// ---- Styles --------------------------------------------------------------------------------------

class TestIMGUI : public IMGUIModuleInterface
{
public:
    MonoClass* GetGUIStyleClass() override { return CaseClass("TestStyle"); }
};

TEST_F(ScriptFieldJson, StylesAreReadWholeAndEveryReadStyleIsNotifiedOnce)
{
    TestIMGUI imgui;
    SetModuleInterface(&imgui);
    DestroyScriptFieldHandlerTables();
    CreateScriptFieldHandlerTables();
    CreateJsonHandlerTables();
    ASSERT_EQ(GetScriptFieldHandlerTable(kScriptVisitorJsonReader)->entries.size(), kBuiltinScriptFieldRowCount + 1);
    MonoObject* holder = NewCase("StyleHolder");
    EXPECT_EQ(Overwrite(holder, R"({"style": {"m_Name": "box", "m_Normal": {"m_Background": {"instanceID": 4},
        "m_TextColor": {"r": 0.5}}, "m_Margin": {"m_Top": 3}, "m_FontSize": 12, "m_WordWrap": true,
        "m_ContentOffset": {"y": 2}}, "styles": [{}, {"m_Name": "two"}]})"),
              "");
    MonoObject* style = ReferenceOf(holder, "style");
    ASSERT_NE(style, nullptr);
    const GUIStyle& native = NativeOf<GUIStyle>(style);
    EXPECT_STREQ(native.m_Name.c_str(), "box");
    EXPECT_EQ(native.m_Normal.m_Background, 4);
    EXPECT_EQ(native.m_Normal.m_TextColor.r, 0.5f);
    EXPECT_EQ(native.m_Margin.m_Top, 3);
    EXPECT_EQ(native.m_FontSize, 12);
    EXPECT_TRUE(native.m_WordWrap);
    EXPECT_EQ(native.m_ContentOffset.y, 2.0f);
    EXPECT_EQ(CallLogText(), "style:0,style:0,style:0");
    MonoObject* styles = ReferenceOf(holder, "styles");
    ASSERT_EQ(Length(styles), 2u);
    EXPECT_STREQ(NativeOf<GUIStyle>(Elements<MonoObject*>(styles)[1]).m_Name.c_str(), "two");
    const std::string text = ToJson(holder);
    EXPECT_NE(text.find("\"style\":{\"m_Name\":\"box\",\"m_Normal\":{\"m_Background\":{\"instanceID\":4},"
                        "\"m_TextColor\":{\"r\":0.5,"),
              std::string::npos)
        << text;
    SetModuleInterface(static_cast<IMGUIModuleInterface*>(nullptr));
}

// ---- The module ----------------------------------------------------------------------------------

TEST_F(ScriptFieldJson, TheModuleFillsItsRowAndItsRegistrarHandsTheThreeCallsOver)
{
    ASSERT_TRUE(GetStaticModuleTable().IsInstalled(kJsonSerializationModuleRow));
    EXPECT_STREQ(StaticModuleTable::GetModuleName(kJsonSerializationModuleRow), "JSONSerialize");
    ModuleRegistrationCallbacks record;
    GetStaticModuleTable().RegisterAll(record);
    EXPECT_GE(record.registerInternalCalls.GetCount(), 1u);
    EXPECT_GE(record.initialize.GetCount(), 1u);
    EXPECT_GE(record.cleanup.GetCount(), 1u);
    // The calls the scripts above reached are the ones the list names, in its order.
    EXPECT_STREQ(kModuleBindingFamilies[0].registrar, "RegisterJsonUtilityBindings");
    ASSERT_EQ(kModuleBindingFamilies[0].count, 3u);
    EXPECT_STREQ(kModuleBindingFamilies[0].rows[0].registeredName, "VeltoEngine.JsonUtility::ToJson");
    EXPECT_STREQ(kModuleBindingFamilies[0].rows[1].registeredName, "VeltoEngine.JsonUtility::FromJson");
    EXPECT_STREQ(kModuleBindingFamilies[0].rows[2].registeredName, "VeltoEngine.JsonUtility::FromJsonOverwrite");
}

TEST_F(ScriptFieldJson, TablesAreMadeAfterEveryLoadAndClassesPreparedLaterGetJsonLists)
{
    DestroyScriptFieldHandlerTables();
    CreateScriptFieldHandlerTables();
    InitializeJsonSerialization();
    GetEngineCallbacks().scriptAssembliesLoaded.Invoke();
    ScriptFieldHandlerTable* reader = GetScriptFieldHandlerTable(kScriptVisitorJsonReader);
    ScriptFieldHandlerTable* writer = GetScriptFieldHandlerTable(kScriptVisitorJsonWriter);
    ASSERT_NE(reader, nullptr);
    ASSERT_NE(writer, nullptr);
    ASSERT_EQ(reader->entries.size(), kBuiltinScriptFieldRowCount);
    EXPECT_EQ(reader->entries[0].managedClass, GetMonoManager()->GetCorlibClasses().int32);
    EXPECT_EQ(reader->entries[1].metaFlags, 0x100u);
    EXPECT_EQ(reader->entries[1].fieldHandler, reader->entries[9].fieldHandler);
    EXPECT_EQ(reader->entries[12].arrayHandler, reader->entries[23].arrayHandler);
    EXPECT_NE(reader->entries[0].fieldHandler, writer->entries[0].fieldHandler);
    EXPECT_EQ(reader->objectEntry.managedClass, GetCachedManagedClasses()->object);
    {
        ScopedCache cache(CaseClass("Numbers"));
        const ScriptFieldCommandArray* readList = GetScriptFieldCommands(cache.get(), {kScriptVisitorJsonReader, 0});
        const ScriptFieldCommandArray* writeList = GetScriptFieldCommands(cache.get(), {kScriptVisitorJsonWriter, 0});
        ASSERT_NE(readList, nullptr);
        ASSERT_NE(writeList, nullptr);
        EXPECT_EQ(CommandNames(*readList), CommandNames(*writeList));
        // The cached lists give the same output as a list built for the call.
        MonoObject* numbers = NewCase("Numbers");
        FieldOf<int32_t>(numbers, "i") = 3;
        JsonFieldWriter cached(0);
        TransferScriptObject(cached, numbers, CaseClass("Numbers"), cache.get());
        EngineString viaCache;
        cached.OutputToString(viaCache, false);
        EXPECT_EQ(viaCache.c_str(), ToJson(numbers));
    }

    // The next load replaces both tables.
    DestroyScriptFieldHandlerTables();
    CreateScriptFieldHandlerTables();
    EXPECT_EQ(GetScriptFieldHandlerTable(kScriptVisitorJsonReader), nullptr);
    GetEngineCallbacks().scriptAssembliesLoaded.Invoke();
    EXPECT_NE(GetScriptFieldHandlerTable(kScriptVisitorJsonReader), nullptr);
    EXPECT_NE(GetScriptFieldHandlerTable(kScriptVisitorJsonWriter), nullptr);

    CleanupJsonSerialization();
    DestroyScriptFieldHandlerTables();
    CreateScriptFieldHandlerTables();
    GetEngineCallbacks().scriptAssembliesLoaded.Invoke();
    EXPECT_EQ(GetScriptFieldHandlerTable(kScriptVisitorJsonReader), nullptr);
}

void CountNothing(const void*) {}

TEST_F(ScriptFieldJson, AFullCallbackListLeavesTheJsonKindsWithoutTablesOrLists)
{
    CallbackList<>& loaded = GetEngineCallbacks().scriptAssembliesLoaded;
    const uint32_t before = loaded.GetCount();
    // Different user data makes each entry its own.
    static char tokens[kMaxCallback];
    uint32_t added = 0;
    while (loaded.GetCount() < kMaxCallback)
        loaded.Register(&CountNothing, &tokens[added++]);
    {
        LogEntryRecorder recorder;
        InitializeJsonSerialization();
        EXPECT_EQ(CountLogged(recorder, "Callback registration failed. Increase kMaxCallback."), 1u);
    }
    DestroyScriptFieldHandlerTables();
    CreateScriptFieldHandlerTables();
    loaded.Invoke();
    EXPECT_EQ(GetScriptFieldHandlerTable(kScriptVisitorJsonReader), nullptr);
    {
        LogEntryRecorder recorder;
        ScopedCache cache(CaseClass("Numbers"));
        EXPECT_NE(GetScriptFieldCommands(cache.get(), {kScriptVisitorDirectReader, 0}), nullptr);
        EXPECT_EQ(GetScriptFieldCommands(cache.get(), {kScriptVisitorJsonReader, 0}), nullptr);
        EXPECT_EQ(GetScriptFieldCommands(cache.get(), {kScriptVisitorJsonWriter, 0}), nullptr);
        EXPECT_EQ(CountLogged(recorder, "No script field handlers for visitor"), 0u);
    }
    CleanupJsonSerialization();
    for (uint32_t i = 0; i < added; ++i)
        loaded.Unregister(&CountNothing, &tokens[i]);
    EXPECT_EQ(loaded.GetCount(), before);
}

TEST_F(ScriptFieldJson, Python3ReadsTheWrittenTexts)
{
    std::vector<std::string> texts;
    for (const char* name : {"Values", "JsonFields", "JsonArrays", "GradientHolder", "CurveHolder", "Nesting"})
    {
        MonoObject* object = NewCase(name);
        texts.push_back(ToJson(object));
        texts.push_back(ToJson(object, true));
    }
    MonoObject* arrays = NewCase("JsonArrays");
    EXPECT_EQ(Overwrite(arrays, R"({"ints": [1, -2], "texts": ["a\"b", "\u00e9\n"], "masks": [{}],
        "curves": [{"m_Curve": [{"time": 1e30}]}], "gradients": [{}]})"),
              "");
    texts.push_back(ToJson(arrays));
    MonoObject* values = NewCase("Values");
    FieldOf<float>(values, "position") = std::numeric_limits<float>::max();
    texts.push_back(ToJson(values));
    const std::string path = testing::TempDir() + "script_field_json_texts.txt";
    {
        std::ofstream out(path, std::ios::binary);
        // One document a line: the indented ones have their line breaks turned into spaces.
        for (std::string text : texts)
        {
            for (char& c : text)
                c = c == '\n' ? ' ' : c;
            out << text << '\n';
        }
    }
    const std::string command =
        "python3 -c \"import json,sys; [json.loads(l) for l in open(sys.argv[1], encoding='utf-8')]\" '" + path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::remove(path.c_str());
}
} // namespace

TEST_F(ScriptFieldJson, Vector3ArrayElementsPrintAsASingleVector3FieldDoes)
{
    const Vector3f points[] = {{1.0f, 2.5f, -0.0f}, {0.1f, 1e30f, -3.75e-20f}, {0.0f, -1.0f, 123456.789f}};
    MonoObject* bulk = NewCase("Bulk");
    ASSERT_EQ(Overwrite(bulk, R"({"points": [{}, {}, {}]})"), "");
    MonoObject* array = ReferenceOf(bulk, "points");
    ASSERT_EQ(Length(array), 3u);
    std::memcpy(Elements<Vector3f>(array), points, sizeof(points));

    // Each element as the plain path writes a Vector3 field.
    MonoObject* values = NewCase("Values");
    std::string expected = "\"points\":[";
    for (const Vector3f& point : points)
    {
        FieldOf<Vector3f>(values, "position") = point;
        const std::string text = ToJson(values);
        const size_t start = text.find("\"position\":") + std::strlen("\"position\":");
        const size_t end = text.find('}', start) + 1;
        expected += text.substr(start, end - start) + (&point != &points[2] ? "," : "]");
    }
    const std::string compact = ToJson(bulk);
    EXPECT_NE(compact.find(expected), std::string::npos) << compact << "\n" << expected;
    EXPECT_NE(compact.find("{\"x\":1.0,\"y\":2.5,\"z\":-0.0}"), std::string::npos) << compact;
    const std::string pretty = ToJson(bulk, true);
    EXPECT_NE(pretty.find("\"points\": [\n        {\n            \"x\": 1.0,\n            \"y\": 2.5,\n"),
              std::string::npos)
        << pretty;

    // And the text reads back to the same bits.
    MonoObject* copy = NewCase("Bulk");
    ASSERT_EQ(Overwrite(copy, compact), "");
    ASSERT_EQ(Length(ReferenceOf(copy, "points")), 3u);
    EXPECT_EQ(std::memcmp(Elements<Vector3f>(ReferenceOf(copy, "points")), points, sizeof(points)), 0);
    // An empty array prints as one.
    ASSERT_EQ(Overwrite(bulk, R"({"points": []})"), "");
    EXPECT_NE(ToJson(bulk).find("\"points\":[]"), std::string::npos);
}
