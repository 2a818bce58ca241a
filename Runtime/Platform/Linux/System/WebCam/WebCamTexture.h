#pragma once

// Web cameras over Video4Linux2: the device scan and the list scripts see, and the texture that opens a
// camera by name, negotiates size, rate and pixel format, streams through memory-mapped driver buffers
// and takes at most one waiting frame per engine frame without ever blocking. Main thread only.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Video/BaseVideoTexture.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

constexpr uint32_t kWebCamRequestedBuffers = 8;

struct WebCamDevice
{
    EngineString name;
    int32_t flags = 1;
};

// Device path to the card name the driver reports, in byte-wise path order.
using WebCamDeviceTable = std::map<EngineString, EngineString>;
const WebCamDeviceTable& GetWebCamDeviceTable();
void ClearWebCamDeviceTable(); // tests

// Scans "/dev/video0", "/dev/video1", ... up to the first number without a node.
void EnumerateWebCamDevices();
// Names repeated within the list get " 1", " 2", ... appended.
void GetWebCamDeviceList(std::vector<WebCamDevice>& list, bool refresh);
// The camera a texture made without a name opens: the first listed one, without a new scan when the
// table has entries, or "no camera available." when there is none.
EngineString GetDefaultWebCamDeviceName();

struct V4L2CaptureDevice
{
    V4L2CaptureDevice() = default;
    virtual ~V4L2CaptureDevice();
    V4L2CaptureDevice(const V4L2CaptureDevice&) = delete;
    V4L2CaptureDevice& operator=(const V4L2CaptureDevice&) = delete;
    void Close();

    int32_t fd = -1;
    // Four-character code of the negotiated format; "YUYV" until negotiated.
    uint32_t pixelFormat = 0x56595559u;
    // Bytes of one frame and of one row as the driver answered them.
    uint32_t frameSize = 0;
    uint32_t bytesPerLine = 0;
};

bool SetCaptureFormat(int fd, uint32_t width, uint32_t height, uint32_t pixelFormat, uint32_t field,
                      uint32_t bytesPerLine, uint32_t sizeImage, uint32_t colorspace, uint32_t privateField);
bool SetPixelFormat(int fd, uint32_t code);

class WebCamTexture : public BaseVideoTexture
{
public:
    static constexpr int32_t kPersistentTypeID = 158;
    static TypeRecord s_Type;

    WebCamTexture(MemoryLabel label, CreationMode mode);
    ~WebCamTexture() override;

    const TypeRecord* GetType() const override { return &s_Type; }
    static void RegisterClass();

    void Update() override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    bool IsDeviceReady() const { return m_Ready; }

    void OpenDevice();

    void SetRequestedSize(int32_t width, int32_t height)
    {
        m_RequestedWidth = width;
        m_RequestedHeight = height;
    }
    int32_t GetRequestedWidth() const { return m_RequestedWidth; }
    int32_t GetRequestedHeight() const { return m_RequestedHeight; }
    void SetRequestedFPS(float fps) { m_RequestedFPS = fps; }
    float GetRequestedFPS() const { return m_RequestedFPS; }
    void SetDeviceName(const EngineString& name) { m_DeviceName = name; }
    const EngineString& GetDeviceName() const { return m_DeviceName; }
    const V4L2CaptureDevice* GetCaptureDevice() const { return m_Device.get(); }
    uint32_t GetMappedBufferCount() const { return uint32_t(m_MappedBuffers.size()); }

private:
    struct MappedBuffer
    {
        void* address;
        uint32_t length;
    };
    bool QueueBuffer(uint32_t index);
    void UnmapBuffers();

    int32_t m_RequestedWidth = 0;
    int32_t m_RequestedHeight = 0;
    float m_RequestedFPS = 0.0f;
    EngineString m_DeviceName;
    bool m_Ready = false;
    std::unique_ptr<V4L2CaptureDevice> m_Device;
    std::vector<MappedBuffer> m_MappedBuffers;
    uint32_t m_LastSequence = 0;
};

// The video texture classes the web camera needs, base first; start-up calls it from the module class
// registration, after the core classes.
void RegisterWebCamTextureClasses();
