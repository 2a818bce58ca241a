// Bundles downloaded over HTTP from a local server (python3's http.server on 127.0.0.1, started for the
// test), each block libcurl delivers fed to the operation from its write callback, as a download
// thread feeds it.

#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Text/Hash128.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Loading/Cache/CacheRegistry.h"
#include "Runtime/Loading/Tests/BundleLoadTest.h"
#include "Tests/Support/TestFiles.h"

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace loadingtest;

namespace
{
// The server of one folder on a port the system picks; stopped by its process id.
class LocalServer
{
public:
    explicit LocalServer(const std::string& folder)
    {
        int output[2];
        if (pipe(output) != 0)
            return;
        m_Process = fork();
        if (m_Process == 0)
        {
            dup2(output[1], STDOUT_FILENO);
            // Its request lines go to stderr: left out of the test's output.
            int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0)
                dup2(quiet, STDERR_FILENO);
            close(output[0]);
            close(output[1]);
            execlp("python3", "python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
                   folder.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(output[1]);
        // "Serving HTTP on 127.0.0.1 port N (http://127.0.0.1:N/) ..."
        FILE* lines = fdopen(output[0], "r");
        char line[256];
        if (lines != nullptr && std::fgets(line, sizeof(line), lines) != nullptr)
        {
            const char* at = std::strstr(line, " port ");
            if (at != nullptr)
                m_Port = std::atoi(at + 6);
        }
        if (lines != nullptr)
            std::fclose(lines);
    }
    ~LocalServer()
    {
        if (m_Process > 0)
        {
            kill(m_Process, SIGTERM);
            waitpid(m_Process, nullptr, 0);
        }
    }
    int Port() const { return m_Port; }
    std::string Url(const std::string& name) const { return "http://127.0.0.1:" + std::to_string(m_Port) + "/" + name; }

private:
    pid_t m_Process = -1;
    int m_Port = 0;
};

struct Delivery
{
    AssetBundleStreamLoadOperation* operation;
    size_t blocks = 0;
    bool refused = false;
};

size_t FeedBlock(char* data, size_t size, size_t count, void* target)
{
    auto* delivery = static_cast<Delivery*>(target);
    ++delivery->blocks;
    if (!delivery->operation->Feed(data, uint32_t(size * count)))
        delivery->refused = true;
    return size * count;
}

class AssetBundleDownloadTest : public BundleLoadTest
{
protected:
    void SetUp() override
    {
        BundleLoadTest::SetUp();
        curl_global_init(CURL_GLOBAL_DEFAULT);
        GetCacheRegistry().Initialize(EngineString(scratch.Join("caches").c_str()), EngineString("Game"));
        cache = GetCacheRegistry().GetDefaultCache();
        cache->WaitForIndex();
        hash = StringToHash128(EngineString("0123456789abcdef0123456789abcdef"));
        std::string served = scratch.Join("served");
        MakeDirectories(served);
        BundleSpec spec;
        spec.firstFile = "CAB-level";
        spec.bundleName = "level";
        spec.assets = {{"assets/t.png", 2, 28, 7}};
        spec.resourceBytes = 300000;
        spec.noisyResource = true;
        spec.blockBytes = 128u << 10;
        BuiltBundle built = BuildBundleArchive(spec);
        ASSERT_TRUE(WriteFileBytes(served + "/level.bundle", built.archive.data(), built.archive.size()));
        server = std::make_unique<LocalServer>(served);
        ASSERT_NE(server->Port(), 0);
        url = server->Url("level.bundle");
    }
    void TearDown() override
    {
        server.reset();
        BundleLoadTest::TearDown();
        GetCacheRegistry().Clear();
        curl_global_cleanup();
    }

    static void MakeDirectories(const std::string& path) { CreateDirectoryWithParents(EngineString(path.c_str())); }

    // Downloads the served bundle into the operation; answers whether libcurl finished without error.
    bool Fetch(Delivery& delivery)
    {
        CURL* handle = curl_easy_init();
        if (handle == nullptr)
            return false;
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &FeedBlock);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &delivery);
        curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
        CURLcode result = curl_easy_perform(handle);
        curl_easy_cleanup(handle);
        return result == CURLE_OK;
    }

    AssetBundle* Complete(AssetBundleStreamLoadOperation* operation)
    {
        operation->Retain();
        operation->CompleteNow();
        AssetBundle* bundle = GetLoadedAssetBundle(*operation);
        operation->Release();
        operation->Release();
        return bundle;
    }

    AssetBundleCachedDownloadOperation* CachedDownload()
    {
        auto* download =
            VELTO_NEW(AssetBundleCachedDownloadOperation, kLabelDefault)(kLabelDefault, EngineString(url.c_str()));
        download->SetVersion(EngineString(url.c_str()), EngineString(), hash);
        download->SetCachePath(GetVersionFolderName(EngineString(url.c_str()), EngineString(), hash));
        download->SetConvertOnWorkerThread(true);
        return download;
    }

