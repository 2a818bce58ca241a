#include "Runtime/Graphics/Image/PixelAccess.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Graphics/Formats/TextureFormat.h"
#include "Runtime/Graphics/Image/BlockDecoding.h"
#include "Runtime/Graphics/Image/ImageLog.h"
#include "Runtime/Graphics/Image/ImageSizes.h"
#include "Runtime/Math/HalfFloat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
const char kReadSideMessage[] = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, "
                                "RGBAFloat, RGBAHalf or one of supported compressed formats.";
const char kWriteSideMessage[] =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";
const char kCrunchMessage[] = "Cannot access pixel data of compressed texture formats which cannot be partially "
                              "decompressed (such as Crunch).";

constexpr ColorRGBA kWhite(1.0f, 1.0f, 1.0f, 1.0f);
constexpr ColorRGBA8 kWhite8(255, 255, 255, 255);

// Clamp, * (2^n - 1), + 0.5, truncate.
uint32_t Quantize(float value, uint32_t maxValue)
{
    const float clamped = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
    return uint32_t(clamped * float(maxValue) + 0.5f);
}

uint32_t Load16(const void* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
void Store16(void* p, uint32_t v)
{
    const uint16_t word = uint16_t(v);
    std::memcpy(p, &word, 2);
}
float LoadFloat(const void* p, int index)
{
    float v;
    std::memcpy(&v, static_cast<const uint8_t*>(p) + index * 4, 4);
    return v;
}
void StoreFloats(void* p, std::initializer_list<float> values)
{
    std::memcpy(p, values.begin(), values.size() * 4);
}
float LoadHalf(const void* p, int index)
{
    return HalfToFloat(uint16_t(Load16(static_cast<const uint8_t*>(p) + index * 2)));
}
void StoreHalves(void* p, std::initializer_list<float> values)
{
    uint8_t* out = static_cast<uint8_t*>(p);
    for (float v : values)
    {
        Store16(out, FloatToHalf(v));
        out += 2;
    }
}

uint8_t Expand4(uint32_t n)
{
    return uint8_t(n * 17u);
}
uint8_t Expand5(uint32_t q)
{
    return uint8_t((q << 3) | (q >> 2));
}
uint8_t Expand6(uint32_t q)
{
    return uint8_t((q << 2) | (q >> 4));
}

float Luminance(float r, float g, float b)
{
    return 0.299f * r + 0.587f * g + 0.114f * b;
}

// Formats decoded through their blocks, and those that never are (crunched, mobile block formats).
bool IsRegionDecodable(int32_t format)
{
    return (format >= kTexFormatDXT1 && format <= kTexFormatDXT5) ||
           (format >= kTexFormatBC6H && format <= kTexFormatBC5);
}
bool IsUndecodableCompressed(int32_t format)
{
    return (format >= kTexFormatDXT1Crunched && format <= kTexFormatATC_RGBA8) ||
           (format >= kTexFormatEAC_R && format <= kTexFormatASTC_RGBA_12x12);
}

const uint8_t* PixelAddress(const uint8_t* data, int32_t width, int32_t format, int32_t x, int32_t y)
{
    return data + intptr_t(y) * TextureFormatRowBytes(width, format) + intptr_t(x) * TextureFormatBytesPerPixel(format);
}

bool CheckRectangleSize(int32_t blockWidth, int32_t blockHeight)
{
    if (blockWidth > 0 && blockHeight > 0)
        return true;
    LogImageMessage("Width and height must be positive");
    return false;
}

// Script integers: the sums are taken in 64 bits so that large values cannot wrap into range.
bool CheckReadRectangle(int32_t width, int32_t height, int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight)
{
    const bool xOver = int64_t(x) + blockWidth > width, yOver = int64_t(y) + blockHeight > height;
    if (x >= 0 && y >= 0 && !xOver && !yOver)
        return true;
    char text[255] = {};
    if (x < 0)
        std::snprintf(text, sizeof(text), "Texture rectangle is out of bounds (%d < 0)", x);
    if (y < 0)
        std::snprintf(text, sizeof(text), "Texture rectangle is out of bounds (%d < 0)", y);
    if (xOver)
        std::snprintf(text, sizeof(text), "Texture rectangle is out of bounds (%d + %d > %d)", x, blockWidth, width);
    if (yOver)
        std::snprintf(text, sizeof(text), "Texture rectangle is out of bounds (%d + %d > %d)", y, blockHeight, height);
    LogImageMessage(text);
    return false;
}

bool IsRectangleReadFormat(int32_t format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatRGB565:
    case kTexFormatBGRA32:
    case kTexFormatRGBAHalf:
    case kTexFormatRGBAFloat:
    case kTexFormatRGB9e5Float:
        return true;
    default:
        return false;
    }
}

