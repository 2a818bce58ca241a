#include "Runtime/Files/Archive/ArchiveNodeStream.h"

#include "Runtime/Files/Archive/ArchiveReader.h"

ArchiveNodeStream::ArchiveNodeStream(ArchiveReader* reader, const ArchiveNode* node) : m_Reader(reader), m_Node(node)
{
    if (m_Reader == nullptr)
        return;
    m_Reader->Retain();
    if (!m_Reader->OpenFile())
    {
        m_Reader->Release();
        m_Reader = nullptr;
    }
}

ArchiveNodeStream::~ArchiveNodeStream()
{
    Close();
}

bool ArchiveNodeStream::Close()
{
    if (m_Reader != nullptr)
    {
        m_Reader->CloseFile();
        m_Reader->Release();
        m_Reader = nullptr;
    }
    return true;
}

bool ArchiveNodeStream::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* read)
{
    *read = 0;
    if (m_Reader == nullptr || position > m_Node->size)
        return false;
    if (size > m_Node->size - position)
        size = m_Node->size - position;
    // A read at the node's end asks the reader for nothing, which it grants.
    bool result = m_Reader->Read(m_Node->offset + position, size, buffer, read);
    m_Position = result ? position + *read : position;
    return result;
}

bool ArchiveNodeStream::WriteAt(uint64_t, uint64_t, const void*, uint64_t* written)
{
    *written = 0;
    return false;
}

bool ArchiveNodeStream::Write(uint64_t, const void*, uint64_t* written)
{
    *written = 0;
    return false;
}

bool ArchiveNodeStream::Seek(uint64_t offset, SeekOrigin origin)
{
    uint64_t size = m_Node->size;
    uint64_t target;
    if (origin == kSeekCurrent)
        target = m_Position + offset;
    else if (origin == kSeekEnd)
    {
        if (offset > size)
            return false;
        target = size - offset;
    }
    else
        target = offset;
    if (target > size || (origin == kSeekCurrent && target < m_Position))
        return false;
    m_Position = target;
    return true;
}

uint64_t ArchiveNodeStream::Size()
{
    return m_Node->size;
}
