#include "Runtime/GfxDevice/Programs/ParameterValueStream.h"

#include "Runtime/GfxDevice/Tests/FakePropertyTables.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"

#include "Runtime/Shaders/PropertyNames/FastPropertyName.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

namespace
{
using gfxtest::FakeLookup;
using gfxtest::FakeTable;

class ValueStreamTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializePropertyNameRegistry();
        SetShaderPropertyLookup(&m_Lookup);
    }
    void TearDown() override
    {
        SetShaderPropertyLookup(nullptr);
        CleanupPropertyNameRegistry();
    }
    static int32_t Id(const char* name) { return FastPropertyName(name).index; }

    FakeLookup m_Lookup;
};

template <class T>
T At(const ParameterValueStream& stream, uint32_t offset)
{
    T value;
    std::memcpy(&value, stream.data() + offset, sizeof(T));
    return value;
}

std::vector<float> Floats(uint32_t count, float start)
{
    std::vector<float> out;
    for (uint32_t i = 0; i < count; ++i)
        out.push_back(start + float(i));
    return out;
}

class BindingRecorder : public gfxtest::RecordingDevice
{
public:
    void SetTextures(int32_t stage, int32_t count, const GfxTextureBinding* bindings) override
    {
        textureStage = stage;
        textures.assign(bindings, bindings + count);
    }
    void SetStageExtraBindings(int32_t, int32_t count, const int32_t* words) override
    {
        samplerWords.assign(words, words + 2 * count);
    }
    int32_t textureStage = -1;
    std::vector<GfxTextureBinding> textures;
    std::vector<int32_t> samplerWords;
};
} // namespace

TEST_F(ValueStreamTest, EmptyLayoutIsSixteenBytes)
{
    static_assert(sizeof(void*) == 4, "the stream's words are 32-bit");
    GpuProgramParameters layout;
    ASSERT_TRUE(layout.MakeReady());
    const uint8_t expected[16] = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    for (int pass = 0; pass < 2; ++pass)
    {
        ParameterValueStream stream;
        if (pass == 0)
            layout.PrepareValues(nullptr, nullptr, stream, 0, nullptr, nullptr);
        else
            layout.PrepareValuesFromTable(nullptr, stream);
        ASSERT_EQ(stream.size(), 16u);
        EXPECT_EQ(std::memcmp(stream.data(), expected, 16), 0);
    }
}

TEST_F(ValueStreamTest, ArraysFillFromLocalThenGlobalAndZeroTheRest)
{
    GpuProgramParameters layout;
    layout.AddVectorParam("_Arr", 0, 8, 0, 4, -1, nullptr);
    layout.AddVectorParam("_Scale", 1, 0, 0, 1, -1, nullptr);
    ASSERT_TRUE(layout.MakeReady());
    FakeTable local, global;
    local.Set(kShaderPropertyVector, Id("_Arr"), Floats(12, 1.0f));
    global.Set(kShaderPropertyFloat, Id("_Scale"), {5.0f});

    ParameterValueStream full;
    full.push_back(0xAB); // streams append: earlier bytes stay
    ParameterPatchList patches;
    layout.PrepareValues(local.AsTable(), global.AsTable(), full, 100, &patches, nullptr);
    EXPECT_EQ(full[0], 0xAB);
    EXPECT_LE(full.size() - 1, uint32_t(layout.GetStreamSizeBound()));
    // Float first (sorted): header (0, 1), 5.0; then the vector array: header (1, 8), 3 values, 5 zero.
    EXPECT_EQ(At<uint16_t>(full, 1), 0);
    EXPECT_EQ(At<uint16_t>(full, 3), 1);
    EXPECT_EQ(At<float>(full, 5), 5.0f);
    EXPECT_EQ(At<uint16_t>(full, 9), 1);
    EXPECT_EQ(At<uint16_t>(full, 11), 8);
    EXPECT_EQ(At<float>(full, 13), 1.0f);
    EXPECT_EQ(At<float>(full, 13 + 11 * 4), 12.0f);
    for (uint32_t i = 12; i < 32; ++i)
        EXPECT_EQ(At<float>(full, 13 + i * 4), 0.0f) << i;
    // Only the global value is late bound.
    ASSERT_EQ(patches.floats.size(), 1u);
    EXPECT_TRUE(patches.vectors.empty());
    EXPECT_EQ(patches.floats[0].streamPosition, 1 + 4 + 100);
    EXPECT_EQ(patches.floatTotal, 1);

    ParameterValueStream table;
    layout.PrepareValuesFromTable(local.AsTable(), table);
    // Only the table's 3 elements, and no entry for the float it lacks.
    EXPECT_EQ(At<uint16_t>(table, 0), 1);
    EXPECT_EQ(At<uint16_t>(table, 2), 3);
    EXPECT_EQ(At<uint16_t>(table, 4 + 48), 0xFFFF);
    EXPECT_EQ(table.size(), 4u + 48 + 4 + 4 + 4 + 4);
}

