#include "Runtime/Files/Archive/ArchiveFormat.h"

#include "Runtime/Core/Text/VersionTexts.h"
#include "Runtime/Files/FileHandle.h"

#include <cstring>

static_assert(sizeof(uint64_t) == 8 && sizeof(uint32_t) == 4 && sizeof(uint16_t) == 2);

ArchiveHeader::ArchiveHeader()
    : signature(kArchiveSignatureCurrent), formatVersion(kArchiveFormatVersion), versionPattern(kArchiveVersionPattern),
      engineVersion(GetVersionWithRevision())
{
}

uint32_t ArchiveHeader::GetHeaderSize() const
{
    uint32_t texts = versionPattern.length() + engineVersion.length();
    if ((flags & ArchiveFlags::WebSignature) != 0)
        return texts + 36;
    return signature.length() + texts + 27;
}

uint64_t ArchiveHeader::GetBlocksInfoOffset() const
{
    if ((flags & ArchiveFlags::BlocksInfoAtEnd) != 0)
        return totalSize == 0 ? ~uint64_t(0) : totalSize - blocksInfoCompressedSize;
    return GetHeaderSize();
}

uint64_t ArchiveHeader::GetBlocksInfoEnd() const
{
    if ((flags & ArchiveFlags::BlocksInfoAtEnd) != 0 && totalSize == 0)
        return 0;
    if (IsWebOrRaw())
        return blocksInfoUncompressedSize;
    return GetBlocksInfoOffset() + blocksInfoCompressedSize;
}

uint64_t ArchiveHeader::GetDataOffset() const
{
    // The older forms keep their data position in the section size fields.
    if (signature == kArchiveSignatureArchive || IsWebOrRaw())
        return blocksInfoUncompressedSize;
    uint64_t offset = GetHeaderSize();
    if ((flags & ArchiveFlags::BlocksInfoAtEnd) == 0)
        offset += blocksInfoCompressedSize;
    return offset;
}

bool ArchiveHeader::IsRawOrArchive() const
{
    return signature == kArchiveSignatureArchive || signature == kArchiveSignatureRaw;
}

bool ArchiveHeader::IsWebOrRaw() const
{
    return signature == kArchiveSignatureWeb || signature == kArchiveSignatureRaw;
}

namespace
{
bool WriteAll(FileHandle& handle, const void* data, uint64_t size)
{
    uint64_t written = 0;
    return handle.Write(size, data, &written) && written == size;
}

bool WriteText(FileHandle& handle, const EngineString& text)
{
    return WriteAll(handle, text.c_str(), uint64_t(text.length()) + 1);
}

bool WriteU32(FileHandle& handle, uint32_t value)
{
    uint8_t bytes[4];
    StoreBigEndianU32(bytes, value);
    return WriteAll(handle, bytes, 4);
}

bool WriteU64(FileHandle& handle, uint64_t value)
{
    uint8_t bytes[8];
    StoreBigEndianU64(bytes, value);
    return WriteAll(handle, bytes, 8);
}
} // namespace

bool ArchiveHeader::Write(FileHandle& handle) const
{
    return WriteText(handle, signature) && WriteU32(handle, formatVersion) && WriteText(handle, versionPattern) &&
           WriteText(handle, engineVersion) && WriteU64(handle, totalSize) &&
           WriteU32(handle, blocksInfoCompressedSize) && WriteU32(handle, blocksInfoUncompressedSize) &&
           WriteU32(handle, flags);
}

bool ArchiveBlockTable::Write(FileHandle& handle) const
{
    if (!WriteAll(handle, hash, kArchiveHashSize) || !WriteU32(handle, uint32_t(blocks.size())))
        return false;
    for (const ArchiveBlockInfo& block : blocks)
    {
        uint8_t bytes[kArchiveBlockInfoSize];
        StoreBigEndianU32(bytes, block.uncompressedSize);
        StoreBigEndianU32(bytes + 4, block.compressedSize);
        StoreBigEndianU16(bytes + 8, block.flags);
        if (!WriteAll(handle, bytes, kArchiveBlockInfoSize))
            return false;
    }
    return true;
}

uint32_t ArchiveDirectory::GetSerializedSize(const ArchiveNodeList& nodes)
{
    uint32_t size = 4;
    for (const ArchiveNode& node : nodes)
        size += kArchiveNodeFixedSize + node.path.length();
    return size;
}

bool ArchiveDirectory::Write(FileHandle& handle, const ArchiveNodeList& nodes)
{
    if (!WriteU32(handle, uint32_t(nodes.size())))
        return false;
    for (const ArchiveNode& node : nodes)
    {
        if (!WriteU64(handle, node.offset) || !WriteU64(handle, node.size) || !WriteU32(handle, node.flags) ||
            !WriteText(handle, node.path))
            return false;
    }
    return true;
}
