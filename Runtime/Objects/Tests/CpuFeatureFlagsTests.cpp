#include "Runtime/Objects/SystemInfo/CpuFeatureFlags.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace
{
// A processor made of register values; records what detection asked of it.
class FakeProcessor : public CpuInstructionSource
{
public:
    uint32_t highestLeaf = 7;
    uint32_t leaf1Ecx = 0;
    uint32_t leaf1Edx = 0;
    uint32_t leaf7Ebx = 0;
    uint64_t enabledState = 0;
    mutable int leaf1Calls = 0;
    mutable int leaf7Calls = 0;
    mutable int xgetbvCalls = 0;

    CpuidRegisters Cpuid(uint32_t leaf, uint32_t subLeaf) const override
    {
        CpuidRegisters r;
        if (leaf == 0)
            r.eax = highestLeaf;
        else if (leaf == 1)
        {
            ++leaf1Calls;
            r.ecx = leaf1Ecx;
            r.edx = leaf1Edx;
        }
        else if (leaf == 7)
        {
            ++leaf7Calls;
            EXPECT_EQ(subLeaf, 0u);
            r.ebx = leaf7Ebx;
        }
        return r;
    }
    uint64_t Xgetbv(uint32_t index) const override
    {
        ++xgetbvCalls;
        EXPECT_EQ(index, 0u);
        return enabledState;
    }
};

constexpr uint32_t kSse3 = 1u << 0, kSsse3 = 1u << 9, kFma = 1u << 12, kSse41 = 1u << 19, kSse42 = 1u << 20,
                   kOsxsave = 1u << 27, kAvx = 1u << 28, kF16c = 1u << 29;
constexpr uint32_t kSse2 = 1u << 26;
constexpr uint32_t kAvx2 = 1u << 5, kAvx512f = 1u << 16;
constexpr uint64_t kSseAndAvxState = 0x6;

// Everything a processor of the AVX-512 generation reports.
FakeProcessor FullProcessor()
{
    FakeProcessor p;
    p.highestLeaf = 13;
    p.leaf1Ecx = kSse3 | kSsse3 | kFma | kSse41 | kSse42 | kOsxsave | kAvx | kF16c;
    p.leaf1Edx = kSse2;
    p.leaf7Ebx = kAvx2 | kAvx512f;
    p.enabledState = 0x7 | 0xE0;
    return p;
}

TEST(CpuFeatureFlagsTest, AllReported)
{
    FakeProcessor p = FullProcessor();
    CpuFeatureFlags f = DetectCpuFeatures(p);
    EXPECT_TRUE(f.sse2 && f.sse3 && f.ssse3 && f.sse41 && f.sse42 && f.avx && f.avx2 && f.avx512f && f.f16c && f.fma);
    EXPECT_TRUE(f.detected);
}

TEST(CpuFeatureFlagsTest, EachBitSetsItsOwnFlag)
{
    struct Case
    {
        uint32_t ecx;
        uint32_t edx;
        bool CpuFeatureFlags::*flag;
    };
    const Case cases[] = {
        {0, kSse2, &CpuFeatureFlags::sse2},   {kSse3, 0, &CpuFeatureFlags::sse3},
        {kSsse3, 0, &CpuFeatureFlags::ssse3}, {kSse41, 0, &CpuFeatureFlags::sse41},
        {kSse42, 0, &CpuFeatureFlags::sse42}, {kF16c, 0, &CpuFeatureFlags::f16c},
        {kFma, 0, &CpuFeatureFlags::fma},
    };
    bool CpuFeatureFlags::*const all[] = {&CpuFeatureFlags::sse2,  &CpuFeatureFlags::sse3,    &CpuFeatureFlags::ssse3,
                                          &CpuFeatureFlags::sse41, &CpuFeatureFlags::sse42,   &CpuFeatureFlags::avx,
                                          &CpuFeatureFlags::avx2,  &CpuFeatureFlags::avx512f, &CpuFeatureFlags::f16c,
                                          &CpuFeatureFlags::fma};
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        FakeProcessor p;
        p.leaf1Ecx = cases[i].ecx;
        p.leaf1Edx = cases[i].edx;
        p.leaf7Ebx = kAvx2 | kAvx512f;
        p.enabledState = kSseAndAvxState;
        CpuFeatureFlags f = DetectCpuFeatures(p);
        for (auto flag : all)
            EXPECT_EQ(f.*flag, flag == cases[i].flag) << "case " << i;
        // Without OSXSAVE the instruction that reads the enabled state must not run: it would fault.
        EXPECT_EQ(p.xgetbvCalls, 0);
    }
}

