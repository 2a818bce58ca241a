#pragma once

// Two-level segregated-fit heap over one caller-owned buffer: constant-time malloc and free through
// two bitmap scans. The control structure sits at the start of the buffer and the pool follows it.
// The heap takes no locks and allocates nothing: its owner serialises all calls on one heap.
//
// Block sizes are multiples of 4, at least 12 and at most 2^30; each block costs a 4-byte header.
// Every failure is a null result (only tlsf_create prints, to standard output).

#include <cstddef>
#include <cstdint>

using tlsf_t = void*;
// Called for every block of the pool in address order.
using tlsf_walker = void (*)(void* ptr, size_t size, int used, void* user);

// Returns the heap (the buffer's address) or null when the pool would be out of range.
tlsf_t tlsf_create(void* memory, size_t bytes);
void tlsf_destroy(tlsf_t tlsf);

void* tlsf_malloc(tlsf_t tlsf, size_t size);
void* tlsf_memalign(tlsf_t tlsf, size_t align, size_t size);
void* tlsf_realloc(tlsf_t tlsf, void* ptr, size_t size);
void* tlsf_aligned_realloc(tlsf_t tlsf, void* ptr, size_t align, size_t size);
void tlsf_free(tlsf_t tlsf, void* ptr);

// Usable size of a block (0 for null); at least the size asked for. Inline because the owner asks for it
// on every allocation and free: the size word sits just before the pointer, its two low bits flags.
inline size_t tlsf_block_size(const void* ptr)
{
    return ptr ? static_cast<const uint32_t*>(ptr)[-1] & ~uint32_t(3) : 0;
}
// Bytes of the buffer taken by the control structure and the pool's end blocks.
size_t tlsf_overhead();
// 0 when consistent, otherwise the negative count of inconsistencies found.
int tlsf_check(tlsf_t tlsf);
// Null walker prints each block to standard output.
void tlsf_walk(tlsf_t tlsf, tlsf_walker walker, void* user);

constexpr size_t kTLSFOverhead = 3196;
constexpr size_t kTLSFMinimumBlockSize = 12;
constexpr size_t kTLSFMaximumBlockSize = size_t(1) << 30;
