// Compact and pretty outputs of the printer must be JSON that other readers take as we mean it. This test
// prints a set of documents, checks that each output parses back to the same document, and, when
// VELTO_JSON_SAMPLE_DIR names a folder, writes each output there with a flat listing of the document's
// values in order. Tests/check_json_samples.py then reads every output with python3's json module and
// compares it with the listing (CTest runs the two as one fixture).

#include "Runtime/Serialization/Json/JsonFieldWriter.h"

#include "Tests/Support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
using Samples = std::vector<std::pair<std::string, std::unique_ptr<JsonFieldWriter>>>;

std::string Hex(const char* bytes, size_t length)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < length; ++i)
    {
        text += kDigits[uint8_t(bytes[i]) >> 4];
        text += kDigits[uint8_t(bytes[i]) & 15];
    }
    return text.empty() ? "-" : text;
}

// One line per value in document order: O/A with the count, K with the name's bytes, then N, T, F, I
// (integers), D (doubles with the digits given) or S (the string's bytes).
void Flatten(const JsonValue& value, std::string& out, int digits)
{
    char line[64];
    switch (value.GetType())
    {
    case rapidjson::kNullType:
        out += "N\n";
        break;
    case rapidjson::kFalseType:
        out += "F\n";
        break;
    case rapidjson::kTrueType:
        out += "T\n";
        break;
    case rapidjson::kStringType:
        out += "S " + Hex(value.GetString(), value.GetStringLength()) + "\n";
        break;
    case rapidjson::kNumberType:
        if (value.IsInt64())
            std::snprintf(line, sizeof(line), "I %lld\n", static_cast<long long>(value.GetInt64()));
        else if (value.IsUint64())
            std::snprintf(line, sizeof(line), "I %llu\n", static_cast<unsigned long long>(value.GetUint64()));
        else
            std::snprintf(line, sizeof(line), "D %.*g\n", digits, value.GetDouble());
        out += line;
        break;
    case rapidjson::kArrayType:
        out += "A " + std::to_string(value.Size()) + "\n";
        for (const JsonValue& element : value.GetArray())
            Flatten(element, out, digits);
        break;
    case rapidjson::kObjectType:
        out += "O " + std::to_string(value.MemberCount()) + "\n";
        for (const auto& member : value.GetObject())
        {
            out += "K " + Hex(member.name.GetString(), member.name.GetStringLength()) + "\n";
            Flatten(member.value, out, digits);
        }
        break;
    }
}

void AddSamples(Samples& samples)
{
    auto scalars = std::make_unique<JsonFieldWriter>(0);
    scalars->Transfer(int32_t(-2147483647 - 1), "int");
    scalars->Transfer(uint32_t(4294967295u), "unsigned int");
    scalars->Transfer(uint8_t(1), "toggle", kJsonMetaByteAsBool);
    scalars->Transfer(false, "bool");
    scalars->Transfer(0.1f, "float");
    scalars->Transfer(3.0f, "whole");
    scalars->Transfer(-1.25e-300, "double");
    scalars->Transfer(int64_t(-9223372036854775807 - 1), "SInt64");
    scalars->Transfer(uint64_t(18446744073709551615ull), "UInt64");
    scalars->Transfer(int64_t(255), "hex", kJsonMetaInt64AsHex);
    scalars->Transfer(EngineString("quote \" backslash \\ tab \t newline \n control \x01 \xC3\xA9 \xE2\x82\xAC"),
                      "string");
    scalars->Transfer(EngineString(""), "");
    samples.emplace_back("scalars", std::move(scalars));

    auto special = std::make_unique<JsonFieldWriter>(0);
    special->Transfer(double(NAN), "nan");
    special->Transfer(double(INFINITY), "inf");
    special->Transfer(-double(INFINITY), "-inf");
    special->Transfer(float(NAN), "float nan");
    special->Transfer(int32_t(1), "same");
    special->Transfer(int32_t(2), "same");
    samples.emplace_back("special", std::move(special));

    auto nested = std::make_unique<JsonFieldWriter>(0);
    JsonAllocator& allocator = nested->GetAllocator();
    JsonValue* root = nested->GetCurrentNode();
    JsonValue records(rapidjson::kArrayType);
    for (int i = 0; i < 3; ++i)
    {
        JsonValue record(rapidjson::kObjectType);
        nested->SetCurrentNode(&record);
        nested->SetVersion(2);
        nested->Transfer(int32_t(i), "id");
        JsonValue tags(rapidjson::kArrayType);
        for (int t = 0; t < i; ++t)
            tags.PushBack(JsonValue(t * 0.5), allocator);
        nested->AppendValue(&record, "tags", tags);
        JsonValue empty(rapidjson::kObjectType);
        nested->AppendValue(&record, "empty", empty);
        nested->AppendValue(&records, nullptr, record);
    }
    nested->AppendValue(root, "records", records);
    JsonValue emptyArray(rapidjson::kArrayType);
    nested->AppendValue(root, "none", emptyArray);
    nested->SetCurrentNode(root);
    samples.emplace_back("nested", std::move(nested));

    samples.emplace_back("empty", std::make_unique<JsonFieldWriter>(0));
}
} // namespace

TEST(JsonSamples, OutputsParseBackAndAreWrittenForPython)
{
    const char* folder = std::getenv("VELTO_JSON_SAMPLE_DIR");
    if (folder != nullptr)
        mkdir(folder, 0755);
    Samples samples;
    AddSamples(samples);
    std::string index;
    for (auto& [name, writer] : samples)
    {
        // The parser's normal-precision conversion may miss the printed double by a few units in the
        // last place; python3 reads it exactly.
        std::string listing;
        Flatten(writer->GetDocument().Root(), listing, 17);
        std::string approximate;
        Flatten(writer->GetDocument().Root(), approximate, 15);
        for (bool pretty : {false, true})
        {
            EngineString text;
            writer->OutputToString(text, pretty);
            JsonDocument back;
            ASSERT_EQ(ParseJsonDocument(back, text.c_str()), 0) << text.c_str();
            std::string backListing;
            Flatten(back.Root(), backListing, 15);
            EXPECT_EQ(backListing, approximate) << name << (pretty ? " pretty" : " compact");

            if (folder == nullptr)
                continue;
            const std::string file = name + (pretty ? ".pretty.json" : ".compact.json");
            const std::string base = std::string(folder) + "/" + file;
            ASSERT_TRUE(WriteFileBytes(base, text.c_str(), text.size()));
            ASSERT_TRUE(WriteFileBytes(base + ".expected", listing.data(), listing.size()));
            index += file + "\n";
        }
    }
    if (folder != nullptr)
    {
        ASSERT_TRUE(WriteFileBytes(std::string(folder) + "/index.txt", index.data(), index.size()));
    }
}
