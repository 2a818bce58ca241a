// Writing and converting archives beside the libraries they wrap: the writer's 131072-byte LZ4 chunks
// over 64 MiB beside LZ4_compress_default on the same chunks; an LZMA archive converted to LZ4 chunks
// (inline and on the worker thread) beside liblzma's raw decoder plus LZ4_compress_default called
// directly; and 256 MiB through the block queue between a producer and a consumer thread beside memcpy
// of the same pieces. Outputs go to scratch files; the references' buffers come from the C library.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Files/Archive/ArchiveConverter.h"
#include "Runtime/Files/Archive/ArchiveWriter.h"
#include "Runtime/Files/Benchmarks/ArchiveBenchmarkData.h"
#include "Runtime/Files/Benchmarks/BenchmarkFileSystem.h"
#include "Runtime/Files/BlockQueueStore.h"
#include "Runtime/Files/VirtualFileSystem.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tools/ArchiveFileWriter/ArchiveFileWriter.h"

#include <benchmark/benchmark.h>
#include <lz4.h>
#include <lzma.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
constexpr uint32_t kChunk = 131072;
constexpr uint32_t kWriterData = 64u << 20;
// LZMA encoding under emulation is slow: the converted archive is smaller.
constexpr uint32_t kLzmaData = 4u << 20;
constexpr uint64_t kQueueData = 256ull << 20;
constexpr uint32_t kProducerPiece = 65536;
constexpr uint32_t kConsumerPiece = 32768;
constexpr uint32_t kRing = 8u << 20;

using MallocBytes = std::vector<uint8_t, MallocAllocator<uint8_t>>;

void SetUpFiles()
{
    static bool done = []
    {
        UseBenchmarkFileSystem();
        return true;
    }();
    (void)done;
}

// Outputs go to local files: a memory file's paged store would be what the figures measure.
std::string ScratchOutput(const char* name)
{
    return std::string("/tmp/velto-bench-") + std::to_string(getpid()) + "-" + name;
}
const std::string& WriterOutput()
{
    static std::string path = ScratchOutput("writer.velto");
    return path;
}
const std::string& ConverterOutput()
{
    static std::string path = ScratchOutput("converted.velto");
    return path;
}

const ByteVector& WriterData()
{
    static ByteVector data = SampleBytes(kWriterData);
    return data;
}

void BM_WriterLZ4Chunks(benchmark::State& state)
{
    SetUpFiles();
    const ByteVector& data = WriterData();
    for (auto _ : state)
    {
        ArchiveWriter writer;
        if (!writer.Create(WriterOutput().c_str(), false) || !writer.BeginChunkedBlock(CompressionType::LZ4, 1, kChunk))
            std::abort();
        if (!writer.AddNode("data", 0, data.data(), uint32_t(data.size())) || !writer.Finish(nullptr))
            std::abort();
        GetVirtualFileSystem()->Delete(WriterOutput().c_str(), false);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWriterData);
}

