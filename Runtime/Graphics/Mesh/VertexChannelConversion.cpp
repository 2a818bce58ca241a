#include "Runtime/Graphics/Mesh/VertexChannelConversion.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Math/HalfFloat.h"
#include "Runtime/Math/MathUtility.h"

#include <emmintrin.h>

#include <cstring>

namespace
{
// The half nearest to numerator / denominator (an odd denominator: no ties), for the two byte tables.
constexpr uint16_t NearestHalfOfFraction(int32_t numerator, int32_t denominator)
{
    uint16_t sign = 0;
    if (numerator < 0)
    {
        sign = 0x8000;
        numerator = -numerator;
    }
    if (numerator == 0)
        return sign;
    // Scale to 1 <= n / d < 2 while tracking the exponent; n grows instead of d shrinking.
    int64_t n = numerator;
    int64_t d = denominator;
    int32_t exponent = 0;
    while (n >= 2 * d)
    {
        d *= 2;
        ++exponent;
    }
    while (n < d)
    {
        n *= 2;
        --exponent;
    }
    // Mantissa with the implicit bit, rounded to nearest: floor((n * 2048 + d) / (2 d)).
    const int64_t mantissa = (n * 2048 + d) / (2 * d);
    return uint16_t(sign | (((exponent + 15) << 10) + mantissa - 1024));
}

struct ByteHalfTables
{
    uint16_t unorm[256];
    uint16_t snorm[256];
};

constexpr ByteHalfTables BuildByteHalfTables()
{
    ByteHalfTables tables{};
    for (int32_t u = 0; u < 256; ++u)
    {
        tables.unorm[u] = NearestHalfOfFraction(u, 255);
        tables.snorm[u] = NearestHalfOfFraction(int8_t(uint8_t(u)), 127);
    }
    return tables;
}

constexpr ByteHalfTables kByteHalfTables = BuildByteHalfTables();
static_assert(kByteHalfTables.unorm[255] == 0x3C00 && kByteHalfTables.unorm[1] == 0x1C04);
static_assert(kByteHalfTables.snorm[127] == 0x3C00 && kByteHalfTables.snorm[128] == 0xBC08);

// The float just below 1: negative values round towards minus infinity through truncation.
constexpr float kSNormNegativeBias = BitsAsFloat(0x3F7FFFFF);
// The float nearest 1/127.
constexpr float kSNormScale = BitsAsFloat(0x3C010204);

// Float16 components travel as their bits.
inline uint16_t ToHalf(float x)
{
    return FloatToHalf(x);
}

inline uint8_t FloatToUNorm8(float x)
{
    // Negative values and NaN become 0.
    if (!(x >= 0.0f))
        x = 0.0f;
    else if (x > 1.0f)
        x = 1.0f;
    return uint8_t(int32_t(x * 255.0f + 0.5f));
}

inline int8_t FloatToSNorm8(float x)
{
    if (x < -1.0f)
        return -127;
    if (x > 1.0f)
        return 127;
    if (x != x)
        return 0;
    const float v = x * 127.0f + 0.5f;
    return v >= 0.0f ? int8_t(int32_t(v)) : int8_t(int32_t(v - kSNormNegativeBias));
}

enum class Rule
{
    FloatToHalf,
    HalfToFloat,
    FloatToUNorm8,
    FloatToSNorm8,
    HalfToUNorm8,
    HalfToSNorm8,
    UNorm8ToFloat,
    UNorm8ToHalf,
    SNorm8ToFloat,
    SNorm8ToHalf,
    Integer,
    Unsupported,
};

bool IsIntegerFormat(uint32_t format)
{
    return format >= kChannelFormatUInt8 && format <= kChannelFormatSInt32;
}

bool IsUNorm8Kind(uint32_t format)
{
    return format == kChannelFormatColor || format == kChannelFormatUNorm8;
}

Rule ChooseRule(uint32_t source, uint32_t destination)
{
    if (source >= kChannelFormatCount || destination >= kChannelFormatCount)
        return Rule::Unsupported;
    if (IsIntegerFormat(source))
        return IsIntegerFormat(destination) ? Rule::Integer : Rule::Unsupported;
    switch (source)
    {
    case kChannelFormatFloat:
        if (destination == kChannelFormatFloat16)
            return Rule::FloatToHalf;
        if (IsUNorm8Kind(destination))
            return Rule::FloatToUNorm8;
        return destination == kChannelFormatSNorm8 ? Rule::FloatToSNorm8 : Rule::Unsupported;
    case kChannelFormatFloat16:
        if (destination == kChannelFormatFloat)
            return Rule::HalfToFloat;
        if (IsUNorm8Kind(destination))
            return Rule::HalfToUNorm8;
        return destination == kChannelFormatSNorm8 ? Rule::HalfToSNorm8 : Rule::Unsupported;
    case kChannelFormatColor:
    case kChannelFormatUNorm8:
        if (destination == kChannelFormatFloat)
            return Rule::UNorm8ToFloat;
        return destination == kChannelFormatFloat16 ? Rule::UNorm8ToHalf : Rule::Unsupported;
    case kChannelFormatSNorm8:
        if (destination == kChannelFormatFloat)
            return Rule::SNorm8ToFloat;
        return destination == kChannelFormatFloat16 ? Rule::SNorm8ToHalf : Rule::Unsupported;
    default:
        return Rule::Unsupported;
    }
}

struct ChannelRun
{
    const uint8_t* source;
    uint32_t sourceStride;
    uint32_t sourceDimension;
    uint8_t* destination;
    uint32_t destinationStride;
    uint32_t destinationDimension;
    uint32_t count;
};

template <typename T>
inline T Load(const uint8_t* bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

template <typename T>
inline void Store(uint8_t* bytes, T value)
{
    std::memcpy(bytes, &value, sizeof(T));
}

// Component k of every vertex through the rule; missing components get 0, component 3 the fill.
template <typename Source, typename Destination, typename Convert>
void ConvertRun(const ChannelRun& run, Convert convert, Destination fill)
{
    const uint32_t common =
        run.sourceDimension < run.destinationDimension ? run.sourceDimension : run.destinationDimension;
    const uint8_t* source = run.source;
    uint8_t* destination = run.destination;
    for (uint32_t v = 0; v < run.count; ++v, source += run.sourceStride, destination += run.destinationStride)
    {
        uint32_t k = 0;
        for (; k < common; ++k)
            Store<Destination>(destination + k * sizeof(Destination),
                               convert(Load<Source>(source + k * sizeof(Source))));
        for (; k < run.destinationDimension; ++k)
            Store<Destination>(destination + k * sizeof(Destination), k == 3 ? fill : Destination(0));
    }
}

// Four floats of one vertex to halves, exactly as FloatToHalf does each: the doubled half is built from
// the bits (normal range), from the scaled value (subnormal range, where truncating |x| x 2^25 is the
// table's base | shifted mantissa) or is the infinity pattern, then halved with rounding.
inline __m128i FloatToHalfDoubled4(__m128 x)
{
    const __m128i bits = _mm_castps_si128(x);
    const __m128i magnitude = _mm_and_si128(bits, _mm_set1_epi32(0x7FFFFFFF));
    const __m128i normal = _mm_sub_epi32(_mm_srli_epi32(magnitude, 12), _mm_set1_epi32(0x38000));
    const __m128i small = _mm_cvttps_epi32(_mm_mul_ps(_mm_castsi128_ps(magnitude), _mm_set1_ps(33554432.0f))); // 2^25
    const __m128i isSmall = _mm_cmplt_epi32(magnitude, _mm_set1_epi32(0x38800000));
    const __m128i isLarge = _mm_cmpgt_epi32(magnitude, _mm_set1_epi32(0x477FFFFF));
    const __m128i isNaN = _mm_cmpgt_epi32(magnitude, _mm_set1_epi32(0x7F800000));
    __m128i doubled = _mm_or_si128(_mm_and_si128(isSmall, small), _mm_andnot_si128(isSmall, normal));
    doubled = _mm_or_si128(_mm_andnot_si128(isLarge, doubled), _mm_and_si128(isLarge, _mm_set1_epi32(0xF800)));
    const __m128i nanDoubled =
        _mm_or_si128(_mm_set1_epi32(0xFA00), _mm_and_si128(_mm_srli_epi32(magnitude, 12), _mm_set1_epi32(0x7FF)));
    // Rounded: (t + 1) >> 1; a NaN: (t | 0x200) >> 1 so its mantissa stays non-zero.
    const __m128i rounded = _mm_srli_epi32(_mm_add_epi32(doubled, _mm_set1_epi32(1)), 1);
    const __m128i nan = _mm_srli_epi32(nanDoubled, 1);
    const __m128i half = _mm_or_si128(_mm_andnot_si128(isNaN, rounded), _mm_and_si128(isNaN, nan));
    const __m128i sign = _mm_and_si128(_mm_srli_epi32(bits, 16), _mm_set1_epi32(0x8000));
    return _mm_or_si128(half, sign);
}

// The first Count floats of a vertex's channel in the low lanes, the others zero; reads no further.
template <uint32_t Count>
inline __m128 LoadFloats(const uint8_t* source)
{
    if constexpr (Count == 4)
        return _mm_loadu_ps(reinterpret_cast<const float*>(source));
    else if constexpr (Count == 3)
        return _mm_castsi128_ps(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(source)),
                                                   _mm_cvtsi32_si128(Load<int32_t>(source + 8))));
    else if constexpr (Count == 2)
        return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(source)));
    else
        return _mm_castsi128_ps(_mm_cvtsi32_si128(Load<int32_t>(source)));
}

