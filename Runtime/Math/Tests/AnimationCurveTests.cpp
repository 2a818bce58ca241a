#include "Runtime/Math/Curves/AnimationCurve.h"

#include "Runtime/Math/Tests/CurveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// (0, 0) to (1, 10) with slopes 10: a straight line.
AnimationCurve MakeLine()
{
    return MakeCurve({Keyframe(0, 0, 10, 10), Keyframe(1, 10, 10, 10)});
}

// Keys at 0, 1, 2, 3 with values 0, 1, 4, 9.
AnimationCurve MakeFourKeys()
{
    return MakeCurve({Keyframe(0, 0), Keyframe(1, 1), Keyframe(2, 4), Keyframe(3, 9)});
}
} // namespace

TEST(AnimationCurve, NewCurveClampsWithTheDefaultRotationOrder)
{
    AnimationCurve curve;
    EXPECT_EQ(curve.m_PreInfinity, kWrapClamp);
    EXPECT_EQ(curve.m_PostInfinity, kWrapClamp);
    EXPECT_EQ(curve.m_RotationOrder, 4);
    EXPECT_EQ(curve.evaluationCache.startTime, INFINITY);
    float first, last;
    curve.TimeRange(first, last);
    EXPECT_EQ(first, INFINITY);
    EXPECT_EQ(last, -INFINITY);
}

TEST(AnimationCurve, WrapModesOutsideTheKeys)
{
    struct Case
    {
        int32_t pre, post;
        float t, expected;
    };
    const Case cases[] = {
        {kWrapRepeat, kWrapRepeat, 1.25f, 2.5f},
        {kWrapRepeat, kWrapRepeat, 0.25f, 2.5f},
        {kWrapRepeat, kWrapRepeat, -0.75f, 2.5f},
        {kWrapPingPong, kWrapPingPong, 1.25f, 7.5f},
        {kWrapPingPong, kWrapPingPong, 0.75f, 7.5f},
        {kWrapPingPong, kWrapPingPong, 2.5f, 5.0f},
        {kWrapPingPong, kWrapPingPong, -0.25f, 2.5f},
        {kWrapDefault, kWrapDefault, 1.25f, 2.5f},
        {kWrapDefault, kWrapDefault, -0.75f, 2.5f},
        {kWrapClamp, kWrapClamp, 7.0f, 10.0f},
        {kWrapClamp, kWrapClamp, -7.0f, 0.0f},
        {7, 7, 1.25f, 2.5f},
        {7, 7, -0.75f, 2.5f},
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve = MakeLine();
        curve.m_PreInfinity = c.pre;
        curve.m_PostInfinity = c.post;
        EXPECT_NEAR(curve.Sample(c.t), c.expected, 1e-5f) << c.pre << " " << c.t;
        EXPECT_NEAR(curve.SampleWithoutCache(c.t), c.expected, 1e-5f) << c.pre << " " << c.t;
    }
}

TEST(AnimationCurve, UncachedModesNeverWriteTheCache)
{
    for (int32_t mode : {int32_t(kWrapPingPong), int32_t(kWrapDefault), int32_t(7)})
    {
        AnimationCurve curve = MakeLine();
        curve.m_PreInfinity = mode;
        curve.m_PostInfinity = mode;
        curve.Sample(1.25f);
        curve.Sample(-0.5f);
        EXPECT_EQ(curve.evaluationCache.startTime, INFINITY) << mode;
    }
    // Repeat caches the shifted segment.
    AnimationCurve curve = MakeLine();
    curve.m_PostInfinity = kWrapRepeat;
    curve.Sample(1.25f);
    EXPECT_EQ(curve.evaluationCache.startTime, 1.0f);
    EXPECT_EQ(curve.evaluationCache.endTime, 2.0f);
}

