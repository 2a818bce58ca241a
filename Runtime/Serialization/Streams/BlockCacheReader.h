#pragma once

// The read cursor of binary serialization. It reads the range [position, position + size) of a block
// source through one locked block at a time. Typed reads are an inline compare and copy; crossing a
// block end takes the checked slow path. A read outside the range or the stream logs the corrupted-file
// message, sets the sticky error flag and delivers zeros.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Serialization/Streams/CacheReaderBase.h"
#include "Runtime/Serialization/Streams/ResourceImage.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

class BlockCacheReader
{
public:
    BlockCacheReader() = default;
    BlockCacheReader(const BlockCacheReader&) = delete;
    BlockCacheReader& operator=(const BlockCacheReader&) = delete;

    void Init(CacheReaderBase* source, uint32_t position, uint32_t size);
    // Exchanges the whole state (source, range, locked block, cursor, error, resource images) with
    // other: another visitor reads on from here over the same locked block, and hands it back the same
    // way. A source is never locked twice.
    void Swap(BlockCacheReader& other)
    {
        std::swap(m_Current, other.m_Current);
        std::swap(m_BlockBegin, other.m_BlockBegin);
        std::swap(m_BlockEnd, other.m_BlockEnd);
        std::swap(m_Source, other.m_Source);
        std::swap(m_BlockIndex, other.m_BlockIndex);
        std::swap(m_BlockSize, other.m_BlockSize);
        std::swap(m_RangeStart, other.m_RangeStart);
        std::swap(m_RangeEnd, other.m_RangeEnd);
        std::swap(m_WholeBlocksInRange, other.m_WholeBlocksInRange);
        std::swap(m_Contiguous, other.m_Contiguous);
        std::swap(m_ReadableEnd, other.m_ReadableEnd);
        std::swap(m_Error, other.m_Error);
        std::swap(m_StopAtEnd, other.m_StopAtEnd);
        std::swap(m_Stopped, other.m_Stopped);
        std::swap(m_StoppedBlockEnd, other.m_StoppedBlockEnd);
        std::swap(m_ResourceImages, other.m_ResourceImages);
    }
    // Closes the reader and returns its final position; a position past the range end is reported here.
    uint32_t End();

    template <typename T>
    void ReadValue(T& value)
    {
        uint8_t* current = m_Current;
        if (ReadInBlock(current, m_BlockEnd, value))
        {
            m_Current = current;
            return;
        }
        // The slow path hands back the cursor and block end it leaves, stored here again: after either
        // path the compiler knows both, so a run of reads keeps them in registers instead of reloading
        // them from the reader after every read.
        Cursor cursor = ReadOutOfBlock<sizeof(T)>(&value);
        m_Current = cursor.current;
        m_BlockEnd = cursor.end;
    }

    // A run of typed reads whose cursor the caller holds: a local the compiler keeps in registers,
    // where the reader's own cursor is stored back on every read once the reader has been handed to any
    // call. The reader's cursor is brought up to date when a read leaves the block and when the run
    // ends; until then the reader itself is not used.
    class Run
    {
    public:
        explicit Run(BlockCacheReader& reader) : m_Reader(reader), m_Current(reader.m_Current), m_End(reader.m_BlockEnd)
        {
        }
        ~Run() { m_Reader.m_Current = m_Current; }
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

        // The reader's position as it will be when the run ends. (The reader's HasError stays current.)
        uint32_t GetPosition() const
        {
            return uint32_t(uint32_t(m_Reader.m_BlockIndex) * m_Reader.m_BlockSize +
                            uint32_t(m_Current - m_Reader.m_BlockBegin));
        }

        template <typename T>
        void ReadValue(T& value)
        {
            uint8_t* current = m_Current;
            if (ReadInBlock(current, m_End, value))
            {
                m_Current = current;
                return;
            }
            m_Reader.m_Current = current;
            Cursor cursor = m_Reader.ReadOutOfBlock<sizeof(T)>(&value);
            m_Current = cursor.current;
            m_End = cursor.end;
        }

    private:
        BlockCacheReader& m_Reader;
        uint8_t* m_Current;
        uint8_t* m_End;
    };
    // The bytes [begin, end) of the stream that lie in the range and in the source's contiguous memory,
    // readable at base + position without moving the cursor or the locked block; base is null when the
    // source has no such memory or the reader failed.
    struct ContiguousView
    {
        const uint8_t* base;
        uint32_t begin;
        uint32_t end;
    };
    ContiguousView GetContiguousView() const
    {
        if (m_Contiguous == nullptr || m_Error || m_RangeStart > m_ReadableEnd)
            return {nullptr, 0, 0};
        return {m_Contiguous, uint32_t(m_RangeStart), m_ReadableEnd};
    }
    // The slow path of a read that may cross into the next block; n at most the block size.
    void Read(void* destination, uint32_t n);
    // A read of any length; whole blocks go straight from the source into destination.
    void ReadDirect(void* destination, uint32_t n);

