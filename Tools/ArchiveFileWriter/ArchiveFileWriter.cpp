#include "Tools/ArchiveFileWriter/ArchiveFileWriter.h"

#include <lz4.h>
#include <lz4hc.h>
#include <lzma.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
void PutU16(ByteVector& out, uint16_t value)
{
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void PutU32(ByteVector& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

void PutU64(ByteVector& out, uint64_t value)
{
    PutU32(out, uint32_t(value >> 32));
    PutU32(out, uint32_t(value));
}

void PutText(ByteVector& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

void Append(ByteVector& out, const ByteVector& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "ArchiveFileWriter: %s\n", what);
    std::abort();
}

// Raw LZMA1, with or without the end mark.
ByteVector EncodeLzmaRaw(const ByteVector& data, bool endMark, uint8_t properties[5])
{
    lzma_options_lzma options;
    // A fast preset and a 256 KiB dictionary keep the encoder near 3 MiB, which matters under the
    // address sanitizer in a 32-bit address space.
    if (lzma_lzma_preset(&options, 1))
        Fail("no LZMA preset");
    options.dict_size = 1u << 18;
    options.ext_flags = endMark ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK)
        Fail("cannot start the LZMA encoder");
    ByteVector out(data.size() + data.size() / 2 + 1024);
    stream.next_in = data.data();
    stream.avail_in = data.size();
    stream.next_out = out.data();
    stream.avail_out = out.size();
    lzma_ret result;
    do
        result = lzma_code(&stream, LZMA_FINISH);
    while (result == LZMA_OK);
    if (result != LZMA_STREAM_END)
        Fail("LZMA encoding failed");
    out.resize(stream.total_out);
    lzma_end(&stream);
    properties[0] = uint8_t((options.pb * 5 + options.lp) * 9 + options.lc);
    for (int i = 0; i < 4; ++i)
        properties[1 + i] = uint8_t(options.dict_size >> (8 * i));
    return out;
}

ByteVector StoredPayload(const ArchiveWriterBlock& block)
{
    if (block.payloadOverride)
        return *block.payloadOverride;
    if (block.storeAsIs)
        return block.data;
    return CompressPayload(block.kind, block.data, block.lzmaEndMark);
}

uint16_t BlockFlags(const ArchiveWriterBlock& block)
{
    return uint16_t((uint16_t(block.kind) & 0x3F) | (block.streamed ? 0x40 : 0));
}
} // namespace

ByteVector CompressPayload(CompressionType kind, const ByteVector& data, bool lzmaEndMark)
{
    switch (kind)
    {
    case CompressionType::None:
        return data;
    case CompressionType::LZMA:
    {
        uint8_t properties[5];
        ByteVector stream = EncodeLzmaRaw(data, lzmaEndMark, properties);
        ByteVector out(properties, properties + 5);
        Append(out, stream);
        return out;
    }
    case CompressionType::LZ4:
    case CompressionType::LZ4HC:
    {
        ByteVector out(size_t(LZ4_compressBound(int(data.size()))));
        const char* source = reinterpret_cast<const char*>(data.data());
        char* destination = reinterpret_cast<char*>(out.data());
        int written = kind == CompressionType::LZ4
                          ? LZ4_compress_default(source, destination, int(data.size()), int(out.size()))
                          : LZ4_compress_HC(source, destination, int(data.size()), int(out.size()), 9);
        if (written <= 0 && !data.empty())
            Fail("LZ4 compression failed");
        out.resize(size_t(written > 0 ? written : 0));
        return out;
    }
    }
    Fail("no compressor for the kind");
}

ByteVector CompressLzmaAlone(const ByteVector& data, bool endMark)
{
    uint8_t properties[5];
    ByteVector stream = EncodeLzmaRaw(data, endMark, properties);
    ByteVector out(properties, properties + 5);
    uint64_t size = endMark ? ~uint64_t(0) : uint64_t(data.size());
    for (int i = 0; i < 8; ++i)
        out.push_back(uint8_t(size >> (8 * i)));
    Append(out, stream);
    return out;
}