TEST_F(ValueStreamTest, TexturesDefaultsAndDimensionChecks)
{
    GpuProgramParameters layout;
    layout.AddTextureParam("_Zero", 3, 1, 2, nullptr);
    layout.AddTextureParam("_Cube", 4, -1, 2, nullptr);
    layout.AddTextureParam("_Any", 5, -1, 1, nullptr);
    layout.AddSampler(11, 2);
    ASSERT_TRUE(layout.MakeReady());
    FakeTable table;
    table.textures[Id("_Zero")] = {0, 2};
    table.textures[Id("_Cube")] = {42, 4};
    table.textures[Id("_Any")] = {43, 3};

    ParameterValueStream full;
    bool missing = false;
    ParameterPatchList patches;
    layout.PrepareValues(table.AsTable(), nullptr, full, 0, &patches, &missing);
    const uint32_t textures = 4; // after the global section's terminator
    ASSERT_EQ(At<uint32_t>(full, textures), 3u);
    EXPECT_EQ(At<int32_t>(full, textures + 4), 3);
    EXPECT_EQ(At<int32_t>(full, textures + 8), 1);
    EXPECT_EQ(At<int32_t>(full, textures + 12), FakeLookup::kDefaultTexture);
    EXPECT_EQ(At<int32_t>(full, textures + 24), 42);
    EXPECT_FALSE(missing);

    BindingRecorder device;
    const uint8_t* next = ApplyTextureSection(full.data() + textures, device, 2);
    EXPECT_EQ(device.textureStage, 2);
    ASSERT_EQ(device.textures.size(), 3u);
    EXPECT_EQ(device.textures[2].textureID, 43);
    EXPECT_EQ(At<uint32_t>(full, uint32_t(next - full.data())), 0xFFFFFFFFu);
    ApplySamplerSection(next + 4, device, 2);
    EXPECT_EQ(device.samplerWords, (std::vector<int32_t>{2, 11}));

    ParameterValueStream fromTable;
    layout.PrepareValuesFromTable(table.AsTable(), fromTable);
    // TextureID 0 and the cube offered to a 2D parameter are skipped; "any" takes its texture.
    ASSERT_EQ(At<uint32_t>(fromTable, 4), 1u);
    EXPECT_EQ(At<int32_t>(fromTable, 8), 5);
    EXPECT_EQ(At<int32_t>(fromTable, 16), 43);

    // A texture no table has falls back and is reported once patches are recorded.
    ParameterValueStream none;
    layout.PrepareValues(nullptr, nullptr, none, 0, &patches, &missing);
    EXPECT_TRUE(missing);
}

