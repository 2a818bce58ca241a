#include "Runtime/Graphics/Image/Blitter.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Graphics/Formats/TextureFormat.h"
#include "Runtime/Graphics/Image/BlitterInternal.h"
#include "Runtime/Graphics/Image/FloatBlitter.h"
#include "Runtime/Graphics/Image/ImageLog.h"

#include <algorithm>
#include <cstring>

namespace blitter_detail
{
uint8_t* AllocateTemp(uint64_t count, uint64_t elementSize)
{
    const uint64_t size = count * elementSize;
    if (elementSize != 0 && (count > (uint64_t(1) << 31) / elementSize || size > (uint64_t(1) << 31)))
    {
        LogImageError("Image temporary of %llu bytes refused: larger than 2 GiB", (unsigned long long)size);
        return nullptr;
    }
    return static_cast<uint8_t*>(MallocWithLabel(size_t(std::max<uint64_t>(size, 1)), 16, kLabelTempAlloc));
}

void FreeTemp(void* p)
{
    if (p != nullptr)
        FreeWithLabel(p, kLabelTempAlloc);
}

bool TempBuffer::Allocate(uint64_t count, uint64_t elementSize)
{
    Free();
    m_Data = AllocateTemp(count, elementSize);
    return m_Data != nullptr;
}

void TempBuffer::Free()
{
    FreeTemp(m_Data);
    m_Data = nullptr;
}

void ConvertRows(const ImageSpan& source, const ImageSpan& destination, PixelConverter& plan)
{
    // A temporary image that could not be had has no data: nothing to convert from or into.
    if (source.GetData() == nullptr || destination.GetData() == nullptr)
        return;
    const int32_t rows = std::min(source.GetHeight(), destination.GetHeight());
    const uint32_t count = uint32_t(std::min(source.GetWidth(), destination.GetWidth()));
    for (int32_t y = 0; y < rows; ++y)
        if (!plan.ConvertRow(destination.GetRowPtr(y), source.GetRowPtr(y), count))
            return;
}

void LogUnsupportedBlit(int32_t sourceFormat, int32_t destinationFormat)
{
    LogImageError("Unsupported blit between texture formats %d and %d", sourceFormat, destinationFormat);
}
} // namespace blitter_detail

using namespace blitter_detail;

