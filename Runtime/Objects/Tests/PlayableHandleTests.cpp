#include "Runtime/Objects/Playables/PlayableHandle.h"

#include <gtest/gtest.h>

namespace
{
TEST(PlayableHandleTest, CapabilityTestsReadTheNodesFlags)
{
    struct Case
    {
        uint32_t flags;
        bool changeInputs;
        bool setWeights;
        bool destroy;
    };
    const Case cases[] = {
        {0, true, true, true},   {1, false, true, true},   {2, true, false, true},          {4, true, true, false},
        {5, false, true, false}, {7, false, false, false}, {0xFFFFFFF8u, true, true, true},
    };
    for (const Case& c : cases)
    {
        PlayableNode node;
        node.capabilityFlags = c.flags;
        PlayableHandle handle{&node, node.version};
        EXPECT_EQ(handle.CanChangeInputs(), c.changeInputs) << c.flags;
        EXPECT_EQ(handle.CanSetWeights(), c.setWeights) << c.flags;
        EXPECT_EQ(handle.CanDestroy(), c.destroy) << c.flags;
    }
}

TEST(PlayableHandleTest, AFreshPlayableAllowsEverythingAndANullHandleNothing)
{
    PlayableNode fresh;
    PlayableHandle handle{&fresh, 0};
    EXPECT_TRUE(handle.CanChangeInputs());
    EXPECT_TRUE(handle.CanSetWeights());
    EXPECT_TRUE(handle.CanDestroy());

    PlayableHandle null;
    EXPECT_FALSE(null.CanChangeInputs());
    EXPECT_FALSE(null.CanSetWeights());
    EXPECT_FALSE(null.CanDestroy());
}
} // namespace
