// Loading a bundle archive, beside the C library moving the same bytes:
//   the synchronous file load of a 10 MB bundle of 128 KiB LZ4 blocks, read in place with its CRC
//   checked, beside fread of the whole file into a malloc'd buffer (made once): at most 1.5 times its
//   time;
//   a cached download fed in 64 KiB chunks (the archive converted into a new version folder of the
//   download cache), beside fwrite of the same chunks to a new file: at most 2 times its time.
// Both files are read from the page cache: each run loads the file the previous run read. The bundle's
// unloading and the version folder's removal are outside the timed part.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Text/Hash128.h"
#include "Runtime/Core/Utility/Crc32.h"
#include "Runtime/Files/Archive/ArchiveRedirectBackend.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Loading/AssetBundles/AssetBundle.h"
#include "Runtime/Loading/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Loading/AssetBundles/AssetBundleManager.h"
#include "Runtime/Loading/AssetBundles/AssetBundleUnload.h"
#include "Runtime/Loading/Benchmarks/LoadingBenchmarkSupport.h"
#include "Runtime/Loading/Cache/CacheFolder.h"
#include "Runtime/Loading/Cache/CacheRegistry.h"
#include "Runtime/Loading/LoadingSetup.h"
#include "Runtime/Loading/Tests/BundleTestSupport.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
constexpr uint32_t kBundleBytes = 10u << 20;
constexpr size_t kChunkBytes = 64u << 10;
const char* const kUrl = "http://127.0.0.1/bundles/bench.bundle";

bool QuietConsole(LogKind, const char*, va_list)
{
    return false;
}

struct BundleSystem
{
    std::string folder;
    std::string bundlePath;
    loadingtest::BuiltBundle built;
    CacheFolder* cache = nullptr;

    BundleSystem()
    {
        SetUpPlayerMemoryForBenchmarks();
        StartObjectLibrariesForBenchmarks();
        SetupLoadingLibrary();
        RegisterAllCoreClasses();
        ClassRegistry::BuildRuntimeTypeIndices();
        InitializeManagerTable();
        CreateVirtualFileSystem();
        CreateAsyncReadManager();
        CreateObjectStore();
        CreateAssetBundleManager();
        SetConsoleHook(&QuietConsole);
        char pattern[] = "/tmp/velto-bundle-bench-XXXXXX";
        folder = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
        setenv("XDG_CACHE_HOME", (folder + "/cache-home").c_str(), 1);

        loadingtest::BundleSpec spec;
        spec.firstFile = "CAB-bench";
        spec.bundleName = "bench";
        spec.resourceBytes = kBundleBytes;
        spec.noisyResource = true;
        spec.blockBytes = 128u << 10;
        built = loadingtest::BuildBundleArchive(spec);
        bundlePath = folder + "/bench.bundle";
        if (FILE* file = std::fopen(bundlePath.c_str(), "wb"))
        {
            std::fwrite(built.archive.data(), 1, built.archive.size(), file);
            std::fclose(file);
        }
        GetCacheRegistry().Initialize(EngineString((folder + "/caches").c_str()), EngineString("Bench"));
        cache = GetCacheRegistry().GetDefaultCache();
        cache->WaitForIndex();
    }
};

BundleSystem& System()
{
    static BundleSystem system;
    return system;
}

uint32_t CrcOf(const loadingtest::BuiltBundle& built)
{
    return Crc32(built.uncompressed.data(), uint32_t(built.uncompressed.size()));
}

void LoadFromFileInPlaceWithCRC(benchmark::State& state)
{
    BundleSystem& system = System();
    const uint32_t crc = CrcOf(system.built);
    const EngineString path(system.bundlePath.c_str());
    for (auto _ : state)
    {
        auto* operation = VELTO_NEW(AssetBundleLoadFromFileOperation, kLabelTempAlloc)(kLabelTempAlloc);
        operation->SetExpectedCRC(crc);
        operation->SetPath(path);
        operation->LoadNow();
        AssetBundle* bundle = GetLoadedAssetBundle(*operation);
        operation->Release();
        state.PauseTiming();
        if (bundle == nullptr)
        {
            state.SkipWithError("the bundle did not load");
            break;
        }
        UnloadAssetBundleObjects(bundle, true);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(system.built.archive.size()));
}

void ReferenceFreadWholeFile(benchmark::State& state)
{
    BundleSystem& system = System();
    const size_t size = system.built.archive.size();
    // One buffer for every run, its pages touched before: the read alone is timed.
    auto* buffer = static_cast<uint8_t*>(std::calloc(size, 1));
    for (auto _ : state)
    {
        FILE* file = std::fopen(system.bundlePath.c_str(), "rb");
        size_t read = file != nullptr ? std::fread(buffer, 1, size, file) : 0;
        if (file != nullptr)
            std::fclose(file);
        benchmark::DoNotOptimize(buffer[read / 2]);
        if (read != size)
        {
            state.SkipWithError("short read");
            break;
        }
    }
    std::free(buffer);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

void CachedWriteFedIn64KiBChunks(benchmark::State& state)
{
    BundleSystem& system = System();
    const ByteVector& bytes = system.built.archive;
    uint32_t run = 0;
    for (auto _ : state)
    {
        char digits[33];
        std::snprintf(digits, sizeof(digits), "%032x", ++run);
        const Hash128 hash = StringToHash128(EngineString(digits));
        auto* download =
            VELTO_NEW(AssetBundleCachedDownloadOperation, kLabelDefault)(kLabelDefault, EngineString(kUrl));
        download->SetVersion(EngineString(kUrl), EngineString(), hash);
        download->SetCachePath(GetVersionFolderName(EngineString(kUrl), EngineString(), hash));
        bool fed = true;
        for (size_t at = 0; at < bytes.size() && fed; at += kChunkBytes)
            fed = download->Feed(bytes.data() + at, uint32_t(std::min(kChunkBytes, bytes.size() - at)));
        fed = fed && download->Finish();
        download->Retain();
        download->CompleteNow();
        AssetBundle* bundle = GetLoadedAssetBundle(*download);
        const bool cached = download->IsCachedArchive();
        download->Release();
        download->Release();
        state.PauseTiming();
        if (!fed || bundle == nullptr || !cached)
        {
            state.SkipWithError("the download was not cached");
            break;
        }
        UnloadAssetBundleObjects(bundle, true);
        std::error_code ignored;
        std::filesystem::remove_all(
            system.cache->GetFolderPath(GetVersionFolderName(EngineString(kUrl), EngineString(), hash), false).c_str(),
            ignored);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void ReferenceFwriteChunksToNewFile(benchmark::State& state)
{
    BundleSystem& system = System();
    const ByteVector& bytes = system.built.archive;
    const std::string path = system.folder + "/written.bin";
    for (auto _ : state)
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr)
        {
            state.SkipWithError("cannot write");
            break;
        }
        for (size_t at = 0; at < bytes.size(); at += kChunkBytes)
            std::fwrite(bytes.data() + at, 1, std::min(kChunkBytes, bytes.size() - at), file);
        std::fclose(file);
        state.PauseTiming();
        std::remove(path.c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
} // namespace

BENCHMARK(LoadFromFileInPlaceWithCRC)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReferenceFreadWholeFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CachedWriteFedIn64KiBChunks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReferenceFwriteChunksToNewFile)->Unit(benchmark::kMillisecond)->UseRealTime();

VELTO_BENCHMARK_PAIR("LoadFromFileInPlaceWithCRC", "ReferenceFreadWholeFile");
VELTO_BENCHMARK_PAIR("CachedWriteFedIn64KiBChunks", "ReferenceFwriteChunksToNewFile");