namespace
{
struct Argb
{
    uint8_t a, r, g, b;
};

inline uint32_t Load16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
inline void Store16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline uint8_t Widen5(uint32_t v)
{
    return uint8_t(v * 8 + (v >> 2));
}
inline uint8_t Widen6(uint32_t v)
{
    return uint8_t(v * 4 + (v >> 4));
}
inline uint8_t Widen4(uint32_t v)
{
    return uint8_t(v * 17);
}

// Decoding widens every channel to a byte by bit replication; encoding keeps the top bits.
template <int32_t C>
struct Codec;

template <>
struct Codec<kFormatClassL8>
{
    static constexpr uint32_t kSize = 1;
    static Argb Decode(const uint8_t* p) { return {255, p[0], p[0], p[0]}; }
    static void Encode(uint8_t* p, Argb c, const LuminanceTable& t) { p[0] = t.Luminance(c.r, c.g, c.b); }
};
template <>
struct Codec<kFormatClassAlpha8>
{
    static constexpr uint32_t kSize = 1;
    static Argb Decode(const uint8_t* p) { return {p[0], 0, 0, 0}; }
    static void Encode(uint8_t* p, Argb c, const LuminanceTable&) { p[0] = c.a; }
};
template <>
struct Codec<kFormatClassRGB565>
{
    static constexpr uint32_t kSize = 2;
    static Argb Decode(const uint8_t* p)
    {
        const uint32_t v = Load16(p);
        return {255, Widen5(v >> 11), Widen6((v >> 5) & 63), Widen5(v & 31)};
    }
    static void Encode(uint8_t* p, Argb c, const LuminanceTable&)
    {
        Store16(p, uint32_t(c.r >> 3) << 11 | uint32_t(c.g >> 2) << 5 | uint32_t(c.b >> 3));
    }
};
template <>
struct Codec<kFormatClassARGB1555>
{
    static constexpr uint32_t kSize = 2;
    static Argb Decode(const uint8_t* p)
    {
        const uint32_t v = Load16(p);
        return {uint8_t((v >> 15) ? 255 : 0), Widen5((v >> 10) & 31), Widen5((v >> 5) & 31), Widen5(v & 31)};
    }
    static void Encode(uint8_t* p, Argb c, const LuminanceTable&)
    {
        Store16(p, uint32_t(c.a >> 7) << 15 | uint32_t(c.r >> 3) << 10 | uint32_t(c.g >> 3) << 5 | uint32_t(c.b >> 3));
    }
};
// Four 4-bit fields at the given shifts of the little-endian 16-bit word.
template <uint32_t AS, uint32_t RS, uint32_t GS, uint32_t BS>
struct Codec4444
{
    static constexpr uint32_t kSize = 2;
    static Argb Decode(const uint8_t* p)
    {
        const uint32_t v = Load16(p);
        return {Widen4((v >> AS) & 15), Widen4((v >> RS) & 15), Widen4((v >> GS) & 15), Widen4((v >> BS) & 15)};
    }
    static void Encode(uint8_t* p, Argb c, const LuminanceTable&)
    {
        Store16(p, uint32_t(c.a >> 4) << AS | uint32_t(c.r >> 4) << RS | uint32_t(c.g >> 4) << GS |
                       uint32_t(c.b >> 4) << BS);
    }
};
template <>
struct Codec<kFormatClassARGB4444> : Codec4444<12, 8, 4, 0>
{
};
template <>
struct Codec<kFormatClassRGBA4444> : Codec4444<0, 12, 8, 4>
{
};

// Byte formats: the memory position of each channel, -1 for a channel the format lacks (alpha 255).
template <uint32_t Size, int32_t A, int32_t R, int32_t G, int32_t B>
struct ByteCodec
{
    static constexpr uint32_t kSize = Size;
    static Argb Decode(const uint8_t* p) { return {A < 0 ? uint8_t(255) : p[A], p[R], p[G], p[B]}; }
    static void Encode(uint8_t* p, Argb c, const LuminanceTable&)
    {
        if constexpr (A >= 0)
            p[A] = c.a;
        p[R] = c.r;
        p[G] = c.g;
        p[B] = c.b;
    }
};
template <>
struct Codec<kFormatClassRGB24> : ByteCodec<3, -1, 0, 1, 2>
{
};
template <>
struct Codec<kFormatClassBGR24> : ByteCodec<3, -1, 2, 1, 0>
{
};
template <>
struct Codec<kFormatClassARGB32> : ByteCodec<4, 0, 1, 2, 3>
{
};
template <>
struct Codec<kFormatClassABGR32> : ByteCodec<4, 0, 3, 2, 1>
{
};
template <>
struct Codec<kFormatClassBGRA32> : ByteCodec<4, 3, 2, 1, 0>
{
};
template <>
struct Codec<kFormatClassRGBA32> : ByteCodec<4, 3, 0, 1, 2>
{
};

template <int32_t S, int32_t D>
void ConvertRowFunction(const BlitRowArgs& args)
{
    const LuminanceTable& table = GetLuminanceTable();
    const uint8_t* from = args.source0;
    uint8_t* to = args.destination;
    for (uint32_t i = 0; i < args.count; ++i, from += Codec<S>::kSize, to += Codec<D>::kSize)
        Codec<D>::Encode(to, Codec<S>::Decode(from), table);
}

struct ConverterEntry
{
    FormatClass source;
    FormatClass destination;
    BlitRowFunction function;
};

#define VELTO_CONVERTER(S, D)                                                                                          \
    {                                                                                                                  \
        kFormatClass##S, kFormatClass##D, &ConvertRowFunction<kFormatClass##S, kFormatClass##D>                        \
    }
// The pairs that convert in one step; every other pair goes through ARGB32 with the same result.
constexpr ConverterEntry kDirectConverters[] = {
    VELTO_CONVERTER(L8, RGB565),       VELTO_CONVERTER(L8, RGB24),        VELTO_CONVERTER(L8, ARGB4444),
    VELTO_CONVERTER(L8, ARGB32),       VELTO_CONVERTER(Alpha8, ARGB32),   VELTO_CONVERTER(RGB565, L8),
    VELTO_CONVERTER(RGB565, RGB24),    VELTO_CONVERTER(RGB565, ARGB4444), VELTO_CONVERTER(RGB565, ARGB32),
    VELTO_CONVERTER(RGB565, BGR24),    VELTO_CONVERTER(RGB24, L8),        VELTO_CONVERTER(RGB24, RGB565),
    VELTO_CONVERTER(RGB24, ARGB4444),  VELTO_CONVERTER(RGB24, ARGB32),    VELTO_CONVERTER(ARGB1555, ARGB32),
    VELTO_CONVERTER(ARGB1555, RGBA32), VELTO_CONVERTER(ARGB4444, L8),     VELTO_CONVERTER(ARGB4444, RGB565),
    VELTO_CONVERTER(ARGB4444, RGB24),  VELTO_CONVERTER(ARGB4444, ARGB32), VELTO_CONVERTER(ARGB4444, ABGR32),
    VELTO_CONVERTER(ARGB32, L8),       VELTO_CONVERTER(ARGB32, Alpha8),   VELTO_CONVERTER(ARGB32, RGB565),
    VELTO_CONVERTER(ARGB32, RGB24),    VELTO_CONVERTER(ARGB32, ARGB1555), VELTO_CONVERTER(ARGB32, ARGB4444),
    VELTO_CONVERTER(ARGB32, BGR24),    VELTO_CONVERTER(ARGB32, ABGR32),   VELTO_CONVERTER(ARGB32, RGBA4444),
    VELTO_CONVERTER(ARGB32, BGRA32),   VELTO_CONVERTER(ARGB32, RGBA32),   VELTO_CONVERTER(BGR24, ARGB32),
    VELTO_CONVERTER(ABGR32, ARGB32),   VELTO_CONVERTER(RGBA4444, ARGB32), VELTO_CONVERTER(RGBA4444, ABGR32),
    VELTO_CONVERTER(BGRA32, ARGB32),   VELTO_CONVERTER(BGRA32, ABGR32),   VELTO_CONVERTER(RGBA32, ARGB1555),
    VELTO_CONVERTER(RGBA32, ARGB32),   VELTO_CONVERTER(RGBA32, ABGR32),
};
#undef VELTO_CONVERTER
static_assert(std::size(kDirectConverters) == 41);

struct ConverterTable
{
    BlitRowFunction functions[kFormatClassCount * kFormatClassCount] = {};
    constexpr ConverterTable()
    {
        for (const ConverterEntry& entry : kDirectConverters)
            functions[entry.source * kFormatClassCount + entry.destination] = entry.function;
    }
};
constexpr ConverterTable kConverters;

template <uint32_t N>
void PointRow(const BlitRowArgs& args)
{
    uint32_t x = args.xStart;
    uint8_t* to = args.destination;
    for (uint32_t i = 0; i < args.count; ++i, to += N, x += args.xStep)
        std::memcpy(to, args.source0 + (x >> 16) * N, N);
}
constexpr BlitRowFunction kPointSamplers[5] = {nullptr, &PointRow<1>, &PointRow<2>, &PointRow<3>, &PointRow<4>};

// One blend with n-bit weights, truncating.
template <uint32_t N>
inline uint32_t Blend(uint32_t a, uint32_t b, uint32_t f)
{
    return (a * ((1u << N) - f) + b * f) >> N;
}

template <uint32_t Channels>
void BilinearRow8(const BlitRowArgs& args)
{
    const uint32_t fy = (args.yFraction & 0xFFFF) >> 8;
    const uint32_t last = args.sourceWidth - 1;
    uint32_t x = args.xStart;
    uint8_t* to = args.destination;
    for (uint32_t i = 0; i < args.count; ++i, to += Channels, x += args.xStep)
    {
        const uint32_t x0 = x >> 16;
        const uint32_t x1 = std::min(x0 + 1, last);
        const uint32_t fx = (x >> 8) & 0xFF;
        const uint8_t* l0 = args.source0 + x0 * Channels;
        const uint8_t* r0 = args.source0 + x1 * Channels;
        const uint8_t* l1 = args.source1 + x0 * Channels;
        const uint8_t* r1 = args.source1 + x1 * Channels;
        for (uint32_t c = 0; c < Channels; ++c)
            to[c] = uint8_t(Blend<8>(Blend<8>(l0[c], r0[c], fx), Blend<8>(l1[c], r1[c], fx), fy));
    }
}

// Packed 16-bit pixels: every field keeps its own width and is blended with N-bit weights.
template <uint32_t N, uint32_t FieldCount>
void BilinearRowPacked(const BlitRowArgs& args, const uint32_t (&shifts)[FieldCount],
                       const uint32_t (&masks)[FieldCount])
{
    const uint32_t fy = (args.yFraction & 0xFFFF) >> (16 - N);
    const uint32_t last = args.sourceWidth - 1;
    uint32_t x = args.xStart;
    uint8_t* to = args.destination;
    for (uint32_t i = 0; i < args.count; ++i, to += 2, x += args.xStep)
    {
        const uint32_t x0 = x >> 16;
        const uint32_t x1 = std::min(x0 + 1, last);
        const uint32_t fx = (x >> (16 - N)) & ((1u << N) - 1);
        const uint32_t l0 = Load16(args.source0 + x0 * 2), r0 = Load16(args.source0 + x1 * 2);
        const uint32_t l1 = Load16(args.source1 + x0 * 2), r1 = Load16(args.source1 + x1 * 2);
        uint32_t out = 0;
        for (uint32_t f = 0; f < FieldCount; ++f)
        {
            const uint32_t s = shifts[f], m = masks[f];
            const uint32_t h0 = Blend<N>((l0 >> s) & m, (r0 >> s) & m, fx);
            const uint32_t h1 = Blend<N>((l1 >> s) & m, (r1 >> s) & m, fx);
            out |= Blend<N>(h0, h1, fy) << s;
        }
        Store16(to, out);
    }
}

void BilinearRow565(const BlitRowArgs& args)
{
    static constexpr uint32_t kShifts[3] = {11, 5, 0};
    static constexpr uint32_t kMasks[3] = {31, 63, 31};
    BilinearRowPacked<5, 3>(args, kShifts, kMasks);
}

void BilinearRow4444(const BlitRowArgs& args)
{
    static constexpr uint32_t kShifts[4] = {12, 8, 4, 0};
    static constexpr uint32_t kMasks[4] = {15, 15, 15, 15};
    BilinearRowPacked<4, 4>(args, kShifts, kMasks);
}

constexpr BlitRowFunction kBilinearSamplers[kFormatClassCount] = {
    nullptr,          &BilinearRow8<1>, &BilinearRow8<1>, &BilinearRow565,  &BilinearRow8<3>,
    nullptr,          &BilinearRow4444, &BilinearRow8<4>, &BilinearRow8<3>, &BilinearRow8<4>,
    &BilinearRow4444, &BilinearRow8<4>, &BilinearRow8<4>,
};

constexpr int32_t kClassFormats[kFormatClassCount] = {
    -1,
    kTexFormatL8,
    kTexFormatAlpha8,
    kTexFormatRGB565,
    kTexFormatRGB24,
    kTexFormatARGB1555,
    kTexFormatARGB4444,
    kTexFormatARGB32,
    kTexFormatBGR24,
    kTexFormatABGR32,
    kTexFormatRGBA4444,
    kTexFormatBGRA32,
    kTexFormatRGBA32,
};

bool IsHalfOrFloat(int32_t format)
{
    return IsHalfTextureFormat(format) || IsFloatTextureFormat(format);
}

// Source rows converted into the working format, two remembered at a time: a row already converted is
// not converted again, and consecutive destination rows reuse the row they share.
class ConvertedRows
{
public:
    ConvertedRows(const ImageSpan& source, PixelConverter* plan, uint32_t capacity, uint32_t pixelSize)
        : m_Source(source), m_Plan(plan)
    {
        if (m_Plan != nullptr)
            m_Ok = m_Buffers[0].Allocate(capacity, pixelSize) && m_Buffers[1].Allocate(capacity, pixelSize);
    }
    bool Ok() const { return m_Ok; }

