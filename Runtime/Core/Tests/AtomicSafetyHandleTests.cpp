#include "Runtime/Core/Jobs/AtomicSafetyHandle.h"
#include "Runtime/Core/Registries/InvalidOperationException.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The real raiser never returns; this one records the message by throwing it.
void ThrowMessage(const char* message)
{
    throw std::runtime_error(message);
}

class AtomicSafetyHandleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeAtomicSafetyNodePool(nullptr);
        m_Previous = SetInvalidOperationExceptionRaiser(&ThrowMessage);
    }
    void TearDown() override
    {
        SetInvalidOperationExceptionRaiser(m_Previous);
        CleanupAtomicSafetyNodePool(nullptr);
    }

    // The message a check raised, or "" when it passed.
    template <typename Check>
    static std::string Raised(Check check, AtomicSafetyHandle handle)
    {
        try
        {
            check(handle);
        }
        catch (const std::runtime_error& error)
        {
            return error.what();
        }
        return "";
    }

    InvalidOperationExceptionRaiser m_Previous = nullptr;
};

constexpr const char* kDeallocated = "The Buffer has been deallocated.";
} // namespace

TEST_F(AtomicSafetyHandleTest, ReleasedHandlesFailTheirChecks)
{
    EXPECT_EQ(CountFreeAtomicSafetyNodes(), kAtomicSafetyPreallocatedNodes);
    AtomicSafetyHandle handle = AtomicSafetyHandle::Create();
    ASSERT_NE(handle.versionNode, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(handle.versionNode) % 8, 0u);
    EXPECT_EQ(CountFreeAtomicSafetyNodes(), kAtomicSafetyPreallocatedNodes - 1);
    EXPECT_EQ(Raised(&AtomicSafetyHandle::CheckReadAndThrowNoEarlyOut, handle), "");
    EXPECT_EQ(Raised(&AtomicSafetyHandle::CheckWriteAndThrowNoEarlyOut, handle), "");
    EXPECT_EQ(Raised(&AtomicSafetyHandle::CheckDeallocateAndThrow, handle), "");

    AtomicSafetyHandle::Release(handle);
    EXPECT_EQ(CountFreeAtomicSafetyNodes(), kAtomicSafetyPreallocatedNodes);
    EXPECT_EQ(Raised(&AtomicSafetyHandle::CheckReadAndThrowNoEarlyOut, handle), kDeallocated);
    EXPECT_EQ(Raised(&AtomicSafetyHandle::CheckWriteAndThrowNoEarlyOut, handle), kDeallocated);
    EXPECT_EQ(Raised(&AtomicSafetyHandle::CheckDeallocateAndThrow, handle), kDeallocated);
    EXPECT_EQ(Raised(&AtomicSafetyHandle::CheckReadAndThrowNoEarlyOut, AtomicSafetyHandle{}), kDeallocated);
}

TEST_F(AtomicSafetyHandleTest, FlagBitsDecideTheChecks)
{
    // A node used once, so that an older version exists.
    AtomicSafetyHandle::Release(AtomicSafetyHandle::Create());
    AtomicSafetyHandle handle = AtomicSafetyHandle::Create();
    ASSERT_EQ(handle.version, 8u);
    struct Case
    {
        uint32_t flags;
        bool released;
        bool readPasses, writePasses, deallocatePasses;
    };
    const Case cases[] = {
        {1, false, true, false, false},  {2, false, false, true, false}, {3, false, true, true, false},
        {4, false, false, false, false}, {1, true, true, false, false},  {2, true, false, true, false},
        {3, true, true, true, false},    {4, true, false, false, false},
    };
    uint32_t current = handle.version;
    for (const Case& c : cases)
    {
        AtomicSafetyHandle copy{handle.versionNode, (c.released ? current - 8 : current) | c.flags};
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " released " << c.released);
        EXPECT_EQ(Raised(&AtomicSafetyHandle::CheckReadAndThrowNoEarlyOut, copy).empty(), c.readPasses);
        EXPECT_EQ(Raised(&AtomicSafetyHandle::CheckWriteAndThrowNoEarlyOut, copy).empty(), c.writePasses);
        EXPECT_EQ(Raised(&AtomicSafetyHandle::CheckDeallocateAndThrow, copy).empty(), c.deallocatePasses);
    }

    // A handle that must not be disposed is refused at release, though its version is current.
    CoreLogCapture capture;
    AtomicSafetyHandle::Release(AtomicSafetyHandle{handle.versionNode, handle.version | 4});
    EXPECT_TRUE(capture.Contains("The Handle has already been released."));
    EXPECT_EQ(handle.versionNode->load(), handle.version);
    AtomicSafetyHandle::Release(AtomicSafetyHandle{handle.versionNode, handle.version | 3});
    EXPECT_EQ(handle.versionNode->load(), handle.version + 8);
}

