// ConvertVertexChannels from Float to Float16 and to UNorm8 over 65 535 vertices beside a scalar loop
// that converts one component at a time (FloatToHalf per component; the clamp, scale and truncation per
// component), each pair timed together (target: at least 2x faster, ratio <= 0.5). And the vertex
// declaration hit path at 1 and 8 threads beside the same sorted cache under std::shared_mutex (target:
// no slower, ratio <= 1).

#include "Runtime/Core/Benchmarks/PairedBenchmark.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Mesh/VertexChannelConversion.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Math/HalfFloat.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace
{
constexpr uint32_t kVertexCount = 65535;

// Position Float x 3 and normal Float x 3 in one stream, the mesh form; the destination one stream of
// position and normal in the target format with w components.
struct ConversionFixture
{
    explicit ConversionFixture(uint8_t format)
    {
        source.Resize(kVertexCount, 0x3, 0, DefaultStreamLayout(), DefaultChannelFormats());
        uint32_t state = 2463534242u;
        for (uint32_t i = 0; i < kVertexCount * 6; ++i)
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const float value = float(state >> 8) * (2.5f / 16777216.0f) - 1.25f;
            std::memcpy(source.GetData() + i * 4, &value, 4);
        }
        ChannelFormatList formats = DefaultChannelFormats();
        formats.channels[0] = {format, 4};
        formats.channels[1] = {format, 4};
        destination.Resize(kVertexCount, 0x3, 0, DefaultStreamLayout(), formats);
        reference.resize(destination.GetDataSize());
    }
    ~ConversionFixture()
    {
        source.Deallocate();
        destination.Deallocate();
    }

    VertexData source;
    VertexData destination;
    std::vector<uint8_t, MallocAllocator<uint8_t>> reference;
};

uint8_t ScalarUNorm8(float x)
{
    if (!(x >= 0.0f))
        x = 0.0f;
    else if (x > 1.0f)
        x = 1.0f;
    return uint8_t(int32_t(x * 255.0f + 0.5f));
}

// The straightforward form: per vertex, per channel, per component through the conversion function.
template <typename Destination, typename Convert>
void ScalarConvert(const VertexData& source, uint8_t* destination, uint32_t destinationStride, Convert convert,
                   Destination wPosition)
{
    const uint8_t* bytes = source.GetData();
    const uint32_t stride = source.GetStream(0).stride;
    for (uint32_t v = 0; v < kVertexCount; ++v)
        for (uint32_t c = 0; c < 2; ++c)
        {
            Destination* out = reinterpret_cast<Destination*>(destination + v * destinationStride) + c * 4;
            for (uint32_t k = 0; k < 3; ++k)
            {
                float value;
                std::memcpy(&value, bytes + v * stride + c * 12 + k * 4, 4);
                out[k] = convert(value);
            }
            out[3] = c == 0 ? wPosition : Destination(0);
        }
}

void BM_ConvertFloatToFloat16(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    ConversionFixture fixture(kChannelFormatFloat16);
    PairedBenchmark pair(state);
    for (auto _ : state)
        pair.Sample([&] { CopyVertexDataChannels(kVertexCount, 0x3, fixture.source, fixture.destination); },
                    [&]
                    {
                        ScalarConvert<uint16_t>(fixture.source, fixture.reference.data(),
                                                fixture.destination.GetStream(0).stride, FloatToHalf, 0x3C00);
                    });
    if (std::memcmp(fixture.reference.data(), fixture.destination.GetData(), fixture.reference.size()) != 0)
        state.SkipWithError("the conversion and the scalar loop disagree");
}
BENCHMARK(BM_ConvertFloatToFloat16)->Unit(benchmark::kMicrosecond);

void BM_ConvertFloatToUNorm8(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    ConversionFixture fixture(kChannelFormatUNorm8);
    PairedBenchmark pair(state);
    for (auto _ : state)
        pair.Sample([&] { CopyVertexDataChannels(kVertexCount, 0x3, fixture.source, fixture.destination); },
                    [&]
                    {
                        ScalarConvert<uint8_t>(fixture.source, fixture.reference.data(),
                                               fixture.destination.GetStream(0).stride, ScalarUNorm8, 255);
                    });
    if (std::memcmp(fixture.reference.data(), fixture.destination.GetData(), fixture.reference.size()) != 0)
        state.SkipWithError("the conversion and the scalar loop disagree");
}
BENCHMARK(BM_ConvertFloatToUNorm8)->Unit(benchmark::kMicrosecond);