std::vector<ArchiveWriterNode> LayOutNodes(const std::vector<std::pair<std::string, uint64_t>>& files)
{
    std::vector<ArchiveWriterNode> nodes;
    uint64_t offset = 0;
    for (const auto& [path, size] : files)
    {
        nodes.push_back({offset, size, 0, path});
        offset += size;
    }
    return nodes;
}

ByteVector WriteArchiveHeader(const ArchiveFileSpec& spec, uint64_t totalSize, uint32_t compressedSection,
                              uint32_t uncompressedSection)
{
    ByteVector out;
    PutText(out, spec.signature);
    PutU32(out, spec.formatVersion);
    PutText(out, spec.versionPattern);
    PutText(out, spec.engineVersion);
    PutU64(out, totalSize);
    PutU32(out, spec.blocksInfoCompressedOverride.value_or(compressedSection));
    PutU32(out, spec.blocksInfoUncompressedOverride.value_or(uncompressedSection));
    uint32_t flags = (uint32_t(spec.blocksInfoKind) & 0x3F) | (spec.withDirectory ? 0x40 : 0) |
                     (spec.blocksInfoAtEnd ? 0x80 : 0) | spec.extraFlags;
    PutU32(out, flags);
    return out;
}

ByteVector WriteArchiveFile(const ArchiveFileSpec& spec)
{
    std::vector<ByteVector> payloads;
    ByteVector section(16, 0);
    PutU32(section, spec.blockCountOverride.value_or(uint32_t(spec.blocks.size())));
    for (const ArchiveWriterBlock& block : spec.blocks)
    {
        payloads.push_back(StoredPayload(block));
        PutU32(section, block.uncompressedSizeOverride.value_or(uint32_t(block.data.size())));
        PutU32(section, uint32_t(payloads.back().size()));
        PutU16(section, BlockFlags(block));
    }
    if (spec.withDirectory)
    {
        PutU32(section, spec.nodeCountOverride.value_or(uint32_t(spec.nodes.size())));
        for (const ArchiveWriterNode& node : spec.nodes)
        {
            PutU64(section, node.offset);
            PutU64(section, node.size);
            PutU32(section, node.flags);
            PutText(section, node.path);
        }
    }
    uint32_t uncompressedSection = uint32_t(section.size());
    ByteVector storedSection = CompressPayload(spec.blocksInfoKind, section);
    ByteVector data;
    for (const ByteVector& payload : payloads)
        Append(data, payload);
    uint64_t headerSize = WriteArchiveHeader(spec, 0, 0, 0).size();
    // The web-signature rule counts 36 bytes beside the texts, one more than its fields take: the
    // reader looks for the section there, so the byte between is padding.
    uint64_t ruleSize =
        (spec.extraFlags & 0x100) != 0 ? spec.versionPattern.size() + spec.engineVersion.size() + 36 : headerSize;
    uint64_t padding = ruleSize > headerSize ? ruleSize - headerSize : 0;
    uint64_t total = headerSize + padding + storedSection.size() + data.size();
    ByteVector out = WriteArchiveHeader(spec, spec.totalSizeOverride.value_or(total), uint32_t(storedSection.size()),
                                        uncompressedSection);
    out.insert(out.end(), size_t(padding), 0);
    if (spec.blocksInfoAtEnd)
    {
        Append(out, data);
        Append(out, storedSection);
    }
    else
    {
        Append(out, storedSection);
        Append(out, data);
    }
    return out;
}

ByteVector LegacyStreamData(const LegacyStreamSpec& spec)
{
    uint64_t directorySize = 4;
    for (const LegacyFile& file : spec.files)
        directorySize += file.path.size() + 9;
    ByteVector out;
    PutU32(out, spec.nodeCountOverride.value_or(uint32_t(spec.files.size())));
    uint64_t offset = directorySize;
    for (const LegacyFile& file : spec.files)
    {
        PutText(out, file.path);
        PutU32(out, uint32_t(offset + spec.nodeOffsetShift));
        PutU32(out, uint32_t(file.data.size()));
        offset += file.data.size();
    }
    for (const LegacyFile& file : spec.files)
        Append(out, file.data);
    return out;
}