TEST_F(ValueStreamTest, PerInstanceBuffersTakeValuesOnlyFromTables)
{
    GpuProgramParameters layout;
    int32_t cb = layout.AddConstantBuffer("VeltoInstancingProps", 64, kConstantBufferPerInstance);
    int32_t device = layout.AddConstantBuffer("_StereoBuffer", 16, kConstantBufferNoValues);
    layout.AddVectorParam("_Tint", 0, 2, 0, 4, cb, nullptr);
    layout.AddVectorParam("_Eye", 0, 0, 0, 4, device, nullptr);
    ASSERT_TRUE(layout.MakeReady());
    FakeTable table;
    table.Set(kShaderPropertyVector, Id("_Tint"), Floats(8, 1.0f));
    table.Set(kShaderPropertyVector, Id("_Eye"), Floats(4, 1.0f));

    ParameterValueStream full;
    layout.PrepareValues(table.AsTable(), nullptr, full, 0, nullptr, nullptr);
    // Global, per-instance and device buffers: three terminators, then the 12 section bytes.
    EXPECT_EQ(full.size(), 12u + 12);
    EXPECT_EQ(At<uint16_t>(full, 4), 0xFFFF);

    ParameterValueStream fromTable;
    layout.PrepareValuesFromTable(table.AsTable(), fromTable);
    EXPECT_EQ(At<uint16_t>(fromTable, 4), 0);
    EXPECT_EQ(At<uint16_t>(fromTable, 6), 2);
    EXPECT_EQ(At<float>(fromTable, 8 + 7 * 4), 8.0f);
    EXPECT_EQ(At<uint16_t>(fromTable, 8 + 32), 0xFFFF);
    EXPECT_EQ(At<uint16_t>(fromTable, 8 + 36), 0xFFFF); // the device buffer's terminator alone
}

TEST_F(ValueStreamTest, PrepareValuesAllocatesOnce)
{
    GpuProgramParameters layout;
    for (int i = 0; i < 40; ++i)
    {
        std::string name = "_P" + std::to_string(i);
        if (i % 3 == 0)
            layout.AddMatrixParam(name.c_str(), i, 0, 0, 4, 4, -1, nullptr);
        else
            layout.AddVectorParam(name.c_str(), i, i % 5, 0, i % 2 ? 4 : 1, -1, nullptr);
    }
    layout.AddTextureParam("_T", 0, -1, 2, nullptr);
    layout.AddBufferParam("_B", 0, nullptr);
    ASSERT_TRUE(layout.MakeReady());
    ParameterValueStream stream;
    ParameterPatchList patches;
    layout.PrepareValues(nullptr, nullptr, stream, 0, &patches, nullptr);
    uint32_t reserved = stream.capacity();
    EXPECT_LE(stream.size(), reserved);
    EXPECT_EQ(reserved, uint32_t(layout.GetStreamSizeBound()));
}

TEST(UniformValueCache, OffsetsRunOverEveryListAndNewValuesAreNaN)
{
    InitializePropertyNameRegistry();
    GpuProgramParameters layout;
    int32_t cb = layout.AddConstantBuffer("_CB", 32, kConstantBufferOrdinary);
    layout.AddVectorParam("_A", 0, 0, 0, 4, -1, nullptr);
    layout.AddMatrixParam("_M", 0, 2, 0, 4, 4, -1, nullptr);
    layout.AddVectorParam("_F", 0, 0, 0, 1, cb, nullptr);
    ASSERT_TRUE(layout.MakeReady());

    UniformValueCache cache;
    cache.values.push_back(1.0f);
    BuildUniformValueCache(cache, layout);
    ASSERT_EQ(cache.offsets.size(), 3u);
    EXPECT_EQ(cache.offsets[0], 0u);
    EXPECT_EQ(cache.offsets[1], 4u);
    EXPECT_EQ(cache.offsets[2], 36u);
    ASSERT_EQ(cache.values.size(), 37u);
    EXPECT_EQ(cache.values[0], 1.0f); // kept
    uint32_t bits;
    std::memcpy(&bits, &cache.values[36], 4);
    EXPECT_EQ(bits, 0x7FC00000u);
    CleanupPropertyNameRegistry();
}
