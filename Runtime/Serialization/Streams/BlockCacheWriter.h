#pragma once

// The write cursor of binary serialization: appends to a block sink one locked block at a time. Typed
// writes are an inline compare and copy. The writer never rests at the very end of a block: a write that
// fills a block locks the next one.

#include "Runtime/Serialization/Streams/CacheWriterBase.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

class BlockCacheWriter
{
public:
    BlockCacheWriter() = default;
    BlockCacheWriter(const BlockCacheWriter&) = delete;
    BlockCacheWriter& operator=(const BlockCacheWriter&) = delete;

    void Init(CacheWriterBase* sink);
    // Unlocks the current block and returns the sink's verdict on the bytes written.
    bool Complete();

    template <typename T>
    void WriteValue(const T& value)
    {
        static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "scalar widths only");
        // Through a local: the byte store could alias the cursor and force a reload of it.
        uint8_t* current = m_Current;
        // One add and compare, as integers (the sum cannot wrap: no block ends in the top bytes of the
        // address space that a 32-bit process never has mapped).
        if (uintptr_t(current) + sizeof(T) < uintptr_t(m_BlockEnd))
        {
            std::memcpy(current, &value, sizeof(T));
            m_Current = current + sizeof(T);
            return;
        }
        // The slow path hands back the cursor and block end it leaves, stored here again: a run of
        // writes then keeps the cursor in a register.
        Cursor cursor = WriteOutOfBlock<sizeof(T)>(&value);
        m_Current = cursor.current;
        m_BlockEnd = cursor.end;
    }
    // The slow path; n at most the block size.
    void Write(const void* bytes, uint32_t n);
    // A write of any length.
    void WriteBytes(const void* bytes, uint32_t n);
    void MoveTo(uint32_t position);
    void Align4();
    uint32_t GetPosition() const { return uint32_t(m_Current - m_BlockBegin) + m_BlockIndex * m_BlockSize; }

private:
    struct Cursor
    {
        uint8_t* current;
        uint8_t* end;
    };
    // Write of kSize bytes (1, 2, 4 or 8), returning the cursor and block end it leaves.
    template <uint32_t kSize>
    Cursor WriteOutOfBlock(const void* bytes);
    void LockBlock(uint32_t blockIndex);

    uint8_t* m_Current = nullptr;
    uint8_t* m_BlockBegin = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    uint32_t m_BlockIndex = 0;
    // The sink's block size, which never changes.
    uint32_t m_BlockSize = 0;
    CacheWriterBase* m_Sink = nullptr;
};
