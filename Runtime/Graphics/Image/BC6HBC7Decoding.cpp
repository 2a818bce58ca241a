#include "Runtime/Graphics/Image/BC6HBC7Decoding.h"

#include "Runtime/Graphics/Formats/TextureFormat.h"
#include "Runtime/Graphics/Image/BlockDecodingTables.h"
#include "Runtime/Math/HalfFloat.h"

#include <cstring>
#include <utility>

namespace
{
// Reads the 128 bits of a block least significant bit first.
class BlockBits
{
public:
    explicit BlockBits(const uint8_t* block)
    {
        std::memcpy(&m_Low, block, 8);
        std::memcpy(&m_High, block + 8, 8);
    }
    uint32_t Read(int count)
    {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value |= ReadBit() << i;
        return value;
    }
    uint32_t ReadBit()
    {
        const int at = m_Position++;
        if (at >= 128)
            return 0;
        return uint32_t(((at < 64 ? m_Low >> at : m_High >> (at - 64))) & 1u);
    }
    int Position() const { return m_Position; }

private:
    uint64_t m_Low = 0;
    uint64_t m_High = 0;
    int m_Position = 0;
};

int Interpolate(int a, int b, int weight)
{
    return (a * (64 - weight) + b * weight + 32) >> 6;
}

const uint8_t* WeightTable(int bits)
{
    return bits == 2 ? kBlockWeights2 : bits == 3 ? kBlockWeights3 : kBlockWeights4;
}

int RegionOf(int regions, int partition, int pixel)
{
    if (regions == 1)
        return 0;
    if (regions == 2)
        return (kBlockPartitions2[partition] >> pixel) & 1;
    return kBlockPartitions3[partition][pixel];
}

bool IsAnchor(int regions, int partition, int pixel)
{
    if (pixel == 0)
        return true;
    if (regions == 2)
        return pixel == kBlockAnchors2[partition];
    if (regions == 3)
        return pixel == kBlockAnchors3Second[partition] || pixel == kBlockAnchors3Third[partition];
    return false;
}

void SetBlockColor(float* colors, float r, float g, float b, float a)
{
    for (int i = 0; i < 16; ++i)
    {
        colors[i * 4 + 0] = r;
        colors[i * 4 + 1] = g;
        colors[i * 4 + 2] = b;
        colors[i * 4 + 3] = a;
    }
}

// ---- BC7 ----

struct BC7Mode
{
    uint8_t regions, partitionBits, rotationBits, selectorBits, colorBits, alphaBits, endpointPBits, sharedPBits,
        indexBits, secondaryIndexBits;
};
constexpr BC7Mode kBC7Modes[8] = {
    {3, 4, 0, 0, 4, 0, 1, 0, 3, 0}, {2, 6, 0, 0, 6, 0, 0, 1, 3, 0}, {3, 6, 0, 0, 5, 0, 0, 0, 2, 0},
    {2, 6, 0, 0, 7, 0, 1, 0, 2, 0}, {1, 0, 2, 1, 5, 6, 0, 0, 2, 3}, {1, 0, 2, 0, 7, 8, 0, 0, 2, 2},
    {1, 0, 0, 0, 7, 7, 1, 0, 4, 0}, {2, 6, 0, 0, 5, 5, 1, 0, 2, 0},
};

int ExpandTo8Bits(uint32_t value, int bits)
{
    value <<= 8 - bits;
    return int(value | (value >> bits));
}

// ---- BC6H ----

enum BC6HField : uint8_t
{
    kFieldD,
    kFieldRW,
    kFieldRX,
    kFieldRY,
    kFieldRZ,
    kFieldGW,
    kFieldGX,
    kFieldGY,
    kFieldGZ,
    kFieldBW,
    kFieldBX,
    kFieldBY,
    kFieldBZ,
};

// A run of header bits of one field: stream order goes from bit `first` to bit `last` (downwards where
// the standard stores a field reversed).
struct BC6HSegment
{
    uint8_t field, first, last;
};

struct BC6HMode
{
    uint8_t regions;
    bool transformed;
    uint8_t endpointBits;
    uint8_t deltaBits[3];
    BC6HSegment segments[24];
};

// Modes in the standard's order; the mode bits themselves are consumed before the segments.
constexpr BC6HMode kBC6HModes[14] = {
    {2, true, 10, {5, 5, 5}, {{kFieldGY, 4, 4}, {kFieldBY, 4, 4}, {kFieldBZ, 4, 4}, {kFieldRW, 0, 9}, {kFieldGW, 0, 9},
                              {kFieldBW, 0, 9}, {kFieldRX, 0, 4}, {kFieldGZ, 4, 4}, {kFieldGY, 0, 3}, {kFieldGX, 0, 4},
                              {kFieldBZ, 0, 0}, {kFieldGZ, 0, 3}, {kFieldBX, 0, 4}, {kFieldBZ, 1, 1}, {kFieldBY, 0, 3},
                              {kFieldRY, 0, 4}, {kFieldBZ, 2, 2}, {kFieldRZ, 0, 4}, {kFieldBZ, 3, 3}, {kFieldD, 0, 4}}},
    {2, true, 7, {6, 6, 6}, {{kFieldGY, 5, 5}, {kFieldGZ, 4, 5}, {kFieldRW, 0, 6}, {kFieldBZ, 0, 1}, {kFieldBY, 4, 4},
                             {kFieldGW, 0, 6}, {kFieldBY, 5, 5}, {kFieldBZ, 2, 2}, {kFieldGY, 4, 4}, {kFieldBW, 0, 6},
                             {kFieldBZ, 3, 3}, {kFieldBZ, 5, 5}, {kFieldBZ, 4, 4}, {kFieldRX, 0, 5}, {kFieldGY, 0, 3},
                             {kFieldGX, 0, 5}, {kFieldGZ, 0, 3}, {kFieldBX, 0, 5}, {kFieldBY, 0, 3}, {kFieldRY, 0, 5},
                             {kFieldRZ, 0, 5}, {kFieldD, 0, 4}}},
    {2,
     true,
     11,
     {5, 4, 4},
     {{kFieldRW, 0, 9},
      {kFieldGW, 0, 9},
      {kFieldBW, 0, 9},
      {kFieldRX, 0, 4},
      {kFieldRW, 10, 10},
      {kFieldGY, 0, 3},
      {kFieldGX, 0, 3},
      {kFieldGW, 10, 10},
      {kFieldBZ, 0, 0},
      {kFieldGZ, 0, 3},
      {kFieldBX, 0, 3},
      {kFieldBW, 10, 10},
      {kFieldBZ, 1, 1},
      {kFieldBY, 0, 3},
      {kFieldRY, 0, 4},
      {kFieldBZ, 2, 2},
      {kFieldRZ, 0, 4},
      {kFieldBZ, 3, 3},
      {kFieldD, 0, 4}}},
    {2, true, 11, {4, 5, 4}, {{kFieldRW, 0, 9},   {kFieldGW, 0, 9}, {kFieldBW, 0, 9}, {kFieldRX, 0, 3},
                              {kFieldRW, 10, 10}, {kFieldGZ, 4, 4}, {kFieldGY, 0, 3}, {kFieldGX, 0, 4},
                              {kFieldGW, 10, 10}, {kFieldGZ, 0, 3}, {kFieldBX, 0, 3}, {kFieldBW, 10, 10},
                              {kFieldBZ, 1, 1},   {kFieldBY, 0, 3}, {kFieldRY, 0, 3}, {kFieldBZ, 0, 0},
                              {kFieldBZ, 2, 2},   {kFieldRZ, 0, 3}, {kFieldGY, 4, 4}, {kFieldBZ, 3, 3},
                              {kFieldD, 0, 4}}},
    {2, true, 11, {4, 4, 5}, {{kFieldRW, 0, 9},   {kFieldGW, 0, 9}, {kFieldBW, 0, 9}, {kFieldRX, 0, 3},
                              {kFieldRW, 10, 10}, {kFieldBY, 4, 4}, {kFieldGY, 0, 3}, {kFieldGX, 0, 3},
                              {kFieldGW, 10, 10}, {kFieldBZ, 0, 0}, {kFieldGZ, 0, 3}, {kFieldBX, 0, 4},
                              {kFieldBW, 10, 10}, {kFieldBY, 0, 3}, {kFieldRY, 0, 3}, {kFieldBZ, 1, 2},
                              {kFieldRZ, 0, 3},   {kFieldBZ, 4, 4}, {kFieldBZ, 3, 3}, {kFieldD, 0, 4}}},
    {2, true, 9, {5, 5, 5}, {{kFieldRW, 0, 8}, {kFieldBY, 4, 4}, {kFieldGW, 0, 8}, {kFieldGY, 4, 4}, {kFieldBW, 0, 8},
                             {kFieldBZ, 4, 4}, {kFieldRX, 0, 4}, {kFieldGZ, 4, 4}, {kFieldGY, 0, 3}, {kFieldGX, 0, 4},
                             {kFieldBZ, 0, 0}, {kFieldGZ, 0, 3}, {kFieldBX, 0, 4}, {kFieldBZ, 1, 1}, {kFieldBY, 0, 3},
                             {kFieldRY, 0, 4}, {kFieldBZ, 2, 2}, {kFieldRZ, 0, 4}, {kFieldBZ, 3, 3}, {kFieldD, 0, 4}}},
    {2,
     true,
     8,
     {6, 5, 5},
     {{kFieldRW, 0, 7},
      {kFieldGZ, 4, 4},
      {kFieldBY, 4, 4},
      {kFieldGW, 0, 7},
      {kFieldBZ, 2, 2},
      {kFieldGY, 4, 4},
      {kFieldBW, 0, 7},
      {kFieldBZ, 3, 4},
      {kFieldRX, 0, 5},
      {kFieldGY, 0, 3},
      {kFieldGX, 0, 4},
      {kFieldBZ, 0, 0},
      {kFieldGZ, 0, 3},
      {kFieldBX, 0, 4},
      {kFieldBZ, 1, 1},
      {kFieldBY, 0, 3},
      {kFieldRY, 0, 5},
      {kFieldRZ, 0, 5},
      {kFieldD, 0, 4}}},
    {2, true, 8, {5, 6, 5}, {{kFieldRW, 0, 7}, {kFieldBZ, 0, 0}, {kFieldBY, 4, 4}, {kFieldGW, 0, 7}, {kFieldGY, 5, 5},
                             {kFieldGY, 4, 4}, {kFieldBW, 0, 7}, {kFieldGZ, 5, 5}, {kFieldBZ, 4, 4}, {kFieldRX, 0, 4},
                             {kFieldGZ, 4, 4}, {kFieldGY, 0, 3}, {kFieldGX, 0, 5}, {kFieldGZ, 0, 3}, {kFieldBX, 0, 4},
                             {kFieldBZ, 1, 1}, {kFieldBY, 0, 3}, {kFieldRY, 0, 4}, {kFieldBZ, 2, 2}, {kFieldRZ, 0, 4},
                             {kFieldBZ, 3, 3}, {kFieldD, 0, 4}}},
    {2, true, 8, {5, 5, 6}, {{kFieldRW, 0, 7}, {kFieldBZ, 1, 1}, {kFieldBY, 4, 4}, {kFieldGW, 0, 7}, {kFieldBY, 5, 5},
                             {kFieldGY, 4, 4}, {kFieldBW, 0, 7}, {kFieldBZ, 5, 5}, {kFieldBZ, 4, 4}, {kFieldRX, 0, 4},
                             {kFieldGZ, 4, 4}, {kFieldGY, 0, 3}, {kFieldGX, 0, 4}, {kFieldBZ, 0, 0}, {kFieldGZ, 0, 3},
                             {kFieldBX, 0, 5}, {kFieldBY, 0, 3}, {kFieldRY, 0, 4}, {kFieldBZ, 2, 2}, {kFieldRZ, 0, 4},
                             {kFieldBZ, 3, 3}, {kFieldD, 0, 4}}},
    {2, false, 6, {6, 6, 6}, {{kFieldRW, 0, 5}, {kFieldGZ, 4, 4}, {kFieldBZ, 0, 1}, {kFieldBY, 4, 4}, {kFieldGW, 0, 5},
                              {kFieldGY, 5, 5}, {kFieldBY, 5, 5}, {kFieldBZ, 2, 2}, {kFieldGY, 4, 4}, {kFieldBW, 0, 5},
                              {kFieldGZ, 5, 5}, {kFieldBZ, 3, 3}, {kFieldBZ, 5, 5}, {kFieldBZ, 4, 4}, {kFieldRX, 0, 5},
                              {kFieldGY, 0, 3}, {kFieldGX, 0, 5}, {kFieldGZ, 0, 3}, {kFieldBX, 0, 5}, {kFieldBY, 0, 3},
                              {kFieldRY, 0, 5}, {kFieldRZ, 0, 5}, {kFieldD, 0, 4}}},
    {1,
     false,
     10,
     {10, 10, 10},
     {{kFieldRW, 0, 9}, {kFieldGW, 0, 9}, {kFieldBW, 0, 9}, {kFieldRX, 0, 9}, {kFieldGX, 0, 9}, {kFieldBX, 0, 9}}},
    {1,
     true,
     11,
     {9, 9, 9},
     {{kFieldRW, 0, 9},
      {kFieldGW, 0, 9},
      {kFieldBW, 0, 9},
      {kFieldRX, 0, 8},
      {kFieldRW, 10, 10},
      {kFieldGX, 0, 8},
      {kFieldGW, 10, 10},
      {kFieldBX, 0, 8},
      {kFieldBW, 10, 10}}},
    {1,
     true,
     12,
     {8, 8, 8},
     {{kFieldRW, 0, 9},
      {kFieldGW, 0, 9},
      {kFieldBW, 0, 9},
      {kFieldRX, 0, 7},
      {kFieldRW, 11, 10},
      {kFieldGX, 0, 7},
      {kFieldGW, 11, 10},
      {kFieldBX, 0, 7},
      {kFieldBW, 11, 10}}},
    {1,
     true,
     16,
     {4, 4, 4},
     {{kFieldRW, 0, 9},
      {kFieldGW, 0, 9},
      {kFieldBW, 0, 9},
      {kFieldRX, 0, 3},
      {kFieldRW, 15, 10},
      {kFieldGX, 0, 3},
      {kFieldGW, 15, 10},
      {kFieldBX, 0, 3},
      {kFieldBW, 15, 10}}},
};

// Mode index by the five low bits of a block whose bit 1 is set; -1 for the reserved values.
int BC6HModeIndex(uint32_t lowBits)
{
    if ((lowBits & 2u) == 0)
        return int(lowBits & 1u);
    switch (lowBits & 0x1Fu)
    {
    case 0x02:
        return 2;
    case 0x06:
        return 3;
    case 0x0A:
        return 4;
    case 0x0E:
        return 5;
    case 0x12:
        return 6;
    case 0x16:
        return 7;
    case 0x1A:
        return 8;
    case 0x1E:
        return 9;
    case 0x03:
        return 10;
    case 0x07:
        return 11;
    case 0x0B:
        return 12;
    case 0x0F:
        return 13;
    default:
        return -1;
    }
}

int SignExtend(int value, int bits)
{
    const int shift = 32 - bits;
    return int(uint32_t(value) << shift) >> shift;
}

int UnquantizeUnsigned(int value, int bits)
{
    if (bits >= 15)
        return value;
    if (value == 0)
        return 0;
    if (value == (1 << bits) - 1)
        return 0xFFFF;
    return ((value << 16) + 0x8000) >> bits;
}
} // namespace

