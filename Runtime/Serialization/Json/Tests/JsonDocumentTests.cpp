#include "Runtime/Serialization/Json/JsonDocument.h"

#include "Runtime/Core/Threads/Thread.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
std::string Print(const JsonValue& value, bool pretty)
{
    JsonStringBuffer buffer;
    EXPECT_TRUE(PrintJsonValue(value, buffer, pretty));
    return std::string(buffer.GetData() != nullptr ? buffer.GetData() : "", buffer.GetSize());
}

std::string PrintText(const char* text, bool pretty)
{
    JsonDocument document;
    EXPECT_EQ(ParseJsonDocument(document, text), kJsonParseErrorNone) << text;
    return Print(document.Root(), pretty);
}
} // namespace

TEST(JsonDocument, ParseFailuresGiveRapidJsonCodesInBothModes)
{
    struct Case
    {
        const char* text;
        int32_t code;
    };
    const Case cases[] = {
        {"", kJsonParseErrorDocumentEmpty},
        {" \t\r\n", kJsonParseErrorDocumentEmpty},
        {"{}{}", kJsonParseErrorRootNotSingular},
        {"{\"a\":1,}", 4},
        {"{\"a\" 1}", 5},
        {"[1 2]", 7},
        {"\"abc", 11},
        {"// note\n{}", 3},
    };
    for (const Case& c : cases)
    {
        JsonDocument copied;
        EXPECT_EQ(ParseJsonDocument(copied, c.text), c.code) << c.text;
        EXPECT_TRUE(copied.Root().IsNull()) << c.text;

        std::string buffer(c.text);
        JsonDocument inSitu;
        EXPECT_EQ(ParseJsonDocument(inSitu, buffer.data(), true), c.code) << c.text;
        EXPECT_EQ(inSitu.GetParseError(), c.code);
        EXPECT_TRUE(inSitu.Root().IsNull());
    }

    JsonDocument document;
    ParseJsonDocument(document, "[1, x]");
    EXPECT_EQ(document.GetErrorOffset(), 4u);
    // A null text reads as an empty one.
    EXPECT_EQ(ParseJsonDocument(document, static_cast<const char*>(nullptr)), kJsonParseErrorDocumentEmpty);
}

TEST(JsonDocument, EveryKindOfRootParses)
{
    struct Case
    {
        const char* text;
        rapidjson::Type type;
    };
    const Case cases[] = {{"[]", rapidjson::kArrayType},     {" 1 ", rapidjson::kNumberType},
                          {"\"s\"", rapidjson::kStringType}, {"true", rapidjson::kTrueType},
                          {"false", rapidjson::kFalseType},  {"null", rapidjson::kNullType},
                          {"{}", rapidjson::kObjectType}};
    for (const Case& c : cases)
    {
        JsonDocument document;
        EXPECT_EQ(ParseJsonDocument(document, c.text), kJsonParseErrorNone) << c.text;
        EXPECT_EQ(document.Root().GetType(), c.type) << c.text;
    }
}

TEST(JsonDocument, NanAndInfinitiesParseAsDoubles)
{
    JsonDocument document;
    ASSERT_EQ(ParseJsonDocument(document, "{\"a\":NaN,\"b\":Inf,\"c\":Infinity,\"d\":-Infinity,\"e\":-Inf}"), 0);
    const JsonValue& root = document.Root();
    ASSERT_TRUE(root["a"].IsDouble());
    EXPECT_TRUE(std::isnan(root["a"].GetDouble()));
    EXPECT_EQ(root["b"].GetDouble(), INFINITY);
    EXPECT_EQ(root["c"].GetDouble(), INFINITY);
    EXPECT_EQ(root["d"].GetDouble(), -INFINITY);
    EXPECT_EQ(root["e"].GetDouble(), -INFINITY);
}

TEST(JsonDocument, InSituStringsLiveInTheTextCopiedOnesDoNot)
{
    char text[] = "{\"name\":\"a\\nb\"}";
    JsonDocument inSitu;
    ASSERT_EQ(ParseJsonDocument(inSitu, text, true), 0);
    const char* value = inSitu.Root()["name"].GetString();
    EXPECT_TRUE(value >= text && value < text + sizeof(text));
    EXPECT_STREQ(value, "a\nb");

    const std::string source = "{\"name\":\"a\\nb\"}";
    JsonDocument copied;
    ASSERT_EQ(ParseJsonDocument(copied, source.c_str()), 0);
    const char* copy = copied.Root()["name"].GetString();
    EXPECT_FALSE(copy >= source.data() && copy < source.data() + source.size());
    EXPECT_STREQ(copy, "a\nb");
    EXPECT_EQ(source, "{\"name\":\"a\\nb\"}");
}

