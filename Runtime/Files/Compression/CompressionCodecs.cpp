#include "Runtime/Files/Compression/CompressionCodecs.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Text/FormatString.h"

#include <lz4.h>
#include <lzma.h>

#include <algorithm>
#include <cstring>

Compressor* CreateCompressor(CompressionType type, MemoryLabel label)
{
    if (type == CompressionType::None)
        return nullptr;
    if (type == CompressionType::LZ4)
        return VELTO_NEW_ALIGNED(LZ4Compressor, label, 16)();
    EngineString message = FormatString("Compressing this format (%d) is not supported on this platform.", int(type));
    LogMessage(message.c_str(), 0, "", 0, kLogModeError);
    return nullptr;
}

Decompressor* CreateDecompressor(CompressionType type, MemoryLabel label)
{
    switch (type)
    {
    case CompressionType::None:
        return nullptr;
    case CompressionType::LZMA:
        return VELTO_NEW_ALIGNED(LZMADecompressor, label, 16)();
    case CompressionType::LZ4:
    case CompressionType::LZ4HC:
        return VELTO_NEW_ALIGNED(LZ4Decompressor, label, 16)();
    default:
        break;
    }
    EngineString message = FormatString("Decompressing this format (%d) is not supported on this platform.", int(type));
    LogMessage(message.c_str(), 0, "", 0, kLogModeError);
    return nullptr;
}

void DestroyCompressor(Compressor* compressor, MemoryLabel label)
{
    VELTO_DELETE(compressor, label);
}

void DestroyDecompressor(Decompressor* decompressor, MemoryLabel label)
{
    VELTO_DELETE(decompressor, label);
}

uint32_t LZ4Compressor::GetMaxCompressedSize(uint32_t size)
{
    if (size > kLZ4MaxInputSize)
        return 0;
    return size + size / 255 + 16;
}

bool LZ4Compressor::Compress(const void* source, uint32_t sourceSize, void* destination, uint32_t* destinationSize)
{
    if (sourceSize > kLZ4MaxCallSize || *destinationSize > kLZ4MaxCallSize)
        return false;
    int written = LZ4_compress_default(static_cast<const char*>(source), static_cast<char*>(destination),
                                       int(sourceSize), int(*destinationSize));
    *destinationSize = uint32_t(written > 0 ? written : 0);
    return written > 0;
}

bool LZ4Decompressor::Decompress(const void* source, uint32_t* sourceSize, void* destination, uint32_t* destinationSize)
{
    if (*sourceSize > kLZ4MaxCallSize || *destinationSize > kLZ4MaxCallSize)
        return false;
    int produced = LZ4_decompress_safe(static_cast<const char*>(source), static_cast<char*>(destination),
                                       int(*sourceSize), int(*destinationSize));
    *destinationSize = uint32_t(produced > 0 ? produced : 0);
    return produced > 0;
}

namespace
{
void* LZMAAllocate(void*, size_t count, size_t size)
{
    if (size != 0 && count > SIZE_MAX / size)
        return nullptr;
    // liblzma reports a failed allocation as its own memory error.
    return MallocWithLabel(count * size, 16, kLabelFile, kAllocateOptionCallerHandlesFailure);
}

void LZMAFree(void*, void* pointer)
{
    FreeWithLabel(pointer, kLabelFile);
}

const lzma_allocator kLZMAAllocator = {&LZMAAllocate, &LZMAFree, nullptr};

constexpr uint32_t kLZMAMinimumDictionary = 4096;

// Starts a raw LZMA1 decoder from the 5 property bytes. A known decoded size both lets a stream without
// an end mark end there and bounds the dictionary: a larger one would never be read from, and a
// crafted header could otherwise ask for 4 GiB.
bool InitializeLZMADecoder(lzma_stream& stream, lzma_options_lzma& options, const uint8_t* properties, uint64_t size,
                           uint64_t dictionaryBound)
{
    uint32_t packed = properties[0];
    if (packed >= 9 * 5 * 5)
        return false;
    std::memset(&options, 0, sizeof(options));
    options.lc = packed % 9;
    packed /= 9;
    options.lp = packed % 5;
    options.pb = packed / 5;
    uint32_t dictionary = uint32_t(properties[1]) | uint32_t(properties[2]) << 8 | uint32_t(properties[3]) << 16 |
                          uint32_t(properties[4]) << 24;
    if (dictionary > dictionaryBound)
        dictionary = uint32_t(dictionaryBound);
    if (dictionary < kLZMAMinimumDictionary)
        dictionary = kLZMAMinimumDictionary;
    options.dict_size = dictionary;
    options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    lzma_set_ext_size(options, size);
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    stream.allocator = &kLZMAAllocator;
    return lzma_raw_decoder(&stream, filters) == LZMA_OK;
}

struct LZMAStreamState
{
    lzma_stream stream;
    lzma_options_lzma options;
    uint64_t size;
    uint64_t dictionaryLimit;
    // The decoder exists (its tables and dictionary are allocated) once the properties were read.
    bool propertiesRead;
    bool decoderMade;
    bool ended;
};
} // namespace

