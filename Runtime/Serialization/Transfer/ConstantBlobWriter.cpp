#include "Runtime/Serialization/Transfer/ConstantBlobWriter.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"

#include <algorithm>

namespace
{
uint32_t RoundUp(uint32_t value, uint32_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

bool TakesWideOffsets(int32_t targetPlatform)
{
    return targetPlatform == 19 || targetPlatform == 24 || targetPlatform == 25;
}
} // namespace

ConstantBlobWriter::ConstantBlobWriter(dynamic_array<uint8_t>& buffer, uint32_t flags, int32_t targetPlatform)
    : TransferBase(flags, 0), m_Buffer(&buffer), m_TargetPlatform(targetPlatform),
      m_WideOffsets(TakesWideOffsets(targetPlatform)), m_Swap((flags & kSerializeSwapByteOrder) != 0)
{
}

void ConstantBlobWriter::Allocate(uint32_t size, const void* source, uint32_t alignment)
{
    uint32_t start = RoundUp(m_Buffer->size(), alignment);
    uint64_t end = uint64_t(start) + size;
    bool grown = end <= 0x7FFFFFFFu;
    // The buffer grows to exactly what the blob needs, never by doubling: it is copied out whole.
    if (grown && end > m_Buffer->capacity())
        grown = m_Buffer->reserve(uint32_t(end));
    if (grown)
        grown = m_Buffer->resize(uint32_t(end), 0);
    if (!grown)
    {
        CoreLogReportFormat(kLogModeError, __FILE__, __LINE__, "Constant blob of %u bytes could not be allocated",
                            unsigned(end));
        // The block stays open so that Pop pairs up, but lies outside the buffer and takes no writes.
        start = m_Buffer->size();
        size = 0;
    }
    m_Contexts.push_back({start, 0, source, size});
    m_PushPending = false;
}

void ConstantBlobWriter::Pop()
{
    if (!m_Contexts.empty())
        m_Contexts.pop_back();
}

void ConstantBlobWriter::Align(uint32_t mask)
{
    Context* context = Current();
    if (context == nullptr)
        return;
    uint32_t absolute = context->start + context->position;
    context->position = ((absolute + mask) & ~mask) - context->start;
}

void ConstantBlobWriter::WriteOffsetPtr(bool hasData, BlobPointerInfo* pointerInfo, uint32_t alignment)
{
    m_PushPending = hasData;
    Context* context = Current();
    uint32_t at = context == nullptr ? m_Buffer->size() : context->start + context->position;
    uint32_t target = RoundUp(m_Buffer->size(), alignment);
    WriteWord(at, hasData ? target - at : 0, 0);
    if (pointerInfo != nullptr)
    {
        if (hasData)
            *pointerInfo = {at, target, m_Buffer->size()};
        else
            *pointerInfo = {kNoBlobData, kNoBlobData, kNoBlobData};
    }
    if (context != nullptr)
        context->position += GetOffsetPtrSize();
}

void ConstantBlobWriter::WriteWord(uint32_t offset, uint32_t low, uint32_t high)
{
    if (m_Swap)
    {
        low = ReverseBytes(low);
        high = ReverseBytes(high);
    }
    if (!m_WideOffsets)
    {
        WriteBytes(offset, &low, 4);
        return;
    }
    // Swapped, the 8 bytes hold the 64-bit value in big-endian order: high half first.
    uint32_t words[2] = {low, high};
    if (m_Swap)
        std::swap(words[0], words[1]);
    WriteBytes(offset, words, 8);
}

void ConstantBlobWriter::WriteScalar(const void* value, uint32_t size)
{
    Context* context = Current();
    if (context == nullptr)
        return;
    WriteBytes(context->start + context->position, value, size);
    context->position += size;
}

void ConstantBlobWriter::WriteBytes(uint32_t offset, const void* bytes, uint32_t size)
{
    if (uint64_t(offset) + size > m_Buffer->size())
    {
        CoreLogReportFormat(kLogModeError, __FILE__, __LINE__,
                            "Constant blob write of %u bytes at offset %u lies outside the blob's %u bytes",
                            unsigned(size), unsigned(offset), unsigned(m_Buffer->size()));
        return;
    }
    std::memcpy(m_Buffer->data() + offset, bytes, size);
}