TEST(JsonDocument, ErrorMessagesAreRapidJsonsTexts)
{
    const char* const expected[] = {
        "No error.",
        "The document is empty.",
        "The document root must not follow by other values.",
        "Invalid value.",
        "Missing a name for object member.",
        "Missing a colon after a name of object member.",
        "Missing a comma or '}' after an object member.",
        "Missing a comma or ']' after an array element.",
        "Incorrect hex digit after \\u escape in string.",
        "The surrogate pair in string is invalid.",
        "Invalid escape character in string.",
        "Missing a closing quotation mark in string.",
        "Invalid encoding in string.",
        "Number too big to be stored in double.",
        "Miss fraction part in number.",
        "Miss exponent in number.",
        "Terminate parsing due to Handler error.",
        "Unspecific syntax error.",
    };
    for (int32_t code = 0; code < 18; ++code)
        EXPECT_STREQ(GetJsonParseErrorMessage(code), expected[code]) << code;
    EXPECT_STREQ(GetJsonParseErrorMessage(18), "Unknown error.");
    EXPECT_STREQ(GetJsonParseErrorMessage(1000), "Unknown error.");
    EXPECT_STREQ(GetJsonParseErrorMessage(-1), "Unknown error.");
}

namespace
{
std::string Nested(uint32_t depth, char open, char close, const char* inner)
{
    std::string text;
    for (uint32_t i = 0; i < depth; ++i)
        text += open == '{' ? "{\"a\":" : "[";
    text += inner;
    text.append(depth, close);
    return text;
}
} // namespace

TEST(JsonDocument, NestingIsLimitedTo256Levels)
{
    for (char open : {'[', '{'})
    {
        char close = open == '[' ? ']' : '}';
        JsonDocument document;
        std::string deepest = Nested(kMaxJsonNestingDepth, open, close, "1");
        ASSERT_EQ(ParseJsonDocument(document, deepest.c_str()), kJsonParseErrorNone) << open;
        // Printing walks the whole depth back out.
        EXPECT_EQ(Print(document.Root(), false), deepest);

        std::string tooDeep = Nested(kMaxJsonNestingDepth + 1, open, close, "1");
        EXPECT_EQ(ParseJsonDocument(document, tooDeep.data(), true), kJsonParseErrorTermination) << open;
        EXPECT_TRUE(document.Root().IsNull());
    }
}

TEST(JsonDocument, HostileNestingFailsOnASmallStack)
{
    // 100 000 unclosed arrays would take the recursive parser far past a 1 MiB stack.
    struct Work
    {
        std::string text = std::string(100000, '[');
        int32_t copiedCode = -1;
        int32_t inSituCode = -1;
    } work;
    Thread thread;
    auto entry = [](void* data) -> void*
    {
        Work& w = *static_cast<Work*>(data);
        JsonDocument copied;
        w.copiedCode = ParseJsonDocument(copied, w.text.c_str());
        JsonDocument inSitu;
        w.inSituCode = ParseJsonDocument(inSitu, w.text.data(), true);
        return nullptr;
    };
    ASSERT_TRUE(thread.Start(entry, &work, 1024 * 1024));
    thread.Join();
    EXPECT_EQ(work.copiedCode, kJsonParseErrorTermination);
    EXPECT_EQ(work.inSituCode, kJsonParseErrorTermination);
}

TEST(JsonDocument, CompactAndPrettyPrinting)
{
    const char* text = "{ \"a\" : 1, \"b\" : [ true, null, \"x y\" ], \"c\" : { \"d\" : {} , \"e\": [] } }";
    EXPECT_EQ(PrintText(text, false), "{\"a\":1,\"b\":[true,null,\"x y\"],\"c\":{\"d\":{},\"e\":[]}}");
    EXPECT_EQ(PrintText(text, true), "{\n"
                                     "    \"a\": 1,\n"
                                     "    \"b\": [\n"
                                     "        true,\n"
                                     "        null,\n"
                                     "        \"x y\"\n"
                                     "    ],\n"
                                     "    \"c\": {\n"
                                     "        \"d\": {},\n"
                                     "        \"e\": []\n"
                                     "    }\n"
                                     "}");
    // Escapes are the writer's; the text holds no terminator.
    EXPECT_EQ(PrintText("[\"q\\\"\\\\\\n\\u0001\"]", false), "[\"q\\\"\\\\\\n\\u0001\"]");
}

