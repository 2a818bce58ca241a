#include "Runtime/Platform/Linux/System/DeviceIdentifier.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/Platform/Linux/System/SystemSources.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <net/if.h>
#include <openssl/evp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// The kernel's interface request layout: a 16-byte name, then the flags word or the hardware address.
static_assert(sizeof(ifreq) == 32 && offsetof(ifreq, ifr_flags) == 16 && offsetof(ifreq, ifr_hwaddr) == 16);
static_assert(sizeof(sockaddr) == 16);

constexpr size_t kInterfaceListBytes = 262144;
constexpr size_t kMaxAddresses = 8192;
constexpr size_t kAddressRecordBytes = 16;
constexpr short kLoopbackFlag = IFF_LOOPBACK;

char* g_Identifier = nullptr;

const char* Keep(const EngineString& text)
{
    g_Identifier = ::strdup(text.c_str());
    return g_Identifier != nullptr ? g_Identifier : "";
}

struct SocketCloser
{
    int fd;
    ~SocketCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};
} // namespace

const char* GetDeviceUniqueIdentifier()
{
    if (g_Identifier != nullptr)
        return g_Identifier;
    const SystemSources& sources = GetSystemSources();
    EngineString content;
    if (sources.readTextFile("/etc/machine-id", content) || sources.readTextFile("/var/lib/dbus/machine-id", content))
        return Keep(TrimString(content, EngineString(" \t\r\n")));
    return ComputeInterfaceDUID();
}

const char* ComputeInterfaceDUID()
{
    if (g_Identifier != nullptr)
        return g_Identifier;
    const SystemSources& sources = GetSystemSources();
    SocketCloser socket{::socket(AF_INET, SOCK_DGRAM, 0)};

    // Too large for the stack of a thread that may not be the main one.
    std::unique_ptr<char[]> listBuffer(new (std::nothrow) char[kInterfaceListBytes]);
    std::unique_ptr<uint8_t[]> addresses(new (std::nothrow) uint8_t[kMaxAddresses * kAddressRecordBytes]);
    if (!listBuffer || !addresses)
        return "";
    ifconf list;
    std::memset(&list, 0, sizeof(list));
    list.ifc_len = int(kInterfaceListBytes);
    list.ifc_buf = listBuffer.get();
    if (sources.socketIoctl(socket.fd, SIOCGIFCONF, &list) != 0)
    {
        CoreLogReportFormat(kLogModeError, __FILE__, __LINE__, "Error getting DUID: %s", std::strerror(errno));
        return "";
    }

    size_t records = size_t(list.ifc_len < 0 ? 0 : list.ifc_len) / sizeof(ifreq);
    if (records > kInterfaceListBytes / sizeof(ifreq))
        records = kInterfaceListBytes / sizeof(ifreq);
    size_t taken = 0;
    for (size_t i = 0; i < records && taken < kMaxAddresses; ++i)
    {
        ifreq request;
        std::memcpy(&request, listBuffer.get() + i * sizeof(ifreq), sizeof(ifreq));
        char name[IFNAMSIZ + 1];
        std::memcpy(name, request.ifr_name, IFNAMSIZ);
        name[IFNAMSIZ] = '\0';
        if (sources.socketIoctl(socket.fd, SIOCGIFFLAGS, &request) != 0)
        {
            CoreLogReportFormat(kLogModeError, __FILE__, __LINE__, "Error getting flags for interface %s: %s", name,
                                std::strerror(errno));
            continue;
        }
        // Only flags besides loopback make an interface count, so a running loopback counts too.
        if ((request.ifr_flags & ~kLoopbackFlag) == 0)
            continue;
        if (sources.socketIoctl(socket.fd, SIOCGIFHWADDR, &request) != 0)
        {
            CoreLogReportFormat(kLogModeError, __FILE__, __LINE__, "Error getting hwaddr for interface %s: %s", name,
                                std::strerror(errno));
            continue;
        }
        std::memcpy(addresses.get() + taken * kAddressRecordBytes, &request.ifr_hwaddr, kAddressRecordBytes);
        ++taken;
    }

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_Digest(addresses.get(), taken * kAddressRecordBytes, digest, &digestLength, EVP_md5(), nullptr) != 1 ||
        digestLength != 16)
        return "";
    char text[33];
    for (unsigned int i = 0; i < 16; ++i)
        std::snprintf(text + 2 * i, 3, "%.2x", digest[i]);
    return Keep(EngineString(text, 32));
}

EngineString GetEth0HardwareAddress()
{
    EngineString content;
    if (!GetSystemSources().readTextFile("/sys/class/net/eth0/address", content) || content.empty())
        return EngineString();
    uint32_t newline = content.Find('\n');
    return newline == EngineString::npos ? content : content.substr(0, newline);
}

void ResetDeviceUniqueIdentifier()
{
    std::free(g_Identifier);
    g_Identifier = nullptr;
}
