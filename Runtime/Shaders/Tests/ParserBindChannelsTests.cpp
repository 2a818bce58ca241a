#include "Runtime/Shaders/Serialized/ParserBindChannels.h"

#include "Runtime/Shaders/Serialized/ShaderErrors.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
std::vector<std::pair<int32_t, int32_t>> Pairs(const ParserBindChannels& channels)
{
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (const ShaderBindChannel& channel : channels.m_Channels)
        pairs.emplace_back(channel.source, channel.target);
    return pairs;
}
} // namespace

TEST(ParserBindChannels, ALaterSourceReplacesTheEntryOfItsTarget)
{
    ParserBindChannels channels;
    channels.Bind(3, 5, false, nullptr);
    channels.Bind(7, 6, false, nullptr);
    channels.Bind(4, 5, false, nullptr);
    EXPECT_EQ(Pairs(channels), (std::vector<std::pair<int32_t, int32_t>>{{4, 5}, {7, 6}}));
    EXPECT_EQ(channels.m_SourceMap, (1u << 3) | (1u << 4) | (1u << 7));

    // No target: no entry, the source is still counted.
    channels.Bind(6, -1, false, nullptr);
    EXPECT_EQ(channels.m_Channels.size(), 2u);
    EXPECT_TRUE(channels.m_SourceMap & (1u << 6));
}

TEST(ParserBindChannels, UncheckedSourcesSetTheirBitModulo32)
{
    // Sources from blobs are not checked: -1 is bit 31, 33 bit 1, never a negative shift.
    ParserBindChannels channels;
    channels.Bind(-1, 12, false, nullptr);
    channels.Bind(33, 13, false, nullptr);
    EXPECT_EQ(channels.m_SourceMap, 0x80000002u);
    EXPECT_EQ(channels.m_Channels.size(), 2u);
}

TEST(ParserBindChannels, ValidationRefusesPairsOutsideTheTable)
{
    struct Case
    {
        int32_t source;
        int32_t target;
        bool valid;
    };
    const Case cases[] = {
        {1, 2, true},  {2, 1, true},   {0, 0, true},   {7, 11, true},  {3, 12, true},
        {5, 27, true}, {-1, -1, true}, {9, -1, true},  {1, 1, false},  {0, 1, false},
        {3, 2, false}, {8, 4, false},  {-1, 0, false}, {3, 28, false}, {2, -2, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.source << " to " << c.target);
        ShaderErrors errors;
        ParserBindChannels channels;
        channels.Bind(c.source, c.target, true, &errors);
        EXPECT_EQ(IsValidChannelBinding(c.source, c.target, nullptr), c.valid);
        EXPECT_EQ(errors.HasErrors(), !c.valid);
        if (!c.valid)
        {
            EXPECT_TRUE(channels.m_Channels.empty());
            EXPECT_EQ(channels.m_SourceMap, 0u);
        }
    }

    // The message carries source then target, once however often the pair is met.
    ShaderErrors errors;
    ParserBindChannels channels;
    channels.Bind(1, 1, true, &errors);
    channels.Bind(1, 1, true, &errors);
    channels.Bind(0, 1, true, &errors);
    ASSERT_EQ(errors.GetErrors().size(), 2u);
    EXPECT_STREQ(errors.GetErrors()[0].message.c_str(), "Invalid channel binding (1 to 1)");
    EXPECT_EQ(errors.GetErrors()[0].line, 0);
    EXPECT_FALSE(errors.GetErrors()[0].warning);
    EXPECT_STREQ(errors.GetErrors()[1].message.c_str(), "Invalid channel binding (0 to 1)");
}

TEST(ParserBindChannels, BindAllSkipsPairsWithoutSource)
{
    ParserBindChannels other;
    other.m_Channels.push_back(ShaderBindChannel{-1, 4});
    other.m_Channels.push_back(ShaderBindChannel{2, 1});
    // Without validation even an invalid pair is taken.
    other.m_Channels.push_back(ShaderBindChannel{1, 1});
    ParserBindChannels channels;
    channels.BindAll(other);
    EXPECT_EQ(Pairs(channels), (std::vector<std::pair<int32_t, int32_t>>{{1, 1}}));
    EXPECT_EQ(channels.m_SourceMap, (1u << 1) | (1u << 2));
}
