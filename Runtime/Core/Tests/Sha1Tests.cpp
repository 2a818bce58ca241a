#include "Runtime/Core/Utility/Sha1.h"

#include <gtest/gtest.h>

#include <string>

// The published test vectors of the SHA-1 standard.
TEST(ComputeSHA1Hex, PublishedVectors)
{
    struct Case
    {
        std::string input;
        const char* digest;
    };
    const Case cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const Case& c : cases)
    {
        EngineString hex = ComputeSHA1Hex(c.input.data(), uint32_t(c.input.size()));
        EXPECT_STREQ(hex.c_str(), c.digest) << "input of " << c.input.size() << " bytes";
    }
}

TEST(ComputeSHA1Hex, DigestsTheGivenLengthNotTheTerminator)
{
    const char text[] = "abc\0def";
    EXPECT_STREQ(ComputeSHA1Hex(text, 3).c_str(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_STRNE(ComputeSHA1Hex(text, 7).c_str(), ComputeSHA1Hex(text, 3).c_str());
    EXPECT_STREQ(ComputeSHA1Hex(nullptr, 5).c_str(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}
