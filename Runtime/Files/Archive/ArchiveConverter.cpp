#include "Runtime/Files/Archive/ArchiveConverter.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Files/Archive/ArchiveReader.h"
#include "Runtime/Files/Archive/ArchiveWriter.h"
#include "Runtime/Files/BlockQueueStore.h"
#include "Runtime/Files/DataStoreStream.h"
#include "Runtime/Files/FileHandle.h"

#include <algorithm>

ArchiveConverter::ArchiveConverter(ArchiveConverterCallbacks* callbacks, bool threaded)
    : m_Callbacks(callbacks), m_Transfer(kLabelFile), m_Threaded(threaded)
{
    m_Queue = VELTO_NEW(BlockQueueStore, kLabelFile)(kLabelFile);
    m_Queue->SetUnlimited(true);
    m_Queue->SetBlocking(threaded);
    m_Input = VELTO_NEW(DataStoreStream, kLabelFile)(kLabelFile, m_Queue, kFileOpenRead);
    // The input stream's reference keeps the queue alive from here on.
    m_Queue->Release();
}

ArchiveConverter::~ArchiveConverter()
{
    m_Queue->SetBlocking(false);
    m_Worker.Join(true);
    if (m_RawOutput != nullptr)
    {
        m_RawOutput->Close();
        VELTO_DELETE(m_RawOutput, kLabelFile);
    }
    VELTO_DELETE(m_Writer, kLabelFile);
    if (m_Reader != nullptr)
    {
        m_Reader->CloseFile();
        m_Reader->Release();
    }
    m_ReaderEntry = StreamFileEntry();
    VELTO_DELETE(m_Input, kLabelFile);
}

int ArchiveConverter::Write(const void* bytes, uint32_t size)
{
    // A failed conversion takes nothing more: a worker that stopped would never make room again.
    if (m_Failed)
        return -1;
    if (m_Queue->WriteAt(m_Received, size, bytes) < size)
        return -1;
    m_Received += size;
    if (!m_Threaded)
    {
        int result = Step();
        if (result < 0)
            m_Failed = true;
        return result;
    }
    if (m_Failed)
        return -1;
    if (!m_WorkerStarted)
    {
        m_WorkerStarted = true;
        if (!m_Worker.Start(&ArchiveConverter::WorkerMain, this, 0, -1))
        {
            m_Failed = true;
            return -1;
        }
    }
    return 0;
}

void* ArchiveConverter::WorkerMain(void* self)
{
    ArchiveConverter& converter = *static_cast<ArchiveConverter*>(self);
    BlockQueueStore& queue = *converter.m_Queue;
    while (!converter.m_Worker.IsQuitRequested())
    {
        uint64_t known = queue.Size();
        uint64_t processed = converter.m_Processed.load();
        bool headerRead = converter.m_HeaderRead.load();
        int result = converter.Step();
        if (result < 0)
        {
            converter.m_Failed = true;
            // Wake a producer waiting for room, and let it wait no more: nobody will release again.
            queue.SetBlocking(false);
            queue.ReleaseBefore(queue.Size());
            break;
        }
        // A step that got nowhere sleeps until there is something new to look at.
        if (converter.m_Processed.load() == processed && converter.m_HeaderRead.load() == headerRead)
            queue.WaitForMoreThan(known);
    }
    return nullptr;
}

int ArchiveConverter::ReadHeader()
{
    if (m_Needed == 0)
    {
        if (m_Input->Size() <= 12)
            return 1;
        if (!m_Input->Seek(0, kSeekBegin))
            return -1;
        StreamFileEntry entry = MakeStreamFileEntry(kLabelTempAlloc, m_Input, false);
        FileHandle handle;
        if (!entry.IsValid() || !handle.Open(entry.Entry(), kFileOpenRead))
            return -1;
        ArchiveHeader header;
        int result = ArchiveHeader::ReadSignature(handle, header);
        if (result == 0)
        {
            if (header.signature == kArchiveSignatureWeb || header.signature == kArchiveSignatureRaw)
            {
                ArchiveBlockTable scratch;
                result = ReadLegacyHeader(handle, header, scratch);
            }
            else
                result = ArchiveHeader::ReadFields(handle, header);
        }
        handle.Close();
        if (result != 0)
            return result;
        m_Needed = header.GetBlocksInfoEnd();
    }
    if (m_Needed == 0 || m_Input->Size() < m_Needed)
        return 1;
    m_Input->Seek(0, kSeekBegin);
    ArchiveReader* reader = VELTO_NEW(ArchiveReader, kLabelFile)(kLabelFile);
    m_ReaderEntry = MakeStreamFileEntry(kLabelFile, m_Input, false);
    int result = m_ReaderEntry.IsValid() ? reader->Open(m_ReaderEntry.Entry(), 0) : -1;
    if (result != 0)
    {
        reader->Release();
        m_ReaderEntry = StreamFileEntry();
        return result;
    }
    m_Reader = reader;
    m_Position = m_Input->Tell();
    m_Processed = 0;
    m_Total = reader->GetTotalUncompressedSize();
    m_HeaderRead = true;
    return 0;
}

