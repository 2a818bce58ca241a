#pragma once

// Every GL buffer object of the device, and the process-wide pool that recycles them. A buffer the GPU
// may still read is never rewritten: its owner returns it to the pool and takes another, and the pool
// hands a returned buffer out again only once the frame that last used it has completed on the GPU (one
// GL fence per presented frame, or a delay of four frames where fences are missing). Idle pooled buffers
// are destroyed after a while, large ones sooner. Thread of the GL context only; no locks.

#include "Runtime/Core/Containers/LabelledStlAllocator.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

class DataBufferPoolGLES;

// Usage kinds: 0-2 vertex static, dynamic, streamed; 3 vertex storage re-specified before each upload;
// 4-6 index static, dynamic, streamed; 7 static data; 8 uniform buffers; 9 compute and structured
// buffers (reused at their exact size only); 10 zero-filled auxiliary buffers.
enum DataBufferUsage : uint32_t
{
    kDataBufferVertexStatic = 0,
    kDataBufferVertexDynamic = 1,
    kDataBufferVertexStream = 2,
    kDataBufferVertexCopy = 3,
    kDataBufferIndexStatic = 4,
    kDataBufferIndexDynamic = 5,
    kDataBufferIndexStream = 6,
    kDataBufferStatic = 7,
    kDataBufferUniform = 8,
    kDataBufferCompute = 9,
    kDataBufferAuxiliary = 10,
    kDataBufferUsageCount = 11,
};

struct DataBufferGLES
{
    DataBufferPoolGLES* pool;
    uint32_t glBuffer;
    uint32_t size;
    uint32_t usage;
    uint32_t glUsage;
    bool storageAllocated;
    bool mappedReadOnly;
    uint32_t allocFrame;
    uint32_t updateFrame;
    uint32_t useFrame;

    // With zeroFill the storage is made at once and cleared.
    void Init(DataBufferPoolGLES* owner, uint32_t bytes, uint32_t usageKind, bool zeroFill);
    // Specifies (or re-specifies, orphaning the old storage) the whole storage; answers the frame.
    uint32_t AllocateStorage(uint32_t bytes, const void* data);
    void EnsureStorage(uint32_t bytes);
    uint32_t Upload(uint32_t offset, uint32_t length, const void* data);
    // Null when the driver cannot map; callers cope.
    void* Map(uint32_t offset, uint32_t length, uint32_t access);
    void FlushMappedRange(uint32_t offset, uint32_t length);
    void Unmap();
    void CopyFrom(const DataBufferGLES& source, uint32_t sourceOffset, uint32_t destinationOffset, uint32_t bytes);
    void MarkUpdated();
    // Every buffer a draw or dispatch reads is marked in the pool's current frame.
    void MarkUsed();
    bool IsBusy() const;
    // The wrapper's buffer target index the storage calls go through.
    int32_t TargetIndex() const;
};

class DataBufferPoolGLES
{
public:
    // The pool, created on first use.
    static DataBufferPoolGLES& Get();
    // The pool when it exists, else null.
    static DataBufferPoolGLES* Peek();
    // DestroyAll, then the pool itself is freed and forgotten.
    static void Shutdown();

    // The smallest free buffer of the usage that is large enough and not too large (up to half again
    // the request, at least the minimum buffer size; usage 9 the exact size only), else a new one of the
    // request raised to the minimum buffer size (usage 9 unraised). Null, with an error, for a usage
    // that is not a kind.
    DataBufferGLES* Acquire(uint32_t size, uint32_t usage, bool zeroFill);
    // Busy buffers wait in the pending list; null is ignored and a buffer of no kind is refused.
    void Release(DataBufferGLES* buffer);
    // What owners call: Release into the pool, or, with no pool left (after Shutdown), the buffer is
    // destroyed at once.
    static void ReturnBuffer(DataBufferGLES* buffer);
    // Once per presented frame: completed frames from the fences, the next frame, pending buffers that
    // became free, and every tenth frame the trim of idle buffers.
    void FrameStep();
    // Every pooled buffer and its GL buffer.
    void DestroyAll();
    // Every pooled buffer without GL calls, after the context is lost.
    void AbandonAll();

    uint32_t CurrentFrame() const { return m_CurrentFrame; }
    uint32_t CompletedFrame() const { return m_CompletedFrame; }
    size_t PendingCount() const { return m_Pending.size(); }
    size_t FreeCount(uint32_t usage) const { return usage < kDataBufferUsageCount ? m_Free[usage].size() : 0; }
    size_t FenceCount() const { return m_Fences.size(); }

    DataBufferPoolGLES();
    ~DataBufferPoolGLES();
    DataBufferPoolGLES(const DataBufferPoolGLES&) = delete;
    DataBufferPoolGLES& operator=(const DataBufferPoolGLES&) = delete;

private:
    struct Fence
    {
        void* sync;
        uint32_t frame;
    };
    using FreeMap = std::multimap<uint32_t, DataBufferGLES*, std::less<uint32_t>,
                                  LabelledStlAllocator<std::pair<const uint32_t, DataBufferGLES*>, kLabelGfxDevice>>;

    void MakeFree(DataBufferGLES* buffer);
    void Trim();
    // With deleteGL false nothing calls GL.
    void FreeEverything(bool deleteGL);

    uint32_t m_CurrentFrame;
    std::vector<DataBufferGLES*, LabelledStlAllocator<DataBufferGLES*, kLabelGfxDevice>> m_Pending;
    FreeMap m_Free[kDataBufferUsageCount];
    // Nodes of the free maps taken out by acquisitions, reused by the next buffers made free: a buffer
    // going round the pool allocates nothing.
    std::vector<FreeMap::node_type, LabelledStlAllocator<FreeMap::node_type, kLabelGfxDevice>> m_SpareNodes;
    std::deque<Fence, LabelledStlAllocator<Fence, kLabelGfxDevice>> m_Fences;
    uint32_t m_CompletedFrame;
};