bool IsRectangleWriteFormat(int32_t format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatRGB565:
    case kTexFormatRHalf:
    case kTexFormatRGHalf:
    case kTexFormatRGBAHalf:
    case kTexFormatRFloat:
    case kTexFormatRGFloat:
    case kTexFormatRGBAFloat:
    case kTexFormatRGB9e5Float:
        return true;
    default:
        return false;
    }
}

// A decoded region freed when it goes out of scope.
struct ScopedRegion
{
    DecompressedImageRegion region;
    ~ScopedRegion() { FreeWithLabel(region.pixels, kLabelTempAlloc); }
};

ColorRGBA RegionPixelFloat(const DecompressedImageRegion& region, int32_t index)
{
    if (region.isFloat)
    {
        ColorRGBA c;
        std::memcpy(&c, region.pixels + intptr_t(index) * 16, 16);
        return c;
    }
    ColorRGBA8 c;
    std::memcpy(&c, region.pixels + intptr_t(index) * 4, 4);
    return ColorRGBA(c);
}

ColorRGBA8 RegionPixel8(const DecompressedImageRegion& region, int32_t index)
{
    if (region.isFloat)
        return ColorRGBA8(RegionPixelFloat(region, index));
    ColorRGBA8 c;
    std::memcpy(&c, region.pixels + intptr_t(index) * 4, 4);
    return c;
}

template <typename Color, typename FromRegion, typename FromPixel>
Color GetPixelCommon(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t clampX, int32_t clampY,
                     int32_t x, int32_t y, Color white, FromRegion fromRegion, FromPixel fromPixel)
{
    if (data == nullptr || width <= 0 || height <= 0)
    {
        LogImageMessage("Texture rectangle is out of bounds");
        return white;
    }
    x = WrapPixelCoordinate(x, width, clampX);
    y = WrapPixelCoordinate(y, height, clampY);
    if (IsRegionDecodable(format))
    {
        ScopedRegion scoped{DecompressImageRegion(data, width, height, format, x, y, 1, 1)};
        if (scoped.region.pixels == nullptr)
            return white;
        const int32_t n = scoped.region.blockSize;
        return fromRegion(scoped.region, x % n + (y % n) * scoped.region.decodedWidth);
    }
    if (IsUndecodableCompressed(format))
    {
        LogImageMessage(kReadSideMessage);
        return white;
    }
    return fromPixel(PixelAddress(data, width, format, x, y), format);
}

template <typename Color, typename FromRegion, typename FromPixel>
bool GetPixelsCommon(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y,
                     int32_t blockWidth, int32_t blockHeight, Color* colors, FromRegion copyRegion, FromPixel fromPixel)
{
    if (!CheckRectangleSize(blockWidth, blockHeight) ||
        !CheckReadRectangle(width, height, x, y, blockWidth, blockHeight))
        return false;
    if (IsRegionDecodable(format))
    {
        ScopedRegion scoped{DecompressImageRegion(data, width, height, format, x, y, blockWidth, blockHeight)};
        if (scoped.region.pixels == nullptr)
            return false;
        copyRegion(scoped.region);
        return true;
    }
    if (IsUndecodableCompressed(format))
    {
        LogImageMessage(kCrunchMessage);
        return false;
    }
    if (!IsRectangleReadFormat(format))
    {
        LogImageMessage(kReadSideMessage);
        return false;
    }
    for (int32_t j = 0; j < blockHeight; ++j)
        for (int32_t i = 0; i < blockWidth; ++i)
            *colors++ = fromPixel(PixelAddress(data, width, format, x + i, y + j), format);
    return true;
}
} // namespace

float ClampRGB9E5Channel(float value)
{
    if (value >= 65408.0f)
        return 65408.0f;
    return value > 0.0f ? value : 0.0f; // NaN fails the comparison too
}

