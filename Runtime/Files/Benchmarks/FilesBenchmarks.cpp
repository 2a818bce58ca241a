// Path resolution beside a vector under std::shared_mutex, attaching an existing deep path beside one
// stat of it, and sequential reads and copies through file handles beside plain read/write loops.

#include "Runtime/Files/Benchmarks/BenchmarkFileSystem.h"
#include "Runtime/Files/FileHandle.h"
#include "Runtime/Files/LocalBackend.h"
#include "Runtime/Files/VirtualFileSystem.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <shared_mutex>
#include <string>
#include <vector>

namespace
{
// Claims the paths under its prefix; the benchmarks resolve other paths, so every backend is asked.
class PrefixBackend : public LocalBackend
{
public:
    explicit PrefixBackend(const char* prefix) : m_Prefix(prefix) {}
    bool CanHandle(const char* path) override { return std::strncmp(path, m_Prefix, std::strlen(m_Prefix)) == 0; }

private:
    const char* m_Prefix;
};

constexpr uint64_t kReadChunk = 65536;
constexpr uint64_t kFileBytes = 4u << 20;

// One virtual file system with four registered backends, and a scratch folder with the files the
// benchmarks read, for the whole run.
struct BenchmarkWorld
{
    BenchmarkWorld()
    {
        VirtualFileSystem* fileSystem = UseBenchmarkFileSystem();
        for (const char* prefix : {"archive:/", "mem:/", "bundle:/", "web:/"})
        {
            backends.push_back(new PrefixBackend(prefix));
            fileSystem->AddBackend(backends.back());
        }
        char pattern[] = "/tmp/velto-files-bench-XXXXXX";
        folder = mkdtemp(pattern);
        deepPath = folder;
        for (const char* level : {"/Alpha", "/Beta", "/Gamma", "/Delta", "/Epsilon"})
        {
            deepPath += level;
            mkdir(deepPath.c_str(), 0755);
        }
        deepPath += "/level0.assets";
        WriteFile(deepPath, 16);
        dataPath = folder + "/data.bin";
        WriteFile(dataPath, kFileBytes);
        copyPath = folder + "/copy.bin";
    }
    ~BenchmarkWorld()
    {
        for (FileSystemBackend* backend : backends)
        {
            GetVirtualFileSystem()->RemoveBackend(backend);
            delete backend;
        }
        std::string command = "rm -rf '" + folder + "'";
        (void)!std::system(command.c_str());
    }
    static void WriteFile(const std::string& path, uint64_t size)
    {
        std::vector<char> bytes(size_t(size), 'v');
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        (void)!write(fd, bytes.data(), bytes.size());
        close(fd);
    }

    std::vector<FileSystemBackend*> backends;
    std::string folder;
    std::string deepPath;
    std::string dataPath;
    std::string copyPath;
};

BenchmarkWorld& World()
{
    static BenchmarkWorld world;
    return world;
}

void BM_FindBackend(benchmark::State& state)
{
    VirtualFileSystem* vfs = GetVirtualFileSystem();
    for (auto _ : state)
        benchmark::DoNotOptimize(vfs->FindBackend("/data/level0"));
    state.SetItemsProcessed(state.iterations());
}

void BM_SharedMutexVector(benchmark::State& state)
{
    static std::shared_mutex mutex;
    static std::vector<FileSystemBackend*> list = World().backends;
    static FileSystemBackend* fallback = GetVirtualFileSystem()->GetLocalBackend();
    for (auto _ : state)
    {
        FileSystemBackend* found = nullptr;
        {
            std::shared_lock lock(mutex);
            for (size_t i = list.size(); i > 0 && found == nullptr; --i)
            {
                if (list[i - 1]->CanHandle("/data/level0"))
                    found = list[i - 1];
            }
        }
        benchmark::DoNotOptimize(found != nullptr ? found : fallback);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_AttachDeepPath(benchmark::State& state)
{
    const char* path = World().deepPath.c_str();
    for (auto _ : state)
    {
        FileEntry entry(path);
        benchmark::DoNotOptimize(entry.backend);
    }
}

void BM_StatDeepPath(benchmark::State& state)
{
    const char* path = World().deepPath.c_str();
    for (auto _ : state)
    {
        struct stat status;
        benchmark::DoNotOptimize(stat(path, &status));
    }
}

void BM_HandleSequentialRead(benchmark::State& state)
{
    std::vector<char> buffer(kReadChunk);
    FileHandle handle;
    handle.Open(World().dataPath.c_str(), kFileOpenRead);
    for (auto _ : state)
    {
        handle.Seek(0, kSeekBegin);
        uint64_t count = 0;
        while (handle.Read(kReadChunk, buffer.data(), &count))
            benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kFileBytes));
}

void BM_ReadLoop(benchmark::State& state)
{
    std::vector<char> buffer(kReadChunk);
    int fd = open(World().dataPath.c_str(), O_RDONLY);
    for (auto _ : state)
    {
        lseek(fd, 0, SEEK_SET);
        while (read(fd, buffer.data(), buffer.size()) > 0)
            benchmark::DoNotOptimize(buffer.data());
    }
    close(fd);
    state.SetBytesProcessed(int64_t(state.iterations() * kFileBytes));
}

void BM_EntryCopyTo(benchmark::State& state)
{
    FileEntry source(World().dataPath.c_str());
    FileEntry destination(World().copyPath.c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(source.CopyTo(destination, 0));
    state.SetBytesProcessed(int64_t(state.iterations() * kFileBytes));
}

void BM_ReadWriteCopyLoop(benchmark::State& state)
{
    std::vector<char> buffer(kReadChunk);
    for (auto _ : state)
    {
        int in = open(World().dataPath.c_str(), O_RDONLY);
        int out = open(World().copyPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ssize_t got;
        while ((got = read(in, buffer.data(), buffer.size())) > 0)
            (void)!write(out, buffer.data(), size_t(got));
        close(in);
        close(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kFileBytes));
}

// The world exists before the first benchmark runs: threads of the resolution benchmarks must not race
// to create it.
const bool g_WorldReady = (World(), true);

BENCHMARK(BM_FindBackend)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_SharedMutexVector)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_AttachDeepPath);
BENCHMARK(BM_StatDeepPath);
BENCHMARK(BM_HandleSequentialRead);
BENCHMARK(BM_ReadLoop);
BENCHMARK(BM_EntryCopyTo);
BENCHMARK(BM_ReadWriteCopyLoop);
} // namespace

VELTO_BENCHMARK_PAIR("BM_FindBackend", "BM_SharedMutexVector");
VELTO_BENCHMARK_PAIR("BM_AttachDeepPath", "BM_StatDeepPath");
VELTO_BENCHMARK_PAIR("BM_HandleSequentialRead", "BM_ReadLoop");
VELTO_BENCHMARK_PAIR("BM_EntryCopyTo", "BM_ReadWriteCopyLoop");
