#pragma once

// The GL form of the device's buffers: the creation description, the pooled GL storage of the usage
// kind the description asks for (and a 4-byte counter for append and counter buffers), and for compute
// buffers the record the compute binding reads, registered under the buffer's id. Handed out as the
// opaque GfxBuffer of the device interface.

#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>
#include <map>

struct GfxBuffer;
struct GfxBufferDesc;
struct DataBufferGLES;
class GfxBufferGLES;
class GfxDeviceGLES;

// What the compute binding of a compute buffer keeps beside its storage.
struct ComputeBufferGLES
{
    GfxBufferGLES* owner;
    uint64_t writeStamp;
    int32_t counterBinding;
    int32_t counterOffset;
    // The slot of the device's shared counter buffer, -1 for none.
    int32_t sharedCounterSlot;
    // A texture made to view the buffer, 0 for none.
    uint32_t textureView;
};

// Buffer ids to the compute records of live compute buffers.
using ComputeBufferMapGLES = std::map<uint32_t, ComputeBufferGLES*>;

// Bits of the buffer flags.
enum GfxBufferFlags : uint32_t
{
    kGfxBufferVertex = 0x1,
    kGfxBufferIndex = 0x2,
    kGfxBufferComputeKinds = 0x7C,
    kGfxBufferWithCounter = 0x30,
};

constexpr uint32_t kNoDataBufferUsage = 0xFFFFFFFFu;
constexpr int32_t kSharedCounterSlots = 256;

class GfxBufferGLES
{
public:
    GfxBufferGLES(GfxDeviceGLES& device, const GfxBufferDesc& desc, const void* initialData);
    virtual ~GfxBufferGLES();
    GfxBufferGLES(const GfxBufferGLES&) = delete;
    GfxBufferGLES& operator=(const GfxBufferGLES&) = delete;

    static GfxBufferGLES* From(GfxBuffer* buffer) { return reinterpret_cast<GfxBufferGLES*>(buffer); }
    GfxBuffer* AsGfxBuffer() { return reinterpret_cast<GfxBuffer*>(this); }

    uint32_t GetSize() const { return m_Size; }
    uint32_t GetFlags() const { return m_Flags; }
    uint32_t GetUsageMode() const { return m_UsageMode; }
    uint32_t GetBufferId() const { return m_BufferId; }
    // kNoDataBufferUsage for a compute buffer on a context without compute.
    uint32_t GetUsageKind() const { return m_UsageKind; }
    DataBufferGLES* GetData() const { return m_Data; }
    DataBufferGLES* GetCounter() const { return m_Counter; }
    ComputeBufferGLES* GetComputeRecord() const { return m_Compute; }

    // The usage kind of a description's flags and usage mode.
    static uint32_t ChooseUsageKind(uint32_t flags, uint32_t usageMode, bool computeContext);

private:
    // The device's update and mapped-write paths replace the storage and keep the write in progress.
    friend class GfxDeviceGLES;

    GfxDeviceGLES& m_Device;
    uint32_t m_Head[2];
    uint32_t m_Size;
    uint32_t m_Flags;
    uint32_t m_UsageMode;
    uint32_t m_Stride;
    uint32_t m_Extra;
    uint32_t m_BufferId;
    DataBufferGLES* m_Data;
    DataBufferGLES* m_Counter;
    uint32_t m_UsageKind;
    ComputeBufferGLES* m_Compute;
    dynamic_array<uint8_t> m_Staging;
    uint8_t m_StagingFlag;
    uint32_t m_WriteOffset = 0;
    bool m_Mapped = false;
};
