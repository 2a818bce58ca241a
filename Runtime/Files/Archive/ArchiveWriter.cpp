#include "Runtime/Files/Archive/ArchiveWriter.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Core/Utility/Crc32.h"
#include "Runtime/Files/DataStreamFileOperations.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/VirtualFileSystem.h"

#include <algorithm>
#include <cstring>

namespace
{
void LogError(const EngineString& message)
{
    LogMessage(message.c_str(), 0, "", 0, kLogModeError);
}

const char* const kBeginBlockMessage = "BeginBlock must be called before adding any data to the archive '%s'!";

void DeleteFile(const EngineString& path)
{
    if (VirtualFileSystem* vfs = GetVirtualFileSystem())
        vfs->Delete(path.c_str(), true);
}
} // namespace

ArchiveWriter::~ArchiveWriter()
{
    EndCompressor();
    if (m_Compressor != nullptr)
        DestroyCompressor(m_Compressor, kLabelFile);
    m_File.Close();
    // An unfinished archive is of no use to anyone: remove what this writer made, and nothing else.
    if (!m_Finished)
    {
        if (m_OpenedTemporary)
            DeleteFile(m_TemporaryPath);
        if (m_OpenedFinal)
            DeleteFile(m_Path);
    }
}

bool ArchiveWriter::Fail(const char* format)
{
    LogError(FormatString(format, m_Path.c_str()));
    return false;
}

void ArchiveWriter::EndCompressor()
{
    if (m_Compressor != nullptr && m_StreamState != nullptr)
        m_Compressor->EndStream(m_StreamState);
    m_StreamState = nullptr;
}

bool ArchiveWriter::Create(const char* path, bool directoryFirst)
{
    m_Path = EngineString(path);
    m_NodeIndex.clear();
    m_Nodes.clear();
    m_Blocks.clear();
    std::memset(m_Hash, 0, sizeof(m_Hash));
    m_TotalUncompressed = 0;
    m_TotalStored = 0;
    m_DirectoryFirst = directoryFirst;
    if (directoryFirst)
        m_Header.flags &= ~ArchiveFlags::BlocksInfoAtEnd;
    else
        m_Header.flags |= ArchiveFlags::BlocksInfoAtEnd;
    m_Crc = directoryFirst ? Crc32Begin() : 0;

    EngineString opened = m_Path;
    if (directoryFirst)
    {
        opened = FormatString("%s.tmp", path);
        m_TemporaryPath = opened;
    }
    if (!m_File.Open(opened.c_str(), kFileOpenWrite))
    {
        LogError(FormatString("Unable to open archive file for writing: '%s'", opened.c_str()));
        return false;
    }
    (directoryFirst ? m_OpenedTemporary : m_OpenedFinal) = true;
    if (!directoryFirst)
    {
        if (!m_File.SetLength(m_Header.GetHeaderSize()) || !m_File.Seek(0, kSeekEnd))
            return Fail("Unable to reserve header in the archive file: '%s'");
    }
    return true;
}

bool ArchiveWriter::IsInBlock() const
{
    if (m_InBlock)
        return true;
    LogError(FormatString(kBeginBlockMessage, m_Path.c_str()));
    return false;
}

bool ArchiveWriter::BeginBlock(bool streamed, CompressionType kind, int32_t level, uint32_t chunkSize)
{
    if (m_InBlock && !FlushBuffer(true))
        return false;
    if (m_Compressor != nullptr)
    {
        bool kindDiffers = m_Compressor->GetCompressionType() != kind;
        bool restartFailed = false;
        if (!kindDiffers && streamed)
        {
            EndCompressor();
            restartFailed = !m_Compressor->BeginStream(&m_StreamState, level);
            if (restartFailed)
                m_StreamState = nullptr;
        }
        if (kindDiffers || restartFailed)
            EndCompressor();
        if (kindDiffers)
        {
            DestroyCompressor(m_Compressor, kLabelFile);
            m_Compressor = nullptr;
        }
        if (restartFailed)
            return false;
    }
    m_Level = level;
    m_ChunkSize = chunkSize;
    if (kind != CompressionType::None && m_Compressor == nullptr)
    {
        m_Compressor = CreateCompressor(kind, kLabelFile);
        if (m_Compressor == nullptr)
            return false;
    }
    if (streamed && m_Compressor != nullptr && m_StreamState == nullptr &&
        !m_Compressor->BeginStream(&m_StreamState, level))
    {
        m_StreamState = nullptr;
        return false;
    }
    m_CurrentUncompressed = 0;
    m_CurrentStored = 0;
    m_CurrentFlags = uint16_t((uint32_t(kind) & ArchiveBlockFlags::CompressionTypeMask) |
                              (streamed ? ArchiveBlockFlags::Streamed : 0));
    m_InBlock = true;
    return true;
}

