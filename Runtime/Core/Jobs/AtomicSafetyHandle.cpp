#include "Runtime/Core/Jobs/AtomicSafetyHandle.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Registries/InvalidOperationException.h"
#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/LockFreeStack.h"

#include <cstddef>
#include <cstdio>
#include <new>

namespace
{
struct alignas(16) AtomicSafetyNode
{
    LockFreeLink link;
    uint32_t padding[3];
    std::atomic<uint32_t> primaryVersion;
    std::atomic<uint32_t> secondaryVersion;
};
static_assert(offsetof(AtomicSafetyNode, primaryVersion) == 16 && offsetof(AtomicSafetyNode, secondaryVersion) == 20);

struct AtomicSafetyNodePool
{
    LockFreeStack freeNodes;
    MemoryLabel label;
};

constexpr int32_t kReleaseErrorLine = 62;
constexpr int32_t kSecondaryErrorLine = 84;
constexpr uint32_t kFlagBits = AtomicSafetyHandle::kReadFlag | AtomicSafetyHandle::kWriteFlag;
constexpr size_t kExceptionMessageSize = 512;

AtomicSafetyNodePool* g_NodePool = nullptr;

RegisterRuntimeInitializeAndCleanup s_NodePoolRegistration(&InitializeAtomicSafetyNodePool,
                                                           &CleanupAtomicSafetyNodePool);

AtomicSafetyNode* NewNode()
{
    void* memory =
        NewWithLabel(sizeof(AtomicSafetyNode), kLabelPoolAlloc, alignof(AtomicSafetyNode), __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    AtomicSafetyNode* node = new (memory) AtomicSafetyNode;
    node->link.next = nullptr;
    node->primaryVersion.store(0, std::memory_order_relaxed);
    node->secondaryVersion.store(0, std::memory_order_relaxed);
    return node;
}

AtomicSafetyNode* NodeOf(std::atomic<uint32_t>* word)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(word);
    size_t offset =
        (address & 7) == 0 ? offsetof(AtomicSafetyNode, primaryVersion) : offsetof(AtomicSafetyNode, secondaryVersion);
    return reinterpret_cast<AtomicSafetyNode*>(address - offset);
}

// The version a handle expects is current, flag bits 0 and 1 aside.
bool IsCurrent(AtomicSafetyHandle handle)
{
    return handle.versionNode != nullptr &&
           ((handle.versionNode->load(std::memory_order_relaxed) ^ handle.version) & ~kFlagBits) == 0;
}

uint32_t Advanced(uint32_t version)
{
    return (version & ~kFlagBits) + AtomicSafetyHandle::kVersionStep;
}

void RaiseDeallocated()
{
    char message[kExceptionMessageSize];
    snprintf(message, sizeof(message), "%s", "The Buffer has been deallocated.");
    RaiseInvalidOperationException("%s", message);
}

// A handle copy that carries the access flag passes; any other must match the word, whose other
// access bit does not count.
void CheckAccess(AtomicSafetyHandle handle, uint32_t accessFlag, uint32_t otherFlag)
{
    if (handle.versionNode == nullptr)
        return RaiseDeallocated();
    if ((handle.version & accessFlag) != 0)
        return;
    if (handle.version != (handle.versionNode->load(std::memory_order_relaxed) & ~otherFlag))
        RaiseDeallocated();
}
} // namespace

AtomicSafetyHandle AtomicSafetyHandle::Create()
{
    AtomicSafetyNode* node = nullptr;
    if (g_NodePool != nullptr)
        node = reinterpret_cast<AtomicSafetyNode*>(g_NodePool->freeNodes.Pop());
    if (node == nullptr)
        node = NewNode();
    AtomicSafetyHandle handle;
    if (node == nullptr)
        return handle;
    handle.versionNode = &node->primaryVersion;
    handle.version = node->primaryVersion.load(std::memory_order_relaxed);
    return handle;
}

void AtomicSafetyHandle::Release(AtomicSafetyHandle handle)
{
    if (!IsCurrent(handle))
    {
        CoreLogReport("The Handle has already been released.", kLogModeError, "", kReleaseErrorLine);
        return;
    }
    // Only one of two racing releases may win the word, or the node would be pushed twice.
    uint32_t current = handle.versionNode->load(std::memory_order_relaxed);
    if (((current ^ handle.version) & ~kFlagBits) != 0 ||
        !handle.versionNode->compare_exchange_strong(current, Advanced(current), std::memory_order_relaxed))
    {
        CoreLogReport("The Handle has already been released.", kLogModeError, "", kReleaseErrorLine);
        return;
    }
    AtomicSafetyNode* node = NodeOf(handle.versionNode);
    std::atomic<uint32_t>& other =
        handle.versionNode == &node->primaryVersion ? node->secondaryVersion : node->primaryVersion;
    other.store(Advanced(other.load(std::memory_order_relaxed)), std::memory_order_relaxed);
    if (g_NodePool != nullptr)
        g_NodePool->freeNodes.Push(&node->link);
}

