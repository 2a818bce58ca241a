// Archive reads beside the libraries they wrap, over archives held in memory: 131072-byte LZ4 blocks
// of a 64 MiB archive read in 1 MiB pieces beside LZ4_decompress_safe on the same blocks; stored
// blocks beside memcpy; LZMA blocks beside liblzma's raw decoder alone; one Streamed LZMA block read
// in 64 KiB windows beside one Decompress call; and random 4 KiB reads from 1 and 8 threads, with the
// 99th percentile of one read's time. The references' buffers come from the C library.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Files/Archive/ArchiveReader.h"
#include "Runtime/Files/Benchmarks/ArchiveBenchmarkData.h"
#include "Runtime/Files/Compression/CompressionCodecs.h"
#include "Runtime/Files/DataStreamFileOperations.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tools/ArchiveFileWriter/ArchiveFileWriter.h"

#include <benchmark/benchmark.h>
#include <lz4.h>
#include <lzma.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <vector>

namespace
{
constexpr uint32_t kBlockSize = 131072;
constexpr uint32_t kPiece = 1u << 20;
constexpr uint32_t kLargeArchive = 64u << 20;
// LZMA encoding under emulation is slow: its archives are smaller.
constexpr uint32_t kLzmaArchive = 4u << 20;

using MallocBytes = std::vector<uint8_t, MallocAllocator<uint8_t>>;

// One archive in memory with its reader, and its blocks' payloads for the references.
struct MemoryArchive
{
    MemoryArchive(uint32_t totalSize, uint32_t blockSize, CompressionType kind, bool streamed)
    {
        SetUpPlayerMemoryForBenchmarks();
        ByteVector data = SampleBytes(totalSize);
        ArchiveFileSpec spec;
        for (uint32_t offset = 0; offset < totalSize; offset += blockSize)
        {
            ArchiveWriterBlock block;
            block.data.assign(data.begin() + offset, data.begin() + std::min(totalSize, offset + blockSize));
            block.kind = kind;
            block.streamed = streamed;
            payloads.push_back(CompressPayload(kind, block.data));
            spec.blocks.push_back(std::move(block));
        }
        bytes = WriteArchiveFile(spec);
        entry = CreateMemoryFileEntry(kLabelFile, kFileOpenRead, bytes.data(), uint32_t(bytes.size()), false);
        reader = VELTO_NEW(ArchiveReader, kLabelFile)(kLabelFile);
        if (reader->Open(entry.Entry(), 0) != 0)
            std::abort();
        size = totalSize;
        this->blockSize = blockSize;
    }

