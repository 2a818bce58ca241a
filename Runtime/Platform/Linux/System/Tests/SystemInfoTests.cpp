#include "Runtime/Core/Registries/PlatformServices.h"
#include "Runtime/Platform/Linux/System/SystemInfo.h"
#include "Runtime/Platform/Linux/System/SystemServicesSetup.h"
#include "Runtime/Platform/Linux/System/SystemSources.h"

#include "Tests/Support/CoreLogCapture.h"
#include "Tests/Support/TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace
{
// The fixture machine the fake sources answer for.
struct FakeMachine
{
    std::string release = "4.15.0-20";
    std::string machine = "x86_64";
    bool unameFails = false;
    std::string cpuinfo;
    long processors = 4;
    long physicalPages = 1 << 20;
    long pageSize = 4096;
    long availablePages = 1 << 19;
    bool hostNameFails = false;
    int hostNameCalls = 0;
};
FakeMachine g_Machine;

int FakeUname(struct utsname* name)
{
    if (g_Machine.unameFails)
    {
        errno = EFAULT;
        return -1;
    }
    std::memset(name, 0, sizeof(*name));
    std::strcpy(name->sysname, "Linux");
    std::strcpy(name->release, g_Machine.release.c_str());
    std::strcpy(name->machine, g_Machine.machine.c_str());
    return 0;
}

long FakeSysconf(int which)
{
    switch (which)
    {
    case _SC_NPROCESSORS_ONLN:
        return g_Machine.processors;
    case _SC_PHYS_PAGES:
        return g_Machine.physicalPages;
    case _SC_AVPHYS_PAGES:
        return g_Machine.availablePages;
    case _SC_PAGESIZE:
        return g_Machine.pageSize;
    default:
        return -1;
    }
}

bool FakeReadTextFile(const char* path, EngineString& text)
{
    if (std::strcmp(path, "/proc/cpuinfo") != 0 || g_Machine.cpuinfo.empty())
        return false;
    text = EngineString(g_Machine.cpuinfo.c_str());
    return true;
}

int FakeGetHostName(char* name, size_t size)
{
    ++g_Machine.hostNameCalls;
    if (g_Machine.hostNameFails)
    {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::snprintf(name, size, "build-box");
    return 0;
}

int FailingSysinfo(struct sysinfo*)
{
    errno = ENOSYS;
    return -1;
}

class SystemInfoTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Machine = FakeMachine();
        SystemSources sources;
        sources.uname = &FakeUname;
        sources.sysconf = &FakeSysconf;
        sources.readTextFile = &FakeReadTextFile;
        sources.gethostname = &FakeGetHostName;
        sources.sysinfo = &FailingSysinfo;
        sources.lsbReleasePath = m_NoProgram.c_str();
        m_Previous = SetSystemSources(sources);
        ResetSystemInfoCaches();
    }
    void TearDown() override
    {
        SetSystemSources(m_Previous);
        ResetSystemInfoCaches();
    }

    // A stand-in release program: a shell script with the given body.
    void UseLsbRelease(const std::string& body, int timeoutMilliseconds = 2000)
    {
        std::string path = m_Scratch.Join("lsb_release");
        std::string script = "#!/bin/sh\n" + body + "\n";
        ASSERT_TRUE(WriteFileBytes(path, script.data(), script.size()));
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
        m_ProgramPath = path;
        SystemSources sources = GetSystemSources();
        sources.lsbReleasePath = m_ProgramPath.c_str();
        sources.lsbReleaseTimeoutMilliseconds = timeoutMilliseconds;
        SetSystemSources(sources);
    }

    ScratchDirectory m_Scratch;
    std::string m_NoProgram = m_Scratch.Join("missing/lsb_release");
    std::string m_ProgramPath;
    SystemSources m_Previous;
};

std::string S(const EngineString& s)
{
    return std::string(s.c_str(), s.size());
}
} // namespace

TEST(KeyValueLines, KeepsOrderTrimsAndDropsLinesWithoutValue)
{
    const char text[] = "Distributor ID:\tUbuntu\nno colon here\nempty:\nblank: \n url : http://a:b \nlast:tail";
    KeyValueList list;
    ParseKeyValueLines(text, uint32_t(std::strlen(text)), list);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(S(list[0].first), "Distributor ID");
    EXPECT_EQ(S(list[0].second), "Ubuntu");
    EXPECT_EQ(S(list[1].first), "blank");
    EXPECT_EQ(S(list[1].second), "");
    EXPECT_EQ(S(list[2].first), "url");
    EXPECT_EQ(S(list[2].second), "http://a:b");
    EXPECT_EQ(S(list[3].second), "tail");
}

TEST_F(SystemInfoTest, OperatingSystemLineFromReleaseAndDistribution)
{
    struct Case
    {
        const char* release;
        const char* machine;
        const char* script;
        const char* expected;
    };
    const Case cases[] = {
        {"4.15.0-20", "x86_64", "echo 'Distributor ID:\tUbuntu'; echo 'Release:\t16.04'",
         "Linux 4.15 Ubuntu 16.04 64bit"},
        {"6", "i686", "echo 'Distributor ID: Debian'; echo 'Release: 12'", "Linux 6.000 Debian 12 32bit"},
        {"", "aarch64", "echo 'Release: 16.04'", "Linux 000.000  16.04 32bit"},
        {"5.4", "x86_64", "echo 'Release: 1'; echo 'Release: 2'", "Linux 5.4  2 64bit"},
        {"5.4", "x86_64", "echo 'Distributor ID: Ubuntu'; exit 1", "Linux 5.4 unknown 64bit"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.script);
        g_Machine.release = c.release;
        g_Machine.machine = c.machine;
        UseLsbRelease(c.script);
        EXPECT_EQ(S(GetOperatingSystem()), c.expected);
    }
}

