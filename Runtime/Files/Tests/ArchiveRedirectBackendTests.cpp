#include "Runtime/Files/Archive/ArchiveBackend.h"
#include "Runtime/Files/Archive/ArchiveRedirectBackend.h"
#include "Runtime/Files/Tests/ArchiveBackendTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace
{
class ArchiveRedirectBackendTest : public ArchiveBackendFixture
{
protected:
    void SetUp() override
    {
        ArchiveBackendFixture::SetUp();
        m_Owned = std::make_unique<ArchiveRedirectBackend>(kArchiveRedirectPrefix);
        m_Redirect = m_Owned.get();
    }
    void TearDown() override
    {
        m_Owned.reset();
        ArchiveBackendFixture::TearDown();
    }

    // The backend the file system resolves the path to.
    FileSystemBackend* Resolved(const char* path) { return Vfs().FindBackend(path); }

    std::unique_ptr<ArchiveRedirectBackend> m_Owned;
    ArchiveRedirectBackend* m_Redirect = nullptr;
};
} // namespace

TEST_F(ArchiveRedirectBackendTest, ThePrefixIsMatchedExactly)
{
    EXPECT_TRUE(m_Redirect->CanHandle("archive:/x"));
    EXPECT_FALSE(m_Redirect->CanHandle("Archive:/x"));
    EXPECT_FALSE(m_Redirect->CanHandle("archive:x"));
    for (const char* path : {"bundle1/a", "/bundle1/a", "archive:/bundle1/a"})
        EXPECT_EQ(m_Redirect->ToAbsolutePath(path), "archive:/bundle1/a") << path;
    EXPECT_STREQ(m_Redirect->StripPrefix("archive:/bundle1/bundle1"), "bundle1/bundle1");
    EXPECT_STREQ(m_Redirect->StripPrefix("archive://bundle1/bundle1"), "bundle1/bundle1");
    EXPECT_STREQ(m_Redirect->StripPrefix("archive:/"), "");
    EXPECT_STREQ(m_Redirect->StripPrefix("other/x"), "other/x");
}

TEST_F(ArchiveRedirectBackendTest, ItIsRegisteredWhileItHasSomethingToServe)
{
    std::string path = WriteArchive("bundle.velto", {{"bundle1/a", "alpha"}});
    ArchiveReader* first = OpenReader(path);
    ArchiveReader* second = OpenReader(path);

    m_Redirect->UnmountArchive(first); // before any mount: nothing
    EXPECT_FALSE(m_Redirect->IsRegistered());
    EXPECT_EQ(Resolved("archive:/bundle1/a"), Vfs().GetLocalBackend());

    // Idle needs an inner backend: a redirect gone before any mount leaves it registered.
    m_Redirect->AddRedirect("archive:/data", "/tmp/x.bin");
    m_Redirect->RemoveRedirect("archive:/data");
    EXPECT_TRUE(m_Redirect->IsRegistered());

    EXPECT_TRUE(m_Redirect->MountArchive(first));
    EXPECT_TRUE(m_Redirect->MountArchive(second));
    EXPECT_EQ(Resolved("archive:/bundle1/a"), m_Redirect);
    EXPECT_EQ(ReadThroughVfs("archive:/bundle1/a"), "alpha");
    m_Redirect->UnmountArchive(first);
    EXPECT_TRUE(m_Redirect->IsRegistered());
    m_Redirect->UnmountArchive(second);
    EXPECT_FALSE(m_Redirect->IsRegistered());
    EXPECT_EQ(Resolved("archive:/bundle1/a"), Vfs().GetLocalBackend());

    // Mounting by path registers it again; a failed mount of nothing else leaves again.
    EXPECT_TRUE(m_Redirect->MountArchiveFile(path.c_str()));
    EXPECT_EQ(ReadThroughVfs("archive:/bundle1/a"), "alpha");
    m_Redirect->UnmountArchiveFile(path.c_str());
    EXPECT_FALSE(m_Redirect->IsRegistered());
    CoreLogCapture capture; // the reader's complaint
    EXPECT_FALSE(m_Redirect->MountArchiveFile(Path("missing.velto").c_str()));
    EXPECT_FALSE(m_Redirect->IsRegistered());
}

TEST_F(ArchiveRedirectBackendTest, RedirectsBindTheEntryToTheTargetsBackend)
{
    std::string file = Path("x.bin");
    ASSERT_TRUE(WriteFileBytes(file, "target", 6));
    m_Redirect->AddRedirect("archive:/data", file.c_str());
    // A target under the prefix is followed again.
    m_Redirect->AddRedirect("archive:/alias", "archive:/data");

    for (const char* path : {"archive://data", "archive:/alias"})
    {
        SCOPED_TRACE(path);
        FileEntry entry(path);
        EXPECT_EQ(std::string(entry.path), file);
        EXPECT_EQ(entry.backend, Vfs().GetLocalBackend());
        EXPECT_EQ(ReadWholeEntry(entry), "target");
    }

    // The bare prefix has the empty name: the local backend before any mount, the inner one after.
    FileEntry bare("archive:/");
    EXPECT_EQ(bare.backend, Vfs().GetLocalBackend());
    EXPECT_STREQ(bare.path, "archive:/");
    std::string bundle = WriteArchive("bundle.velto", {{"a", "alpha"}});
    ASSERT_TRUE(m_Redirect->MountArchiveFile(bundle.c_str()));
    bare.Assign("archive:/");
    EXPECT_EQ(bare.backend, m_Redirect->GetArchiveBackend());
    FileEntry redirected("archive:/data");
    EXPECT_EQ(redirected.backend, Vfs().GetLocalBackend());
}

