#pragma once

// A ring of variable-size messages that any number of producer threads fill and one consumer thread
// drains, in the order in which the producers reserved their space. A message is a 4-byte header
// holding its length n, then n bytes of data padded to a multiple of 4; the header never straddles the
// end of the ring, the data may wrap to its start. Producers reserve with a compare-exchange, write
// their data in place and commit in reservation order: a producer whose predecessors have not
// committed yet spins and yields a moment, then waits for them in steps of one microsecond.

#include <atomic>
#include <cstdint>

class MessageRing
{
public:
    MessageRing() = default;
    MessageRing(const MessageRing&) = delete;
    MessageRing& operator=(const MessageRing&) = delete;
    ~MessageRing() { Destroy(); }

    // A ring of size bytes, rounded up to a power of two (at least 8); false with an error when the
    // size is beyond 1 GB or the memory cannot be had.
    bool Init(uint32_t size);
    void Destroy();

    // The header of a new message of n bytes (the header already holds n), or null when the ring has
    // no room for it now (or could never hold it); a refused reservation changes nothing.
    uint32_t* Reserve(uint32_t n);
    // Copies length bytes into the message's data at offset, continuing at the ring's start.
    void Write(uint32_t* header, const void* data, uint32_t offset, uint32_t length);
    // Writes the data first when there is any, waits until every earlier reservation is committed,
    // then makes the message readable.
    void Commit(uint32_t* header, const void* data = nullptr, uint32_t offset = 0, uint32_t length = 0);

    // Consumer side. The length of the next committed message, 0 when none is waiting.
    uint32_t PeekSize() const;
    // Copies the next committed message's data, padded to a multiple of 4 bytes, to destination and
    // moves past it; false when none is waiting.
    bool Read(void* destination);

    uint32_t GetSize() const { return m_Size; }

private:
    static uint32_t MessageBytes(uint32_t n) { return 4 + ((n + 3) & ~3u); }
    void CopyOut(uint32_t position, void* destination, uint32_t length) const;

    uint8_t* m_Buffer = nullptr;
    uint8_t* m_BufferEnd = nullptr;
    uint32_t m_Size = 0;
    // One cache line each: the consumer writes the first, the producers the other two.
    alignas(64) std::atomic<uint32_t> m_ReadPosition{0};
    alignas(64) std::atomic<uint32_t> m_CommittedPosition{0};
    alignas(64) std::atomic<uint32_t> m_ReservedPosition{0};
};
