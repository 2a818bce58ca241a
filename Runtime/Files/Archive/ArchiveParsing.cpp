// Parsing of archive headers, block tables and directories of the current and the older forms.

#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Files/Archive/ArchiveFormat.h"
#include "Runtime/Files/FileHandle.h"

namespace
{
bool ReadExactly(FileHandle& handle, void* buffer, uint64_t size)
{
    uint64_t count = 0;
    return handle.Read(size, buffer, &count) && count == size;
}

uint64_t BytesLeft(FileHandle& handle)
{
    uint64_t size = handle.Size();
    uint64_t position = handle.Tell();
    return position < size ? size - position : 0;
}

// A stored count fits when its entries, at their smallest, fit in what is left.
bool CountFits(FileHandle& handle, uint64_t count, uint32_t entrySize)
{
    return count <= BytesLeft(handle) / entrySize;
}

int ReadText(FileHandle& handle, EngineString& text)
{
    int result = ReadNulTerminatedText(handle, text);
    return result;
}

// Reads one node of the current form (offset, size, flags, path).
int ReadCurrentNode(FileHandle& handle, ArchiveNode& node)
{
    if (!ReadBigEndianU64(handle, node.offset) || !ReadBigEndianU64(handle, node.size) ||
        !ReadBigEndianU32(handle, node.flags))
        return 1;
    return ReadText(handle, node.path);
}

int ReadCurrentNodes(FileHandle& handle, ArchiveNodeList& nodes)
{
    uint32_t count = 0;
    if (!ReadBigEndianU32(handle, count))
        return 1;
    if (!CountFits(handle, count, kArchiveNodeFixedSize))
        return 1;
    nodes.resize(count);
    for (ArchiveNode& node : nodes)
    {
        int result = ReadCurrentNode(handle, node);
        if (result != 0)
            return result;
    }
    return 0;
}

bool SkipBytes(FileHandle& handle, uint32_t count)
{
    uint8_t skipped[kArchiveHashSize + 4];
    return count <= sizeof(skipped) && ReadExactly(handle, skipped, count);
}
} // namespace

bool ReadBigEndianU32(FileHandle& handle, uint32_t& value)
{
    uint8_t bytes[4];
    if (!ReadExactly(handle, bytes, 4))
        return false;
    value = LoadBigEndianU32(bytes);
    return true;
}

bool ReadBigEndianU64(FileHandle& handle, uint64_t& value)
{
    uint8_t bytes[8];
    if (!ReadExactly(handle, bytes, 8))
        return false;
    value = LoadBigEndianU64(bytes);
    return true;
}

int ReadNulTerminatedText(FileHandle& handle, EngineString& text, uint32_t maxLength)
{
    text.clear();
    text.reserve(64);
    for (;;)
    {
        char c = 0;
        uint64_t count = 0;
        if (!handle.Read(1, &c, &count) || count != 1)
            return 1;
        if (c == '\0')
            return 0;
        if (text.length() >= maxLength)
            return -1;
        text.push_back(c);
    }
}

int ArchiveHeader::ReadSignature(FileHandle& handle, ArchiveHeader& header)
{
    // A partial or overlong text matches nothing below.
    if (ReadNulTerminatedText(handle, header.signature, kMaxArchiveSignatureLength) < 0)
        return -1;
    if (header.signature == kArchiveSignatureCurrent)
        return 0;
    if (header.signature == kArchiveSignatureArchive || header.signature == kArchiveSignatureRaw)
    {
        header.flags = (header.flags & ~0x7Fu) | ArchiveFlags::BlocksInfoHasDirectory;
        return 0;
    }
    if (header.signature == kArchiveSignatureWeb)
    {
        uint64_t position = handle.Tell();
        uint32_t version = 0;
        if (ReadBigEndianU32(handle, version))
            header.formatVersion = version;
        if (header.formatVersion == 6)
            header.signature.assign(kArchiveSignatureCurrent);
        handle.Seek(int64_t(position), kSeekBegin);
        header.flags &= ~0x7Fu;
        return 0;
    }
    return -1;
}

int ArchiveHeader::ReadFields(FileHandle& handle, ArchiveHeader& header)
{
    if (!(header.signature == kArchiveSignatureCurrent))
        return -1;
    if (!ReadBigEndianU32(handle, header.formatVersion))
        return 1;
    if (header.formatVersion > kArchiveFormatVersion)
        return -1;
    int result = ReadText(handle, header.versionPattern);
    if (result == 0)
        result = ReadText(handle, header.engineVersion);
    if (result != 0)
        return result;
    if (!ReadBigEndianU64(handle, header.totalSize) || !ReadBigEndianU32(handle, header.blocksInfoCompressedSize) ||
        !ReadBigEndianU32(handle, header.blocksInfoUncompressedSize))
        return 1;
    if (header.blocksInfoUncompressedSize < header.blocksInfoCompressedSize)
        return -1;
    if (!ReadBigEndianU32(handle, header.flags))
        return 1;
    // An end-placed section needs a total that holds the header and the section, else its position
    // would wrap below zero.
    if ((header.flags & ArchiveFlags::BlocksInfoAtEnd) != 0 &&
        header.totalSize < uint64_t(header.GetHeaderSize()) + header.blocksInfoCompressedSize)
        return -1;
    return 0;
}