bool ArchiveWriter::WriteBytes(const void* bytes, uint32_t count)
{
    uint64_t written = 0;
    return m_File.Write(count, bytes, &written) && written == count;
}

bool ArchiveWriter::WriteChunk(const uint8_t* bytes, uint32_t count)
{
    if (count == 0)
        return true;
    if (m_DirectoryFirst)
        m_Crc = Crc32Update(m_Crc, bytes, count);
    const uint8_t* stored = bytes;
    uint32_t storedSize = count;
    uint32_t usedKind = 0;
    if (m_Compressor != nullptr && m_Output.resize_uninitialized(std::max(m_Output.size(), count)))
    {
        uint32_t produced = count;
        if (m_Compressor->Compress(bytes, count, m_Output.data(), &produced) && produced < count)
        {
            stored = m_Output.data();
            storedSize = produced;
            usedKind = m_CurrentFlags & ArchiveBlockFlags::CompressionTypeMask;
        }
    }
    if (!WriteBytes(stored, storedSize))
        return Fail("Failed to write compressed chunk to the archive '%s'!");
    m_TotalUncompressed += count;
    m_TotalStored += storedSize;
    m_Blocks.push_back(
        {count, storedSize, uint16_t((m_CurrentFlags & ~ArchiveBlockFlags::CompressionTypeMask) | usedKind)});
    m_CurrentUncompressed = 0;
    m_CurrentStored = 0;
    return true;
}

bool ArchiveWriter::WriteStream(const uint8_t* bytes, uint32_t count, bool final)
{
    if (m_DirectoryFirst && count > 0)
        m_Crc = Crc32Update(m_Crc, bytes, count);
    uint32_t taken = 0;
    uint32_t stored = 0;
    while (taken < count || final)
    {
        uint32_t available = count - taken;
        const uint8_t* out = nullptr;
        uint32_t consumed = 0;
        uint32_t produced = 0;
        if (m_Compressor != nullptr)
        {
            if (m_Output.size() < kArchiveWriterStreamPiece &&
                !m_Output.resize_uninitialized(kArchiveWriterStreamPiece))
                return Fail("Failed to compress stream when creating archive '%s'!");
            consumed = available;
            produced = kArchiveWriterStreamPiece;
            if (!m_Compressor->CompressStream(m_StreamState, available > 0 ? bytes + taken : nullptr, &consumed,
                                              m_Output.data(), &produced, available == 0))
                return Fail("Failed to compress stream when creating archive '%s'!");
            if (produced == 0)
            {
                if (consumed == 0)
                    break;
                taken += consumed;
                continue;
            }
            out = m_Output.data();
        }
        else
        {
            if (available == 0)
                break;
            out = bytes + taken;
            consumed = produced = available;
        }
        if (!WriteBytes(out, produced))
            return Fail("Failed to write compressed stream to the archive '%s'!");
        taken += consumed;
        stored += produced;
    }
    m_TotalUncompressed += count;
    m_TotalStored += stored;
    m_CurrentUncompressed += count;
    m_CurrentStored += stored;
    if (final && m_CurrentUncompressed != 0)
    {
        m_Blocks.push_back({m_CurrentUncompressed, m_CurrentStored, m_CurrentFlags});
        m_CurrentUncompressed = 0;
        m_CurrentStored = 0;
    }
    return true;
}

bool ArchiveWriter::WriteStreamSplit(const uint8_t* bytes, uint32_t count, bool final)
{
    // A block's sizes are 32-bit: close it at the limit and go on in a new one of the same kind.
    uint32_t room = kArchiveMaxBlockSize - m_CurrentUncompressed;
    if (count > room)
    {
        if (!WriteStream(bytes, room, true))
            return false;
        return WriteStream(bytes + room, count - room, final);
    }
    return WriteStream(bytes, count, final);
}

bool ArchiveWriter::FlushBuffer(bool final)
{
    bool done = IsStreamed() ? WriteStreamSplit(m_Input.data(), m_Input.size(), final)
                             : WriteChunk(m_Input.data(), m_Input.size());
    m_Input.clear();
    return done;
}

