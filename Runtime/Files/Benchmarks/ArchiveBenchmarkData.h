#pragma once

// Data shared by the archive benchmarks.

#include "Tools/ArchiveFileWriter/ArchiveFileWriter.h"

#include <cstdint>

// Text-like bytes that compress about as well as typical asset data.
inline ByteVector SampleBytes(uint32_t size)
{
    ByteVector bytes(size);
    uint32_t state = 12345;
    for (uint32_t i = 0; i < size; ++i)
    {
        state = state * 1103515245u + 12345u;
        bytes[i] = (state >> 16) % 5 == 0 ? uint8_t(state >> 24) : uint8_t("assetdata"[i % 9]);
    }
    return bytes;
}
