#include "Runtime/Core/Text/CommonStringTable.h"
#include "Runtime/Core/Text/SharedString.h"
#include "Runtime/Core/Text/UnicodeConversion.h"
#include "Runtime/Core/Utility/CityHash.h"
#include "Runtime/Core/Utility/Crc32.h"
#include "Runtime/Core/Utility/SpookyHash.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tests/Support/CLibraryAllocator.h"

#include <benchmark/benchmark.h>
#include <iconv.h>
#include <xxhash.h>
#include <zlib.h>

#include <cstring>
#include <string_view>

namespace
{
CLibraryVector<uint8_t> Bytes(size_t n)
{
    CLibraryVector<uint8_t> data(n + 1);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 131 + 7);
    return data;
}

// Offset by one byte so the reads are unaligned.
template <typename F>
void RunHash(benchmark::State& state, F hash)
{
    CLibraryVector<uint8_t> data = Bytes(size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(hash(data.data() + 1, uint32_t(state.range(0))));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_Crc32(benchmark::State& s)
{
    RunHash(s, [](const uint8_t* p, uint32_t n) { return Crc32(p, n); });
}
void BM_ZlibCrc32(benchmark::State& s)
{
    RunHash(s, [](const uint8_t* p, uint32_t n) { return crc32(0, p, n); });
}
void BM_CityHash64(benchmark::State& s)
{
    RunHash(s, [](const uint8_t* p, uint32_t n) { return CityHash64(p, n); });
}
void BM_XXH64(benchmark::State& s)
{
    RunHash(s, [](const uint8_t* p, uint32_t n) { return XXH64(p, n, 0); });
}
void BM_SpookyHash128(benchmark::State& s)
{
    RunHash(s,
            [](const uint8_t* p, uint32_t n)
            {
                uint64_t a = 0, b = 0;
                SpookyHash::Hash128(p, n, &a, &b);
                return a ^ b;
            });
}
void BM_XXH3_128(benchmark::State& s)
{
    RunHash(s, [](const uint8_t* p, uint32_t n) { return XXH3_128bits(p, n).low64; });
}

CLibraryVector<CLibraryString> LookupNames()
{
    CLibraryVector<CLibraryString> names;
    for (const char* p = CommonStringTableBegin(); p < CommonStringTableEnd(); p += std::strlen(p) + 1)
    {
        names.emplace_back(p);
        names.emplace_back(CLibraryString(p) + "X");
    }
    return names;
}

void BM_StringPoolFind(benchmark::State& state)
{
    CreateStringPool();
    CLibraryVector<CLibraryString> names = LookupNames();
    for (auto _ : state)
        for (const CLibraryString& name : names)
            benchmark::DoNotOptimize(StringPool::Find(GetStringPool(), name.c_str()));
    state.SetItemsProcessed(int64_t(state.iterations() * names.size()));
    DestroyStringPool();
}

void BM_UnorderedMapFind(benchmark::State& state)
{
    CLibraryUnorderedMap<std::string_view, const char*> map;
    for (const char* p = CommonStringTableBegin(); p < CommonStringTableEnd(); p += std::strlen(p) + 1)
        map.emplace(p, p);
    CLibraryVector<CLibraryString> names = LookupNames();
    for (auto _ : state)
        for (const CLibraryString& name : names)
        {
            auto it = map.find(std::string_view(name.data(), name.size()));
            benchmark::DoNotOptimize(it == map.end() ? nullptr : it->second);
        }
    state.SetItemsProcessed(int64_t(state.iterations() * names.size()));
}

CLibraryString MixedText()
{
    CLibraryString text;
    while (text.size() < (1u << 20))
        text += "Velto caf\xC3\xA9 \xE2\x82\xAC 12345 ";
    return text;
}

void BM_ConvertUTF8ToUTF16(benchmark::State& state)
{
    CLibraryString text = MixedText();
    CLibraryVector<uint16_t> units(text.size());
    for (auto _ : state)
    {
        uint32_t count = 0;
        ConvertUTF8ToUTF16(text.data(), uint32_t(text.size()), units.data(), count);
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}

void BM_IconvUTF8ToUTF16(benchmark::State& state)
{
    CLibraryString text = MixedText();
    CLibraryVector<uint16_t> units(text.size());
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    for (auto _ : state)
    {
        char* in = text.data();
        size_t inLeft = text.size();
        char* out = reinterpret_cast<char*>(units.data());
        size_t outLeft = units.size() * 2;
        iconv(cd, &in, &inLeft, &out, &outLeft);
        benchmark::DoNotOptimize(outLeft);
    }
    iconv_close(cd);
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}
} // namespace

BENCHMARK(BM_Crc32)->Arg(65536);
BENCHMARK(BM_ZlibCrc32)->Arg(65536);
BENCHMARK(BM_CityHash64)->Arg(16)->Arg(256)->Arg(65536);
BENCHMARK(BM_XXH64)->Arg(16)->Arg(256)->Arg(65536);
BENCHMARK(BM_SpookyHash128)->Arg(16)->Arg(256)->Arg(65536);
BENCHMARK(BM_XXH3_128)->Arg(16)->Arg(256)->Arg(65536);
BENCHMARK(BM_StringPoolFind);
BENCHMARK(BM_UnorderedMapFind);
BENCHMARK(BM_ConvertUTF8ToUTF16);
BENCHMARK(BM_IconvUTF8ToUTF16);

VELTO_BENCHMARK_PAIR("BM_Crc32", "BM_ZlibCrc32");
VELTO_BENCHMARK_PAIR("BM_CityHash64", "BM_XXH64");
VELTO_BENCHMARK_PAIR("BM_SpookyHash128", "BM_XXH3_128");
VELTO_BENCHMARK_PAIR("BM_StringPoolFind", "BM_UnorderedMapFind");
VELTO_BENCHMARK_PAIR("BM_ConvertUTF8ToUTF16", "BM_IconvUTF8ToUTF16");
