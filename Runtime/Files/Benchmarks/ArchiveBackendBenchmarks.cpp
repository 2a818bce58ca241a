// The archive backends beside the standard containers and the direct routes they stand in front of:
// Exists and Open+Close among 10,000 archive nodes beside std::map::find of the key; listing a folder
// of 100 children beside a std::map range scan; opening an "archive:/" path through the redirect
// beside the inner archive backend directly; opening through the data-archive chain beside the archive
// and the local backend directly. The references allocate from the C library, not the player's heaps.
// Each archive keeps one node open for the run, so an Open does not open the archive file itself.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Files/Archive/ArchiveBackend.h"
#include "Runtime/Files/Archive/ArchiveRedirectBackend.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Files/PlayerDataArchive.h"
#include "Runtime/Files/VirtualFileSystem.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tools/ArchiveFileWriter/ArchiveFileWriter.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;
constexpr int kLocalFiles = 100;
constexpr uint64_t kFileBytes = 16;

using MallocString = std::basic_string<char, std::char_traits<char>, MallocAllocator<char>>;
using ReferenceMap = std::map<MallocString, int, std::less<>, MallocAllocator<std::pair<const MallocString, int>>>;

std::string NodePath(int folder, int file)
{
    char text[64];
    std::snprintf(text, sizeof(text), "Folder%03d/File%05d.bin", folder, folder * kFilesPerFolder + file);
    return text;
}

void WriteBytes(const std::string& path, const void* data, size_t size)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    (void)!write(fd, data, size);
    close(fd);
}

// Other benchmarks of the program keep their own file system as the process-wide one: these make
// theirs current only while they run.
class CurrentFileSystem
{
public:
    explicit CurrentFileSystem(VirtualFileSystem* fileSystem) : m_Previous(GetVirtualFileSystem())
    {
        SetVirtualFileSystem(fileSystem);
    }
    ~CurrentFileSystem() { SetVirtualFileSystem(m_Previous); }
    CurrentFileSystem(const CurrentFileSystem&) = delete;
    CurrentFileSystem& operator=(const CurrentFileSystem&) = delete;

private:
    VirtualFileSystem* m_Previous;
};

// A file system with the data archive installed over a scratch data folder and the redirect backend
// holding the same archive file under "archive:/".
struct ArchiveWorld
{
    ArchiveWorld()
    {
        SetUpPlayerMemoryForBenchmarks();
        VirtualFileSystem* previous = GetVirtualFileSystem();
        CreateVirtualFileSystem();
        fileSystem = GetVirtualFileSystem();
        char pattern[] = "/tmp/velto-archive-bench-XXXXXX";
        folder = mkdtemp(pattern);
        VirtualFileSystem::SetCurrentDirectory(folder.c_str());

        ArchiveFileSpec spec;
        std::vector<std::pair<std::string, uint64_t>> sizes;
        for (int f = 0; f < kFolders; ++f)
        {
            std::string name = NodePath(f, 0);
            name.resize(name.rfind('/'));
            sizes.emplace_back(name, 0);
            reference.emplace(name.c_str(), 0);
            for (int i = 0; i < kFilesPerFolder; ++i)
            {
                sizes.emplace_back(NodePath(f, i), kFileBytes);
                reference.emplace(NodePath(f, i).c_str(), 1);
                nodes.push_back(NodePath(f, i));
            }
        }
        ArchiveWriterBlock block;
        block.data = ByteVector(size_t(kFolders * kFilesPerFolder * kFileBytes), 'a');
        spec.blocks = {block};
        spec.nodes = LayOutNodes(sizes);
        for (ArchiveWriterNode& node : spec.nodes)
            node.flags = node.size == 0 ? 1u : 0u;
        ByteVector bytes = WriteArchiveFile(spec);
        std::string archivePath = folder + "/" + kPlayerDataArchiveName;
        WriteBytes(archivePath, bytes.data(), bytes.size());
        for (int i = 0; i < kLocalFiles; ++i)
        {
            localFiles.push_back(folder + "/local" + std::to_string(i) + ".bin");
            WriteBytes(localFiles.back(), "0123456789abcdef", kFileBytes);
        }

        InstallPlayerDataArchive(*GetVirtualFileSystem(), folder.c_str(), archivePath.c_str());
        redirect = VELTO_NEW(ArchiveRedirectBackend, kLabelFile)(kArchiveRedirectPrefix);
        redirect->MountArchiveFile(archivePath.c_str());
        inner = redirect->GetArchiveBackend();
        dataArchive = GetVirtualFileSystem()->GetDataArchiveBackend();
        chain = GetVirtualFileSystem()->GetDefaultBackend();
        local = GetVirtualFileSystem()->GetLocalBackend();

        // Visit the nodes in a scattered order, the same for both sides.
        for (size_t i = 0; i < nodes.size(); ++i)
            order.push_back((i * 7919) % nodes.size());
        keepInner = new FileEntry(("archive:/" + nodes[0]).c_str(), inner);
        inner->Open(*keepInner, kFileOpenRead, 0);
        keepData = new FileEntry((folder + "/" + nodes[0]).c_str(), dataArchive);
        dataArchive->Open(*keepData, kFileOpenRead, 0);
        SetVirtualFileSystem(previous);
    }
    ~ArchiveWorld()
    {
        CurrentFileSystem current(fileSystem);
        inner->Close(*keepInner);
        dataArchive->Close(*keepData);
        delete keepInner;
        delete keepData;
        VELTO_DELETE(redirect, kLabelFile);
        VELTO_DELETE(fileSystem, kLabelFile);
        std::string command = "rm -rf '" + folder + "'";
        (void)!std::system(command.c_str());
    }

