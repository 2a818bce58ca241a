#include "Runtime/Files/Archive/ArchiveReader.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Files/DataStoreStream.h"
#include "Runtime/Files/DataStreamFileOperations.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{
void LogArchiveError(const char* format, const char* path)
{
    EngineString message = FormatString(format, path);
    LogMessage(message.c_str(), 0, "", 0, kLogModeError);
}

// Temporary bytes: on the stack below 2,000 bytes, else from the heap under TempAlloc.
class TemporaryBuffer
{
public:
    explicit TemporaryBuffer(uint32_t size)
    {
        if (size < sizeof(m_Local))
            m_Data = m_Local;
        else
        {
            m_Heap =
                static_cast<uint8_t*>(MallocWithLabel(size, 16, kLabelTempAlloc, kAllocateOptionCallerHandlesFailure));
            m_Data = m_Heap;
        }
    }
    ~TemporaryBuffer() { FreeWithLabel(m_Heap, kLabelTempAlloc); }
    TemporaryBuffer(const TemporaryBuffer&) = delete;
    TemporaryBuffer& operator=(const TemporaryBuffer&) = delete;
    uint8_t* Data() { return m_Data; }

private:
    uint8_t m_Local[2000];
    uint8_t* m_Heap = nullptr;
    uint8_t* m_Data = nullptr;
};
} // namespace

ArchiveReader::ArchiveReader(MemoryLabel label) : AtomicRefCounted(label) {}

ArchiveReader::~ArchiveReader()
{
    DestroyDirectoryCollector();
    FreeAllCacheEntries();
    for (Decompressor*& decompressor : m_Decompressors)
    {
        DestroyDecompressor(decompressor, kLabelFile);
        decompressor = nullptr;
    }
    if (m_OpenCount > 0)
        m_ArchiveFile.Close();
}

int ArchiveReader::Open(const char* path, uint64_t archiveStart)
{
    FileEntry entry(path);
    return Open(entry, archiveStart);
}

int ArchiveReader::Open(const FileEntry& entry, uint64_t archiveStart)
{
    m_ArchiveEntry = entry;
    if (!OpenFile())
        return -1;
    int result = ReadHeaderAndDirectory(archiveStart);
    if (result == 0)
    {
        uint32_t count = uint32_t(m_BlockTable.blocks.size());
        if (!m_BlockStarts.resize(count + 1) || !m_BlockOffsets.resize(count + 1))
            result = 1;
        else
        {
            m_BlockStarts[0] = 0;
            m_BlockOffsets[0] = 0;
            for (uint32_t i = 0; i < count; ++i)
            {
                m_BlockStarts[i + 1] = m_BlockStarts[i] + m_BlockTable.blocks[i].uncompressedSize;
                m_BlockOffsets[i + 1] = m_BlockOffsets[i] + m_BlockTable.blocks[i].compressedSize;
            }
            // A node that ends past the data would send every read of it out of range.
            if (m_DirectoryLoaded && !DirectoryFitsData(m_Directory))
                result = -1;
        }
    }
    if (result != 0)
    {
        if (result == -1)
            LogArchiveError("Unable to read header from archive file: %s", m_ArchiveEntry.GetPath());
        CloseFile();
        return result;
    }

    // The converter sizes its buffers from the largest whole block and the best ratio of any block.
    uint32_t largest = kArchiveStreamWindowSize;
    float ratio = FLT_MAX;
    for (const ArchiveBlockInfo& block : m_BlockTable.blocks)
    {
        if (!block.IsStreamed())
            largest = std::max(largest, block.compressedSize);
        float blockRatio = float(block.compressedSize) / float(block.uncompressedSize);
        if (blockRatio < ratio)
            ratio = blockRatio;
    }
    float estimate = float(largest) / ratio;
    // Past the block cap (or infinite, from an empty block) the estimate is the cap itself.
    m_BlockBufferEstimate = (std::isfinite(estimate) && estimate < float(m_Limits.maxBlockSize))
                                ? uint32_t(estimate)
                                : m_Limits.maxBlockSize;
    return 0;
}

bool ArchiveReader::OpenFile()
{
    MutexLock lock(m_FileMutex);
    if (m_OpenCount == 0)
    {
        if (!m_ArchiveFile.Open(m_ArchiveEntry, kFileOpenRead))
        {
            LogArchiveError("Unable to open archive file: %s", m_ArchiveEntry.GetPath());
            return false;
        }
        m_FileSize = m_ArchiveFile.Size();
    }
    ++m_OpenCount;
    return true;
}

