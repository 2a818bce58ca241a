// A device event delivered to 8 registered plug-ins beside 8 direct calls of the same entry points
// (target: at most 1.5x, the list's synchronisation included), and a cursor cache hit beside a
// std::map<uint32_t, record>::find over the same number of entries (target: at most 1.5x). Ratios are
// read between the rows of one run.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Platform/Linux/Window/SDLCursor.h"
#include "Runtime/Player/HardwareCursors.h"
#include "Runtime/Player/NativePlugins.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <map>
#include <vector>

namespace
{
constexpr int kPlugins = 8;
constexpr int kCursors = 32;

volatile int32_t s_Sink = 0;

template <int N>
__attribute__((noinline)) void DeviceEntry(void*, int32_t type, int32_t event)
{
    s_Sink = s_Sink + type + event + N;
}

using Entry = void (*)(void*, int32_t, int32_t);
const Entry kEntries[kPlugins] = {&DeviceEntry<0>, &DeviceEntry<1>, &DeviceEntry<2>, &DeviceEntry<3>,
                                  &DeviceEntry<4>, &DeviceEntry<5>, &DeviceEntry<6>, &DeviceEntry<7>};

void RegisterBenchmarkPlugins()
{
    SetUpPlayerMemoryForBenchmarks();
    static const bool done = []
    {
        for (int i = 0; i < kPlugins; ++i)
        {
            NativePluginEntryPoints entryPoints{};
            entryPoints.setGraphicsDevice = kEntries[i];
            RegisterStaticNativePlugin(reinterpret_cast<void*>(uintptr_t(i + 1)), entryPoints);
        }
        return true;
    }();
    benchmark::DoNotOptimize(done);
}

void BM_SendGraphicsDeviceEventToPlugins(benchmark::State& state)
{
    RegisterBenchmarkPlugins();
    for (auto _ : state)
        SendGraphicsDeviceEventToPlugins(nullptr, 17, 1);
}
BENCHMARK(BM_SendGraphicsDeviceEventToPlugins);

void BM_ReferenceDirectPluginCalls(benchmark::State& state)
{
    // The table is read through a volatile pointer so the calls stay indirect, as the plug-in list's are.
    const Entry* volatile entries = kEntries;
    for (auto _ : state)
    {
        for (int i = 0; i < kPlugins; ++i)
            entries[i](nullptr, 17, 1);
    }
}
BENCHMARK(BM_ReferenceDirectPluginCalls);

// Cursors over stand-ins: SDL calls that do nothing and textures that are plain objects.
class BenchTexture : public Object
{
public:
    BenchTexture() : Object(kLabelBaseObject) {}
    const TypeRecord* GetType() const override { return &Object::s_Type; }
    uint32_t textureID = 0;
};

class BenchTextures : public ICursorTextureAccess
{
public:
    uint32_t GetTextureID(Object& texture) override { return static_cast<BenchTexture&>(texture).textureID; }
    int32_t GetDataWidth(Object&) override { return 16; }
    int32_t GetDataHeight(Object&) override { return 16; }
    bool ExtractRGBA32(Object&, uint8_t*, int32_t, int32_t, int32_t) override { return true; }
};

SDL_Surface* NoSurface(void*, int, int, int, int, Uint32, Uint32, Uint32, Uint32)
{
    static SDL_Surface s_Surface{};
    return &s_Surface;
}
void NoFreeSurface(SDL_Surface*) {}
SDL_Cursor* TokenCursor(SDL_Surface*, int, int)
{
    static char s_Cursors[kCursors + 1];
    static int s_Next = 0;
    return reinterpret_cast<SDL_Cursor*>(&s_Cursors[s_Next++ % (kCursors + 1)]);
}
void NoSetCursor(SDL_Cursor* cursor)
{
    benchmark::DoNotOptimize(cursor);
}
SDL_Cursor* NoGetCursor()
{
    return nullptr;
}
void NoFreeCursor(SDL_Cursor*) {}
int NoShowCursor(int)
{
    return 0;
}

BenchTextures s_Textures;
std::vector<BenchTexture*>& CachedTextures()
{
    static std::vector<BenchTexture*> s_List;
    return s_List;
}

void FillCursorCache()
{
    SetUpPlayerMemoryForBenchmarks();
    static const bool done = []
    {
        SetSDLCursorFunctions(
            {&NoSurface, &NoFreeSurface, &TokenCursor, &NoSetCursor, &NoGetCursor, &NoFreeCursor, &NoShowCursor});
        InterfaceSlot<ICursorTextureAccess>::Set(&s_Textures);
        for (int i = 0; i < kCursors; ++i)
        {
            BenchTexture* texture = new BenchTexture;
            texture->textureID = uint32_t(i * 7 + 11);
            CachedTextures().push_back(texture);
            SetCursorFromTexture(texture, Vector2f(1.0f, 1.0f), kCursorModeAuto);
        }
        return true;
    }();
    benchmark::DoNotOptimize(done);
}

void BM_CursorCacheHit(benchmark::State& state)
{
    FillCursorCache();
    const std::vector<BenchTexture*>& textures = CachedTextures();
    size_t i = 0;
    for (auto _ : state)
    {
        SetCursorFromTexture(textures[i], Vector2f(1.0f, 1.0f), kCursorModeAuto);
        i = i + 1 == textures.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_CursorCacheHit);

void BM_ReferenceMapFind(benchmark::State& state)
{
    std::map<uint32_t, CursorRecord, std::less<uint32_t>, MallocAllocator<std::pair<const uint32_t, CursorRecord>>> map;
    std::vector<uint32_t> keys;
    for (int i = 0; i < kCursors; ++i)
    {
        keys.push_back(uint32_t(i * 7 + 11));
        map.emplace(keys.back(), CursorRecord{});
    }
    size_t i = 0;
    for (auto _ : state)
    {
        auto found = map.find(keys[i]);
        benchmark::DoNotOptimize(found);
        i = i + 1 == keys.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_ReferenceMapFind);
} // namespace

VELTO_BENCHMARK_PAIR("BM_SendGraphicsDeviceEventToPlugins", "BM_ReferenceDirectPluginCalls");
VELTO_BENCHMARK_PAIR("BM_CursorCacheHit", "BM_ReferenceMapFind");