ByteVector WriteLegacyStream(const LegacyStreamSpec& spec)
{
    ByteVector data = LegacyStreamData(spec);
    ByteVector stored = spec.web ? CompressLzmaAlone(data, true) : data;
    // The header's length does not depend on its values: lay it out once to learn the data offset.
    auto header = [&](uint32_t dataOffset, uint32_t total)
    {
        ByteVector out;
        PutText(out, spec.web ? "VeltoWeb" : "VeltoRaw");
        PutU32(out, spec.formatVersion);
        PutText(out, spec.versionPattern);
        PutText(out, spec.engineVersion);
        if (spec.formatVersion > 3)
        {
            out.insert(out.end(), 16, 0);
            PutU32(out, 0);
        }
        PutU32(out, 0);
        PutU32(out, dataOffset);
        PutU32(out, spec.secondCountOverride.value_or(spec.pairCount));
        PutU32(out, spec.pairCountOverride.value_or(spec.pairCount));
        for (uint32_t i = 0; i < spec.pairCount; ++i)
        {
            // Running ends; the last pair is the whole stream.
            uint32_t part = i + 1 == spec.pairCount ? 1 : 0;
            PutU32(out, part ? uint32_t(stored.size()) : uint32_t(stored.size() / 2));
            PutU32(out, part ? uint32_t(data.size()) : uint32_t(data.size() / 2));
        }
        if (spec.formatVersion > 1)
            PutU32(out, total);
        if (spec.formatVersion > 2)
            PutU32(out, 0);
        return out;
    };
    uint32_t headerSize = uint32_t(header(0, 0).size());
    ByteVector out = header(headerSize, uint32_t(headerSize + stored.size()));
    Append(out, stored);
    return out;
}

ByteVector WriteOldArchive(const OldArchiveSpec& spec)
{
    std::vector<ByteVector> payloads;
    for (const ArchiveWriterBlock& block : spec.blocks)
        payloads.push_back(StoredPayload(block));

    ByteVector second;
    PutU32(second, spec.formatVersion);
    PutText(second, spec.versionPattern);
    PutText(second, spec.engineVersion);
    second.insert(second.end(), 16, 0);
    PutU32(second, 0);
    PutU32(second, 0);
    uint32_t directoryPosition = uint32_t(second.size() + 4);
    PutU32(second, directoryPosition);

    ByteVector directory;
    PutU32(directory, spec.nodeCountOverride.value_or(uint32_t(spec.nodes.size())));
    for (const ArchiveWriterNode& node : spec.nodes)
    {
        PutU64(directory, node.offset);
        PutU64(directory, node.size);
        PutU32(directory, node.flags);
        PutText(directory, node.path);
    }
    uint32_t count = uint32_t(spec.blocks.size());
    PutU32(directory, spec.blockCountOverride.value_or(count));
    if (count > 0)
    {
        std::vector<uint64_t> bounds{0};
        for (const ArchiveWriterBlock& block : spec.blocks)
            bounds.push_back(bounds.back() + block.data.size());
        if (spec.fallingBoundaries && bounds.size() > 2)
            std::swap(bounds[1], bounds[2]);
        for (uint64_t bound : bounds)
            PutU64(directory, bound);
        uint64_t compressed = 0;
        for (uint32_t i = 0; i <= count; ++i)
        {
            PutU64(directory, compressed);
            PutU32(directory, i < count ? uint32_t(spec.blocks[i].kind) : 0);
            PutU32(directory, i < count && spec.blocks[i].streamed ? 1 : 0);
            if (i < count)
                compressed += payloads[i].size();
        }
    }
    const uint64_t position = std::strlen("VeltoArchive") + 1 + 8;
    uint32_t dataStart = uint32_t(position + second.size() + 4 + directory.size());

    ByteVector out;
    PutText(out, "VeltoArchive");
    PutU64(out, position);
    Append(out, second);
    PutU32(out, dataStart);
    Append(out, directory);
    for (const ByteVector& payload : payloads)
        Append(out, payload);
    return out;
}
