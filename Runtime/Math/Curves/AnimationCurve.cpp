#include "Runtime/Math/Curves/AnimationCurve.h"

#include <algorithm>
#include <cstring>

int32_t WrapModeFromScript(int32_t scriptMode)
{
    switch (scriptMode)
    {
    case 2:
        return kWrapRepeat;
    case 4:
        return kWrapPingPong;
    case 0:
        return kWrapDefault;
    default:
        return kWrapClamp;
    }
}

int32_t WrapModeToScript(int32_t mode)
{
    switch (mode)
    {
    case kWrapRepeat:
        return 2;
    case kWrapPingPong:
        return 4;
    case kWrapDefault:
        return 0;
    default:
        return 8;
    }
}

namespace
{
template <typename T>
void SetConstantCache(CurveSegmentCache<T>& cache, float startTime, float endTime, const T& value)
{
    cache.startTime = startTime;
    cache.endTime = endTime;
    cache.coefficients[0] = CurveValueTraits<T>::Zero();
    cache.coefficients[1] = CurveValueTraits<T>::Zero();
    cache.coefficients[2] = CurveValueTraits<T>::Zero();
    cache.coefficients[3] = value;
}

template <typename T>
void ApplySteppedToCache(CurveSegmentCache<T>& cache, const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs)
{
    using Traits = CurveValueTraits<T>;
    ForEachSteppedComponent(lhs, rhs,
                            [&](int c)
                            {
                                Traits::Component(cache.coefficients[0], c) = 0.0f;
                                Traits::Component(cache.coefficients[1], c) = 0.0f;
                                Traits::Component(cache.coefficients[2], c) = 0.0f;
                            });
}

// Index of the first key whose time is greater than t (a NaN t passes every key).
template <typename Key>
int UpperBound(const dynamic_array<Key>& keys, float t)
{
    const Key* found =
        std::upper_bound(keys.begin(), keys.end(), t, [](float time, const Key& key) { return time < key.time; });
    return int(found - keys.begin());
}

// Index of the first key whose time is not less than t.
template <typename Key>
int LowerBound(const dynamic_array<Key>& keys, float t)
{
    const Key* found =
        std::lower_bound(keys.begin(), keys.end(), t, [](const Key& key, float time) { return key.time < time; });
    return int(found - keys.begin());
}
} // namespace

template <typename T>
T AnimationCurveTpl<T>::SampleMiss(float t, Cache& c) const
{
    int n = int(m_Curve.size());
    if (n == 0)
        return CurveValueTraits<T>::Zero();
    float first = m_Curve[0].time;
    float last = m_Curve[n - 1].time;
    if (IsNonFiniteBits(first) || IsNonFiniteBits(last))
        return CurveValueTraits<T>::Zero();

    float length = last - first;
    float repetition = std::floor((t - first) / length);
    int lhs, rhs;
    if (t >= last)
    {
        if (m_PostInfinity == kWrapClamp)
        {
            SetConstantCache(c, last, INFINITY, m_Curve[n - 1].value);
        }
        else if (m_PostInfinity == kWrapRepeat)
        {
            float w = (t - first) - repetition * length + first;
            w = std::max(w, first);
            w = std::min(w, last);
            FindIndexForSampling(c, w, lhs, rhs);
            CalculateCacheData(c, lhs, rhs, t - w);
        }
        else
        {
            return SampleWithoutCache(t);
        }
    }
    else if (t < first)
    {
        if (m_PreInfinity == kWrapClamp)
        {
            // Open far below t, so later samples before the range hit it too.
            SetConstantCache(c, t - 1000.0f, first, m_Curve[0].value);
        }
        else if (m_PreInfinity == kWrapRepeat)
        {
            float w = (t - first) - repetition * length + first;
            FindIndexForSampling(c, w, lhs, rhs);
            CalculateCacheData(c, lhs, rhs, t - w);
        }
        else
        {
            return SampleWithoutCache(t);
        }
    }
    else
    {
        FindIndexForSampling(c, t, lhs, rhs);
        CalculateCacheData(c, lhs, rhs, 0.0f);
    }
    return c.Evaluate(t);
}

