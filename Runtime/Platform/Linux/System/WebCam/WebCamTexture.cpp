#include "Runtime/Platform/Linux/System/WebCam/WebCamTexture.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Platform/Linux/System/WebCam/V4L2Sources.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/mman.h>
#include <time.h>

namespace
{
constexpr int kFormatRetries = 1000;

WebCamDeviceTable g_DeviceTable;

void LogError(const char* format, auto... args)
{
    CoreLogReportFormat(kLogModeError, __FILE__, __LINE__, format, args...);
}

void LogWarning(const char* format, auto... args)
{
    CoreLogReportFormat(kLogModeWarning, __FILE__, __LINE__, format, args...);
}

int Ioctl(int fd, unsigned long request, void* argument)
{
    return GetV4L2Sources().ioctl(fd, request, argument);
}

void SleepOneMillisecond()
{
    timespec pause{0, 1000000};
    ::nanosleep(&pause, nullptr);
}

bool ReadCaptureFormat(int fd, v4l2_format& format)
{
    std::memset(&format, 0, sizeof(format));
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    return Ioctl(fd, VIDIOC_G_FMT, &format) == 0;
}
} // namespace

const WebCamDeviceTable& GetWebCamDeviceTable()
{
    return g_DeviceTable;
}

void ClearWebCamDeviceTable()
{
    g_DeviceTable.clear();
}

void EnumerateWebCamDevices()
{
    const V4L2Sources& sources = GetV4L2Sources();
    for (int n = 0; n < INT_MAX; ++n)
    {
        EngineString path = FormatString("/dev/video%d", n);
        if (sources.stat(path.c_str()) != 0)
            break;
        int fd = sources.open(path.c_str(), O_RDWR);
        if (fd < 0)
            continue;
        v4l2_capability capability;
        std::memset(&capability, 0, sizeof(capability));
        if (Ioctl(fd, VIDIOC_QUERYCAP, &capability) != 0)
        {
            LogWarning("Error querying %s: %s", path.c_str(), std::strerror(errno));
            sources.close(fd);
            continue;
        }
        sources.close(fd);
        constexpr uint32_t kNeeded = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
        if ((capability.capabilities & kNeeded) != kNeeded)
            continue;
        EngineString card(reinterpret_cast<const char*>(capability.card),
                          uint32_t(::strnlen(reinterpret_cast<const char*>(capability.card), sizeof(capability.card))));
        CoreLogReportFormat(kLogModeLog, __FILE__, __LINE__, "Camera %d: %s (%s)", n, card.c_str(), path.c_str());
        g_DeviceTable[path] = card;
    }
}

void GetWebCamDeviceList(std::vector<WebCamDevice>& list, bool refresh)
{
    if (refresh || g_DeviceTable.empty())
        EnumerateWebCamDevices();
    list.clear();
    for (const auto& entry : g_DeviceTable)
    {
        EngineString name = entry.second;
        int count = 0;
        for (bool taken = true; taken;)
        {
            taken = false;
            for (const WebCamDevice& device : list)
                if (device.name == name)
                {
                    taken = true;
                    break;
                }
            if (taken)
                name.append(FormatString(" %d", ++count));
        }
        list.push_back(WebCamDevice{name, 1});
    }
}

V4L2CaptureDevice::~V4L2CaptureDevice()
{
    Close();
}

void V4L2CaptureDevice::Close()
{
    // Descriptor 0 is a valid descriptor too.
    if (fd >= 0)
        GetV4L2Sources().close(fd);
    fd = -1;
}