void ArchiveReader::CloseFile()
{
    bool closed = false;
    {
        MutexLock lock(m_FileMutex);
        if (m_OpenCount == 0)
            return;
        if (--m_OpenCount == 0)
        {
            m_ArchiveFile.Close();
            closed = true;
        }
    }
    // The file mutex is let go first: the two are never held together.
    if (closed)
        FreeAllCacheEntries();
}

int ArchiveReader::GetOpenCount()
{
    MutexLock lock(m_FileMutex);
    return m_OpenCount;
}

int ArchiveReader::ReadHeaderAndDirectory(uint64_t archiveStart)
{
    if (archiveStart > uint64_t(INT64_MAX) || !m_ArchiveFile.Seek(int64_t(archiveStart), kSeekBegin))
        return 1;
    if (ArchiveHeader::ReadSignature(m_ArchiveFile, m_Header) != 0)
        return -1;
    int result;
    if (m_Header.IsRawOrArchive())
    {
        result = ReadRawOrArchiveHeader(m_ArchiveFile, archiveStart, m_Header, m_BlockTable, m_Directory);
        m_DirectoryLoaded = result == 0;
        if (result != 0)
            return result;
    }
    else if (m_Header.signature == kArchiveSignatureWeb)
    {
        result = ReadLegacyHeader(m_ArchiveFile, m_Header, m_BlockTable);
        m_DirectoryLoaded = false;
        if (result != 0)
            return result;
    }
    else
    {
        result = ArchiveHeader::ReadFields(m_ArchiveFile, m_Header);
        if (result != 0)
            return result;
        result = ReadBlocksInfoSection(archiveStart);
        if (result != 0)
            return result;
    }
    uint64_t dataOffset = m_Header.GetDataOffset();
    if (dataOffset > uint64_t(INT64_MAX) - archiveStart)
        return 1;
    m_DataStart = archiveStart + dataOffset;
    if (!m_ArchiveFile.Seek(int64_t(m_DataStart), kSeekBegin))
        return 1;
    // An older web stream begins like a .lzma file: the 8-byte size after the properties is skipped.
    if (m_Header.signature == kArchiveSignatureWeb && !m_BlockTable.blocks.empty() &&
        m_BlockTable.blocks[0].compressedSize > 8)
    {
        m_WebHeaderSkip = true;
        m_BlockTable.blocks[0].compressedSize -= 8;
    }
    return 0;
}

int ArchiveReader::ReadBlocksInfoSection(uint64_t archiveStart)
{
    uint64_t offset = m_Header.GetBlocksInfoOffset();
    if (offset > uint64_t(INT64_MAX) - archiveStart || !m_ArchiveFile.Seek(int64_t(archiveStart + offset), kSeekBegin))
        return 1;
    CompressionType kind = m_Header.GetBlocksInfoKind();
    if (kind == CompressionType::None)
    {
        int result = ArchiveBlockTable::Read(m_ArchiveFile, m_BlockTable);
        if (result != 0)
            return result;
        if ((m_Header.flags & ArchiveFlags::BlocksInfoHasDirectory) == 0)
        {
            m_DirectoryLoaded = true;
            return 0;
        }
        result = ArchiveDirectory::Read(m_ArchiveFile, m_Header, m_Directory);
        m_DirectoryLoaded = result == 0;
        return result;
    }

    uint32_t compressed = m_Header.blocksInfoCompressedSize;
    uint32_t uncompressed = m_Header.blocksInfoUncompressedSize;
    // Crafted sizes are refused before anything is allocated for them.
    if (uncompressed > m_Limits.maxBlocksInfoSize)
        return -1;
    if ((kind == CompressionType::LZ4 || kind == CompressionType::LZ4HC) &&
        uint64_t(uncompressed) > uint64_t(compressed) * 255 + 16)
        return -1;
    Decompressor* decompressor = CreateDecompressor(kind, kLabelTempAlloc);
    if (decompressor == nullptr)
        return -1;
    int result = 1;
    uint64_t position = m_ArchiveFile.Tell();
    if (position <= m_FileSize && compressed <= m_FileSize - position)
    {
        TemporaryBuffer stored(compressed);
        TemporaryBuffer decoded(uncompressed);
        uint64_t got = 0;
        if (stored.Data() != nullptr && decoded.Data() != nullptr &&
            m_ArchiveFile.Read(compressed, stored.Data(), &got) && got == compressed)
        {
            uint32_t in = compressed;
            uint32_t out = uncompressed;
            if (decompressor->Decompress(stored.Data(), &in, decoded.Data(), &out) && out == uncompressed)
            {
                StreamFileEntry memory =
                    CreateMemoryFileEntry(kLabelTempAlloc, kFileOpenRead, decoded.Data(), uncompressed, false);
                FileHandle handle;
                if (memory.IsValid() && handle.Open(memory.Entry(), kFileOpenRead))
                    result = ReadBlockTableAndDirectory(handle);
                handle.Close();
            }
        }
    }
    DestroyDecompressor(decompressor, kLabelTempAlloc);
    return result;
}

