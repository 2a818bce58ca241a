// The published lookup of the vertex declaration cache beside the same ordered map behind a std::mutex,
// on 1, 4 and 8 threads: render jobs build draws on several threads at once.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tests/Support/CLibraryAllocator.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <mutex>

namespace
{
constexpr int32_t kLayoutCount = 24;

VertexChannelLayout MakeLayout(int32_t n)
{
    VertexChannelLayout layout{};
    layout.channels[0] = {0, 0, 0, 3};
    layout.channels[1] = {0, 12, 0, 3};
    layout.channels[2] = {0, 24, 2, uint8_t(n % 4 + 1)};
    layout.channels[3] = {0, uint8_t(28 + n / 4), 0, 2};
    return layout;
}

const VertexChannelLayout* Layouts()
{
    static VertexChannelLayout layouts[kLayoutCount];
    static bool made = [&]
    {
        for (int32_t i = 0; i < kLayoutCount; ++i)
            layouts[i] = MakeLayout(i);
        return true;
    }();
    (void)made;
    return layouts;
}

class PlainCache : public VertexDeclarationCache
{
public:
    ~PlainCache() override { Clear(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout&) override { return new VertexDeclaration; }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override { delete declaration; }
};

PlainCache& PublishedCache()
{
    static PlainCache* cache = []
    {
        SetUpPlayerMemoryForBenchmarks();
        auto* made = new PlainCache;
        for (int32_t i = 0; i < kLayoutCount; ++i)
            made->GetVertexDeclaration(Layouts()[i]);
        made->PublishPending();
        return made;
    }();
    return *cache;
}

struct LayoutLess
{
    bool operator()(const VertexChannelLayout& a, const VertexChannelLayout& b) const
    {
        return std::memcmp(&a, &b, sizeof(VertexChannelLayout)) < 0;
    }
};

// The reference: the plain way to share such a table between threads.
struct LockedMap
{
    std::mutex mutex;
    CLibraryMap<VertexChannelLayout, VertexDeclaration*, LayoutLess> map;
    VertexDeclaration declarations[kLayoutCount];

    LockedMap()
    {
        for (int32_t i = 0; i < kLayoutCount; ++i)
            map.emplace(Layouts()[i], &declarations[i]);
    }
    VertexDeclaration* Find(const VertexChannelLayout& layout)
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = map.find(layout);
        return found != map.end() ? found->second : nullptr;
    }
};

LockedMap& Reference()
{
    static LockedMap map;
    return map;
}

void BM_VertexDeclarationCachePublished(benchmark::State& state)
{
    PlainCache& cache = PublishedCache();
    const VertexChannelLayout* layouts = Layouts();
    int32_t next = state.thread_index() * 7 % kLayoutCount;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(cache.GetVertexDeclaration(layouts[next]));
        next = next + 1 == kLayoutCount ? 0 : next + 1;
    }
}
BENCHMARK(BM_VertexDeclarationCachePublished)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

void BM_MutexMapReference(benchmark::State& state)
{
    LockedMap& reference = Reference();
    const VertexChannelLayout* layouts = Layouts();
    int32_t next = state.thread_index() * 7 % kLayoutCount;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(reference.Find(layouts[next]));
        next = next + 1 == kLayoutCount ? 0 : next + 1;
    }
}
BENCHMARK(BM_MutexMapReference)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();
} // namespace

VELTO_BENCHMARK_PAIR("BM_VertexDeclarationCachePublished", "BM_MutexMapReference");
