// A log line written through LogMessage into a log file, beside fprintf and fflush of the same line
// into a file of its own: the cost of classification, callbacks and the console stream's lock over
// the write itself.

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace
{
const char kLine[] = "Loaded scene 'MainMenu' with 1532 objects in 0.25 s";

std::string ScratchPath(const char* name)
{
    return "/tmp/velto-bench-" + std::to_string(getpid()) + "-" + name;
}

void BM_LogMessageToLogFile(benchmark::State& state)
{
    std::string path = ScratchPath("log.txt");
    SetLogFile(path.c_str());
    for (auto _ : state)
        LogMessage(kLine, 0, "", 0, kLogModeLog);
    SetLogFile("-");
    std::remove(path.c_str());
}
BENCHMARK(BM_LogMessageToLogFile);

void BM_FprintfAndFflush(benchmark::State& state)
{
    std::string path = ScratchPath("plain.txt");
    FILE* file = std::fopen(path.c_str(), "w");
    for (auto _ : state)
    {
        std::fprintf(file, "%s\n", kLine);
        std::fflush(file);
    }
    std::fclose(file);
    std::remove(path.c_str());
}
BENCHMARK(BM_FprintfAndFflush);
} // namespace

VELTO_BENCHMARK_PAIR("BM_LogMessageToLogFile", "BM_FprintfAndFflush");