bool SetCaptureFormat(int fd, uint32_t width, uint32_t height, uint32_t pixelFormat, uint32_t field,
                      uint32_t bytesPerLine, uint32_t sizeImage, uint32_t colorspace, uint32_t privateField)
{
    v4l2_format format;
    std::memset(&format, 0, sizeof(format));
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = width;
    format.fmt.pix.height = height;
    format.fmt.pix.pixelformat = pixelFormat;
    format.fmt.pix.field = field;
    format.fmt.pix.bytesperline = bytesPerLine;
    format.fmt.pix.sizeimage = sizeImage;
    format.fmt.pix.colorspace = colorspace;
    format.fmt.pix.priv = privateField;
    if (Ioctl(fd, VIDIOC_TRY_FMT, &format) != 0)
        return false;
    for (int attempt = 0; attempt < kFormatRetries; ++attempt)
    {
        if (Ioctl(fd, VIDIOC_S_FMT, &format) == 0)
            return true;
        if (errno != EBUSY)
            return false;
        SleepOneMillisecond();
    }
    return false;
}

bool SetPixelFormat(int fd, uint32_t code)
{
    v4l2_format format;
    if (!ReadCaptureFormat(fd, format))
        return false;
    const v4l2_pix_format& p = format.fmt.pix;
    return SetCaptureFormat(fd, p.width, p.height, code, p.field, p.bytesperline, p.sizeimage, p.colorspace, p.priv);
}

EngineString GetDefaultWebCamDeviceName()
{
    std::vector<WebCamDevice> list;
    GetWebCamDeviceList(list, false);
    return list.empty() ? EngineString("no camera available.") : list.front().name;
}

TypeRecord WebCamTexture::s_Type;

namespace
{
// A texture holds no object references: the unused-asset scan marks it without following it.
uint8_t s_NoReferenceScanData = 0;
const TypeAttribute s_WebCamTextureAttributes[] = {{&NoReferenceScanAttribute::s_Type, &s_NoReferenceScanData}};

void InitializeWebCamTextureClass() {}
void CleanupWebCamTextureClass() {}
} // namespace

WebCamTexture::WebCamTexture(MemoryLabel label, CreationMode mode) : BaseVideoTexture(label, mode) {}

WebCamTexture::~WebCamTexture()
{
    // Mappings of the driver's buffers outlive the descriptor: drop them with the texture.
    UnmapBuffers();
}

void WebCamTexture::RegisterClass()
{
    TypeRegistration registration =
        MakeTypeRegistration(s_Type, &BaseVideoTexture::s_Type, "WebCamTexture", kPersistentTypeID,
                             DefaultObjectFactory<WebCamTexture>, int32_t(sizeof(WebCamTexture)));
    registration.fields.attributes = s_WebCamTextureAttributes;
    registration.fields.attributeCount = 1;
    registration.initializeClass = &InitializeWebCamTextureClass;
    registration.cleanupClass = &CleanupWebCamTextureClass;
    ClassRegistry::RegisterType(registration);
}

void RegisterWebCamTextureClasses()
{
    BaseVideoTexture::RegisterClass();
    WebCamTexture::RegisterClass();
}

