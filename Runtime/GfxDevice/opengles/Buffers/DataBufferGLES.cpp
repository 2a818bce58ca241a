#include "Runtime/GfxDevice/opengles/Buffers/DataBufferGLES.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLWrapper.h"

#include <algorithm>

namespace
{
DataBufferPoolGLES* s_Pool = nullptr;

constexpr uint32_t kGLUsage[kDataBufferUsageCount] = {
    GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_STREAM_DRAW,  GL_STATIC_COPY,  GL_STATIC_DRAW,  GL_DYNAMIC_DRAW,
    GL_STREAM_DRAW, GL_STATIC_DRAW,  GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW,
};

// Idle frames plus a size term that reaches 50 at 300,000 bytes; at 59 an idle buffer goes.
constexpr float kTrimBytesFactor = 0.00016666666f;
constexpr float kTrimSizeTermLimit = 50.0f;
constexpr float kTrimThreshold = 59.0f;
constexpr uint32_t kTrimInterval = 10;
constexpr uint32_t kFirstFrame = 4;

uint32_t FrameOf(const DataBufferPoolGLES* pool)
{
    return pool ? pool->CurrentFrame() : 0u;
}

uint32_t MinBufferSize()
{
    const int32_t minimum = GLCaps().minBufferSize;
    return minimum > 0 ? uint32_t(minimum) : 0u;
}

void LogUsageRefused(const char* what, uint32_t usage)
{
    const EngineString message = FormatString("DataBufferPoolGLES: %s of a buffer of usage %u refused (usage kinds are "
                                              "0 to 10)",
                                              what, usage);
    LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
}
} // namespace

void DataBufferGLES::Init(DataBufferPoolGLES* owner, uint32_t bytes, uint32_t usageKind, bool zeroFill)
{
    pool = owner;
    glBuffer = 0;
    size = bytes;
    usage = usageKind;
    if (usageKind < kDataBufferUsageCount)
        glUsage = kGLUsage[usageKind];
    else
    {
        PrintToConsole("ERROR: Invalid DataBufferGLES usage: %d\n", int32_t(usageKind));
        glUsage = GL_DYNAMIC_DRAW;
    }
    storageAllocated = false;
    mappedReadOnly = false;
    allocFrame = updateFrame = useFrame = 0;
    if (zeroFill)
    {
        AllocateStorage(bytes, nullptr);
        if (GLWrapper* api = CurrentGLWrapper())
            api->ClearBuffer(glBuffer, TargetIndex(), 0, bytes);
    }
}

int32_t DataBufferGLES::TargetIndex() const
{
    const GraphicsCapsGLES& caps = GLCaps();
    const bool vertex = usage <= kDataBufferVertexStream;
    const bool index = usage >= kDataBufferIndexStatic && usage <= kDataBufferIndexStream;
    if (vertex || index)
    {
        const int32_t own = vertex ? kGLBufferArray : kGLBufferElementArray;
        if (caps.bindBuffersToOwnTarget)
            return own;
        return caps.hasCopyBuffer ? kGLBufferCopyWrite : own;
    }
    return caps.hasCopyBuffer ? kGLBufferCopyWrite : kGLBufferArray;
}

uint32_t DataBufferGLES::AllocateStorage(uint32_t bytes, const void* data)
{
    GLWrapper* api = CurrentGLWrapper();
    if (!api)
        return FrameOf(pool);
    if (glBuffer != 0 && glBuffer != kGLNoName)
        api->UploadBufferData(glBuffer, TargetIndex(), bytes, data, glUsage);
    else
        glBuffer = api->CreateBuffer(TargetIndex(), bytes, data, glUsage);
    size = bytes;
    storageAllocated = true;
    allocFrame = FrameOf(pool);
    return allocFrame;
}

void DataBufferGLES::EnsureStorage(uint32_t bytes)
{
    if (storageAllocated && size >= bytes)
        return;
    AllocateStorage(bytes, nullptr);
}

uint32_t DataBufferGLES::Upload(uint32_t offset, uint32_t length, const void* data)
{
    if (!storageAllocated)
    {
        if (offset == 0 && length == size)
        {
            AllocateStorage(size, data);
            updateFrame = FrameOf(pool);
            return updateFrame;
        }
        AllocateStorage(size, nullptr);
    }
    if (data)
        if (GLWrapper* api = CurrentGLWrapper())
            api->UploadBufferSubData(glBuffer, TargetIndex(), offset, length, data);
    updateFrame = FrameOf(pool);
    return updateFrame;
}

