#include "Runtime/Serialization/Streams/BlockCacheReader.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"

#include <algorithm>

namespace
{

// Stands in for the bytes of an empty block, so that the cursor never does arithmetic on null.
uint8_t s_EmptyBlock[1];

// Copies the bytes of [offset, offset + n) relative to blockBegin that lie inside [blockBegin, blockEnd]
// to the same place relative to destination, and zero-fills the rest.
void CopyInsideBlock(uint8_t* destination, const uint8_t* blockBegin, int64_t blockLength, int64_t offset, int64_t n)
{
    int64_t first = std::max<int64_t>(0, -offset);
    int64_t last = std::min<int64_t>(n, blockLength - offset);
    if (last <= first)
    {
        std::memset(destination, 0, size_t(n));
        return;
    }
    std::memset(destination, 0, size_t(first));
    std::memcpy(destination + first, blockBegin + offset + first, size_t(last - first));
    std::memset(destination + last, 0, size_t(n - last));
}

// Reads of one scalar come through the slow path at every block change: their widths are copied
// without a library call.
inline void CopySmall(uint8_t* destination, const uint8_t* source, uint32_t n)
{
    switch (n)
    {
    case 1:
        *destination = *source;
        return;
    case 2:
        std::memcpy(destination, source, 2);
        return;
    case 4:
        std::memcpy(destination, source, 4);
        return;
    case 8:
        std::memcpy(destination, source, 8);
        return;
    default:
        std::memcpy(destination, source, n);
        return;
    }
}
} // namespace

void BlockCacheReader::Init(CacheReaderBase* source, uint32_t position, uint32_t size)
{
    m_Source = source;
    m_BlockSize = source->GetCacheSize();
    m_RangeStart = position;
    m_RangeEnd = uint64_t(position) + size;
    // Asked once: the stream keeps its size while the reader is open.
    uint64_t wholeEnd = std::min<uint64_t>(std::min<uint64_t>(m_RangeEnd, UINT32_MAX), source->GetFileSize());
    m_ReadableEnd = uint32_t(wholeEnd);
    m_WholeBlocksInRange = m_ReadableEnd / m_BlockSize;
    m_Contiguous = source->GetContiguousBlocks();
    LockBlock(int32_t(position / m_BlockSize));
    // The cursor is placed even when the checks fail: a failed reader keeps its position.
    m_Current = m_BlockBegin + (position - uint32_t(m_BlockIndex) * m_BlockSize);
    if (!m_Error)
        CheckBounds(position, 0);
}

void BlockCacheReader::ReportCorrupted()
{
    EngineString path = m_Source->GetPathName();
    CoreLogReportFormat(kLogModeFatalError, __FILE__, __LINE__,
                        "The file '%s' is corrupted! Remove it and launch velto again!\n[Position out of bounds!]",
                        path.c_str());
    m_Error = true;
    // A reported failure is not taken back with a stop.
    m_Stopped = false;
    // Every later read takes the checked slow path, which delivers zeros.
    m_BlockEnd = m_BlockBegin;
}

bool BlockCacheReader::CheckBounds(uint64_t position, uint64_t n)
{
    bool inside = true;
    if (position + n > m_Source->GetFileSize())
    {
        ReportCorrupted();
        inside = false;
    }
    if (position + n > m_RangeEnd)
    {
        ReportCorrupted();
        inside = false;
    }
    if (position < m_RangeStart)
    {
        ReportCorrupted();
        inside = false;
    }
    return inside;
}

void BlockCacheReader::LockBlock(int32_t blockIndex)
{
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    m_Source->LockCacheBlock(uint32_t(blockIndex), &begin, &end);
    PlaceBlock(blockIndex, begin, end);
}