TEST(AnimationCurve, ClampBelowTheRangeCachesAThousandUnitsDown)
{
    AnimationCurve curve = MakeCurve({Keyframe(10, 3), Keyframe(11, 5)});
    EXPECT_EQ(curve.Sample(5.0f), 3.0f);
    EXPECT_EQ(curve.evaluationCache.startTime, 5.0f - 1000.0f);
    EXPECT_EQ(curve.evaluationCache.endTime, 10.0f);
    EXPECT_TRUE(curve.evaluationCache.Contains(10.0f - 900.0f));
    EXPECT_FALSE(curve.evaluationCache.Contains(10.0f - 1200.0f));
    EXPECT_EQ(curve.Sample(10.0f - 1200.0f), 3.0f);
    EXPECT_EQ(curve.evaluationCache.startTime, 10.0f - 1200.0f - 1000.0f);
    // Above the range the cache is open upwards.
    EXPECT_EQ(curve.Sample(20.0f), 5.0f);
    EXPECT_EQ(curve.evaluationCache.startTime, 11.0f);
    EXPECT_EQ(curve.evaluationCache.endTime, INFINITY);
}

TEST(AnimationCurve, ExactKeyTimes)
{
    AnimationCurve curve = MakeFourKeys();
    EXPECT_EQ(curve.Sample(0.0f), 0.0f);
    EXPECT_EQ(curve.Sample(2.0f), 4.0f);
    struct Case
    {
        int32_t post;
        float expected;
    };
    for (Case c :
         {Case{kWrapClamp, 9.0f}, Case{kWrapPingPong, 9.0f}, Case{kWrapDefault, 9.0f}, Case{kWrapRepeat, 0.0f}})
    {
        AnimationCurve wrapped = MakeFourKeys();
        wrapped.m_PostInfinity = c.post;
        EXPECT_EQ(wrapped.Sample(3.0f), c.expected) << c.post;
    }
    EXPECT_EQ(curve.SampleClamped(3.0f), 9.0f);
}

TEST(AnimationCurve, OneKeyAndNoKeys)
{
    AnimationCurve one = MakeCurve({Keyframe(2, 7, 1, 1)});
    one.m_PreInfinity = kWrapPingPong;
    one.m_PostInfinity = kWrapRepeat;
    for (float t : {-100.0f, 2.0f, 3.0f, 1e6f})
    {
        EXPECT_EQ(one.Sample(t), 7.0f);
        EXPECT_EQ(one.SampleClamped(t), 7.0f);
        EXPECT_EQ(one.SampleWithoutCache(t), 7.0f);
    }

    AnimationCurve none;
    EXPECT_EQ(none.Sample(1.0f), 0.0f);
    EXPECT_EQ(none.SampleClamped(1.0f), 0.0f);
    EXPECT_EQ(none.SampleWithoutCache(1.0f), 0.0f);
    EXPECT_EQ(none.WrapTime(1.5f), 1.5f);
    AnimationCurveVector3 noneVector;
    EXPECT_EQ(noneVector.Sample(1.0f), Vector3f(0, 0, 0));
    AnimationCurveQuaternion noneQuaternion;
    EXPECT_EQ(noneQuaternion.Sample(1.0f), Quaternionf(0, 0, 0, 0));
}

TEST(AnimationCurve, NonFiniteEndTimeSamplesZero)
{
    AnimationCurve curve;
    curve.m_Curve.push_back(Keyframe(0, 1));
    curve.m_Curve.push_back(Keyframe(INFINITY, 2));
    EXPECT_EQ(curve.Sample(0.5f), 0.0f);
}

TEST(AnimationCurve, CachedSamplesMatchUncachedAcrossSegments)
{
    AnimationCurve curve =
        MakeCurve({Keyframe(0, 0, 0, 3), Keyframe(0.5f, 2, -1, 1), Keyframe(2, -1, 0.5f, 0.5f), Keyframe(3, 4, 2, 0)});
    AnimationCurve::Cache cache;
    // Forwards and backwards, so the search runs from the hint both ways and falls back to bisection.
    std::vector<float> times;
    for (float t = 0.0f; t < 3.0f; t += 0.07f)
        times.push_back(t);
    for (float t = 2.95f; t > 0.0f; t -= 0.45f)
        times.push_back(t);
    times.push_back(0.1f);
    times.push_back(2.9f);
    for (float t : times)
    {
        float expected = curve.SampleWithoutCache(t);
        EXPECT_NEAR(curve.Sample(t, &cache), expected, 1e-4f) << t;
        EXPECT_NEAR(curve.SampleClamped(t), expected, 1e-4f) << t;
    }
    // The caller's cache was used; the curve's own was not touched.
    EXPECT_EQ(curve.evaluationCache.startTime, INFINITY);
}

