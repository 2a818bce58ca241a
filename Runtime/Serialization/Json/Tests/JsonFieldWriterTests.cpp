#include "Runtime/Serialization/Json/JsonFieldWriter.h"

#include "Runtime/Serialization/Json/JsonFieldReader.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
std::string Output(const JsonFieldWriter& writer, bool pretty = false)
{
    EngineString out;
    writer.OutputToString(out, pretty);
    return std::string(out.c_str(), out.size());
}

// A composite value the way the value handlers write one: a level, a fresh object as the current node,
// the members, then the object appended to the node that was current.
void WriteVector(JsonFieldWriter& writer, const char* name, int32_t version)
{
    writer.PushLevel(0);
    JsonValue* parent = writer.GetCurrentNode();
    JsonValue object(rapidjson::kObjectType);
    writer.SetCurrentNode(&object);
    if (version != 0)
        writer.SetVersion(version);
    writer.Transfer(1.5f, "x");
    writer.Transfer(-2.0f, "y");
    writer.AppendValue(parent, name, object);
    writer.SetCurrentNode(parent);
    writer.PopLevel();
}
} // namespace

TEST(JsonFieldWriter, ScalarFormsInTransferOrder)
{
    JsonFieldWriter writer(0);
    writer.Transfer(int32_t(-3), "i");
    writer.Transfer(int16_t(-2), "s16");
    writer.Transfer(int8_t(-1), "s8");
    writer.Transfer(uint32_t(4000000000u), "u");
    writer.Transfer(uint16_t(65535), "u16");
    writer.Transfer(uint8_t(255), "u8");
    writer.Transfer(true, "b");
    writer.Transfer(0.1f, "f");
    writer.Transfer(3.0f, "f3");
    writer.Transfer(2.0, "d");
    writer.Transfer(int64_t(-9000000000), "i64");
    writer.Transfer(uint64_t(18446744073709551615ull), "u64");
    writer.Transfer(EngineString("q\"uote"), "str");
    writer.Transfer(EngineString("cut\0here", 8), "zero");
    EXPECT_EQ(Output(writer), "{\"i\":-3,\"s16\":-2,\"s8\":-1,\"u\":4000000000,\"u16\":65535,\"u8\":255,\"b\":true,"
                              "\"f\":0.10000000149011612,\"f3\":3.0,\"d\":2.0,\"i64\":-9000000000,"
                              "\"u64\":18446744073709551615,\"str\":\"q\\\"uote\",\"zero\":\"cut\"}");
    // Every transfer gives back the level stack and the current node.
    EXPECT_EQ(writer.GetLevelCount(), 1u);
    EXPECT_EQ(writer.GetCurrentNode(), &writer.GetDocument().Root());
}

TEST(JsonFieldWriter, MetaFlagsChooseTheBooleanAndHexadecimalForms)
{
    JsonFieldWriter writer(0);
    writer.Transfer(uint8_t(2), "toggle", kJsonMetaByteAsBool);
    writer.Transfer(uint8_t(0), "off", kJsonMetaByteAsBool);
    writer.Transfer(uint8_t(2), "byte");
    writer.Transfer(int64_t(255), "hex", kJsonMetaInt64AsHex);
    writer.Transfer(int64_t(255), "plain");
    writer.Transfer(uint64_t(0x8000000000000001ull), "uhex", kJsonMetaInt64AsHex);
    // A flag on an enclosing level holds for the values inside it.
    writer.PushLevel(kJsonMetaInt64AsHex);
    writer.Transfer(int64_t(-1), "inherited");
    writer.PopLevel();
    EXPECT_EQ(Output(writer), "{\"toggle\":true,\"off\":false,\"byte\":2,\"hex\":\"ff00000000000000\",\"plain\":255,"
                              "\"uhex\":\"0100000000000080\",\"inherited\":\"ffffffffffffffff\"}");
}

TEST(JsonFieldWriter, TwoTransfersOfOneNameGiveTwoMembers)
{
    JsonFieldWriter writer(0);
    writer.Transfer(int32_t(1), "a");
    writer.Transfer(int32_t(2), "a");
    EXPECT_EQ(Output(writer), "{\"a\":1,\"a\":2}");
    EXPECT_EQ(writer.GetDocument().Root().MemberCount(), 2u);
}

TEST(JsonFieldWriter, SetVersionComesFirstInItsValue)
{
    JsonFieldWriter writer(0);
    WriteVector(writer, "versioned", 2);
    WriteVector(writer, "plain", 0);
    EXPECT_EQ(Output(writer), "{\"versioned\":{\"serializedVersion\":\"2\",\"x\":1.5,\"y\":-2.0},"
                              "\"plain\":{\"x\":1.5,\"y\":-2.0}}");
    EXPECT_EQ(writer.GetLevelCount(), 1u);

    // The reader takes the version back from the text form.
    EngineString text;
    writer.OutputToString(text, false);
    JsonFieldReader reader(text.c_str(), 0, kLabelTempAlloc);
    reader.SetCurrentNode(reader.FindChild("versioned"));
    reader.PushLevel(0);
    EXPECT_EQ(reader.GetVersion(), 2);
}