TEST_F(AtomicSafetyHandleTest, ASecondReleaseIsRefusedAndReusedNodesHandOutTheirNewVersion)
{
    AtomicSafetyHandle handle = AtomicSafetyHandle::Create();
    std::atomic<uint32_t>* secondary = handle.versionNode + 1;
    uint32_t version = handle.version;
    uint32_t secondaryVersion = secondary->load();
    AtomicSafetyHandle::Release(handle);
    EXPECT_EQ(handle.versionNode->load(), version + 8);
    EXPECT_EQ(secondary->load(), secondaryVersion + 8);
    {
        CoreLogCapture capture;
        AtomicSafetyHandle::Release(handle);
        ASSERT_EQ(capture.Lines().size(), 1u);
        EXPECT_EQ(capture.Lines()[0].text, "The Handle has already been released.");
        EXPECT_EQ(capture.Lines()[0].mode, 1u);
    }
    EXPECT_EQ(handle.versionNode->load(), version + 8);
    EXPECT_EQ(secondary->load(), secondaryVersion + 8);
    EXPECT_EQ(CountFreeAtomicSafetyNodes(), kAtomicSafetyPreallocatedNodes);

    // The node released last is handed out next, with its advanced version.
    AtomicSafetyHandle reused = AtomicSafetyHandle::Create();
    EXPECT_EQ(reused.versionNode, handle.versionNode);
    EXPECT_EQ(reused.version, version + 8);
    EXPECT_EQ(Raised(&AtomicSafetyHandle::CheckReadAndThrowNoEarlyOut, handle), kDeallocated);
    EXPECT_EQ(Raised(&AtomicSafetyHandle::CheckReadAndThrowNoEarlyOut, reused), "");
    AtomicSafetyHandle::Release(reused);
}

TEST_F(AtomicSafetyHandleTest, SecondaryVersions)
{
    AtomicSafetyHandle handle = AtomicSafetyHandle::Create();
    AtomicSafetyHandle secondary = handle;
    AtomicSafetyHandle::UseSecondaryVersion(secondary);
    EXPECT_TRUE(AtomicSafetyHandle::IsSecondaryVersion(secondary));
    EXPECT_EQ(secondary.versionNode, handle.versionNode + 1);
    EXPECT_EQ(Raised(&AtomicSafetyHandle::CheckWriteAndThrowNoEarlyOut, secondary), "");

    // Bumping the secondary version fails the secondary handles only.
    AtomicSafetyHandle::BumpSecondaryVersion(handle);
    EXPECT_EQ(Raised(&AtomicSafetyHandle::CheckWriteAndThrowNoEarlyOut, secondary), kDeallocated);
    EXPECT_EQ(Raised(&AtomicSafetyHandle::CheckWriteAndThrowNoEarlyOut, handle), "");

    // A handle to the secondary word cannot bump: the word after it is outside the node.
    {
        CoreLogCapture capture;
        uint32_t before = (secondary.versionNode + 1)->load();
        AtomicSafetyHandle::BumpSecondaryVersion(secondary);
        AtomicSafetyHandle::BumpSecondaryVersion(AtomicSafetyHandle{});
        EXPECT_EQ(capture.Count("needs a handle to the primary version"), 2u);
        EXPECT_EQ((secondary.versionNode + 1)->load(), before);
    }
    EXPECT_EQ(AtomicSafetyHandle::GetValidNode(secondary), nullptr);
    EXPECT_NE(AtomicSafetyHandle::GetValidNode(handle), nullptr);

    AtomicSafetyHandle::Release(handle);
    CoreLogCapture capture;
    AtomicSafetyHandle::UseSecondaryVersion(handle);
    EXPECT_EQ(capture.Count("The Handle has already been released."), 1u);
    EXPECT_FALSE(AtomicSafetyHandle::IsSecondaryVersion(handle));
}

TEST_F(AtomicSafetyHandleTest, ReleaseAndCreateGivesAFreshHandle)
{
    AtomicSafetyHandle handle = AtomicSafetyHandle::Create();
    AtomicSafetyHandle old = handle;
    AtomicSafetyHandle::ReleaseAndCreate(handle);
    EXPECT_EQ(Raised(&AtomicSafetyHandle::CheckReadAndThrowNoEarlyOut, old), kDeallocated);
    EXPECT_EQ(Raised(&AtomicSafetyHandle::CheckReadAndThrowNoEarlyOut, handle), "");
    AtomicSafetyHandle::Release(handle);
}

TEST_F(AtomicSafetyHandleTest, ThreadsCreateAndReleaseConcurrently)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&failures]
            {
                for (int i = 0; i < kRounds; ++i)
                {
                    AtomicSafetyHandle handle = AtomicSafetyHandle::Create();
                    if (handle.versionNode == nullptr || handle.versionNode->load() != handle.version)
                        failures.fetch_add(1);
                    AtomicSafetyHandle::Release(handle);
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(CountFreeAtomicSafetyNodes(), kAtomicSafetyPreallocatedNodes);
}

TEST_F(AtomicSafetyHandleTest, RacingReleasesOfOneHandleRecycleItsNodeOnce)
{
    for (int round = 0; round < 20; ++round)
    {
        AtomicSafetyHandle handle = AtomicSafetyHandle::Create();
        CoreLogCapture capture;
        std::thread first([handle] { AtomicSafetyHandle::Release(handle); });
        std::thread second([handle] { AtomicSafetyHandle::Release(handle); });
        first.join();
        second.join();
        ASSERT_EQ(capture.Count("The Handle has already been released."), 1u);
        ASSERT_EQ(handle.versionNode->load(), handle.version + 8);
    }
    EXPECT_EQ(CountFreeAtomicSafetyNodes(), kAtomicSafetyPreallocatedNodes);
}

TEST(InvalidOperationException, WithoutARaiserTheMessageIsLogged)
{
    InvalidOperationExceptionRaiser previous = SetInvalidOperationExceptionRaiser(nullptr);
    CoreLogCapture capture;
    RaiseInvalidOperationException("value %d is %s", 3, "wrong");
    EXPECT_TRUE(capture.Contains("value 3 is wrong"));
    SetInvalidOperationExceptionRaiser(previous);
}
