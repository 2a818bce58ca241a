#include "Runtime/Core/Text/BlockStringBuilder.h"

#include "Tests/Support/CoreLogCapture.h"
#include "Tests/Support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string Text(const BlockStringBuilder& builder)
{
    EngineString text = builder.ToString();
    return std::string(text.data(), text.size());
}

TEST(BlockStringBuilder, FirstAppendAllocatesOneBlock)
{
    BlockStringBuilder builder(kLabelString, 512);
    builder << int32_t(-7);
    ASSERT_EQ(builder.GetChunks().size(), 1u);
    EXPECT_EQ(builder.GetTotal(), 0u);
    EXPECT_EQ(builder.GetChunks()[0].used, 2u);
    EXPECT_EQ(builder.GetChunks()[0].capacity, 512u);
    EXPECT_EQ(Text(builder), "-7");
}

TEST(BlockStringBuilder, AppendSpillsIntoANewBlockWithoutMovingText)
{
    BlockStringBuilder builder(kLabelString, 512);
    std::string first(508, 'x');
    builder.Append(first.data(), uint32_t(first.size()));
    const char* firstBlock = builder.GetChunks()[0].block;

    builder.Append("0123456789");
    ASSERT_EQ(builder.GetChunks().size(), 2u);
    EXPECT_EQ(builder.GetChunks()[0].block, firstBlock);
    EXPECT_EQ(builder.GetChunks()[0].used, 512u);
    EXPECT_EQ(builder.GetChunks()[1].used, 6u);
    EXPECT_EQ(builder.GetTotal(), 512u);
    EXPECT_EQ(builder.GetLength(), 518u);
    EXPECT_EQ(Text(builder), first + "0123456789");

    // A text longer than several blocks fills each completely.
    std::string longText(1500, 'y');
    builder.Append(longText.data(), uint32_t(longText.size()));
    ASSERT_EQ(builder.GetChunks().size(), 4u);
    for (uint32_t i = 0; i + 1 < builder.GetChunks().size(); ++i)
        EXPECT_EQ(builder.GetChunks()[i].used, 512u);
    EXPECT_EQ(builder.GetTotal(), 1536u);
    EXPECT_EQ(Text(builder), first + "0123456789" + longText);
}

TEST(BlockStringBuilder, NumberAppendsChainInCallOrder)
{
    BlockStringBuilder builder(kLabelString, 16);
    BlockStringBuilder& same = builder << 1.5f << " " << int8_t(-128) << " " << uint8_t(255) << " " << int16_t(-3)
                                       << " " << uint16_t(65535) << " " << uint32_t(4000000000u) << " "
                                       << int64_t(-9000000000LL) << " " << uint64_t(18000000000000000000ULL) << " "
                                       << 0.25;
    EXPECT_EQ(&same, &builder);
    EXPECT_EQ(Text(builder), "1.500000 -128 255 -3 65535 4000000000 -9000000000 18000000000000000000 0.250000");
}

// A block size of 0 would start empty blocks forever.
TEST(BlockStringBuilder, ZeroBlockSizeIsRaised)
{
    BlockStringBuilder builder(kLabelString, 0);
    EXPECT_EQ(builder.GetBlockSize(), BlockStringBuilder::kDefaultBlockSize);
    builder.Append("abc");
    EXPECT_EQ(Text(builder), "abc");
}

TEST(BlockStringBuilder, RefusedBlockStopsTheAppendAndKeepsWhatFitted)
{
    CoreLogCapture capture;
    CountingAllocator counter;
    {
        BlockStringBuilder builder(counter.Label(), 8);
        builder.Append("abcdef");
        counter.refuse = true;
        EXPECT_FALSE(builder.Append("ghijkl"));
        EXPECT_EQ(builder.GetChunks().size(), 1u);
        EXPECT_EQ(Text(builder), "abcdefgh");
        counter.refuse = false;
        EXPECT_TRUE(builder.Append("ij"));
        EXPECT_EQ(Text(builder), "abcdefghij");
    }
    EXPECT_EQ(counter.LiveBlocks(), 0u);
}
} // namespace