TEST(JsonDocument, NumbersPrintInTheirShortestExactForm)
{
    JsonDocument document(rapidjson::kArrayType);
    JsonValue& root = document.Root();
    JsonAllocator& allocator = document.GetAllocator();
    for (double value :
         {2.0, double(0.1f), double(3.0f), 0.1, -0.5, 1e300, double(NAN), double(INFINITY), -double(INFINITY)})
        root.PushBack(JsonValue(value), allocator);
    root.PushBack(JsonValue(-7), allocator);
    root.PushBack(JsonValue(uint64_t(18446744073709551615ull)), allocator);
    const std::string printed = Print(root, false);
    EXPECT_EQ(printed, "[2.0,0.10000000149011612,3.0,0.1,-0.5,1e300,NaN,Infinity,-Infinity,-7,18446744073709551615]");

    // What was printed reads back to the same values.
    JsonDocument back;
    ASSERT_EQ(ParseJsonDocument(back, printed.c_str()), 0);
    EXPECT_EQ(back.Root()[1].GetDouble(), double(0.1f));
    EXPECT_TRUE(std::isnan(back.Root()[6].GetDouble()));
    EXPECT_EQ(back.Root()[7].GetDouble(), INFINITY);
    EXPECT_EQ(back.Root()[8].GetDouble(), -INFINITY);
    EXPECT_EQ(back.Root()[10].GetUint64(), 18446744073709551615ull);
    // Printing does not change the document.
    EXPECT_EQ(Print(root, false), printed);
    EXPECT_EQ(Print(root, true), Print(root, true));
}

TEST(JsonDocument, APrinterThatRefusesAValueGivesNoText)
{
    // Without the NaN flag RapidJSON's writer stops at NaN, leaving '[1,2.5,' behind.
    JsonDocument document(rapidjson::kArrayType);
    document.Root().PushBack(JsonValue(1), document.GetAllocator());
    document.Root().PushBack(JsonValue(2.5), document.GetAllocator());
    document.Root().PushBack(JsonValue(double(NAN)), document.GetAllocator());
    CoreLogCapture log;
    JsonStringBuffer buffer;
    EXPECT_FALSE(detail::PrintJsonValueCompact<rapidjson::kWriteNoFlags>(document.Root(), buffer));
    EXPECT_EQ(buffer.GetSize(), 0u);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].mode & kLogModeError, 0u);
    EXPECT_TRUE(log.Contains("JSON could not be printed"));
}

