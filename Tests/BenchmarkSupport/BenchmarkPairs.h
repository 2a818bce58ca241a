#pragma once

// Pairs of benchmarks measured in one run: one of ours and the well-known reference it is compared with.
// The benchmark programs' main prints, on our benchmark's line, the counter "ratio": our time per item
// over the reference's (below 1 is faster than the reference), and lists every pair's ratio at the end.
//
// A name is a benchmark's function name ("BM_Slerp", "BM_Pairs<Glibc>"): the pair then holds for every
// argument set the two benchmarks share. A run's name ("BM_Find/64", written without "real_time")
// pairs that run alone with the run named as reference.
// Time per item is taken from items_per_second (else bytes_per_second) when both benchmarks report it,
// otherwise from the time per iteration: real time when the benchmark uses real time, else CPU time.

// counter: the name of the counter on our line; a benchmark compared with two references names one.
bool RegisterBenchmarkPair(const char* ours, const char* reference, const char* counter = "ratio");

#define VELTO_BENCHMARK_PAIR_JOIN2(a, b) a##b
#define VELTO_BENCHMARK_PAIR_JOIN(a, b) VELTO_BENCHMARK_PAIR_JOIN2(a, b)
// At namespace scope: VELTO_BENCHMARK_PAIR("BM_Slerp", "BM_GlmSlerp");
#define VELTO_BENCHMARK_PAIR(...)                                                                                      \
    [[maybe_unused]] static const bool VELTO_BENCHMARK_PAIR_JOIN(g_BenchmarkPair, __LINE__) =                          \
        RegisterBenchmarkPair(__VA_ARGS__)