int ArchiveReader::ReadBlockTableAndDirectory(FileHandle& handle)
{
    int result = ArchiveBlockTable::Read(handle, m_BlockTable);
    if (result != 0)
        return result;
    if ((m_Header.flags & ArchiveFlags::BlocksInfoHasDirectory) == 0)
    {
        m_DirectoryLoaded = true;
        return 0;
    }
    result = ArchiveDirectory::Read(handle, m_Header, m_Directory);
    m_DirectoryLoaded = result == 0;
    return result;
}

bool ArchiveReader::DirectoryFitsData(const ArchiveNodeList& nodes) const
{
    uint64_t total = GetTotalUncompressedSize();
    for (const ArchiveNode& node : nodes)
    {
        if (node.offset > total || node.size > total - node.offset)
            return false;
    }
    return true;
}

bool ArchiveReader::ReadFromFile(uint64_t position, uint64_t size, void* destination, uint64_t* bytesRead)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t total = 0;
    if (m_WebHeaderSkip)
    {
        if (position < 5 && size > 0)
        {
            uint64_t first = std::min<uint64_t>(5 - position, size);
            uint64_t got = 0;
            MutexLock lock(m_FileMutex);
            if (!m_ArchiveFile.ReadAt(m_DataStart + position, first, out, &got))
                return false;
            position += got;
            out += got;
            total += got;
            size -= got;
        }
        position += 8;
    }
    if (size > 0)
    {
        uint64_t got = 0;
        MutexLock lock(m_FileMutex);
        if (!m_ArchiveFile.ReadAt(m_DataStart + position, size, out, &got))
            return false;
        total += got;
    }
    *bytesRead = total;
    return true;
}

bool ArchiveReader::Read(uint64_t position, uint64_t size, void* destination, uint64_t* bytesRead)
{
    *bytesRead = 0;
    uint32_t count = uint32_t(m_BlockTable.blocks.size());
    if (count == 0 || m_BlockStarts.size() != count + 1)
        return false;
    if (size == 0)
        return true;
    if (position >= m_BlockStarts[count])
        return false;
    uint32_t block =
        uint32_t(std::upper_bound(m_BlockStarts.begin(), m_BlockStarts.end(), position) - m_BlockStarts.begin()) - 1;
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t total = 0;
    uint64_t offset = position - m_BlockStarts[block];
    for (; block < count && total < size; ++block)
    {
        uint64_t n = std::min<uint64_t>(m_BlockTable.blocks[block].uncompressedSize - offset, size - total);
        uint64_t got = 0;
        if (n > 0)
        {
            if (!ReadFromBlock(block, offset, n, out + total, &got))
                return false;
            if (got == 0)
                break;
        }
        total += got;
        offset = 0;
    }
    if (!m_DirectoryLoaded && total > 0)
        FeedDirectoryData(position, destination, total);
    *bytesRead = total;
    return true;
}

bool ArchiveReader::HasStreamedCompressedBlocks() const
{
    for (const ArchiveBlockInfo& block : m_BlockTable.blocks)
    {
        if (block.Kind() != CompressionType::None && block.IsStreamed())
            return true;
    }
    return false;
}

const ArchiveNode* ArchiveReader::FindNode(const char* path) const
{
    for (const ArchiveNode& node : m_Directory)
    {
        if (node.path == path)
            return &node;
    }
    return nullptr;
}

