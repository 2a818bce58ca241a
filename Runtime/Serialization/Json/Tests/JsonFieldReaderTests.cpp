#include "Runtime/Serialization/Json/JsonFieldReader.h"

#include "Runtime/Serialization/TypeTrees/FieldRenameRegistry.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

namespace
{
enum class Kind
{
    Int,
    SInt16,
    SInt8,
    UInt,
    UInt16,
    UInt8,
    Float,
    Double,
    Bool,
    SInt64,
    UInt64,
    String,
};

// Reads member "v" of the text into a destination of the kind (starting at a marker value) and gives
// the result as text, so one table covers every destination type.
std::string ReadAs(Kind kind, const char* text, uint32_t metaFlags, bool& didRead)
{
    JsonFieldReader reader(text, 0, kLabelTempAlloc);
    EXPECT_EQ(reader.GetParseError(), 0) << text;
    char out[64];
    auto read = [&](auto& value)
    {
        reader.SetDidRead(false);
        reader.Transfer(value, "v", metaFlags);
        didRead = reader.GetDidRead();
    };
    switch (kind)
    {
    case Kind::Int:
    {
        int32_t v = 77;
        read(v);
        std::snprintf(out, sizeof(out), "%" PRId32, v);
        break;
    }
    case Kind::SInt16:
    {
        int16_t v = 77;
        read(v);
        std::snprintf(out, sizeof(out), "%d", int(v));
        break;
    }
    case Kind::SInt8:
    {
        int8_t v = 77;
        read(v);
        std::snprintf(out, sizeof(out), "%d", int(v));
        break;
    }
    case Kind::UInt:
    {
        uint32_t v = 77;
        read(v);
        std::snprintf(out, sizeof(out), "%" PRIu32, v);
        break;
    }
    case Kind::UInt16:
    {
        uint16_t v = 77;
        read(v);
        std::snprintf(out, sizeof(out), "%u", unsigned(v));
        break;
    }
    case Kind::UInt8:
    {
        uint8_t v = 77;
        read(v);
        std::snprintf(out, sizeof(out), "%u", unsigned(v));
        break;
    }
    case Kind::Float:
    {
        float v = 77;
        read(v);
        std::snprintf(out, sizeof(out), "%.9g", double(v));
        break;
    }
    case Kind::Double:
    {
        double v = 77;
        read(v);
        std::snprintf(out, sizeof(out), "%.17g", v);
        break;
    }
    case Kind::Bool:
    {
        bool v = false;
        read(v);
        std::snprintf(out, sizeof(out), "%s", v ? "true" : "false");
        break;
    }
    case Kind::SInt64:
    {
        int64_t v = 77;
        read(v);
        std::snprintf(out, sizeof(out), "%" PRId64, v);
        break;
    }
    case Kind::UInt64:
    {
        uint64_t v = 77;
        read(v);
        std::snprintf(out, sizeof(out), "%" PRIu64, v);
        break;
    }
    case Kind::String:
    {
        EngineString v("before");
        read(v);
        return std::string(v.c_str(), v.size());
    }
    }
    return out;
}
} // namespace

