// LaunchApplication of "true" with waiting beside a plain fork + execvp + waitpid of the same program.

#include "Runtime/Platform/Linux/System/ApplicationLauncher.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
void BM_LaunchApplicationTrue(benchmark::State& state)
{
    EngineString program("true");
    std::vector<EngineString> arguments;
    for (auto _ : state)
        benchmark::DoNotOptimize(LaunchApplication(program, arguments, false, true));
}
BENCHMARK(BM_LaunchApplicationTrue)->UseRealTime();

void BM_ReferenceForkExecWait(benchmark::State& state)
{
    for (auto _ : state)
    {
        pid_t child = fork();
        if (child == 0)
        {
            char name[] = "true";
            char* argv[] = {name, nullptr};
            execvp(name, argv);
            _exit(127);
        }
        int status = 0;
        benchmark::DoNotOptimize(waitpid(child, &status, 0));
    }
}
BENCHMARK(BM_ReferenceForkExecWait)->UseRealTime();
} // namespace

VELTO_BENCHMARK_PAIR("BM_LaunchApplicationTrue", "BM_ReferenceForkExecWait");
