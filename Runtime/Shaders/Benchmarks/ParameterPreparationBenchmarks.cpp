// Resolving a 40-parameter layout into a value stream beside the same resolution done with per-draw
// std::unordered_map<int, ...> lookups into a byte vector. Both sides look values up in a table of the
// same contents; the stream side through the property tables' lookup over a property table.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/GfxDevice/Programs/ParameterValueStream.h"
#include "Runtime/Shaders/Properties/ShaderPropertyLookup.h"
#include "Runtime/Shaders/Properties/ShaderPropertyTable.h"
#include "Runtime/Shaders/PropertyNames/FastPropertyName.h"
#include "Tests/Support/CLibraryAllocator.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
constexpr int kParameters = 40;

struct Fixture
{
    GpuProgramParameters layout;
    ShaderPropertyTable table{kLabelShader};
    ShaderPropertyTableLookup lookup;
    std::unordered_map<int32_t, std::vector<float, CLibraryAllocator<float>>, std::hash<int32_t>,
                       std::equal_to<int32_t>,
                       CLibraryAllocator<std::pair<const int32_t, std::vector<float, CLibraryAllocator<float>>>>>
        map;

    Fixture()
    {
        SetUpPlayerMemoryForBenchmarks();
        if (!IsPropertyNameRegistryCreated())
            InitializePropertyNameRegistry();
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
            std::vector<float> values;
            for (int f = 0; f < floats; ++f)
                values.push_back(float(i + f));
            table.SetArrayProperty(id, ShaderPropertyType(kind), values.data(), 1);
            map[id].assign(values.begin(), values.end());
        }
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
        fixture.layout.PrepareValues(&fixture.table, nullptr, stream, 0, nullptr, nullptr);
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
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < values.size(); ++i)
        {
            PropertyLookupResult r =
                fixture.lookup.Lookup(kShaderPropertyVector, &fixture.table, nullptr, values[i].name, 0);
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