int ArchiveBlockTable::Read(FileHandle& handle, ArchiveBlockTable& table)
{
    uint32_t count = 0;
    if (!ReadExactly(handle, table.hash, kArchiveHashSize) || !ReadBigEndianU32(handle, count))
        return 1;
    if (!CountFits(handle, count, kArchiveBlockInfoSize))
        return 1;
    table.blocks.resize(count);
    for (ArchiveBlockInfo& block : table.blocks)
    {
        uint8_t bytes[kArchiveBlockInfoSize];
        if (!ReadExactly(handle, bytes, kArchiveBlockInfoSize))
            return 1;
        block.uncompressedSize = LoadBigEndianU32(bytes);
        block.compressedSize = LoadBigEndianU32(bytes + 4);
        block.flags = uint16_t(bytes[8] << 8 | bytes[9]);
    }
    return 0;
}

int ArchiveDirectory::Read(FileHandle& handle, const ArchiveHeader& header, ArchiveNodeList& nodes)
{
    if (header.IsWebOrRaw())
        return ReadLegacyDirectory(handle, nodes);
    if (header.signature == kArchiveSignatureArchive)
        return -1;
    return ReadCurrentNodes(handle, nodes);
}

uint32_t LegacyNodeFlagsForPath(const EngineString& path)
{
    EngineString extension = PathExtension(path);
    if (extension.empty() || extension == "assets" || extension == "sharedAssets")
        return ArchiveNodeFlags::SerializedFile;
    return 0;
}

int ReadLegacyDirectory(FileHandle& handle, ArchiveNodeList& nodes)
{
    uint32_t count = 0;
    if (!ReadBigEndianU32(handle, count))
        return 1;
    if (!CountFits(handle, count, kLegacyNodeFixedSize))
        return 1;
    nodes.resize(count);
    for (ArchiveNode& node : nodes)
    {
        int result = ReadText(handle, node.path);
        if (result != 0)
            return result;
        uint32_t offset = 0;
        uint32_t size = 0;
        if (!ReadBigEndianU32(handle, offset) || !ReadBigEndianU32(handle, size))
            return 1;
        node.offset = offset;
        node.size = size;
        node.flags = LegacyNodeFlagsForPath(node.path);
    }
    return 0;
}

int ReadLegacyHeader(FileHandle& handle, ArchiveHeader& header, ArchiveBlockTable& table)
{
    if (!header.IsWebOrRaw())
        return -1;
    if (!ReadBigEndianU32(handle, header.formatVersion))
        return 1;
    int result = ReadText(handle, header.versionPattern);
    if (result == 0)
        result = ReadText(handle, header.engineVersion);
    if (result != 0)
        return result;
    return ReadLegacyStreamInfo(handle, header, table);
}

int ReadLegacyStreamInfo(FileHandle& handle, ArchiveHeader& header, ArchiveBlockTable& table)
{
    if (header.formatVersion > 3 && !SkipBytes(handle, kArchiveHashSize + 4))
        return 1;
    uint32_t firstWord = 0;
    uint32_t dataOffset = 0;
    uint32_t secondCount = 0;
    uint32_t pairCount = 0;
    if (!ReadBigEndianU32(handle, firstWord) || !ReadBigEndianU32(handle, dataOffset) ||
        !ReadBigEndianU32(handle, secondCount) || !ReadBigEndianU32(handle, pairCount))
        return 1;
    if (secondCount > pairCount)
        return 1;
    if (!CountFits(handle, pairCount, kLegacySizePairSize))
        return 1;
    uint32_t compressedEnd = 0;
    uint32_t uncompressedEnd = 0;
    for (uint32_t i = 0; i < pairCount; ++i)
    {
        if (!ReadBigEndianU32(handle, compressedEnd) || !ReadBigEndianU32(handle, uncompressedEnd))
            return 1;
    }
    uint32_t totalSize = 0;
    if (header.formatVersion > 1 && !ReadBigEndianU32(handle, totalSize))
        return 1;
    uint32_t lastWord = 0;
    if (header.formatVersion > 2 && !ReadBigEndianU32(handle, lastWord))
        return 1;
    header.totalSize = totalSize;
    header.flags = 0;
    header.blocksInfoCompressedSize = dataOffset;
    header.blocksInfoUncompressedSize = dataOffset;
    bool web = header.signature == kArchiveSignatureWeb;
    ArchiveBlockInfo block;
    block.uncompressedSize = uncompressedEnd;
    block.compressedSize = compressedEnd;
    block.flags = uint16_t((web ? uint16_t(CompressionType::LZMA) : uint16_t(0)) | ArchiveBlockFlags::Streamed);
    table.blocks.assign(1, block);
    return 0;
}

