// The property table beside the standard forms of the same work: filling and looking up n properties
// beside a std::unordered_map<int, Vector4f>; copying, flattening and attaching a 64-property table
// beside one memcpy of its flat bytes; hashing it beside one XXH32 over the same bytes.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Shaders/Properties/ShaderPropertyTable.h"
#include "Runtime/Shaders/PropertyNames/FastPropertyName.h"
#include "Runtime/Shaders/ShaderDataHash.h"

#include <benchmark/benchmark.h>
#include <xxhash.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
const std::vector<int32_t>& Names(int count)
{
    static std::vector<int32_t> s_Names;
    SetUpPlayerMemoryForBenchmarks();
    if (!IsPropertyNameRegistryCreated())
        InitializePropertyNameRegistry();
    while (int(s_Names.size()) < count)
        s_Names.push_back(FastPropertyName::IdFromName(("_BenchTable" + std::to_string(s_Names.size())).c_str()));
    return s_Names;
}

// Every other property a float, the rest vectors, as a material's are.
void BM_TableSetThenLookUp(benchmark::State& state)
{
    const int count = int(state.range(0));
    const std::vector<int32_t>& names = Names(count);
    ShaderPropertyTable table(kLabelShader);
    for (auto _ : state)
    {
        table.Clear(true);
        for (int i = 0; i < count; ++i)
        {
            if (i & 1)
                table.SetVector(names[size_t(i)], Vector4f(float(i), 1, 2, 3));
            else
                table.SetFloat(names[size_t(i)], float(i));
        }
        float sum = 0;
        for (int i = 0; i < count; ++i)
        {
            if (i & 1)
                sum += table.GetStoredVector(table.FindProperty(names[size_t(i)], kShaderPropertyVector)).x;
            else
                sum += table.GetStoredFloat(table.FindProperty(names[size_t(i)], kShaderPropertyFloat));
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_TableSetThenLookUp)->Arg(8)->Arg(16)->Arg(64);

void BM_ReferenceUnorderedMapSetThenLookUp(benchmark::State& state)
{
    const int count = int(state.range(0));
    const std::vector<int32_t>& names = Names(count);
    std::unordered_map<int32_t, Vector4f, std::hash<int32_t>, std::equal_to<int32_t>,
                       MallocAllocator<std::pair<const int32_t, Vector4f>>>
        map;
    for (auto _ : state)
    {
        // A fresh set each time, as the table is refilled: the buckets stay, the nodes go.
        map.clear();
        for (int i = 0; i < count; ++i)
            map[names[size_t(i)]] = Vector4f(float(i), 1, 2, 3);
        float sum = 0;
        for (int i = 0; i < count; ++i)
            sum += map.find(names[size_t(i)])->second.x;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReferenceUnorderedMapSetThenLookUp)->Arg(8)->Arg(16)->Arg(64);

constexpr int kFlatProperties = 64;

// 16 floats, 32 vectors, 8 matrices, 8 textures (their companions among the vectors).
const ShaderPropertyTable& SixtyFourProperties()
{
    static ShaderPropertyTable* s_Table = []
    {
        const std::vector<int32_t>& names = Names(kFlatProperties);
        auto* table = new ShaderPropertyTable(kLabelShader);
        for (int i = 0; i < 16; ++i)
            table->SetFloat(names[size_t(i)], float(i));
        for (int i = 16; i < 48; ++i)
            table->SetVector(names[size_t(i)], Vector4f(float(i), 0, 0, 1));
        for (int i = 48; i < 56; ++i)
            table->SetMatrix(names[size_t(i)], Matrix4x4f::identity);
        for (int i = 56; i < 64; ++i)
            table->SetTextureById(names[size_t(i)], i, 2, 0);
        table->ComputeHashes();
        return table;
    }();
    return *s_Table;
}

std::vector<uint32_t, MallocAllocator<uint32_t>> FlatBytes(const ShaderPropertyTable& table)
{
    std::vector<uint32_t, MallocAllocator<uint32_t>> flat(table.GetFlatSize() / 4);
    table.WriteFlat(flat.data());
    return flat;
}

void BM_TableCopyConstruct(benchmark::State& state)
{
    const ShaderPropertyTable& source = SixtyFourProperties();
    for (auto _ : state)
    {
        ShaderPropertyTable copy(kLabelShader, source);
        benchmark::DoNotOptimize(copy.GetValueHash());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * source.GetFlatSize());
}
BENCHMARK(BM_TableCopyConstruct);

void BM_TableWriteFlat(benchmark::State& state)
{
    const ShaderPropertyTable& source = SixtyFourProperties();
    std::vector<uint32_t, MallocAllocator<uint32_t>> flat = FlatBytes(source);
    for (auto _ : state)
    {
        source.WriteFlat(flat.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * source.GetFlatSize());
}
BENCHMARK(BM_TableWriteFlat);

void BM_TableAttachFlat(benchmark::State& state)
{
    const ShaderPropertyTable& source = SixtyFourProperties();
    std::vector<uint32_t, MallocAllocator<uint32_t>> flat = FlatBytes(source);
    for (auto _ : state)
    {
        // As the render thread does: a temporary table over the command's bytes.
        ShaderPropertyTable attached(kLabelTempAlloc);
        attached.AttachFlat(flat.data(), source.GetFlatSize());
        benchmark::DoNotOptimize(attached.GetValueHash());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * source.GetFlatSize());
}
BENCHMARK(BM_TableAttachFlat);

void BM_ReferenceMemcpyFlatBytes(benchmark::State& state)
{
    const ShaderPropertyTable& source = SixtyFourProperties();
    std::vector<uint32_t, MallocAllocator<uint32_t>> from = FlatBytes(source);
    std::vector<uint32_t, MallocAllocator<uint32_t>> to(from.size());
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), source.GetFlatSize());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * source.GetFlatSize());
}
BENCHMARK(BM_ReferenceMemcpyFlatBytes);

void BM_TableComputeHashes(benchmark::State& state)
{
    ShaderPropertyTable table(kLabelShader, SixtyFourProperties());
    for (auto _ : state)
    {
        table.ComputeHashes();
        benchmark::DoNotOptimize(table.GetValueHash());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (table.GetFlatSize() - 32));
}
BENCHMARK(BM_TableComputeHashes);

// One XXH32 over the bytes the three hashes cover (names, descriptors, values).
void BM_ReferenceOneXXH32(benchmark::State& state)
{
    const ShaderPropertyTable& source = SixtyFourProperties();
    std::vector<uint32_t, MallocAllocator<uint32_t>> flat = FlatBytes(source);
    const uint32_t bytes = source.GetFlatSize() - 32;
    for (auto _ : state)
        benchmark::DoNotOptimize(XXH32(flat.data() + 6, bytes, kShaderDataHashSeed));
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_ReferenceOneXXH32);
} // namespace
