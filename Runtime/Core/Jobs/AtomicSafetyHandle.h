#pragma once

// The native side of the safety checks on buffers shared between scripts and jobs. A buffer carries a
// handle: a pointer to a version word and the version the handle expects. Releasing the buffer
// advances the version, so every copy of the old handle fails its next check. Version words live in
// pooled nodes that are recycled through a lock-free free list and never freed while the engine runs;
// Create and Release are lock-free and allocate nothing once a node is pooled.
//
// Each node holds a primary word 16 bytes in (a multiple of 8) and a secondary word right after it, so
// a handle's pointer tells by its address modulo 8 which word it refers to. Versions count releases
// in steps of 8; bits 0-2 are flags that only handle copies carry (bit 0 allows reading, bit 1 writing,
// bit 2 forbids disposing).

#include <atomic>
#include <cstdint>

struct AtomicSafetyHandle
{
    static constexpr uint32_t kReadFlag = 1;
    static constexpr uint32_t kWriteFlag = 2;
    static constexpr uint32_t kDisposeForbiddenFlag = 4;
    static constexpr uint32_t kVersionStep = 8;

    // Read and written unlocked while another thread may release: relaxed atomics, plain moves on x86.
    std::atomic<uint32_t>* versionNode = nullptr;
    uint32_t version = 0;

    // A handle to the primary word of a pooled (or new) node; a null handle when no node can be had.
    static AtomicSafetyHandle Create();
    // Advances both versions of a valid handle's node and recycles the node; a handle whose version is
    // no longer current is refused with "The Handle has already been released.".
    static void Release(AtomicSafetyHandle handle);
    static void EnforceAllBufferJobsHaveCompletedAndRelease(AtomicSafetyHandle handle) { Release(handle); }
    // Points a valid handle at its node's secondary word and that word's version.
    static void UseSecondaryVersion(AtomicSafetyHandle& handle);
    // Advances the secondary version of a handle to the primary word; other handles are refused with
    // an error.
    static void BumpSecondaryVersion(AtomicSafetyHandle handle);

    // Each raises InvalidOperationException "The Buffer has been deallocated." when the check fails.
    static void CheckReadAndThrowNoEarlyOut(AtomicSafetyHandle handle);
    static void CheckWriteAndThrowNoEarlyOut(AtomicSafetyHandle handle);
    static void CheckDeallocateAndThrow(AtomicSafetyHandle handle);

    static bool IsSecondaryVersion(AtomicSafetyHandle handle)
    {
        return (reinterpret_cast<uintptr_t>(handle.versionNode) & 7) == 4;
    }
    // The node of a handle whose version is current, or null.
    static void* GetValidNode(AtomicSafetyHandle handle);
    // Releases the handle when it is current, then gives it a new node.
    static void ReleaseAndCreate(AtomicSafetyHandle& handle);
};

static_assert(sizeof(std::atomic<uint32_t>) == 4);
static_assert(sizeof(AtomicSafetyHandle) == 8, "managed structures hold the handle by value");

// Nodes made up front by the initialise step.
constexpr uint32_t kAtomicSafetyPreallocatedNodes = 256;

// The two steps of the node pool, registered with the runtime initialize-and-cleanup passes: the
// first makes the pool with its pre-allocated nodes; the second frees every free node and the pool.
void InitializeAtomicSafetyNodePool(void* userData);
void CleanupAtomicSafetyNodePool(void* userData);
// Free nodes in the pool now (0 without a pool). For tests and statistics: the list is briefly
// taken whole while it is counted.
uint32_t CountFreeAtomicSafetyNodes();
