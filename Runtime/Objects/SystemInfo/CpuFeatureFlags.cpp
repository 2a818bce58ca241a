#include "Runtime/Objects/SystemInfo/CpuFeatureFlags.h"

#include <cpuid.h>

namespace
{
constexpr bool HasBit(uint32_t value, int bit)
{
    return ((value >> bit) & 1u) != 0;
}

class ProcessorInstructions final : public CpuInstructionSource
{
public:
    CpuidRegisters Cpuid(uint32_t leaf, uint32_t subLeaf) const override
    {
        CpuidRegisters r;
        // Zeros for a leaf beyond the highest one, and on a processor without CPUID at all (early 32-bit
        // parts), where the highest leaf reads as 0.
        const uint32_t highest = __get_cpuid_max(leaf & 0x80000000u, nullptr);
        if (highest == 0 || highest < leaf)
            return r;
        __cpuid_count(leaf, subLeaf, r.eax, r.ebx, r.ecx, r.edx);
        return r;
    }

    uint64_t Xgetbv(uint32_t index) const override
    {
        uint32_t low = 0;
        uint32_t high = 0;
        __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(index));
        return (uint64_t(high) << 32) | low;
    }
};

const CpuFeatureFlags& DetectedFlags()
{
    // A local static, so that initialisers of other files that run first still read detected flags.
    static const CpuFeatureFlags flags = DetectCpuFeatures(GetProcessorInstructionSource());
    return flags;
}

// Detects before main, while the program has one thread. It lives beside the accessor so that a static
// link, which drops unreferenced objects with their initialisers, keeps it whenever the flags are read.
struct CpuFeatureDetection
{
    CpuFeatureDetection() { DetectedFlags(); }
} g_CpuFeatureDetection;
} // namespace

const CpuInstructionSource& GetProcessorInstructionSource()
{
    static const ProcessorInstructions source;
    return source;
}

CpuFeatureFlags DetectCpuFeatures(const CpuInstructionSource& source)
{
    CpuFeatureFlags flags;
    const uint32_t highestLeaf = source.Cpuid(0, 0).eax;
    CpuidRegisters leaf1;
    if (highestLeaf != 0)
        leaf1 = source.Cpuid(1, 0);

    flags.sse2 = HasBit(leaf1.edx, 26);
    flags.sse3 = HasBit(leaf1.ecx, 0);
    flags.ssse3 = HasBit(leaf1.ecx, 9);
    flags.sse41 = HasBit(leaf1.ecx, 19);
    flags.sse42 = HasBit(leaf1.ecx, 20);

    // OSXSAVE (27) and AVX (28): the instructions exist and XGETBV may be asked whether the operating
    // system saves the SSE (1) and AVX (2) register state.
    if (HasBit(leaf1.ecx, 27) && HasBit(leaf1.ecx, 28))
    {
        const uint64_t enabledState = source.Xgetbv(0);
        flags.avx = (enabledState & 0x6u) == 0x6u;
        if (flags.avx && highestLeaf > 6)
        {
            const CpuidRegisters leaf7 = source.Cpuid(7, 0);
            flags.avx2 = HasBit(leaf7.ebx, 5);
            flags.avx512f = HasBit(leaf7.ebx, 16);
        }
    }

    flags.f16c = HasBit(leaf1.ecx, 29);
    flags.fma = HasBit(leaf1.ecx, 12);
    flags.detected = true;
    return flags;
}

const CpuFeatureFlags& GetCpuFeatureFlags()
{
    return DetectedFlags();
}
