// The input manager's hot paths beside plain references in the same run: an axis query beside a hash
// map lookup, a key query beside std::bitset::test, the per-frame evaluation of the default axes beside
// a flat loop doing the same arithmetic on plain structs, and the event queue beside std::deque.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Platform/Linux/Input/InputEventQueue.h"
#include "Runtime/Platform/Linux/Input/InputManager.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

namespace
{
InputManager& GetBenchInputManager()
{
    static InputManager* s_Input = []
    {
        SetUpPlayerMemoryForBenchmarks();
        InputManager* input = new InputManager(kLabelBaseObject, kCreateDefault);
        input->SetKeyState(StringToKey("right"), true);
        input->SetJoystickAxis(1, 0, 0.5f);
        return input;
    }();
    return *s_Input;
}

using MallocString = std::basic_string<char, std::char_traits<char>, MallocAllocator<char>>;

struct MallocStringHash
{
    size_t operator()(const MallocString& text) const
    {
        return std::hash<std::string_view>()(std::string_view(text.data(), text.size()));
    }
};

void BM_GetAxis(benchmark::State& state)
{
    InputManager& input = GetBenchInputManager();
    const char* name = "Horizontal";
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(name);
        benchmark::DoNotOptimize(input.GetAxis(name));
    }
}
BENCHMARK(BM_GetAxis);

void BM_GetAxisOfAnUnknownName(benchmark::State& state)
{
    InputManager& input = GetBenchInputManager();
    const char* name = "Horizontalx";
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(name);
        benchmark::DoNotOptimize(input.GetAxis(name));
    }
}
BENCHMARK(BM_GetAxisOfAnUnknownName);

void BM_ReferenceUnorderedMapFind(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    std::unordered_map<MallocString, float, MallocStringHash, std::equal_to<MallocString>,
                       MallocAllocator<std::pair<const MallocString, float>>>
        map;
    for (const InputAxis& axis : GetBenchInputManager().GetAxes())
        map[MallocString(axis.GetName().c_str())] = axis.GetValue();
    MallocString key("Horizontal");
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(key);
        auto found = map.find(key);
        benchmark::DoNotOptimize(found->second);
    }
}
BENCHMARK(BM_ReferenceUnorderedMapFind);

void BM_GetKey(benchmark::State& state)
{
    InputManager& input = GetBenchInputManager();
    KeyCode key = 275;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(key);
        benchmark::DoNotOptimize(input.GetKeyDown(key));
    }
}
BENCHMARK(BM_GetKey);

void BM_ReferenceBitsetTest(benchmark::State& state)
{
    std::bitset<570> bits;
    bits.set(275);
    size_t key = 275;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(key);
        benchmark::DoNotOptimize(bits.test(key));
    }
}
BENCHMARK(BM_ReferenceBitsetTest);

