#pragma once

// The header in front of blocks served straight from system memory (the system heap and the large
// blocks of the dynamic heap). A block of size s at alignment a takes s + a + 3 raw bytes; from a raw
// buffer at b the pad is a - 1 - ((b + 3) mod a), so the caller's pointer b + pad + 4 is aligned.
// The pad bytes are 0xAA and their last word holds the pad; the word just before the pointer holds
// (s << 1) | (pad != 0), which lets the raw buffer be found again from the pointer alone.

#include <cstddef>
#include <cstdint>

class PaddedBlockHeader
{
public:
    // Raw bytes needed for size at alignment; false when the sum wraps or the size does not fit the
    // header word (31 bits).
    static bool RawSize(size_t size, size_t alignment, size_t* rawSize);
    static uint32_t PadFor(const void* raw, size_t alignment);

    // Writes pad and header into raw (of at least RawSize bytes) and returns the caller's pointer.
    // raw must be 4-aligned (system memory is 16-aligned), so the pad is 0 or at least 4 bytes.
    static void* Layout(void* raw, size_t size, size_t alignment);
    static size_t GetSize(const void* p);
    static uint32_t GetPad(const void* p);
    static void* GetRawBuffer(const void* p);

    static constexpr uint8_t kPadFill = 0xAA;
    static constexpr size_t kMaxSize = 0x7FFFFFFFu;
};
