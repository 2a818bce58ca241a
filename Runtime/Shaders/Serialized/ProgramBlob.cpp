#include "Runtime/Shaders/Serialized/ProgramBlob.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"

#include <cstring>

namespace
{
// The smallest stored size of each record, which bounds every count by the bytes left.
constexpr uint64_t kMinimumStringSize = 4;
constexpr uint64_t kMinimumChannelSize = 8;
constexpr uint64_t kMinimumConstantBufferSize = 12;
constexpr uint64_t kMinimumParameterSize = 4 + 6 * 4;
constexpr uint64_t kMinimumResourceSize = 4 + 3 * 4;

uint64_t BytesLeft(const uint8_t* cursor, const uint8_t* end)
{
    return cursor < end ? uint64_t(end - cursor) : 0;
}

uint64_t Padded(uint64_t size)
{
    return (size + 3) & ~uint64_t(3);
}

bool ReadBlobCount(const uint8_t*& cursor, const uint8_t* end, uint64_t minimumRecordSize, uint32_t& count)
{
    return ReadBlobWord(cursor, end, count) && uint64_t(count) <= BytesLeft(cursor, end) / minimumRecordSize;
}

bool ReadKeywords(const uint8_t*& cursor, const uint8_t* end, SerializedSubProgram& description)
{
    uint32_t count;
    if (!ReadBlobCount(cursor, end, kMinimumStringSize, count))
        return false;
    description.keywordSet.Clear();
    EngineString name(kLabelTempAlloc);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!ReadBlobString(cursor, end, name))
            return false;
        description.keywordSet.Enable(GetOrCreateShaderKeyword(name.c_str()));
    }
    return true;
}

bool ReadCode(const uint8_t*& cursor, const uint8_t* end, SerializedSubProgram& description)
{
    uint32_t size;
    if (!ReadBlobWord(cursor, end, size) || Padded(size) > BytesLeft(cursor, end))
        return false;
    if (!description.programCode.resize_uninitialized(size))
        return false;
    if (size != 0)
        std::memcpy(description.programCode.data(), cursor, size);
    cursor += Padded(size);
    return true;
}

bool ReadChannels(const uint8_t*& cursor, const uint8_t* end, SerializedSubProgram& description)
{
    uint32_t sourceMask;
    uint32_t count;
    if (!ReadBlobWord(cursor, end, sourceMask) || !ReadBlobCount(cursor, end, kMinimumChannelSize, count))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t source;
        uint32_t target;
        if (!ReadBlobWord(cursor, end, source) || !ReadBlobWord(cursor, end, target))
            return false;
        description.m_Channels.Bind(int32_t(source), int32_t(target), false, nullptr);
    }
    description.m_Channels.m_SourceMap |= sourceMask;
    return true;
}

bool ReadConstantBuffers(const uint8_t*& cursor, const uint8_t* end, SerializedSubProgram& description)
{
    uint32_t bufferCount;
    if (!ReadBlobCount(cursor, end, kMinimumConstantBufferSize, bufferCount))
        return false;
    EngineString name(kLabelTempAlloc);
    for (uint32_t buffer = 0; buffer < bufferCount; ++buffer)
    {
        uint32_t size;
        uint32_t parameterCount;
        if (!ReadBlobString(cursor, end, name) || !ReadBlobWord(cursor, end, size) ||
            !ReadBlobCount(cursor, end, kMinimumParameterSize, parameterCount))
            return false;
        // The first buffer stands for the global parameters: they land in the description's own lists.
        if (buffer != 0)
            description.AddConstantBuffer(name, int32_t(size));
        for (uint32_t i = 0; i < parameterCount; ++i)
        {
            uint32_t words[6];
            if (!ReadBlobString(cursor, end, name))
                return false;
            for (uint32_t& word : words)
            {
                if (!ReadBlobWord(cursor, end, word))
                    return false;
            }
            const int32_t type = int32_t(words[0]);
            const int32_t rowCount = int32_t(words[1]);
            const int32_t columnCount = int32_t(words[2]);
            const bool isMatrix = words[3] != 0;
            const int32_t arraySize = int32_t(words[4]);
            const int32_t index = int32_t(words[5]);
            if (isMatrix)
                description.AddMatrixParam(name, index, arraySize, type, rowCount);
            else
                description.AddVectorParam(name, index, arraySize, type, columnCount);
        }
    }
    return true;
}

