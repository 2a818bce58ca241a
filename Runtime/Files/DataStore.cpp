#include "Runtime/Files/DataStore.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"

#include <cstring>

namespace
{
uint64_t Min(uint64_t a, uint64_t b)
{
    return a < b ? a : b;
}

// The part of [position, position + size) that a store of at most kMaxDataStoreSize bytes can hold.
uint64_t ClampToStoreLimit(uint64_t position, uint64_t size)
{
    if (position >= kMaxDataStoreSize)
        return 0;
    return Min(size, kMaxDataStoreSize - position);
}
} // namespace

PagedMemoryStore::PagedMemoryStore(MemoryLabel label, uint32_t pageSize)
    : DataStore(label), m_PageLabel(label), m_PageSize(pageSize != 0 ? pageSize : 8192), m_Pages(label)
{
    m_Pages.reserve(64);
}

PagedMemoryStore::~PagedMemoryStore()
{
    FreePagesFrom(0);
}

void PagedMemoryStore::FreePagesFrom(uint32_t index)
{
    for (uint32_t i = index; i < m_Pages.size(); ++i)
    {
        FreeWithLabel(m_Pages[i], m_PageLabel);
        m_Pages[i] = nullptr;
    }
}

bool PagedMemoryStore::GrowTable(uint32_t count)
{
    if (count <= m_Pages.size())
        return true;
    // Doubling keeps a file written front to back from copying its table at every page.
    if (count > m_Pages.capacity())
    {
        uint64_t doubled = Min(uint64_t(m_Pages.capacity()) * 2, 0x3FFFFFFF);
        if (!m_Pages.reserve(uint32_t(doubled > count ? doubled : count)) && !m_Pages.reserve(count))
            return false;
    }
    return m_Pages.resize(count, nullptr);
}

bool PagedMemoryStore::Lock(void*& data)
{
    m_Mutex.Lock();
    data = nullptr;
    if (m_Size == 0)
        return true;
    if (m_Size <= m_PageSize)
    {
        // A page never written would give a null run for non-empty content: make it, as zeros.
        if (m_Pages[0] == nullptr)
            m_Pages[0] = static_cast<uint8_t*>(CallocWithLabel(1, m_PageSize, 16, m_PageLabel));
        data = m_Pages[0];
        return true;
    }
    data = MallocWithLabel(m_Size, 16, m_PageLabel);
    if (data != nullptr)
        ReadAt(0, m_Size, data);
    return true;
}

void PagedMemoryStore::Unlock(void* data)
{
    if (data != nullptr && (m_Pages.empty() || data != m_Pages[0]))
        FreeWithLabel(data, m_PageLabel);
    m_Mutex.Unlock();
}

uint64_t PagedMemoryStore::ReadAt(uint64_t position, uint64_t size, void* destination)
{
    MutexLock lock(m_Mutex);
    if (position >= m_Size)
        return 0;
    size = Min(size, m_Size - position);
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint32_t index = uint32_t(position / m_PageSize);
    uint32_t offset = uint32_t(position - uint64_t(index) * m_PageSize);
    uint64_t copied = 0;
    while (index < m_Pages.size() && copied < size)
    {
        uint32_t n = uint32_t(Min(size - copied, m_PageSize - offset));
        if (m_Pages[index] != nullptr)
            std::memcpy(out + copied, m_Pages[index] + offset, n);
        else
            std::memset(out + copied, 0, n);
        copied += n;
        ++index;
        offset = 0;
    }
    return copied;
}

uint64_t PagedMemoryStore::WriteAt(uint64_t position, uint64_t size, const void* source)
{
    MutexLock lock(m_Mutex);
    size = ClampToStoreLimit(position, size);
    if (size == 0)
        return 0;
    if (!GrowTable(uint32_t((position + size) / m_PageSize + 1)))
        return 0;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint32_t index = uint32_t(position / m_PageSize);
    uint32_t offset = uint32_t(position - uint64_t(index) * m_PageSize);
    uint64_t written = 0;
    while (written < size)
    {
        uint32_t n = uint32_t(Min(size - written, m_PageSize - offset));
        uint8_t*& page = m_Pages[index];
        if (page == nullptr)
        {
            page = static_cast<uint8_t*>(MallocWithLabel(m_PageSize, 16, m_PageLabel));
            if (page == nullptr)
                break;
            // The bytes this write leaves alone read as zeros, as in a page never written.
            std::memset(page, 0, offset);
            std::memset(page + offset + n, 0, m_PageSize - offset - n);
        }
        std::memcpy(page + offset, in + written, n);
        written += n;
        ++index;
        offset = 0;
    }
    if (position + written > m_Size)
        m_Size = uint32_t(position + written);
    return written;
}

bool PagedMemoryStore::SetLength(uint64_t length)
{
    MutexLock lock(m_Mutex);
    if (length > kMaxDataStoreSize)
        return false;
    uint32_t count = uint32_t(length / m_PageSize + 1);
    if (count > m_Pages.size())
    {
        if (!GrowTable(count))
            return false;
    }
    else
    {
        FreePagesFrom(count);
        m_Pages.resize_uninitialized(count);
    }
    // Bytes cut off now must not come back if the store grows again.
    if (length < m_Size)
    {
        uint32_t last = count - 1;
        uint32_t keep = uint32_t(length - uint64_t(last) * m_PageSize);
        if (m_Pages[last] != nullptr)
            std::memset(m_Pages[last] + keep, 0, m_PageSize - keep);
    }
    m_Size = uint32_t(length);
    return true;
}