void ArchiveReader::ListNodes(const char* prefix, uint32_t prefixLength, dynamic_array<FileInfo>& output,
                              EnumerateFlags flags) const
{
    bool matched = false;
    for (const ArchiveNode& node : m_Directory)
    {
        bool matches = prefixLength == 0 || (node.path.length() >= prefixLength &&
                                             std::memcmp(node.path.c_str(), prefix, prefixLength) == 0);
        if (!matches)
        {
            // Nodes that share a prefix are stored together.
            if (matched)
                break;
            continue;
        }
        matched = true;
        FileInfo info{};
        uint32_t length = std::min<uint32_t>(node.path.length(), kMaxFilePath);
        std::memcpy(info.path, node.path.c_str(), length);
        info.path[length] = '\0';
        if (flags != 0)
        {
            const char* slash = std::strrchr(info.path, '/');
            const char* name = slash != nullptr ? slash + 1 : info.path;
            if (IsSkippedByEnumerateFlags(info, name, flags))
                continue;
        }
        output.push_back(info);
    }
}

uint64_t ArchiveReader::GetCollectedDirectorySize() const
{
    return m_DirectoryCollector != nullptr ? m_DirectoryCollector->Size() : 0;
}

void ArchiveReader::DestroyDirectoryCollector()
{
    VELTO_DELETE(m_DirectoryCollector, kLabelFile);
    m_DirectoryCollector = nullptr;
}

void ArchiveReader::FeedDirectoryData(uint64_t position, const void* bytes, uint64_t count)
{
    if (m_DirectoryRefused)
        return;
    if (position == 0 && m_DirectoryCollector == nullptr)
    {
        // The first read often holds the whole directory: try it in place before copying anything.
        uint32_t size = uint32_t(std::min<uint64_t>(count, kMaxCollectedDirectoryBytes));
        ContiguousMemoryStore* store =
            VELTO_NEW(ContiguousMemoryStore, kLabelTempAlloc)(kLabelTempAlloc, const_cast<void*>(bytes), size, false);
        if (store != nullptr)
        {
            DataStoreStream stream(kLabelTempAlloc, store, kFileOpenRead);
            store->Release();
            m_DirectoryLoaded = TryReadDirectoryFromStream(stream);
        }
    }
    if (m_DirectoryLoaded || m_DirectoryRefused)
        return;
    if (m_DirectoryCollector == nullptr)
    {
        PagedMemoryStore* store = VELTO_NEW(PagedMemoryStore, kLabelFile)(kLabelFile, kMemoryFilePageSize);
        if (store == nullptr)
            return;
        m_DirectoryCollector = VELTO_NEW(DataStoreStream, kLabelFile)(kLabelFile, store, kFileOpenReadWrite);
        store->Release();
        if (m_DirectoryCollector == nullptr)
            return;
    }
    // Only bytes that continue the collected run are kept: a gap would leave zeros the parse takes for data.
    uint64_t collected = m_DirectoryCollector->Size();
    if (position > collected || position + count <= collected)
        return;
    uint64_t skip = collected - position;
    uint64_t wanted = std::min<uint64_t>(count - skip, kMaxCollectedDirectoryBytes - collected);
    uint64_t written = 0;
    if (m_DirectoryCollector->Seek(collected, kSeekBegin))
        m_DirectoryCollector->Write(wanted, static_cast<const uint8_t*>(bytes) + skip, &written);
    if (TryReadDirectoryFromStream(*m_DirectoryCollector))
    {
        m_DirectoryLoaded = true;
        DestroyDirectoryCollector();
    }
    else if (m_DirectoryCollector != nullptr && m_DirectoryCollector->Size() >= kMaxCollectedDirectoryBytes)
    {
        // No directory fits in the cap: stop collecting rather than grow without bound.
        m_DirectoryRefused = true;
        DestroyDirectoryCollector();
    }
}

bool ArchiveReader::TryReadDirectoryFromStream(DataStream& stream)
{
    if (m_DirectoryRefused)
        return false;
    StreamFileEntry entry = MakeStreamFileEntry(kLabelTempAlloc, &stream, false);
    if (!entry.IsValid())
        return false;
    FileHandle handle;
    int result = 1;
    ArchiveNodeList nodes;
    if (handle.Open(entry.Entry(), kFileOpenRead) && handle.Seek(0, kSeekBegin))
        result = ArchiveDirectory::Read(handle, m_Header, nodes);
    handle.Close();
    if (result != 0)
        return false;
    if (!DirectoryFitsData(nodes))
    {
        LogArchiveError("Archive directory refers past the end of its data: %s", m_ArchiveEntry.GetPath());
        m_DirectoryRefused = true;
        DestroyDirectoryCollector();
        return false;
    }
    m_Directory = std::move(nodes);
    return true;
}