namespace
{
const char kReferencedText[] = "ref";
const char kCopiedName[] = "inner";

// One tree of every kind of value, sent as SAX events: scalars, strings referenced and copied, nested
// records and an array of records.
bool SendSample(JsonValueHandler& h)
{
    h.StartObject();
    h.Key("scalars", 7, false);
    h.StartArray();
    h.Null();
    h.Bool(true);
    h.Int(-3);
    h.Uint(4000000000u);
    h.Int64(-5000000000ll);
    h.Uint64(18446744073709551615ull);
    h.Double(0.1);
    h.Double(double(NAN));
    h.Double(-0.0);
    h.String(kReferencedText, 3, false);
    h.String("copied \"text\"", 13, true);
    h.EndArray(11);
    h.Key("record", 6, false);
    h.StartObject();
    h.Key(kCopiedName, 5, true);
    h.StartObject();
    h.Key("deep", 4, false);
    h.StartObject();
    h.EndObject(0);
    h.Key("empty", 5, false);
    h.StartArray();
    h.EndArray(0);
    h.EndObject(2);
    h.Key("n", 1, false);
    h.Int(1);
    h.EndObject(2);
    h.Key("records", 7, false);
    h.StartArray();
    for (int i = 0; i < 20; ++i)
    {
        h.StartObject();
        h.Key("x", 1, false);
        h.Double(0.5 * i);
        h.Key("y", 1, false);
        h.Double(-0.25 * i);
        h.Key("x", 1, false); // a repeated name stays a second member
        h.Int(i);
        h.EndObject(3);
    }
    h.EndArray(20);
    return h.EndObject(3);
}

// The same tree grown member by member and element by element.
void AddSample(JsonValue& root, JsonAllocator& a)
{
    root.SetObject();
    JsonValue scalars(rapidjson::kArrayType);
    scalars.PushBack(JsonValue(), a).PushBack(JsonValue(true), a).PushBack(JsonValue(-3), a);
    scalars.PushBack(JsonValue(4000000000u), a).PushBack(JsonValue(int64_t(-5000000000ll)), a);
    scalars.PushBack(JsonValue(uint64_t(18446744073709551615ull)), a).PushBack(JsonValue(0.1), a);
    scalars.PushBack(JsonValue(double(NAN)), a).PushBack(JsonValue(-0.0), a);
    scalars.PushBack(JsonValue(rapidjson::StringRef("ref")), a);
    scalars.PushBack(JsonValue("copied \"text\"", a), a);
    root.AddMember("scalars", scalars, a);
    JsonValue deep(rapidjson::kObjectType);
    JsonValue inner(rapidjson::kObjectType);
    inner.AddMember("deep", deep, a);
    inner.AddMember("empty", JsonValue(rapidjson::kArrayType), a);
    JsonValue record(rapidjson::kObjectType);
    record.AddMember(JsonValue("inner", a), inner, a);
    record.AddMember("n", 1, a);
    root.AddMember("record", record, a);
    JsonValue records(rapidjson::kArrayType);
    for (int i = 0; i < 20; ++i)
    {
        JsonValue element(rapidjson::kObjectType);
        element.AddMember("x", 0.5 * i, a);
        element.AddMember("y", -0.25 * i, a);
        element.AddMember("x", i, a);
        records.PushBack(element, a);
    }
    root.AddMember("records", records, a);
}
} // namespace

TEST(JsonDocument, ValuesBuiltFromEventsPrintAsValuesGrownMemberByMember)
{
    JsonDocument grown;
    AddSample(grown.Root(), grown.GetAllocator());
    JsonDocument built;
    ASSERT_TRUE(BuildJsonValue(built.Root(), 4, SendSample)); // a small hint: the stack grows
    EXPECT_EQ(Print(built.Root(), false), Print(grown.Root(), false));
    EXPECT_EQ(Print(built.Root(), true), Print(grown.Root(), true));
    EXPECT_NE(Print(built.Root(), false).find("{\"x\":9.5,\"y\":-4.75,\"x\":19}]}"), std::string::npos);
    // Arrays hold exactly their elements; a referenced text is not copied, a copied name is.
    EXPECT_EQ(built.Root()["records"].Capacity(), 20u);
    EXPECT_EQ(built.Root()["scalars"].Capacity(), 11u);
    EXPECT_EQ(built.Root()["scalars"][9].GetString(), kReferencedText);
    const JsonValue& record = built.Root()["record"];
    EXPECT_NE(record.MemberBegin()->name.GetString(), kCopiedName);
    EXPECT_STREQ(record.MemberBegin()->name.GetString(), "inner");
}

TEST(JsonDocument, AFailedBuildLeavesTheTargetAndFreesWhatWasBuilt)
{
    JsonDocument document;
    ASSERT_EQ(ParseJsonDocument(document, "{\"kept\":[1,2]}"), kJsonParseErrorNone);
    const bool built = BuildJsonValue(document.Root(), 8,
                                      [](JsonValueHandler& h)
                                      {
                                          h.StartObject();
                                          h.Key("name", 4, true);
                                          h.String("a copied string that is freed", 29, true);
                                          return false;
                                      });
    EXPECT_FALSE(built);
    EXPECT_EQ(Print(document.Root(), false), "{\"kept\":[1,2]}");
    // An empty array target takes the built array whole.
    JsonValue array(rapidjson::kArrayType);
    ASSERT_TRUE(BuildJsonValue(array, 4,
                               [](JsonValueHandler& h)
                               {
                                   h.StartArray();
                                   h.Double(2.0);
                                   return h.EndArray(1);
                               }));
    EXPECT_EQ(Print(array, false), "[2.0]");
}