    EngineString VersionFolder()
    {
        return cache->GetFolderPath(GetVersionFolderName(EngineString(url.c_str()), EngineString(), hash), false);
    }

    // The lock held on the file, as another process sees it: flock(1) cannot take it at once.
    static bool LockedForOthers(const EngineString& path)
    {
        std::string command = "flock -n -E 99 '" + std::string(path.c_str()) + "' true";
        int status = std::system(command.c_str());
        return WIFEXITED(status) && WEXITSTATUS(status) == 99;
    }

    std::unique_ptr<LocalServer> server;
    std::string url;
    CacheFolder* cache = nullptr;
    Hash128 hash;
};
} // namespace

TEST_F(AssetBundleDownloadTest, ADownloadWithACachePathFillsItsLockedVersionFolderWhichTheCacheClearsAfterUnload)
{
    AssetBundleCachedDownloadOperation* download = CachedDownload();
    ASSERT_FALSE(download->TryLoadFromCache());
    Delivery delivery{download};
    ASSERT_TRUE(Fetch(delivery));
    EXPECT_GT(delivery.blocks, 1u);
    EXPECT_FALSE(delivery.refused);
    ASSERT_TRUE(download->Finish());
    AssetBundle* bundle = Complete(download);
    ASSERT_NE(bundle, nullptr);

    EngineString folder = VersionFolder();
    EXPECT_TRUE(bundle->m_IsCachedArchive);
    EXPECT_TRUE(FileExists(AppendPathName(folder, EngineString("__data"))));
    std::istringstream info(ReadFileBytes(AppendPathName(folder, EngineString("__info")).c_str()));
    std::vector<std::string> lines;
    for (std::string line; std::getline(info, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "-1");
    EXPECT_NEAR(std::stoll(lines[1]), GetCacheTimestamp(), 5);
    EXPECT_EQ(lines[2], "1");
    EXPECT_EQ(lines[3], "__data");
    EXPECT_TRUE(LockedForOthers(AppendPathName(folder, EngineString("__lock"))));
    ASSERT_FALSE(cache->GetIndex().empty());
    EXPECT_EQ(cache->GetIndex().back().folder, folder);

    UnloadAssetBundleObjects(bundle, true);
    EXPECT_FALSE(LockedForOthers(AppendPathName(folder, EngineString("__lock"))));
    EXPECT_TRUE(GetCacheRegistry().ClearCachedVersion(EngineString("level"), hash));
    EXPECT_FALSE(DirectoryExists(folder));
}

TEST_F(AssetBundleDownloadTest, ACacheHitRefusesTheDownloadedBlocks)
{
    AssetBundleCachedDownloadOperation* first = CachedDownload();
    Delivery delivery{first};
    ASSERT_TRUE(Fetch(delivery));
    ASSERT_TRUE(first->Finish());
    AssetBundle* bundle = Complete(first);
    ASSERT_NE(bundle, nullptr);
    UnloadAssetBundleObjects(bundle, false);

    AssetBundleCachedDownloadOperation* again = CachedDownload();
    ASSERT_TRUE(again->TryLoadFromCache());
    Delivery second{again};
    ASSERT_TRUE(Fetch(second));
    EXPECT_TRUE(second.refused);
    EXPECT_FALSE(again->Finish());
    EXPECT_EQ(again->GetErrorCode(), kAssetBundleLoadErrorNone);
    AssetBundle* cached = Complete(again);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->m_ArchivePath, VersionFolder());
}

TEST_F(AssetBundleDownloadTest, ADownloadWithoutACachePathLivesInMemoryAndLeavesTheCacheAlone)
{
    size_t entries = cache->GetIndex().size();
    auto* download = VELTO_NEW(AssetBundleStreamLoadOperation, kLabelDefault)(kLabelDefault);
    download->SetConvertOnWorkerThread(true);
    Delivery delivery{download};
    ASSERT_TRUE(Fetch(delivery));
    ASSERT_TRUE(download->Finish());
    AssetBundle* bundle = Complete(download);
    ASSERT_NE(bundle, nullptr);
    std::string folder = bundle->m_ArchivePath.c_str();
    EXPECT_EQ(folder.rfind("mem:/CAB-level", 0), 0u) << folder;
    EXPECT_EQ(folder.size(), std::string("mem:/CAB-level").size() + 32);
    EXPECT_FALSE(bundle->m_IsCachedArchive);
    EXPECT_EQ(cache->GetIndex().size(), entries);
    EXPECT_FALSE(DirectoryExists(VersionFolder()));
}
