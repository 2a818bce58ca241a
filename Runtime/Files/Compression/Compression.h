#pragma once

// Block compression of archives: the kinds stored in block and header flags, the two codec interfaces
// and their factories. A codec object keeps no state of its own beyond its kind (a stream's state
// lives in the caller's slot), so one object serves any number of streams and threads at once.

#include "Runtime/Core/Memory/MemoryLabel.h"

#include <cstdint>

enum class CompressionType : uint32_t
{
    None = 0,
    LZMA = 1,
    LZ4 = 2,
    LZ4HC = 3,
};
// Kinds 0 to 4 have a slot in per-kind tables; 4 and above have no codec.
constexpr uint32_t kCompressionTypeSlotCount = 5;

class Compressor
{
public:
    virtual ~Compressor() = default;
    virtual CompressionType GetCompressionType() = 0;
    // Worst-case output size for an input of that size; 0 when no output can be promised.
    virtual uint32_t GetMaxCompressedSize(uint32_t size) = 0;
    // destinationSize: the capacity on entry, the bytes written on success.
    virtual bool Compress(const void* source, uint32_t sourceSize, void* destination, uint32_t* destinationSize) = 0;
    virtual bool BeginStream(void** state, int level) = 0;
    virtual void EndStream(void* state) = 0;
    virtual bool CompressStream(void* state, const void* source, uint32_t* sourceSize, void* destination,
                                uint32_t* destinationSize, bool final) = 0;
};

class Decompressor
{
public:
    virtual ~Decompressor() = default;
    virtual CompressionType GetCompressionType() = 0;
    // One-shot: the sizes are the input length and output capacity on entry, the bytes consumed and
    // produced on success.
    virtual bool Decompress(const void* source, uint32_t* sourceSize, void* destination, uint32_t* destinationSize) = 0;
    // Makes or resets a stream state in the caller's slot.
    virtual bool BeginStream(void** state) = 0;
    virtual void EndStream(void* state) = 0;
    // The stream's decoded length when the caller knows it (a block's uncompressed size): lets a stream
    // end at that length with or without an end mark. Call after BeginStream, before the first step.
    virtual void SetStreamSize(void* /*state*/, uint64_t /*size*/) {}
    // The largest history window the stream may allocate, whatever its properties ask; a stream that
    // refers further back then fails. Call after BeginStream, before the first step.
    virtual void SetStreamDictionaryLimit(void* /*state*/, uint32_t /*limit*/) {}
    // One step; the sizes come in as available input and output room and go out as consumed and
    // produced. final: this step may complete the stream, whose end is then checked.
    virtual bool DecompressStream(void* state, const void* source, uint32_t* sourceSize, void* destination,
                                  uint32_t* destinationSize, bool final) = 0;
};

// Null for kind 0 (silently) and for kinds without a codec (with an error naming the kind).
Compressor* CreateCompressor(CompressionType type, MemoryLabel label);
Decompressor* CreateDecompressor(CompressionType type, MemoryLabel label);
// Codecs are destroyed under the label they were made with.
void DestroyCompressor(Compressor* compressor, MemoryLabel label);
void DestroyDecompressor(Decompressor* decompressor, MemoryLabel label);