    // The converted row y; the row keep stays in its buffer.
    const uint8_t* Get(int32_t y, int32_t keep)
    {
        if (m_Plan == nullptr)
            return m_Source.GetRowPtr(y);
        for (int32_t i = 0; i < 2; ++i)
            if (m_Held[i] == y)
                return m_Buffers[i].Get();
        const int32_t slot = m_Held[0] == keep ? 1 : 0;
        m_Plan->ConvertRow(m_Buffers[slot].Get(), m_Source.GetRowPtr(y), uint32_t(m_Source.GetWidth()));
        m_Held[slot] = y;
        return m_Buffers[slot].Get();
    }

private:
    const ImageSpan& m_Source;
    PixelConverter* m_Plan;
    TempBuffer m_Buffers[2];
    int32_t m_Held[2] = {-1, -1};
    bool m_Ok = true;
};

int32_t ChooseScalingFormat(int32_t sourceFormat, int32_t destinationFormat, const ImageSpan& source,
                            const ImageSpan& destination, int32_t mode)
{
    if (sourceFormat == destinationFormat)
        return sourceFormat;
    if (mode == kBlitPoint)
        return source.GetWidth() > destination.GetWidth() ? sourceFormat : destinationFormat;
    static constexpr int32_t kOrder[] = {kTexFormatARGB32,   kTexFormatABGR32, kTexFormatBGRA32, kTexFormatRGBA32,
                                         kTexFormatRGB24,    kTexFormatBGR24,  kTexFormatRGB565, kTexFormatARGB4444,
                                         kTexFormatRGBA4444, kTexFormatAlpha8, kTexFormatL8};
    for (int32_t format : kOrder)
        if (format == sourceFormat || format == destinationFormat)
            return format;
    return -1;
}

BlitRowFunction ScalingSampler(int32_t format, int32_t mode)
{
    if (mode == kBlitPoint)
        return GetBlitRowFunction(format, format, kBlitRowPoint);
    return GetBlitRowFunction(format, format, kBlitRowBilinear);
}

void ScaleSpans(const ImageSpan& source, const ImageSpan& destination, int32_t mode)
{
    if (!CheckScalableSizes(source, destination))
        return;
    const int32_t sourceFormat = source.GetFormat();
    const int32_t destinationFormat = destination.GetFormat();
    int32_t working = ChooseScalingFormat(sourceFormat, destinationFormat, source, destination, mode);
    BlitRowFunction sampler = working < 0 ? nullptr : ScalingSampler(working, mode);
    if (sampler == nullptr)
    {
        working = kTexFormatARGB32;
        sampler = ScalingSampler(working, mode);
    }

    PixelConverter toWorking, fromWorking;
    const bool convertSource = working != sourceFormat;
    const bool convertDestination = working != destinationFormat;
    if (convertSource)
        toWorking = MakePixelConverter(sourceFormat, working);
    if (convertDestination)
        fromWorking = MakePixelConverter(working, destinationFormat);
    if ((convertSource && !toWorking.IsValid()) || (convertDestination && !fromWorking.IsValid()))
    {
        LogUnsupportedBlit(sourceFormat, destinationFormat);
        return;
    }

    const uint32_t pixelSize = uint32_t(TextureFormatBytesPerPixel(working));
    const uint32_t capacity = uint32_t(std::max(source.GetWidth(), destination.GetWidth())) + 1;
    {
        ConvertedRows rows(source, convertSource ? &toWorking : nullptr, capacity, pixelSize);
        TempBuffer output;
        if (rows.Ok() && (!convertDestination || output.Allocate(capacity, pixelSize)))
        {
            const BlitAxisSteps xs = ComputeBlitSteps(source.GetWidth(), destination.GetWidth(), mode);
            const BlitAxisSteps ys = ComputeBlitSteps(source.GetHeight(), destination.GetHeight(), mode);
            const int32_t lastRow = source.GetHeight() - 1;
            uint32_t y = ys.start;
            for (int32_t i = 0; i < destination.GetHeight(); ++i, y += ys.step)
            {
                const int32_t y0 = std::min(int32_t(y >> 16), lastRow);
                const int32_t y1 = y0 < lastRow ? y0 + 1 : y0;
                BlitRowArgs args;
                args.destination = convertDestination ? output.Get() : destination.GetRowPtr(i);
                args.source0 = rows.Get(y0, mode == kBlitBilinear ? y1 : y0);
                args.source1 = mode == kBlitBilinear ? rows.Get(y1, y0) : args.source0;
                args.count = uint32_t(destination.GetWidth());
                args.xStart = xs.start;
                args.xStep = xs.step;
                args.yFraction = y & 0xFFFF;
                args.sourceWidth = uint32_t(source.GetWidth());
                sampler(args);
                if (convertDestination)
                    fromWorking.ConvertRow(destination.GetRowPtr(i), output.Get(), args.count);
            }
        }
    }
    ReleasePixelConverter(toWorking);
    ReleasePixelConverter(fromWorking);
}
} // namespace