// Lanes from Common on take the tail: the fill in component 3, else 0.
template <typename Lanes>
Lanes TailLanes(uint32_t common, uint32_t laneBits, uint32_t fill, Lanes& keep)
{
    Lanes tail = 0;
    keep = 0;
    for (uint32_t k = 0; k < 4; ++k)
    {
        const Lanes laneMask = Lanes((uint64_t(1) << laneBits) - 1) << (k * laneBits);
        if (k < common)
            keep |= laneMask;
        else if (k == 3)
            tail |= Lanes(fill) << (k * laneBits);
    }
    return tail;
}

// Float x n to Float16 x m, one vertex per vector of four components.
template <uint32_t Common, uint32_t Dimension>
void ConvertFloatToHalfVertices(const ChannelRun& run, uint16_t fill)
{
    uint64_t keep;
    const uint64_t tail = TailLanes<uint64_t>(Common, 16, fill, keep);
    const uint8_t* source = run.source;
    uint8_t* destination = run.destination;
    for (uint32_t v = 0; v < run.count; ++v, source += run.sourceStride, destination += run.destinationStride)
    {
        __m128i half = FloatToHalfDoubled4(LoadFloats<Common>(source));
        // Sign-extend the 16-bit results so the signed pack keeps their bits.
        half = _mm_srai_epi32(_mm_slli_epi32(half, 16), 16);
        uint64_t bits;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&bits), _mm_packs_epi32(half, half));
        bits = (bits & keep) | tail;
        std::memcpy(destination, &bits, Dimension * 2);
    }
}