TEST(AnimationCurve, CacheHintOutsideTheKeysIsIgnored)
{
    AnimationCurve curve = MakeFourKeys();
    for (int32_t hint : {-7, -1, 4, 1000000})
    {
        AnimationCurve::Cache cache;
        cache.segmentIndex = hint;
        int lhs = -2, rhs = -2;
        curve.FindIndexForSampling(cache, 2.5f, lhs, rhs);
        EXPECT_EQ(lhs, 2) << hint;
        EXPECT_EQ(rhs, 3) << hint;
        EXPECT_EQ(curve.FindIndexWithHint(hint, 2.5f), 2) << hint;
        EXPECT_NEAR(curve.Sample(2.5f, &cache), curve.SampleWithoutCache(2.5f), 1e-5f);
    }
}

TEST(AnimationCurve, SteppedTangents)
{
    AnimationCurve up = MakeCurve({Keyframe(0, 1, 0, INFINITY), Keyframe(1, 5), Keyframe(2, 6)});
    EXPECT_EQ(up.Sample(0.5f), 1.0f);
    EXPECT_EQ(up.Sample(0.999f), 1.0f);
    EXPECT_EQ(up.SampleWithoutCache(0.5f), 1.0f);
    EXPECT_EQ(up.Sample(1.0f), 5.0f);
    // A stepped in-slope on the right key steps too.
    AnimationCurve right = MakeCurve({Keyframe(0, 1), Keyframe(1, 5, INFINITY, 0)});
    EXPECT_EQ(right.Sample(0.5f), 1.0f);

    AnimationCurve down = MakeCurve({Keyframe(0, 1, 0, -INFINITY), Keyframe(1, 5)});
    EXPECT_NE(down.Sample(0.5f), 1.0f);

    AnimationCurveVector3 vector;
    vector.InsertKey(KeyframeVector3(0, Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, INFINITY, 0)));
    vector.InsertKey(KeyframeVector3(1, Vector3f(2, 2, 2)));
    for (Vector3f v : {vector.Sample(0.5f), vector.SampleWithoutCache(0.5f)})
    {
        EXPECT_NEAR(v.x, 1.0f, 1e-6f);
        EXPECT_EQ(v.y, 0.0f);
        EXPECT_NEAR(v.z, 1.0f, 1e-6f);
    }

    AnimationCurveQuaternion rotation;
    const Quaternionf zero(0, 0, 0, 0);
    rotation.InsertKey(KeyframeQuaternion(0, Quaternionf(0, 0, 0, 1), zero, Quaternionf(0, 0, INFINITY, 0)));
    rotation.InsertKey(KeyframeQuaternion(1, Quaternionf(1, 0, 0, 0)));
    EXPECT_EQ(rotation.Sample(0.5f), Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(rotation.SampleWithoutCache(0.5f), Quaternionf(0, 0, 0, 1));
}

TEST(AnimationCurve, ShortSegmentsUseTheIntervalFloorOnlyWhenCached)
{
    AnimationCurve curve = MakeCurve({Keyframe(0, 0), Keyframe(0.00001f, 1)});
    const float t = 0.000005f;
    EXPECT_NEAR(curve.SampleWithoutCache(t), 0.5f, 1e-4f);
    // Over a 1e-4 interval the same time lies near the segment's start.
    float d = t;
    float dx = 1e-4f;
    float cubic = -2.0f / (dx * dx) / dx;
    float quadratic = 3.0f / (dx * dx);
    EXPECT_NEAR(curve.Sample(t), (cubic * d + quadratic) * d * d, 1e-5f);
    EXPECT_LT(curve.Sample(t), 0.01f);
}

