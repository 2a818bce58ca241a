// Base64 of one megabyte beside OpenSSL's EVP_EncodeBlock and EVP_DecodeBlock.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Text/Base64.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

namespace
{
constexpr uint32_t kBytes = 1 << 20;

CLibraryVector<uint8_t> MakeInput()
{
    CLibraryVector<uint8_t> input(kBytes);
    uint32_t state = 12345;
    for (uint8_t& byte : input)
    {
        state = state * 1664525u + 1013904223u;
        byte = uint8_t(state >> 24);
    }
    return input;
}

void BM_EncodeBase64(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    CLibraryVector<uint8_t> input = MakeInput();
    EngineString output;
    for (auto _ : state)
    {
        EncodeBase64(input.data(), kBytes, output);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}
BENCHMARK(BM_EncodeBase64);

void BM_OpenSSLEncodeBlock(benchmark::State& state)
{
    CLibraryVector<uint8_t> input = MakeInput();
    CLibraryVector<uint8_t> output(4 * ((kBytes + 2) / 3) + 1);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(EVP_EncodeBlock(output.data(), input.data(), int(kBytes)));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}
BENCHMARK(BM_OpenSSLEncodeBlock);

void BM_DecodeBase64(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    CLibraryVector<uint8_t> input = MakeInput();
    EngineString text;
    EncodeBase64(input.data(), kBytes, text);
    CLibraryVector<uint8_t> output(kBytes);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(DecodeBase64(text, output.data(), kBytes));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}
BENCHMARK(BM_DecodeBase64);

void BM_OpenSSLDecodeBlock(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    CLibraryVector<uint8_t> input = MakeInput();
    EngineString text;
    EncodeBase64(input.data(), kBytes, text);
    CLibraryVector<uint8_t> output(kBytes + 3);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(
            EVP_DecodeBlock(output.data(), reinterpret_cast<const unsigned char*>(text.data()), int(text.size())));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}
BENCHMARK(BM_OpenSSLDecodeBlock);
} // namespace

VELTO_BENCHMARK_PAIR("BM_EncodeBase64", "BM_OpenSSLEncodeBlock");
VELTO_BENCHMARK_PAIR("BM_DecodeBase64", "BM_OpenSSLDecodeBlock");