int ArchiveConverter::Step()
{
    if (!m_HeaderRead)
    {
        int result = ReadHeader();
        if (result != 0)
            return result;
        if (m_Callbacks != nullptr && !m_Callbacks->OnHeaderRead(*this, *m_Reader))
            return -1;
    }
    if (!m_DirectoryNotified && m_Reader != nullptr && m_Reader->IsDirectoryLoaded())
    {
        m_DirectoryNotified = true;
        if (m_Callbacks != nullptr && !m_Callbacks->OnDirectoryRead(*this, *m_Reader))
            return -1;
    }
    if (m_RawOutput != nullptr)
        return CopyRaw();
    if (m_Writer != nullptr)
        return Convert();
    return -1;
}

int ArchiveConverter::CopyRaw()
{
    if (m_Transfer.size() < kArchiveConverterCopyPiece && !m_Transfer.resize_uninitialized(kArchiveConverterCopyPiece))
        return -1;
    for (;;)
    {
        uint64_t processed = m_Processed.load();
        uint64_t total = m_Total.load();
        if (!m_CopyAll && processed >= total)
            return 0;
        uint64_t n =
            m_CopyAll ? kArchiveConverterCopyPiece : std::min<uint64_t>(kArchiveConverterCopyPiece, total - processed);
        uint64_t read = 0;
        if (!m_Input->ReadAt(processed, n, m_Transfer.data(), &read))
            return -1;
        if (read == 0)
        {
            if (!m_CopyAll || !m_Queue->IsInputEnded() || processed < m_Queue->Size())
                return 1;
            m_Total = processed; // the end is known now
            return 0;
        }
        uint64_t written = 0;
        if (!m_RawOutput->Write(read, m_Transfer.data(), &written) || written != read)
            return -1;
        m_Processed = processed + read;
        m_Position = processed + read;
        m_Queue->ReleaseBefore(processed + read);
    }
}

int ArchiveConverter::Convert()
{
    if (m_Transfer.size() < m_ChunkSize && !m_Transfer.resize_uninitialized(m_ChunkSize))
        return -1;
    for (;;)
    {
        uint64_t processed = m_Processed.load();
        uint64_t total = m_Total.load();
        if (processed >= total)
            return 0;
        uint64_t n = std::min<uint64_t>(m_ChunkSize, total - processed);
        uint64_t read = 0;
        if (!m_Reader->Read(processed, n, m_Transfer.data(), &read))
            return -1;
        if (read == 0)
            return 1;
        if (!m_Writer->AddData(m_Transfer.data(), uint32_t(read)))
            return -1;
        m_Processed = processed + read;
        m_Position = m_Input->Tell();
        m_Queue->ReleaseBefore(m_Position);
    }
}

bool ArchiveConverter::NeedsConversion(CompressionType kind) const
{
    if (m_Reader == nullptr)
        return false;
    for (const ArchiveBlockInfo& block : m_Reader->GetBlockTable().blocks)
    {
        bool inForm = kind == CompressionType::LZ4
                          ? !block.IsStreamed() &&
                                (block.Kind() == CompressionType::LZ4 || block.Kind() == CompressionType::LZ4HC)
                          : block.Kind() == kind && !(block.IsStreamed() && block.Kind() != CompressionType::None);
        if (!inForm)
            return true;
    }
    return false;
}

uint32_t ArchiveConverter::ComputeQueueBlockLimit(uint32_t chunkSize, uint32_t blockBufferEstimate,
                                                  uint32_t queueBlockSize)
{
    // In 64 bits: three times a large estimate passes 32 bits.
    uint64_t bytes = std::max<uint64_t>(chunkSize, 3ull * blockBufferEstimate) * 2;
    uint64_t limit = bytes / std::max<uint32_t>(queueBlockSize, 1) + 2;
    return uint32_t(std::min<uint64_t>(limit, UINT32_MAX));
}

