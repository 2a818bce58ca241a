#include "Runtime/Files/Compression/CompressionCodecs.h"
#include "Tests/Support/CoreLogCapture.h"
#include "Tests/Support/TestFiles.h"
#include "Tools/ArchiveFileWriter/ArchiveFileWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The input of the payloads in Tests/Data (make-codec-payloads.sh writes the same text).
ByteVector CodecPayloadText()
{
    std::string text;
    char line[64];
    for (int i = 0; text.size() < 100000; ++i)
    {
        std::snprintf(line, sizeof(line), "line %06d of the codec payload text\n", i);
        text += line;
    }
    text.resize(100000);
    return ByteVector(text.begin(), text.end());
}

ByteVector ReadData(const char* name)
{
    std::string bytes = ReadFileBytes(SourceTreePath(std::string("Runtime/Files/Tests/Data/") + name));
    return ByteVector(bytes.begin(), bytes.end());
}

struct DecompressorDeleter
{
    void operator()(Decompressor* d) const { DestroyDecompressor(d, kLabelFile); }
};
using DecompressorPtr = std::unique_ptr<Decompressor, DecompressorDeleter>;

DecompressorPtr MakeDecompressor(CompressionType type)
{
    return DecompressorPtr(CreateDecompressor(type, kLabelFile));
}

// An archive LZMA payload (properties, then the stream) from a .lzma file (properties, 8-byte size, stream).
ByteVector PayloadFromLzmaFile(const ByteVector& file)
{
    ByteVector payload(file.begin(), file.begin() + 5);
    payload.insert(payload.end(), file.begin() + 13, file.end());
    return payload;
}

ByteVector DecodeWhole(Decompressor& decompressor, const ByteVector& payload, uint32_t capacity)
{
    ByteVector out(capacity);
    uint32_t in = uint32_t(payload.size());
    uint32_t produced = capacity;
    if (!decompressor.Decompress(payload.data(), &in, out.data(), &produced))
        return {};
    out.resize(produced);
    return out;
}

// Decodes as a stream in output steps of the given size, all input offered at each step.
ByteVector DecodeStreamed(Decompressor& decompressor, const ByteVector& payload, uint32_t size, uint32_t step,
                          bool knownSize)
{
    void* state = nullptr;
    EXPECT_TRUE(decompressor.BeginStream(&state));
    if (knownSize)
        decompressor.SetStreamSize(state, size);
    ByteVector out(size);
    uint32_t consumed = 0;
    uint32_t produced = 0;
    while (produced < size)
    {
        uint32_t in = uint32_t(payload.size()) - consumed;
        uint32_t room = std::min(step, size - produced);
        bool final = produced + room == size;
        if (!decompressor.DecompressStream(state, payload.data() + consumed, &in, out.data() + produced, &room, final))
            break;
        if (in == 0 && room == 0)
            break;
        consumed += in;
        produced += room;
    }
    decompressor.EndStream(state);
    out.resize(produced);
    return out;
}
} // namespace