void WebCamTexture::OpenDevice()
{
    m_Ready = false;
    m_LastSequence = 0;
    const EngineString* path = nullptr;
    for (const auto& entry : g_DeviceTable)
        if (entry.second == m_DeviceName)
        {
            path = &entry.first;
            break;
        }
    if (path == nullptr)
        return;

    UnmapBuffers();
    m_Device = std::make_unique<V4L2CaptureDevice>();
    V4L2CaptureDevice& device = *m_Device;
    device.pixelFormat = V4L2_PIX_FMT_YUYV;
    device.fd = GetV4L2Sources().open(path->c_str(), O_RDWR | O_NONBLOCK);
    if (device.fd < 0)
        return;

    if (m_RequestedFPS > 0.0f)
    {
        v4l2_streamparm parameters;
        std::memset(&parameters, 0, sizeof(parameters));
        parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (Ioctl(device.fd, VIDIOC_G_PARM, &parameters) == 0)
        {
            // Below one frame a second the whole-number rate would be 0: ask for one a second instead.
            uint32_t rate = m_RequestedFPS >= 1.0f ? uint32_t(m_RequestedFPS) : 1u;
            parameters.parm.capture.timeperframe.numerator = 1;
            parameters.parm.capture.timeperframe.denominator = rate;
            Ioctl(device.fd, VIDIOC_S_PARM, &parameters);
        }
    }

    v4l2_format format;
    bool sizeSet = false;
    if (ReadCaptureFormat(device.fd, format))
    {
        v4l2_pix_format& p = format.fmt.pix;
        if (m_RequestedWidth != 0 && m_RequestedHeight != 0)
        {
            p.width = uint32_t(m_RequestedWidth);
            p.height = uint32_t(m_RequestedHeight);
        }
        else
        {
            m_RequestedWidth = int32_t(p.width);
            m_RequestedHeight = int32_t(p.height);
        }
        sizeSet = SetCaptureFormat(device.fd, p.width, p.height, p.pixelformat, p.field, p.bytesperline, p.sizeimage,
                                   p.colorspace, p.priv);
    }
    if (!sizeSet)
    {
        LogError("Unable to set resolution %d x %d for %s", m_RequestedWidth, m_RequestedHeight, m_DeviceName.c_str());
        device.Close();
        return;
    }

    uint32_t bytesPerPixel = 2;
    if (!SetPixelFormat(device.fd, V4L2_PIX_FMT_YUYV))
    {
        LogWarning("YUYV unavailable - falling back to RGB32");
        if (!SetPixelFormat(device.fd, V4L2_PIX_FMT_RGB32))
        {
            LogError("No usable formats available!");
            return;
        }
        device.pixelFormat = V4L2_PIX_FMT_RGB32;
        bytesPerPixel = 4;
    }
    else
        device.pixelFormat = V4L2_PIX_FMT_YUYV;

    // The driver may have chosen another size or row stride than asked for: the image follows its answer.
    if (!ReadCaptureFormat(device.fd, format) || format.fmt.pix.pixelformat != device.pixelFormat ||
        format.fmt.pix.width == 0 || format.fmt.pix.height == 0 || format.fmt.pix.width > INT_MAX ||
        format.fmt.pix.height > INT_MAX)
    {
        LogError("Unable to set resolution %d x %d for %s", m_RequestedWidth, m_RequestedHeight, m_DeviceName.c_str());
        device.Close();
        return;
    }
    const v4l2_pix_format& granted = format.fmt.pix;
    uint64_t minimumStride = uint64_t(granted.width) * bytesPerPixel;
    uint64_t stride = granted.bytesperline >= minimumStride ? granted.bytesperline : minimumStride;
    uint64_t frameSize = stride * granted.height;
    if (frameSize > 0xFFFFFFFFu || !InitVideoMemory(int32_t(granted.width), int32_t(granted.height)))
    {
        LogError("Unable to set resolution %d x %d for %s", m_RequestedWidth, m_RequestedHeight, m_DeviceName.c_str());
        device.Close();
        return;
    }
    device.bytesPerLine = uint32_t(stride);
    device.frameSize = uint32_t(frameSize);

    v4l2_requestbuffers request;
    std::memset(&request, 0, sizeof(request));
    request.count = kWebCamRequestedBuffers;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (Ioctl(device.fd, VIDIOC_REQBUFS, &request) != 0)
    {
        LogError("Device doesn't support mmapped buffers");
        return;
    }
    if (request.count != kWebCamRequestedBuffers)
        LogWarning("Got %d buffers instead of expected %d, continuing...", int(request.count),
                   int(kWebCamRequestedBuffers));
    m_Ready = true;
}

bool WebCamTexture::QueueBuffer(uint32_t index)
{
    v4l2_buffer buffer;
    std::memset(&buffer, 0, sizeof(buffer));
    buffer.index = index;
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    return Ioctl(m_Device->fd, VIDIOC_QBUF, &buffer) == 0;
}

