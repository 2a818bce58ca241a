#include "Runtime/Graphics/Image/FloatBlitter.h"

#include "Runtime/Graphics/Formats/TextureFormat.h"
#include "Runtime/Graphics/Image/BlitterInternal.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/ImageLog.h"
#include "Runtime/Math/HalfFloat.h"

#include <algorithm>
#include <bit>
#include <cstring>

using namespace blitter_detail;

namespace
{
constexpr uint16_t kHalfOne = 0x3C00;

// Channels in memory order: the element index of R, G, B and A, -1 when the class lacks it.
template <bool Half, int32_t Count, int32_t R, int32_t G, int32_t B, int32_t A>
struct FloatLayout
{
    static constexpr bool kHalf = Half;
    static constexpr int32_t kCount = Count;
    static constexpr int32_t kIndex[4] = {R, G, B, A};
    using Element = std::conditional_t<Half, uint16_t, float>;
};

template <int32_t C>
struct FloatClassInfo;
template <>
struct FloatClassInfo<kFloatClassRFloat> : FloatLayout<false, 1, 0, -1, -1, -1>
{
};
template <>
struct FloatClassInfo<kFloatClassRGFloat> : FloatLayout<false, 2, 0, 1, -1, -1>
{
};
template <>
struct FloatClassInfo<kFloatClassRGBFloat> : FloatLayout<false, 3, 0, 1, 2, -1>
{
};
template <>
struct FloatClassInfo<kFloatClassRGBAFloat> : FloatLayout<false, 4, 0, 1, 2, 3>
{
};
template <>
struct FloatClassInfo<kFloatClassARGBFloat> : FloatLayout<false, 4, 1, 2, 3, 0>
{
};
template <>
struct FloatClassInfo<kFloatClassRHalf> : FloatLayout<true, 1, 0, -1, -1, -1>
{
};
template <>
struct FloatClassInfo<kFloatClassRGHalf> : FloatLayout<true, 2, 0, 1, -1, -1>
{
};
template <>
struct FloatClassInfo<kFloatClassRGBAHalf> : FloatLayout<true, 4, 0, 1, 2, 3>
{
};

template <typename Info>
inline float ReadChannel(const uint8_t* pixel, int32_t index)
{
    typename Info::Element e;
    std::memcpy(&e, pixel + index * sizeof(e), sizeof(e));
    if constexpr (Info::kHalf)
        return HalfToFloat(e);
    else
        return e;
}

template <typename Info>
inline void WriteChannel(uint8_t* pixel, int32_t index, float value)
{
    typename Info::Element e;
    if constexpr (Info::kHalf)
        e = FloatToHalf(value);
    else
        e = value;
    std::memcpy(pixel + index * sizeof(e), &e, sizeof(e));
}

// The float nearest 1/255: one multiplication per channel.
inline float ByteToFloat(uint8_t v)
{
    return float(v) * std::bit_cast<float>(0x3B808081u);
}

inline uint8_t FloatToByte(float c)
{
    c = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
    const float scaled = c * 255.0f + 0.5f;
    // A NaN passes the clamp and becomes 0.
    return scaled == scaled ? uint8_t(int32_t(scaled)) : 0;
}

template <int32_t S, int32_t D>
void FloatConvertRow(const BlitRowArgs& args)
{
    using SI = FloatClassInfo<S>;
    using DI = FloatClassInfo<D>;
    constexpr size_t kSourceSize = SI::kCount * sizeof(typename SI::Element);
    constexpr size_t kDestinationSize = DI::kCount * sizeof(typename DI::Element);
    const uint8_t* from = args.source0;
    uint8_t* to = args.destination;
    for (uint32_t i = 0; i < args.count; ++i, from += kSourceSize, to += kDestinationSize)
        for (int32_t c = 0; c < 4; ++c)
        {
            const int32_t di = DI::kIndex[c];
            if (di < 0)
                continue;
            const int32_t si = SI::kIndex[c];
            if constexpr (SI::kHalf && DI::kHalf)
            {
                // Half to half copies the bits, so NaN payloads survive untouched.
                uint16_t bits = kHalfOne;
                if (si >= 0)
                    std::memcpy(&bits, from + si * 2, 2);
                std::memcpy(to + di * 2, &bits, 2);
            }
            else
                WriteChannel<DI>(to, di, si >= 0 ? ReadChannel<SI>(from, si) : 1.0f);
        }
}

template <int32_t C>
void FromARGB32Row(const BlitRowArgs& args)
{
    using I = FloatClassInfo<C>;
    constexpr size_t kSize = I::kCount * sizeof(typename I::Element);
    // ARGB32 bytes are A, R, G, B; kIndex is ordered R, G, B, A.
    static constexpr int32_t kByte[4] = {1, 2, 3, 0};
    const uint8_t* from = args.source0;
    uint8_t* to = args.destination;
    for (uint32_t i = 0; i < args.count; ++i, from += 4, to += kSize)
        for (int32_t c = 0; c < 4; ++c)
            if (I::kIndex[c] >= 0)
                WriteChannel<I>(to, I::kIndex[c], ByteToFloat(from[kByte[c]]));
}

template <int32_t C>
void ToARGB32Row(const BlitRowArgs& args)
{
    using I = FloatClassInfo<C>;
    constexpr size_t kSize = I::kCount * sizeof(typename I::Element);
    static constexpr int32_t kByte[4] = {1, 2, 3, 0};
    const uint8_t* from = args.source0;
    uint8_t* to = args.destination;
    for (uint32_t i = 0; i < args.count; ++i, from += kSize, to += 4)
        for (int32_t c = 0; c < 4; ++c)
            to[kByte[c]] = I::kIndex[c] >= 0 ? FloatToByte(ReadChannel<I>(from, I::kIndex[c])) : uint8_t(255);
}

template <int32_t C>
void FloatBilinearRow(const BlitRowArgs& args)
{
    using I = FloatClassInfo<C>;
    constexpr int32_t kCount = I::kCount;
    constexpr size_t kSize = kCount * sizeof(typename I::Element);
    const float fy = args.yFractionFloat;
    const uint32_t last = args.sourceWidth - 1;
    uint32_t x = args.xStart;
    uint8_t* to = args.destination;
    for (uint32_t i = 0; i < args.count; ++i, to += kSize, x += args.xStep)
    {
        const uint32_t x0 = x >> 16;
        const uint32_t x1 = std::min(x0 + 1, last);
        const float fx = float(x & 0xFFFF) * (1.0f / 65536.0f);
        const uint8_t* l0 = args.source0 + x0 * kSize;
        const uint8_t* r0 = args.source0 + x1 * kSize;
        const uint8_t* l1 = args.source1 + x0 * kSize;
        const uint8_t* r1 = args.source1 + x1 * kSize;
        for (int32_t c = 0; c < kCount; ++c)
        {
            const float top = ReadChannel<I>(l0, c) * (1.0f - fx) + ReadChannel<I>(r0, c) * fx;
            const float bottom = ReadChannel<I>(l1, c) * (1.0f - fx) + ReadChannel<I>(r1, c) * fx;
            WriteChannel<I>(to, c, top * (1.0f - fy) + bottom * fy);
        }
    }
}

template <int32_t... C>
struct ClassTables
{
    static constexpr BlitRowFunction kFrom[] = {&FromARGB32Row<C>...};
    static constexpr BlitRowFunction kTo[] = {&ToARGB32Row<C>...};
    static constexpr BlitRowFunction kBilinear[] = {&FloatBilinearRow<C>...};
};
using Tables = ClassTables<0, 1, 2, 3, 4, 5, 6, 7>;

template <int32_t S, int32_t D>
constexpr BlitRowFunction ConverterOf()
{
    if constexpr (S == D)
        return nullptr;
    else
        return &FloatConvertRow<S, D>;
}

template <int32_t S, int32_t... D>
constexpr void FillConverterRow(BlitRowFunction* row, std::integer_sequence<int32_t, D...>)
{
    ((row[D] = ConverterOf<S, D>()), ...);
}

struct ConverterMatrix
{
    BlitRowFunction functions[kFloatFormatClassCount * kFloatFormatClassCount] = {};
    template <int32_t... S>
    constexpr explicit ConverterMatrix(std::integer_sequence<int32_t, S...>)
    {
        (FillConverterRow<S>(functions + S * kFloatFormatClassCount,
                             std::make_integer_sequence<int32_t, kFloatFormatClassCount>()),
         ...);
    }
};
constexpr ConverterMatrix kConverterMatrix{std::make_integer_sequence<int32_t, kFloatFormatClassCount>{}};

bool IsHalfOrFloat(int32_t format)
{
    return GetFloatFormatClass(format) >= 0;
}

} // namespace

