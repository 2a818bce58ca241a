#include "Runtime/Files/FileHandle.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"

FileHandle::~FileHandle()
{
    // A handle that was handed a locked file holds a share of it without having been opened.
    if ((m_Opened || m_Entry.openFile != nullptr) && m_Entry.operations != nullptr)
        m_Entry.operations->Close(m_Entry);
}

bool FileHandle::Open(const FileEntry& entry, FileOpenMode mode, uint32_t flags)
{
    // Reopening a handle must not drop the file it still holds.
    if (m_Entry.openFile != nullptr && m_Entry.operations != nullptr)
        m_Entry.operations->Close(m_Entry);
    m_Entry = entry;
    m_Entry.openFile = nullptr;
    m_Opened = true;
    return m_Entry.operations != nullptr && m_Entry.operations->Open(m_Entry, mode, flags);
}

bool FileHandle::Open(const char* path, FileOpenMode mode, uint32_t flags)
{
    FileEntry entry(path);
    return Open(entry, mode, flags);
}

bool FileHandle::Read(uint64_t size, void* buffer, uint64_t* count)
{
    return m_Entry.operations != nullptr && m_Entry.operations->Read(m_Entry, size, buffer, count);
}

bool FileHandle::ReadAt(uint64_t offset, uint64_t size, void* buffer, uint64_t* count)
{
    return m_Entry.operations != nullptr && m_Entry.operations->ReadAt(m_Entry, offset, size, buffer, count);
}

bool FileHandle::ReadAtIfCached(uint64_t offset, uint64_t size, void* buffer)
{
    return m_Entry.operations != nullptr && m_Entry.operations->ReadAtIfCached(m_Entry, offset, size, buffer);
}

bool FileHandle::Write(uint64_t size, const void* data, uint64_t* count)
{
    return m_Entry.operations != nullptr && m_Entry.operations->Write(m_Entry, size, data, count);
}

bool FileHandle::WriteAt(uint64_t offset, uint64_t size, const void* data, uint64_t* count)
{
    return m_Entry.operations != nullptr && m_Entry.operations->WriteAt(m_Entry, offset, size, data, count);
}

bool FileHandle::Seek(int64_t offset, SeekOrigin origin)
{
    return m_Entry.operations != nullptr && m_Entry.operations->Seek(m_Entry, offset, origin);
}

uint64_t FileHandle::Tell()
{
    return m_Entry.operations != nullptr ? m_Entry.operations->Tell(m_Entry) : 0;
}

bool FileHandle::SetLength(uint64_t length)
{
    return m_Entry.operations != nullptr && m_Entry.operations->SetLength(m_Entry, length);
}

uint64_t FileHandle::Size()
{
    return m_Entry.operations != nullptr ? m_Entry.operations->Size(m_Entry) : 0;
}

bool FileHandle::Close()
{
    if (!m_Opened && m_Entry.openFile == nullptr)
        return true;
    return m_Entry.operations != nullptr && m_Entry.operations->Close(m_Entry);
}

uint64_t CopyChunkThroughHandles(FileHandle& input, FileHandle& output, void* buffer, uint64_t wanted,
                                 bool& writeFailed)
{
    uint64_t got = 0;
    // A read that brings nothing would repeat forever.
    if (!input.Read(wanted, buffer, &got) || got == 0)
        return 0;
    uint64_t written = 0;
    if (!output.Write(got, buffer, &written) || written != got)
    {
        writeFailed = true;
        return 0;
    }
    return written;
}

bool CopyFileThroughHandles(FileEntry& source, FileEntry& destination, CopyChunkFunction copyChunk)
{
    FileHandle input;
    FileHandle output;
    if (!input.Open(source, kFileOpenRead) || !output.Open(destination, kFileOpenWrite))
        return false;
    uint64_t size = input.Size();
    if (size == 0)
        return true;
    constexpr uint64_t kChunk = 65536;
    uint32_t chunk = uint32_t(size < kChunk ? size : kChunk);
    void* buffer = MallocWithLabel(chunk, 16, kLabelTempAlloc);
    uint64_t total = 0;
    bool writeFailed = false;
    while (total < size)
    {
        uint64_t wanted = size - total < chunk ? size - total : chunk;
        uint64_t moved = copyChunk(input, output, buffer, wanted, writeFailed);
        if (moved == 0)
            break;
        total += moved;
    }
    FreeWithLabel(buffer, kLabelTempAlloc);
    bool closed = output.Close();
    if (!writeFailed && closed && total == size)
        return true;
    // Leave no truncated copy that could pass for the real file.
    destination.Delete(false);
    return false;
}