uint32_t EncodeRGB9E5(float r, float g, float b)
{
    r = ClampRGB9E5Channel(r);
    g = ClampRGB9E5Channel(g);
    b = ClampRGB9E5Channel(b);
    const float m = std::max(std::max(r, g), b);
    uint32_t bits;
    std::memcpy(&bits, &m, 4);
    const int e = std::max(int((bits >> 23) & 0xFFu) - 127, -16);
    float scale = std::ldexp(1.0f, e - 8); // exact: e - 8 >= -24
    uint32_t stored = uint32_t(e + 16);
    if (int32_t(std::floor(double(m / scale) + 0.5)) == 512)
    {
        stored = uint32_t(e + 17);
        scale *= 2.0f;
    }
    auto mantissa = [scale](float v) { return uint32_t(std::floor(v / scale + 0.5f)) & 0x1FFu; };
    return mantissa(r) | (mantissa(g) << 9) | (mantissa(b) << 18) | (stored << 27);
}

ColorRGBA DecodeRGB9E5(uint32_t word)
{
    const float scale = std::ldexp(1.0f, int(word >> 27) - 24);
    return ColorRGBA(float(word & 0x1FFu) * scale, float((word >> 9) & 0x1FFu) * scale,
                     float((word >> 18) & 0x1FFu) * scale, 1.0f);
}

ColorRGBA ReadPixelFloat(const void* pixel, int32_t format)
{
    const uint8_t* p = static_cast<const uint8_t*>(pixel);
    switch (format)
    {
    case kTexFormatRGBAHalf:
        return ColorRGBA(LoadHalf(p, 0), LoadHalf(p, 1), LoadHalf(p, 2), LoadHalf(p, 3));
    case kTexFormatRGHalf:
        return ColorRGBA(LoadHalf(p, 0), LoadHalf(p, 1), 1.0f, 1.0f);
    case kTexFormatRHalf:
        return ColorRGBA(LoadHalf(p, 0), 1.0f, 1.0f, 1.0f);
    case kTexFormatARGBFloat:
        return ColorRGBA(LoadFloat(p, 1), LoadFloat(p, 2), LoadFloat(p, 3), LoadFloat(p, 0));
    case kTexFormatRGBAFloat:
        return ColorRGBA(LoadFloat(p, 0), LoadFloat(p, 1), LoadFloat(p, 2), LoadFloat(p, 3));
    case kTexFormatRGFloat:
        return ColorRGBA(LoadFloat(p, 0), LoadFloat(p, 1), 1.0f, 1.0f);
    case kTexFormatRFloat:
        return ColorRGBA(LoadFloat(p, 0), 1.0f, 1.0f, 1.0f);
    case kTexFormatRGBFloat:
        return ColorRGBA(LoadFloat(p, 0), LoadFloat(p, 1), LoadFloat(p, 2), 1.0f);
    case kTexFormatRGB9e5Float:
    {
        uint32_t word;
        std::memcpy(&word, p, 4);
        return DecodeRGB9E5(word);
    }
    case kTexFormatARGB4444:
    {
        const uint32_t w = Load16(p);
        return ColorRGBA(((w >> 8) & 15u) / 15.0f, ((w >> 4) & 15u) / 15.0f, (w & 15u) / 15.0f, (w >> 12) / 15.0f);
    }
    case kTexFormatRGBA4444:
    {
        const uint32_t w = Load16(p);
        return ColorRGBA((w >> 12) / 15.0f, ((w >> 8) & 15u) / 15.0f, ((w >> 4) & 15u) / 15.0f, (w & 15u) / 15.0f);
    }
    case kTexFormatRGB565:
    {
        const uint32_t w = Load16(p);
        return ColorRGBA((w >> 11) / 31.0f, ((w >> 5) & 63u) / 63.0f, (w & 31u) / 31.0f, 1.0f);
    }
    case kTexFormatARGB1555:
    {
        const uint32_t w = Load16(p);
        return ColorRGBA(((w >> 10) & 31u) / 31.0f, ((w >> 5) & 31u) / 31.0f, (w & 31u) / 31.0f, float(w >> 15));
    }
    case kTexFormatAlpha8:
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatBGR24:
    case kTexFormatBGRA32:
    case kTexFormatABGR32:
    case kTexFormatL8:
        return ColorRGBA(ReadPixelRGBA8(pixel, format));
    default:
        LogImageMessage(kReadSideMessage);
        return kWhite;
    }
}