FormatClass GetFormatClass(int32_t format)
{
    switch (format)
    {
    case kTexFormatL8:
        return kFormatClassL8;
    case kTexFormatAlpha8:
        return kFormatClassAlpha8;
    case kTexFormatRGB565:
        return kFormatClassRGB565;
    case kTexFormatRGB24:
        return kFormatClassRGB24;
    case kTexFormatARGB1555:
        return kFormatClassARGB1555;
    case kTexFormatARGB4444:
        return kFormatClassARGB4444;
    case kTexFormatARGB32:
        return kFormatClassARGB32;
    case kTexFormatBGR24:
        return kFormatClassBGR24;
    case kTexFormatABGR32:
        return kFormatClassABGR32;
    case kTexFormatRGBA4444:
        return kFormatClassRGBA4444;
    case kTexFormatBGRA32:
        return kFormatClassBGRA32;
    case kTexFormatRGBA32:
        return kFormatClassRGBA32;
    default:
        return kFormatClassNone;
    }
}

const LuminanceTable& GetLuminanceTable()
{
    // A function-local static: built once, and complete before any thread reads it.
    static const LuminanceTable table = []
    {
        LuminanceTable t{};
        for (int32_t v = 0; v < 256; ++v)
        {
            t.entries[v][0] = uint8_t(int32_t(float(v) * 0.299f));
            t.entries[v][1] = uint8_t(int32_t(float(v) * 0.587f));
            t.entries[v][2] = uint8_t(int32_t(float(v) * 0.114f));
            t.entries[v][3] = 0;
        }
        return t;
    }();
    return table;
}