bool ReadResources(const uint8_t*& cursor, const uint8_t* end, SerializedSubProgram& description)
{
    uint32_t count;
    if (!ReadBlobCount(cursor, end, kMinimumResourceSize, count))
        return false;
    EngineString name(kLabelTempAlloc);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t kind;
        uint32_t a;
        uint32_t b;
        if (!ReadBlobString(cursor, end, name) || !ReadBlobWord(cursor, end, kind) || !ReadBlobWord(cursor, end, a) ||
            !ReadBlobWord(cursor, end, b))
            return false;
        switch (kind)
        {
        case kBlobResourceTexture:
            description.AddTextureParam(name, int32_t(a), b >= 0xFFFFFF00u ? -1 : int32_t(b >> 8), int32_t(b & 0xFF));
            break;
        case kBlobResourceBuffer:
            description.AddBufferParam(name, int32_t(a));
            break;
        case kBlobResourceConstantBuffer:
            description.AddConstantBufferBinding(name, int32_t(a));
            break;
        case kBlobResourceUAV:
            description.AddUAVParam(name, int32_t(a), int32_t(b));
            break;
        case kBlobResourceSampler:
            description.AddSampler(b, int32_t(a));
            break;
        default:
            // Kinds this reader does not know are passed over.
            break;
        }
    }
    return true;
}

bool ReadDescription(const uint8_t* cursor, const uint8_t* end, SerializedSubProgram& description)
{
    uint32_t magic;
    uint32_t programType;
    if (!ReadBlobWord(cursor, end, magic) || magic != kProgramBlobMagic || !ReadBlobWord(cursor, end, programType))
        return false;
    description.m_GpuProgramType = int32_t(programType);
    for (uint32_t i = 0; i < kProgramBlobReservedWords; ++i)
    {
        uint32_t reserved;
        if (!ReadBlobWord(cursor, end, reserved))
            return false;
    }
    if (!ReadKeywords(cursor, end, description) || !ReadCode(cursor, end, description) ||
        !ReadChannels(cursor, end, description) || !ReadConstantBuffers(cursor, end, description))
        return false;
    return ReadResources(cursor, end, description);
}
} // namespace

bool ReadBlobWord(const uint8_t*& cursor, const uint8_t* end, uint32_t& value)
{
    if (BytesLeft(cursor, end) < 4)
        return false;
    value = uint32_t(cursor[0]) | uint32_t(cursor[1]) << 8 | uint32_t(cursor[2]) << 16 | uint32_t(cursor[3]) << 24;
    cursor += 4;
    return true;
}

bool ReadBlobString(const uint8_t*& cursor, const uint8_t* end, EngineString& text)
{
    const uint8_t* start = cursor;
    uint32_t length;
    // Lengths near 2^32 must not wrap when rounded up.
    if (!ReadBlobWord(cursor, end, length) || Padded(length) > BytesLeft(cursor, end) ||
        !text.Assign(reinterpret_cast<const char*>(cursor), length))
    {
        cursor = start;
        return false;
    }
    cursor += Padded(length);
    return true;
}

uint32_t CheckProgramBlobHeader(const uint8_t* begin, const uint8_t* end)
{
    uint32_t magic;
    uint32_t programType;
    if (!ReadBlobWord(begin, end, magic) || magic != kProgramBlobMagic || !ReadBlobWord(begin, end, programType))
        return 0;
    return programType;
}

SerializedSubProgram* ReadProgramBlobDescription(const uint8_t* begin, const uint8_t* end)
{
    SerializedSubProgram* description = VELTO_NEW(SerializedSubProgram, kLabelShader)();
    if (description == nullptr)
        return nullptr;
    description->m_ShaderHardwareTier = kShaderHardwareTierAll;
    description->m_BlobIndex = 0xFFFFFFFFu;
    if (!ReadDescription(begin, end, *description))
    {
        VELTO_DELETE(description, kLabelShader);
        return nullptr;
    }
    return description;
}
