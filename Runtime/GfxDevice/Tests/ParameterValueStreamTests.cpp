#include "Runtime/GfxDevice/Programs/ParameterValueStream.h"

#include "Runtime/Shaders/PropertyNames/FastPropertyName.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Layouts alone; values from real property tables are the property tables' module's tests.
namespace
{
class ValueStreamTest : public testing::Test
{
protected:
    void SetUp() override { InitializePropertyNameRegistry(); }
    void TearDown() override { CleanupPropertyNameRegistry(); }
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
