#include "Runtime/GfxDevice/opengles/Buffers/GfxBufferGLES.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/Buffers/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

uint32_t GfxBufferGLES::ChooseUsageKind(uint32_t flags, uint32_t usageMode, bool computeContext)
{
    if (flags & kGfxBufferComputeKinds)
        return computeContext ? kDataBufferCompute : kNoDataBufferUsage;
    if (flags & kGfxBufferIndex)
        return usageMode <= 2 ? kDataBufferIndexStatic + usageMode : kDataBufferIndexDynamic;
    if (flags & kGfxBufferVertex)
        return usageMode <= 3 ? kDataBufferVertexStatic + usageMode : kDataBufferVertexDynamic;
    return kDataBufferVertexStatic;
}

GfxBufferGLES::GfxBufferGLES(GfxDeviceGLES& device, const GfxBufferDesc& desc, const void* initialData)
    : m_Device(device), m_Head{0, 0}, m_Size(desc.size), m_Flags(desc.words[0]), m_UsageMode(desc.words[1]),
      m_Stride(desc.words[2]), m_Extra(desc.words[3]), m_BufferId(desc.words[4]), m_Data(nullptr), m_Counter(nullptr),
      m_UsageKind(kNoDataBufferUsage), m_Compute(nullptr), m_Staging(kLabelDynamicArray), m_StagingFlag(0)
{
    const bool computeKind = (m_Flags & kGfxBufferComputeKinds) != 0;
    const bool computeContext = (uint32_t(GetGraphicsCaps().shaderCapabilities) & 0x4000u) != 0;
    m_UsageKind = ChooseUsageKind(m_Flags, m_UsageMode, computeContext);
    if (m_UsageKind == kNoDataBufferUsage)
        return;

    DataBufferPoolGLES& pool = DataBufferPoolGLES::Get();
    m_Data = pool.Acquire(m_Size, m_UsageKind, computeKind);
    if (m_Data && m_UsageKind == kDataBufferVertexCopy)
        m_Data->EnsureStorage(m_Size);
    if (m_Flags & kGfxBufferWithCounter)
    {
        m_Counter = pool.Acquire(4, kDataBufferCompute, computeKind);
        if (m_Counter && m_UsageKind == kDataBufferVertexCopy)
            m_Counter->EnsureStorage(4);
    }
    if (initialData && m_Data)
    {
        if (m_Data->size < m_Size || m_Data->IsBusy())
        {
            pool.Release(m_Data);
            m_Data = pool.Acquire(m_Size, m_UsageKind, computeKind);
        }
        if (m_Data)
        {
            if (m_UsageKind == kDataBufferVertexCopy)
                m_Data->EnsureStorage(m_Size);
            m_Data->Upload(0, m_Size, initialData);
        }
    }
    if (computeKind)
    {
        m_Compute = VELTO_NEW_ALIGNED(ComputeBufferGLES, kLabelGfxDevice, 16){this, 0, -1, 0, -1, 0};
        // An id already registered keeps its first buffer.
        device.GetComputeBuffers().emplace(m_BufferId, m_Compute);
    }
}

GfxBufferGLES::~GfxBufferGLES()
{
    DataBufferPoolGLES::ReturnBuffer(m_Data);
    DataBufferPoolGLES::ReturnBuffer(m_Counter);
    m_Data = m_Counter = nullptr;
    // Only this buffer's own entry goes: a later buffer that reused the id never had one.
    ComputeBufferMapGLES& map = m_Device.GetComputeBuffers();
    const auto entry = map.find(m_BufferId);
    if (entry != map.end() && entry->second->owner == this)
        map.erase(entry);
    if (m_Compute)
    {
        GfxBufferGLES** owners = m_Device.GetSharedCounterOwners();
        const int32_t slot = m_Compute->sharedCounterSlot;
        if (slot >= 0 && slot < kSharedCounterSlots && owners[slot] == this)
            owners[slot] = nullptr;
        if (m_Compute->textureView != 0)
            m_Device.DeleteTexture(m_Compute->textureView);
        VELTO_DELETE(m_Compute, kLabelGfxDevice);
        m_Compute = nullptr;
    }
    m_Staging.clear();
}