void BlockCacheReader::PlaceBlock(int32_t blockIndex, uint8_t* begin, uint8_t* end)
{
    m_BlockIndex = blockIndex;
    uint64_t blockStart = uint64_t(uint32_t(blockIndex)) * m_BlockSize;
    if (begin == end)
    {
        begin = end = s_EmptyBlock;
        // The source could not deliver a block that the stream holds.
        if (blockStart < m_Source->GetFileSize() && !m_Error)
            ReportCorrupted();
    }
    m_BlockBegin = begin;
    // Every block ends at the range end, so a read inside it cannot pass the range unchecked.
    int64_t inRange = int64_t(m_RangeEnd) - int64_t(blockStart);
    if (inRange < end - begin)
        end = begin + std::max<int64_t>(0, inRange);
    // In contiguous memory the block reaches on to the end of the range or the stream: the blocks after
    // it follow in the same array, so reads run on to that end inline, and only there take the checks.
    if (m_Contiguous != nullptr && begin == m_Contiguous + blockStart && blockStart < m_ReadableEnd)
        end = m_Contiguous + m_ReadableEnd;
    m_BlockEnd = m_Error ? begin : end;
}

void BlockCacheReader::SeekTo(uint32_t position)
{
    int32_t blockIndex = int32_t(position / m_BlockSize);
    if (blockIndex != m_BlockIndex)
    {
        m_Source->UnlockCacheBlock(uint32_t(m_BlockIndex));
        LockBlock(blockIndex);
    }
    m_Current = m_BlockBegin + (position - uint32_t(m_BlockIndex) * m_BlockSize);
}

void BlockCacheReader::Stop()
{
    if (m_Error)
        return;
    // Quiet as a failed reader, but writing nothing: every later read takes the checked path.
    m_Stopped = true;
    m_Error = true;
    m_StoppedBlockEnd = m_BlockEnd;
    m_BlockEnd = m_BlockBegin;
}

void BlockCacheReader::TakeBackStop()
{
    m_Stopped = false;
    m_Error = false;
    m_BlockEnd = m_StoppedBlockEnd;
}

bool BlockCacheReader::StartCheckedRead(uint8_t* destination, uint32_t n, uint32_t& position)
{
    if (!m_Error)
    {
        position = GetPosition();
        if (m_StopAtEnd && uint64_t(position) + n > m_ReadableEnd)
        {
            Stop();
            return false;
        }
        if (CheckBounds(position, n))
            return true;
    }
    if (!m_Stopped)
        std::memset(destination, 0, n);
    return false;
}

void BlockCacheReader::Read(void* destination, uint32_t n)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint32_t position = 0;
    if (!StartCheckedRead(out, n, position))
        return;
    SeekTo(position);
    if (m_Error)
    {
        std::memset(out, 0, n);
        return;
    }
    int64_t offset = m_Current - m_BlockBegin;
    int64_t length = m_BlockEnd - m_BlockBegin;
    if (offset + n <= length)
    {
        CopySmall(out, m_Current, n);
        m_Current += n;
        return;
    }
    CopyInsideBlock(out, m_BlockBegin, length, offset, n);
    int64_t copied = std::max<int64_t>(0, length - offset);
    SeekTo(position + n);
    if (m_Error)
    {
        std::memset(out, 0, n);
        return;
    }
    // The rest comes from the start of the following block.
    int64_t start = int64_t(position) - int64_t(uint64_t(uint32_t(m_BlockIndex)) * m_BlockSize);
    int64_t first = std::max<int64_t>(copied, -start);
    int64_t last = std::min<int64_t>(n, (m_BlockEnd - m_BlockBegin) - start);
    if (last > first)
        std::memcpy(out + first, m_BlockBegin + start + first, size_t(last - first));
}

template <uint32_t n>
BlockCacheReader::Cursor BlockCacheReader::ReadOutOfBlock(void* destination)
{
    // Most slow reads of a run of fields start exactly at the end of a whole block, and the next block
    // lies wholly in the range and the stream: Read's checks pass silently then, and only the block
    // changes.
    uint32_t next = uint32_t(m_BlockIndex) + 1;
    if (m_Current == m_BlockEnd && next < m_WholeBlocksInRange && next * m_BlockSize >= m_RangeStart &&
        m_BlockEnd - m_BlockBegin == ptrdiff_t(m_BlockSize) && !m_Error)
    {
        // (A block of contiguous memory reaches to the readable end: such reads never come here.)
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        m_Source->UnlockCacheBlock(uint32_t(m_BlockIndex));
        m_Source->LockCacheBlock(next, &begin, &end);
        if (end - begin == ptrdiff_t(m_BlockSize))
        {
            m_BlockIndex = int32_t(next);
            m_BlockBegin = begin;
            m_BlockEnd = end;
            std::memcpy(destination, begin, n);
            m_Current = begin + n;
            return {m_Current, end};
        }
        // A short or failed block: placed as any other, Read then finds the cursor where its own seek
        // would have put it.
        PlaceBlock(int32_t(next), begin, end);
        m_Current = m_BlockBegin;
    }
    Read(destination, n);
    return {m_Current, m_BlockEnd};
}