uint64_t PagedMemoryStore::Size()
{
    MutexLock lock(m_Mutex);
    return m_Size;
}

DataStore* PagedMemoryStore::Clone()
{
    MutexLock lock(m_Mutex);
    PagedMemoryStore* copy = VELTO_NEW(PagedMemoryStore, kLabelFile)(kLabelFile, m_PageSize);
    if (copy == nullptr)
        return nullptr;
    if (!copy->GrowTable(m_Pages.size()))
    {
        copy->Release();
        return nullptr;
    }
    for (uint32_t i = 0; i < m_Pages.size(); ++i)
    {
        if (m_Pages[i] == nullptr)
            continue;
        copy->m_Pages[i] = static_cast<uint8_t*>(MallocWithLabel(m_PageSize, 16, kLabelFile));
        if (copy->m_Pages[i] == nullptr)
        {
            copy->Release();
            return nullptr;
        }
        std::memcpy(copy->m_Pages[i], m_Pages[i], m_PageSize);
    }
    copy->m_Size = m_Size;
    return copy;
}

uint32_t PagedMemoryStore::PageTableSize()
{
    MutexLock lock(m_Mutex);
    return m_Pages.size();
}

uint32_t PagedMemoryStore::AllocatedPageCount()
{
    MutexLock lock(m_Mutex);
    uint32_t count = 0;
    for (uint8_t* page : m_Pages)
        count += page != nullptr ? 1 : 0;
    return count;
}

ContiguousMemoryStore::ContiguousMemoryStore(MemoryLabel label, void* data, uint32_t size, bool takeOwnership)
    : DataStore(label), m_DataLabel(label)
{
    if (data != nullptr)
    {
        m_Data = static_cast<uint8_t*>(data);
        m_Size = size;
        m_Capacity = size;
        m_Owned = takeOwnership;
    }
    else if (size != 0)
        Reserve(size);
}

ContiguousMemoryStore::~ContiguousMemoryStore()
{
    if (m_Owned)
        FreeWithLabel(m_Data, m_DataLabel);
}

bool ContiguousMemoryStore::Reserve(uint32_t count)
{
    if (m_Owned && count <= m_Capacity)
        return true;
    uint8_t* grown;
    if (m_Owned)
        grown = static_cast<uint8_t*>(ReallocWithLabel(m_Data, count, 16, m_DataLabel));
    else
    {
        grown = static_cast<uint8_t*>(MallocWithLabel(count, 16, m_DataLabel));
        if (grown != nullptr && m_Size != 0)
            std::memcpy(grown, m_Data, m_Size);
    }
    if (grown == nullptr)
        return false;
    m_Data = grown;
    m_Capacity = count;
    m_Owned = true;
    return true;
}

bool ContiguousMemoryStore::Lock(void*& data)
{
    m_Mutex.Lock();
    data = m_Size != 0 ? m_Data : nullptr;
    return true;
}

void ContiguousMemoryStore::Unlock(void*)
{
    m_Mutex.Unlock();
}

uint64_t ContiguousMemoryStore::ReadAt(uint64_t position, uint64_t size, void* destination)
{
    MutexLock lock(m_Mutex);
    if (position >= m_Size)
        return 0;
    size = Min(size, m_Size - position);
    std::memcpy(destination, m_Data + position, size_t(size));
    return size;
}

uint64_t ContiguousMemoryStore::WriteAt(uint64_t position, uint64_t size, const void* source)
{
    MutexLock lock(m_Mutex);
    if (!m_Owned)
        size = position >= m_Capacity ? 0 : Min(size, m_Capacity - position);
    else
        size = ClampToStoreLimit(position, size);
    if (size == 0)
        return 0;
    uint64_t end = position + size;
    if (end > m_Size)
    {
        if (m_Owned && end > m_Capacity)
        {
            uint64_t doubled = uint64_t(m_Capacity) * 2;
            if (!Reserve(uint32_t(Min(end > doubled ? end : doubled, kMaxDataStoreSize))))
                return 0;
        }
        // A gap between the old end and the write reads as zeros.
        if (position > m_Size)
            std::memset(m_Data + m_Size, 0, size_t(position - m_Size));
        m_Size = uint32_t(end);
    }
    std::memcpy(m_Data + position, source, size_t(size));
    return size;
}

bool ContiguousMemoryStore::SetLength(uint64_t length)
{
    MutexLock lock(m_Mutex);
    if (length > kMaxDataStoreSize)
        return false;
    if (length > m_Capacity && !Reserve(uint32_t(length)))
        return false;
    if (length > m_Size)
        std::memset(m_Data + m_Size, 0, size_t(length - m_Size));
    m_Size = uint32_t(length);
    return true;
}

uint64_t ContiguousMemoryStore::Size()
{
    MutexLock lock(m_Mutex);
    return m_Size;
}

DataStore* ContiguousMemoryStore::Clone()
{
    MutexLock lock(m_Mutex);
    ContiguousMemoryStore* copy = VELTO_NEW(ContiguousMemoryStore, kLabelFile)(kLabelFile, nullptr, m_Size, false);
    if (copy == nullptr)
        return nullptr;
    if (copy->WriteAt(0, m_Size, m_Data) != m_Size)
    {
        copy->Release();
        return nullptr;
    }
    return copy;
}

bool ContiguousMemoryStore::OwnsData()
{
    MutexLock lock(m_Mutex);
    return m_Owned;
}

uint32_t ContiguousMemoryStore::Capacity()
{
    MutexLock lock(m_Mutex);
    return m_Capacity;
}