void* DataBufferGLES::Map(uint32_t offset, uint32_t length, uint32_t access)
{
    if (!storageAllocated)
        AllocateStorage(size, nullptr);
    GLWrapper* api = CurrentGLWrapper();
    if (!api)
        return nullptr;
    mappedReadOnly = (access & GL_MAP_READ_BIT) != 0 && (access & GL_MAP_WRITE_BIT) == 0;
    return api->MapBufferRange(glBuffer, TargetIndex(), offset, length, access);
}

void DataBufferGLES::FlushMappedRange(uint32_t offset, uint32_t length)
{
    if (!GLCaps().hasMapBufferRange)
        return;
    if (GLWrapper* api = CurrentGLWrapper())
        api->FlushMappedBufferRange(glBuffer, TargetIndex(), offset, length);
}

void DataBufferGLES::Unmap()
{
    if (GLWrapper* api = CurrentGLWrapper())
        api->UnmapBuffer(glBuffer, TargetIndex());
    if (!mappedReadOnly)
        updateFrame = FrameOf(pool);
}

void DataBufferGLES::CopyFrom(const DataBufferGLES& source, uint32_t sourceOffset, uint32_t destinationOffset,
                              uint32_t bytes)
{
    if (!storageAllocated)
        AllocateStorage(size, nullptr);
    if (GLWrapper* api = CurrentGLWrapper())
        api->CopyBufferSubData(source.glBuffer, glBuffer, sourceOffset, destinationOffset, bytes);
    updateFrame = FrameOf(pool);
}

void DataBufferGLES::MarkUpdated()
{
    updateFrame = FrameOf(pool);
}

void DataBufferGLES::MarkUsed()
{
    useFrame = FrameOf(pool);
}

bool DataBufferGLES::IsBusy() const
{
    if (!pool)
        return false;
    return useFrame <= pool->CurrentFrame() && useFrame > pool->CompletedFrame();
}

DataBufferPoolGLES::DataBufferPoolGLES() : m_CurrentFrame(kFirstFrame), m_CompletedFrame(0) {}

DataBufferPoolGLES::~DataBufferPoolGLES()
{
    FreeEverything(CurrentGLWrapper() != nullptr);
}

DataBufferPoolGLES& DataBufferPoolGLES::Get()
{
    if (!s_Pool)
        s_Pool = VELTO_NEW_ALIGNED(DataBufferPoolGLES, kLabelGfxDevice, 16)();
    return *s_Pool;
}

DataBufferPoolGLES* DataBufferPoolGLES::Peek()
{
    return s_Pool;
}

void DataBufferPoolGLES::Shutdown()
{
    if (!s_Pool)
        return;
    s_Pool->DestroyAll();
    GLWrapper* api = CurrentGLWrapper();
    for (Fence& fence : s_Pool->m_Fences)
        if (api && api->gl.glDeleteSync)
            api->gl.glDeleteSync(static_cast<GLsync>(fence.sync));
    s_Pool->m_Fences.clear();
    VELTO_DELETE(s_Pool, kLabelGfxDevice);
    s_Pool = nullptr;
}

DataBufferGLES* DataBufferPoolGLES::Acquire(uint32_t size, uint32_t usage, bool zeroFill)
{
    if (usage >= kDataBufferUsageCount)
    {
        LogUsageRefused("acquisition", usage);
        return nullptr;
    }
    const uint32_t minimum = MinBufferSize();
    FreeMap& free = m_Free[usage];
    auto it = free.lower_bound(size);
    if (it != free.end())
    {
        DataBufferGLES* buffer = it->second;
        const uint64_t limit = std::max<uint64_t>(uint64_t(size) * 3u / 2u, minimum);
        const bool tooLarge = usage == kDataBufferCompute ? buffer->size != size : buffer->size > limit;
        if (!tooLarge)
        {
            m_SpareNodes.push_back(free.extract(it));
            if (zeroFill)
                if (GLWrapper* api = CurrentGLWrapper())
                    api->ClearBuffer(buffer->glBuffer, buffer->TargetIndex(), 0, size);
            return buffer;
        }
    }
    auto* buffer = VELTO_NEW_ALIGNED(DataBufferGLES, kLabelGfxDevice, 16)();
    buffer->Init(this, usage == kDataBufferCompute ? size : std::max(size, minimum), usage, zeroFill);
    return buffer;
}