BlitRowFunction GetBlitRowFunction(int32_t sourceFormat, int32_t destinationFormat, int32_t kind)
{
    switch (kind)
    {
    case kBlitRowConvert:
        return kConverters
            .functions[GetFormatClass(sourceFormat) * kFormatClassCount + GetFormatClass(destinationFormat)];
    case kBlitRowPoint:
    {
        const int32_t size = IsReadableImageFormat(sourceFormat) ? TextureFormatBytesPerPixel(sourceFormat) : 0;
        return size >= 1 && size <= 4 ? kPointSamplers[size] : nullptr;
    }
    case kBlitRowBilinear:
        return kBilinearSamplers[GetFormatClass(sourceFormat)];
    default:
        return nullptr;
    }
}

PixelConverter MakePixelConverter(int32_t sourceFormat, int32_t destinationFormat)
{
    if (BlitRowFunction direct = GetBlitRowFunction(sourceFormat, destinationFormat, kBlitRowConvert))
        return DirectPlan(direct);
    return TwoStepPlan(GetBlitRowFunction(sourceFormat, kTexFormatARGB32, kBlitRowConvert),
                       GetBlitRowFunction(kTexFormatARGB32, destinationFormat, kBlitRowConvert));
}

bool PixelConverter::ConvertRow(uint8_t* destination, const uint8_t* source, uint32_t count)
{
    BlitRowArgs args{};
    args.count = count;
    if (!twoStep)
    {
        args.destination = destination;
        args.source0 = source;
        first(args);
        return true;
    }
    if (temporaryRow == nullptr || temporaryCapacity < count)
    {
        FreeTemp(temporaryRow);
        temporaryRow = AllocateTemp(uint64_t(count) + 1, intermediatePixelSize);
        temporaryCapacity = temporaryRow != nullptr ? count : 0;
        if (temporaryRow == nullptr)
            return false;
        std::memset(temporaryRow + size_t(count) * intermediatePixelSize, 0, intermediatePixelSize);
    }
    args.destination = temporaryRow;
    args.source0 = source;
    first(args);
    args.destination = destination;
    args.source0 = temporaryRow;
    second(args);
    return true;
}