bool ArchiveWriter::Flush(bool final)
{
    if (!IsInBlock())
        return false;
    return FlushBuffer(final);
}

bool ArchiveWriter::AddData(const void* data, uint32_t size)
{
    if (!IsInBlock())
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (IsStreamed())
    {
        if (!m_Input.empty())
        {
            LogMessage("Compression buffer must not be used for the streamed block!", 0, "", 0, kLogModeError);
            return false;
        }
        // Straight from the caller's memory, no copy.
        return WriteStreamSplit(bytes, size, false);
    }
    uint32_t done = 0;
    while (done < size)
    {
        uint32_t n = std::min(size - done, m_ChunkSize - m_Input.size());
        if (m_Input.empty() && n == m_ChunkSize)
        {
            // A whole chunk is compressed where the caller holds it.
            if (!WriteChunk(bytes + done, n))
                return false;
            done += n;
            continue;
        }
        uint32_t had = m_Input.size();
        if (m_Input.capacity() < had + n && !m_Input.reserve(had + n))
            return Fail("Failed to write compressed chunk to the archive '%s'!");
        m_Input.resize_uninitialized(had + n);
        std::memcpy(m_Input.data() + had, bytes + done, n);
        done += n;
        if (m_Input.size() == m_ChunkSize && !FlushBuffer(false))
            return false;
    }
    return true;
}

bool ArchiveWriter::AddNodeEntry(const char* path, uint32_t flags, uint64_t offset, uint64_t size)
{
    std::string key(path);
    if (m_NodeIndex.count(key) != 0)
    {
        LogError(FormatString("Node '%s' already exists in the archive", path));
        return false;
    }
    for (const ArchiveNode& node : m_Nodes)
    {
        if (offset + size > node.offset && node.offset + node.size > offset)
        {
            LogError(
                FormatString("Node '%s' overlaps with existing node '%s' in the archive", path, node.path.c_str()));
            return false;
        }
    }
    ArchiveNode node;
    node.offset = offset;
    node.size = size;
    node.flags = flags;
    node.path = EngineString(path);
    m_Nodes.push_back(node);
    m_NodeIndex.emplace(std::move(key), uint32_t(m_Nodes.size() - 1));
    return true;
}

bool ArchiveWriter::AppendNodeEntry(const char* path, uint32_t flags, uint64_t size)
{
    uint64_t offset = m_Nodes.empty() ? 0 : m_Nodes.back().offset + m_Nodes.back().size;
    return AddNodeEntry(path, flags, offset, size);
}

bool ArchiveWriter::AddNode(const char* path, uint32_t flags, const void* bytes, uint32_t size)
{
    return AppendNodeEntry(path, flags, size) && AddData(bytes, size);
}

bool ArchiveWriter::AddFile(const char* filePath, const char* nodePath, uint32_t flags)
{
    if (!IsInBlock())
        return false;
    FileEntry entry(filePath);
    bool directory = entry.IsDirectory();
    uint64_t size = 0;
    if (directory)
        flags |= ArchiveNodeFlags::Directory;
    else
        size = entry.Size();
    if (!AppendNodeEntry(nodePath, flags, size))
        return false;
    if (directory)
        return true;
    FileHandle input;
    if (!input.Open(entry, kFileOpenRead))
        return false;
    uint32_t piece = IsStreamed() ? kArchiveWriterStreamPiece : m_ChunkSize;
    uint64_t read = 0;
    while (read < size)
    {
        uint32_t had = m_Input.size();
        uint32_t n = uint32_t(std::min<uint64_t>(size - read, piece - had));
        uint64_t got = 0;
        if (!m_Input.resize_uninitialized(had + n) || !input.Read(n, m_Input.data() + had, &got) || got != n)
        {
            m_Input.resize_uninitialized(had);
            LogError(FormatString("Failed to read data from file '%s' when adding to the archive '%s'!", filePath,
                                  m_Path.c_str()));
            return false;
        }
        read += n;
        if ((IsStreamed() || m_Input.size() == m_ChunkSize) && !FlushBuffer(false))
            return false;
    }
    input.Close();
    return true;
}

