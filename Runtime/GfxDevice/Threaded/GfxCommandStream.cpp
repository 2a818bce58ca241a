#include "Runtime/GfxDevice/Threaded/GfxCommandStream.h"

#include "Runtime/Core/Logging/LogMessage.h"

#include <cstring>

bool IsUnassignedGfxCommand(uint32_t id)
{
    return (id >= 10021 && id <= 10025) || id == 10028 || id == 10029 || id == 10040 || id == 10045 || id == 10117 ||
           (id >= 10125 && id <= 10132) || (id >= 10138 && id <= 10146) || id == 10172 || id < kGfxCmd_First ||
           id > kGfxCmd_Last;
}

bool WriteGfxCommand(CrossThreadCommandStream& stream, uint32_t id)
{
    return stream.WriteValue(id);
}

bool WriteGfxWords(CrossThreadCommandStream& stream, const uint32_t* words, uint32_t count)
{
    void* block = WriteGfxBlock(stream, count * 4u);
    if (block == nullptr)
        return false;
    std::memcpy(block, words, count * 4u);
    return true;
}

bool IsGfxBulkDataStreamed(const CrossThreadCommandStream& stream, uint32_t size, bool displayList)
{
    return !displayList && size > stream.GetMaxContiguousWrite();
}

bool WriteGfxBulkData(CrossThreadCommandStream& stream, const void* data, uint32_t size, bool displayList)
{
    if (IsGfxBulkDataStreamed(stream, size, displayList))
        return stream.WriteStreamingData(data, size, kGfxStreamingAlignment, kGfxStreamingChunkSize);
    // Inline: what came before is visible while the bytes are written, and they are visible after.
    stream.PublishWrites();
    void* block = WriteGfxBlock(stream, size);
    if (block == nullptr)
        return false;
    if (size != 0)
        std::memcpy(block, data, size);
    stream.PublishWrites();
    return true;
}

bool WriteGfxStreamedData(CrossThreadCommandStream& stream, const void* data, uint32_t size)
{
    return stream.WriteStreamingData(data, size, kGfxStreamingAlignment, kGfxStreamingChunkSize);
}

bool ReadGfxStreamedData(CrossThreadCommandStream& stream, uint32_t size, void* destination)
{
    return stream.ReadStreamingData(destination, size, kGfxStreamingAlignment, kGfxStreamingChunkSize);
}

bool WriteGfxText(CrossThreadCommandStream& stream, const char* text)
{
    if (text == nullptr)
        text = "";
    uint32_t n = uint32_t(std::strlen(text)) + 1;
    if (!stream.WriteValue(n))
        return false;
    void* block = WriteGfxBlock(stream, n);
    if (block == nullptr)
        return false;
    std::memcpy(block, text, n);
    return true;
}

bool ReadGfxBulkData(CrossThreadCommandStream& stream, uint32_t size, bool displayList, void* destination,
                     const void** inPlace)
{
    if (inPlace != nullptr)
        *inPlace = nullptr;
    if (IsGfxBulkDataStreamed(stream, size, displayList))
        return stream.ReadStreamingData(destination, size, kGfxStreamingAlignment, kGfxStreamingChunkSize);
    const void* bytes = stream.GetReadPointer(GfxCommandPadded(size));
    if (bytes == nullptr)
        return false;
    if (inPlace != nullptr)
        *inPlace = bytes;
    return true;
}

const char* ReadGfxText(CrossThreadCommandStream& stream)
{
    uint32_t n = stream.ReadValue<uint32_t>();
    if (n == 0)
    {
        LogMessage("Gfx command stream: a text without its terminating zero", 0, "", 0, kLogModeError);
        return nullptr;
    }
    const char* text = static_cast<const char*>(stream.GetReadPointer(GfxCommandPadded(n)));
    if (text == nullptr || text[n - 1] != '\0')
        return nullptr;
    return text;
}
