#pragma once

// The float colour and its 8-bit form. Float channels are nominally 0..1 but never clamped; the byte
// form clamps on conversion.

#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/ValueSerialization.h"

#include <cmath>
#include <cstdint>
#include <cstring>

struct ColorRGBA32;

struct ColorRGBA
{
    float r, g, b, a;

    VELTO_SERIALIZE_COMPACT_VALUE("ColorRGBA", r, "r", "g", "b", "a")

    ColorRGBA() = default;
    constexpr ColorRGBA(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    inline explicit ColorRGBA(const ColorRGBA32& c);

    constexpr float& operator[](int i) { return (&r)[i]; }
    constexpr const float& operator[](int i) const { return (&r)[i]; }

    float* GetPtr() { return &r; }
    const float* GetPtr() const { return &r; }
};

static_assert(sizeof(ColorRGBA) == 16);

struct ColorRGBA32
{
    uint8_t r, g, b, a;

    // Version 2 of "ColorRGBA": the four bytes as one little-endian word, byte-swapped with the stream.
    static const char* GetSerializedTypeName() { return "ColorRGBA"; }
    static constexpr bool kSerializeHasNoReferences = true;
    static constexpr bool kSerializeMemoryImage = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        uint32_t rgba = uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
        transfer.Transfer(rgba, "rgba");
        if constexpr (TransferFunction::kIsReading)
        {
            r = uint8_t(rgba);
            g = uint8_t(rgba >> 8);
            b = uint8_t(rgba >> 16);
            a = uint8_t(rgba >> 24);
        }
    }

    ColorRGBA32() = default;
    constexpr ColorRGBA32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
    explicit ColorRGBA32(const ColorRGBA& c) : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}

    // The four bytes as one word in memory order (r is the low byte on this little-endian target).
    uint32_t AsUInt32() const
    {
        uint32_t word;
        std::memcpy(&word, this, sizeof(word));
        return word;
    }
    static ColorRGBA32 FromUInt32(uint32_t word)
    {
        ColorRGBA32 c;
        std::memcpy(&c, &word, sizeof(word));
        return c;
    }

    // Clamp, scale and round half up by truncating after adding 0.5. NaN (bad colour data, or RGBM with a
    // range of 0) fails every comparison and becomes 0: converting it to an integer is undefined.
    static uint8_t ToByte(float channel)
    {
        const float clamped = channel > 0.0f ? (channel < 1.0f ? channel : 1.0f) : 0.0f;
        return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
    }
};

static_assert(sizeof(ColorRGBA32) == 4);
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "ColorRGBA32 words assume a little-endian target");

inline ColorRGBA::ColorRGBA(const ColorRGBA32& c) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f)
{
}

inline constexpr bool operator==(const ColorRGBA& x, const ColorRGBA& y)
{
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}
inline constexpr bool operator==(const ColorRGBA32& x, const ColorRGBA32& y)
{
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}
inline constexpr ColorRGBA operator+(const ColorRGBA& x, const ColorRGBA& y)
{
    return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
}
inline constexpr ColorRGBA operator-(const ColorRGBA& x, const ColorRGBA& y)
{
    return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a};
}
inline constexpr ColorRGBA operator*(const ColorRGBA& x, float s)
{
    return {x.r * s, x.g * s, x.b * s, x.a * s};
}
inline constexpr ColorRGBA operator*(const ColorRGBA& x, const ColorRGBA& y)
{
    return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
}

inline bool CompareApproximately(const ColorRGBA& x, const ColorRGBA& y, float tolerance)
{
    return CompareFloatsApproximately(x.GetPtr(), y.GetPtr(), 4, tolerance);
}