// Float x n to UNorm8 x m: clamp (a NaN to 0), x 255 + 0.5, truncate, four components at a time.
template <uint32_t Common, uint32_t Dimension>
void ConvertFloatToUNorm8Vertices(const ChannelRun& run, uint8_t fill)
{
    uint32_t keep;
    const uint32_t tail = TailLanes<uint32_t>(Common, 8, fill, keep);
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 scale = _mm_set1_ps(255.0f);
    const __m128 bias = _mm_set1_ps(0.5f);
    const uint8_t* source = run.source;
    uint8_t* destination = run.destination;
    for (uint32_t v = 0; v < run.count; ++v, source += run.sourceStride, destination += run.destinationStride)
    {
        // max takes its second operand when the first is a NaN.
        const __m128 clamped = _mm_min_ps(_mm_max_ps(LoadFloats<Common>(source), zero), one);
        const __m128i value = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamped, scale), bias));
        const __m128i words = _mm_packs_epi32(value, value);
        uint32_t bytes = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
        bytes = (bytes & keep) | tail;
        std::memcpy(destination, &bytes, Dimension);
    }
}

template <typename Fill>
using VertexLoop = void (*)(const ChannelRun&, Fill);

// The loop of a (common, destination) dimension pair; common is never above the destination's.
template <typename Fill, template <uint32_t, uint32_t> class Loops>
VertexLoop<Fill> ChooseLoop(uint32_t common, uint32_t dimension)
{
    switch (common * 4 + dimension)
    {
    case 1 * 4 + 1:
        return &Loops<1, 1>::Run;
    case 1 * 4 + 2:
        return &Loops<1, 2>::Run;
    case 1 * 4 + 3:
        return &Loops<1, 3>::Run;
    case 1 * 4 + 4:
        return &Loops<1, 4>::Run;
    case 2 * 4 + 2:
        return &Loops<2, 2>::Run;
    case 2 * 4 + 3:
        return &Loops<2, 3>::Run;
    case 2 * 4 + 4:
        return &Loops<2, 4>::Run;
    case 3 * 4 + 3:
        return &Loops<3, 3>::Run;
    case 3 * 4 + 4:
        return &Loops<3, 4>::Run;
    case 4 * 4 + 4:
        return &Loops<4, 4>::Run;
    default:
        return nullptr;
    }
}

