// The preferences store beside its references: saving 1,000 keys beside TinyXML building and saving
// the same document, loading them beside TinyXML's parse alone, and the store's set and get beside a
// std::map of std::string keys on the C library's heap. TinyXML allocates its nodes and texts with new
// inside its own library, which the program's operator new (the engine's) serves: its references say
// so in their names.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Prefs/PrefsStore.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kKeys = 1000;

std::vector<std::string> MakeKeys()
{
    std::vector<std::string> keys;
    for (int i = 0; i < kKeys; ++i)
        keys.push_back("player_setting_" + std::to_string((i * 7919) % 100003));
    return keys;
}

PrefsStore MakeStore(const std::vector<std::string>& keys)
{
    PrefsStore store;
    for (int i = 0; i < kKeys; ++i)
    {
        EngineString key(keys[i].c_str());
        if (i % 3 == 0)
            store.SetInt(key, i);
        else if (i % 3 == 1)
            store.SetFloat(key, static_cast<float>(i) * 0.25f);
        else
            store.SetString(key, "some saved text");
    }
    return store;
}

std::string ScratchPath(const char* name)
{
    return std::string("/tmp/velto-prefs-bench-") + std::to_string(::getpid()) + "-" + name;
}

void BM_PrefsStoreSave(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    std::vector<std::string> keys = MakeKeys();
    PrefsStore store = MakeStore(keys);
    EngineString path(ScratchPath("ours").c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(store.SaveToFile(path));
    std::remove(path.c_str());
    state.SetItemsProcessed(int64_t(state.iterations()) * kKeys);
}
BENCHMARK(BM_PrefsStoreSave);

// The reference builds the same document (keys and Base64 values already text) and saves it.
void BM_TinyXmlBuildAndSave_OnOurOperatorNew(benchmark::State& state)
{
    std::vector<std::string> keys = MakeKeys();
    std::string path = ScratchPath("tinyxml");
    for (auto _ : state)
    {
        TiXmlDocument document;
        TiXmlElement* root = new TiXmlElement("velto_prefs");
        root->SetAttribute("version_major", 1);
        root->SetAttribute("version_minor", 1);
        document.LinkEndChild(root);
        for (int i = 0; i < kKeys; ++i)
        {
            TiXmlElement* pref = new TiXmlElement("pref");
            pref->SetAttribute("name", keys[i].c_str());
            const char* type = i % 3 == 0 ? "int" : i % 3 == 1 ? "float" : "string";
            pref->SetAttribute("type", type);
            char value[32];
            if (i % 3 == 0)
                std::snprintf(value, sizeof(value), "%d", i);
            else if (i % 3 == 1)
                std::snprintf(value, sizeof(value), "%f", double(static_cast<float>(i) * 0.25f));
            else
                std::snprintf(value, sizeof(value), "c29tZSBzYXZlZCB0ZXh0");
            pref->LinkEndChild(new TiXmlText(value));
            root->LinkEndChild(pref);
        }
        benchmark::DoNotOptimize(document.SaveFile(path.c_str()));
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(int64_t(state.iterations()) * kKeys);
}
BENCHMARK(BM_TinyXmlBuildAndSave_OnOurOperatorNew);

void BM_PrefsStoreLoad(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    std::vector<std::string> keys = MakeKeys();
    EngineString path(ScratchPath("load").c_str());
    MakeStore(keys).SaveToFile(path);
    for (auto _ : state)
    {
        PrefsStore store;
        benchmark::DoNotOptimize(store.LoadFromFile(path));
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(int64_t(state.iterations()) * kKeys);
}
BENCHMARK(BM_PrefsStoreLoad);

void BM_TinyXmlParse_OnOurOperatorNew(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    std::vector<std::string> keys = MakeKeys();
    EngineString path(ScratchPath("parse").c_str());
    MakeStore(keys).SaveToFile(path);
    for (auto _ : state)
    {
        TiXmlDocument document;
        benchmark::DoNotOptimize(document.LoadFile(path.c_str()));
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(int64_t(state.iterations()) * kKeys);
}
BENCHMARK(BM_TinyXmlParse_OnOurOperatorNew);

void BM_PrefsStoreSetGet(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    std::vector<std::string> names = MakeKeys();
    std::vector<EngineString> keys;
    for (const std::string& name : names)
        keys.emplace_back(name.c_str());
    for (auto _ : state)
    {
        PrefsStore store;
        for (int i = 0; i < kKeys; ++i)
            store.SetInt(keys[i], i);
        int64_t sum = 0;
        for (int i = 0; i < kKeys; ++i)
            sum += store.GetInt(keys[i], 0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kKeys * 2);
}
BENCHMARK(BM_PrefsStoreSetGet);

struct ReferenceValue
{
    int32_t type = 0;
    std::basic_string<char, std::char_traits<char>, MallocAllocator<char>> stringValue;
    int32_t intValue = 0;
    float floatValue = 0.0f;
};

void BM_StdMapSetGet(benchmark::State& state)
{
    using Key = std::basic_string<char, std::char_traits<char>, MallocAllocator<char>>;
    using Map = std::map<Key, ReferenceValue, std::less<Key>, MallocAllocator<std::pair<const Key, ReferenceValue>>>;
    std::vector<std::string> names = MakeKeys();
    std::vector<Key> keys;
    for (const std::string& name : names)
        keys.emplace_back(name.c_str());
    for (auto _ : state)
    {
        Map map;
        for (int i = 0; i < kKeys; ++i)
        {
            ReferenceValue& value = map[keys[i]];
            value.type = 1;
            value.stringValue.clear();
            value.intValue = i;
        }
        int64_t sum = 0;
        for (int i = 0; i < kKeys; ++i)
        {
            auto it = map.find(keys[i]);
            sum += it != map.end() && it->second.type == 1 ? it->second.intValue : 0;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kKeys * 2);
}
BENCHMARK(BM_StdMapSetGet);
} // namespace

namespace
{
// Set and get on a store that already holds every key, the common case of a running game.
void BM_PrefsStoreUpdateGet(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    std::vector<std::string> names = MakeKeys();
    std::vector<EngineString> keys;
    for (const std::string& name : names)
        keys.emplace_back(name.c_str());
    PrefsStore store;
    for (int i = 0; i < kKeys; ++i)
        store.SetInt(keys[i], i);
    for (auto _ : state)
    {
        for (int i = 0; i < kKeys; ++i)
            store.SetInt(keys[i], i + 1);
        int64_t sum = 0;
        for (int i = 0; i < kKeys; ++i)
            sum += store.GetInt(keys[i], 0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kKeys * 2);
}
BENCHMARK(BM_PrefsStoreUpdateGet);

void BM_StdMapUpdateGet(benchmark::State& state)
{
    using Key = std::basic_string<char, std::char_traits<char>, MallocAllocator<char>>;
    using Map = std::map<Key, ReferenceValue, std::less<Key>, MallocAllocator<std::pair<const Key, ReferenceValue>>>;
    std::vector<std::string> names = MakeKeys();
    std::vector<Key> keys;
    for (const std::string& name : names)
        keys.emplace_back(name.c_str());
    Map map;
    for (int i = 0; i < kKeys; ++i)
        map[keys[i]].intValue = i;
    for (auto _ : state)
    {
        for (int i = 0; i < kKeys; ++i)
        {
            ReferenceValue& value = map[keys[i]];
            value.type = 1;
            value.stringValue.clear();
            value.intValue = i + 1;
        }
        int64_t sum = 0;
        for (int i = 0; i < kKeys; ++i)
        {
            auto it = map.find(keys[i]);
            sum += it != map.end() && it->second.type == 1 ? it->second.intValue : 0;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kKeys * 2);
}
BENCHMARK(BM_StdMapUpdateGet);
} // namespace

VELTO_BENCHMARK_PAIR("BM_PrefsStoreSave", "BM_TinyXmlBuildAndSave_OnOurOperatorNew");
VELTO_BENCHMARK_PAIR("BM_PrefsStoreLoad", "BM_TinyXmlParse_OnOurOperatorNew");
VELTO_BENCHMARK_PAIR("BM_PrefsStoreSetGet", "BM_StdMapSetGet");
VELTO_BENCHMARK_PAIR("BM_PrefsStoreUpdateGet", "BM_StdMapUpdateGet");