    void Skip(uint32_t n);
    void SetPosition(uint32_t position);
    // SetPosition without the checks when the position lies inside the range and the locked block.
    void Seek(uint32_t position)
    {
        uint32_t blockStart = uint32_t(m_BlockIndex) * m_BlockSize;
        // In 32 bits: a block holds less than 4 GiB.
        if (position >= m_RangeStart && position >= blockStart &&
            position - blockStart <= uint32_t(m_BlockEnd - m_BlockBegin))
        {
            m_Current = m_BlockBegin + (position - blockStart);
            return;
        }
        SetPosition(position);
    }
    void Align4();
    uint32_t GetPosition() const
    {
        return uint32_t(uint32_t(m_BlockIndex) * m_BlockSize + uint32_t(m_Current - m_BlockBegin));
    }

    // False (and logged) when a check failed: the position is outside the stream or the range.
    bool CheckBounds(uint64_t position, uint64_t n);

    void SetResourceImages(ResourceImage* const images[kResourceImageGroupCount]);
    // The address of length bytes at offset of the image of group; null (logged) when the image is
    // missing or holds fewer bytes.
    const uint8_t* GetResourceImageAddress(int group, uint32_t offset, uint32_t length);

    // The bytes between the cursor and the end of the range (and of the stream), 0 past either.
    uint64_t GetBytesLeft() const
    {
        uint64_t end = m_RangeEnd < m_Source->GetFileSize() ? m_RangeEnd : m_Source->GetFileSize();
        uint64_t position = GetPosition();
        return position < end ? end - position : 0;
    }
    // Logs the corrupted-file message and fails the reader: every later read delivers zeros.
    void ReportCorrupted();

    // A read that may be taken back: while on, a read or skip that would pass the end of the range or of
    // the stream neither logs nor fails the reader; the reader stops there instead, and that read and
    // every later one leave their destinations as they were. Turning it off takes a stop back: the
    // reader is as it was at the stop (a caller that tried to read something in one piece reads it
    // another way). A failure reported before or after a stop stays.
    void SetStopAtEnd(bool on)
    {
        m_StopAtEnd = on;
        if (!on && m_Stopped)
            TakeBackStop();
    }
    bool IsStoppingAtEnd() const { return m_StopAtEnd; }
    bool HasStopped() const { return m_Stopped; }
    // Stops the reader as a read past the end would (for a visitor that finds a count too large).
    void Stop();
    // The end of the range or of the stream, whichever comes first.
    uint32_t GetReadableEnd() const { return m_ReadableEnd; }

    EngineString GetPathName() const { return m_Source->GetPathName(); }
    bool HasError() const { return m_Error; }
    CacheReaderBase* GetSource() const { return m_Source; }

private:
    struct Cursor
    {
        uint8_t* current;
        uint8_t* end;
    };
    // The inline read: true, with current moved on, when [current, end) holds the value.
    template <typename T>
    static bool ReadInBlock(uint8_t*& current, const uint8_t* end, T& value)
    {
        static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "scalar widths only");
        // One add and compare. As integers, not pointers: the cursor may stand past the block end (after
        // an alignment, or a failure), and the sum cannot wrap, since no block ends in the top bytes of
        // the address space that a 32-bit process never has mapped.
        if (uintptr_t(current) + sizeof(T) > uintptr_t(end))
            return false;
        // Through a local: a byte copy into value could alias the cursor and force reloads of it.
        T read;
        std::memcpy(&read, current, sizeof(T));
        current += sizeof(T);
        value = read;
        return true;
    }
    // Read of kSize bytes (1, 2, 4 or 8), returning the cursor and block end it leaves.
    template <uint32_t kSize>
    Cursor ReadOutOfBlock(void* destination);
    // The checks every slow read starts with: false, with destination zero-filled, when it is refused.
    bool StartCheckedRead(uint8_t* destination, uint32_t n, uint32_t& position);
    void SeekTo(uint32_t position);
    void LockBlock(int32_t blockIndex);
    // Takes [begin, end) as locked block blockIndex: an empty block stands in for a missing one, the end
    // is clamped to the range.
    void PlaceBlock(int32_t blockIndex, uint8_t* begin, uint8_t* end);
    void TakeBackStop();

    uint8_t* m_Current = nullptr;
    uint8_t* m_BlockBegin = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    CacheReaderBase* m_Source = nullptr;
    int32_t m_BlockIndex = -1;
    uint32_t m_BlockSize = 0;
    // 64 bits, so that a range reaching the top of the 32-bit stream does not wrap.
    uint64_t m_RangeStart = 0;
    uint64_t m_RangeEnd = 0;
    // Blocks [0, m_WholeBlocksInRange) end inside the range and the stream, below 2^32.
    uint32_t m_WholeBlocksInRange = 0;
    // The source's contiguous blocks, or null.
    uint8_t* m_Contiguous = nullptr;
    // The end of the range or of the stream, whichever comes first (and below 2^32).
    uint32_t m_ReadableEnd = 0;
    bool m_Error = false;
    bool m_StopAtEnd = false;
    bool m_Stopped = false;
    // The locked block's end before a stop.
    uint8_t* m_StoppedBlockEnd = nullptr;
    ResourceImage* m_ResourceImages[kResourceImageGroupCount] = {};
};