template <uint32_t Common, uint32_t Dimension>
struct HalfLoops
{
    static void Run(const ChannelRun& run, uint16_t fill) { ConvertFloatToHalfVertices<Common, Dimension>(run, fill); }
};

template <uint32_t Common, uint32_t Dimension>
struct UNorm8Loops
{
    static void Run(const ChannelRun& run, uint8_t fill) { ConvertFloatToUNorm8Vertices<Common, Dimension>(run, fill); }
};

uint32_t CommonDimension(const ChannelRun& run)
{
    return run.sourceDimension < run.destinationDimension ? run.sourceDimension : run.destinationDimension;
}

void ConvertFloatToHalfRun(const ChannelRun& run, uint16_t fill)
{
    const VertexLoop<uint16_t> loop = ChooseLoop<uint16_t, HalfLoops>(CommonDimension(run), run.destinationDimension);
    if (loop != nullptr)
        loop(run, fill);
    else
        ConvertRun<float, uint16_t>(run, ToHalf, fill);
}

void ConvertFloatToUNorm8Run(const ChannelRun& run, uint8_t fill)
{
    const VertexLoop<uint8_t> loop = ChooseLoop<uint8_t, UNorm8Loops>(CommonDimension(run), run.destinationDimension);
    if (loop != nullptr)
        loop(run, fill);
    else
        ConvertRun<float, uint8_t>(run, FloatToUNorm8, fill);
}

template <typename Unit>
void CopySameFormatRun(const ChannelRun& run, uint32_t sourceBytes, uint32_t destinationBytes)
{
    const uint32_t copied = (sourceBytes < destinationBytes ? sourceBytes : destinationBytes) / sizeof(Unit);
    const uint32_t total = destinationBytes / sizeof(Unit);
    const uint8_t* source = run.source;
    uint8_t* destination = run.destination;
    for (uint32_t v = 0; v < run.count; ++v, source += run.sourceStride, destination += run.destinationStride)
    {
        uint32_t k = 0;
        for (; k < copied; ++k)
            Store<Unit>(destination + k * sizeof(Unit), Load<Unit>(source + k * sizeof(Unit)));
        for (; k < total; ++k)
            Store<Unit>(destination + k * sizeof(Unit), Unit(0));
    }
}

void CopySameFormat(const ChannelRun& run, uint32_t componentBytes)
{
    const uint32_t sourceBytes = uint8_t(componentBytes * run.sourceDimension);
    const uint32_t destinationBytes = uint8_t(componentBytes * run.destinationDimension);
    if (sourceBytes % 4 == 0 && destinationBytes % 4 == 0)
        CopySameFormatRun<uint32_t>(run, sourceBytes, destinationBytes);
    else if (sourceBytes % 2 == 0 && destinationBytes % 2 == 0)
        CopySameFormatRun<uint16_t>(run, sourceBytes, destinationBytes);
    else
        CopySameFormatRun<uint8_t>(run, sourceBytes, destinationBytes);
}