ColorRGBA8 ReadPixelRGBA8(const void* pixel, int32_t format)
{
    const uint8_t* p = static_cast<const uint8_t*>(pixel);
    switch (format)
    {
    case kTexFormatAlpha8:
        return ColorRGBA8(255, 255, 255, p[0]);
    case kTexFormatL8:
        return ColorRGBA8(p[0], p[0], p[0], 255);
    case kTexFormatRGB24:
        return ColorRGBA8(p[0], p[1], p[2], 255);
    case kTexFormatBGR24:
        return ColorRGBA8(p[2], p[1], p[0], 255);
    case kTexFormatRGBA32:
        return ColorRGBA8(p[0], p[1], p[2], p[3]);
    case kTexFormatARGB32:
        return ColorRGBA8(p[1], p[2], p[3], p[0]);
    case kTexFormatBGRA32:
        return ColorRGBA8(p[2], p[1], p[0], p[3]);
    case kTexFormatABGR32:
        return ColorRGBA8(p[3], p[2], p[1], p[0]);
    case kTexFormatARGB4444:
    {
        const uint32_t w = Load16(p);
        return ColorRGBA8(Expand4((w >> 8) & 15u), Expand4((w >> 4) & 15u), Expand4(w & 15u), Expand4(w >> 12));
    }
    case kTexFormatRGBA4444:
    {
        const uint32_t w = Load16(p);
        return ColorRGBA8(Expand4(w >> 12), Expand4((w >> 8) & 15u), Expand4((w >> 4) & 15u), Expand4(w & 15u));
    }
    case kTexFormatRGB565:
    {
        const uint32_t w = Load16(p);
        return ColorRGBA8(Expand5(w >> 11), Expand6((w >> 5) & 63u), Expand5(w & 31u), 255);
    }
    case kTexFormatARGB1555:
    {
        const uint32_t w = Load16(p);
        return ColorRGBA8(Expand5((w >> 10) & 31u), Expand5((w >> 5) & 31u), Expand5(w & 31u), (w >> 15) ? 255 : 0);
    }
    case kTexFormatRHalf:
    case kTexFormatRGHalf:
    case kTexFormatRGBAHalf:
    case kTexFormatARGBFloat:
    case kTexFormatRFloat:
    case kTexFormatRGFloat:
    case kTexFormatRGBAFloat:
    case kTexFormatRGB9e5Float:
    case kTexFormatRGBFloat:
        return ColorRGBA8(ReadPixelFloat(pixel, format));
    default:
        LogImageMessage(kReadSideMessage);
        return kWhite8;
    }
}

void WritePixelFloat(void* pixel, const ColorRGBA& c, int32_t format)
{
    uint8_t* p = static_cast<uint8_t*>(pixel);
    switch (format)
    {
    case kTexFormatAlpha8:
        p[0] = uint8_t(Quantize(c.a, 255));
        return;
    case kTexFormatL8:
        p[0] = uint8_t(Quantize(Luminance(c.r, c.g, c.b), 255));
        return;
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatBGR24:
    case kTexFormatBGRA32:
    case kTexFormatABGR32:
        WritePixelRGBA8(pixel,
                        ColorRGBA8(uint8_t(Quantize(c.r, 255)), uint8_t(Quantize(c.g, 255)),
                                   uint8_t(Quantize(c.b, 255)), uint8_t(Quantize(c.a, 255))),
                        format);
        return;
    case kTexFormatARGB4444:
        Store16(p, (Quantize(c.a, 15) << 12) | (Quantize(c.r, 15) << 8) | (Quantize(c.g, 15) << 4) | Quantize(c.b, 15));
        return;
    case kTexFormatRGBA4444:
        Store16(p, (Quantize(c.r, 15) << 12) | (Quantize(c.g, 15) << 8) | (Quantize(c.b, 15) << 4) | Quantize(c.a, 15));
        return;
    case kTexFormatRGB565:
        Store16(p, (Quantize(c.r, 31) << 11) | (Quantize(c.g, 63) << 5) | Quantize(c.b, 31));
        return;
    case kTexFormatARGB1555:
        Store16(p, (Quantize(c.a, 1) << 15) | (Quantize(c.r, 31) << 10) | (Quantize(c.g, 31) << 5) | Quantize(c.b, 31));
        return;
    case kTexFormatRHalf:
        StoreHalves(p, {c.r});
        return;
    case kTexFormatRGHalf:
        StoreHalves(p, {c.r, c.g});
        return;
    case kTexFormatRGBAHalf:
        StoreHalves(p, {c.r, c.g, c.b, c.a});
        return;
    case kTexFormatRFloat:
        StoreFloats(p, {c.r});
        return;
    case kTexFormatRGFloat:
        StoreFloats(p, {c.r, c.g});
        return;
    case kTexFormatRGBAFloat:
        StoreFloats(p, {c.r, c.g, c.b, c.a});
        return;
    case kTexFormatRGBFloat:
        StoreFloats(p, {c.r, c.g, c.b});
        return;
    case kTexFormatARGBFloat:
        StoreFloats(p, {c.a, c.r, c.g, c.b});
        return;
    case kTexFormatRGB9e5Float:
    {
        const uint32_t word = EncodeRGB9E5(c.r, c.g, c.b);
        std::memcpy(p, &word, 4);
        return;
    }
    default:
        LogImageMessage(kWriteSideMessage);
        return;
    }
}

