#pragma once

// Keyframed curves over float, Vector3f and Quaternionf, evaluated by cubic Hermite interpolation.
//
// Sampling keeps the polynomial of the last segment in a cache, so a time inside the same segment costs
// two compares and three multiply-adds. A curve carries two caches (one for Sample, one for
// SampleClamped); threads that sample one curve at the same time each pass a cache of their own and
// leave the curve's alone. Sampling never allocates.
//
// Every operation here that changes keys or wrap modes resets both caches, except DropNonFiniteKeys.
// Code that writes m_Curve directly resets them itself; an owner of a cache resets it before first use
// and whenever the keys it describes change.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Curves/Keyframe.h"

#include <cmath>
#include <cstdint>
#include <emmintrin.h>
#include <type_traits>

// The numbering stored in m_PreInfinity and m_PostInfinity, in memory and in files. Any other stored
// value behaves like kWrapDefault.
enum CurveWrapMode : int32_t
{
    kWrapPingPong = 0,
    kWrapRepeat = 1,
    kWrapClamp = 2,
    // Repeats like kWrapRepeat, but always through the uncached path.
    kWrapDefault = 3,
};

// Scripts number the wrap modes differently (2 Repeat, 4 PingPong, 0 Default, anything else Clamp).
int32_t WrapModeFromScript(int32_t scriptMode);
int32_t WrapModeToScript(int32_t mode);

namespace detail
{
// ((c0 d + c1) d + c2) d + c3 per component. The vector forms run the components side by side in SSE
// lanes; each lane does the same single-precision operations in the same order, so the results are
// those of the plain form bit for bit.
inline float EvaluateCubic(const float* c, float d)
{
    return ((c[0] * d + c[1]) * d + c[2]) * d + c[3];
}

inline Quaternionf EvaluateCubic(const Quaternionf* c, float d)
{
    __m128 dd = _mm_set1_ps(d);
    __m128 r = _mm_loadu_ps(&c[0].x);
    r = _mm_add_ps(_mm_mul_ps(r, dd), _mm_loadu_ps(&c[1].x));
    r = _mm_add_ps(_mm_mul_ps(r, dd), _mm_loadu_ps(&c[2].x));
    r = _mm_add_ps(_mm_mul_ps(r, dd), _mm_loadu_ps(&c[3].x));
    Quaternionf q;
    _mm_storeu_ps(&q.x, r);
    return q;
}

inline Vector3f EvaluateCubic(const Vector3f* c, float d)
{
    // The fourth lane carries the next coefficient's x and is dropped. The last coefficient comes from
    // the four floats ending with it, shifted down a lane, so nothing past the array is read.
    __m128 dd = _mm_set1_ps(d);
    __m128 r = _mm_loadu_ps(&c[0].x);
    r = _mm_add_ps(_mm_mul_ps(r, dd), _mm_loadu_ps(&c[1].x));
    r = _mm_add_ps(_mm_mul_ps(r, dd), _mm_loadu_ps(&c[2].x));
    r = _mm_add_ps(_mm_mul_ps(r, dd), _mm_castsi128_ps(_mm_srli_si128(_mm_castps_si128(_mm_loadu_ps(&c[2].z)), 4)));
    Vector3f v;
    _mm_storel_pi(reinterpret_cast<__m64*>(&v.x), r);
    _mm_store_ss(&v.z, _mm_movehl_ps(r, r));
    return v;
}
} // namespace detail

template <typename T>
struct CurveSegmentCache
{
    // Left key of the cached segment, and where the next segment search starts.
    int32_t segmentIndex = 0;
    // The cache holds for startTime <= t < endTime.
    float startTime = INFINITY;
    float endTime = 0.0f;
    // Cubic, quadratic, linear and constant coefficients in d = t - startTime.
    T coefficients[4] = {CurveValueTraits<T>::Zero(), CurveValueTraits<T>::Zero(), CurveValueTraits<T>::Zero(),
                         CurveValueTraits<T>::Zero()};

    // No time lies inside a reset cache; the other fields stay as they were.
    void Reset()
    {
        segmentIndex = 0;
        startTime = INFINITY;
    }
    bool Contains(float t) const { return t >= startTime && t < endTime; }
    T Evaluate(float t) const { return detail::EvaluateCubic(coefficients, t - startTime); }
};

template <typename T>
class AnimationCurveTpl
{
public:
    using Key = KeyframeTpl<T>;
    using Cache = CurveSegmentCache<T>;

    // Sampling writes the caches of a curve it only reads.
    mutable Cache evaluationCache;
    mutable Cache clampCache;
    // Sorted by strictly increasing time by the operations here; keys assigned wholesale or read from
    // files are taken as they come.
    dynamic_array<Key> m_Curve{kLabelDynamicArray};
    int32_t m_PreInfinity = kWrapClamp;
    int32_t m_PostInfinity = kWrapClamp;
    // The order of Euler angles held by the curve; only carried and copied here.
    int32_t m_RotationOrder = 4;

