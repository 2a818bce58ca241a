// Scene loads of 1 k and 10 k objects (root game objects with their transforms) from a level file and
// a shared-assets file: the load's Perform on the loading thread ("performMs", reported beside a raw
// read of both files), the frames of an asynchronous load at background loading priority 1
// ("maxSlicedFrameMs", the frames before the activation frame, should stay within 4 ms plus one object;
// "activationMs" is the frame that awakes the scene), and the unload of the scene afterwards, whose
// deletions go in batches of up to 256 objects ("deleteFlushes").

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Loading/AssetBundles/AssetBundleManager.h"
#include "Runtime/Loading/Benchmarks/LoadingBenchmarkSupport.h"
#include "Runtime/Loading/LoadingClock.h"
#include "Runtime/Loading/LoadingSetup.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Loading/SceneLoading.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObjects/BatchDelete.h"
#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Objects/Messages/MessageDispatchTable.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Objects/Tests/ClassStartupTestSupport.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"
#include "Runtime/Serialization/SerializationSetup.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Transform/TransformSetup.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tools/AssetFileWriter/AssetFileWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

bool QuietConsole(LogKind, const char*, va_list)
{
    return false;
}

void Append32(Bytes& bytes, int32_t value)
{
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), begin, begin + 4);
}
void AppendReference(Bytes& bytes, int64_t localID)
{
    Append32(bytes, 0);
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(&localID);
    bytes.insert(bytes.end(), begin, begin + 8);
}

struct SceneSystem
{
    ObjectStore* store = nullptr;
    std::string folder;
    int32_t run = 0;

    SceneSystem()
    {
        SetUpPlayerMemoryForBenchmarks();
        StartObjectLibrariesForBenchmarks();
        SetupTransformLibrary();
        SetupLoadingLibrary();
        InitializeRegisteredClasses();
        TransformChangeDispatch::InitializeClass();
        TransformHierarchyChangeDispatch::InitializeClass();
        Transform::TransformClassPostInitialize();
        InitializeManagerTable();
        CreateVirtualFileSystem();
        CreateAsyncReadManager();
        store = CreateObjectStore();
        CreateAssetBundleManager();
        CreateSceneManager();
        GetSceneManager()->CreateInitialScene();
        SetConsoleHook(&QuietConsole);
        char pattern[] = "/tmp/velto-scene-bench-XXXXXX";
        folder = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    }

    // objectCount objects: half game objects, half their transforms. New files each run, so every run
    // reads from disk.
    std::pair<EngineString, EngineString> WriteLevel(int32_t objectCount)
    {
        AssetFileWriter level;
        const int32_t gameObjectType = level.AddType(1);
        const int32_t transformType = level.AddType(4);
        for (int32_t i = 0; i < objectCount / 2; ++i)
        {
            const int64_t gameObject = 2 * i + 1;
            Bytes bytes;
            Append32(bytes, 1);
            AppendReference(bytes, gameObject + 1);
            Append32(bytes, 0);
            Append32(bytes, 4);
            bytes.insert(bytes.end(), {'N', 'o', 'd', 'e'});
            bytes.insert(bytes.end(), {0, 0, 1});
            level.AddObject(gameObject, gameObjectType, bytes);
            Bytes transform;
            AppendReference(transform, gameObject);
            const float values[] = {0, 0, 0, 1, 0, 0, 0, 1, 1, 1};
            const uint8_t* begin = reinterpret_cast<const uint8_t*>(values);
            transform.insert(transform.end(), begin, begin + sizeof(values));
            Append32(transform, 0);
            AppendReference(transform, 0);
            level.AddObject(gameObject + 1, transformType, transform);
        }
        // No preload table and no assets: the shared file is only opened, read and closed.
        AssetFileWriter shared;
        const std::string stem = folder + "/scene" + std::to_string(run++);
        level.WriteToFile(stem + ".level");
        shared.WriteToFile(stem + ".assets");
        return {EngineString((stem + ".level").c_str()), EngineString((stem + ".assets").c_str())};
    }
};

SceneSystem& System()
{
    static SceneSystem system;
    return system;
}

float s_PerformMs = 0;

void RecordTimes(const SceneLoadTimes* times, const char*)
{
    s_PerformMs = times->performMs;
}

void SceneLoadAtPriorityOne(benchmark::State& state)
{
    SceneSystem& system = System();
    SceneManager& scenes = *GetSceneManager();
    PreloadManager& preload = GetPreloadManager();
    preload.SetBackgroundLoadingPriority(1);
    GetSceneLoadTimingCallbacks().Register(&RecordTimes);
    double performMs = 0;
    double maxSlicedFrameMs = 0;
    double activationMs = 0;
    double flushes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto files = system.WriteLevel(int32_t(state.range(0)));
        state.ResumeTiming();
        ::Scene* scene = nullptr;
        SceneLoadOperation* operation =
            scenes.LoadSceneAsync(EngineString("Assets/Bench.velto"), files.first, files.second, GUID(), 1,
                                  kLoadSceneAdditive, false, &scene);
        double lastFrameMs = 0;
        while (!operation->IsDone())
        {
            const int64_t start = LoadingClockNanoseconds();
            preload.UpdatePreloading();
            const double frameMs = double(LoadingClockNanoseconds() - start) / 1e6;
            if (!operation->IsDone())
                maxSlicedFrameMs = std::max(maxSlicedFrameMs, frameMs);
            lastFrameMs = frameMs;
        }
        activationMs = std::max(activationMs, lastFrameMs);
        performMs += s_PerformMs;
        operation->Release();
        const uint32_t before = GetBatchDeleteFlushCount();
        scenes.UnloadScene(scene);
        flushes += double(GetBatchDeleteFlushCount() - before);
    }
    GetSceneLoadTimingCallbacks().Unregister(&RecordTimes);
    state.counters["performMs"] = benchmark::Counter(performMs, benchmark::Counter::kAvgIterations);
    state.counters["maxSlicedFrameMs"] = maxSlicedFrameMs;
    state.counters["activationMs"] = activationMs;
    state.counters["deleteFlushes"] = benchmark::Counter(flushes, benchmark::Counter::kAvgIterations);
}

// The reference: both files read whole with the C library.
void RawReadOfBothFiles(benchmark::State& state)
{
    SceneSystem& system = System();
    CLibraryVector<uint8_t> buffer;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto files = system.WriteLevel(int32_t(state.range(0)));
        state.ResumeTiming();
        for (const EngineString* path : {&files.first, &files.second})
        {
            FILE* file = std::fopen(path->c_str(), "rb");
            if (file == nullptr)
                continue;
            std::fseek(file, 0, SEEK_END);
            buffer.resize(size_t(std::ftell(file)));
            std::fseek(file, 0, SEEK_SET);
            benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), file));
            std::fclose(file);
        }
    }
}

BENCHMARK(SceneLoadAtPriorityOne)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(RawReadOfBothFiles)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
} // namespace

VELTO_BENCHMARK_PAIR("SceneLoadAtPriorityOne", "RawReadOfBothFiles");