TEST(JsonFieldReader, ScalarConversions)
{
    struct Case
    {
        Kind kind;
        const char* text;
        uint32_t metaFlags;
        const char* expected;
    };
    const Case cases[] = {
        // Integers truncate toward zero; text is decimal; other kinds give 0.
        {Kind::Int, "{\"v\":3.9}", 0, "3"},
        {Kind::Int, "{\"v\":-3.9}", 0, "-3"},
        {Kind::Int, "{\"v\":\"42abc\"}", 0, "42"},
        {Kind::Int, "{\"v\":true}", 0, "0"},
        {Kind::Int, "{\"v\":null}", 0, "0"},
        {Kind::Int, "{\"v\":{}}", 0, "0"},
        {Kind::Int, "{\"v\":-2147483648}", 0, "-2147483648"},
        {Kind::Int, "{\"v\":4294967295}", 0, "-1"},
        // Outside 32 bits, and NaN: saturated (NaN 0) before the low bits are kept.
        {Kind::Int, "{\"v\":NaN}", 0, "0"},
        {Kind::Int, "{\"v\":1e20}", 0, "-1"},
        {Kind::Int, "{\"v\":-1e20}", 0, "-2147483648"},
        {Kind::Int, "{\"v\":-Infinity}", 0, "-2147483648"},
        {Kind::SInt16, "{\"v\":40000}", 0, "-25536"},
        {Kind::SInt8, "{\"v\":\"200\"}", 0, "-56"},
        {Kind::UInt, "{\"v\":-1}", 0, "4294967295"},
        {Kind::UInt, "{\"v\":\"4000000000\"}", 0, "4000000000"},
        {Kind::UInt, "{\"v\":Infinity}", 0, "4294967295"},
        {Kind::UInt16, "{\"v\":70000}", 0, "4464"},
        {Kind::UInt8, "{\"v\":257.5}", 0, "1"},
        // Booleans: numbers are true unless 0 (NaN too), text compares with "true" ignoring case.
        {Kind::Bool, "{\"v\":\"TRUE\"}", 0, "true"},
        {Kind::Bool, "{\"v\":\"yes\"}", 0, "false"},
        {Kind::Bool, "{\"v\":0.0}", 0, "false"},
        {Kind::Bool, "{\"v\":2}", 0, "true"},
        {Kind::Bool, "{\"v\":NaN}", 0, "true"},
        {Kind::Bool, "{\"v\":[]}", 0, "false"},
        // A byte takes a boolean only as a toggle, and the toggle holds for everything below it.
        {Kind::UInt8, "{\"v\":true}", kJsonMetaByteAsBool, "1"},
        {Kind::UInt8, "{\"v\":false}", kJsonMetaByteAsBool, "0"},
        {Kind::UInt8, "{\"v\":true}", 0, "0"},
        // Floats: nearest float, infinity past the float range; text in single precision.
        {Kind::Float, "{\"v\":0.1}", 0, "0.100000001"},
        {Kind::Float, "{\"v\":\"-2.5\"}", 0, "-2.5"},
        {Kind::Float, "{\"v\":1e300}", 0, "inf"},
        {Kind::Float, "{\"v\":-1e300}", 0, "-inf"},
        {Kind::Float, "{\"v\":3.4028235e38}", 0, "3.40282347e+38"},
        {Kind::Float, "{\"v\":false}", 0, "0"},
        {Kind::Double, "{\"v\":0.1}", 0, "0.10000000000000001"},
        {Kind::Double, "{\"v\":\"0.1\"}", 0, "0.10000000149011612"},
        // 64-bit integers: integers as two's complement, doubles truncated and saturated, else 0.
        {Kind::SInt64, "{\"v\":-9000000000}", 0, "-9000000000"},
        {Kind::SInt64, "{\"v\":18446744073709551615}", 0, "-1"},
        {Kind::SInt64, "{\"v\":-2.9}", 0, "-2"},
        {Kind::SInt64, "{\"v\":1e30}", 0, "9223372036854775807"},
        {Kind::SInt64, "{\"v\":-1e30}", 0, "-9223372036854775808"},
        {Kind::SInt64, "{\"v\":NaN}", 0, "0"},
        {Kind::SInt64, "{\"v\":\"12\"}", 0, "0"},
        {Kind::UInt64, "{\"v\":-1}", 0, "18446744073709551615"},
        {Kind::UInt64, "{\"v\":1e30}", 0, "18446744073709551615"},
        {Kind::UInt64, "{\"v\":-5.5}", 0, "0"},
        {Kind::UInt64, "{\"v\":true}", 0, "0"},
        // ... and as 16 hexadecimal digits of either case, least significant byte first.
        {Kind::SInt64, "{\"v\":\"ff00000000000000\"}", kJsonMetaInt64AsHex, "255"},
        {Kind::UInt64, "{\"v\":\"0100000000000080\"}", kJsonMetaInt64AsHex, "9223372036854775809"},
        {Kind::UInt64, "{\"v\":\"FFFFFFFFFFFFFFFF\"}", kJsonMetaInt64AsHex, "18446744073709551615"},
        {Kind::SInt64, "{\"v\":\"ff\"}", kJsonMetaInt64AsHex, "0"},
        {Kind::SInt64, "{\"v\":\"ff0000000000000g\"}", kJsonMetaInt64AsHex, "0"},
        {Kind::SInt64, "{\"v\":\"ff0000000000\\u00000000\"}", kJsonMetaInt64AsHex, "0"},
        {Kind::SInt64, "{\"v\":255}", kJsonMetaInt64AsHex, "0"},
        // Strings: numbers by the first representation they fit, booleans by name, the rest empty.
        {Kind::String, "{\"v\":1}", 0, "1"},
        {Kind::String, "{\"v\":3000000000}", 0, "3000000000"},
        {Kind::String, "{\"v\":-5000000000}", 0, "-5000000000"},
        {Kind::String, "{\"v\":18446744073709551615}", 0, "18446744073709551615"},
        {Kind::String, "{\"v\":2.5}", 0, "2.500000"},
        {Kind::String, "{\"v\":true}", 0, "true"},
        {Kind::String, "{\"v\":false}", 0, "false"},
        {Kind::String, "{\"v\":null}", 0, ""},
        {Kind::String, "{\"v\":{}}", 0, ""},
        {Kind::String, "{\"v\":\"a\\u0000b\"}", 0, "a"},
    };
    for (const Case& c : cases)
    {
        bool didRead = false;
        EXPECT_EQ(ReadAs(c.kind, c.text, c.metaFlags, didRead), c.expected) << c.text << " kind " << int(c.kind);
        EXPECT_TRUE(didRead) << c.text;
    }
}