int32_t GetFloatFormatClass(int32_t format)
{
    switch (format)
    {
    case kTexFormatRFloat:
        return kFloatClassRFloat;
    case kTexFormatRGFloat:
        return kFloatClassRGFloat;
    case kTexFormatRGBFloat:
        return kFloatClassRGBFloat;
    case kTexFormatRGBAFloat:
        return kFloatClassRGBAFloat;
    case kTexFormatARGBFloat:
        return kFloatClassARGBFloat;
    case kTexFormatRHalf:
        return kFloatClassRHalf;
    case kTexFormatRGHalf:
        return kFloatClassRGHalf;
    case kTexFormatRGBAHalf:
        return kFloatClassRGBAHalf;
    default:
        return -1;
    }
}

BlitRowFunction GetFloatFromARGB32Function(int32_t floatClass)
{
    return floatClass >= 0 && floatClass < kFloatFormatClassCount ? Tables::kFrom[floatClass] : nullptr;
}

BlitRowFunction GetFloatToARGB32Function(int32_t floatClass)
{
    return floatClass >= 0 && floatClass < kFloatFormatClassCount ? Tables::kTo[floatClass] : nullptr;
}

BlitRowFunction GetFloatBilinearFunction(int32_t floatClass)
{
    return floatClass >= 0 && floatClass < kFloatFormatClassCount ? Tables::kBilinear[floatClass] : nullptr;
}

