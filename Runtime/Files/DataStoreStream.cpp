#include "Runtime/Files/DataStoreStream.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"

DataStoreStream::DataStoreStream(MemoryLabel label, DataStore* store, int32_t mode)
    : m_Store(store), m_Mode(mode), m_Label(label)
{
    if (m_Store != nullptr)
        m_Store->Retain();
    else
        m_Store = VELTO_NEW(PagedMemoryStore, label)(label, kMemoryFilePageSize);
}

DataStoreStream::~DataStoreStream()
{
    Close();
}

bool DataStoreStream::Close()
{
    if (m_Store == nullptr)
        return true;
    m_Store->Release();
    m_Store = nullptr;
    return true;
}

bool DataStoreStream::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* read)
{
    if (m_Store == nullptr || (m_Mode != kFileOpenRead && m_Mode != kFileOpenReadWrite))
        return false;
    if (read != nullptr)
        *read = 0;
    if (position >= m_Store->Size())
        return true;
    uint64_t n = m_Store->ReadAt(position, size, buffer);
    m_Position = position + n;
    if (read != nullptr)
        *read = n;
    return true;
}

bool DataStoreStream::WriteAt(uint64_t position, uint64_t size, const void* source, uint64_t* written)
{
    if (m_Store == nullptr || m_Mode == kFileOpenRead)
        return false;
    uint64_t n = m_Store->WriteAt(position, size, source);
    m_Position = position + n;
    if (written != nullptr)
        *written = n;
    return true;
}

bool DataStoreStream::Seek(uint64_t offset, SeekOrigin origin)
{
    if (m_Store == nullptr)
        return false;
    uint64_t size = m_Store->Size();
    uint64_t target;
    if (origin == kSeekCurrent)
        target = m_Position + offset;
    else if (origin == kSeekEnd)
        target = size - offset;
    else
        target = offset;
    // A target before the start wraps to a huge value and fails here too.
    if (target > size)
        return false;
    m_Position = target;
    return true;
}

bool DataStoreStream::SetLength(uint64_t length)
{
    if (m_Store == nullptr || m_Mode == kFileOpenRead)
        return false;
    return m_Store->SetLength(length);
}