TEST(JsonFieldReader, MissingMembersLeaveTheDestinationAlone)
{
    for (Kind kind : {Kind::Int, Kind::Float, Kind::String, Kind::UInt64})
    {
        bool didRead = true;
        std::string result = ReadAs(kind, "{\"other\":1}", 0, didRead);
        EXPECT_FALSE(didRead);
        EXPECT_EQ(result, kind == Kind::String ? "before" : "77");
    }

    // A named field is only looked for in an object: not in an array root nor in a failed parse.
    for (const char* text : {"[1,2]", "{", "5"})
    {
        JsonFieldReader reader(text, 0, kLabelTempAlloc);
        int32_t value = 77;
        reader.SetDidRead(true);
        reader.Transfer(value, "v");
        EXPECT_EQ(value, 77) << text;
        EXPECT_TRUE(reader.GetDidRead()) << text;
        EXPECT_EQ(reader.FindChild("v"), text[0] == '[' ? &reader.GetDocument().Root()[0] : nullptr);
    }
}

TEST(JsonFieldReader, TheFirstOfTwoSameNamedMembersWins)
{
    JsonFieldReader reader("{\"a\":1,\"ab\":2,\"a\":3}", 0, kLabelTempAlloc);
    int32_t a = 0;
    reader.Transfer(a, "a");
    EXPECT_EQ(a, 1);
    int32_t ab = 0;
    reader.Transfer(ab, "ab");
    EXPECT_EQ(ab, 2);
    ASSERT_NE(reader.FindChild("a"), nullptr);
    EXPECT_EQ(reader.FindChild("a")->GetInt(), 1);
    EXPECT_EQ(reader.FindChild("b"), nullptr);
}

class JsonFieldReaderRenames : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateFieldRenameRegistry();
        RegisterFieldRename("JsonRenameHolder", "m_Old", "m_New");
        RegisterFieldRename("JsonRenameHolder", "m_Older", "m_New");
    }
    void TearDown() override { DestroyFieldRenameRegistry(); }

    static int32_t Read(const char* text, const char* typeName, bool& didRead)
    {
        JsonFieldReader reader(text, 0, kLabelTempAlloc);
        reader.SetTypeName(typeName);
        int32_t value = -1;
        reader.Transfer(value, "m_New");
        didRead = reader.GetDidRead();
        EXPECT_EQ(reader.GetTypeName(), typeName);
        return value;
    }
};

TEST_F(JsonFieldReaderRenames, FormerNamesAreFoundWhenTheCurrentNameIsAbsent)
{
    bool didRead = false;
    EXPECT_EQ(Read("{\"m_Old\":5}", "JsonRenameHolder", didRead), 5);
    EXPECT_TRUE(didRead);
    EXPECT_EQ(Read("{\"m_Older\":4}", "JsonRenameHolder", didRead), 4);
    EXPECT_EQ(Read("{\"m_Old\":5,\"m_New\":6}", "JsonRenameHolder", didRead), 6);
    EXPECT_EQ(Read("{\"m_Older\":4,\"m_New\":6,\"m_Old\":5}", "JsonRenameHolder", didRead), 6);
    // Renames apply only under the type they were registered for.
    EXPECT_EQ(Read("{\"m_Old\":5}", nullptr, didRead), -1);
    EXPECT_FALSE(didRead);
    EXPECT_EQ(Read("{\"m_Old\":5}", "OtherType", didRead), -1);
    EXPECT_FALSE(didRead);
}

TEST(JsonFieldReader, TheArrayCursorHandsOutElementsInOrder)
{
    JsonFieldReader reader("{\"list\":[1,\"2\",3.5]}", 0, kLabelTempAlloc);
    const JsonValue* list = reader.FindChild("list");
    ASSERT_NE(list, nullptr);
    const JsonValue* root = reader.GetCurrentNode();
    reader.SetCurrentNode(list);
    int32_t values[4] = {-1, -1, -1, -1};
    bool didRead[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        reader.SetDidRead(false);
        reader.Transfer(values[i], nullptr);
        didRead[i] = reader.GetDidRead();
        // Every transfer gives the current node back.
        EXPECT_EQ(reader.GetCurrentNode(), list);
    }
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], 2);
    EXPECT_EQ(values[2], 3);
    EXPECT_EQ(values[3], -1);
    EXPECT_TRUE(didRead[2]);
    EXPECT_FALSE(didRead[3]);
    EXPECT_EQ(reader.GetArrayCursor(), 3u);
    reader.SetCurrentNode(root);
}