bool ArchiveConverter::OpenOutput(const char* path, CompressionType kind, uint32_t chunkSize)
{
    if (m_RawOutput != nullptr || m_Writer != nullptr || m_Reader == nullptr)
        return false;
    if (NeedsConversion(kind))
    {
        if (chunkSize == 0)
            return false;
        m_ChunkSize = chunkSize;
        m_Writer = VELTO_NEW(ArchiveWriter, kLabelFile)();
        bool begun = m_Writer->Create(path, false) &&
                     (kind != CompressionType::None ? m_Writer->BeginChunkedBlock(kind, 1, chunkSize)
                                                    : m_Writer->BeginStreamedBlock(CompressionType::None, 1));
        if (!begun)
        {
            VELTO_DELETE(m_Writer, kLabelFile);
            m_Writer = nullptr;
            return false;
        }
        if (m_Threaded)
        {
            m_Queue->SetUnlimited(false);
            m_Queue->RaiseBlockLimit(
                ComputeQueueBlockLimit(chunkSize, m_Reader->GetBlockBufferEstimate(), m_Queue->GetBlockSize()));
        }
        return true;
    }
    m_RawOutput = VELTO_NEW(FileHandle, kLabelFile)();
    if (!m_RawOutput->Open(path, kFileOpenWrite))
    {
        VELTO_DELETE(m_RawOutput, kLabelFile);
        m_RawOutput = nullptr;
        EngineString message = FormatString("Unable to open archive file for writing: '%s'", path);
        LogMessage(message.c_str(), 0, "", 0, kLogModeError);
        return false;
    }
    // The copy runs from the archive's first byte to its stated end; an older header that states no
    // end has every delivered byte copied.
    m_Total = m_Reader->GetHeader().totalSize;
    m_Processed = 0;
    m_CopyAll = m_Total.load() == 0;
    return true;
}

bool ArchiveConverter::Finish(uint32_t* crc)
{
    m_Queue->EndInput();
    m_Queue->SetBlocking(false);
    m_Worker.Join(true);
    if (m_Failed)
        return false;
    if (Step() != 0)
    {
        m_Failed = true;
        return false;
    }
    if (m_RawOutput != nullptr)
    {
        bool closed = m_RawOutput->Close();
        VELTO_DELETE(m_RawOutput, kLabelFile);
        m_RawOutput = nullptr;
        if (!closed)
        {
            LogMessage("Failed to close archive file after conversion", 0, "", 0, kLogModeError);
            return false;
        }
        if (crc != nullptr)
            *crc = 0;
        return true;
    }
    if (m_Writer == nullptr || m_Reader == nullptr || !m_Reader->IsDirectoryLoaded())
        return false;
    for (const ArchiveNode& node : m_Reader->GetDirectory())
        m_Writer->AddNodeEntry(node.path.c_str(), node.flags, node.offset, node.size);
    return m_Writer->Finish(crc);
}

float ArchiveConverter::GetProgress() const
{
    uint64_t total = m_Total.load();
    if (!m_HeaderRead || total == 0)
        return 0.0f;
    return float(m_Processed.load()) / float(total);
}

const ArchiveNodeList* ArchiveConverter::GetNodes() const
{
    return m_Reader != nullptr && m_Reader->IsDirectoryLoaded() ? &m_Reader->GetDirectory() : nullptr;
}

const ArchiveConverter::BlockList* ArchiveConverter::GetBlocks() const
{
    return m_HeaderRead && m_Reader != nullptr ? &m_Reader->GetBlockTable().blocks : nullptr;
}

uint64_t ArchiveConverter::GetArchiveSize() const
{
    return m_HeaderRead && m_Reader != nullptr ? m_Reader->GetHeader().totalSize : 0;
}

uint64_t ArchiveConverter::GetExpectedOutputSize() const
{
    if (!m_HeaderRead || m_Reader == nullptr)
        return 0;
    return uint64_t(m_Reader->GetHeader().GetHeaderSize()) + m_Reader->GetBlockTable().GetSerializedSize() +
           ArchiveDirectory::GetSerializedSize(m_Reader->GetDirectory()) + m_Total.load();
}
