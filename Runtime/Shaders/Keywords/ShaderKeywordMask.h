#pragma once

// A set of shader keywords: 256 bits in eight 32-bit words, keyword index k being bit k % 32 of word
// k / 32. A plain value, copied and compared word by word; it carries no names. An index outside 0..255
// (the -1 the registry gives a keyword it had no room for) changes and matches no bit.

#include <cstdint>

constexpr int32_t kMaxShaderKeywords = 256;
constexpr int32_t kShaderKeywordMaskWords = kMaxShaderKeywords / 32;
// What the registry answers for a keyword it ignored.
constexpr int32_t kInvalidShaderKeyword = -1;

inline bool IsValidShaderKeywordIndex(int32_t index)
{
    return uint32_t(index) < uint32_t(kMaxShaderKeywords);
}

struct ShaderKeywordMask
{
    uint32_t words[kShaderKeywordMaskWords] = {};

    void Enable(int32_t index)
    {
        if (IsValidShaderKeywordIndex(index))
            words[index >> 5] |= 1u << (index & 31);
    }
    void Disable(int32_t index)
    {
        if (IsValidShaderKeywordIndex(index))
            words[index >> 5] &= ~(1u << (index & 31));
    }
    bool IsEnabled(int32_t index) const
    {
        return IsValidShaderKeywordIndex(index) && (words[index >> 5] & (1u << (index & 31))) != 0;
    }
    void Clear()
    {
        for (uint32_t& word : words)
            word = 0;
    }
    void Union(const ShaderKeywordMask& other)
    {
        for (int32_t i = 0; i < kShaderKeywordMaskWords; ++i)
            words[i] |= other.words[i];
    }
    // Every bit of this mask is set in the other.
    bool IsSubsetOf(const ShaderKeywordMask& other) const
    {
        for (int32_t i = 0; i < kShaderKeywordMaskWords; ++i)
            if ((words[i] & ~other.words[i]) != 0)
                return false;
        return true;
    }
    bool IsEmpty() const
    {
        uint32_t any = 0;
        for (uint32_t word : words)
            any |= word;
        return any == 0;
    }
    int32_t CountEnabled() const
    {
        int32_t count = 0;
        for (uint32_t word : words)
            count += __builtin_popcount(word);
        return count;
    }

    bool operator==(const ShaderKeywordMask& other) const
    {
        uint32_t difference = 0;
        for (int32_t i = 0; i < kShaderKeywordMaskWords; ++i)
            difference |= words[i] ^ other.words[i];
        return difference == 0;
    }
    bool operator!=(const ShaderKeywordMask& other) const { return !(*this == other); }
};
static_assert(sizeof(ShaderKeywordMask) == 32, "a keyword mask is eight words; selection caches hash them");