TEST_F(ArchiveRedirectBackendTest, ACycleOfRedirectsIsCutAfterEightSteps)
{
    std::string file = Path("x.bin");
    ASSERT_TRUE(WriteFileBytes(file, "target", 6));
    // step0 -> step1 -> ... -> step7 -> the file: eight redirects still arrive.
    for (int i = 0; i < kMaxArchiveRedirects; ++i)
    {
        std::string next = i + 1 < kMaxArchiveRedirects ? "archive:/step" + std::to_string(i + 1) : file;
        m_Redirect->AddRedirect(("archive:/step" + std::to_string(i)).c_str(), next.c_str());
    }
    EXPECT_EQ(ReadThroughVfs("archive:/step0"), "target");

    m_Redirect->AddRedirect("archive:/a", "archive:/b");
    m_Redirect->AddRedirect("archive:/b", "archive:/a");
    CoreLogCapture capture;
    FileEntry entry("archive:/a");
    EXPECT_EQ(entry.backend, nullptr);
    EXPECT_EQ(entry.operations, nullptr);
    EXPECT_EQ(entry.lastError, kFileErrorFailed);
    EXPECT_EQ(capture.Count("Archive path archive:/a leads through more than 8 redirects"), 1u);
    EXPECT_EQ(capture.Lines().size(), 1u);
}

TEST_F(ArchiveRedirectBackendTest, ReservedNamesAndLongTargetsAreRefused)
{
    std::string longTarget(kMaxFilePath + 1, 't');
    CoreLogCapture capture;
    m_Redirect->AddRedirect("archive:/", "/tmp/x");
    m_Redirect->AddRedirect("archive:/<>", "/tmp/x");
    m_Redirect->AddRedirect("archive:/long", longTarget.c_str());
    EXPECT_EQ(capture.Count("reserved archive name"), 2u);
    EXPECT_EQ(capture.Count("target is longer than 1039 characters"), 1u);
    EXPECT_FALSE(m_Redirect->IsRegistered());
    m_Redirect->AddRedirect("archive:/fits", std::string(kMaxFilePath, 'f').c_str());
    FileEntry entry("archive:/fits");
    EXPECT_EQ(std::string(entry.path), std::string(kMaxFilePath, 'f'));
}

TEST_F(ArchiveRedirectBackendTest, AttachesRaceMountsAndRedirects)
{
    std::string bundle = WriteArchive("bundle.velto", {{"a", "alpha"}});
    std::string file = Path("x.bin");
    ASSERT_TRUE(WriteFileBytes(file, "target", 6));
    ArchiveReader* reader = OpenReader(bundle);
    std::atomic<bool> stop{false};
    std::thread loader(
        [&]
        {
            while (!stop.load())
            {
                FileEntry entry("archive:/r");
                // Bound to the redirect's target, or (while the redirect is away) to a backend that
                // knows no r.
                if (entry.backend != nullptr && std::string(entry.path) == file)
                    EXPECT_EQ(ReadWholeEntry(entry), "target");
                FileEntry node("archive:/a");
                std::string content = ReadWholeEntry(node);
                EXPECT_TRUE(content == "alpha" || content == "<unopened>") << content;
            }
        });
    for (int i = 0; i < 100; ++i)
    {
        m_Redirect->MountArchive(reader);
        m_Redirect->AddRedirect("archive:/r", file.c_str());
        m_Redirect->RemoveRedirect("archive:/r");
        m_Redirect->UnmountArchive(reader);
    }
    stop.store(true);
    loader.join();
}

TEST_F(ArchiveRedirectBackendTest, TheSingletonLeavesTheFileSystemWhenDestroyed)
{
    ArchiveRedirectBackend* backend = GetArchiveRedirectBackend();
    EXPECT_EQ(GetArchiveRedirectBackend(), backend);
    EXPECT_FALSE(backend->IsRegistered());
    backend->AddRedirect("archive:/data", "/tmp/x.bin");
    EXPECT_EQ(Resolved("archive:/data"), backend);
    DestroyArchiveRedirectBackend();
    EXPECT_EQ(Resolved("archive:/data"), Vfs().GetLocalBackend());
    EXPECT_FALSE(GetArchiveRedirectBackend()->IsRegistered());
    DestroyArchiveRedirectBackend();
}