void WritePixelRGBA8(void* pixel, const ColorRGBA8& c, int32_t format)
{
    uint8_t* p = static_cast<uint8_t*>(pixel);
    auto put = [p](std::initializer_list<uint8_t> bytes) { std::memcpy(p, bytes.begin(), bytes.size()); };
    switch (format)
    {
    case kTexFormatAlpha8:
        put({c.a});
        return;
    case kTexFormatL8:
        p[0] = uint8_t(Luminance(c.r, c.g, c.b));
        return;
    case kTexFormatRGB24:
        put({c.r, c.g, c.b});
        return;
    case kTexFormatBGR24:
        put({c.b, c.g, c.r});
        return;
    case kTexFormatRGBA32:
        put({c.r, c.g, c.b, c.a});
        return;
    case kTexFormatARGB32:
        put({c.a, c.r, c.g, c.b});
        return;
    case kTexFormatBGRA32:
        put({c.b, c.g, c.r, c.a});
        return;
    case kTexFormatABGR32:
        put({c.a, c.b, c.g, c.r});
        return;
    case kTexFormatARGB4444:
        Store16(p, uint32_t(c.a >> 4) << 12 | uint32_t(c.r >> 4) << 8 | uint32_t(c.g >> 4) << 4 | uint32_t(c.b >> 4));
        return;
    case kTexFormatRGBA4444:
        Store16(p, uint32_t(c.r >> 4) << 12 | uint32_t(c.g >> 4) << 8 | uint32_t(c.b >> 4) << 4 | uint32_t(c.a >> 4));
        return;
    case kTexFormatRGB565:
        Store16(p, uint32_t(c.r >> 3) << 11 | uint32_t(c.g >> 2) << 5 | uint32_t(c.b >> 3));
        return;
    case kTexFormatARGB1555:
        Store16(p, uint32_t(c.a >> 7) << 15 | uint32_t(c.r >> 3) << 10 | uint32_t(c.g >> 3) << 5 | uint32_t(c.b >> 3));
        return;
    case kTexFormatRHalf:
    case kTexFormatRGHalf:
    case kTexFormatRGBAHalf:
    case kTexFormatRFloat:
    case kTexFormatRGFloat:
    case kTexFormatRGBAFloat:
    case kTexFormatRGBFloat:
        WritePixelFloat(pixel, ColorRGBA(c), format);
        return;
    default:
        LogImageMessage(kWriteSideMessage);
        return;
    }
}

int32_t WrapPixelCoordinate(int32_t c, int32_t size, int32_t clamp)
{
    if (c >= 0 && c < size)
        return c;
    if (clamp)
        return (size < 1 || c < 0) ? 0 : size - 1;
    if (size == 0)
        return 0;
    int64_t wide = c;
    if (wide < 0)
        wide += (1 - wide / size) * int64_t(size);
    return int32_t(wide % size);
}

