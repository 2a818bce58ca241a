#include "Runtime/Core/Memory/PagePool.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Text/NumberConversion.h"

namespace
{
constexpr uint32_t kPageAlignment = 64;
} // namespace

void PagePool::Initialize(const char* name, MemoryLabel label)
{
    m_Name = name != nullptr ? name : "";
    m_Label = label;
    m_PageCount.store(0, std::memory_order_relaxed);
}

void* PagePool::NewPage(uint32_t size)
{
    int32_t index = m_PageCount.fetch_add(1, std::memory_order_relaxed);
    if (uint32_t(index) >= kMaxPages)
    {
        EngineString limit = FormatBytes(kMaxReportedBytes);
        CoreLogReportFormat(kLogModeSevereError, __FILE__, __LINE__,
                            "%s Page Allocator out of memory. Maximum allowed memory: %s", m_Name, limit.c_str());
        return nullptr;
    }
    void* page = MallocWithLabel(size, kPageAlignment, m_Label, 0, __FILE__, __LINE__);
    m_Pages[index] = page;
    return page;
}

void PagePool::ReleaseAll()
{
    uint32_t count = GetPageCount();
    if (count > kMaxPages)
        count = kMaxPages;
    for (uint32_t i = 0; i < count; ++i)
    {
        FreeWithLabel(m_Pages[i], m_Label);
        m_Pages[i] = nullptr;
    }
    m_PageCount.store(0, std::memory_order_relaxed);
}

PageAllocator::PageAllocator(PagePool& pool) : m_Pool(&pool)
{
    NewPage(PagePool::kDefaultPageSize);
}

void PageAllocator::NewPage(uint32_t size)
{
    m_Page = m_Pool != nullptr ? static_cast<char*>(m_Pool->NewPage(size)) : nullptr;
    m_Used = 0;
    // A refused page leaves nothing current, so the next request asks the pool again.
    m_PageSize = m_Page != nullptr ? size : 0;
}

void* PageAllocator::AllocateFromNewPage(uint32_t n)
{
    NewPage(n > PagePool::kDefaultPageSize ? n : PagePool::kDefaultPageSize);
    if (m_Page == nullptr)
        return nullptr;
    void* result = m_Page + m_Used;
    m_Used += n;
    return result;
}
