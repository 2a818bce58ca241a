#pragma once

// Which x86 instruction-set extensions the processor offers and the operating system enables. Detected
// once, before main, and read-only afterwards, so readers on any thread need no lock.

#include <cstdint>

struct CpuFeatureFlags
{
    bool sse2 = false;
    bool sse3 = false;
    bool ssse3 = false;
    bool sse41 = false;
    bool sse42 = false;
    // Also needs the operating system to save the AVX register state.
    bool avx = false;
    bool avx2 = false;
    bool avx512f = false;
    bool f16c = false;
    bool fma = false;
    // Set once detection has run.
    bool detected = false;
};

struct CpuidRegisters
{
    uint32_t eax = 0;
    uint32_t ebx = 0;
    uint32_t ecx = 0;
    uint32_t edx = 0;
};

// Where detection gets its answers: the processor itself, or a test's stand-in.
class CpuInstructionSource
{
public:
    virtual ~CpuInstructionSource() = default;
    virtual CpuidRegisters Cpuid(uint32_t leaf, uint32_t subLeaf) const = 0;
    // Asked only when the processor reports OSXSAVE: the instruction faults otherwise.
    virtual uint64_t Xgetbv(uint32_t index) const = 0;
};

// The instructions of the processor this program runs on.
const CpuInstructionSource& GetProcessorInstructionSource();

CpuFeatureFlags DetectCpuFeatures(const CpuInstructionSource& source);

// This processor's flags, detected during static initialisation.
const CpuFeatureFlags& GetCpuFeatureFlags();
