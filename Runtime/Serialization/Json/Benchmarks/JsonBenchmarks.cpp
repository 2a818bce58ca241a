// The JSON reader and writer beside RapidJSON used directly, with its own pool allocator over the C
// library's malloc (not the engine's):
//   Parse/*    ParseJsonObject of a 1 MB document of small records beside Document::ParseInsitu
//              (targets: at most 1.5 times the reference);
//   Lookup/*   20 member lookups per record beside FindMember (at most 1.2 times), and the same as
//              "int" transfers for information;
//   Write/*    JsonFieldWriter building and printing 20 mixed members for each of 10 000 records beside
//              Writer<StringBuffer> writing the same members (at most 2 times): as one document of
//              10 000 records (OneDocument: about 8 MB of nodes, far past the main thread's 1 MiB
//              temporary stack), and as 10 000 documents of one record each (PerRecord, the way
//              analytics events and script objects are written).
// Each in-situ parse works on a fresh copy of the text, taken the same way on both sides.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Serialization/Json/JsonFieldReader.h"
#include "Runtime/Serialization/Json/JsonFieldWriter.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int kMembersPerRecord = 20;
const char* const kMemberNames[kMembersPerRecord] = {
    "m_Identifier", "m_Name",    "m_Position", "m_Speed",   "m_Enabled", "m_Count",    "m_Layer",
    "m_Tag",        "m_Weight",  "m_Height",   "m_Visible", "m_Score",   "m_Owner",    "m_Flags",
    "m_Seed",       "m_Comment", "m_Ratio",    "m_Level",   "m_Group",   "m_Timestamp"};

// About 1 MB of records whose members mix integers, doubles, booleans and strings.
const std::string& Document1MB()
{
    static const std::string text = []
    {
        std::string out = "{\"records\":[";
        for (int i = 0; out.size() < 1000000; ++i)
        {
            if (i != 0)
                out += ',';
            out += '{';
            for (int m = 0; m < kMembersPerRecord; ++m)
            {
                if (m != 0)
                    out += ',';
                out += '"';
                out += kMemberNames[m];
                out += "\":";
                switch (m % 4)
                {
                case 0:
                    out += std::to_string(i * 7 + m);
                    break;
                case 1:
                    out += "\"text " + std::to_string(i) + "\"";
                    break;
                case 2:
                    out += std::to_string(i) + ".25";
                    break;
                default:
                    out += (i + m) % 2 ? "true" : "false";
                    break;
                }
            }
            out += '}';
        }
        return out + "]}";
    }();
    return text;
}

// RapidJSON's default chunk size of the pool, 64 KiB.
constexpr size_t kPoolChunkBytes = 64 * 1024;

using ReferenceDocument =
    rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>,
                               rapidjson::CrtAllocator>;

