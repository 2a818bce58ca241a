#pragma once

// Shared by the 8-bit and float blitters only: per-call temporary memory and the row loops.

#include "Runtime/Graphics/Image/Blitter.h"

#include <cstddef>
#include <cstdint>

namespace blitter_detail
{
// A "TempAlloc" block freed on destruction. The size is computed in 64 bits; a size above 2 GiB or an
// allocation failure leaves it null with an error.
class TempBuffer
{
public:
    TempBuffer() = default;
    TempBuffer(uint64_t count, uint64_t elementSize) { Allocate(count, elementSize); }
    ~TempBuffer() { Free(); }
    TempBuffer(const TempBuffer&) = delete;
    TempBuffer& operator=(const TempBuffer&) = delete;

    bool Allocate(uint64_t count, uint64_t elementSize);
    void Free();
    uint8_t* Get() const { return m_Data; }

private:
    uint8_t* m_Data = nullptr;
};

// "TempAlloc" memory with the 64-bit size check; null with an error on refusal.
uint8_t* AllocateTemp(uint64_t count, uint64_t elementSize);
void FreeTemp(void* p);

// Converts min(heights) rows of min(widths) pixels with the plan.
void ConvertRows(const ImageSpan& source, const ImageSpan& destination, PixelConverter& plan);

inline PixelConverter DirectPlan(BlitRowFunction function)
{
    PixelConverter plan;
    plan.first = function;
    return plan;
}

// Two steps through an ARGB32 row.
inline PixelConverter TwoStepPlan(BlitRowFunction toARGB32, BlitRowFunction fromARGB32)
{
    PixelConverter plan;
    plan.twoStep = true;
    plan.first = toARGB32;
    plan.second = fromARGB32;
    plan.intermediatePixelSize = 4;
    return plan;
}

void LogUnsupportedBlit(int32_t sourceFormat, int32_t destinationFormat);
} // namespace blitter_detail
