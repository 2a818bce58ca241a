#pragma once

// A long text (generated shader source, a batch of JSON events) collected in a chain of fixed-size
// blocks, so that appending never moves text already written. Blocks are not NUL-terminated and are
// never resized; a text may be split at any byte between consecutive blocks. Not synchronised: one
// thread builds a text at a time.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>

class BlockStringBuilder
{
public:
    struct Chunk
    {
        char* block;
        uint32_t used;
        uint32_t capacity;
    };

    // A block size of 0 would never make room; it is taken as kDefaultBlockSize.
    static constexpr uint32_t kDefaultBlockSize = 4096;

    // The label serves the chunk array and every block.
    explicit BlockStringBuilder(MemoryLabel label = kLabelString, uint32_t blockSize = kDefaultBlockSize);
    ~BlockStringBuilder();
    BlockStringBuilder(const BlockStringBuilder&) = delete;
    BlockStringBuilder& operator=(const BlockStringBuilder&) = delete;

    // False when a block could not be had: the characters that fitted stay, the rest is dropped.
    bool Append(const char* characters, uint32_t count);
    bool Append(const char* text) { return Append(text, uint32_t(std::strlen(text))); }
    bool Append(const EngineString& text) { return Append(text.data(), text.size()); }

    // Characters in every chunk but the last.
    uint32_t GetTotal() const { return m_Total; }
    uint32_t GetBlockSize() const { return m_BlockSize; }
    uint32_t GetLength() const { return m_Chunks.empty() ? 0 : m_Total + m_Chunks.back().used; }
    const dynamic_array<Chunk>& GetChunks() const { return m_Chunks; }
    // The whole text in one string under the given label; empty when it cannot be had.
    EngineString ToString(MemoryLabel label = kLabelString) const;

private:
    bool StartChunk();

    uint32_t m_Total;
    uint32_t m_BlockSize;
    dynamic_array<Chunk> m_Chunks;
};

// Decimal text appends ("%i", "%lli", "%u", "%llu"; floats widened to double and written with "%f").
BlockStringBuilder& operator<<(BlockStringBuilder& builder, int8_t value);
BlockStringBuilder& operator<<(BlockStringBuilder& builder, int16_t value);
BlockStringBuilder& operator<<(BlockStringBuilder& builder, int32_t value);
BlockStringBuilder& operator<<(BlockStringBuilder& builder, int64_t value);
BlockStringBuilder& operator<<(BlockStringBuilder& builder, uint8_t value);
BlockStringBuilder& operator<<(BlockStringBuilder& builder, uint16_t value);
BlockStringBuilder& operator<<(BlockStringBuilder& builder, uint32_t value);
BlockStringBuilder& operator<<(BlockStringBuilder& builder, uint64_t value);
BlockStringBuilder& operator<<(BlockStringBuilder& builder, float value);
BlockStringBuilder& operator<<(BlockStringBuilder& builder, double value);
inline BlockStringBuilder& operator<<(BlockStringBuilder& builder, const char* text)
{
    builder.Append(text);
    return builder;
}