bool LZMADecompressor::Decompress(const void* source, uint32_t* sourceSize, void* destination,
                                  uint32_t* destinationSize)
{
    if (*sourceSize < kLZMAPropertiesSize)
        return false;
    lzma_stream stream = LZMA_STREAM_INIT;
    lzma_options_lzma options;
    // The capacity bounds the dictionary; the size itself is unknown, so an end mark, a full output or
    // the end of the input all finish ("finish any").
    const uint8_t* bytes = static_cast<const uint8_t*>(source);
    if (!InitializeLZMADecoder(stream, options, bytes, UINT64_MAX, *destinationSize))
    {
        lzma_end(&stream);
        return false;
    }
    stream.next_in = bytes + kLZMAPropertiesSize;
    stream.avail_in = *sourceSize - kLZMAPropertiesSize;
    stream.next_out = static_cast<uint8_t*>(destination);
    stream.avail_out = *destinationSize;
    bool ok = true;
    while (stream.avail_out > 0)
    {
        size_t inBefore = stream.avail_in;
        size_t outBefore = stream.avail_out;
        lzma_ret result = lzma_code(&stream, LZMA_RUN);
        if (result == LZMA_STREAM_END)
            break;
        if (result == LZMA_BUF_ERROR)
            break;
        if (result != LZMA_OK)
        {
            ok = false;
            break;
        }
        if (stream.avail_in == inBefore && stream.avail_out == outBefore)
            break;
    }
    if (ok)
    {
        *sourceSize = uint32_t(stream.total_in) + kLZMAPropertiesSize;
        *destinationSize = uint32_t(stream.total_out);
    }
    lzma_end(&stream);
    return ok;
}

bool LZMADecompressor::BeginStream(void** slot)
{
    LZMAStreamState* state = static_cast<LZMAStreamState*>(*slot);
    if (state == nullptr)
    {
        state = static_cast<LZMAStreamState*>(MallocWithLabel(sizeof(LZMAStreamState), 16, kLabelFile));
        if (state == nullptr)
            return false;
        std::memset(state, 0, sizeof(*state));
        state->stream = LZMA_STREAM_INIT;
        *slot = state;
    }
    // A restarted stream keeps its decoder: liblzma reuses the dictionary when the next stream starts
    // on the same lzma_stream.
    state->propertiesRead = false;
    state->ended = false;
    state->size = UINT64_MAX;
    state->dictionaryLimit = UINT64_MAX;
    return true;
}

void LZMADecompressor::EndStream(void* opaque)
{
    LZMAStreamState* state = static_cast<LZMAStreamState*>(opaque);
    if (state == nullptr)
        return;
    if (state->decoderMade)
        lzma_end(&state->stream);
    FreeWithLabel(state, kLabelFile);
}

void LZMADecompressor::SetStreamSize(void* opaque, uint64_t size)
{
    if (opaque != nullptr)
        static_cast<LZMAStreamState*>(opaque)->size = size;
}

void LZMADecompressor::SetStreamDictionaryLimit(void* opaque, uint32_t limit)
{
    if (opaque != nullptr)
        static_cast<LZMAStreamState*>(opaque)->dictionaryLimit = limit;
}

bool LZMADecompressor::DecompressStream(void* opaque, const void* source, uint32_t* sourceSize, void* destination,
                                        uint32_t* destinationSize, bool final)
{
    LZMAStreamState* state = static_cast<LZMAStreamState*>(opaque);
    if (state == nullptr)
        return false;
    const uint8_t* input = static_cast<const uint8_t*>(source);
    uint32_t available = *sourceSize;
    uint32_t consumed = 0;
    if (!state->propertiesRead)
    {
        if (available < kLZMAPropertiesSize)
            return false;
        state->decoderMade = true;
        if (!InitializeLZMADecoder(state->stream, state->options, input, state->size,
                                   std::min(state->size, state->dictionaryLimit)))
            return false;
        state->propertiesRead = true;
        consumed = kLZMAPropertiesSize;
    }
    uint32_t room = *destinationSize;
    uint32_t produced = 0;
    lzma_stream& stream = state->stream;
    while (produced < room && !state->ended)
    {
        stream.next_in = input + consumed;
        stream.avail_in = available - consumed;
        stream.next_out = static_cast<uint8_t*>(destination) + produced;
        stream.avail_out = room - produced;
        lzma_ret result = lzma_code(&stream, final ? LZMA_FINISH : LZMA_RUN);
        uint32_t stepIn = uint32_t((available - consumed) - stream.avail_in);
        uint32_t stepOut = uint32_t((room - produced) - stream.avail_out);
        consumed += stepIn;
        produced += stepOut;
        if (result == LZMA_STREAM_END)
        {
            state->ended = true;
            break;
        }
        if (result == LZMA_BUF_ERROR)
            break;
        if (result != LZMA_OK)
            return false;
        if (stream.avail_in == 0 || (stepIn == 0 && stepOut == 0))
            break;
    }
    *sourceSize = consumed;
    *destinationSize = produced;
    return true;
}