void BM_ReferenceLZ4Chunks(benchmark::State& state)
{
    const ByteVector& data = WriterData();
    MallocBytes output(LZ4_compressBound(kChunk));
    for (auto _ : state)
    {
        for (uint32_t at = 0; at < kWriterData; at += kChunk)
        {
            int n = LZ4_compress_default(reinterpret_cast<const char*>(data.data() + at),
                                         reinterpret_cast<char*>(output.data()), int(kChunk), int(kChunk));
            benchmark::DoNotOptimize(n);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWriterData);
}

struct LzmaArchive
{
    LzmaArchive()
    {
        ByteVector data = SampleBytes(kLzmaData);
        ArchiveFileSpec spec;
        for (uint32_t at = 0; at < kLzmaData; at += kChunk)
        {
            ArchiveWriterBlock block;
            block.data.assign(data.begin() + at, data.begin() + std::min(kLzmaData, at + kChunk));
            block.kind = CompressionType::LZMA;
            block.lzmaEndMark = false;
            payloads.push_back(CompressPayload(CompressionType::LZMA, block.data, false));
            spec.blocks.push_back(std::move(block));
        }
        spec.nodes = LayOutNodes({{"CAB-bench", kLzmaData}});
        bytes = WriteArchiveFile(spec);
    }
    ByteVector bytes;
    std::vector<ByteVector> payloads;
};

const LzmaArchive& Lzma()
{
    static LzmaArchive archive;
    return archive;
}

class BenchOwner : public ArchiveConverterCallbacks
{
public:
    bool OnHeaderRead(ArchiveConverter& converter, ArchiveReader&) override
    {
        return converter.OpenOutput(ConverterOutput().c_str(), CompressionType::LZ4, kChunk);
    }
    bool OnDirectoryRead(ArchiveConverter&, ArchiveReader&) override { return true; }
};

void BM_ConvertLzmaToLZ4(benchmark::State& state)
{
    SetUpFiles();
    const ByteVector& input = Lzma().bytes;
    bool threaded = state.range(0) != 0;
    for (auto _ : state)
    {
        BenchOwner owner;
        ArchiveConverter converter(&owner, threaded);
        for (size_t at = 0; at < input.size(); at += 16384)
        {
            if (converter.Write(input.data() + at, uint32_t(std::min<size_t>(16384, input.size() - at))) < 0)
                std::abort();
        }
        if (!converter.Finish(nullptr))
            std::abort();
        GetVirtualFileSystem()->Delete(ConverterOutput().c_str(), false);
    }
    state.SetLabel(threaded ? "threaded" : "inline");
    state.SetBytesProcessed(int64_t(state.iterations()) * kLzmaData);
}

void BM_ReferenceLzmaDecodeLZ4Encode(benchmark::State& state)
{
    const LzmaArchive& archive = Lzma();
    MallocBytes decoded(kChunk);
    MallocBytes encoded(LZ4_compressBound(kChunk));
    for (auto _ : state)
    {
        for (const ByteVector& payload : archive.payloads)
        {
            lzma_options_lzma options;
            lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
            if (lzma_properties_decode(&filters[0], nullptr, payload.data(), 5) != LZMA_OK)
                std::abort();
            lzma_stream stream = LZMA_STREAM_INIT;
            if (lzma_raw_decoder(&stream, filters) != LZMA_OK)
                std::abort();
            free(filters[0].options);
            stream.next_in = payload.data() + 5;
            stream.avail_in = payload.size() - 5;
            stream.next_out = decoded.data();
            stream.avail_out = kChunk;
            lzma_ret decodedResult = lzma_code(&stream, LZMA_RUN);
            lzma_end(&stream);
            if ((decodedResult != LZMA_OK && decodedResult != LZMA_STREAM_END) || stream.avail_out != 0)
                std::abort();
            int n = LZ4_compress_default(reinterpret_cast<const char*>(decoded.data()),
                                         reinterpret_cast<char*>(encoded.data()), int(kChunk), int(encoded.size()));
            benchmark::DoNotOptimize(n);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kLzmaData);
}

MallocBytes& Ring(int which)
{
    static MallocBytes rings[2] = {MallocBytes(kRing, 0x5A), MallocBytes(kRing)};
    return rings[which];
}

void BM_QueueProducerConsumer(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    const MallocBytes& source = Ring(0);
    MallocBytes& destination = Ring(1);
    for (auto _ : state)
    {
        BlockQueueStore* queue = VELTO_NEW(BlockQueueStore, kLabelFile)(kLabelFile);
        queue->SetUnlimited(false);
        std::thread producer(
            [&]
            {
                for (uint64_t at = 0; at < kQueueData; at += kProducerPiece)
                    queue->WriteAt(0, kProducerPiece, source.data() + at % kRing);
                queue->EndInput();
            });
        for (uint64_t at = 0; at < kQueueData; at += kConsumerPiece)
        {
            if (queue->ReadAt(at, kConsumerPiece, destination.data() + at % kRing) != kConsumerPiece)
                std::abort();
            queue->ReleaseBefore(at + kConsumerPiece);
        }
        producer.join();
        queue->Release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kQueueData));
}

void BM_ReferenceQueueMemcpy(benchmark::State& state)
{
    const MallocBytes& source = Ring(0);
    MallocBytes& destination = Ring(1);
    for (auto _ : state)
    {
        for (uint64_t at = 0; at < kQueueData; at += kProducerPiece)
            std::memcpy(destination.data() + at % kRing, source.data() + at % kRing, kProducerPiece);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kQueueData));
}
} // namespace

BENCHMARK(BM_WriterLZ4Chunks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReferenceLZ4Chunks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertLzmaToLZ4)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReferenceLzmaDecodeLZ4Encode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QueueProducerConsumer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReferenceQueueMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

VELTO_BENCHMARK_PAIR("BM_WriterLZ4Chunks", "BM_ReferenceLZ4Chunks");
VELTO_BENCHMARK_PAIR("BM_ConvertLzmaToLZ4/0", "BM_ReferenceLzmaDecodeLZ4Encode");
VELTO_BENCHMARK_PAIR("BM_ConvertLzmaToLZ4/1", "BM_ReferenceLzmaDecodeLZ4Encode");
VELTO_BENCHMARK_PAIR("BM_QueueProducerConsumer", "BM_ReferenceQueueMemcpy");
