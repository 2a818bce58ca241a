// The frames of integrating 10 k loaded objects at background loading priority 1 (a 4 ms budget): the
// preload thread reads them, and each UpdatePreloading integrates until the budget is spent, checking
// it between objects. The counter "maxFrameMs" should stay within 4 ms plus one object; "frames" is how
// many frames the load took, "framesOver5ms" how many overran. The objects are plain stored ints in a
// file of their own.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Loading/Benchmarks/LoadingBenchmarkSupport.h"
#include "Runtime/Loading/LoadObjectsOperation.h"
#include "Runtime/Loading/LoadingClock.h"
#include "Runtime/Loading/LoadingSetup.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"
#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"
#include "Runtime/Serialization/SerializationSetup.h"
#include "Runtime/Serialization/Transfer/SerializeEntryPoints.h"
#include "Tools/AssetFileWriter/AssetFileWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
constexpr int32_t kObjectCount = 10000;
constexpr int32_t kStoredTypeID = 9200;

class StoredInt : public Object
{
public:
    StoredInt(MemoryLabel label, CreationMode) : Object(label) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
    int32_t value = 0;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(value, "m_Value");
    }
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS
};
VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(StoredInt)

struct LoadSetup
{
    ObjectStore* store = nullptr;
    std::string folder;

    LoadSetup()
    {
        SetUpPlayerMemoryForBenchmarks();
        StartObjectLibrariesForBenchmarks();
        SetupLoadingLibrary();
        RegisterAllCoreClasses();
        ClassRegistry::RegisterType(MakeTypeRegistration(StoredInt::s_Type, &Object::s_Type, "StoredInt", kStoredTypeID,
                                                         DefaultObjectFactory<StoredInt>, sizeof(StoredInt)));
        ClassRegistry::BuildRuntimeTypeIndices();
        CreateVirtualFileSystem();
        CreateAsyncReadManager();
        store = CreateObjectStore();
        char pattern[] = "/tmp/velto-bench-XXXXXX";
        folder = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    }

    // A new file each run, so every run reads its objects from disk.
    EngineString WriteFile(int32_t run)
    {
        AssetFileWriter writer;
        int32_t type = writer.AddType(kStoredTypeID);
        for (int32_t i = 1; i <= kObjectCount; ++i)
        {
            std::vector<uint8_t> payload(4);
            std::memcpy(payload.data(), &i, 4);
            writer.AddObject(i, type, payload);
        }
        std::string path = folder + "/objects" + std::to_string(run) + ".assets";
        writer.WriteToFile(path);
        return EngineString(path.c_str());
    }
};

void IntegrateTenThousandObjectsAtPriorityOne(benchmark::State& state)
{
    static LoadSetup setup;
    PreloadManager& manager = GetPreloadManager();
    manager.SetBackgroundLoadingPriority(1);
    static int32_t run = 0;
    double maxFrameMs = 0;
    double frames = 0;
    double framesOverBudget = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        EngineString path = setup.WriteFile(run++);
        LoadObjectsOperation* operation = VELTO_NEW(LoadObjectsOperation, kLabelDefault)(kLabelDefault);
        for (int32_t i = 1; i <= kObjectCount; ++i)
            operation->GetInstanceIDs().push_back(setup.store->GetInstanceIDFromPathAndLocalID(path, i));
        manager.AddToQueue(operation);
        state.ResumeTiming();
        while (!operation->IsDone())
        {
            int64_t start = LoadingClockNanoseconds();
            manager.UpdatePreloading();
            double frameMs = double(LoadingClockNanoseconds() - start) / 1e6;
            maxFrameMs = std::max(maxFrameMs, frameMs);
            frames += 1;
            framesOverBudget += frameMs > 5.0 ? 1 : 0;
        }
        operation->Release();
    }
    state.counters["maxFrameMs"] = maxFrameMs;
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    // Frames beyond the budget and a millisecond: scheduling stalls of a busy machine show here.
    state.counters["framesOver5ms"] = framesOverBudget;
}

BENCHMARK(IntegrateTenThousandObjectsAtPriorityOne)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
} // namespace