void AtomicSafetyHandle::UseSecondaryVersion(AtomicSafetyHandle& handle)
{
    if (!IsCurrent(handle))
    {
        CoreLogReport("The Handle has already been released.", kLogModeError, "", kSecondaryErrorLine);
        return;
    }
    AtomicSafetyNode* node = NodeOf(handle.versionNode);
    handle.versionNode = &node->secondaryVersion;
    handle.version = node->secondaryVersion.load(std::memory_order_relaxed);
}

void AtomicSafetyHandle::BumpSecondaryVersion(AtomicSafetyHandle handle)
{
    // The word after a secondary one lies outside the node.
    if (handle.versionNode == nullptr || IsSecondaryVersion(handle))
    {
        CoreLogReport("AtomicSafetyHandle::BumpSecondaryVersion needs a handle to the primary version.", kLogModeError,
                      __FILE__, __LINE__);
        return;
    }
    NodeOf(handle.versionNode)->secondaryVersion.fetch_add(kVersionStep, std::memory_order_relaxed);
}

void AtomicSafetyHandle::CheckReadAndThrowNoEarlyOut(AtomicSafetyHandle handle)
{
    CheckAccess(handle, kReadFlag, kWriteFlag);
}

void AtomicSafetyHandle::CheckWriteAndThrowNoEarlyOut(AtomicSafetyHandle handle)
{
    CheckAccess(handle, kWriteFlag, kReadFlag);
}

void AtomicSafetyHandle::CheckDeallocateAndThrow(AtomicSafetyHandle handle)
{
    if (handle.versionNode == nullptr || (handle.version & kDisposeForbiddenFlag) != 0)
        return RaiseDeallocated();
    if (handle.version != (handle.versionNode->load(std::memory_order_relaxed) & ~kDisposeForbiddenFlag))
        RaiseDeallocated();
}

void* AtomicSafetyHandle::GetValidNode(AtomicSafetyHandle handle)
{
    return IsCurrent(handle) ? NodeOf(handle.versionNode) : nullptr;
}

void AtomicSafetyHandle::ReleaseAndCreate(AtomicSafetyHandle& handle)
{
    if (IsCurrent(handle))
        Release(handle);
    handle = Create();
}

void InitializeAtomicSafetyNodePool(void*)
{
    if (g_NodePool != nullptr)
        return;
    void* memory = NewWithLabel(sizeof(AtomicSafetyNodePool), kLabelPoolAlloc, 16, __FILE__, __LINE__);
    if (memory == nullptr)
        return;
    AtomicSafetyNodePool* pool = new (memory) AtomicSafetyNodePool;
    pool->freeNodes.Initialize();
    pool->label = kLabelPoolAlloc;
    for (uint32_t i = 0; i < kAtomicSafetyPreallocatedNodes; ++i)
    {
        AtomicSafetyNode* node = NewNode();
        if (node == nullptr)
            break;
        pool->freeNodes.Push(&node->link);
    }
    g_NodePool = pool;
}

void CleanupAtomicSafetyNodePool(void*)
{
    AtomicSafetyNodePool* pool = g_NodePool;
    if (pool == nullptr)
        return;
    g_NodePool = nullptr;
    LockFreeLink* node = pool->freeNodes.PopAll();
    while (node != nullptr)
    {
        LockFreeLink* next = node->next;
        FreeWithLabel(node, pool->label);
        node = next;
    }
    MemoryLabel label = pool->label;
    pool->~AtomicSafetyNodePool();
    FreeWithLabel(pool, label);
}

uint32_t CountFreeAtomicSafetyNodes()
{
    if (g_NodePool == nullptr)
        return 0;
    uint32_t count = 0;
    LockFreeLink* chain = g_NodePool->freeNodes.PopAll();
    LockFreeLink* last = nullptr;
    for (LockFreeLink* node = chain; node != nullptr; node = node->next)
    {
        last = node;
        ++count;
    }
    if (chain != nullptr)
        g_NodePool->freeNodes.PushList(chain, last);
    return count;
}