DecompressedImageRegion DecompressImageRegion(const uint8_t* data, int32_t width, int32_t height, int32_t format,
                                              int32_t x, int32_t y, int32_t regionWidth, int32_t regionHeight)
{
    (void)height;
    const int32_t n = TextureFormatDecodeBlockSize(format);
    const bool isFloat = format == kTexFormatBC6H;
    const int32_t decodedFormat = isFloat ? kTexFormatRGBAFloat : kTexFormatRGBA32;
    DecompressedImageRegion region = {nullptr, n, 0, isFloat};
    if (data == nullptr || n <= 0)
        return region;
    const int32_t x0 = x & -n, y0 = y & -n;
    const int32_t decodedWidth = (x + regionWidth - x0 + n - 1) / n * n;
    const int32_t decodedHeight = (y + regionHeight - y0 + n - 1) / n * n;
    region.decodedWidth = decodedWidth;
    const int32_t bytes = CalculateImageSize(decodedWidth, decodedHeight, decodedFormat);
    if (bytes <= 0)
        return region;
    region.pixels = static_cast<uint8_t*>(MallocWithLabel(size_t(bytes), 1, kLabelTempAlloc));
    if (region.pixels == nullptr)
        return region;
    const int32_t pixelBytes = TextureFormatBytesPerPixel(decodedFormat);
    const uint32_t rowSourceBytes = uint32_t(CalculateImageSize(decodedWidth, n, format));
    auto sizeOrZero = [format](int32_t w, int32_t h) { return w > 0 && h > 0 ? CalculateImageSize(w, h, format) : 0; };
    for (int32_t k = 0; k * n < decodedHeight; ++k)
    {
        const uint8_t* source = data + sizeOrZero(std::max(width, n), y0 + k * n) + sizeOrZero(x0, n);
        uint8_t* destination = region.pixels + ((pixelBytes * k * n * decodedWidth) & ~3);
        DecompressTextureBlocks(format, decodedFormat, decodedWidth, n, source, rowSourceBytes, decodedWidth,
                                destination);
    }
    return region;
}

void CopyFloatPixelsToRGBA8(const float* pixels, ColorRGBA8* colors, int32_t x, int32_t y, int32_t blockSize,
                            int32_t decodedWidth, int32_t width, int32_t height)
{
    for (int32_t j = 0; j < height; ++j)
        for (int32_t i = 0; i < width; ++i)
        {
            const float* c = pixels + (intptr_t(x % blockSize + i) + intptr_t(y % blockSize + j) * decodedWidth) * 4;
            *colors++ = ColorRGBA8(ColorRGBA(c[0], c[1], c[2], c[3]));
        }
}

ColorRGBA GetImagePixel(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t clampX,
                        int32_t clampY, int32_t x, int32_t y)
{
    return GetPixelCommon(data, width, height, format, clampX, clampY, x, y, kWhite, RegionPixelFloat, ReadPixelFloat);
}

ColorRGBA8 GetImagePixel32(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t clampX,
                           int32_t clampY, int32_t x, int32_t y)
{
    return GetPixelCommon(data, width, height, format, clampX, clampY, x, y, kWhite8, RegionPixel8, ReadPixelRGBA8);
}

ColorRGBA GetImagePixelBilinear(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t clampX,
                                int32_t clampY, float u, float v)
{
    const float fx = float(width) * u, fy = float(height) * v;
    auto integerPart = [](float f) { return int32_t(f >= 0.0f ? f : f - 0.99999994f); };
    const int32_t ix = integerPart(fx), iy = integerPart(fy);
    const float tx = fx - float(ix), ty = fy - float(iy);
    ColorRGBA c[4]; // (ix, iy), (ix + 1, iy), (ix, iy + 1), (ix + 1, iy + 1)
    if (IsRegionDecodable(format))
    {
        if (!(ix >= 0 && iy >= 0 && int64_t(ix) + 1 < width && int64_t(iy) + 1 < height &&
              GetImagePixels(data, width, height, format, ix, iy, 2, 2, c)))
            for (int i = 0; i < 4; ++i)
                c[i] = GetImagePixel(data, width, height, format, clampX, clampY, ix + (i & 1), iy + (i >> 1));
    }
    else if (IsUndecodableCompressed(format))
    {
        LogImageMessage(kReadSideMessage);
        return kWhite;
    }
    else
    {
        if (data == nullptr || width <= 0 || height <= 0)
        {
            LogImageMessage("Texture rectangle is out of bounds");
            return kWhite;
        }
        for (int i = 0; i < 4; ++i)
        {
            const int32_t px = WrapPixelCoordinate(ix + (i & 1), width, clampX);
            const int32_t py = WrapPixelCoordinate(iy + (i >> 1), height, clampY);
            c[i] = ReadPixelFloat(PixelAddress(data, width, format, px, py), format);
        }
    }
    ColorRGBA result;
    for (int ch = 0; ch < 4; ++ch)
        result[ch] =
            (c[0][ch] * (1.0f - tx) + c[1][ch] * tx) * (1.0f - ty) + (c[2][ch] * (1.0f - tx) + c[3][ch] * tx) * ty;
    return result;
}