void ReleasePixelConverter(PixelConverter& converter)
{
    FreeTemp(converter.temporaryRow);
    converter.temporaryRow = nullptr;
    converter.temporaryCapacity = 0;
}

BlitAxisSteps ComputeBlitSteps(int32_t sourceSize, int32_t destinationSize, int32_t mode)
{
    const int64_t s = sourceSize;
    const int64_t d = std::max(destinationSize, 1);
    if (mode == kBlitPoint)
    {
        const int64_t step = (s << 16) / d;
        return {uint32_t(step >> 1), uint32_t(step)};
    }
    if (d < s)
    {
        const int64_t step = (s << 16) / d;
        return {uint32_t((step >> 1) - 32768), uint32_t(step)};
    }
    return {0, uint32_t(((s - 1) << 16) / std::max<int64_t>(d - 1, 1))};
}

bool CheckScalableSizes(const ImageSpan& source, const ImageSpan& destination)
{
    if (std::max({source.GetWidth(), source.GetHeight(), destination.GetWidth(), destination.GetHeight()}) <=
        kMaxScaledImageSize)
        return true;
    LogImageError("Image scaling from %d x %d to %d x %d refused: sides above %d pixels cannot be scaled",
                  source.GetWidth(), source.GetHeight(), destination.GetWidth(), destination.GetHeight(),
                  kMaxScaledImageSize);
    return false;
}

