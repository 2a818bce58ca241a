#include "Runtime/Serialization/Streams/BlockCacheWriter.h"

#include <algorithm>

namespace
{
uint8_t s_EmptyBlock[1];
}

void BlockCacheWriter::LockBlock(uint32_t blockIndex)
{
    m_BlockIndex = blockIndex;
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    m_Sink->LockCacheBlock(blockIndex, &begin, &end);
    // A sink that could not provide the block drops the bytes and fails at Complete.
    if (begin == nullptr)
        begin = end = s_EmptyBlock;
    m_BlockBegin = begin;
    m_BlockEnd = end;
}

void BlockCacheWriter::Init(CacheWriterBase* sink)
{
    m_Sink = sink;
    m_BlockSize = sink->GetCacheSize();
    LockBlock(0);
    m_Current = m_BlockBegin;
}

bool BlockCacheWriter::Complete()
{
    m_Sink->UnlockCacheBlock(m_BlockIndex);
    return m_Sink->CompleteWriting(GetPosition());
}

void BlockCacheWriter::MoveTo(uint32_t position)
{
    uint32_t size = m_BlockSize;
    if (position / size != m_BlockIndex)
    {
        m_Sink->UnlockCacheBlock(m_BlockIndex);
        LockBlock(position / size);
    }
    m_Current = m_BlockBegin + (position - size * m_BlockIndex);
}

void BlockCacheWriter::Write(const void* bytes, uint32_t n)
{
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    uint32_t position = GetPosition();
    int64_t first = std::clamp<int64_t>(m_BlockEnd - m_Current, 0, n);
    if (first > 0)
        std::memcpy(m_Current, in, size_t(first));
    MoveTo(position + n);
    int64_t start = int64_t(position) - int64_t(uint64_t(m_BlockIndex) * m_BlockSize);
    int64_t from = std::max<int64_t>(first, -start);
    int64_t last = std::min<int64_t>(n, (m_BlockEnd - m_BlockBegin) - start);
    if (last > from)
        std::memcpy(m_BlockBegin + start + from, in + from, size_t(last - from));
}

template <uint32_t n>
BlockCacheWriter::Cursor BlockCacheWriter::WriteOutOfBlock(const void* bytes)
{
    // Most slow writes of a run of fields fill a whole block exactly: Write's copy and its move to the
    // next block, without its general case.
    if (m_BlockEnd - m_Current == ptrdiff_t(n) && m_BlockEnd - m_BlockBegin == ptrdiff_t(m_BlockSize))
    {
        std::memcpy(m_Current, bytes, n);
        m_Sink->UnlockCacheBlock(m_BlockIndex);
        LockBlock(m_BlockIndex + 1);
        m_Current = m_BlockBegin;
        return {m_Current, m_BlockEnd};
    }
    Write(bytes, n);
    return {m_Current, m_BlockEnd};
}

template BlockCacheWriter::Cursor BlockCacheWriter::WriteOutOfBlock<1>(const void*);
template BlockCacheWriter::Cursor BlockCacheWriter::WriteOutOfBlock<2>(const void*);
template BlockCacheWriter::Cursor BlockCacheWriter::WriteOutOfBlock<4>(const void*);
template BlockCacheWriter::Cursor BlockCacheWriter::WriteOutOfBlock<8>(const void*);

void BlockCacheWriter::WriteBytes(const void* bytes, uint32_t n)
{
    if (n == 0)
        return;
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    if (m_BlockEnd - m_Current > ptrdiff_t(n))
    {
        std::memcpy(m_Current, in, n);
        m_Current += n;
        return;
    }
    uint32_t size = m_BlockSize;
    if (n >= 2 * size)
    {
        // Fill the rest of this block's part of the stream, then hand the whole blocks to the sink in
        // one piece. A block the sink could not provide has no room: its bytes are dropped.
        uint32_t position = GetPosition();
        uint32_t first = size - position % size;
        ptrdiff_t room = m_BlockEnd - m_Current;
        if (room > 0)
            std::memcpy(m_Current, in, std::min<size_t>(size_t(room), first));
        in += first;
        n -= first;
        position += first;
        uint32_t whole = n / size * size;
        m_Sink->UnlockCacheBlock(m_BlockIndex);
        if (m_Sink->WriteDirect(in, position, whole))
        {
            in += whole;
            n -= whole;
            position += whole;
        }
        LockBlock(position / size);
        m_Current = m_BlockBegin + (position - size * m_BlockIndex);
    }
    while (n > 0)
    {
        ptrdiff_t room = m_BlockEnd - m_Current;
        if (room > ptrdiff_t(n))
        {
            std::memcpy(m_Current, in, n);
            m_Current += n;
            return;
        }
        // Fill what is left of this block's part of the stream, then move on: a write that ends on a
        // block boundary locks the next block. A block the sink could not provide drops its bytes.
        uint32_t offset = uint32_t(m_Current - m_BlockBegin);
        uint32_t step = std::min(n, size - offset % size);
        if (room > 0)
            std::memcpy(m_Current, in, std::min<size_t>(size_t(room), step));
        in += step;
        n -= step;
        uint32_t next = m_BlockIndex * size + offset + step;
        if (next / size != m_BlockIndex)
        {
            m_Sink->UnlockCacheBlock(m_BlockIndex);
            LockBlock(next / size);
        }
        m_Current = m_BlockBegin + (next - size * m_BlockIndex);
    }
}

void BlockCacheWriter::Align4()
{
    ptrdiff_t offset = m_Current - m_BlockBegin;
    ptrdiff_t pad = ((offset + 3) & ~ptrdiff_t(3)) - offset;
    const uint8_t zero = 0;
    for (ptrdiff_t i = 0; i < pad; ++i)
    {
        if (m_BlockEnd - m_Current > 1)
            *m_Current++ = 0;
        else
            Write(&zero, 1);
    }
}
