// Dropping and making again one link of a list with 1,000 links (a two-sided link, dropped by the user's
// Clear, which frees and regains its one entry, or in place; and a node), beside a std::vector of users (C library
// heap) that finds the user, erases it and appends it again.

#include "Runtime/Objects/GameObjects/ObjectLinkList.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tests/Support/CLibraryAllocator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
constexpr int kLinks = 1000;

void BM_ObjectLinkRemoveAndAddLink(benchmark::State& state)
{
    ObjectLinkList asset(nullptr);
    std::vector<std::unique_ptr<ObjectLinkList>> users;
    for (int i = 0; i < kLinks; ++i)
    {
        users.push_back(std::make_unique<ObjectLinkList>(nullptr));
        ObjectLinkList::AddLink(asset, *users.back());
    }
    int next = 0;
    for (auto _ : state)
    {
        // Spread over the list; each user drops its one link from both sides and makes it again.
        ObjectLinkList& user = *users[size_t(next)];
        next = (next + 377) % kLinks;
        user.Clear();
        ObjectLinkList::AddLink(asset, user);
    }
    benchmark::DoNotOptimize(asset.GetCount());
}
BENCHMARK(BM_ObjectLinkRemoveAndAddLink);

// The same without Clear's freeing of the user's entry array: both halves dropped in place.
void BM_ObjectLinkRemoveEntriesAndAddLink(benchmark::State& state)
{
    ObjectLinkList asset(nullptr);
    std::vector<std::unique_ptr<ObjectLinkList>> users;
    for (int i = 0; i < kLinks; ++i)
    {
        users.push_back(std::make_unique<ObjectLinkList>(nullptr));
        ObjectLinkList::AddLink(asset, *users.back());
    }
    int next = 0;
    for (auto _ : state)
    {
        ObjectLinkList& user = *users[size_t(next)];
        next = (next + 377) % kLinks;
        asset.RemoveEntryAt(uint32_t(user.GetEntry(0).index));
        user.RemoveEntryAt(0);
        ObjectLinkList::AddLink(asset, user);
    }
    benchmark::DoNotOptimize(asset.GetCount());
}
BENCHMARK(BM_ObjectLinkRemoveEntriesAndAddLink);

void BM_ObjectLinkNodeRemoveAndAdd(benchmark::State& state)
{
    ObjectLinkList asset(nullptr);
    std::vector<std::unique_ptr<ObjectLinkNode>> users;
    for (int i = 0; i < kLinks; ++i)
    {
        users.push_back(std::make_unique<ObjectLinkNode>(nullptr));
        asset.AddNode(*users.back());
    }
    int next = 0;
    for (auto _ : state)
    {
        ObjectLinkNode& user = *users[size_t(next)];
        next = (next + 377) % kLinks;
        ObjectLinkList::Remove(user);
        asset.AddNode(user);
    }
    benchmark::DoNotOptimize(asset.GetCount());
}
BENCHMARK(BM_ObjectLinkNodeRemoveAndAdd);

void BM_StdVectorFindEraseAndAppend(benchmark::State& state)
{
    std::vector<void*, CLibraryAllocator<void*>> links;
    std::vector<std::unique_ptr<int>> users;
    for (int i = 0; i < kLinks; ++i)
    {
        users.push_back(std::make_unique<int>(i));
        links.push_back(users.back().get());
    }
    int next = 0;
    for (auto _ : state)
    {
        void* user = users[size_t(next)].get();
        next = (next + 377) % kLinks;
        links.erase(std::find(links.begin(), links.end(), user));
        links.push_back(user);
    }
    benchmark::DoNotOptimize(links.size());
}
BENCHMARK(BM_StdVectorFindEraseAndAppend);
} // namespace

VELTO_BENCHMARK_PAIR("BM_ObjectLinkRemoveAndAddLink", "BM_StdVectorFindEraseAndAppend");
VELTO_BENCHMARK_PAIR("BM_ObjectLinkRemoveEntriesAndAddLink", "BM_StdVectorFindEraseAndAppend");
VELTO_BENCHMARK_PAIR("BM_ObjectLinkNodeRemoveAndAdd", "BM_StdVectorFindEraseAndAppend");
