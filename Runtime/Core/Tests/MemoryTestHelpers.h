#pragma once

// Helpers shared by the memory tests: running code on a second thread (optionally with its own
// temporary stack, as threads started by the engine have) and a small allocator that records its
// blocks and can be told to fail.

#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Memory/MemoryAllocator.h"

#include <cstdlib>
#include <thread>
#include <utility>

// Runs fn on a new thread and waits for it. With a temporary allocator size the thread gets its stack
// at the start and loses it at the end, as engine threads do.
template <typename Function>
void RunOnWorker(Function&& fn, size_t tempAllocatorSize = 0)
{
    std::thread worker(
        [&]
        {
            if (tempAllocatorSize != 0)
                GetAllocationManager().ThreadInitialize(tempAllocatorSize);
            fn();
            if (tempAllocatorSize != 0)
                GetAllocationManager().ThreadCleanup();
        });
    worker.join();
}

// Serves each request from the C library and keeps a list of what it handed out; with failing set
// it refuses every request.
class RecordingAllocator : public MemoryAllocator
{
public:
    explicit RecordingAllocator(const char* name = "RECORDING") : MemoryAllocator(name) {}
    ~RecordingAllocator() override
    {
        for (int i = 0; i < m_Count; ++i)
            std::free(m_Blocks[i].p);
    }

    void* Allocate(size_t size, int alignment) override
    {
        if (failing || m_Count == kMaxBlocks)
            return nullptr;
        void* p = std::aligned_alloc(size_t(alignment), (size + size_t(alignment) - 1) & ~size_t(alignment - 1));
        if (p == nullptr)
            return nullptr;
        m_Blocks[m_Count++] = {p, size};
        RegisterAllocationStats(size, 0);
        return p;
    }
    void* Reallocate(void* p, size_t size, int alignment) override { return nullptr; }
    void Deallocate(void* p) override
    {
        for (int i = 0; i < m_Count; ++i)
        {
            if (m_Blocks[i].p == p)
            {
                RegisterDeallocationStats(m_Blocks[i].size, 0);
                std::free(p);
                m_Blocks[i] = m_Blocks[--m_Count];
                return;
            }
        }
    }
    bool Contains(const void* p) const override { return Find(p) != nullptr; }
    size_t GetPtrSize(const void* p) const override
    {
        const Block* block = Find(p);
        return block ? block->size : 0;
    }

    bool failing = false;

private:
    struct Block
    {
        void* p;
        size_t size;
    };
    const Block* Find(const void* p) const
    {
        for (int i = 0; i < m_Count; ++i)
        {
            if (m_Blocks[i].p == p)
                return &m_Blocks[i];
        }
        return nullptr;
    }

    static constexpr int kMaxBlocks = 64;
    Block m_Blocks[kMaxBlocks] = {};
    int m_Count = 0;
};