void BM_ProcessInput(benchmark::State& state)
{
    InputManager& input = GetBenchInputManager();
    for (auto _ : state)
    {
        input.ProcessInput(0.016f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ProcessInput);

// The same evaluation over plain records, with the key state in one flat bit set.
struct PlainAxis
{
    int32_t keys[4];
    int32_t type;
    int32_t axis;
    int32_t joyNum;
    float value;
    float rawValue;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;
};

void BM_ReferenceFlatAxisLoop(benchmark::State& state)
{
    std::vector<PlainAxis> axes;
    for (const InputAxis& a : GetBenchInputManager().GetAxes())
        axes.push_back({{a.positiveButton, a.altPositiveButton, a.negativeButton, a.altNegativeButton},
                        a.type,
                        a.axis,
                        a.joyNum,
                        0.0f,
                        0.0f,
                        a.gravity,
                        a.dead,
                        a.sensitivity,
                        a.snap,
                        a.invert});
    std::bitset<570> held;
    std::bitset<570> down;
    held.set(275);
    float joysticks[12][28] = {};
    joysticks[1][0] = 0.5f;
    float mouse[4] = {};
    const float dt = 0.016f;
    for (auto _ : state)
    {
        std::fill(joysticks[0], joysticks[0] + 28, 0.0f);
        for (int j = 1; j < 12; ++j)
            for (int i = 0; i < 28; ++i)
                if (std::fabs(joysticks[j][i]) > std::fabs(joysticks[0][i]))
                    joysticks[0][i] = joysticks[j][i];
        for (PlainAxis& a : axes)
        {
            if (a.invert)
                a.value = -a.value;
            if (a.type == 0)
            {
                auto pressed = [&](int32_t k) { return held.test(size_t(k)) || down.test(size_t(k)); };
                bool positive = pressed(a.keys[0]) || pressed(a.keys[1]);
                bool negative = pressed(a.keys[2]) || pressed(a.keys[3]);
                a.rawValue = 0.0f;
                if (positive && !negative)
                {
                    if (a.snap && a.value < 0.0f)
                        a.value = 0.0f;
                    else
                    {
                        a.value += dt * a.sensitivity;
                        if (a.value < 0.0f)
                            a.value += dt * a.gravity;
                    }
                    a.rawValue = 1.0f;
                    a.value = std::min(a.value, 1.0f);
                }
                else if (negative && !positive)
                {
                    if (a.snap && a.value > 0.0f)
                        a.value = 0.0f;
                    else
                    {
                        a.value -= dt * a.sensitivity;
                        if (a.value > 0.0f)
                            a.value -= dt * a.gravity;
                    }
                    a.rawValue = -1.0f;
                    a.value = std::max(a.value, -1.0f);
                }
                else if (!positive && a.gravity != 0.0f)
                {
                    if (a.value > 0.0f)
                        a.value = std::max(a.value - dt * a.gravity, 0.0f);
                    else if (a.value < 0.0f)
                        a.value = std::min(a.value + dt * a.gravity, 0.0f);
                }
            }
            else if (a.type == 1)
            {
                a.rawValue = mouse[std::min(a.axis, 3)];
                a.value = a.rawValue * a.sensitivity;
            }
            else
            {
                a.rawValue = joysticks[a.joyNum][a.axis];
                float v = a.rawValue * a.sensitivity;
                a.value = v > 1.0f                ? 1.0f
                          : v < -1.0f             ? -1.0f
                          : std::fabs(v) < a.dead ? 0.0f
                                                  : std::copysign((std::fabs(v) - a.dead) / (1.0f - a.dead), v);
            }
            if (a.invert)
            {
                a.value = -a.value;
                a.rawValue = -a.rawValue;
            }
        }
        benchmark::DoNotOptimize(axes.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReferenceFlatAxisLoop);

void BM_QueuePushPop(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    InputEventQueue queue;
    InputEvent event(0);
    event.type = InputEvent::kMouseMove;
    InputEvent output(0);
    for (auto _ : state)
    {
        queue.Push(event);
        queue.Pop(output);
        benchmark::DoNotOptimize(output.type);
    }
}
BENCHMARK(BM_QueuePushPop);

void BM_ReferenceDequePushPop(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    std::deque<InputEvent, MallocAllocator<InputEvent>> queue;
    InputEvent event(0);
    event.type = InputEvent::kMouseMove;
    InputEvent output(0);
    for (auto _ : state)
    {
        queue.push_back(event);
        output.CopyFrom(queue.front());
        queue.pop_front();
        benchmark::DoNotOptimize(output.type);
    }
}
BENCHMARK(BM_ReferenceDequePushPop);
} // namespace

VELTO_BENCHMARK_PAIR("BM_GetAxis", "BM_ReferenceUnorderedMapFind");
VELTO_BENCHMARK_PAIR("BM_GetAxisOfAnUnknownName", "BM_ReferenceUnorderedMapFind");
VELTO_BENCHMARK_PAIR("BM_GetKey", "BM_ReferenceBitsetTest");
VELTO_BENCHMARK_PAIR("BM_ProcessInput", "BM_ReferenceFlatAxisLoop");
VELTO_BENCHMARK_PAIR("BM_QueuePushPop", "BM_ReferenceDequePushPop");
