// Writing a level of 10,000 game objects (each with its Transform) through the player's classes, beside
// laying out the same payload bytes with the asset file writer alone: what running the classes'
// serialization costs on top of the file layer, and what producing and deleting the objects adds.
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tools/AssetFileWriter/AssetFileWriter.h"
#include "Tools/GameBuilder/GameBuilder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace
{
constexpr int32_t kRoots = 100;
constexpr int32_t kChildrenPerRoot = 99;
constexpr int64_t kObjects = kRoots * (kChildrenPerRoot + 1);

const GameDescription& LargeScene()
{
    static GameDescription* description = []
    {
        SetupGameBuilderWorld();
        auto* made = new GameDescription;
        made->executableName = "Bench";
        SceneDescription scene;
        scene.path = "Assets/Large.velto";
        for (int32_t root = 0; root < kRoots; ++root)
        {
            GameObjectDescription parent;
            parent.name = "Root" + std::to_string(root);
            parent.position = {float(root), 0.0f, 0.0f};
            scene.objects.push_back(parent);
            for (int32_t child = 0; child < kChildrenPerRoot; ++child)
            {
                GameObjectDescription object;
                object.name = parent.name + "/Child" + std::to_string(child);
                object.parent = parent.name;
                object.position = {0.0f, float(child), 0.0f};
                scene.objects.push_back(object);
            }
        }
        std::string error;
        if (!ResolveParents(scene, error))
            std::fprintf(stderr, "%s\n", error.c_str());
        made->scenes.push_back(std::move(scene));
        return made;
    }();
    return *description;
}

// The objects live; each iteration runs their serialization into a new file.
void BM_LevelWrittenByClasses(benchmark::State& state)
{
    GameFileBuilder builder(LargeScene());
    std::string error;
    if (!builder.ProduceLevel(0, error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state)
    {
        AssetFileWriter writer;
        if (!builder.WriteLevel(writer, error))
        {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(writer.Build());
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

// Producing, writing and deleting the objects each time.
void BM_LevelThroughClasses(benchmark::State& state)
{
    const GameDescription& description = LargeScene();
    for (auto _ : state)
    {
        GameFileBuilder builder(description);
        AssetFileWriter writer;
        std::string error;
        if (!builder.BuildLevel(0, writer, error))
        {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(writer.Build());
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_LevelFromPayloads(benchmark::State& state)
{
    // The same file's types and payloads, taken once from the classes.
    AssetFileWriter source;
    {
        GameFileBuilder builder(LargeScene());
        std::string error;
        if (!builder.BuildLevel(0, source, error))
        {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    for (auto _ : state)
    {
        AssetFileWriter writer;
        for (const AssetFileWriterType& type : source.types)
            writer.AddType(type.persistentTypeID);
        for (const AssetFileWriterObject& object : source.objects)
            writer.AddObject(object.localIdentifier, object.typeIndex, object.payload);
        benchmark::DoNotOptimize(writer.Build());
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
} // namespace

BENCHMARK(BM_LevelWrittenByClasses)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelThroughClasses)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelFromPayloads)->Unit(benchmark::kMillisecond);
VELTO_BENCHMARK_PAIR("BM_LevelWrittenByClasses", "BM_LevelFromPayloads");
VELTO_BENCHMARK_PAIR("BM_LevelThroughClasses", "BM_LevelFromPayloads");