    std::vector<FileEntry> Entries(const std::string& prefix, FileSystemBackend* backend) const
    {
        std::vector<FileEntry> entries;
        entries.reserve(order.size());
        for (size_t index : order)
            entries.emplace_back((prefix + nodes[index]).c_str(), backend);
        return entries;
    }

    VirtualFileSystem* fileSystem;
    std::string folder;
    ReferenceMap reference;
    std::vector<std::string> nodes;
    std::vector<size_t> order;
    std::vector<std::string> localFiles;
    ArchiveRedirectBackend* redirect;
    ArchiveBackend* inner;
    ArchiveBackend* dataArchive;
    FileSystemBackend* chain;
    FileSystemBackend* local;
    FileEntry* keepInner;
    FileEntry* keepData;
};

ArchiveWorld& World()
{
    static ArchiveWorld world;
    return world;
}

#define USE_ARCHIVE_WORLD                                                                                              \
    ArchiveWorld& world = World();                                                                                     \
    CurrentFileSystem current(world.fileSystem)

void BM_ArchiveExists(benchmark::State& state)
{
    USE_ARCHIVE_WORLD;
    std::vector<FileEntry> entries = world.Entries("archive:/", world.inner);
    size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(world.inner->Exists(entries[next]));
        next = next + 1 == entries.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ArchiveOpenClose(benchmark::State& state)
{
    USE_ARCHIVE_WORLD;
    std::vector<FileEntry> entries = world.Entries("archive:/", world.inner);
    size_t next = 0;
    for (auto _ : state)
    {
        FileEntry& entry = entries[next];
        benchmark::DoNotOptimize(world.inner->Open(entry, kFileOpenRead, 0));
        world.inner->Close(entry);
        next = next + 1 == entries.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_MapFindKey(benchmark::State& state)
{
    USE_ARCHIVE_WORLD;
    std::vector<std::string> paths;
    for (size_t index : world.order)
        paths.push_back("archive:/" + world.nodes[index]);
    size_t next = 0;
    for (auto _ : state)
    {
        // The key is the text after the prefix, as the backend takes it.
        benchmark::DoNotOptimize(world.reference.find(MallocString(paths[next].c_str() + 9)));
        next = next + 1 == paths.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ArchiveEnumerate100(benchmark::State& state)
{
    USE_ARCHIVE_WORLD;
    FileEntry folder("archive:/Folder042", world.inner);
    dynamic_array<FileInfo> records;
    records.reserve(kFilesPerFolder);
    for (auto _ : state)
    {
        records.resize_uninitialized(0);
        world.inner->Enumerate(folder, records, false, nullptr, 0);
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * kFilesPerFolder);
}

void BM_MapRangeScan100(benchmark::State& state)
{
    USE_ARCHIVE_WORLD;
    // Each child is copied out as a record path (archive folder, '/', key), as a listing hands it on.
    std::vector<MallocString, MallocAllocator<MallocString>> names(kFilesPerFolder);
    const MallocString start = "Folder042/";
    const MallocString folder(world.folder.c_str());
    for (auto _ : state)
    {
        size_t count = 0;
        for (auto it = world.reference.lower_bound(start);
             it != world.reference.end() && it->first.compare(0, start.size(), start) == 0; ++it)
            names[count++].assign(folder).append("/").append(it->first);
        benchmark::DoNotOptimize(names.data());
    }
    state.SetItemsProcessed(state.iterations() * kFilesPerFolder);
}

// An entry made, opened and closed: through the file system and the redirect, or bound directly.
void BM_RedirectOpen(benchmark::State& state)
{
    USE_ARCHIVE_WORLD;
    std::vector<std::string> paths;
    for (size_t index : world.order)
        paths.push_back("archive:/" + world.nodes[index]);
    FileEntry probe(paths[0].c_str());
    if (probe.backend != world.inner)
        state.SkipWithError("archive:/ paths do not reach the redirect's archive backend");
    size_t next = 0;
    for (auto _ : state)
    {
        FileEntry entry(paths[next].c_str());
        benchmark::DoNotOptimize(entry.operations->Open(entry, kFileOpenRead, 0));
        entry.operations->Close(entry);
        next = next + 1 == paths.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_InnerArchiveOpen(benchmark::State& state)
{
    USE_ARCHIVE_WORLD;
    std::vector<std::string> paths;
    for (size_t index : world.order)
        paths.push_back("archive:/" + world.nodes[index]);
    size_t next = 0;
    for (auto _ : state)
    {
        FileEntry entry(paths[next].c_str(), world.inner);
        benchmark::DoNotOptimize(entry.operations->Open(entry, kFileOpenRead, 0));
        entry.operations->Close(entry);
        next = next + 1 == paths.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

// Open+Close of entries bound to the chain (bound again each time: Open rebinds them to the member),
// beside the same entries opened by the member directly.
void RunOpenClose(benchmark::State& state, std::vector<FileEntry>& entries, FileSystemBackend* via, bool rebind)
{
    size_t next = 0;
    for (auto _ : state)
    {
        FileEntry& entry = entries[next];
        if (rebind)
            via->Attach(entry);
        benchmark::DoNotOptimize(via->Open(entry, kFileOpenRead, 0));
        entry.operations->Close(entry);
        next = next + 1 == entries.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ChainOpenArchived(benchmark::State& state)
{
    USE_ARCHIVE_WORLD;
    std::vector<FileEntry> entries = world.Entries(world.folder + "/", world.chain);
    RunOpenClose(state, entries, world.chain, true);
}

void BM_DataArchiveOpen(benchmark::State& state)
{
    USE_ARCHIVE_WORLD;
    std::vector<FileEntry> entries = world.Entries(world.folder + "/", world.dataArchive);
    RunOpenClose(state, entries, world.dataArchive, false);
}

std::vector<FileEntry> LocalEntries(ArchiveWorld& world, FileSystemBackend* backend)
{
    std::vector<FileEntry> entries;
    entries.reserve(world.localFiles.size());
    for (const std::string& path : world.localFiles)
        entries.emplace_back(path.c_str(), backend);
    return entries;
}

void BM_ChainOpenLocal(benchmark::State& state)
{
    USE_ARCHIVE_WORLD;
    std::vector<FileEntry> entries = LocalEntries(world, world.chain);
    RunOpenClose(state, entries, world.chain, true);
}

void BM_LocalOpen(benchmark::State& state)
{
    USE_ARCHIVE_WORLD;
    std::vector<FileEntry> entries = LocalEntries(world, world.local);
    RunOpenClose(state, entries, world.local, false);
}

const bool g_WorldReady = (World(), true);

BENCHMARK(BM_ArchiveExists);
BENCHMARK(BM_ArchiveOpenClose);
BENCHMARK(BM_MapFindKey);
BENCHMARK(BM_ArchiveEnumerate100);
BENCHMARK(BM_MapRangeScan100);
BENCHMARK(BM_RedirectOpen);
BENCHMARK(BM_InnerArchiveOpen);
BENCHMARK(BM_ChainOpenArchived);
BENCHMARK(BM_DataArchiveOpen);
BENCHMARK(BM_ChainOpenLocal);
BENCHMARK(BM_LocalOpen);
} // namespace

VELTO_BENCHMARK_PAIR("BM_ArchiveExists", "BM_MapFindKey");
VELTO_BENCHMARK_PAIR("BM_ArchiveOpenClose", "BM_MapFindKey");
VELTO_BENCHMARK_PAIR("BM_ArchiveEnumerate100", "BM_MapRangeScan100");
VELTO_BENCHMARK_PAIR("BM_RedirectOpen", "BM_InnerArchiveOpen");
VELTO_BENCHMARK_PAIR("BM_ChainOpenArchived", "BM_DataArchiveOpen");
VELTO_BENCHMARK_PAIR("BM_ChainOpenLocal", "BM_LocalOpen");