template BlockCacheReader::Cursor BlockCacheReader::ReadOutOfBlock<1>(void*);
template BlockCacheReader::Cursor BlockCacheReader::ReadOutOfBlock<2>(void*);
template BlockCacheReader::Cursor BlockCacheReader::ReadOutOfBlock<4>(void*);
template BlockCacheReader::Cursor BlockCacheReader::ReadOutOfBlock<8>(void*);

void BlockCacheReader::ReadDirect(void* destination, uint32_t n)
{
    // Empty reads may come with a null destination (an empty container).
    if (n == 0)
        return;
    uint8_t* out = static_cast<uint8_t*>(destination);
    if (m_BlockEnd - m_Current >= ptrdiff_t(n))
    {
        std::memcpy(out, m_Current, n);
        m_Current += n;
        return;
    }
    uint32_t position = 0;
    if (!StartCheckedRead(out, n, position))
        return;
    if (position % m_BlockSize != 0)
    {
        uint32_t k = std::min(n, m_BlockSize * (position / m_BlockSize + 1) - position);
        int64_t offset = m_Current - m_BlockBegin;
        CopyInsideBlock(out, m_BlockBegin, m_BlockEnd - m_BlockBegin, offset, k);
        m_Current += k;
        position += k;
        out += k;
        n -= k;
    }
    uint64_t available = std::min<uint64_t>(m_Source->GetFileSize(), uint64_t(position) + n) - position;
    uint32_t count = uint32_t(available / m_BlockSize);
    if (count != 0)
    {
        uint32_t bytes = count * m_BlockSize;
        if (!m_Source->DirectRead(out, position, bytes))
        {
            ReportCorrupted();
            std::memset(out, 0, n);
            return;
        }
        m_Current += bytes;
        out += bytes;
        position += bytes;
        n -= bytes;
    }
    if (n == 0)
        return;
    while (m_BlockSize < n)
    {
        Read(out, m_BlockSize);
        out += m_BlockSize;
        n -= m_BlockSize;
    }
    Read(out, n);
}

void BlockCacheReader::Skip(uint32_t n)
{
    if (m_BlockEnd - m_Current >= ptrdiff_t(n))
    {
        m_Current += n;
        return;
    }
    if (m_Error)
        return;
    uint64_t target = uint64_t(GetPosition()) + n;
    if (m_StopAtEnd && target > m_ReadableEnd)
    {
        Stop();
        return;
    }
    if (CheckBounds(target, 0))
        SeekTo(uint32_t(target));
}

void BlockCacheReader::SetPosition(uint32_t position)
{
    if (m_Error)
        return;
    if (CheckBounds(position, 0))
        SeekTo(position);
}

void BlockCacheReader::Align4()
{
    m_Current = m_BlockBegin + ((m_Current - m_BlockBegin + 3) & ~ptrdiff_t(3));
}

uint32_t BlockCacheReader::End()
{
    uint32_t position = GetPosition();
    if (!m_Error)
        CheckBounds(position, 0);
    m_Source->UnlockCacheBlock(uint32_t(m_BlockIndex));
    m_BlockIndex = -1;
    return position;
}

void BlockCacheReader::SetResourceImages(ResourceImage* const images[kResourceImageGroupCount])
{
    for (int i = 0; i < kResourceImageGroupCount; ++i)
        m_ResourceImages[i] = images[i];
}

const uint8_t* BlockCacheReader::GetResourceImageAddress(int group, uint32_t offset, uint32_t length)
{
    const ResourceImage* image = group >= 0 && group < kResourceImageGroupCount ? m_ResourceImages[group] : nullptr;
    if (image != nullptr && image->IsLoaded() && uint64_t(offset) + length <= image->GetSize())
        return image->GetData() + offset;
    EngineString path = m_Source->GetPathName();
    CoreLogReportFormat(kLogModeError, __FILE__, __LINE__, "Resource image for '%s' couldn't be loaded!", path.c_str());
    return nullptr;
}