void BlitSpans(const ImageSpan& source, const ImageSpan& destination, int32_t mode)
{
    GetLuminanceTable();
    if (destination.GetWidth() == 0 || destination.GetHeight() == 0 || destination.GetData() == nullptr ||
        source.GetWidth() == 0 || source.GetHeight() == 0 || source.GetData() == nullptr)
        return;
    const bool sameSize = source.GetWidth() == destination.GetWidth() && source.GetHeight() == destination.GetHeight();
    const bool scaling = !sameSize && (mode == kBlitPoint || mode == kBlitBilinear);
    const bool differ = source.GetFormat() != destination.GetFormat();
    if (!differ && !scaling)
    {
        const int32_t rows = std::min(source.GetHeight(), destination.GetHeight());
        const size_t bytes = size_t(std::min(source.GetWidth(), destination.GetWidth())) *
                             size_t(TextureFormatBytesPerPixel(source.GetFormat()));
        for (int32_t y = 0; y < rows; ++y)
            if (destination.GetRowPtr(y) != source.GetRowPtr(y))
                std::memmove(destination.GetRowPtr(y), source.GetRowPtr(y), bytes);
        return;
    }
    if (IsHalfOrFloat(source.GetFormat()) || IsHalfOrFloat(destination.GetFormat()))
    {
        BlitFloatSpans(source, destination, mode);
        return;
    }
    if (scaling)
    {
        ScaleSpans(source, destination, mode);
        return;
    }
    PixelConverter plan = MakePixelConverter(source.GetFormat(), destination.GetFormat());
    if (!plan.IsValid())
    {
        LogUnsupportedBlit(source.GetFormat(), destination.GetFormat());
        return;
    }
    ConvertRows(source, destination, plan);
    ReleasePixelConverter(plan);
}

void FlipImageRows(const ImageSpan& span)
{
    if (span.GetWidth() == 0 || span.GetHeight() == 0 || span.GetData() == nullptr || span.GetRowBytes() < 0)
        return;
    const TextureFormatLayout& layout = *GetTextureFormatLayout(span.GetFormat());
    // Integer layouts swap whole pixels of 1 to 4 bytes; any other integer pixel size is left alone.
    if (layout.isInteger && (layout.pixelSize < 1 || layout.pixelSize > 4))
        return;
    const size_t rowBytes = size_t(span.GetWidth()) * size_t(layout.pixelSize);
    uint8_t* top = span.GetData();
    uint8_t* bottom = span.GetRowPtr(span.GetHeight() - 1);
    uint8_t scratch[256];
    for (; top < bottom; top += span.GetRowBytes(), bottom -= span.GetRowBytes())
        for (size_t done = 0; done < rowBytes; done += sizeof(scratch))
        {
            const size_t n = std::min(sizeof(scratch), rowBytes - done);
            std::memcpy(scratch, top + done, n);
            std::memcpy(top + done, bottom + done, n);
            std::memcpy(bottom + done, scratch, n);
        }
}