int ReadRawOrArchiveHeader(FileHandle& handle, uint64_t archiveStart, ArchiveHeader& header, ArchiveBlockTable& table,
                           ArchiveNodeList& nodes)
{
    if (header.signature == kArchiveSignatureArchive)
    {
        uint64_t second = 0;
        if (!ReadBigEndianU64(handle, second))
            return 1;
        if (second > uint64_t(INT64_MAX) - archiveStart || !handle.Seek(int64_t(archiveStart + second), kSeekBegin))
            return 1;
        if (!ReadBigEndianU32(handle, header.formatVersion))
            return 1;
        if (header.formatVersion != 5)
            return -1;
        int result = ReadText(handle, header.versionPattern);
        if (result == 0)
            result = ReadText(handle, header.engineVersion);
        if (result != 0)
            return result;
        uint32_t ignored = 0;
        uint32_t directoryPosition = 0;
        if (!SkipBytes(handle, kArchiveHashSize) || !ReadBigEndianU32(handle, ignored) ||
            !ReadBigEndianU32(handle, ignored) || !ReadBigEndianU32(handle, directoryPosition))
            return 1;
        if (!handle.Seek(int64_t(archiveStart + second + directoryPosition), kSeekBegin))
            return 1;
        uint32_t dataStart = 0;
        if (!ReadBigEndianU32(handle, dataStart))
            return 1;
        result = ReadCurrentNodes(handle, nodes);
        if (result != 0)
            return result;
        uint32_t blockCount = 0;
        if (!ReadBigEndianU32(handle, blockCount))
            return 1;
        table.blocks.clear();
        if (blockCount > 0)
        {
            if (!CountFits(handle, uint64_t(blockCount) + 1, kOldArchiveBlockRecordSize))
                return 1;
            table.blocks.resize(blockCount);
            uint64_t previous = 0;
            for (uint32_t i = 0; i <= blockCount; ++i)
            {
                uint64_t boundary = 0;
                if (!ReadBigEndianU64(handle, boundary))
                    return 1;
                // Boundaries must rise, by at most a block's 32-bit size.
                if (i > 0 && (boundary < previous || boundary - previous > UINT32_MAX))
                    return -1;
                if (i > 0)
                    table.blocks[i - 1].uncompressedSize = uint32_t(boundary - previous);
                previous = boundary;
            }
            for (uint32_t i = 0; i <= blockCount; ++i)
            {
                uint64_t boundary = 0;
                uint32_t kind = 0;
                uint32_t streamed = 0;
                if (!ReadBigEndianU64(handle, boundary) || !ReadBigEndianU32(handle, kind) ||
                    !ReadBigEndianU32(handle, streamed))
                    return 1;
                if (i > 0 && (boundary < previous || boundary - previous > UINT32_MAX))
                    return -1;
                if (i > 0)
                    table.blocks[i - 1].compressedSize = uint32_t(boundary - previous);
                if (i < blockCount)
                    table.blocks[i].flags = uint16_t((kind & ArchiveBlockFlags::CompressionTypeMask) |
                                                     ((streamed & 1) != 0 ? ArchiveBlockFlags::Streamed : 0));
                previous = boundary;
            }
        }
        header.flags = ArchiveFlags::BlocksInfoHasDirectory;
        header.blocksInfoCompressedSize = dataStart;
        header.blocksInfoUncompressedSize = dataStart;
        return 0;
    }
    if (header.signature == kArchiveSignatureRaw)
    {
        if (!ReadBigEndianU32(handle, header.formatVersion))
            return 1;
        int result = ReadText(handle, header.versionPattern);
        if (result == 0)
            result = ReadText(handle, header.engineVersion);
        if (result == 0)
            result = ReadLegacyStreamInfo(handle, header, table);
        if (result != 0)
            return result;
        if (!handle.Seek(int64_t(archiveStart + header.GetDataOffset()), kSeekBegin))
            return 1;
        return ReadLegacyDirectory(handle, nodes);
    }
    return -1;
}

bool IsArchiveSignature(FileHandle& handle)
{
    EngineString text(kLabelTempAlloc);
    ReadNulTerminatedText(handle, text, kMaxArchiveSignatureLength);
    return text == kArchiveSignatureCurrent || text == kArchiveSignatureWeb || text == kArchiveSignatureRaw ||
           text == kArchiveSignatureArchive;
}
