// Copying an input event that names a command of 20 characters (and destroying the copy) beside a
// record of the same fields whose name is a std::string. The record's string allocates from the C
// library's malloc, the event's name from the program's operator new[]; the last pair measures those two
// allocators alone.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Objects/Input/InputEvent.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <string>

namespace
{
using MallocString = std::basic_string<char, std::char_traits<char>, MallocAllocator<char>>;

struct StringEvent
{
    int32_t type = 0;
    InputEventPoint mousePosition{};
    InputEventPoint delta{};
    int32_t button = 0;
    int32_t modifiers = 0;
    float pressure = 0.0f;
    int32_t clickCount = 0;
    uint16_t character = 0;
    uint16_t keyCode = 0;
    int32_t displayIndex = 0;
    MallocString commandName;
    uint8_t keyRepeat = 0;
};

constexpr const char* kCommandName = "FrameSelectedObjects";
static_assert(std::char_traits<char>::length(kCommandName) == 20);

void BM_InputEventCopy(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    InputEvent source = InputEvent::CommandEvent(EngineString(kCommandName), true);
    source.mousePosition = {12.0f, 34.0f};
    for (auto _ : state)
    {
        InputEvent copy(source);
        benchmark::DoNotOptimize(copy.commandName);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InputEventCopy);

void BM_StdStringEventCopy(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    StringEvent source;
    source.type = InputEvent::kExecuteCommand;
    source.commandName = kCommandName;
    source.mousePosition = {12.0f, 34.0f};
    for (auto _ : state)
    {
        StringEvent copy(source);
        benchmark::DoNotOptimize(copy.commandName.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StdStringEventCopy);

// The two allocators alone, for the 21 bytes of the name: what the copies above spend beyond copying.
void BM_ProgramArrayNewDelete21(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    for (auto _ : state)
    {
        char* p = new char[21];
        benchmark::DoNotOptimize(p);
        delete[] p;
    }
}
BENCHMARK(BM_ProgramArrayNewDelete21);

void BM_MallocFree21(benchmark::State& state)
{
    for (auto _ : state)
    {
        void* p = std::malloc(21);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}
BENCHMARK(BM_MallocFree21);
} // namespace

VELTO_BENCHMARK_PAIR("BM_InputEventCopy", "BM_StdStringEventCopy");
VELTO_BENCHMARK_PAIR("BM_ProgramArrayNewDelete21", "BM_MallocFree21");