namespace
{
uint32_t MaskBits(uint32_t mask)
{
    return mask == 0 ? 0 : uint32_t(31 - __builtin_clz(mask) - __builtin_ctz(mask) + 1);
}

uint32_t ClearField(uint8_t value, const TextureFormatChannel& channel)
{
    const uint32_t mask = uint32_t(channel.mask);
    if (mask == 0)
        return 0;
    const uint32_t bits = std::min<uint32_t>(MaskBits(mask), 8);
    return (uint32_t(value) >> (8 - bits)) << channel.shift;
}
} // namespace

void ImageSpan::Clear(const ColorRGBA32& color, uint32_t options) const
{
    if (m_Data == nullptr)
        return;
    if (IsHalfOrFloat(m_Format))
    {
        LogImageMessage("Clearing float images not supported in player");
        return;
    }
    const TextureFormatLayout& layout = *GetTextureFormatLayout(m_Format);
    uint32_t mask = 0;
    if (options & kClearColor)
        mask |= uint32_t(layout.r.mask) | uint32_t(layout.g.mask) | uint32_t(layout.b.mask);
    if (options & kClearAlpha)
        mask |= uint32_t(layout.a.mask);
    const uint32_t value = (ClearField(color.r, layout.r) | ClearField(color.g, layout.g) |
                            ClearField(color.b, layout.b) | ClearField(color.a, layout.a)) &
                           mask;
    const uint32_t size = uint32_t(layout.pixelSize);
    if (mask == 0 || size < 1 || size > 4)
        return;
    for (int32_t y = 0; y < m_Height; ++y)
    {
        uint8_t* p = GetRowPtr(y);
        for (int32_t x = 0; x < m_Width; ++x, p += size)
        {
            uint32_t pixel = 0;
            std::memcpy(&pixel, p, size);
            pixel = value | (pixel & ~mask);
            std::memcpy(p, &pixel, size);
        }
    }
}

void ImageSpan::BlitAtOffset(const ImageSpan& destination, int32_t x, int32_t y) const
{
    const int32_t x0 = std::max(x, 0);
    const int32_t w = int32_t(std::min<int64_t>(destination.GetWidth(), int64_t(x) + m_Width) - x0);
    if (w <= 0)
        return;
    const int32_t y0 = std::max(y, 0);
    const int32_t h = int32_t(std::min<int64_t>(destination.GetHeight(), int64_t(y) + m_Height) - y0);
    if (h <= 0 || destination.GetData() == nullptr || m_Data == nullptr)
        return;
    const int32_t destinationPixel = TextureFormatBytesPerPixel(destination.GetFormat());
    const int32_t sourcePixel = TextureFormatBytesPerPixel(m_Format);
    const ImageSpan to(w, h, destination.GetRowBytes(), destination.GetFormat(),
                       destination.GetRowPtr(y0) + intptr_t(x0) * destinationPixel);
    const ImageSpan from(w, h, m_RowBytes, m_Format, GetRowPtr(y0 - y) + intptr_t(x0 - x) * sourcePixel);
    BlitSpans(from, to, kBlitCopy);
}

ImageSpan ImageSpan::BottomUpView() const
{
    if (m_Data == nullptr)
        return ImageSpan(m_Width, m_Height, -m_RowBytes, m_Format, nullptr);
    return ImageSpan(m_Width, m_Height, -m_RowBytes, m_Format, GetRowPtr(m_Height - 1));
}

void ImageSpan::BlitFlipped(const ImageSpan& destination, int32_t mode) const
{
    BlitSpans(BottomUpView(), destination, mode);
}

void ImageSpan::BlitFlippedAtOffset(const ImageSpan& destination, int32_t x, int32_t y) const
{
    BottomUpView().BlitAtOffset(destination, x, y);
}