void Parse_ParseJsonObject(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    const std::string& text = Document1MB();
    std::vector<char> buffer(text.size() + 1);
    EngineString error;
    for (auto _ : state)
    {
        std::memcpy(buffer.data(), text.c_str(), buffer.size());
        JsonFieldReader* reader = ParseJsonObject(buffer.data(), error, 0);
        benchmark::DoNotOptimize(reader);
        DestroyJsonReader(reader);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(Parse_ParseJsonObject)->Unit(benchmark::kMillisecond);

void Parse_RapidJsonParseInsitu(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    const std::string& text = Document1MB();
    std::vector<char> buffer(text.size() + 1);
    rapidjson::CrtAllocator base;
    for (auto _ : state)
    {
        std::memcpy(buffer.data(), text.c_str(), buffer.size());
        rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator> pool(kPoolChunkBytes, &base);
        ReferenceDocument document(&pool, 1024, &base);
        document.ParseInsitu(buffer.data());
        benchmark::DoNotOptimize(document.IsObject());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(Parse_RapidJsonParseInsitu)->Unit(benchmark::kMillisecond);

// Member names in an order unlike the stored one, so every lookup scans.
const char* LookupName(int i)
{
    return kMemberNames[(i * 7) % kMembersPerRecord];
}

void Lookup_GetMember(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    const std::string& text = Document1MB();
    JsonFieldReader reader(text.c_str(), 0, kLabelTempAlloc);
    const JsonValue& records = reader.GetDocument().Root()["records"];
    for (auto _ : state)
    {
        for (const JsonValue& record : records.GetArray())
        {
            for (int i = 0; i < kMembersPerRecord; ++i)
                benchmark::DoNotOptimize(reader.GetMember(&record, LookupName(i)));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * records.Size() * kMembersPerRecord);
}
BENCHMARK(Lookup_GetMember)->Unit(benchmark::kMillisecond);

void Lookup_IntTransfer(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    const std::string& text = Document1MB();
    JsonFieldReader reader(text.c_str(), 0, kLabelTempAlloc);
    const JsonValue& records = reader.GetDocument().Root()["records"];
    const JsonValue* root = reader.GetCurrentNode();
    for (auto _ : state)
    {
        for (const JsonValue& record : records.GetArray())
        {
            reader.SetCurrentNode(&record);
            for (int i = 0; i < kMembersPerRecord; ++i)
            {
                int32_t value = 0;
                reader.Transfer(value, LookupName(i));
                benchmark::DoNotOptimize(value);
            }
        }
    }
    reader.SetCurrentNode(root);
    state.SetItemsProcessed(int64_t(state.iterations()) * records.Size() * kMembersPerRecord);
}
BENCHMARK(Lookup_IntTransfer)->Unit(benchmark::kMillisecond);

void Lookup_RapidJsonFindMember(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    const std::string& text = Document1MB();
    rapidjson::CrtAllocator base;
    rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator> pool(kPoolChunkBytes, &base);
    ReferenceDocument document(&pool, 1024, &base);
    document.Parse(text.c_str());
    const ReferenceDocument::ValueType& records = document["records"];
    for (auto _ : state)
    {
        for (const auto& record : records.GetArray())
        {
            for (int i = 0; i < kMembersPerRecord; ++i)
            {
                auto found = record.FindMember(LookupName(i));
                benchmark::DoNotOptimize(found != record.MemberEnd() ? &found->value : nullptr);
            }
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * records.Size() * kMembersPerRecord);
}
BENCHMARK(Lookup_RapidJsonFindMember)->Unit(benchmark::kMillisecond);

constexpr int kWrittenRecords = 10000;

struct Record
{
    int32_t identifier;
    EngineString name;
    float position;
    double speed;
    bool enabled;
    uint32_t count;
    uint8_t layer;
    int64_t seed;
};

std::vector<Record> MakeRecords()
{
    std::vector<Record> records(kWrittenRecords);
    for (int i = 0; i < kWrittenRecords; ++i)
    {
        Record& r = records[i];
        r.identifier = i;
        r.name = ("record " + std::to_string(i)).c_str();
        r.position = float(i) * 0.5f;
        r.speed = i * 1.25;
        r.enabled = i % 2 == 0;
        r.count = uint32_t(i * 3);
        r.layer = uint8_t(i);
        r.seed = int64_t(i) * 1000003;
    }
    return records;
}

// The 20 members of a record: the 8 fields, some of them more than once under other names.
template <typename Out>
void WriteMembers(const Record& r, Out&& out)
{
    out.Int(kMemberNames[0], r.identifier);
    out.String(kMemberNames[1], r.name);
    out.Float(kMemberNames[2], r.position);
    out.Double(kMemberNames[3], r.speed);
    out.Bool(kMemberNames[4], r.enabled);
    out.Uint(kMemberNames[5], r.count);
    out.Byte(kMemberNames[6], r.layer);
    out.String(kMemberNames[7], r.name);
    out.Float(kMemberNames[8], r.position * 2);
    out.Float(kMemberNames[9], r.position + 1);
    out.Bool(kMemberNames[10], !r.enabled);
    out.Int(kMemberNames[11], r.identifier * 10);
    out.String(kMemberNames[12], r.name);
    out.Uint(kMemberNames[13], r.count | 1);
    out.Int64(kMemberNames[14], r.seed);
    out.String(kMemberNames[15], r.name);
    out.Double(kMemberNames[16], r.speed / 3);
    out.Int(kMemberNames[17], r.identifier % 100);
    out.Byte(kMemberNames[18], uint8_t(r.layer + 1));
    out.Int64(kMemberNames[19], r.seed * 2);
}

struct ToFieldWriter
{
    JsonFieldWriter& writer;
    void Int(const char* name, int32_t v) { writer.Transfer(v, name); }
    void Uint(const char* name, uint32_t v) { writer.Transfer(v, name); }
    void Byte(const char* name, uint8_t v) { writer.Transfer(v, name); }
    void Int64(const char* name, int64_t v) { writer.Transfer(v, name); }
    void Float(const char* name, float v) { writer.Transfer(v, name); }
    void Double(const char* name, double v) { writer.Transfer(v, name); }
    void Bool(const char* name, bool v) { writer.Transfer(v, name); }
    void String(const char* name, const EngineString& v) { writer.Transfer(v, name); }
};

template <typename Writer>
struct ToRapidJsonWriter
{
    Writer& writer;
    void Int(const char* name, int32_t v)
    {
        writer.Key(name);
        writer.Int(v);
    }
    void Uint(const char* name, uint32_t v)
    {
        writer.Key(name);
        writer.Uint(v);
    }
    void Byte(const char* name, uint8_t v)
    {
        writer.Key(name);
        writer.Uint(v);
    }
    void Int64(const char* name, int64_t v)
    {
        writer.Key(name);
        writer.Int64(v);
    }
    void Float(const char* name, float v)
    {
        writer.Key(name);
        writer.Double(double(v));
    }
    void Double(const char* name, double v)
    {
        writer.Key(name);
        writer.Double(v);
    }
    void Bool(const char* name, bool v)
    {
        writer.Key(name);
        writer.Bool(v);
    }
    void String(const char* name, const EngineString& v)
    {
        writer.Key(name);
        writer.String(v.c_str(), v.size());
    }
};

void Write_OneDocument_JsonFieldWriter(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    const std::vector<Record> records = MakeRecords();
    size_t bytes = 0;
    for (auto _ : state)
    {
        JsonFieldWriter writer(0);
        JsonValue* root = writer.GetCurrentNode();
        JsonValue list(rapidjson::kArrayType);
        for (const Record& record : records)
        {
            // As a composite value's handler writes it.
            writer.PushLevel(0);
            JsonValue object(rapidjson::kObjectType);
            writer.SetCurrentNode(&object);
            WriteMembers(record, ToFieldWriter{writer});
            writer.AppendValue(&list, nullptr, object);
            writer.PopLevel();
        }
        writer.SetCurrentNode(root);
        writer.AppendValue(root, "records", list);
        EngineString out;
        writer.OutputToString(out, false);
        bytes = out.size();
        benchmark::DoNotOptimize(out.c_str());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(Write_OneDocument_JsonFieldWriter)->Unit(benchmark::kMillisecond);

void Write_OneDocument_RapidJsonWriter(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    const std::vector<Record> records = MakeRecords();
    rapidjson::CrtAllocator base;
    size_t bytes = 0;
    for (auto _ : state)
    {
        rapidjson::StringBuffer buffer(&base);
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer, &base);
        writer.StartObject();
        writer.Key("records");
        writer.StartArray();
        for (const Record& record : records)
        {
            writer.StartObject();
            WriteMembers(record, ToRapidJsonWriter<rapidjson::Writer<rapidjson::StringBuffer>>{writer});
            writer.EndObject();
        }
        writer.EndArray();
        writer.EndObject();
        bytes = buffer.GetSize();
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(Write_OneDocument_RapidJsonWriter)->Unit(benchmark::kMillisecond);

void Write_PerRecord_JsonFieldWriter(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    const std::vector<Record> records = MakeRecords();
    for (auto _ : state)
    {
        for (const Record& record : records)
        {
            JsonFieldWriter writer(0);
            WriteMembers(record, ToFieldWriter{writer});
            EngineString out;
            writer.OutputToString(out, false);
            benchmark::DoNotOptimize(out.c_str());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWrittenRecords);
}
BENCHMARK(Write_PerRecord_JsonFieldWriter)->Unit(benchmark::kMillisecond);

void Write_PerRecord_RapidJsonWriter(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    const std::vector<Record> records = MakeRecords();
    rapidjson::CrtAllocator base;
    for (auto _ : state)
    {
        for (const Record& record : records)
        {
            rapidjson::StringBuffer buffer(&base);
            rapidjson::Writer<rapidjson::StringBuffer> writer(buffer, &base);
            writer.StartObject();
            WriteMembers(record, ToRapidJsonWriter<rapidjson::Writer<rapidjson::StringBuffer>>{writer});
            writer.EndObject();
            benchmark::DoNotOptimize(buffer.GetString());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWrittenRecords);
}
BENCHMARK(Write_PerRecord_RapidJsonWriter)->Unit(benchmark::kMillisecond);
} // namespace

VELTO_BENCHMARK_PAIR("Parse_ParseJsonObject", "Parse_RapidJsonParseInsitu");
VELTO_BENCHMARK_PAIR("Lookup_GetMember", "Lookup_RapidJsonFindMember");
VELTO_BENCHMARK_PAIR("Lookup_IntTransfer", "Lookup_RapidJsonFindMember");
VELTO_BENCHMARK_PAIR("Write_OneDocument_JsonFieldWriter", "Write_OneDocument_RapidJsonWriter");
VELTO_BENCHMARK_PAIR("Write_PerRecord_JsonFieldWriter", "Write_PerRecord_RapidJsonWriter");