template <typename T>
T AnimationCurveTpl<T>::SampleClampedMiss(float t, Cache& c) const
{
    int n = int(m_Curve.size());
    if (n == 0)
        return CurveValueTraits<T>::Zero();
    float first = m_Curve[0].time;
    float last = m_Curve[n - 1].time;
    if (t > last)
    {
        SetConstantCache(c, last, INFINITY, m_Curve[n - 1].value);
    }
    else if (t < first)
    {
        SetConstantCache(c, t - 1000.0f, first, m_Curve[0].value);
    }
    else
    {
        int lhs, rhs;
        FindIndexForSampling(c, t, lhs, rhs);
        CalculateCacheData(c, lhs, rhs, 0.0f);
    }
    return c.Evaluate(t);
}

template <typename T>
float AnimationCurveTpl<T>::WrapTime(float t) const
{
    int n = int(m_Curve.size());
    if (n == 0)
        return t;
    float first = m_Curve[0].time;
    float last = m_Curve[n - 1].time;
    int32_t mode;
    if (t < first)
        mode = m_PreInfinity;
    else if (t > last)
        mode = m_PostInfinity;
    else
        return t;

    if (mode == kWrapClamp)
        return t < first ? first : last;
    float u = t - first;
    float length = last - first;
    if (mode == kWrapPingPong)
    {
        float x = u - std::floor(u / (2.0f * length)) * (2.0f * length) - length;
        return length - std::fabs(x) + first;
    }
    return u - std::floor(u / length) * length + first;
}

template <typename T>
T AnimationCurveTpl<T>::SampleWithoutCache(float t) const
{
    if (m_Curve.empty())
        return CurveValueTraits<T>::Zero();
    float w = WrapTime(t);
    int lhs, rhs;
    FindIndexForSampling(evaluationCache, w, lhs, rhs);
    const Key& left = m_Curve[lhs];
    const Key& right = m_Curve[rhs];

    T value = HermiteBetweenKeys(left, right, w);
    ApplySteppedToValue(value, left, right);
    return value;
}

template <typename T>
void AnimationCurveTpl<T>::FindIndexForSampling(const Cache& cache, float t, int& lhs, int& rhs) const
{
    int n = int(m_Curve.size());
    int h = cache.segmentIndex;
    // A hint outside the keys (a cache that outlived a change of the keys) is not trusted.
    if (h >= 0 && h < n)
    {
        if (t > m_Curve[h].time)
        {
            for (int j = 1; j <= 3; ++j)
            {
                if (h + j < n && m_Curve[h + j].time > t)
                {
                    lhs = h + j - 1;
                    rhs = std::min(h + j, n - 1);
                    return;
                }
            }
        }
        else if (t >= m_Curve[h].time)
        {
            lhs = h;
            rhs = std::min(h + 1, n - 1);
            return;
        }
        else if (h - 1 >= 0 && t >= m_Curve[h - 1].time)
        {
            lhs = h - 1;
            rhs = h;
            return;
        }
        else if (h - 2 >= 0 && t >= m_Curve[h - 2].time)
        {
            lhs = h - 2;
            rhs = h - 1;
            return;
        }
    }
    int i = UpperBound(m_Curve, t);
    // Before the first key both ends are key 0.
    lhs = std::max(i - 1, 0);
    rhs = std::min(i, n - 1);
}

template <typename T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhs, int rhs, float offset) const
{
    const Key& left = m_Curve[lhs];
    const Key& right = m_Curve[rhs];
    cache.segmentIndex = lhs;
    cache.startTime = left.time + offset;
    cache.endTime = offset + right.time;

    float dx = std::max(1e-4f, right.time - left.time);
    T dy = right.value - left.value;
    T m0 = left.outSlope;
    T m1 = right.inSlope;
    float r = 1.0f / (dx * dx);
    cache.coefficients[0] = ((m0 * dx + m1 * dx) - dy - dy) * r / dx;
    cache.coefficients[1] = (dy + dy + dy - m0 * dx - m0 * dx - m1 * dx) * r;
    cache.coefficients[2] = m0;
    cache.coefficients[3] = left.value;
    ApplySteppedToCache(cache, left, right);
}

template <typename T>
void AnimationCurveTpl<T>::TimeRange(float& first, float& last) const
{
    if (m_Curve.empty())
    {
        first = INFINITY;
        last = -INFINITY;
        return;
    }
    first = m_Curve.front().time;
    last = m_Curve.back().time;
}