    // The value at t honouring the wrap modes; zero without keys or with a non-finite end time. A null
    // cache selects evaluationCache.
    T Sample(float t, Cache* cache = nullptr) const
    {
        if (m_Curve.size() == 1)
            return m_Curve[0].value;
        Cache& c = cache != nullptr ? *cache : evaluationCache;
        if (c.Contains(t))
            return c.Evaluate(t);
        return SampleMiss(t, c);
    }
    // The value at t with the end values held outside the key range; a null cache selects clampCache.
    T SampleClamped(float t, Cache* cache = nullptr) const
    {
        if (m_Curve.size() == 1)
            return m_Curve[0].value;
        Cache& c = cache != nullptr ? *cache : clampCache;
        if (c.Contains(t))
            return c.Evaluate(t);
        return SampleClampedMiss(t, c);
    }
    // The value at WrapTime(t) straight from the two keys; evaluationCache is read as a search hint only.
    T SampleWithoutCache(float t) const;
    // t mapped into the key range by the wrap mode of its side; t itself without keys.
    float WrapTime(float t) const;

    // Left and right key of the segment that starts at or before t, searched from the cache's segment.
    void FindIndexForSampling(const Cache& cache, float t, int& lhs, int& rhs) const;
    // Fills the cache for lhs..rhs, shifted in time by offset.
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float offset) const;
    void ResetCache()
    {
        evaluationCache.Reset();
        clampCache.Reset();
    }

    // (first, last) key time; (+infinity, -infinity) without keys.
    void TimeRange(float& first, float& last) const;
    // True when there are keys and the first and last key times are finite.
    bool HasFiniteTimeRange() const;

    // The new key's index, or -1 when a key with that time exists (nothing inserted) or memory ran out.
    int InsertKey(const Key& key);
    // Removes the keys of [first, last).
    void EraseKeys(int first, int last);
    // The segment holding t (a time at an interior key gives the segment ending there), or -1 when t is
    // at or outside the first or last key time.
    int FindIndex(float t) const;
    // As FindIndex without the range test, trying the segments around hint first.
    int FindIndexWithHint(int hint, float t) const;
    // Removes keys whose time or any value component is infinite or NaN; the caches are left alone.
    void DropNonFiniteKeys();

    void SetPreInfinity(int32_t scriptMode)
    {
        m_PreInfinity = WrapModeFromScript(scriptMode);
        ResetCache();
    }
    void SetPostInfinity(int32_t scriptMode)
    {
        m_PostInfinity = WrapModeFromScript(scriptMode);
        ResetCache();
    }
    int32_t GetPreInfinity() const { return WrapModeToScript(m_PreInfinity); }
    int32_t GetPostInfinity() const { return WrapModeToScript(m_PostInfinity); }

    void ShiftTimes(float offset) requires std::is_same_v<T, float>;
    // Times times factor, slopes divided by it.
    void ScaleTimes(float factor) requires std::is_same_v<T, float>;
    void ShiftValues(float offset) requires std::is_same_v<T, float>;
    // Values and slopes times factor.
    void ScaleValues(float factor) requires std::is_same_v<T, float>;

    int GetKeyCount() const { return int(m_Curve.size()); }
    const Key& GetKey(int index) const { return m_Curve[index]; }

    // All three kinds are stored as "AnimationCurve"; every read resets both caches, since they may
    // describe the keys that were replaced.
    static const char* GetSerializedTypeName() { return "AnimationCurve"; }
    static constexpr bool kSerializeHasNoReferences = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);

private:
    template <class TransferFunction>
    void ReadKeysAsBlock(TransferFunction& reader);

    T SampleMiss(float t, Cache& cache) const;
    T SampleClampedMiss(float t, Cache& cache) const;
};

// The meta flag the stored form puts on each of the curve's fields.
constexpr uint32_t kCurveFieldMetaFlags = 0x1;

template <typename T>
template <class TransferFunction>
void AnimationCurveTpl<T>::Serialize(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    if constexpr (TransferFunction::kIsReading && !TransferFunction::kIsSwapping && !TransferFunction::kIsConverting)
        ReadKeysAsBlock(transfer);
    else
        transfer.Transfer(m_Curve, "m_Curve", kCurveFieldMetaFlags);
    transfer.Transfer(m_PreInfinity, "m_PreInfinity", kCurveFieldMetaFlags);
    transfer.Transfer(m_PostInfinity, "m_PostInfinity", kCurveFieldMetaFlags);
    transfer.Transfer(m_RotationOrder, "m_RotationOrder", kCurveFieldMetaFlags);
    if constexpr (TransferFunction::kIsReading)
        ResetCache();
}

// Keys are raw records in the stream (the floats in field order, no padding), so a reader in this byte
// order takes them in one block: count, keys, padding to four bytes.
template <typename T>
template <class TransferFunction>
void AnimationCurveTpl<T>::ReadKeysAsBlock(TransferFunction& reader)
{
    uint32_t count = reader.ReadArraySize();
    if (!reader.AcceptCount(count, sizeof(Key)))
    {
        m_Curve.clear();
        return;
    }
    if (m_Curve.capacity() == 0)
        m_Curve.SetLabel(reader.GetMemoryLabel());
    if (!m_Curve.resize(count))
    {
        m_Curve.clear();
        reader.GetCache().ReportCorrupted();
        return;
    }
    if (count != 0)
        reader.ReadBytes(m_Curve.data(), count * uint32_t(sizeof(Key)));
    reader.Align();
}

using AnimationCurve = AnimationCurveTpl<float>;
using AnimationCurveVector3 = AnimationCurveTpl<Vector3f>;
using AnimationCurveQuaternion = AnimationCurveTpl<Quaternionf>;

extern template class AnimationCurveTpl<float>;
extern template class AnimationCurveTpl<Vector3f>;
extern template class AnimationCurveTpl<Quaternionf>;