// A device whose declarations are fixed objects: the benchmark measures the cache, not the device.
class DeclarationDevice : public NullGfxDevice
{
public:
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout) override
    {
        uint32_t sum = 0;
        for (const VertexChannelDesc& channel : layout.channels)
            sum = sum * 31u + channel.offset + channel.stream * 7u + channel.dimension;
        return &m_Declarations[sum % 64];
    }

private:
    VertexDeclaration m_Declarations[64];
};

// The same sorted (key, declaration) cache guarded by std::shared_mutex.
class SharedMutexCache
{
public:
    VertexDeclaration* Find(uint32_t keyLow, uint32_t keyHigh)
    {
        std::shared_lock<std::shared_mutex> hold(m_Mutex);
        const auto found = std::lower_bound(m_Entries.begin(), m_Entries.end(), Entry{keyLow, keyHigh, nullptr});
        return found != m_Entries.end() && found->keyLow == keyLow && found->keyHigh == keyHigh ? found->declaration
                                                                                                : nullptr;
    }
    void Insert(uint32_t keyLow, uint32_t keyHigh, VertexDeclaration* declaration)
    {
        std::unique_lock<std::shared_mutex> hold(m_Mutex);
        const Entry entry{keyLow, keyHigh, declaration};
        m_Entries.insert(std::lower_bound(m_Entries.begin(), m_Entries.end(), entry), entry);
    }

private:
    struct Entry
    {
        uint32_t keyLow;
        uint32_t keyHigh;
        VertexDeclaration* declaration;
        bool operator<(const Entry& other) const
        {
            return keyHigh != other.keyHigh ? keyHigh < other.keyHigh : keyLow < other.keyLow;
        }
    };
    std::vector<Entry, MallocAllocator<Entry>> m_Entries;
    std::shared_mutex m_Mutex;
};

// The channel sets a renderer asks one format for, all cached before timing starts.
constexpr uint32_t kRequests[16] = {0x01, 0x03, 0x07, 0x09, 0x0B, 0x0F, 0x19, 0x1B,
                                    0x1F, 0x83, 0x87, 0x89, 0x8B, 0x8F, 0x9F, 0xFF};
constexpr uint32_t kLookupsPerIteration = 1024;

DeclarationDevice* s_Device = nullptr;
VertexFormat* s_Format = nullptr;
SharedMutexCache* s_Reference = nullptr;

void SetUpDeclarationCaches()
{
    static const bool done = []
    {
        SetUpPlayerMemoryForBenchmarks();
        s_Device = new DeclarationDevice();
        BindGfxDeviceToCurrentThread(s_Device);
        s_Format = GetMeshVertexFormatManager().GetVertexFormatForChannels(0x0B);
        s_Reference = new SharedMutexCache();
        for (uint32_t channels : kRequests)
            s_Reference->Insert(channels, 0, s_Format->GetVertexDeclaration(channels));
        return true;
    }();
    (void)done;
}

void BM_VertexDeclarationHit(benchmark::State& state)
{
    SetUpDeclarationCaches();
    BindGfxDeviceToCurrentThread(s_Device);
    uint32_t i = uint32_t(state.thread_index()) * 5;
    for (auto _ : state)
        for (uint32_t n = 0; n < kLookupsPerIteration; ++n)
            benchmark::DoNotOptimize(s_Format->GetVertexDeclaration(kRequests[i++ & 15]));
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookupsPerIteration);
}
BENCHMARK(BM_VertexDeclarationHit)->Threads(1)->Threads(8)->UseRealTime();

void BM_SharedMutexDeclarationHit(benchmark::State& state)
{
    SetUpDeclarationCaches();
    uint32_t i = uint32_t(state.thread_index()) * 5;
    for (auto _ : state)
        for (uint32_t n = 0; n < kLookupsPerIteration; ++n)
            benchmark::DoNotOptimize(s_Reference->Find(kRequests[i++ & 15], 0));
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookupsPerIteration);
}
BENCHMARK(BM_SharedMutexDeclarationHit)->Threads(1)->Threads(8)->UseRealTime();
} // namespace

VELTO_BENCHMARK_PAIR("BM_VertexDeclarationHit", "BM_SharedMutexDeclarationHit");
