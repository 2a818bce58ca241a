#pragma once

// Inputs of the archive fuzzing, shared by the libFuzzer targets and the bounded mutation test of the
// file tests. Both run under the fuzzing decode limits, so no input allocates more than a few MiB.

#include <cstddef>
#include <cstdint>

// The bytes are opened as an archive over a memory entry; on success the nodes are listed and every
// node is read (up to a bounded total). Returns the result of Open.
int FuzzArchiveInput(const uint8_t* data, size_t size);

// The first byte picks the kind (1 to 3) and the output bound; the rest is a payload decoded in one
// call and, for LZMA, also as a stream in small steps. Returns the number of calls that succeeded.
int FuzzCodecInput(const uint8_t* data, size_t size);

// One live block under each label the reading allocates with, held for the length of a fuzzing run.
// The heaps release a pool once it is empty; under the address sanitizer every released pool is
// quarantined, and thousands of archives opened one after the other would take pool after pool until
// the 32-bit address space runs out.
class ArchiveFuzzPools
{
public:
    ArchiveFuzzPools();
    ~ArchiveFuzzPools();
    ArchiveFuzzPools(const ArchiveFuzzPools&) = delete;
    ArchiveFuzzPools& operator=(const ArchiveFuzzPools&) = delete;

private:
    void* m_Blocks[12] = {};
};
