// The unused-asset collection over 10 k and 100 k objects of which half are reachable (chains hanging
// from a few kept roots, two references per object), beside the same mark and sweep of the same graph
// with std::unordered_map and a std::vector stack over the C library's heap. The collection should
// stay within 1.5 times the reference, and 100 k within 12 times 10 k. The unreachable half is made
// again, untimed, before each run.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Loading/Benchmarks/LoadingBenchmarkSupport.h"
#include "Runtime/Loading/LoadingSetup.h"
#include "Runtime/Loading/UnloadUnusedAssets.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Serialization/SerializationSetup.h"
#include "Runtime/Serialization/Transfer/SerializeEntryPoints.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tests/Support/CLibraryAllocator.h"

#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdlib>
#include <functional>
#include <unordered_map>
#include <vector>

namespace
{
constexpr int32_t kNodeTypeID = 9300;
constexpr int32_t kChainLength = 1000;

class Node : public Object
{
public:
    Node(MemoryLabel label, CreationMode) : Object(label) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
    PPtr<Object> next;
    PPtr<Object> side;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(next, "m_Next");
        transfer.Transfer(side, "m_Side");
    }
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS
};
VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(Node)

bool QuietConsole(LogKind, const char*, va_list)
{
    return false;
}

struct System
{
    System()
    {
        SetUpPlayerMemoryForBenchmarks();
        StartObjectLibrariesForBenchmarks();
        SetupLoadingLibrary();
        RegisterAllCoreClasses();
        ClassRegistry::RegisterType(MakeTypeRegistration(Node::s_Type, &Object::s_Type, "Node", kNodeTypeID,
                                                         DefaultObjectFactory<Node>, sizeof(Node)));
        ClassRegistry::BuildRuntimeTypeIndices();
        InitializeManagerTable();
        BuildUnscannedTypeSet();
        SetConsoleHook(&QuietConsole);
    }
};

Node* MakeNode()
{
    return static_cast<Node*>(Object::Produce(&Node::s_Type, 0, kLabelBaseObject, kCreateDefault));
}

// count nodes in chains of kChainLength; each node also points sideways to the node two back. With
// keep, the head of each chain carries hide flag 32.
void MakeChains(int32_t count, bool keep)
{
    Node* previous = nullptr;
    Node* beforePrevious = nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        Node* node = MakeNode();
        if (i % kChainLength == 0)
        {
            if (keep)
                node->SetHideFlags(32);
            previous = nullptr;
            beforePrevious = nullptr;
        }
        if (previous != nullptr)
            previous->next.SetInstanceID(node->GetInstanceID());
        if (beforePrevious != nullptr)
            node->side.SetInstanceID(beforePrevious->GetInstanceID());
        beforePrevious = previous;
        previous = node;
    }
}

void UnloadUnusedAssetsHalfReachable(benchmark::State& state)
{
    static System system;
    const int32_t count = int32_t(state.range(0));
    MakeChains(count / 2, true);
    double phases[4] = {0, 0, 0, 0};
    for (auto _ : state)
    {
        state.PauseTiming();
        MakeChains(count / 2, false);
        state.ResumeTiming();
        UnloadUnusedAssetsResult result = UnloadUnusedAssets(false);
        benchmark::DoNotOptimize(result);
        if (result.unloadedCount != count / 2)
            state.SkipWithError("the unreachable half was not unloaded exactly");
        phases[0] += result.findLiveObjectsMs;
        phases[1] += result.createObjectMappingMs;
        phases[2] += result.markObjectsMs;
        phases[3] += result.deleteObjectsMs;
    }
    const char* names[] = {"findMs", "mappingMs", "markMs", "deleteMs"};
    for (int i = 0; i < 4; ++i)
        state.counters[names[i]] = benchmark::Counter(phases[i], benchmark::Counter::kAvgIterations);
    // The kept half goes before the next size.
    dynamic_array<Object*> live(kLabelTempAlloc);
    Object::FindObjectsOfType(Node::s_Type, live, false);
    for (Object* object : live)
        DeleteObjectNow(object);
}

// The reference: nodes on the C heap, an id map and an explicit stack.
struct RefNode
{
    int32_t id;
    int32_t next;
    int32_t side;
    bool keep;
    bool marked;
};
using RefMap = std::unordered_map<int32_t, RefNode*, std::hash<int32_t>, std::equal_to<int32_t>,
                                  CLibraryAllocator<std::pair<const int32_t, RefNode*>>>;

void MakeRefChains(RefMap& map, int32_t& nextID, int32_t count, bool keep)
{
    for (int32_t i = 0; i < count; ++i)
    {
        auto* node = static_cast<RefNode*>(std::malloc(sizeof(RefNode)));
        const bool head = i % kChainLength == 0;
        const int32_t id = nextID;
        nextID += 2;
        *node = RefNode{id, 0, 0, keep && head, false};
        if (!head)
            map[id - 2]->next = id;
        if (i % kChainLength >= 2)
            node->side = id - 4;
        map[id] = node;
    }
}

// The same collection with standard containers: the live nodes listed from the registry, an id map of
// the candidates, an explicit stack, and the sweep erasing from the registry and freeing.
void ReferenceMarkAndSweep(benchmark::State& state)
{
    const int32_t count = int32_t(state.range(0));
    RefMap registry;
    int32_t nextID = 2;
    MakeRefChains(registry, nextID, count / 2, true);
    using IndexMap = std::unordered_map<int32_t, int32_t, std::hash<int32_t>, std::equal_to<int32_t>,
                                        CLibraryAllocator<std::pair<const int32_t, int32_t>>>;
    std::vector<RefNode*, CLibraryAllocator<RefNode*>> nodes;
    std::vector<int32_t, CLibraryAllocator<int32_t>> stack;
    for (auto _ : state)
    {
        state.PauseTiming();
        MakeRefChains(registry, nextID, count / 2, false);
        state.ResumeTiming();
        nodes.clear();
        nodes.reserve(registry.size());
        for (auto& entry : registry)
        {
            entry.second->marked = entry.second->keep;
            nodes.push_back(entry.second);
        }
        IndexMap candidates;
        candidates.reserve(nodes.size());
        for (int32_t i = 0; i < int32_t(nodes.size()); ++i)
        {
            if (nodes[i]->marked)
                stack.push_back(i);
            else
                candidates.emplace(nodes[i]->id, i);
        }
        while (!stack.empty())
        {
            RefNode* node = nodes[stack.back()];
            stack.pop_back();
            for (int32_t reference : {node->next, node->side})
            {
                if (reference == 0)
                    continue;
                auto found = candidates.find(reference);
                if (found != candidates.end() && !nodes[found->second]->marked)
                {
                    nodes[found->second]->marked = true;
                    stack.push_back(found->second);
                }
            }
        }
        for (RefNode* node : nodes)
        {
            if (node->marked)
                continue;
            registry.erase(node->id);
            std::free(node);
        }
        benchmark::DoNotOptimize(nodes.data());
    }
    for (auto& entry : registry)
        std::free(entry.second);
}

BENCHMARK(UnloadUnusedAssetsHalfReachable)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReferenceMarkAndSweep)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

VELTO_BENCHMARK_PAIR("UnloadUnusedAssetsHalfReachable", "ReferenceMarkAndSweep");
