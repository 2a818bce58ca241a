#pragma once

// A colour over normalised time from up to eight colour keys and up to eight alpha keys with times of
// their own, stored as 16-bit fixed point (value / 65535). A fixed-size value that never allocates.
// PackedGradient is its pre-evaluated table for the particle update jobs.

#include "Runtime/Math/Color/ColorRGBA.h"

#include <cstddef>
#include <cstdint>

enum GradientMode : int32_t
{
    kGradientModeBlend = 0,
    // Each key's colour holds up to its time; every non-zero mode evaluates like this.
    kGradientModeFixed = 1,
};

// The script records of keys; a colour key keeps only r, g, b.
struct GradientColorKey
{
    ColorRGBA color;
    float time;
};

struct GradientAlphaKey
{
    float alpha;
    float time;
};

struct alignas(16) PackedGradient
{
    static constexpr int kMaxNodes = 16;

    // Colour m belongs to node time m.
    ColorRGBA32 colors[kMaxNodes];
    // Ascending; entries past the node count are 1.0.
    float times[kMaxNodes];
    // Entry m (1 <= m < nodeCount) is 1 / (times[m] - times[m - 1]); entry 0 is never written and up to
    // three entries past the count are written without meaning.
    float inverseIntervals[kMaxNodes];
    int32_t nodeCount;
};

// Stored times from float times: clamped to [0, 1], scaled and rounded; NaN stores 0.
uint16_t GradientTimeFromFloat(float time);
inline float GradientTimeToFloat(uint16_t stored)
{
    return stored / 65535.0f;
}

class Gradient
{
public:
    static constexpr int kMaxKeys = 8;

    // Colour key i uses r, g, b of entry i; alpha key i uses a of entry i.
    ColorRGBA keys[kMaxKeys];
    uint16_t colorTimes[kMaxKeys];
    uint16_t alphaTimes[kMaxKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;
    int32_t m_Mode;

    // White from 0 to 1 in both kinds, Blend.
    Gradient();

    // Store min(count, 8) keys sorted by stored time (equal times keep their order), then validate.
    void SetColorKeys(const GradientColorKey* colorKeys, int count);
    void SetAlphaKeys(const GradientAlphaKey* alphaKeys, int count);
    void SetKeys(const GradientColorKey* colorKeys, int colorCount, const GradientAlphaKey* alphaKeys, int alphaCount);
    // Entry 0 becomes the colour and both counts 1; the key times stay.
    void SetConstantColor(const ColorRGBA& color);

    // Counts above 8 become 8; fewer than two keys of the kind become two (times 0 and 1, key 1 a copy
    // of key 0). Every reader of stored gradients ends with both.
    void ValidateColorKeys();
    void ValidateAlphaKeys();

    void SwapColorKeys(int i, int j);
    void SwapAlphaKeys(int i, int j);

    GradientColorKey GetColorKey(int index) const;
    GradientAlphaKey GetAlphaKey(int index) const;

    ColorRGBA Evaluate(float time) const;
    void BuildPacked(PackedGradient& packed) const;

    // 168 bytes: the keys, the colour times, the alpha times, the mode, the two counts and two padding
    // bytes. Every read validates the counts, which other code uses to index the key arrays.
    static const char* GetSerializedTypeName() { return "Gradient"; }
    static constexpr bool kSerializeHasNoReferences = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        static const char* const kKeyNames[kMaxKeys] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
        static const char* const kColorTimeNames[kMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                              "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kAlphaTimeNames[kMaxKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                              "atime4", "atime5", "atime6", "atime7"};
        transfer.SetVersion(2);
        for (int i = 0; i < kMaxKeys; ++i)
            transfer.Transfer(keys[i], kKeyNames[i]);
        for (int i = 0; i < kMaxKeys; ++i)
            transfer.Transfer(colorTimes[i], kColorTimeNames[i]);
        for (int i = 0; i < kMaxKeys; ++i)
            transfer.Transfer(alphaTimes[i], kAlphaTimeNames[i]);
        transfer.Transfer(m_Mode, "m_Mode");
        transfer.Transfer(m_NumColorKeys, "m_NumColorKeys");
        transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys");
        transfer.Align();
        if constexpr (TransferFunction::kIsReading)
        {
            ValidateColorKeys();
            ValidateAlphaKeys();
        }
    }

private:
    // Colour and alpha at x, a time already scaled to the stored range.
    ColorRGBA EvaluateScaled(float x) const;
};

static_assert(sizeof(Gradient) == 168);
static_assert(offsetof(Gradient, colorTimes) == 128 && offsetof(Gradient, alphaTimes) == 144);
static_assert(offsetof(PackedGradient, times) == 64 && offsetof(PackedGradient, nodeCount) == 192);
