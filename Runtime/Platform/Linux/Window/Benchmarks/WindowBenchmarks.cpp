// The event pump over 1,000 pushed key events beside draining the same events with a bare SDL_PollEvent
// loop (with the count of the pump's buffer allocations per pass), and the per-event conversions beside
// plain references: window-to-screen scaling beside a multiply, the key translation beside a lookup in a
// 512-entry table.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Platform/Linux/Input/InputEventQueue.h"
#include "Runtime/Platform/Linux/Input/InputManager.h"
#include "Runtime/Platform/Linux/Window/Events/PlatformEventPump.h"
#include "Runtime/Platform/Linux/Window/ScreenManagerLinux.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tests/Support/CountingAllocator.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>

namespace
{
constexpr int kEventsPerPass = 1000;

void StartSDLOnce()
{
    [[maybe_unused]] static const bool started = []
    {
        SetUpPlayerMemoryForBenchmarks();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        InitializeSDL(false);
        GetManagerContext().managers[kInputManagerSlot] = new InputManager(kLabelBaseObject, kCreateDefault);
        return true;
    }();
}

void PushKeyEvents()
{
    SDL_Event event;
    SDL_zero(event);
    event.key.keysym.sym = SDLK_a;
    for (int i = 0; i < kEventsPerPass; ++i)
    {
        event.type = (i & 1) ? SDL_KEYUP : SDL_KEYDOWN;
        SDL_PushEvent(&event);
    }
}

void BM_PumpPlatformEventsOverKeys(benchmark::State& state)
{
    StartSDLOnce();
    CountingAllocator counting;
    SetEventPumpBufferLabel(counting.Label());
    uint32_t passes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        GetInputEventQueue().Clear();
        PushKeyEvents();
        state.ResumeTiming();
        PumpPlatformEvents();
        ++passes;
    }
    state.counters["buffer_allocations_per_pass"] = double(counting.allocations) / double(passes);
    SetEventPumpBufferLabel(kLabelInput);
    GetInputEventQueue().Clear();
    state.SetItemsProcessed(int64_t(state.iterations()) * kEventsPerPass);
}
BENCHMARK(BM_PumpPlatformEventsOverKeys);

void BM_BarePollOverKeys(benchmark::State& state)
{
    StartSDLOnce();
    for (auto _ : state)
    {
        state.PauseTiming();
        PushKeyEvents();
        state.ResumeTiming();
        SDL_Event event;
        while (SDL_PollEvent(&event) == 1)
            benchmark::DoNotOptimize(event.type);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEventsPerPass);
}
BENCHMARK(BM_BarePollOverKeys);

constexpr int kPoints = 1024;

std::array<WindowPoint, kPoints> MakePoints()
{
    std::array<WindowPoint, kPoints> points{};
    for (int i = 0; i < kPoints; ++i)
        points[i] = {float(i % 1920), float((i * 7) % 1080)};
    return points;
}

void BM_WindowToScreen(benchmark::State& state)
{
    StartSDLOnce();
    ScreenManagerLinux* screen = CreateScreenManager();
    // Fullscreen 800 x 600 on the dummy driver's 1024 x 768 desktop: a scaled, downscaled screen.
    screen->SetNoGraphicsResolution();
    screen->SetResolutionImmediate(800, 600, true, 60);
    const std::array<WindowPoint, kPoints> points = MakePoints();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const WindowPoint& point : points)
        {
            const WindowPoint scaled = screen->WindowToScreen(point);
            sum += scaled.x + scaled.y;
        }
        benchmark::DoNotOptimize(sum);
    }
    DestroyScreenManager();
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
}
BENCHMARK(BM_WindowToScreen);

void BM_PlainMultiply(benchmark::State& state)
{
    // In the same process state as the screen's benchmark (SDL running).
    StartSDLOnce();
    const std::array<WindowPoint, kPoints> points = MakePoints();
    float scaleX = 800.0f / 1024.0f, scaleY = 600.0f / 768.0f;
    benchmark::DoNotOptimize(scaleX);
    benchmark::DoNotOptimize(scaleY);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const WindowPoint& point : points)
            sum += point.x * scaleX + point.y * scaleY;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
}
BENCHMARK(BM_PlainMultiply);

std::array<SDL_Event, kPoints> MakeKeys()
{
    static const SDL_Keycode kKeys[] = {SDLK_a,      SDLK_UP,     SDLK_F5,    SDLK_KP_8,
                                        SDLK_RETURN, SDLK_LSHIFT, SDLK_SPACE, SDLK_AUDIONEXT};
    std::array<SDL_Event, kPoints> events{};
    for (int i = 0; i < kPoints; ++i)
    {
        events[i].type = SDL_KEYDOWN;
        events[i].key.keysym.sym = kKeys[i % 8];
    }
    return events;
}

void BM_KeyEventToKeyCode(benchmark::State& state)
{
    StartSDLOnce();
    const std::array<SDL_Event, kPoints> events = MakeKeys();
    for (auto _ : state)
    {
        int32_t sum = 0;
        for (const SDL_Event& event : events)
            sum += KeyEventToKeyCode(event);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
}
BENCHMARK(BM_KeyEventToKeyCode);

void BM_TableLookup512(benchmark::State& state)
{
    StartSDLOnce();
    std::array<int16_t, 512> table{};
    for (int i = 0; i < 512; ++i)
        table[i] = int16_t(i * 3);
    const std::array<SDL_Event, kPoints> events = MakeKeys();
    for (auto _ : state)
    {
        int32_t sum = 0;
        for (const SDL_Event& event : events)
            sum += table[uint32_t(event.key.keysym.sym) & 511u];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
}
BENCHMARK(BM_TableLookup512);
} // namespace

VELTO_BENCHMARK_PAIR("BM_PumpPlatformEventsOverKeys", "BM_BarePollOverKeys");
VELTO_BENCHMARK_PAIR("BM_WindowToScreen", "BM_PlainMultiply");
VELTO_BENCHMARK_PAIR("BM_KeyEventToKeyCode", "BM_TableLookup512");