void FloatColorToRGBA32(uint8_t* out, const float* color)
{
    for (int i = 0; i < 4; ++i)
    {
        float value = color[i];
        if (!(value > 0.0f))
            value = 0.0f;
        else if (value > 1.0f)
            value = 1.0f;
        out[i] = uint8_t(int(value * 255.0f + 0.001f));
    }
}

void DecodeBC7Block(float* colors, const uint8_t* block)
{
    if (block[0] == 0)
    {
        SetBlockColor(colors, 0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    BlockBits bits(block);
    int modeIndex = 0;
    while (bits.ReadBit() == 0)
        ++modeIndex;
    const BC7Mode& mode = kBC7Modes[modeIndex];
    const int partition = int(bits.Read(mode.partitionBits));
    const int rotation = int(bits.Read(mode.rotationBits));
    const int selector = int(bits.Read(mode.selectorBits));

    const int endpoints = mode.regions * 2;
    int values[6][4] = {};
    for (int channel = 0; channel < 3; ++channel)
        for (int e = 0; e < endpoints; ++e)
            values[e][channel] = int(bits.Read(mode.colorBits));
    for (int e = 0; e < endpoints; ++e)
        values[e][3] = mode.alphaBits ? int(bits.Read(mode.alphaBits)) : 255;

    int colorBits = mode.colorBits;
    int alphaBits = mode.alphaBits;
    if (mode.endpointPBits || mode.sharedPBits)
    {
        int pBits[6] = {};
        if (mode.endpointPBits)
            for (int e = 0; e < endpoints; ++e)
                pBits[e] = int(bits.ReadBit());
        else
            for (int r = 0; r < mode.regions; ++r)
                pBits[r * 2] = pBits[r * 2 + 1] = int(bits.ReadBit());
        for (int e = 0; e < endpoints; ++e)
            for (int channel = 0; channel < (alphaBits ? 4 : 3); ++channel)
                values[e][channel] = (values[e][channel] << 1) | pBits[e];
        ++colorBits;
        if (alphaBits)
            ++alphaBits;
    }
    for (int e = 0; e < endpoints; ++e)
    {
        for (int channel = 0; channel < 3; ++channel)
            values[e][channel] = ExpandTo8Bits(uint32_t(values[e][channel]), colorBits);
        if (alphaBits)
            values[e][3] = ExpandTo8Bits(uint32_t(values[e][3]), alphaBits);
    }

    int primary[16];
    int secondary[16] = {};
    for (int pixel = 0; pixel < 16; ++pixel)
        primary[pixel] = int(bits.Read(mode.indexBits - (IsAnchor(mode.regions, partition, pixel) ? 1 : 0)));
    if (mode.secondaryIndexBits)
        for (int pixel = 0; pixel < 16; ++pixel)
            secondary[pixel] = int(bits.Read(mode.secondaryIndexBits - (pixel == 0 ? 1 : 0)));

    const uint8_t* colorWeights = WeightTable(mode.indexBits);
    const uint8_t* alphaWeights = colorWeights;
    const int* colorIndices = primary;
    const int* alphaIndices = primary;
    if (mode.secondaryIndexBits)
    {
        alphaWeights = WeightTable(mode.secondaryIndexBits);
        alphaIndices = secondary;
        if (selector)
        {
            std::swap(colorWeights, alphaWeights);
            std::swap(colorIndices, alphaIndices);
        }
    }
    constexpr float kInverse255 = 1.0f / 255.0f;
    for (int pixel = 0; pixel < 16; ++pixel)
    {
        const int region = RegionOf(mode.regions, partition, pixel);
        const int* a = values[region * 2];
        const int* b = values[region * 2 + 1];
        int out[4];
        for (int channel = 0; channel < 3; ++channel)
            out[channel] = Interpolate(a[channel], b[channel], colorWeights[colorIndices[pixel]]);
        out[3] = Interpolate(a[3], b[3], alphaWeights[alphaIndices[pixel]]);
        if (rotation)
            std::swap(out[3], out[rotation - 1]);
        for (int channel = 0; channel < 4; ++channel)
            colors[pixel * 4 + channel] = float(out[channel]) * kInverse255;
    }
}

void DecodeBC6HBlock(float* colors, const uint8_t* block)
{
    const int modeIndex = BC6HModeIndex(block[0]);
    if (modeIndex < 0)
    {
        SetBlockColor(colors, 0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    const BC6HMode& mode = kBC6HModes[modeIndex];
    BlockBits bits(block);
    bits.Read(modeIndex < 2 ? 2 : 5);

    int fields[13] = {};
    for (const BC6HSegment& segment : mode.segments)
    {
        if (segment.first == 0 && segment.last == 0 && segment.field == kFieldD)
            break; // end of the list (a real D run always spans bits 0 to 4)
        const int step = segment.last >= segment.first ? 1 : -1;
        for (int bit = segment.first;; bit += step)
        {
            fields[segment.field] |= int(bits.ReadBit()) << bit;
            if (bit == segment.last)
                break;
        }
    }

    // endpoints[e][channel], e = w, x, y, z.
    int endpoints[4][3];
    for (int e = 0; e < 4; ++e)
        for (int channel = 0; channel < 3; ++channel)
            endpoints[e][channel] = fields[kFieldRW + channel * 4 + e];
    const int endpointCount = mode.regions * 2;
    const int mask = (1 << mode.endpointBits) - 1;
    if (mode.transformed)
    {
        for (int e = 1; e < endpointCount; ++e)
            for (int channel = 0; channel < 3; ++channel)
                endpoints[e][channel] =
                    (endpoints[0][channel] + SignExtend(endpoints[e][channel], mode.deltaBits[channel])) & mask;
    }
    for (int e = 0; e < endpointCount; ++e)
        for (int channel = 0; channel < 3; ++channel)
            endpoints[e][channel] = UnquantizeUnsigned(endpoints[e][channel], mode.endpointBits);

    const int partition = fields[kFieldD];
    const int indexBits = mode.regions == 2 ? 3 : 4;
    const uint8_t* weights = WeightTable(indexBits);
    for (int pixel = 0; pixel < 16; ++pixel)
    {
        const int index = int(bits.Read(indexBits - (IsAnchor(mode.regions, partition, pixel) ? 1 : 0)));
        const int region = RegionOf(mode.regions, partition, pixel);
        const int* a = endpoints[region * 2];
        const int* b = endpoints[region * 2 + 1];
        for (int channel = 0; channel < 3; ++channel)
        {
            const int value = Interpolate(a[channel], b[channel], weights[index]);
            colors[pixel * 4 + channel] = HalfToFloat(uint16_t((value * 31) >> 6));
        }
        colors[pixel * 4 + 3] = 1.0f;
    }
}

namespace
{
template <typename DecodeBlock, typename WritePixel>
void DecodeBlocks(int32_t blocksX, int32_t blocksY, int32_t dstPitch, const uint8_t* source, uint8_t* destination,
                  int32_t pixelBytes, DecodeBlock decodeBlock, WritePixel writePixel)
{
    const intptr_t rowBytes = intptr_t(dstPitch) * pixelBytes;
    float colors[64];
    static_assert(sizeof(colors) == 256, "one block of 16 float colours");
    for (int32_t by = 0; by < blocksY; ++by)
    {
        uint8_t* blockRow = destination + intptr_t(by) * 4 * rowBytes;
        for (int32_t bx = 0; bx < blocksX; ++bx, source += 16)
        {
            decodeBlock(colors, source);
            for (int y = 0; y < 4; ++y)
            {
                uint8_t* out = blockRow + y * rowBytes + intptr_t(bx) * 4 * pixelBytes;
                for (int x = 0; x < 4; ++x)
                    writePixel(out + x * pixelBytes, colors + (y * 4 + x) * 4);
            }
        }
    }
}
} // namespace

void DecodeBC6HBlocks(int32_t blocksX, int32_t blocksY, int32_t dstPitch, const uint8_t* source, void* destination,
                      int32_t destinationFormat)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    if (destinationFormat == kTexFormatRGBAHalf)
        DecodeBlocks(
            blocksX, blocksY, dstPitch, source, out, 8, DecodeBC6HBlock,
            [](uint8_t* pixel, const float* c)
            {
                const uint16_t halves[4] = {FloatToHalf(c[0]), FloatToHalf(c[1]), FloatToHalf(c[2]), FloatToHalf(c[3])};
                std::memcpy(pixel, halves, 8);
            });
    else if (destinationFormat == kTexFormatRGBAFloat)
        DecodeBlocks(blocksX, blocksY, dstPitch, source, out, 16, DecodeBC6HBlock,
                     [](uint8_t* pixel, const float* c) { std::memcpy(pixel, c, 16); });
    else
        DecodeBlocks(blocksX, blocksY, dstPitch, source, out, 4, DecodeBC6HBlock, FloatColorToRGBA32);
}

void DecodeBC7Blocks(int32_t blocksX, int32_t blocksY, int32_t dstPitch, const uint8_t* source, void* destination)
{
    DecodeBlocks(blocksX, blocksY, dstPitch, source, static_cast<uint8_t*>(destination), 4, DecodeBC7Block,
                 FloatColorToRGBA32);
}