TEST(JsonFieldWriter, ArraysTakeElementsAndIgnoreNames)
{
    JsonFieldWriter writer(0);
    JsonValue* root = writer.GetCurrentNode();
    JsonValue list(rapidjson::kArrayType);
    writer.SetCurrentNode(&list);
    writer.Transfer(int32_t(1), "ignored");
    writer.Transfer(EngineString("two"), nullptr);
    writer.AppendValue(root, "list", list);
    writer.SetCurrentNode(root);
    EXPECT_TRUE(list.IsNull());
    EXPECT_EQ(Output(writer), "{\"list\":[1,\"two\"]}");
}

TEST(JsonFieldWriter, AppendingToANonContainerIsDropped)
{
    JsonFieldWriter writer(0);
    writer.Transfer(int32_t(1), "kept");
    JsonValue number(5);
    writer.SetCurrentNode(&number);
    CoreLogCapture log;
    writer.Transfer(int32_t(2), "dropped");
    JsonValue value(rapidjson::kObjectType);
    writer.AppendValue(nullptr, "dropped", value);
    writer.SetCurrentNode(&writer.GetDocument().Root());
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0].text, "Unexpected node type.");
    EXPECT_NE(log.Lines()[0].mode & kLogModeError, 0u);
    EXPECT_TRUE(value.IsNull());
    EXPECT_EQ(number.GetInt(), 5);
    EXPECT_EQ(Output(writer), "{\"kept\":1}");
}

TEST(JsonFieldWriter, SetStringAndInstanceIds)
{
    JsonFieldWriter writer(0);
    JsonValue* root = writer.GetCurrentNode();
    JsonValue reference(rapidjson::kObjectType);
    writer.SetCurrentNode(&reference);
    writer.TransferInstanceID(12);
    writer.AppendValue(root, "ref", reference);
    JsonValue text;
    writer.SetCurrentNode(&text);
    writer.SetString("label");
    writer.AppendValue(root, "name", text);
    writer.SetCurrentNode(root);
    EXPECT_EQ(Output(writer), "{\"ref\":{\"instanceID\":12},\"name\":\"label\"}");

    EngineString printed;
    writer.OutputToString(printed, false);
    JsonFieldReader reader(printed.c_str(), 0, kLabelTempAlloc);
    reader.SetCurrentNode(reader.FindChild("ref"));
    int32_t id = 0;
    reader.TransferInstanceID(id);
    EXPECT_EQ(id, 12);
}

TEST(JsonFieldWriter, OutputReplacesTheTextAndKeepsItsLabel)
{
    JsonFieldWriter writer(0);
    writer.Transfer(int32_t(1), "a");
    writer.Transfer(EngineString("b"), "b");
    EngineString out(kLabelDefault);
    out = "previous text that is longer than the output";
    writer.OutputToString(out, false);
    EXPECT_STREQ(out.c_str(), "{\"a\":1,\"b\":\"b\"}");
    EXPECT_EQ(out.size(), 15u);
    EXPECT_EQ(out.GetLabel(), kLabelDefault);

    writer.OutputToString(out, true);
    EXPECT_STREQ(out.c_str(), "{\n    \"a\": 1,\n    \"b\": \"b\"\n}");
    EXPECT_EQ(out.GetLabel(), kLabelDefault);
    // The document is unchanged by printing: it prints the same again.
    EXPECT_EQ(Output(writer, true), out.c_str());

    JsonFieldWriter empty(0);
    EXPECT_EQ(Output(empty), "{}");
    EXPECT_EQ(Output(empty, true), "{}");
}

TEST(JsonFieldWriter, ScalarsRoundTripThroughTheReader)
{
    JsonFieldWriter writer(0);
    writer.Transfer(int32_t(-2147483647 - 1), "i");
    writer.Transfer(uint32_t(4294967295u), "u");
    writer.Transfer(0.1f, "f");
    writer.Transfer(-1e-300, "d");
    writer.Transfer(int64_t(-9223372036854775807 - 1), "i64");
    writer.Transfer(uint64_t(18446744073709551615ull), "u64h", kJsonMetaInt64AsHex);
    writer.Transfer(uint8_t(7), "flag", kJsonMetaByteAsBool);
    writer.Transfer(EngineString("\xC3\xA9t\xC3\xA9"), "s");
    writer.Transfer(double(NAN), "nan");
    for (bool pretty : {false, true})
    {
        EngineString text;
        writer.OutputToString(text, pretty);
        JsonFieldReader reader(text.c_str(), 0, kLabelTempAlloc);
        int32_t i = 0;
        uint32_t u = 0;
        float f = 0;
        double d = 0, nan = 0;
        int64_t i64 = 0;
        uint64_t u64 = 0;
        uint8_t flag = 0;
        EngineString s;
        reader.Transfer(i, "i");
        reader.Transfer(u, "u");
        reader.Transfer(f, "f");
        reader.Transfer(d, "d");
        reader.Transfer(i64, "i64");
        reader.Transfer(u64, "u64h", kJsonMetaInt64AsHex);
        reader.Transfer(flag, "flag", kJsonMetaByteAsBool);
        reader.Transfer(s, "s");
        reader.Transfer(nan, "nan");
        EXPECT_EQ(i, -2147483647 - 1);
        EXPECT_EQ(u, 4294967295u);
        EXPECT_EQ(f, 0.1f);
        EXPECT_EQ(d, -1e-300);
        EXPECT_EQ(i64, -9223372036854775807 - 1);
        EXPECT_EQ(u64, 18446744073709551615ull);
        EXPECT_EQ(flag, 1);
        EXPECT_STREQ(s.c_str(), "\xC3\xA9t\xC3\xA9");
        EXPECT_TRUE(std::isnan(nan));
    }
}