BlitRowFunction GetFloatConverterFunction(int32_t sourceClass, int32_t destinationClass)
{
    if (sourceClass < 0 || sourceClass >= kFloatFormatClassCount || destinationClass < 0 ||
        destinationClass >= kFloatFormatClassCount)
        return nullptr;
    return kConverterMatrix.functions[sourceClass * kFloatFormatClassCount + destinationClass];
}

PixelConverter MakeToFloatConverter(int32_t sourceFormat, int32_t destinationFormat)
{
    const BlitRowFunction intoFloat = GetFloatFromARGB32Function(GetFloatFormatClass(destinationFormat));
    if (sourceFormat == kTexFormatARGB32)
        return DirectPlan(intoFloat);
    return TwoStepPlan(GetBlitRowFunction(sourceFormat, kTexFormatARGB32, kBlitRowConvert), intoFloat);
}

PixelConverter MakeFromFloatConverter(int32_t sourceFormat, int32_t destinationFormat)
{
    const BlitRowFunction fromFloat = GetFloatToARGB32Function(GetFloatFormatClass(sourceFormat));
    if (destinationFormat == kTexFormatARGB32)
        return DirectPlan(fromFloat);
    return TwoStepPlan(fromFloat, GetBlitRowFunction(kTexFormatARGB32, destinationFormat, kBlitRowConvert));
}

void ConvertSpanRows(const ImageSpan& destination, const ImageSpan& source, PixelConverter& plan)
{
    ConvertRows(source, destination, plan);
}

void ScaleFloatBilinear(const ImageSpan& source, const ImageSpan& destination)
{
    if (source.GetData() == nullptr || destination.GetData() == nullptr || !CheckScalableSizes(source, destination))
        return;
    const BlitRowFunction sampler = GetFloatBilinearFunction(GetFloatFormatClass(source.GetFormat()));
    if (sampler == nullptr || source.GetFormat() != destination.GetFormat())
        return;
    const BlitAxisSteps xs = ComputeBlitSteps(source.GetWidth(), destination.GetWidth(), kBlitBilinear);
    const BlitAxisSteps ys = ComputeBlitSteps(source.GetHeight(), destination.GetHeight(), kBlitBilinear);
    const int32_t lastRow = source.GetHeight() - 1;
    uint32_t y = ys.start;
    for (int32_t i = 0; i < destination.GetHeight(); ++i, y += ys.step)
    {
        const int32_t y0 = std::min(int32_t(y >> 16), lastRow);
        BlitRowArgs args;
        args.destination = destination.GetRowPtr(i);
        args.source0 = source.GetRowPtr(y0);
        args.source1 = source.GetRowPtr(y0 < lastRow ? y0 + 1 : y0);
        args.count = uint32_t(destination.GetWidth());
        args.xStart = xs.start;
        args.xStep = xs.step;
        args.yFractionFloat = float(y & 0xFFFF) * (1.0f / 65536.0f);
        args.sourceWidth = uint32_t(source.GetWidth());
        sampler(args);
    }
}

void BlitFloatSpans(const ImageSpan& source, const ImageSpan& destination, int32_t mode)
{
    const int32_t sourceFormat = source.GetFormat();
    const int32_t destinationFormat = destination.GetFormat();
    const bool scaling =
        (source.GetWidth() != destination.GetWidth() || source.GetHeight() != destination.GetHeight()) &&
        (mode == kBlitPoint || mode == kBlitBilinear);
    const bool sourceFloat = IsHalfOrFloat(sourceFormat);
    const bool destinationFloat = IsHalfOrFloat(destinationFormat);
    if (!sourceFloat && !destinationFloat)
        return;
    if (scaling && !CheckScalableSizes(source, destination))
        return;

    if (sourceFloat && destinationFloat)
    {
        if (scaling && sourceFormat == destinationFormat)
            ScaleFloatBilinear(source, destination);
        else if (scaling)
            LogImageMessage("Bilinear floating-point blitter is not supported for different pixel formats");
        else
        {
            PixelConverter plan = DirectPlan(
                GetFloatConverterFunction(GetFloatFormatClass(sourceFormat), GetFloatFormatClass(destinationFormat)));
            ConvertSpanRows(destination, source, plan);
        }
        return;
    }
    // One side holds 8-bit channels: converted through ARGB32, and scaled on the float side of the blit.
    PixelConverter plan = sourceFloat ? MakeFromFloatConverter(sourceFormat, destinationFormat)
                                      : MakeToFloatConverter(sourceFormat, destinationFormat);
    if (!plan.IsValid())
    {
        LogUnsupportedBlit(sourceFormat, destinationFormat);
        return;
    }
    if (!scaling)
        ConvertSpanRows(destination, source, plan);
    else if (!sourceFloat)
    {
        Image converted(source.GetWidth(), source.GetHeight(), destinationFormat);
        ConvertSpanRows(converted, source, plan);
        ScaleFloatBilinear(converted, destination);
    }
    else
    {
        Image scaled(destination.GetWidth(), destination.GetHeight(), sourceFormat);
        ScaleFloatBilinear(source, scaled);
        ConvertSpanRows(destination, scaled, plan);
    }
    ReleasePixelConverter(plan);
}
