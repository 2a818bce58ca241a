#include "Runtime/GfxDevice/opengles/Buffers/UniformBufferCache.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/BytesEqual.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/GfxDevice/opengles/Buffers/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLWrapper.h"

#include <cstring>

UniformBufferCache::UniformBufferCache() : m_Keys(kLabelGfxDevice), m_Records(kLabelGfxDevice) {}

UniformBufferCache::~UniformBufferCache()
{
    ClearUniformBuffers();
}

int32_t UniformBufferCache::FindUniformBuffer(int32_t name, uint32_t size) const
{
    const uint64_t key = Key(name, size);
    for (uint32_t i = 0; i < m_Keys.size(); ++i)
        if (m_Keys[i] == key)
            return int32_t(i);
    return -1;
}

int32_t UniformBufferCache::CreateOrUpdateUniformBuffer(int32_t name, uint32_t size, const void* data)
{
    const int32_t found = FindUniformBuffer(name, size);
    if (found >= 0)
    {
        UniformBufferRecord& record = *m_Records[uint32_t(found)];
        if (data && size > 0)
        {
            std::memcpy(record.cpuCopy, data, size);
            record.dirty = true;
        }
        return found;
    }
    auto* record = VELTO_NEW(UniformBufferRecord, kLabelGfxDevice)();
    record->reserved[0] = record->reserved[1] = 0;
    record->size = size;
    record->bindPoint = -1;
    record->dirty = true;
    record->reportedOverrun = false;
    record->cpuCopy = static_cast<uint8_t*>(MallocWithLabel(size > 0 ? size : 1, 16, kLabelGfxDevice));
    if (data && size > 0)
        std::memcpy(record->cpuCopy, data, size);
    else
        std::memset(record->cpuCopy, 0, size);
    record->buffer = DataBufferPoolGLES::Get().Acquire(size, kDataBufferUniform, false);
    m_Records.push_back(record);
    m_Keys.push_back(Key(name, size));
    return int32_t(m_Records.size() - 1);
}

int32_t UniformBufferCache::BindUniformBufferSlot(int32_t name, int32_t bindPoint, uint32_t size)
{
    const int32_t index = FindUniformBuffer(name, size);
    if (index >= 0 && bindPoint >= 0)
        m_Records[uint32_t(index)]->bindPoint = int16_t(bindPoint < 0x7FFF ? bindPoint : 0x7FFF);
    return index;
}

void UniformBufferCache::ResetUniformBufferBindings()
{
    for (UniformBufferRecord* record : m_Records)
        record->bindPoint = -1;
}

void UniformBufferCache::SetUniformBufferBytes(int32_t index, uint32_t offset, const void* data, uint32_t length)
{
    if (index < 0 || uint32_t(index) >= m_Records.size())
        return;
    UniformBufferRecord& record = *m_Records[uint32_t(index)];
    if (uint64_t(offset) + length > record.size)
    {
        if (!record.reportedOverrun)
        {
            record.reportedOverrun = true;
            const EngineString message =
                FormatString("Uniform buffer write of %u bytes at offset %u passes the end of the %u-byte buffer; "
                             "refused",
                             length, offset, record.size);
            LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
        }
        return;
    }
    uint8_t* target = record.cpuCopy + offset;
    if (length == 4)
    {
        uint32_t word;
        std::memcpy(&word, data, 4);
        uint32_t current;
        std::memcpy(&current, target, 4);
        if (word == current)
            return;
        std::memcpy(target, &word, 4);
        record.dirty = true;
        return;
    }
    if (BytesEqual(target, data, length))
        return;
    std::memcpy(target, data, length);
    record.dirty = true;
}

void UniformBufferCache::UploadDirtyUniformBuffers(GLWrapper& api)
{
    for (UniformBufferRecord* record : m_Records)
    {
        if (record->dirty)
        {
            if (record->buffer && record->buffer->IsBusy())
            {
                DataBufferPoolGLES::ReturnBuffer(record->buffer);
                record->buffer = DataBufferPoolGLES::Get().Acquire(record->size, kDataBufferUniform, false);
            }
            if (record->buffer)
                record->buffer->Upload(0, record->size, record->cpuCopy);
            record->dirty = false;
        }
        if (record->bindPoint >= 0 && record->buffer)
            api.BindUniformBuffer(record->bindPoint, record->buffer->glBuffer);
    }
}

void UniformBufferCache::MarkBoundUniformBuffersUsed()
{
    for (UniformBufferRecord* record : m_Records)
        if (record->buffer && record->buffer->glBuffer != 0 && record->bindPoint >= 0)
            record->buffer->MarkUsed();
}

void UniformBufferCache::ClearUniformBuffers()
{
    for (UniformBufferRecord* record : m_Records)
    {
        FreeWithLabel(record->cpuCopy, kLabelGfxDevice);
        DataBufferPoolGLES::ReturnBuffer(record->buffer);
        VELTO_DELETE(record, kLabelGfxDevice);
    }
    m_Records.clear();
    m_Keys.clear();
}
