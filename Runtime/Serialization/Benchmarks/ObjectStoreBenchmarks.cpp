// Loading 10 k small objects one by one by instance id from a fresh store (the road of every
// dereference of an object not in memory), beside one raw pread of the same file: what the store adds
// over the bytes themselves. Whole-file loads of 100 k objects in contiguous mode beside normal mode,
// and the time per object of a 300 k-object file beside a 10 k-object one. Each pair runs in one
// benchmark (see PairedBenchmark).

#include "Runtime/Core/Benchmarks/PairedBenchmark.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Files/VirtualFileSystem.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Serialization/ObjectStore/LoadProgress.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"
#include "Runtime/Serialization/Transfer/DirectReader.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tools/AssetFileWriter/AssetFileWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int64_t kObjectCount = 10000;
constexpr int64_t kWholeFileObjectCount = 100000;
constexpr int64_t kSmallWholeFileObjectCount = 10000;
constexpr int64_t kLargeWholeFileObjectCount = 300000;
constexpr int32_t kBenchThingID = 1001;

class BenchThing : public Object
{
public:
    BenchThing(MemoryLabel label, CreationMode) : Object(label) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
    void ReadSerialized(DirectReader& reader) override
    {
        reader.Transfer(m_Value, "m_Value");
        reader.Transfer(m_Other, "m_Other");
    }

    int32_t m_Value = 0;
    PPtr<Object> m_Other;
};

void RegisterBenchThing()
{
    ClassRegistry::RegisterType(MakeTypeRegistration(BenchThing::s_Type, &Object::s_Type, "BenchThing", kBenchThingID,
                                                     DefaultObjectFactory<BenchThing>, sizeof(BenchThing)));
}

// The object system, set up once for every benchmark of this program.
void StartObjectSystem()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    CreateVirtualFileSystem();
    CreateAsyncReadManager();
    CreateClassRegistry();
    InitializeObjectMap();
    CreateEventManager();
    SetupObjectsLibrary();
    SetModuleClassRegistration(&RegisterBenchThing);
    RegisterAllCoreClasses();
    ClassRegistry::BuildRuntimeTypeIndices();
}

// One file of count objects, each an int and a reference to the next object.
struct BenchFile
{
    std::string path;
    int64_t count;

    explicit BenchFile(int64_t objectCount) : count(objectCount)
    {
        StartObjectSystem();
        AssetFileWriter writer;
        writer.AddType(kBenchThingID);
        writer.objects.reserve(size_t(count));
        for (int64_t local = 1; local <= count; ++local)
        {
            std::vector<uint8_t> payload(16, 0);
            int32_t value = int32_t(local);
            int64_t next = local % count + 1;
            std::memcpy(payload.data(), &value, 4);
            std::memcpy(payload.data() + 8, &next, 8);
            writer.AddObject(local, 0, payload);
        }
        char folder[] = "/tmp/velto-store-bench-XXXXXX";
        path = std::string(mkdtemp(folder)) + "/level0";
        writer.WriteToFile(path);
    }
    ~BenchFile()
    {
        std::remove(path.c_str());
        std::remove(path.substr(0, path.size() - 7).c_str());
    }
};

// One file of count objects per count, written on first use.
template <int64_t kCount>
BenchFile& FileOf()
{
    static BenchFile file(kCount);
    return file;
}

void DeleteLoadedThings()
{
    dynamic_array<Object*> live(kLabelTempAlloc);
    Object::FindObjectsOfType(BenchThing::s_Type, live, false);
    for (Object* object : live)
        DeleteObjectIgnoringStore(object);
}

// Each object by its instance id from a fresh store, beside opening the file and reading it whole with
// one pread.
void BM_LoadObjectOneByOne(benchmark::State& state)
{
    BenchFile& file = FileOf<kObjectCount>();
    std::vector<Object*, MallocAllocator<Object*>> loaded;
    loaded.reserve(kObjectCount);
    std::vector<uint8_t, MallocAllocator<uint8_t>> bytes(1 << 20);
    PairedBenchmark pair(state);
    pair.ReportOursPerItem("ns_per_object", double(kObjectCount));
    for (auto _ : state)
    {
        pair.Sample(
            [&]
            {
                ObjectStore* store = CreateObjectStore();
                EngineString path(file.path.c_str());
                for (int64_t local = 1; local <= kObjectCount; ++local)
                    loaded.push_back(store->LoadObject(store->GetInstanceIDFromPathAndLocalID(path, local)));
            },
            [&]
            {
                int descriptor = open(file.path.c_str(), O_RDONLY);
                ssize_t size = pread(descriptor, bytes.data(), bytes.size(), 0);
                close(descriptor);
                benchmark::DoNotOptimize(size);
            },
            [&]
            {
                if (loaded.empty())
                    return;
                for (Object* object : loaded)
                    DeleteObjectIgnoringStore(object);
                loaded.clear();
                DestroyObjectStore();
            });
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_LoadObjectOneByOne)->Unit(benchmark::kMillisecond);

// A whole file into a fresh store, so that normal mode enters every pair into its ID table.
void LoadWholeFile(BenchFile& file, bool contiguous)
{
    ObjectStore* store = CreateObjectStore();
    LoadProgress progress;
    EngineString path(file.path.c_str());
    benchmark::DoNotOptimize(store->LoadFileObjects(path, nullptr, nullptr, -1, contiguous, progress));
    store->AwakePendingObjects();
}

void DeleteWholeFileLoad()
{
    if (GetObjectStoreInstance() == nullptr)
        return;
    DeleteLoadedThings();
    DestroyObjectStore();
}

// Contiguous mode (IDs computed from a range, no ID map insertions, objects read as run-time objects)
// beside normal mode (every pair entered into the ID table, objects bound to the file), 100 k objects.
void BM_LoadFileObjectsContiguousVsNormal100k(benchmark::State& state)
{
    BenchFile& file = FileOf<kWholeFileObjectCount>();
    PairedBenchmark pair(state);
    pair.ReportOursPerItem("ns_per_object", double(file.count));
    for (auto _ : state)
        pair.Sample([&] { LoadWholeFile(file, true); }, [&] { LoadWholeFile(file, false); }, DeleteWholeFileLoad);
    state.SetItemsProcessed(state.iterations() * file.count);
}
BENCHMARK(BM_LoadFileObjectsContiguousVsNormal100k)->Unit(benchmark::kMillisecond)->Iterations(3);

// A whole-file load must stay linear in the object count: the time per object of a 300 k-object file
// beside that of a 10 k-object one (normal mode), as "ratio". Seven samples: the small file's load is
// short enough for one preempted sample to move a median of three.
void BM_LoadFileObjectsPerObject300kVs10k(benchmark::State& state)
{
    BenchFile& large = FileOf<kLargeWholeFileObjectCount>();
    BenchFile& small = FileOf<kSmallWholeFileObjectCount>();
    PairedBenchmark pair(state);
    pair.SetUnits(double(large.count), double(small.count));
    pair.ReportOursPerItem("ns_per_object", double(large.count));
    for (auto _ : state)
        pair.Sample([&] { LoadWholeFile(large, false); }, [&] { LoadWholeFile(small, false); }, DeleteWholeFileLoad);
}
BENCHMARK(BM_LoadFileObjectsPerObject300kVs10k)->Unit(benchmark::kMillisecond)->Iterations(7);
} // namespace

VELTO_BENCHMARK_PAIR("BM_LoadObjectOneByOne", "BM_RawPreadOfTheFile");
VELTO_BENCHMARK_PAIR("BM_LoadFileObjectsContiguous100k", "BM_LoadFileObjectsNormal100k");