TEST(AnimationCurve, InsertAndEraseKeys)
{
    AnimationCurve curve = MakeFourKeys();
    curve.Sample(1.5f);
    EXPECT_EQ(curve.InsertKey(Keyframe(2, 100)), -1);
    EXPECT_EQ(curve.GetKeyCount(), 4);
    EXPECT_EQ(curve.GetKey(2).value, 4.0f);
    EXPECT_EQ(curve.evaluationCache.startTime, INFINITY);
    EXPECT_EQ(curve.InsertKey(Keyframe(NAN, 1)), -1);

    EXPECT_EQ(curve.InsertKey(Keyframe(1.5f, 2)), 2);
    EXPECT_EQ(curve.InsertKey(Keyframe(-1, 2)), 0);
    EXPECT_EQ(curve.InsertKey(Keyframe(9, 2)), 6);
    const float expected[] = {-1, 0, 1, 1.5f, 2, 3, 9};
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        EXPECT_EQ(curve.GetKey(i).time, expected[i]);

    curve.EraseKeys(1, 4);
    const float remaining[] = {-1, 2, 3, 9};
    ASSERT_EQ(curve.GetKeyCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(curve.GetKey(i).time, remaining[i]);
}

TEST(AnimationCurve, FindIndexTieBreaks)
{
    AnimationCurve curve = MakeFourKeys();
    EXPECT_EQ(curve.FindIndex(2.0f), 1);
    AnimationCurve::Cache cache;
    cache.segmentIndex = -1;
    int lhs, rhs;
    curve.FindIndexForSampling(cache, 2.0f, lhs, rhs);
    EXPECT_EQ(lhs, 2);
    EXPECT_EQ(rhs, 3);
    curve.FindIndexForSampling(cache, 3.0f, lhs, rhs);
    EXPECT_EQ(lhs, 3);
    EXPECT_EQ(rhs, 3);

    EXPECT_EQ(curve.FindIndex(0.0f), -1);
    EXPECT_EQ(curve.FindIndex(3.0f), -1);
    EXPECT_EQ(curve.FindIndex(-1.0f), -1);
    EXPECT_EQ(curve.FindIndex(NAN), 0);
    EXPECT_EQ(curve.FindIndex(2.5f), 2);
    EXPECT_EQ(AnimationCurve().FindIndex(0.0f), -1);

    // Between keys the hint search agrees with the plain search from every hint.
    for (int hint = -1; hint < 4; ++hint)
    {
        for (float t : {0.01f, 0.5f, 1.5f, 2.5f, 2.99f})
            EXPECT_EQ(curve.FindIndexWithHint(hint, t), curve.FindIndex(t)) << hint << " " << t;
    }
}

TEST(AnimationCurve, ScriptWrapModes)
{
    struct Case
    {
        int32_t script, stored, readBack;
    };
    const Case cases[] = {{2, kWrapRepeat, 2}, {4, kWrapPingPong, 4}, {0, kWrapDefault, 0},
                          {1, kWrapClamp, 8},  {8, kWrapClamp, 8},    {-3, kWrapClamp, 8}};
    for (const Case& c : cases)
    {
        AnimationCurve curve = MakeLine();
        curve.Sample(0.5f);
        curve.SetPreInfinity(c.script);
        EXPECT_EQ(curve.evaluationCache.startTime, INFINITY);
        curve.SetPostInfinity(c.script);
        EXPECT_EQ(curve.m_PreInfinity, c.stored);
        EXPECT_EQ(curve.m_PostInfinity, c.stored);
        EXPECT_EQ(curve.GetPreInfinity(), c.readBack);
        EXPECT_EQ(curve.GetPostInfinity(), c.readBack);
    }
    EXPECT_EQ(WrapModeToScript(7), 8);
}

TEST(AnimationCurve, DropNonFiniteKeys)
{
    AnimationCurveVector3 curve;
    curve.m_Curve.push_back(KeyframeVector3(0, Vector3f(1, 1, 1)));
    curve.m_Curve.push_back(KeyframeVector3(1, Vector3f(1, NAN, 1)));
    curve.m_Curve.push_back(KeyframeVector3(INFINITY, Vector3f(1, 1, 1)));
    curve.m_Curve.push_back(KeyframeVector3(3, Vector3f(2, 2, 2), Vector3f(INFINITY, 0, 0), Vector3f(INFINITY, 0, 0)));
    curve.m_Curve.push_back(KeyframeVector3(4, Vector3f(0, 0, -INFINITY)));
    curve.DropNonFiniteKeys();
    ASSERT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetKey(0).time, 0.0f);
    // Stepped slopes are not values: the key stays.
    EXPECT_EQ(curve.GetKey(1).time, 3.0f);
}