TEST(CompressionTest, FactoriesMakeTheKindsTheyHaveAndNameTheOthers)
{
    struct Case
    {
        uint32_t kind;
        bool compressor;
        bool decompressor;
    };
    const Case cases[] = {{0, false, false}, {1, false, true},  {2, true, true},
                          {3, false, true},  {4, false, false}, {9, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        CoreLogCapture log;
        Compressor* compressor = CreateCompressor(CompressionType(c.kind), kLabelFile);
        EXPECT_EQ(compressor != nullptr, c.compressor);
        DestroyCompressor(compressor, kLabelFile);
        std::string compressing =
            "Compressing this format (" + std::to_string(c.kind) + ") is not supported on this platform.";
        EXPECT_EQ(log.Count(compressing), (c.kind == 0 || c.compressor) ? 0u : 1u);

        Decompressor* decompressor = CreateDecompressor(CompressionType(c.kind), kLabelFile);
        EXPECT_EQ(decompressor != nullptr, c.decompressor);
        if (decompressor != nullptr)
            EXPECT_EQ(decompressor->GetCompressionType(), c.kind == 1 ? CompressionType::LZMA : CompressionType::LZ4);
        DestroyDecompressor(decompressor, kLabelFile);
        std::string decompressing =
            "Decompressing this format (" + std::to_string(c.kind) + ") is not supported on this platform.";
        EXPECT_EQ(log.Count(decompressing), (c.kind == 0 || c.decompressor) ? 0u : 1u);
        if (c.kind == 0)
            EXPECT_TRUE(log.Lines().empty());
    }
}

TEST(CompressionTest, LZ4BoundsAndRoundTrip)
{
    LZ4Compressor compressor;
    EXPECT_EQ(compressor.GetMaxCompressedSize(0), 16u);
    EXPECT_EQ(compressor.GetMaxCompressedSize(0x7E000000u), 0x7E000000u + 0x7E000000u / 255 + 16);
    EXPECT_EQ(compressor.GetMaxCompressedSize(0x7E000001u), 0u);
    void* state = nullptr;
    EXPECT_FALSE(compressor.BeginStream(&state, 1));

    ByteVector text = CodecPayloadText();
    ByteVector packed(compressor.GetMaxCompressedSize(uint32_t(text.size())));
    uint32_t packedSize = uint32_t(packed.size());
    ASSERT_TRUE(compressor.Compress(text.data(), uint32_t(text.size()), packed.data(), &packedSize));
    packed.resize(packedSize);

    // One byte short of the result does not fit.
    ByteVector tooSmall(packedSize - 1);
    uint32_t tooSmallSize = packedSize - 1;
    EXPECT_FALSE(compressor.Compress(text.data(), uint32_t(text.size()), tooSmall.data(), &tooSmallSize));

    LZ4Decompressor decompressor;
    EXPECT_EQ(DecodeWhole(decompressor, packed, uint32_t(text.size())), text);
    EXPECT_FALSE(decompressor.BeginStream(&state));
    // Sizes that do not fit LZ4's int arguments are refused before the call.
    uint32_t in = packedSize;
    uint32_t out = 0x7FFFFFFFu;
    EXPECT_FALSE(decompressor.Decompress(packed.data(), &in, text.data(), &out));
}

TEST(CompressionTest, PayloadsOfTheNativeToolsDecode)
{
    ByteVector text = CodecPayloadText();
    struct Case
    {
        const char* file;
        CompressionType kind;
    };
    const Case cases[] = {{"codec-input.lz4-legacy", CompressionType::LZ4},
                          {"codec-input.lz4hc-legacy", CompressionType::LZ4HC},
                          {"codec-input.xz-lzma", CompressionType::LZMA},
                          {"codec-input.lzma-alone", CompressionType::LZMA}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        ByteVector file = ReadData(c.file);
        ASSERT_GT(file.size(), 13u);
        ByteVector payload;
        if (c.kind == CompressionType::LZMA)
            payload = PayloadFromLzmaFile(file);
        else
            // The legacy frame: a 4-byte magic, then one block behind its 4-byte little-endian size.
            payload.assign(file.begin() + 8, file.end());
        DecompressorPtr decompressor = MakeDecompressor(c.kind);
        EXPECT_EQ(DecodeWhole(*decompressor, payload, uint32_t(text.size())), text);
        if (c.kind == CompressionType::LZMA)
        {
            EXPECT_EQ(DecodeStreamed(*decompressor, payload, uint32_t(text.size()), 65536, true), text);
            EXPECT_EQ(DecodeStreamed(*decompressor, payload, uint32_t(text.size()), 1000, true), text);
        }
    }
}

TEST(CompressionTest, LZMAStreamInWindowsEqualsOneCall)
{
    // 300 KiB, more than four windows, with and without the end mark.
    ByteVector data;
    for (uint32_t i = 0; data.size() < 300 * 1024; ++i)
        data.push_back(uint8_t((i * 2654435761u) >> 24 & (i % 7 == 0 ? 0xFF : 0x0F)));
    for (bool endMark : {true, false})
    {
        SCOPED_TRACE(endMark);
        ByteVector payload = CompressPayload(CompressionType::LZMA, data, endMark);
        DecompressorPtr decompressor = MakeDecompressor(CompressionType::LZMA);
        ByteVector whole = DecodeWhole(*decompressor, payload, uint32_t(data.size()));
        EXPECT_EQ(whole, data);
        EXPECT_EQ(DecodeStreamed(*decompressor, payload, uint32_t(data.size()), 65536, true), whole);
        if (endMark)
            EXPECT_EQ(DecodeStreamed(*decompressor, payload, uint32_t(data.size()), 65536, false), whole);
    }
}

TEST(CompressionTest, LZMARefusesShortOrBrokenInput)
{
    DecompressorPtr decompressor = MakeDecompressor(CompressionType::LZMA);
    uint8_t four[4] = {0x5D, 0, 0, 1};
    uint8_t out[64];

    void* state = nullptr;
    ASSERT_TRUE(decompressor->BeginStream(&state));
    uint32_t in = 4;
    uint32_t produced = sizeof(out);
    EXPECT_FALSE(decompressor->DecompressStream(state, four, &in, out, &produced, false));
    EXPECT_EQ(in, 4u);
    // The state is still new: a whole payload decodes through it.
    ByteVector data(5000, 'x');
    ByteVector payload = CompressPayload(CompressionType::LZMA, data);
    ByteVector decoded(data.size());
    in = uint32_t(payload.size());
    produced = uint32_t(decoded.size());
    EXPECT_TRUE(decompressor->DecompressStream(state, payload.data(), &in, decoded.data(), &produced, true));
    EXPECT_EQ(decoded, data);
    decompressor->EndStream(state);
    decompressor->EndStream(nullptr);
    EXPECT_FALSE(decompressor->DecompressStream(nullptr, payload.data(), &in, decoded.data(), &produced, true));

    in = 4;
    produced = sizeof(out);
    EXPECT_FALSE(decompressor->Decompress(four, &in, out, &produced));
    // Properties beyond the valid range, and a corrupt stream.
    uint8_t badProperties[16] = {225, 0, 0, 1, 0};
    in = sizeof(badProperties);
    produced = sizeof(out);
    EXPECT_FALSE(decompressor->Decompress(badProperties, &in, out, &produced));
    ByteVector corrupt = payload;
    for (size_t i = 6; i < corrupt.size(); ++i)
        corrupt[i] ^= 0xA5;
    ByteVector sink(data.size());
    in = uint32_t(corrupt.size());
    produced = uint32_t(sink.size());
    bool ok = decompressor->Decompress(corrupt.data(), &in, sink.data(), &produced);
    EXPECT_TRUE(!ok || produced != data.size() || sink != data);
}
