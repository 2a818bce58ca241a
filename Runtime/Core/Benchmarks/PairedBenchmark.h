#pragma once

// A benchmark of ours beside its reference in one run: each iteration times both, in alternating order,
// on the wall clock, so that both sides meet the same load of a shared machine and the same warm
// caches. The counters are the mean time of one run of each side and "ratio" (ours / reference): the
// median of the iterations' ratios, which one preempted sample does not move. Time spent outside the
// two calls (set-up, clean-up, one untimed warm-up run of each) is in neither side.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

class PairedBenchmark
{
public:
    // Each sample runs a side repeat times, for operations far shorter than a clock reading.
    explicit PairedBenchmark(benchmark::State& state, uint32_t repeat = 1) : m_State(state), m_Repeat(repeat)
    {
        m_Samples.reserve(1024);
    }
    ~PairedBenchmark() { Report(); }
    PairedBenchmark(const PairedBenchmark&) = delete;
    PairedBenchmark& operator=(const PairedBenchmark&) = delete;

    // Amounts of work per run of each side ("ratio" compares time per unit), such as object counts
    // when a side does more of the same work than the other.
    void SetUnits(double oursUnits, double referenceUnits)
    {
        m_OursUnits = oursUnits;
        m_ReferenceUnits = referenceUnits;
    }

    // Also reports ours' time per item in nanoseconds under name, for items (objects, entries) per run.
    void ReportOursPerItem(const char* name, double items)
    {
        m_PerItemName = name;
        m_Items = items;
    }

    // One sample of each side; call once per iteration of the state's loop.
    template <typename Ours, typename Reference>
    void Sample(Ours&& ours, Reference&& reference)
    {
        Sample(ours, reference, [] {});
    }
    // The same with clean-up after each side (outside the timing), for sides that leave state behind.
    template <typename Ours, typename Reference, typename CleanUp>
    void Sample(Ours&& ours, Reference&& reference, CleanUp&& cleanUp)
    {
        // The first call warms both sides up untimed: first touches of fresh pages and one-time
        // set-up belong to neither.
        if (!m_WarmedUp)
        {
            m_WarmedUp = true;
            m_State.PauseTiming();
            ours();
            cleanUp();
            reference();
            cleanUp();
            m_State.ResumeTiming();
        }
        double oursSeconds = 0;
        double referenceSeconds = 0;
        if (m_Samples.size() % 2 == 0)
        {
            oursSeconds = Time(ours);
            cleanUp();
            referenceSeconds = Time(reference);
            cleanUp();
        }
        else
        {
            referenceSeconds = Time(reference);
            cleanUp();
            oursSeconds = Time(ours);
            cleanUp();
        }
        m_OursSeconds += oursSeconds;
        m_ReferenceSeconds += referenceSeconds;
        double perOurs = oursSeconds / m_OursUnits;
        double perReference = referenceSeconds / m_ReferenceUnits;
        m_Samples.push_back(perReference > 0 ? perOurs / perReference : 0);
    }

private:
    template <typename Side>
    double Time(Side& side)
    {
        auto start = std::chrono::steady_clock::now();
        for (uint32_t i = 0; i < m_Repeat; ++i)
            side();
        benchmark::ClobberMemory();
        auto end = std::chrono::steady_clock::now();
        return std::chrono::duration<double>(end - start).count() / m_Repeat;
    }

    void Report()
    {
        if (m_Samples.empty())
            return;
        double count = double(m_Samples.size());
        m_State.counters["ours_us"] = m_OursSeconds / count * 1e6;
        m_State.counters["reference_us"] = m_ReferenceSeconds / count * 1e6;
        if (m_PerItemName != nullptr)
            m_State.counters[m_PerItemName] = m_OursSeconds / count / m_Items * 1e9;
        auto middle = m_Samples.begin() + m_Samples.size() / 2;
        std::nth_element(m_Samples.begin(), middle, m_Samples.end());
        m_State.counters["ratio"] = *middle;
    }

    benchmark::State& m_State;
    uint32_t m_Repeat;
    double m_OursUnits = 1;
    double m_ReferenceUnits = 1;
    bool m_WarmedUp = false;
    const char* m_PerItemName = nullptr;
    double m_Items = 1;
    double m_OursSeconds = 0;
    double m_ReferenceSeconds = 0;
    // Kept off the engine's heaps, like every reference container.
    std::vector<double, MallocAllocator<double>> m_Samples;
};