TEST(JsonFieldReader, VersionsComeFromSerializedVersion)
{
    struct Case
    {
        const char* text;
        int32_t version;
    };
    const Case cases[] = {{"{}", 1},
                          {"{\"serializedVersion\":\"2\"}", 2},
                          {"{\"serializedVersion\":2}", 2},
                          {"{\"serializedVersion\":\"x\"}", 0},
                          {"{\"serializedVersion\":-1}", 1},
                          {"[3]", 3},
                          {"7", 1}};
    for (const Case& c : cases)
    {
        JsonFieldReader reader(c.text, 0, kLabelTempAlloc);
        reader.PushLevel(0);
        EXPECT_EQ(reader.GetVersion(), c.version) << c.text;
        // Remembered by the level it was asked on.
        EXPECT_EQ(reader.GetVersion(), c.version) << c.text;
        reader.PopLevel();
    }

    // The declared version is only recorded.
    JsonFieldReader reader("{\"serializedVersion\":\"3\"}", 0, kLabelTempAlloc);
    reader.SetVersion(5);
    EXPECT_EQ(reader.GetDeclaredVersion(), 5);
    EXPECT_EQ(reader.GetVersion(), 3);
}

TEST(JsonFieldReader, InstanceIdReferences)
{
    JsonFieldReader empty("{}", 0, kLabelTempAlloc);
    int32_t id = 99;
    empty.SetDidRead(true);
    empty.TransferInstanceID(id);
    EXPECT_EQ(id, 0);
    EXPECT_FALSE(empty.GetDidRead());

    JsonFieldReader twelve("{\"instanceID\": 12}", 0, kLabelTempAlloc);
    twelve.TransferInstanceID(id);
    EXPECT_EQ(id, 12);
    EXPECT_TRUE(twelve.GetDidRead());
}

TEST(JsonFieldReader, LevelsCarryTheFlagsOfTheLevelsBelow)
{
    JsonFieldReader reader("{\"v\":true,\"w\":\"0200000000000000\"}", 0, kLabelTempAlloc);
    EXPECT_EQ(reader.GetLevelCount(), 1u);
    reader.PushLevel(kJsonMetaByteAsBool);
    reader.PushLevel(kJsonMetaInt64AsHex);
    EXPECT_EQ(reader.GetMetaFlags(), kJsonMetaByteAsBool | kJsonMetaInt64AsHex);
    uint8_t byte = 0;
    reader.Transfer(byte, "v");
    EXPECT_EQ(byte, 1);
    uint64_t wide = 0;
    reader.Transfer(wide, "w");
    EXPECT_EQ(wide, 2u);
    EXPECT_EQ(reader.GetLevelCount(), 3u);
    reader.PopLevel();
    reader.PopLevel();
    EXPECT_EQ(reader.GetMetaFlags(), 0u);
}

TEST(JsonFieldReader, ParseJsonObjectAcceptsOnlyObjectRoots)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"", "JSON parse error: The document is empty."},
        {"{}{}", "JSON parse error: The document root must not follow by other values."},
        {"{\"a\":}", "JSON parse error: Invalid value."},
        {"[]", "JSON must represent an object type."},
        {"1", "JSON must represent an object type."},
        {"\"s\"", "JSON must represent an object type."},
        {"true", "JSON must represent an object type."},
        {"false", "JSON must represent an object type."},
        {"null", "JSON must represent an object type."},
    };
    for (const Case& c : cases)
    {
        std::string text(c.text);
        EngineString error(kLabelTempAlloc);
        EXPECT_EQ(ParseJsonObject(text.data(), error, 0), nullptr) << c.text;
        EXPECT_STREQ(error.c_str(), c.error) << c.text;
        EXPECT_EQ(error.GetLabel(), kLabelTempAlloc);
    }

    char text[] = " {\"name\":\"abc\"} ";
    EngineString error("kept");
    JsonFieldReader* reader = ParseJsonObject(text, error, 1);
    ASSERT_NE(reader, nullptr);
    EXPECT_STREQ(error.c_str(), "kept");
    EXPECT_EQ(reader->GetFlags(), 1u | kJsonOptionScriptEntry);
    EXPECT_EQ(reader->GetMemoryLabel(), kLabelDefault);
    EXPECT_EQ(reader->GetCurrentNode(), &reader->GetDocument().Root());
    EngineString name;
    reader->Transfer(name, "name");
    EXPECT_STREQ(name.c_str(), "abc");
    DestroyJsonReader(reader);
}