bool ArchiveWriter::WriteDirectory(uint32_t headerSize)
{
    ArchiveBlockTable table;
    std::memcpy(table.hash, m_Hash, sizeof(m_Hash));
    table.blocks.assign(m_Blocks.begin(), m_Blocks.end());
    uint32_t sectionSize = table.GetSerializedSize() + ArchiveDirectory::GetSerializedSize(m_Nodes);
    uint8_t* section = static_cast<uint8_t*>(MallocWithLabel(sectionSize, 16, kLabelTempAlloc));
    bool done = false;
    {
        StreamFileEntry memory =
            CreateMemoryFileEntry(kLabelTempAlloc, kFileOpenReadWrite, section, sectionSize, false);
        FileHandle handle;
        if (memory.IsValid() && handle.Open(memory.Entry(), kFileOpenWrite) && handle.SetLength(0) &&
            table.Write(handle) && ArchiveDirectory::Write(handle, m_Nodes) && handle.Size() == sectionSize)
            done = WriteBytes(section, sectionSize);
        handle.Close();
    }
    FreeWithLabel(section, kLabelTempAlloc);
    if (!done)
        return false;
    m_Header.blocksInfoCompressedSize = sectionSize;
    m_Header.blocksInfoUncompressedSize = sectionSize;
    m_Header.flags = (m_Header.flags | ArchiveFlags::BlocksInfoHasDirectory) & ~ArchiveFlags::CompressionTypeMask;
    m_Header.totalSize = uint64_t(headerSize) + sectionSize + m_TotalStored;
    return true;
}

bool ArchiveWriter::CopyTemporaryFile()
{
    FileHandle input;
    if (!input.Open(m_TemporaryPath.c_str(), kFileOpenRead))
    {
        LogError(FormatString("Unable to open temporary archive file for reading: '%s'", m_TemporaryPath.c_str()));
        return false;
    }
    uint8_t* buffer = static_cast<uint8_t*>(MallocWithLabel(kArchiveWriterCopyPiece, 16, kLabelTempAlloc));
    uint64_t copied = 0;
    for (;;)
    {
        uint64_t got = 0;
        if (!input.Read(kArchiveWriterCopyPiece, buffer, &got) || got == 0)
            break;
        if (!WriteBytes(buffer, uint32_t(got)))
            break;
        copied += got;
    }
    FreeWithLabel(buffer, kLabelTempAlloc);
    input.Close();
    if (copied != m_TotalStored)
        return Fail("Copying data failed when creating archive file: '%s'");
    DeleteFile(m_TemporaryPath);
    m_OpenedTemporary = false;
    return true;
}

bool ArchiveWriter::Finish(uint32_t* crc)
{
    if (!IsInBlock())
        return false;
    if (!FlushBuffer(true))
        return Fail("Unable to process final block of to archive file: '%s'");
    uint32_t headerSize = m_Header.GetHeaderSize();
    if (m_DirectoryFirst)
    {
        if (!m_File.Close())
            return Fail("Failed to close temporary archive file: '%s'");
        if (!m_File.Open(m_Path.c_str(), kFileOpenWrite))
            return Fail("Unable to open final archive file for writing: %s");
        m_OpenedFinal = true;
        if (!m_File.SetLength(headerSize) || !m_File.Seek(0, kSeekEnd))
            return Fail("Unable to reserve header in the archive file: '%s'");
        m_Crc = Crc32Finish(m_Crc);
    }
    if (!WriteDirectory(headerSize))
        return Fail("Unable to write directory to archive file: '%s'");
    if (m_DirectoryFirst && !CopyTemporaryFile())
        return false;
    if (!m_File.Seek(0, kSeekBegin))
        return Fail("Unable to seek archive file: '%s'");
    if (!m_Header.Write(m_File))
        return Fail("Unable to write header to archive file: '%s'");
    uint64_t expected = uint64_t(headerSize) + m_Header.blocksInfoCompressedSize + m_TotalStored;
    uint64_t actual = m_File.Size();
    if (actual != expected)
    {
        LogError(FormatString("Mismatching archive size: '%s'. Expected %llu, got %llu", m_Path.c_str(),
                              (unsigned long long)expected, (unsigned long long)actual));
        return false;
    }
    if (!m_File.Close())
        return Fail("Failed to close archive file: '%s'");
    m_Finished = true;
    if (crc != nullptr)
        *crc = m_Crc;
    return true;
}

uint64_t ArchiveWriter::EstimateHeaderSize(uint32_t nodeCount, uint64_t totalSize, uint32_t chunkSize)
{
    return uint64_t(uint32_t(nodeCount * 2096u)) + 1024 + (totalSize / chunkSize + 1) * 12;
}
