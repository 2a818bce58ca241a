// Google Benchmark's console report, with the ratio of every declared pair (BenchmarkPairs.h) as a counter
// on our benchmark's line and a table of all ratios at the end. A line of ours whose reference has not run
// yet is held back and printed right after the reference's.

#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
struct Pair
{
    std::string ours;
    std::string reference;
    std::string counter;
};

std::vector<Pair>& Pairs()
{
    static std::vector<Pair> pairs;
    return pairs;
}

using Run = benchmark::BenchmarkReporter::Run;

// A run's name without its function name and time type (one side may use real time, the other not),
// with the aggregate's name: what two runs of a pair share.
std::string SharedPart(const Run& run)
{
    const benchmark::BenchmarkName& name = run.run_name;
    std::string shared;
    for (const std::string* part :
         {&name.args, &name.min_time, &name.min_warmup_time, &name.iterations, &name.repetitions, &name.threads})
    {
        if (!part->empty())
            shared += "/" + *part;
    }
    if (run.run_type == Run::RT_Aggregate)
        shared += "_" + run.aggregate_name;
    return shared;
}

std::string KeyOf(const std::string& function, const Run& run)
{
    return function + SharedPart(run);
}

// Our measure of a run: seconds per item, per byte or per iteration; 0 when it has none.
struct Measure
{
    double perItem = 0;
    double perByte = 0;
    double perIteration = 0;
};

double Reciprocal(const benchmark::UserCounters& counters, const char* name)
{
    auto found = counters.find(name);
    return found != counters.end() && found->second.value > 0 ? 1.0 / found->second.value : 0;
}

Measure MeasureOf(const Run& run)
{
    Measure measure;
    if (run.error_occurred || run.iterations == 0)
        return measure;
    measure.perItem = Reciprocal(run.counters, "items_per_second");
    measure.perByte = Reciprocal(run.counters, "bytes_per_second");
    measure.perIteration = run.run_name.time_type.empty() ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
    return measure;
}

// Ours over the reference; 0 when the two have no measure in common.
double RatioOf(const Measure& ours, const Measure& reference)
{
    if (ours.perItem > 0 && reference.perItem > 0)
        return ours.perItem / reference.perItem;
    if (ours.perByte > 0 && reference.perByte > 0)
        return ours.perByte / reference.perByte;
    if (ours.perIteration > 0 && reference.perIteration > 0)
        return ours.perIteration / reference.perIteration;
    return 0;
}

struct Ratio
{
    std::string ours;
    std::string reference;
    double value;
};

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            m_Measured[KeyOf(run.run_name.function_name, run)] = MeasureOf(run);
            m_Held.push_back(run);
            PrintReady(false);
        }
    }

    void Finalize() override
    {
        PrintReady(true);
        PrintSummary();
        ConsoleReporter::Finalize();
    }

private:
    // The reference's key for a pair that names ours, or empty when the pair does not hold for the run.
    static std::string ReferenceKey(const Pair& pair, const Run& run)
    {
        if (pair.ours == run.run_name.function_name)
            return KeyOf(pair.reference, run);
        if (pair.ours == KeyOf(run.run_name.function_name, run))
            return pair.reference;
        return {};
    }

    // Whether every reference of the run has been measured; with force, what is there is used.
    bool AttachRatios(Run& run, bool force)
    {
        for (const Pair& pair : Pairs())
        {
            std::string key = ReferenceKey(pair, run);
            if (!force && !key.empty() && m_Measured.find(key) == m_Measured.end())
                return false;
        }
        for (const Pair& pair : Pairs())
        {
            std::string key = ReferenceKey(pair, run);
            auto found = key.empty() ? m_Measured.end() : m_Measured.find(key);
            if (found == m_Measured.end())
                continue;
            if (double ratio = RatioOf(MeasureOf(run), found->second); ratio > 0)
            {
                run.counters[pair.counter] = benchmark::Counter(ratio);
                m_Ratios.push_back({run.benchmark_name(), key, ratio});
            }
        }
        return true;
    }

    void PrintReady(bool force)
    {
        for (size_t i = 0; i < m_Held.size();)
        {
            Run run = m_Held[i];
            if (!AttachRatios(run, force))
            {
                ++i;
                continue;
            }
            m_Held.erase(m_Held.begin() + std::ptrdiff_t(i));
            ConsoleReporter::ReportRuns({run});
        }
    }

    void PrintSummary()
    {
        if (m_Ratios.empty())
            return;
        size_t width = 0;
        for (const Ratio& ratio : m_Ratios)
            width = std::max(width, ratio.ours.size());
        std::FILE* out = stdout;
        std::fflush(out);
        std::fprintf(out, "\nRatios (our time per item over the reference's; below 1 is faster):\n");
        for (const Ratio& ratio : m_Ratios)
            std::fprintf(out, "  %-*s %8.3fx  %s\n", int(width), ratio.ours.c_str(), ratio.value,
                         ratio.reference.c_str());
        std::fflush(out);
    }

    std::map<std::string, Measure> m_Measured;
    std::vector<Run> m_Held;
    std::vector<Ratio> m_Ratios;
};

bool HasArgument(int argc, char** argv, const char* prefix)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0)
            return true;
    }
    return false;
}
} // namespace

bool RegisterBenchmarkPair(const char* ours, const char* reference, const char* counter)
{
    Pairs().push_back({ours, reference, counter});
    return true;
}

int main(int argc, char** argv)
{
    // Another display format (json, csv) is printed by the library itself, without ratios.
    const bool console =
        !HasArgument(argc, argv, "--benchmark_format=") || HasArgument(argc, argv, "--benchmark_format=console");
    const bool tabular = HasArgument(argc, argv, "--benchmark_counters_tabular=true");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (console)
    {
        int options = isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_Color : 0;
        if (tabular)
            options |= benchmark::ConsoleReporter::OO_Tabular;
        RatioReporter reporter{benchmark::ConsoleReporter::OutputOptions(options)};
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }
    else
    {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