bool GetImagePixels(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y,
                    int32_t blockWidth, int32_t blockHeight, ColorRGBA* colors)
{
    return GetPixelsCommon(
        data, width, height, format, x, y, blockWidth, blockHeight, colors,
        [&](const DecompressedImageRegion& region)
        {
            ColorRGBA* out = colors;
            const int32_t n = region.blockSize;
            for (int32_t j = 0; j < blockHeight; ++j)
                for (int32_t i = 0; i < blockWidth; ++i)
                    *out++ = RegionPixelFloat(region, (x % n + i) + (y % n + j) * region.decodedWidth);
        },
        ReadPixelFloat);
}

bool GetImagePixels32(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y,
                      int32_t blockWidth, int32_t blockHeight, ColorRGBA8* colors)
{
    return GetPixelsCommon(
        data, width, height, format, x, y, blockWidth, blockHeight, colors,
        [&](const DecompressedImageRegion& region)
        {
            const int32_t n = region.blockSize;
            if (region.isFloat)
            {
                CopyFloatPixelsToRGBA8(reinterpret_cast<const float*>(region.pixels), colors, x, y, n,
                                       region.decodedWidth, blockWidth, blockHeight);
                return;
            }
            for (int32_t j = 0; j < blockHeight; ++j)
                std::memcpy(colors + intptr_t(j) * blockWidth,
                            region.pixels + (intptr_t(x % n) + intptr_t(y % n + j) * region.decodedWidth) * 4,
                            size_t(blockWidth) * 4);
        },
        ReadPixelRGBA8);
}

void SetImagePixel(const ImageSpan& span, int32_t x, int32_t y, int32_t clampX, int32_t clampY, const ColorRGBA& color)
{
    if (span.GetData() == nullptr)
        return;
    x = WrapPixelCoordinate(x, span.GetWidth(), clampX);
    y = WrapPixelCoordinate(y, span.GetHeight(), clampY);
    WritePixelFloat(span.GetRowPtr(y) + intptr_t(x) * TextureFormatBytesPerPixel(span.GetFormat()), color,
                    span.GetFormat());
}

void ImageSpan::SetPixel(int32_t x, int32_t y, int32_t clampX, int32_t clampY, const ColorRGBA& color) const
{
    SetImagePixel(*this, x, y, clampX, clampY, color);
}

bool SetImagePixels(uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y,
                    int32_t blockWidth, int32_t blockHeight, int32_t arraySize, const ColorRGBA* colors)
{
    if (IsRegionDecodable(format) || IsUndecodableCompressed(format))
    {
        LogImageMessage(kWriteSideMessage);
        return false;
    }
    if (!CheckRectangleSize(blockWidth, blockHeight))
        return false;
    const int64_t count = int64_t(blockWidth) * blockHeight;
    if (count > INT32_MAX || count > arraySize)
    {
        LogImageMessage("Array size must be at least width*height");
        return false;
    }
    if (y < 0 || x < 0 || int64_t(x) + blockWidth > width || int64_t(y) + blockHeight > height)
    {
        LogImageMessage("Texture rectangle is out of bounds");
        return false;
    }
    if (!IsRectangleWriteFormat(format))
    {
        LogImageMessage(kWriteSideMessage);
        return false;
    }
    if (data == nullptr)
        return false;
    for (int32_t j = 0; j < blockHeight; ++j)
        for (int32_t i = 0; i < blockWidth; ++i)
            WritePixelFloat(const_cast<uint8_t*>(PixelAddress(data, width, format, x + i, y + j)), *colors++, format);
    return true;
}