TEST_F(SystemInfoTest, OperatingSystemWithoutReleaseProgramOrUname)
{
    EXPECT_EQ(S(GetOperatingSystem()), "Linux 4.15 unknown 64bit");
    g_Machine.unameFails = true;
    EXPECT_EQ(S(GetOperatingSystem()), "");
    EXPECT_EQ(GetKernelRelease(), nullptr);
    EXPECT_EQ(GetKernelVersionNumber(), -1);
}

TEST_F(SystemInfoTest, ReleaseProgramThatHangsIsKilledAfterItsTimeLimit)
{
    UseLsbRelease("echo 'Distributor ID: Slow'; exec sleep 30", 300);
    EXPECT_EQ(S(GetOperatingSystem()), "Linux 4.15 unknown 64bit");
}

TEST_F(SystemInfoTest, ProcessorEntriesFromCpuInfo)
{
    g_Machine.cpuinfo = "processor\t: 0\nmodel name\t: Fast CPU @ 2.9GHz\ncpu MHz\t\t: 2893.437\n\n"
                        "processor\t: 1\nmodel name\t: Second\ncpu MHz\t\t: 1200.000\n";
    EXPECT_EQ(S(GetProcessorType()), "Fast CPU @ 2.9GHz");
    EXPECT_EQ(GetProcessorFrequencyMHz(), 2893);

    g_Machine.cpuinfo = "processor\t: 0\nflags\t: sse2\n";
    EXPECT_EQ(S(GetProcessorType()), "");
    EXPECT_EQ(GetProcessorFrequencyMHz(), 0);
    g_Machine.cpuinfo.clear(); // unreadable
    EXPECT_EQ(S(GetProcessorType()), "");
    EXPECT_EQ(GetProcessorFrequencyMHz(), 0);
}

TEST_F(SystemInfoTest, CountsAndSizesHaveTheirFloors)
{
    for (long processors : {0L, -1L})
    {
        g_Machine.processors = processors;
        EXPECT_EQ(GetOnlineProcessorCount(), 1);
    }
    g_Machine.processors = 12;
    EXPECT_EQ(GetOnlineProcessorCount(), 12);

    EXPECT_EQ(GetSystemPhysicalMemoryMB(), 4096);
    g_Machine.physicalPages = 1000; // under 4 MiB
    EXPECT_EQ(GetSystemPhysicalMemoryMB(), 64);
    // More than 2 GiB worth of pages still multiplies in 64 bits.
    g_Machine.physicalPages = 3L << 18;
    EXPECT_EQ(GetSystemPhysicalMemoryMB(), 3072);

    g_Machine.availablePages = 1L << 18;
    EXPECT_EQ(GetUsedPhysicalPagesMB(), 2048);
    g_Machine.availablePages = 0;
    EXPECT_EQ(GetUsedPhysicalPagesMB(), 0);
}

TEST_F(SystemInfoTest, TheCoreReadsPhysicalMemoryThroughTheInstalledProvider)
{
    SetupPlatformLinuxSystemLibrary();
    for (long pages : {1000L, 3L << 18, 1L << 20})
    {
        g_Machine.physicalPages = pages;
        EXPECT_EQ(GetPhysicalMemoryMB(), GetSystemPhysicalMemoryMB()) << pages;
    }
    EXPECT_EQ(GetPhysicalMemoryMB(), 4096);
    CleanupPlatformLinuxSystemLibrary();
    // Back on the core's own reading, which no longer follows the fixture.
    const int32_t unprovided = GetPhysicalMemoryMB();
    g_Machine.physicalPages = 1000;
    EXPECT_EQ(GetPhysicalMemoryMB(), unprovided);
    EXPECT_GE(unprovided, 64);
}

TEST_F(SystemInfoTest, KernelReleaseAndVersionNumber)
{
    EXPECT_EQ(GetKernelVersionNumber(), 415);
    EXPECT_STREQ(GetKernelRelease(), "4.15.0-20");
    // Kept for the process.
    g_Machine.release = "6.1";
    EXPECT_STREQ(GetKernelRelease(), "4.15.0-20");
    EXPECT_EQ(GetKernelVersionNumber(), 601);
    g_Machine.release = "6";
    EXPECT_EQ(GetKernelVersionNumber(), 600);
}

TEST_F(SystemInfoTest, HostNameIsKeptAndAFailedLookUpIsRetried)
{
    CoreLogCapture capture;
    g_Machine.hostNameFails = true;
    EXPECT_STREQ(GetDeviceName(), "");
    EXPECT_EQ(capture.Count("Error getting hostname: "), 1u);
    g_Machine.hostNameFails = false;
    EXPECT_STREQ(GetDeviceName(), "build-box");
    EXPECT_STREQ(GetDeviceName(), "build-box");
    EXPECT_EQ(g_Machine.hostNameCalls, 2);
}

TEST_F(SystemInfoTest, FailedSysinfoLogsAndAnswersZero)
{
    CoreLogCapture capture;
    EXPECT_EQ(GetUsedMemoryMB(), 0);
    ASSERT_EQ(capture.Count("Could not retrieve amount of used RAM, using 0MB. ("), 1u);
    EXPECT_EQ(capture.Lines()[0].mode, kLogModeLog);
}

TEST(SystemInfo, RealMachineAnswers)
{
    EXPECT_GE(GetOnlineProcessorCount(), 1);
    EXPECT_GE(GetSystemPhysicalMemoryMB(), 64);
    EXPECT_GT(GetExecutableFileSize(), 0);
    EXPECT_STREQ(GetDeviceModel(), "PC");
    EXPECT_STREQ(GetOperatingSystemName(), "Linux");
}
