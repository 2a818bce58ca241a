#include "Runtime/Platform/Linux/System/DeviceIdentifier.h"
#include "Runtime/Platform/Linux/System/SystemSources.h"

#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <net/if.h>
#include <openssl/evp.h>
#include <string>
#include <sys/ioctl.h>
#include <vector>

namespace
{
struct FakeInterface
{
    std::string name;
    short flags;
    uint8_t hardware[6];
};

struct FakeNetwork
{
    std::map<std::string, std::string> files;
    std::vector<FakeInterface> interfaces;
    bool listFails = false;
    int listRequests = 0;
};
FakeNetwork g_Net;

bool FakeRead(const char* path, EngineString& text)
{
    auto it = g_Net.files.find(path);
    if (it == g_Net.files.end())
        return false;
    text = EngineString(it->second.c_str());
    return true;
}

int FakeIoctl(int, unsigned long request, void* argument)
{
    if (request == SIOCGIFCONF)
    {
        ++g_Net.listRequests;
        if (g_Net.listFails)
        {
            errno = EPERM;
            return -1;
        }
        ifconf* list = static_cast<ifconf*>(argument);
        size_t n = 0;
        for (const FakeInterface& i : g_Net.interfaces)
        {
            ifreq r;
            std::memset(&r, 0, sizeof(r));
            std::strncpy(r.ifr_name, i.name.c_str(), IFNAMSIZ - 1);
            std::memcpy(list->ifc_buf + n++ * sizeof(ifreq), &r, sizeof(r));
        }
        list->ifc_len = int(n * sizeof(ifreq));
        return 0;
    }
    ifreq* r = static_cast<ifreq*>(argument);
    for (const FakeInterface& i : g_Net.interfaces)
        if (i.name == r->ifr_name)
        {
            if (request == SIOCGIFFLAGS)
                r->ifr_flags = i.flags;
            else
            {
                std::memset(&r->ifr_hwaddr, 0, sizeof(r->ifr_hwaddr));
                r->ifr_hwaddr.sa_family = 1;
                std::memcpy(r->ifr_hwaddr.sa_data, i.hardware, 6);
            }
            return 0;
        }
    errno = ENODEV;
    return -1;
}

// The digest the identifier must be: MD5 over one 16-byte record (family, then 14 data bytes) per interface.
std::string ExpectedDigest(const std::vector<FakeInterface>& taken)
{
    std::vector<uint8_t> bytes;
    for (const FakeInterface& i : taken)
    {
        uint8_t record[16] = {};
        uint16_t family = 1;
        std::memcpy(record, &family, 2);
        std::memcpy(record + 2, i.hardware, 6);
        bytes.insert(bytes.end(), record, record + 16);
    }
    unsigned char digest[16];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    char text[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return text;
}

class DeviceIdentifierTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Net = FakeNetwork();
        SystemSources sources;
        sources.readTextFile = &FakeRead;
        sources.socketIoctl = &FakeIoctl;
        m_Previous = SetSystemSources(sources);
        ResetDeviceUniqueIdentifier();
    }
    void TearDown() override
    {
        SetSystemSources(m_Previous);
        ResetDeviceUniqueIdentifier();
    }
    SystemSources m_Previous;
};

const FakeInterface kEth{"eth0", IFF_UP | IFF_BROADCAST | IFF_RUNNING, {0x52, 0x54, 0x00, 0x12, 0x34, 0x56}};
const FakeInterface kRunningLoopback{"lo", IFF_UP | IFF_LOOPBACK | IFF_RUNNING, {}};
} // namespace

TEST_F(DeviceIdentifierTest, MachineIdFilesAreTrimmedAndPreferredInOrder)
{
    g_Net.files["/var/lib/dbus/machine-id"] = "dbus0123\n";
    EXPECT_STREQ(GetDeviceUniqueIdentifier(), "dbus0123");
    ResetDeviceUniqueIdentifier();
    g_Net.files["/etc/machine-id"] = " \tetc4567\r\n";
    EXPECT_STREQ(GetDeviceUniqueIdentifier(), "etc4567");
    // Kept for the process.
    g_Net.files["/etc/machine-id"] = "other";
    EXPECT_STREQ(GetDeviceUniqueIdentifier(), "etc4567");
    EXPECT_EQ(g_Net.listRequests, 0);
}

TEST_F(DeviceIdentifierTest, DigestOfTheCountingInterfaces)
{
    const FakeInterface loopbackOnly{"lo1", IFF_LOOPBACK, {9, 9, 9, 9, 9, 9}};
    const FakeInterface noFlags{"dummy0", 0, {7, 7, 7, 7, 7, 7}};
    const FakeInterface twin{"eth1", IFF_UP, {0x52, 0x54, 0x00, 0x12, 0x34, 0x56}};
    g_Net.interfaces = {kRunningLoopback, loopbackOnly, kEth, noFlags, twin};

    std::string first = GetDeviceUniqueIdentifier();
    EXPECT_EQ(first, ExpectedDigest({kRunningLoopback, kEth, twin}));
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);

    // The same machine gives the same text on a later run.
    ResetDeviceUniqueIdentifier();
    EXPECT_EQ(std::string(ComputeInterfaceDUID()), first);

    ResetDeviceUniqueIdentifier();
    g_Net.interfaces = {loopbackOnly, noFlags};
    EXPECT_STREQ(ComputeInterfaceDUID(), "d41d8cd98f00b204e9800998ecf8427e"); // nothing taken
}

TEST_F(DeviceIdentifierTest, FailingInterfaceListGivesEmptyAndLogsEveryCall)
{
    CoreLogCapture capture;
    g_Net.listFails = true;
    EXPECT_STREQ(GetDeviceUniqueIdentifier(), "");
    EXPECT_STREQ(GetDeviceUniqueIdentifier(), "");
    EXPECT_EQ(capture.Count("Error getting DUID: "), 2u);
    EXPECT_EQ(g_Net.listRequests, 2);
    g_Net.listFails = false;
    g_Net.interfaces = {kEth};
    EXPECT_EQ(std::string(GetDeviceUniqueIdentifier()), ExpectedDigest({kEth}));
}

TEST_F(DeviceIdentifierTest, Eth0AddressIsItsFirstLine)
{
    EXPECT_EQ(std::string(GetEth0HardwareAddress().c_str()), "");
    g_Net.files["/sys/class/net/eth0/address"] = "52:54:00:12:34:56\nrest";
    EXPECT_EQ(std::string(GetEth0HardwareAddress().c_str()), "52:54:00:12:34:56");
}
