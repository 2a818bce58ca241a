// Resolving a 40-parameter layout into a value stream beside the same resolution done with per-draw
// std::unordered_map<int, ...> lookups into a byte vector. Both sides look values up in a table of the
// same contents; the stream side through the property lookup interface over a sorted flat table.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/GfxDevice/Programs/ParameterValueStream.h"
#include "Runtime/Shaders/PropertyNames/FastPropertyName.h"
#include "Tests/Support/CLibraryAllocator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
constexpr int kParameters = 40;

struct FlatEntry
{
    int32_t name;
    int32_t kind;
    int32_t count;
    const float* value;
};

// A property table as the tables lay it out: entries sorted by name, values in one block.
struct FlatTable
{
    std::vector<FlatEntry> entries;
    std::vector<float> values;
};

class FlatLookup final : public IShaderPropertyLookup
{
public:
    bool FindInTable(const ShaderPropertyTable* table, ShaderPropertyKind kind, int32_t name,
                     PropertyLookupResult* result) const override
    {
        if (table == nullptr)
            return false;
        const auto& entries = reinterpret_cast<const FlatTable*>(table)->entries;
        auto it = std::lower_bound(entries.begin(), entries.end(), name,
                                   [](const FlatEntry& e, int32_t n) { return e.name < n; });
        if (it == entries.end() || it->name != name || it->kind != kind)
            return false;
        *result = {it->value, int32_t(it - entries.begin()), it->count, kPropertyFromLocal};
        return true;
    }
    PropertyLookupResult Lookup(ShaderPropertyKind kind, const ShaderPropertyTable* local,
                                const ShaderPropertyTable* global, int32_t name, int32_t) const override
    {
        PropertyLookupResult result;
        if (FindInTable(local, kind, name, &result))
            return result;
        if (FindInTable(global, kind, name, &result))
            result.source = kPropertyFromGlobal;
        return result;
    }
    TextureID DefaultTexture(int32_t) const override { return 1; }
};

struct Fixture
{
    GpuProgramParameters layout;
    FlatTable table;
    FlatLookup lookup;
    std::unordered_map<int32_t, std::vector<float, CLibraryAllocator<float>>, std::hash<int32_t>,
                       std::equal_to<int32_t>,
                       CLibraryAllocator<std::pair<const int32_t, std::vector<float, CLibraryAllocator<float>>>>>
        map;

    Fixture()
    {
        SetUpPlayerMemoryForBenchmarks();
        if (!IsPropertyNameRegistryCreated())
            InitializePropertyNameRegistry();
        table.values.reserve(kParameters * 16);
        for (int i = 0; i < kParameters; ++i)
        {
            std::string name = "_BenchParam" + std::to_string(i);
            int kind = i % 4 == 0 ? 2 : (i % 4 == 1 ? 0 : 1);
            int floats = kind == 2 ? 16 : (kind == 1 ? 4 : 1);
            if (kind == 2)
                layout.AddMatrixParam(name.c_str(), i, 0, 0, 4, 4, -1, nullptr);
            else
                layout.AddVectorParam(name.c_str(), i, 0, 0, kind == 0 ? 1 : 4, -1, nullptr);
            int32_t id = FastPropertyName(name.c_str()).index;
            size_t start = table.values.size();
            for (int f = 0; f < floats; ++f)
                table.values.push_back(float(i + f));
            table.entries.push_back({id, kind, 1, table.values.data() + start});
            map[id].assign(table.values.begin() + long(start), table.values.end());
        }
        std::sort(table.entries.begin(), table.entries.end(),
                  [](const FlatEntry& a, const FlatEntry& b) { return a.name < b.name; });
        layout.MakeReady();
        SetShaderPropertyLookup(&lookup);
    }
};

Fixture& GetFixture()
{
    static Fixture s_Fixture;
    return s_Fixture;
}

void BM_PrepareValues(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    ParameterValueStream stream;
    for (auto _ : state)
    {
        stream.resize_uninitialized(0); // keeps the reservation, as a per-draw caller would
        fixture.layout.PrepareValues(reinterpret_cast<const ShaderPropertyTable*>(&fixture.table), nullptr, stream, 0,
                                     nullptr, nullptr);
        benchmark::DoNotOptimize(stream.data());
    }
}
BENCHMARK(BM_PrepareValues);

// The reference: each parameter looked up by id in a hash map every draw, bytes appended to a vector.
void BM_UnorderedMapReference(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    std::vector<uint8_t, CLibraryAllocator<uint8_t>> bytes;
    const auto& values = fixture.layout.GetValueParams();
    for (auto _ : state)
    {
        bytes.clear();
        for (uint32_t i = 0; i < values.size(); ++i)
        {
            auto it = fixture.map.find(values[i].name);
            uint16_t header[2] = {uint16_t(i), 1};
            const uint8_t* h = reinterpret_cast<const uint8_t*>(header);
            bytes.insert(bytes.end(), h, h + 4);
            if (it != fixture.map.end())
            {
                const uint8_t* v = reinterpret_cast<const uint8_t*>(it->second.data());
                bytes.insert(bytes.end(), v, v + it->second.size() * sizeof(float));
            }
        }
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_UnorderedMapReference);
} // namespace
namespace
{
// The share of BM_PrepareValues spent in the property lookups alone.
void BM_LookupOnly(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    const auto& values = fixture.layout.GetValueParams();
    // Through the interface, as the stream side calls it.
    const IShaderPropertyLookup* lookup = GetShaderPropertyLookup();
    benchmark::DoNotOptimize(lookup);
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < values.size(); ++i)
        {
            PropertyLookupResult r =
                lookup->Lookup(kShaderPropertyVector, reinterpret_cast<const ShaderPropertyTable*>(&fixture.table),
                               nullptr, values[i].name, 0);
            benchmark::DoNotOptimize(r);
        }
    }
}
BENCHMARK(BM_LookupOnly);
} // namespace
namespace
{
// Without a lookup every value takes its zero default: the cost of writing the stream alone.
void BM_PrepareValuesWritingOnly(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    SetShaderPropertyLookup(nullptr);
    ParameterValueStream stream;
    for (auto _ : state)
    {
        stream.resize_uninitialized(0);
        fixture.layout.PrepareValues(nullptr, nullptr, stream, 0, nullptr, nullptr);
        benchmark::DoNotOptimize(stream.data());
    }
    SetShaderPropertyLookup(&fixture.lookup);
}
BENCHMARK(BM_PrepareValuesWritingOnly);
} // namespace
