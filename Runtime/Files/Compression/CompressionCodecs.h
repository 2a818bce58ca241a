#pragma once

// The codecs behind the factories: LZ4 blocks both ways and LZMA decoding in one call or as a stream.
// Only the factories and the codec tests name these classes.

#include "Runtime/Files/Compression/Compression.h"

// Bound of LZ4's block format: inputs above it cannot be compressed.
constexpr uint32_t kLZ4MaxInputSize = 0x7E000000u;
// LZ4's calls take int sizes; larger sizes are refused before they are narrowed.
constexpr uint32_t kLZ4MaxCallSize = 0x7FFFFFFEu;
// Properties in front of every LZMA payload: the lc/lp/pb byte and the little-endian dictionary size.
constexpr uint32_t kLZMAPropertiesSize = 5;

class LZ4Compressor final : public Compressor
{
public:
    CompressionType GetCompressionType() override { return CompressionType::LZ4; }
    uint32_t GetMaxCompressedSize(uint32_t size) override;
    bool Compress(const void* source, uint32_t sourceSize, void* destination, uint32_t* destinationSize) override;
    bool BeginStream(void**, int) override { return false; }
    void EndStream(void*) override {}
    bool CompressStream(void*, const void*, uint32_t*, void*, uint32_t*, bool) override { return false; }
};

class LZ4Decompressor final : public Decompressor
{
public:
    CompressionType GetCompressionType() override { return CompressionType::LZ4; }
    bool Decompress(const void* source, uint32_t* sourceSize, void* destination, uint32_t* destinationSize) override;
    bool BeginStream(void**) override { return false; }
    void EndStream(void*) override {}
    bool DecompressStream(void*, const void*, uint32_t*, void*, uint32_t*, bool) override { return false; }
};

class LZMADecompressor final : public Decompressor
{
public:
    CompressionType GetCompressionType() override { return CompressionType::LZMA; }
    bool Decompress(const void* source, uint32_t* sourceSize, void* destination, uint32_t* destinationSize) override;
    bool BeginStream(void** state) override;
    void EndStream(void* state) override;
    void SetStreamSize(void* state, uint64_t size) override;
    void SetStreamDictionaryLimit(void* state, uint32_t limit) override;
    bool DecompressStream(void* state, const void* source, uint32_t* sourceSize, void* destination,
                          uint32_t* destinationSize, bool final) override;
};