// Integer formats: the source widened by its own signedness, the destination keeping the low bits.
uint32_t LoadInteger(const uint8_t* bytes, uint32_t format)
{
    switch (format)
    {
    case kChannelFormatUInt8:
        return bytes[0];
    case kChannelFormatSInt8:
        return uint32_t(int32_t(int8_t(bytes[0])));
    case kChannelFormatUInt16:
        return Load<uint16_t>(bytes);
    case kChannelFormatSInt16:
        return uint32_t(int32_t(Load<int16_t>(bytes)));
    default:
        return Load<uint32_t>(bytes);
    }
}

void StoreInteger(uint8_t* bytes, uint32_t format, uint32_t value)
{
    const uint32_t size = GetChannelFormatSize(format);
    if (size == 1)
        bytes[0] = uint8_t(value);
    else if (size == 2)
        Store<uint16_t>(bytes, uint16_t(value));
    else
        Store<uint32_t>(bytes, value);
}

void ConvertIntegerRun(const ChannelRun& run, uint32_t sourceFormat, uint32_t destinationFormat)
{
    const uint32_t sourceSize = GetChannelFormatSize(sourceFormat);
    const uint32_t destinationSize = GetChannelFormatSize(destinationFormat);
    const uint32_t common =
        run.sourceDimension < run.destinationDimension ? run.sourceDimension : run.destinationDimension;
    const uint8_t* source = run.source;
    uint8_t* destination = run.destination;
    for (uint32_t v = 0; v < run.count; ++v, source += run.sourceStride, destination += run.destinationStride)
    {
        uint32_t k = 0;
        for (; k < common; ++k)
            StoreInteger(destination + k * destinationSize, destinationFormat,
                         LoadInteger(source + k * sourceSize, sourceFormat));
        for (; k < run.destinationDimension; ++k)
            StoreInteger(destination + k * destinationSize, destinationFormat, 0);
    }
}

void ConvertChannel(const ChannelRun& run, Rule rule, uint32_t sourceFormat, uint32_t destinationFormat, bool position)
{
    // The fourth component a narrower source lacks: w = 1 for positions, else 0.
    const float fill = position ? 1.0f : 0.0f;
    switch (rule)
    {
    case Rule::FloatToHalf:
        ConvertFloatToHalfRun(run, position ? 0x3C00 : 0);
        break;
    case Rule::HalfToFloat:
        ConvertRun<uint16_t, float>(run, HalfToFloat, fill);
        break;
    case Rule::FloatToUNorm8:
        ConvertFloatToUNorm8Run(run, position ? 255 : 0);
        break;
    case Rule::FloatToSNorm8:
        ConvertRun<float, int8_t>(run, FloatToSNorm8, position ? 127 : 0);
        break;
    case Rule::HalfToUNorm8:
        ConvertRun<uint16_t, uint8_t>(
            run, [](uint16_t h) { return FloatToUNorm8(HalfToFloat(h)); }, position ? 255 : 0);
        break;
    case Rule::HalfToSNorm8:
        ConvertRun<uint16_t, int8_t>(
            run, [](uint16_t h) { return FloatToSNorm8(HalfToFloat(h)); }, position ? 127 : 0);
        break;
    case Rule::UNorm8ToFloat:
        ConvertRun<uint8_t, float>(
            run, [](uint8_t u) { return float(u) / 255.0f; }, fill);
        break;
    case Rule::UNorm8ToHalf:
        ConvertRun<uint8_t, uint16_t>(
            run, [](uint8_t u) { return kByteHalfTables.unorm[u]; }, position ? 0x3C00 : 0);
        break;
    case Rule::SNorm8ToFloat:
        ConvertRun<int8_t, float>(
            run, [](int8_t s) { return float(s) * kSNormScale; }, fill);
        break;
    case Rule::SNorm8ToHalf:
        ConvertRun<uint8_t, uint16_t>(
            run, [](uint8_t s) { return kByteHalfTables.snorm[s]; }, position ? 0x3C00 : 0);
        break;
    case Rule::Integer:
        ConvertIntegerRun(run, sourceFormat, destinationFormat);
        break;
    case Rule::Unsupported:
        break;
    }
}