    ByteVector bytes;
    std::vector<ByteVector> payloads;
    StreamFileEntry entry;
    ArchiveReader* reader = nullptr;
    uint32_t size = 0;
    uint32_t blockSize = 0;
};

MemoryArchive& LZ4Archive()
{
    static MemoryArchive archive(kLargeArchive, kBlockSize, CompressionType::LZ4, false);
    return archive;
}
MemoryArchive& StoredArchive()
{
    static MemoryArchive archive(kLargeArchive, kBlockSize, CompressionType::None, false);
    return archive;
}
MemoryArchive& LzmaArchive()
{
    static MemoryArchive archive(kLzmaArchive, kBlockSize, CompressionType::LZMA, false);
    return archive;
}
MemoryArchive& StreamedLzmaArchive()
{
    static MemoryArchive archive(kLzmaArchive, kLzmaArchive, CompressionType::LZMA, true);
    return archive;
}

void ReadWholeArchive(benchmark::State& state, MemoryArchive& archive)
{
    MallocBytes buffer(kPiece);
    for (auto _ : state)
    {
        for (uint64_t position = 0; position < archive.size; position += kPiece)
        {
            uint64_t got = 0;
            archive.reader->Read(position, kPiece, buffer.data(), &got);
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * archive.size);
}

void BM_ArchiveReadLZ4(benchmark::State& state)
{
    ReadWholeArchive(state, LZ4Archive());
}

void BM_ReferenceLZ4DecompressSafe(benchmark::State& state)
{
    MemoryArchive& archive = LZ4Archive();
    MallocBytes buffer(kBlockSize);
    for (auto _ : state)
    {
        for (const ByteVector& payload : archive.payloads)
        {
            LZ4_decompress_safe(reinterpret_cast<const char*>(payload.data()), reinterpret_cast<char*>(buffer.data()),
                                int(payload.size()), int(kBlockSize));
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * archive.size);
}

void BM_ArchiveReadStored(benchmark::State& state)
{
    ReadWholeArchive(state, StoredArchive());
}

void BM_ReferenceMemcpy(benchmark::State& state)
{
    MemoryArchive& archive = StoredArchive();
    MallocBytes source(archive.bytes.begin(), archive.bytes.end());
    MallocBytes buffer(kPiece);
    // The same bytes from where the archive stores them: behind the header and blocks info, at an
    // address a copy may find less aligned than the start of an allocation.
    uint64_t dataStart = archive.reader->GetHeader().GetDataOffset();
    for (auto _ : state)
    {
        for (uint64_t position = 0; position < archive.size; position += kPiece)
        {
            std::memcpy(buffer.data(), source.data() + dataStart + position, kPiece);
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * archive.size);
}

void BM_ArchiveReadLZMA(benchmark::State& state)
{
    ReadWholeArchive(state, LzmaArchive());
}

void BM_ReferenceLzmaRawDecoder(benchmark::State& state)
{
    MemoryArchive& archive = LzmaArchive();
    MallocBytes buffer(kBlockSize);
    for (auto _ : state)
    {
        for (const ByteVector& payload : archive.payloads)
        {
            lzma_options_lzma options{};
            uint32_t packed = payload[0];
            options.lc = packed % 9;
            options.lp = packed / 9 % 5;
            options.pb = packed / 45;
            options.dict_size = kBlockSize;
            lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
            lzma_stream stream = LZMA_STREAM_INIT;
            lzma_raw_decoder(&stream, filters);
            stream.next_in = payload.data() + 5;
            stream.avail_in = payload.size() - 5;
            stream.next_out = buffer.data();
            stream.avail_out = kBlockSize;
            lzma_code(&stream, LZMA_RUN);
            lzma_end(&stream);
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * archive.size);
}

void BM_ArchiveReadStreamedLZMA(benchmark::State& state)
{
    ReadWholeArchive(state, StreamedLzmaArchive());
}

void BM_ReferenceOneShotLZMA(benchmark::State& state)
{
    MemoryArchive& archive = StreamedLzmaArchive();
    LZMADecompressor decompressor;
    MallocBytes buffer(archive.size);
    for (auto _ : state)
    {
        uint32_t in = uint32_t(archive.payloads[0].size());
        uint32_t out = archive.size;
        decompressor.Decompress(archive.payloads[0].data(), &in, buffer.data(), &out);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * archive.size);
}

std::mutex s_LatencyMutex;
std::vector<double> s_Latencies;

void BM_ArchiveRandomReads(benchmark::State& state)
{
    MemoryArchive& archive = LZ4Archive();
    std::mt19937 random(uint32_t(state.thread_index()) * 7919u + 1u);
    uint8_t buffer[4096];
    std::vector<double> latencies;
    latencies.reserve(4096);
    for (auto _ : state)
    {
        uint64_t position = uint64_t(random() % (archive.size / 4096)) * 4096;
        auto start = std::chrono::steady_clock::now();
        uint64_t got = 0;
        archive.reader->Read(position, sizeof(buffer), buffer, &got);
        latencies.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(buffer);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 4096);
    {
        std::lock_guard<std::mutex> lock(s_LatencyMutex);
        s_Latencies.insert(s_Latencies.end(), latencies.begin(), latencies.end());
    }
    if (state.thread_index() == 0)
    {
        // Every thread has added its times once thread 0 passes the closing barrier of the run.
        std::lock_guard<std::mutex> lock(s_LatencyMutex);
        if (!s_Latencies.empty())
        {
            std::sort(s_Latencies.begin(), s_Latencies.end());
            state.counters["p99_us"] = s_Latencies[size_t(double(s_Latencies.size() - 1) * 0.99)];
        }
        s_Latencies.clear();
    }
}
} // namespace

BENCHMARK(BM_ArchiveReadLZ4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceLZ4DecompressSafe)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveReadStored)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceMemcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveReadLZMA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceLzmaRawDecoder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveReadStreamedLZMA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceOneShotLZMA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveRandomReads)->Threads(1)->Threads(8)->UseRealTime();

VELTO_BENCHMARK_PAIR("BM_ArchiveReadLZ4", "BM_ReferenceLZ4DecompressSafe");
VELTO_BENCHMARK_PAIR("BM_ArchiveReadStored", "BM_ReferenceMemcpy");
VELTO_BENCHMARK_PAIR("BM_ArchiveReadLZMA", "BM_ReferenceLzmaRawDecoder");
VELTO_BENCHMARK_PAIR("BM_ArchiveReadStreamedLZMA", "BM_ReferenceOneShotLZMA");
