// Bounded random mutation of writer-made shader data and program blob entries: every reader must end
// in its error or a result, never a crash, a hang or a read outside the buffer (the sanitizer run
// checks the last). The seed is fixed, so a failure repeats.

#include "Runtime/Shaders/Serialized/Fuzz/ShaderFuzzInput.h"
#include "Runtime/Shaders/Serialized/ProgramBlob.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Tests/Support/ByteMutation.h"
#include "Tests/Support/CoreLogCapture.h"
#include "Tools/ShaderAssetWriter/ShaderAssetWriter.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
using ShaderFuzzTest = shadertest::ShaderModuleTest;

CompiledProgramEntry SeedEntry()
{
    CompiledProgramEntry entry;
    entry.code = "void main() {}";
    entry.keywords.emplace_back("FUZZ_KEYWORD");
    entry.channels.push_back({1, 2});
    entry.constantBuffers.push_back({"$Globals", 16, {{"_Color", 0, 1, 4, false, 0, 0}}});
    entry.constantBuffers.push_back({"Cb", 64, {{"_M", 0, 4, 4, true, 1, 0}}});
    entry.resources.push_back({"_Tex", kBlobResourceTexture, 0, 0x0102});
    entry.resources.push_back({"_S", kBlobResourceSampler, 1, 3});
    return entry;
}

std::vector<uint8_t> SeedShader()
{
    ShaderAssetSource source;
    source.name = "Fuzz";
    source.parsedForm.m_Name = "Fuzz";
    source.parsedForm.m_PropInfo.AddFloatProperty("_F", "f", SerializedPropertyAttributes(), 1);
    SerializedPass& pass = source.parsedForm.m_SubShaders.emplace_back().m_Passes.emplace_back();
    pass.m_ProgramMask = 1u << kProgramSlotVertex;
    SerializedSubProgram& sub = pass.m_Programs[kProgramSlotVertex].m_SubPrograms.emplace_back();
    sub.m_BlobIndex = 0;
    sub.AddVectorParam("_Color", 0, 0, 0, 4);
    sub.m_Channels.Bind(0, 0, false, nullptr);
    sub.keywordSet.Enable(GetOrCreateShaderKeyword("FUZZ_KEYWORD"));
    pass.m_Tags.tags[kShaderTagLightMode] = GetOrCreateShaderTagId("Always");
    source.platforms.push_back({15, {SeedEntry()}});
    source.dependencies.push_back(StoredShaderReference{1, 2});
    dynamic_array<uint8_t> payload(kLabelTempAlloc);
    EXPECT_TRUE(WriteShaderAssetPayload(source, payload));
    return std::vector<uint8_t>(payload.begin(), payload.end());
}

// Flips, interesting bytes and words, insertions, deletions and cuts.
void Mutate(std::vector<uint8_t>& bytes, std::mt19937& random, int iteration)
{
    static const uint8_t kInteresting[] = {0, 1, 0x7F, 0x80, 0xFF, 0xFE, 0xFD, 0x10};
    MutateBytes(bytes, random, iteration, 5, kInteresting);
}
} // namespace

TEST_F(ShaderFuzzTest, MutatedShaderDataNeverCrashes)
{
    std::vector<uint8_t> seed = SeedShader();
    EXPECT_TRUE(FuzzShaderAssetInput(seed.data(), seed.size()));
    CoreLogCapture log;
    std::mt19937 random(20261217);
    int stillReading = 0;
    constexpr int kIterations = 1500;
    for (int iteration = 0; iteration < kIterations; ++iteration)
    {
        std::vector<uint8_t> bytes = seed;
        Mutate(bytes, random, iteration);
        stillReading += FuzzShaderAssetInput(bytes.data(), bytes.size()) ? 1 : 0;
        if (iteration % 128 == 0)
            log.Clear();
    }
    // Some mutants still read through, so the later fields are exercised too.
    EXPECT_GT(stillReading, kIterations / 50);
    EXPECT_LT(stillReading, kIterations);
}

TEST_F(ShaderFuzzTest, MutatedProgramBlobEntriesNeverCrash)
{
    dynamic_array<uint8_t> entry(kLabelTempAlloc);
    AppendProgramBlobEntry(SeedEntry(), entry);
    std::vector<uint8_t> seed(entry.begin(), entry.end());
    EXPECT_TRUE(FuzzProgramBlobInput(seed.data(), seed.size()));
    std::mt19937 random(17122026);
    int parsed = 0;
    constexpr int kIterations = 4000;
    for (int iteration = 0; iteration < kIterations; ++iteration)
    {
        std::vector<uint8_t> bytes = seed;
        Mutate(bytes, random, iteration);
        parsed += FuzzProgramBlobInput(bytes.data(), bytes.size()) ? 1 : 0;
    }
    EXPECT_GT(parsed, kIterations / 50);
    EXPECT_LT(parsed, kIterations);
}