TEST(CpuFeatureFlagsTest, HighestLeafZeroLeavesEverythingFalse)
{
    FakeProcessor p = FullProcessor();
    p.highestLeaf = 0;
    CpuFeatureFlags f = DetectCpuFeatures(p);
    EXPECT_FALSE(f.sse2 || f.sse3 || f.ssse3 || f.sse41 || f.sse42 || f.avx || f.avx2 || f.avx512f || f.f16c || f.fma);
    EXPECT_TRUE(f.detected);
    EXPECT_EQ(p.leaf1Calls, 0);
    EXPECT_EQ(p.xgetbvCalls, 0);
}

TEST(CpuFeatureFlagsTest, AvxNeedsTheOperatingSystemToSaveItsState)
{
    for (uint64_t state : {uint64_t(0), uint64_t(0x2), uint64_t(0x4), uint64_t(0xE1)})
    {
        FakeProcessor p = FullProcessor();
        p.enabledState = state;
        CpuFeatureFlags f = DetectCpuFeatures(p);
        EXPECT_FALSE(f.avx) << state;
        EXPECT_FALSE(f.avx2) << state;
        EXPECT_FALSE(f.avx512f) << state;
        EXPECT_TRUE(f.f16c && f.fma && f.sse42) << state;
        EXPECT_EQ(p.xgetbvCalls, 1);
    }
    // AVX without OSXSAVE is not usable either, and the state is not asked.
    FakeProcessor p = FullProcessor();
    p.leaf1Ecx &= ~kOsxsave;
    CpuFeatureFlags f = DetectCpuFeatures(p);
    EXPECT_FALSE(f.avx || f.avx2 || f.avx512f);
    EXPECT_TRUE(f.f16c && f.fma);
    EXPECT_EQ(p.xgetbvCalls, 0);
}

TEST(CpuFeatureFlagsTest, Leaf7OnlyAboveHighestLeaf6)
{
    FakeProcessor p = FullProcessor();
    p.highestLeaf = 6;
    CpuFeatureFlags f = DetectCpuFeatures(p);
    EXPECT_TRUE(f.avx);
    EXPECT_FALSE(f.avx2);
    EXPECT_FALSE(f.avx512f);
    EXPECT_EQ(p.leaf7Calls, 0);

    p.highestLeaf = 7;
    p.leaf7Ebx = kAvx2;
    f = DetectCpuFeatures(p);
    EXPECT_TRUE(f.avx2);
    EXPECT_FALSE(f.avx512f);
    EXPECT_EQ(p.leaf7Calls, 1);
}

// The processor's brand text as CPUID gives it, without the blanks some processors pad it with.
std::string BrandOf(const CpuInstructionSource& source)
{
    if (source.Cpuid(0x80000000u, 0).eax < 0x80000004u)
        return "";
    char brand[49] = {};
    for (uint32_t i = 0; i < 3; ++i)
    {
        CpuidRegisters r = source.Cpuid(0x80000002u + i, 0);
        std::memcpy(brand + 16 * i, &r, 16);
    }
    std::string text(brand);
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

TEST(CpuFeatureFlagsTest, ThisProcessorsFlagsAreThoseTheKernelReports)
{
    const CpuFeatureFlags& flags = GetCpuFeatureFlags();
    EXPECT_TRUE(flags.detected);
    EXPECT_EQ(&flags, &GetCpuFeatureFlags());

    std::ifstream cpuinfo("/proc/cpuinfo");
    if (!cpuinfo)
        GTEST_SKIP() << "/proc/cpuinfo cannot be read";
    std::string line;
    std::string modelName;
    std::set<std::string> kernelFlags;
    while (std::getline(cpuinfo, line))
    {
        const std::string key = line.substr(0, line.find(':'));
        const std::string value = line.find(':') == std::string::npos ? "" : line.substr(line.find(':') + 1);
        if (modelName.empty() && key.rfind("model name", 0) == 0)
        {
            modelName = value;
            modelName.erase(0, modelName.find_first_not_of(' '));
        }
        if (kernelFlags.empty() && key.rfind("flags", 0) == 0)
        {
            std::istringstream words(value);
            for (std::string word; words >> word;)
                kernelFlags.insert(word);
        }
    }
    // Under a user-mode emulator the program sees the emulator's processor, not the host's.
    const std::string brand = BrandOf(GetProcessorInstructionSource());
    if (brand != modelName)
        GTEST_SKIP() << "this program runs on \"" << brand << "\", /proc/cpuinfo describes \"" << modelName
                     << "\" (an emulator?)";

    struct Pair
    {
        const char* kernelName;
        bool value;
    };
    const Pair pairs[] = {{"sse2", flags.sse2},    {"pni", flags.sse3},        {"ssse3", flags.ssse3},
                          {"sse4_1", flags.sse41}, {"sse4_2", flags.sse42},    {"avx", flags.avx},
                          {"avx2", flags.avx2},    {"avx512f", flags.avx512f}, {"f16c", flags.f16c},
                          {"fma", flags.fma}};
    for (const Pair& pair : pairs)
        EXPECT_EQ(pair.value, kernelFlags.count(pair.kernelName) == 1) << pair.kernelName;
}
} // namespace