template <typename T>
bool AnimationCurveTpl<T>::HasFiniteTimeRange() const
{
    return !m_Curve.empty() && !IsNonFiniteBits(m_Curve.front().time) && !IsNonFiniteBits(m_Curve.back().time);
}

template <typename T>
int AnimationCurveTpl<T>::InsertKey(const Key& key)
{
    ResetCache();
    int n = int(m_Curve.size());
    int i = LowerBound(m_Curve, key.time);
    // Equal times, or a NaN on either side.
    if (i < n && !(m_Curve[i].time > key.time))
        return -1;
    if (!m_Curve.push_back(key))
        return -1;
    if (i < n)
    {
        std::memmove(static_cast<void*>(&m_Curve[i + 1]), &m_Curve[i], sizeof(Key) * (n - i));
        m_Curve[i] = key;
    }
    return i;
}

template <typename T>
void AnimationCurveTpl<T>::EraseKeys(int first, int last)
{
    ResetCache();
    int n = int(m_Curve.size());
    first = std::clamp(first, 0, n);
    last = std::clamp(last, first, n);
    if (last > first && last < n)
        std::memmove(static_cast<void*>(&m_Curve[first]), &m_Curve[last], sizeof(Key) * (n - last));
    m_Curve.resize_uninitialized(uint32_t(n - (last - first)));
}

template <typename T>
int AnimationCurveTpl<T>::FindIndex(float t) const
{
    float first, last;
    TimeRange(first, last);
    if (t <= first || t >= last)
        return -1;
    int n = int(m_Curve.size());
    int i = LowerBound(m_Curve, t);
    return std::max(0, std::min(n - 2, i - 1));
}

template <typename T>
int AnimationCurveTpl<T>::FindIndexWithHint(int hint, float t) const
{
    int n = int(m_Curve.size());
    int h = hint;
    if (h >= 0 && h < n)
    {
        if (t > m_Curve[h].time)
        {
            if (h + 3 < n)
            {
                if (t < m_Curve[h + 1].time)
                    return h;
                if (t < m_Curve[h + 2].time)
                    return h + 1;
                if (t < m_Curve[h + 3].time)
                    return h + 2;
            }
        }
        else if (h > 2)
        {
            if (t > m_Curve[h - 1].time)
                return h - 1;
            if (t > m_Curve[h - 2].time)
                return h - 2;
            if (t > m_Curve[h - 3].time)
                return h - 3;
        }
    }
    int i = LowerBound(m_Curve, t);
    return std::max(0, std::min(n - 2, i - 1));
}

template <typename T>
void AnimationCurveTpl<T>::DropNonFiniteKeys()
{
    using Traits = CurveValueTraits<T>;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < m_Curve.size(); ++i)
    {
        const Key& key = m_Curve[i];
        bool finite = !IsNonFiniteBits(key.time);
        for (int c = 0; c < Traits::kComponents && finite; ++c)
            finite = !IsNonFiniteBits(Traits::Component(key.value, c));
        if (finite)
            m_Curve[kept++] = key;
    }
    m_Curve.resize_uninitialized(kept);
}

template <typename T>
void AnimationCurveTpl<T>::ShiftTimes(float offset) requires std::is_same_v<T, float>
{
    for (Key& key : m_Curve)
        key.time += offset;
    ResetCache();
}

template <typename T>
void AnimationCurveTpl<T>::ScaleTimes(float factor) requires std::is_same_v<T, float>
{
    for (Key& key : m_Curve)
    {
        key.time *= factor;
        key.inSlope /= factor;
        key.outSlope /= factor;
    }
    ResetCache();
}

template <typename T>
void AnimationCurveTpl<T>::ShiftValues(float offset) requires std::is_same_v<T, float>
{
    for (Key& key : m_Curve)
        key.value += offset;
    ResetCache();
}

template <typename T>
void AnimationCurveTpl<T>::ScaleValues(float factor) requires std::is_same_v<T, float>
{
    for (Key& key : m_Curve)
    {
        key.value *= factor;
        key.inSlope *= factor;
        key.outSlope *= factor;
    }
    ResetCache();
}

template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;
