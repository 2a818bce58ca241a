// Whole-file loads of 100 k small objects from a writer-made file, in contiguous mode (IDs computed
// from a range, no ID map insertions, objects read as run-time objects) beside normal mode (every pair
// entered into the ID table, objects bound to the file).

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/VirtualFileSystem.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/LoadProgress.h"
#include "Runtime/Serialization/ObjectStore.h"
#include "Runtime/Serialization/SerializeEntryPoints.h"
#include "Tools/AssetFileWriter/AssetFileWriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{
constexpr int32_t kObjectCount = 100000;
constexpr int32_t kSmallObjectID = 760;

class SmallObject : public Object
{
public:
    SmallObject(MemoryLabel label, CreationMode) : Object(label) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }

    int32_t value = 0;
    PPtr<Object> next;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(value, "m_Value");
        transfer.Transfer(next, "m_Next");
    }
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS
};
VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(SmallObject)

// The object system, a store and the file, made once for the whole run.
struct LoadingWorld
{
    std::string folder;
    EngineString path;
    ObjectStore* store = nullptr;

    LoadingWorld()
    {
        CreateClassRegistry();
        InitializeObjectMap();
        CreateEventManager();
        ClassRegistry::RegisterType(MakeTypeRegistration(SmallObject::s_Type, &Object::s_Type, "SmallObject",
                                                         kSmallObjectID, DefaultObjectFactory<SmallObject>,
                                                         sizeof(SmallObject)));
        ClassRegistry::BuildRuntimeTypeIndices();
        CreateVirtualFileSystem();
        CreateAsyncReadManager();
        store = CreateObjectStore();

        char pattern[] = "/tmp/velto-batch-XXXXXX";
        folder = mkdtemp(pattern);
        AssetFileWriter writer;
        writer.AddType(kSmallObjectID);
        writer.objects.reserve(kObjectCount);
        // Each object refers to the next one in the same file.
        for (int32_t i = 1; i <= kObjectCount; ++i)
        {
            std::vector<uint8_t> payload(16, 0);
            int64_t next = i < kObjectCount ? i + 1 : 0;
            std::memcpy(payload.data(), &i, 4);
            std::memcpy(payload.data() + 8, &next, 8);
            writer.AddObject(i, 0, payload);
        }
        std::string file = folder + "/level0";
        writer.WriteToFile(file);
        path = EngineString(file.c_str());
    }
    ~LoadingWorld()
    {
        DestroyObjectStore();
        DestroyAsyncReadManager();
        DestroyVirtualFileSystem();
        unlink((folder + "/level0").c_str());
        rmdir(folder.c_str());
    }

    // Deletes what a load made and makes the store forget the file's IDs, so each load starts alike.
    void Reset()
    {
        dynamic_array<Object*> live(kLabelTempAlloc);
        Object::FindObjectsOfType(SmallObject::s_Type, live, false);
        for (Object* object : live)
            DeleteObjectIgnoringStore(object);
        store->RemoveInstanceIDsOfFile(path);
    }
};

LoadingWorld& World()
{
    static LoadingWorld world;
    return world;
}

void LoadWholeFile(benchmark::State& state, bool contiguous)
{
    LoadingWorld& world = World();
    for (auto _ : state)
    {
        LoadProgress progress;
        benchmark::DoNotOptimize(world.store->LoadFileObjects(world.path, nullptr, nullptr, -1, contiguous, progress));
        world.store->AwakePendingObjects();
        state.PauseTiming();
        world.Reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjectCount);
}

void BM_LoadFileObjectsNormal100k(benchmark::State& state)
{
    LoadWholeFile(state, false);
}
BENCHMARK(BM_LoadFileObjectsNormal100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadFileObjectsContiguous100k(benchmark::State& state)
{
    LoadWholeFile(state, true);
}
BENCHMARK(BM_LoadFileObjectsContiguous100k)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
