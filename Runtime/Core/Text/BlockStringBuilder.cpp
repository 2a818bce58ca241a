#include "Runtime/Core/Text/BlockStringBuilder.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Text/NumberConversion.h"

namespace
{
constexpr size_t kBlockAlignment = 16;

BlockStringBuilder& AppendNumberText(BlockStringBuilder& builder, const EngineString& text)
{
    builder.Append(text.data(), text.size());
    return builder;
}
} // namespace

BlockStringBuilder::BlockStringBuilder(MemoryLabel label, uint32_t blockSize)
    : m_Total(0), m_BlockSize(blockSize != 0 ? blockSize : kDefaultBlockSize), m_Chunks(label)
{
}

BlockStringBuilder::~BlockStringBuilder()
{
    for (const Chunk& chunk : m_Chunks)
        FreeWithLabel(chunk.block, m_Chunks.GetLabel());
}

bool BlockStringBuilder::StartChunk()
{
    char* block = static_cast<char*>(MallocWithLabel(m_BlockSize, kBlockAlignment, m_Chunks.GetLabel()));
    if (block == nullptr)
        return false;
    uint32_t total = m_Chunks.empty() ? m_Total : m_Total + m_Chunks.back().used;
    if (!m_Chunks.push_back(Chunk{block, 0, m_BlockSize}))
    {
        FreeWithLabel(block, m_Chunks.GetLabel());
        return false;
    }
    m_Total = total;
    return true;
}

bool BlockStringBuilder::Append(const char* characters, uint32_t count)
{
    while (count != 0)
    {
        if (m_Chunks.empty() || m_Chunks.back().used == m_Chunks.back().capacity)
        {
            if (!StartChunk())
                return false;
        }
        Chunk& chunk = m_Chunks.back();
        uint32_t room = chunk.capacity - chunk.used;
        uint32_t n = count < room ? count : room;
        std::memcpy(chunk.block + chunk.used, characters, n);
        chunk.used += n;
        characters += n;
        count -= n;
    }
    return true;
}

EngineString BlockStringBuilder::ToString(MemoryLabel label) const
{
    EngineString text(label);
    if (!text.resize(GetLength()))
        return EngineString(label);
    char* out = text.MutableData();
    for (const Chunk& chunk : m_Chunks)
    {
        std::memcpy(out, chunk.block, chunk.used);
        out += chunk.used;
    }
    return text;
}

BlockStringBuilder& operator<<(BlockStringBuilder& builder, int8_t value)
{
    return AppendNumberText(builder, FormatInt(value));
}
BlockStringBuilder& operator<<(BlockStringBuilder& builder, int16_t value)
{
    return AppendNumberText(builder, FormatInt(value));
}
BlockStringBuilder& operator<<(BlockStringBuilder& builder, int32_t value)
{
    return AppendNumberText(builder, FormatInt(value));
}
BlockStringBuilder& operator<<(BlockStringBuilder& builder, int64_t value)
{
    return AppendNumberText(builder, FormatInt64(value));
}
BlockStringBuilder& operator<<(BlockStringBuilder& builder, uint8_t value)
{
    return AppendNumberText(builder, FormatUInt(value));
}
BlockStringBuilder& operator<<(BlockStringBuilder& builder, uint16_t value)
{
    return AppendNumberText(builder, FormatUInt(value));
}
BlockStringBuilder& operator<<(BlockStringBuilder& builder, uint32_t value)
{
    return AppendNumberText(builder, FormatUInt(value));
}
BlockStringBuilder& operator<<(BlockStringBuilder& builder, uint64_t value)
{
    return AppendNumberText(builder, FormatUInt64(value));
}
BlockStringBuilder& operator<<(BlockStringBuilder& builder, float value)
{
    return AppendNumberText(builder, FormatDouble(double(value)));
}
BlockStringBuilder& operator<<(BlockStringBuilder& builder, double value)
{
    return AppendNumberText(builder, FormatDouble(value));
}