TEST(AnimationCurve, ShiftAndScale)
{
    AnimationCurve curve = MakeCurve({Keyframe(1, 2, 4, 6), Keyframe(3, 4, 8, 10)});
    curve.ShiftTimes(1.0f);
    curve.ScaleTimes(2.0f);
    curve.ShiftValues(-1.0f);
    curve.ScaleValues(3.0f);
    const Keyframe& key = curve.GetKey(0);
    EXPECT_EQ(key.time, 4.0f);
    EXPECT_EQ(key.value, 3.0f);
    EXPECT_EQ(key.inSlope, 6.0f);
    EXPECT_EQ(key.outSlope, 9.0f);
    EXPECT_EQ(curve.GetKey(1).time, 8.0f);
    EXPECT_EQ(curve.GetKey(1).value, 9.0f);
}

TEST(AnimationCurve, VectorAndQuaternionCurvesInterpolatePerComponent)
{
    AnimationCurveVector3 vector;
    vector.InsertKey(KeyframeVector3(0, Vector3f(0, 10, -2), Vector3f(2, 0, 0), Vector3f(2, 0, 0)));
    vector.InsertKey(KeyframeVector3(2, Vector3f(4, 10, 2), Vector3f(2, 0, 0), Vector3f(2, 0, 0)));
    Vector3f v = vector.Sample(1.0f);
    EXPECT_NEAR(v.x, 2.0f, 1e-5f);
    EXPECT_NEAR(v.y, 10.0f, 1e-5f);
    EXPECT_NEAR(v.z, 0.0f, 1e-5f);

    AnimationCurveQuaternion rotation;
    rotation.InsertKey(KeyframeQuaternion(0, Quaternionf(0, 0, 0, 1)));
    rotation.InsertKey(KeyframeQuaternion(1, Quaternionf(0, 1, 0, 0)));
    // Not normalised: the components blend on their own.
    Quaternionf q = rotation.Sample(0.5f);
    EXPECT_NEAR(q.y, 0.5f, 1e-6f);
    EXPECT_NEAR(q.w, 0.5f, 1e-6f);
}

TEST(AnimationCurve, CachedPolynomialIsTheHornerFormOfEachComponent)
{
    const float d = 0.37f;
    auto horner = [d](float c0, float c1, float c2, float c3) { return ((c0 * d + c1) * d + c2) * d + c3; };

    CurveSegmentCache<Vector3f> vector;
    vector.startTime = 1.0f;
    const float v[4][3] = {{1.5f, -2.25f, 3.1f}, {0.7f, 11.0f, -0.3f}, {-4.2f, 0.01f, 9.9f}, {2.0f, -6.5f, 0.125f}};
    for (int i = 0; i < 4; ++i)
        vector.coefficients[i] = Vector3f(v[i][0], v[i][1], v[i][2]);
    Vector3f result = vector.Evaluate(1.0f + d);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(result[c], horner(v[0][c], v[1][c], v[2][c], v[3][c])) << c;

    CurveSegmentCache<Quaternionf> rotation;
    rotation.startTime = 1.0f;
    for (int i = 0; i < 4; ++i)
        rotation.coefficients[i] = Quaternionf(v[i][0], v[i][1], v[i][2], float(i) - 1.3f);
    Quaternionf q = rotation.Evaluate(1.0f + d);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(q[c], horner(v[0][c], v[1][c], v[2][c], v[3][c])) << c;
    EXPECT_EQ(q.w, horner(-1.3f, 1.0f - 1.3f, 2.0f - 1.3f, 3.0f - 1.3f));
}
