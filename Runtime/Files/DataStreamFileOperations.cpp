#include "Runtime/Files/DataStreamFileOperations.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Files/DataStoreStream.h"

namespace
{
DataStream* OpenStream(FileEntry& entry)
{
    return static_cast<DataStream*>(entry.openFile);
}
} // namespace

DataStreamFileOperations::DataStreamFileOperations(MemoryLabel label, DataStream* stream, bool ownsStream)
    : AtomicRefCounted(label), m_Stream(stream), m_Label(label), m_OwnsStream(ownsStream)
{
}

DataStreamFileOperations::~DataStreamFileOperations()
{
    // An owned stream that was never opened and closed goes with the adapter.
    if (m_OwnsStream && m_Stream != nullptr)
    {
        m_Stream->Close();
        VELTO_DELETE(m_Stream, m_Label);
    }
}

bool DataStreamFileOperations::Open(FileEntry& entry, FileOpenMode, uint32_t)
{
    // A stream the adapter has already ended cannot be opened again.
    if (m_Stream == nullptr)
        return false;
    Retain();
    entry.openFile = m_Stream;
    return true;
}

bool DataStreamFileOperations::ReadAt(FileEntry& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* count)
{
    DataStream* stream = OpenStream(entry);
    return stream != nullptr && stream->ReadAt(offset, size, buffer, count);
}

bool DataStreamFileOperations::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* count)
{
    DataStream* stream = OpenStream(entry);
    return stream != nullptr && stream->Read(size, buffer, count);
}

bool DataStreamFileOperations::WriteAt(FileEntry& entry, uint64_t offset, uint64_t size, const void* data,
                                       uint64_t* count)
{
    DataStream* stream = OpenStream(entry);
    return stream != nullptr && stream->WriteAt(offset, size, data, count);
}

bool DataStreamFileOperations::Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* count)
{
    DataStream* stream = OpenStream(entry);
    return stream != nullptr && stream->Write(size, data, count);
}

bool DataStreamFileOperations::Close(FileEntry& entry)
{
    // Not opened through this entry: it holds no reference to give back.
    if (entry.openFile == nullptr)
        return true;
    bool result = true;
    if (m_OwnsStream && m_Stream != nullptr)
    {
        result = m_Stream->Close();
        VELTO_DELETE(m_Stream, m_Label);
        m_Stream = nullptr;
    }
    entry.operations = nullptr;
    entry.openFile = nullptr;
    Release();
    return result;
}

bool DataStreamFileOperations::Seek(FileEntry& entry, int64_t offset, SeekOrigin origin)
{
    DataStream* stream = OpenStream(entry);
    return stream != nullptr && stream->Seek(uint64_t(offset), origin);
}

uint64_t DataStreamFileOperations::Tell(FileEntry& entry)
{
    DataStream* stream = OpenStream(entry);
    return stream != nullptr ? stream->Tell() : 0;
}

bool DataStreamFileOperations::SetLength(FileEntry& entry, uint64_t length)
{
    DataStream* stream = OpenStream(entry);
    return stream != nullptr && stream->SetLength(length);
}

uint64_t DataStreamFileOperations::Size(FileEntry& entry)
{
    DataStream* stream = OpenStream(entry);
    return stream != nullptr ? stream->Size() : 0;
}

StreamFileEntry::StreamFileEntry(DataStreamFileOperations* adapter) : m_Adapter(adapter)
{
    m_Entry.operations = adapter;
}

StreamFileEntry::StreamFileEntry(StreamFileEntry&& source) noexcept
    : m_Entry(source.m_Entry), m_Adapter(source.m_Adapter)
{
    source.m_Adapter = nullptr;
    source.m_Entry.operations = nullptr;
}

StreamFileEntry& StreamFileEntry::operator=(StreamFileEntry&& source) noexcept
{
    if (this == &source)
        return *this;
    ReleaseIfNotNull(m_Adapter);
    m_Entry = source.m_Entry;
    m_Adapter = source.m_Adapter;
    source.m_Adapter = nullptr;
    source.m_Entry.operations = nullptr;
    return *this;
}

StreamFileEntry::~StreamFileEntry()
{
    ReleaseIfNotNull(m_Adapter);
}

StreamFileEntry MakeStreamFileEntry(MemoryLabel label, DataStream* stream, bool ownsStream)
{
    DataStreamFileOperations* adapter = VELTO_NEW(DataStreamFileOperations, label)(label, stream, ownsStream);
    if (adapter == nullptr)
    {
        if (ownsStream)
            VELTO_DELETE(stream, label);
        return StreamFileEntry();
    }
    return StreamFileEntry(adapter);
}

StreamFileEntry CreateMemoryFileEntry(MemoryLabel label, FileOpenMode mode, void* data, uint32_t size,
                                      bool takeOwnership)
{
    ContiguousMemoryStore* store = VELTO_NEW(ContiguousMemoryStore, label)(label, data, size, takeOwnership);
    if (store == nullptr)
    {
        if (takeOwnership)
            FreeWithLabel(data, label);
        return StreamFileEntry();
    }
    DataStoreStream* stream = VELTO_NEW(DataStoreStream, label)(label, store, mode);
    // The stream holds the only reference from here on.
    store->Release();
    if (stream == nullptr)
        return StreamFileEntry();
    return MakeStreamFileEntry(label, stream);
}
