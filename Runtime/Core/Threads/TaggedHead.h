#pragma once

// The 8-byte head word of the lock-free containers: a pointer in the low 32 bits and a tag in the high
// 32 bits that changes with every successful update, so a node that leaves and comes back between a
// reader's load and its compare-exchange cannot pass for an unchanged head. The whole word is updated
// with one locked 64-bit compare-exchange (cmpxchg8b).

#include <atomic>
#include <cstdint>

static_assert(sizeof(void*) == 4, "tagged heads pack a 32-bit pointer beside the tag");
static_assert(std::atomic<uint64_t>::is_always_lock_free, "tagged heads need an 8-byte compare-exchange");

// A plain uint64_t member is only 4-aligned in i386 records: the atomic is 8-aligned.
using TaggedHeadWord = std::atomic<uint64_t>;
static_assert(sizeof(TaggedHeadWord) == 8 && alignof(TaggedHeadWord) == 8);

inline uint64_t PackTaggedHead(const void* pointer, uint32_t tag)
{
    return (uint64_t(tag) << 32) | uint64_t(reinterpret_cast<uintptr_t>(pointer));
}

template <typename T = void>
inline T* TaggedHeadPointer(uint64_t word)
{
    return reinterpret_cast<T*>(uintptr_t(uint32_t(word)));
}

inline uint32_t TaggedHeadTag(uint64_t word)
{
    return uint32_t(word >> 32);
}

// The link word that begins every node of the intrusive containers. Nodes may be read by a thread that
// lost the race for them, so the link is always accessed atomically. Loads acquire: the queue publishes a
// node by storing the link alone, so what the producer wrote into the node before is ordered for the
// reader only through this load (on x86 it costs nothing over a relaxed one). Stores are relaxed: a node
// is linked before the locked operation (a release) that publishes it, or by the queue's own release store.
struct LockFreeLink
{
    LockFreeLink* next;
};

inline LockFreeLink* LoadLink(const LockFreeLink* node)
{
    return __atomic_load_n(&node->next, __ATOMIC_ACQUIRE);
}

inline void StoreLink(LockFreeLink* node, LockFreeLink* next)
{
    __atomic_store_n(&node->next, next, __ATOMIC_RELAXED);
}