void WebCamTexture::Play()
{
    if (!m_Ready)
        OpenDevice();
    if (!m_Ready)
        return;
    const V4L2Sources& sources = GetV4L2Sources();
    if (m_MappedBuffers.empty())
    {
        for (uint32_t index = 0; index < kWebCamRequestedBuffers; ++index)
        {
            v4l2_buffer buffer;
            std::memset(&buffer, 0, sizeof(buffer));
            buffer.index = index;
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            if (Ioctl(m_Device->fd, VIDIOC_QUERYBUF, &buffer) != 0)
            {
                LogError("Error querying buffer status: %s", std::strerror(errno));
                break;
            }
            // Mapped with the length the driver gives, which can exceed the frame size.
            void* address = sources.mmap(buffer.length, m_Device->fd, off_t(buffer.m.offset));
            if (address == MAP_FAILED)
            {
                LogError("Error mapping buffer (%lu): %s", (unsigned long)buffer.length, std::strerror(errno));
                break;
            }
            if (address == nullptr)
                break;
            if (!QueueBuffer(index))
            {
                sources.munmap(address, buffer.length);
                break;
            }
            m_MappedBuffers.push_back(MappedBuffer{address, buffer.length});
        }
        if (m_MappedBuffers.empty())
        {
            LogError("Unable to queue capture buffers!");
            return;
        }
        if (m_MappedBuffers.size() < kWebCamRequestedBuffers)
            LogWarning("Only able to queue %d buffers, continuing...", int(m_MappedBuffers.size()));
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Ioctl(m_Device->fd, VIDIOC_STREAMON, &type) != 0)
    {
        LogError("Error opening video stream: %s", std::strerror(errno));
        return;
    }
    m_IsPlaying = true;
}

void WebCamTexture::Update()
{
    if (!m_Ready || !m_Device)
        return;
    v4l2_buffer buffer;
    std::memset(&buffer, 0, sizeof(buffer));
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (Ioctl(m_Device->fd, VIDIOC_DQBUF, &buffer) != 0)
    {
        if (errno != EAGAIN)
            LogError("Error dequeuing image buffer: %s", std::strerror(errno));
        return;
    }
    // A buffer we did not map cannot be read; it is not ours to queue again either.
    if (buffer.index >= m_MappedBuffers.size())
        return;
    const MappedBuffer& mapped = m_MappedBuffers[buffer.index];
    const V4L2CaptureDevice& device = *m_Device;
    // A frame shorter than the image (or than its mapping) would be read past its end: drop it.
    bool complete = buffer.bytesused >= device.frameSize && mapped.length >= device.frameSize;
    if (buffer.sequence < m_LastSequence || !complete)
    {
        QueueBuffer(buffer.index);
        return;
    }
    m_LastSequence = buffer.sequence;

    const uint8_t* source = static_cast<const uint8_t*>(mapped.address);
    if (device.pixelFormat == V4L2_PIX_FMT_YUYV)
        ConvertYUYVToImage(source, device.bytesPerLine);
    else
    {
        uint8_t* image = GetImageBuffer();
        const uint32_t rowBytes = uint32_t(GetDataWidth()) * 4u;
        for (int32_t row = 0; row < GetDataHeight(); ++row)
            std::memcpy(image + size_t(row) * rowBytes, source + size_t(row) * device.bytesPerLine, rowBytes);
    }
    QueueBuffer(buffer.index);
    UploadTextureData();
}

void WebCamTexture::Pause()
{
    m_IsPlaying = false;
}

void WebCamTexture::UnmapBuffers()
{
    const V4L2Sources& sources = GetV4L2Sources();
    for (const MappedBuffer& mapped : m_MappedBuffers)
        if (sources.munmap(mapped.address, mapped.length) != 0)
            LogError("Error releasing mapped webcam buffers");
    m_MappedBuffers.clear();
}

void WebCamTexture::Stop()
{
    if (m_Device)
    {
        UnmapBuffers();
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (m_Device->fd >= 0)
            Ioctl(m_Device->fd, VIDIOC_STREAMOFF, &type);
        m_Device->Close();
        m_Ready = false;
        m_LastSequence = 0;
        ReleaseVideoMemory();
    }
    m_IsPlaying = false;
}