void LogUnsupportedConversion(uint32_t sourceFormat, uint32_t destinationFormat, uint32_t sourceDimension,
                              uint32_t destinationDimension)
{
    EngineString text =
        FormatString("Unsupported conversion of vertex data (format %d to %d, dimensions %d to %d)", int(sourceFormat),
                     int(destinationFormat), int(sourceDimension), int(destinationDimension));
    LogMessage(text.c_str(), 0, "", 0, kLogModeError);
}
} // namespace

void ConvertVertexChannels(uint32_t vertexCount, uint32_t channels, const StreamInfo* sourceStreams,
                           const ChannelInfo* sourceChannels, const uint8_t* sourceData,
                           const StreamInfo* destinationStreams, const ChannelInfo* destinationChannels,
                           uint8_t* destinationData)
{
    for (uint32_t c = 0; c < kShaderChannelCount && int64_t(int32_t(channels)) >= (int64_t(1) << c); ++c)
    {
        if ((channels & (1u << c)) == 0)
            continue;
        const ChannelInfo& from = sourceChannels[c];
        const ChannelInfo& to = destinationChannels[c];
        const StreamInfo& fromStream = sourceStreams[from.stream & 3];
        const StreamInfo& toStream = destinationStreams[to.stream & 3];
        ChannelRun run;
        run.source = sourceData + fromStream.offset + from.offset;
        run.sourceStride = fromStream.stride;
        run.sourceDimension = from.dimension;
        run.destination = destinationData + toStream.offset + to.offset;
        run.destinationStride = toStream.stride;
        run.destinationDimension = to.dimension;
        run.count = vertexCount;

        // A format past the table has no size to copy by: refused like an unsupported pair.
        if (from.format == to.format && from.format < kChannelFormatCount)
        {
            CopySameFormat(run, GetChannelFormatSize(from.format));
            continue;
        }
        const Rule rule = ChooseRule(from.format, to.format);
        if (rule == Rule::Unsupported)
        {
            LogUnsupportedConversion(from.format, to.format, from.dimension, to.dimension);
            continue;
        }
        ConvertChannel(run, rule, from.format, to.format, c == kShaderChannelVertex);
    }
}

void CopyVertexDataChannels(uint32_t vertexCount, uint32_t channels, const VertexData& source, VertexData& destination)
{
    ConvertVertexChannels(vertexCount, channels, source.GetStreams(), source.GetChannels(), source.GetData(),
                          destination.GetStreams(), destination.GetChannels(), destination.GetData());
}

void RemapVertexDataChannels(const uint32_t* indices, uint32_t count, VertexData& data)
{
    VertexData remapped;
    remapped.SetMemoryLabel(data.GetMemoryLabel());
    remapped.ComputeLayout(count, data.GetChannelMask(), 0, data.GetStreamHeads(), data.GetChannelFormats());
    if (remapped.GetVertexCount() != 0)
        remapped.AllocateBuffer();
    if (remapped.GetData() != nullptr && data.GetData() != nullptr)
    {
        for (uint32_t c = 0; c < kShaderChannelCount; ++c)
        {
            const ChannelInfo& info = data.GetChannel(c);
            if (info.dimension == 0)
                continue;
            const uint32_t size = uint8_t(GetChannelFormatSize(info.format) * info.dimension);
            const uint32_t sourceStride = data.GetChannelStride(c);
            const uint32_t destinationStride = remapped.GetChannelStride(c);
            const uint8_t* source = data.GetChannelData(c);
            uint8_t* destination = remapped.GetChannelData(c);
            for (uint32_t i = 0; i < count; ++i)
            {
                if (indices[i] < data.GetVertexCount())
                    std::memcpy(destination + size_t(i) * destinationStride, source + size_t(indices[i]) * sourceStride,
                                size);
                else
                    LogMessage("Index out of range in RemapVertexDataChannels()", 0, "", 0, kLogModeError);
            }
        }
    }
    data.Swap(remapped);
    remapped.Deallocate();
}