namespace
{
void DestroyBuffer(DataBufferGLES* buffer)
{
    if (GLWrapper* api = CurrentGLWrapper())
        api->DeleteBuffer(buffer->glBuffer);
    VELTO_DELETE(buffer, kLabelGfxDevice);
}
} // namespace

void DataBufferPoolGLES::ReturnBuffer(DataBufferGLES* buffer)
{
    if (!buffer)
        return;
    if (s_Pool)
        s_Pool->Release(buffer);
    else
        DestroyBuffer(buffer);
}

void DataBufferPoolGLES::Release(DataBufferGLES* buffer)
{
    if (!buffer)
        return;
    if (buffer->usage >= kDataBufferUsageCount)
    {
        LogUsageRefused("release", buffer->usage);
        return;
    }
    if (buffer->pool != this)
    {
        // Its pool was shut down: nothing can date the buffer any more, so it goes now.
        DestroyBuffer(buffer);
        return;
    }
    if (buffer->IsBusy())
        m_Pending.push_back(buffer);
    else
        MakeFree(buffer);
}

void DataBufferPoolGLES::MakeFree(DataBufferGLES* buffer)
{
    if (m_SpareNodes.empty())
    {
        m_Free[buffer->usage].insert({buffer->size, buffer});
        return;
    }
    FreeMap::node_type node = std::move(m_SpareNodes.back());
    m_SpareNodes.pop_back();
    node.key() = buffer->size;
    node.mapped() = buffer;
    m_Free[buffer->usage].insert(std::move(node));
}

void DataBufferPoolGLES::FrameStep()
{
    GLWrapper* api = CurrentGLWrapper();
    bool fenced = false;
    if (GLCaps().hasFenceSync && api && api->gl.glFenceSync)
    {
        while (!m_Fences.empty())
        {
            const Fence& oldest = m_Fences.front();
            if (api->gl.glClientWaitSync(static_cast<GLsync>(oldest.sync), 0, 0) != GL_ALREADY_SIGNALED)
                break;
            m_CompletedFrame = oldest.frame;
            api->gl.glDeleteSync(static_cast<GLsync>(oldest.sync));
            m_Fences.pop_front();
        }
        if (GLsync sync = api->gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0))
        {
            m_Fences.push_back({sync, m_CurrentFrame});
            fenced = true;
        }
        else
            fenced = !m_Fences.empty();
    }
    // Without a fence for this frame (none supported, or the driver refused one) a frame counts as done
    // four frames after it began.
    if (!fenced)
        ++m_CompletedFrame;
    ++m_CurrentFrame;

    for (size_t i = 0; i < m_Pending.size();)
    {
        DataBufferGLES* buffer = m_Pending[i];
        if (buffer->IsBusy())
        {
            ++i;
            continue;
        }
        m_Pending[i] = m_Pending.back();
        m_Pending.pop_back();
        MakeFree(buffer);
    }
    if (m_CurrentFrame % kTrimInterval == 0)
        Trim();
}

void DataBufferPoolGLES::Trim()
{
    GLWrapper* api = CurrentGLWrapper();
    for (FreeMap& free : m_Free)
        for (auto it = free.begin(); it != free.end();)
        {
            DataBufferGLES* buffer = it->second;
            const float idle = float(m_CurrentFrame - buffer->useFrame) +
                               std::min(float(buffer->size) * kTrimBytesFactor, kTrimSizeTermLimit);
            if (idle < kTrimThreshold || buffer->IsBusy())
            {
                ++it;
                continue;
            }
            it = free.erase(it);
            if (api)
                api->DeleteBuffer(buffer->glBuffer);
            VELTO_DELETE(buffer, kLabelGfxDevice);
        }
}

void DataBufferPoolGLES::FreeEverything(bool deleteGL)
{
    GLWrapper* api = deleteGL ? CurrentGLWrapper() : nullptr;
    auto release = [&](DataBufferGLES* buffer)
    {
        if (api && buffer->glBuffer != 0)
            api->DeleteBuffer(buffer->glBuffer);
        VELTO_DELETE(buffer, kLabelGfxDevice);
    };
    for (DataBufferGLES* buffer : m_Pending)
        release(buffer);
    m_Pending.clear();
    for (FreeMap& free : m_Free)
    {
        for (auto& entry : free)
            release(entry.second);
        free.clear();
    }
    m_SpareNodes.clear();
}

void DataBufferPoolGLES::DestroyAll()
{
    FreeEverything(true);
}

void DataBufferPoolGLES::AbandonAll()
{
    FreeEverything(false);
    // The fences died with the context.
    m_Fences.clear();
}
