#pragma once

// Bump allocation from pages of 32 KB (or larger) that are all released together. A PagePool owns
// the pages; a PageAllocator carves blocks from the pool's current page one after the other, with no
// alignment and no individual free. Only the pool's page count is atomic: several threads may take
// pages from one pool, each through its own PageAllocator.

#include "Runtime/Core/Memory/MemoryLabel.h"

#include <atomic>
#include <cstdint>

class PagePool
{
public:
    static constexpr uint32_t kMaxPages = 8192;
    static constexpr uint32_t kDefaultPageSize = 32768;
    // The limit named in the message, whatever the pages' sizes.
    static constexpr int64_t kMaxReportedBytes = int64_t(kMaxPages) * kDefaultPageSize;

    PagePool() = default;
    PagePool(const PagePool&) = delete;
    PagePool& operator=(const PagePool&) = delete;

    // The name is not copied: it must outlive the pool.
    void Initialize(const char* name, MemoryLabel label);
    // A new page of size bytes (alignment 64); null with an error once kMaxPages pages are taken, or
    // when the memory cannot be had.
    void* NewPage(uint32_t size = kDefaultPageSize);
    // Frees every page taken so far.
    void ReleaseAll();

    // Pages asked for since the last release, refused ones included.
    uint32_t GetPageCount() const { return uint32_t(m_PageCount.load(std::memory_order_relaxed)); }
    MemoryLabel GetLabel() const { return m_Label; }

private:
    MemoryLabel m_Label = kLabelDefault;
    const char* m_Name = "";
    void* m_Pages[kMaxPages] = {};
    std::atomic<int32_t> m_PageCount{0};
};

class PageAllocator
{
public:
    // Draws from nothing: every allocation gives null.
    PageAllocator() = default;
    // Takes a first page of the default size.
    explicit PageAllocator(PagePool& pool);

    // Makes a new page of size bytes current.
    void NewPage(uint32_t size);
    // n bytes from the current page, after a new page of at least the default size when n does not
    // fit; null when the pool gives no page.
    void* Allocate(uint32_t n)
    {
        if (m_Page == nullptr || n > m_PageSize - m_Used)
            return AllocateFromNewPage(n);
        void* result = m_Page + m_Used;
        m_Used += n;
        return result;
    }

    uint32_t GetPageSize() const { return m_PageSize; }
    uint32_t GetUsed() const { return m_Used; }

private:
    void* AllocateFromNewPage(uint32_t n);

    char* m_Page = nullptr;
    uint32_t m_Used = 0;
    uint32_t m_PageSize = 0;
    PagePool* m_Pool = nullptr;
};
