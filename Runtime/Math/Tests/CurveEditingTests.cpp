#include "Runtime/Math/Curves/CurveEditing.h"

#include "Runtime/Math/Tests/CurveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
void ExpectSlope(const Keyframe& key, float slope)
{
    EXPECT_FLOAT_EQ(key.inSlope, slope);
    EXPECT_FLOAT_EQ(key.outSlope, slope);
}
} // namespace

TEST(CurveEditing, SmoothTangentsWeighsTheNeighboursByBias)
{
    struct Case
    {
        float bias, slope;
    };
    for (Case c : {Case{0.0f, 0.0f}, Case{1.0f, 1.0f}, Case{-1.0f, -1.0f}, Case{0.5f, 0.5f}})
    {
        AnimationCurve curve = MakeCurve({Keyframe(0, 0), Keyframe(1, 1), Keyframe(2, 0)});
        curve.Sample(0.5f);
        SmoothTangents(curve, 1, c.bias);
        ExpectSlope(curve.GetKey(1), c.slope);
        EXPECT_EQ(curve.evaluationCache.startTime, INFINITY);
    }
}

TEST(CurveEditing, SmoothTangentsEndKeysAndCoincidentTimes)
{
    AnimationCurve curve = MakeCurve({Keyframe(0, 0), Keyframe(1, 2), Keyframe(3, 0)});
    SmoothAllTangents(curve);
    ExpectSlope(curve.GetKey(0), 2.0f);
    ExpectSlope(curve.GetKey(1), 0.5f);
    ExpectSlope(curve.GetKey(2), -1.0f);

    // Keys sharing a time: the end key takes the unguarded quotient, an interior key uses 0 for that side.
    AnimationCurve shared;
    shared.m_Curve.push_back(Keyframe(0, 0));
    shared.m_Curve.push_back(Keyframe(0, 1));
    shared.m_Curve.push_back(Keyframe(1, 3));
    SmoothTangents(shared, 0, 0.0f);
    EXPECT_TRUE(std::isinf(shared.GetKey(0).outSlope));
    SmoothTangents(shared, 1, 0.0f);
    ExpectSlope(shared.GetKey(1), 1.0f);

    // Out-of-range indices and single keys do nothing.
    AnimationCurve one = MakeCurve({Keyframe(0, 5, 3, 3)});
    SmoothTangents(one, 0, 0.0f);
    SmoothTangents(curve, 7, 0.0f);
    SmoothTangents(curve, -1, 0.0f);
    ExpectSlope(one.GetKey(0), 3.0f);
}

TEST(CurveEditing, SmoothAllTangentsOfAVectorCurvePerComponent)
{
    AnimationCurveVector3 curve;
    curve.InsertKey(KeyframeVector3(0, Vector3f(0, 0, 0)));
    curve.InsertKey(KeyframeVector3(1, Vector3f(1, 2, -1)));
    curve.InsertKey(KeyframeVector3(2, Vector3f(0, 6, -2)));
    SmoothAllTangents(curve);
    EXPECT_EQ(curve.GetKey(0).outSlope, Vector3f(1, 2, -1));
    EXPECT_EQ(curve.GetKey(1).inSlope, Vector3f(0, 3, -1));
    EXPECT_EQ(curve.GetKey(2).outSlope, Vector3f(-1, 4, -1));
}

TEST(CurveEditing, SmoothTangentsClampedAvoidsOvershoot)
{
    struct Case
    {
        Keyframe a, b, c;
        int index;
        float bias, slope;
    };
    const Case cases[] = {
        {Keyframe(0, 0), Keyframe(1, 1), Keyframe(2, 0), 1, 0.0f, 0.0f},     // extremum
        {Keyframe(0, 0), Keyframe(1, 1), Keyframe(2, 2), 1, 0.0f, 1.0f},     // straight line
        {Keyframe(0, 0), Keyframe(1, 1), Keyframe(2, 1), 1, 0.0f, 0.0f},     // flat side
        {Keyframe(0, 0), Keyframe(1, 1), Keyframe(2, 2), 0, 0.0f, 0.0f},     // end key
        {Keyframe(0, 0), Keyframe(1, 1), Keyframe(2, 10), 1, 0.0f, 1.0f},    // scaled down by the small rise
        {Keyframe(0, 0), Keyframe(1, -9), Keyframe(2, -10), 1, 0.0f, -1.0f}, // scaled down by the small fall
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve = MakeCurve({c.a, c.b, c.c});
        SmoothTangentsClamped(curve, c.index, c.bias);
        ExpectSlope(curve.GetKey(c.index), c.slope);
    }
}

TEST(CurveEditing, LoopedTangentsAndLoopKeys)
{
    AnimationCurve curve = MakeCurve({Keyframe(0, 0), Keyframe(1, 1)});
    AddLoopKey(curve, 2.0f);
    ASSERT_EQ(curve.GetKeyCount(), 3);
    EXPECT_EQ(curve.GetKey(2).value, curve.GetKey(0).value);
    // Key 1 is the wrapped neighbour of both ends: (0 - 1) / (0 - 1) and (1 - 0) / (1 - 0) for key 0,
    // (0 - 1) / (2 - 1) and (1 - 0) / (1 - 2) for key 2.
    ExpectSlope(curve.GetKey(0), 1.0f);
    ExpectSlope(curve.GetKey(2), -1.0f);
    // A time that is taken adds nothing.
    AddLoopKey(curve, 1.0f);
    EXPECT_EQ(curve.GetKeyCount(), 3);

    AnimationCurveQuaternion rotation;
    AddLoopKey(rotation, 1.0f);
    EXPECT_EQ(rotation.GetKeyCount(), 0);
}

TEST(CurveEditing, MakeLinearSetsOnlyTheInnerSlopes)
{
    AnimationCurve curve = MakeCurve({Keyframe(0, 0, 7, 7), Keyframe(2, 4, 9, 9)});
    curve.Sample(1.0f);
    MakeLinear(curve);
    EXPECT_EQ(curve.GetKey(0).inSlope, 7.0f);
    EXPECT_EQ(curve.GetKey(0).outSlope, 2.0f);
    EXPECT_EQ(curve.GetKey(1).inSlope, 2.0f);
    EXPECT_EQ(curve.GetKey(1).outSlope, 9.0f);
    // The caches are the caller's business here.
    EXPECT_NE(curve.evaluationCache.startTime, INFINITY);
}

TEST(CurveEditing, AddKeySmooth)
{
    AnimationCurve curve = MakeCurve({Keyframe(0, 0), Keyframe(2, 0)});
    EXPECT_EQ(AddKeySmooth(curve, 1.0f, 2.0f), 1);
    ExpectSlope(curve.GetKey(0), 2.0f);
    ExpectSlope(curve.GetKey(1), 0.0f);
    ExpectSlope(curve.GetKey(2), -2.0f);
    EXPECT_EQ(AddKeySmooth(curve, 1.0f, 5.0f), -1);
    EXPECT_EQ(curve.GetKeyCount(), 3);
    EXPECT_EQ(curve.GetKey(1).value, 2.0f);
}

TEST(CurveEditing, MoveKey)
{
    struct Case
    {
        int index;
        float newTime;
        int result;
        float times[3];
    };
    const Case cases[] = {
        {1, 2.000001f, 1, {0, 1, 2}}, // within 1e-5 of the last key: keeps its time
        {1, 1.999995f, 1, {0, 1, 2}}, // within 1e-5 of a neighbour: keeps its time
        {1, 1.5f, 1, {0, 1.5f, 2}},   {0, 5.0f, 2, {1, 2, 5}},
        {1, 0.0f, -1, {0, 1, 2}}, // taken by the first key: the original comes back
        {2, 1.0f, 2, {0, 1, 2}},  // onto the last remaining key: keeps its time
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve = MakeCurve({Keyframe(0, 0), Keyframe(1, 10), Keyframe(2, 20)});
        Keyframe key = curve.GetKey(c.index);
        key.time = c.newTime;
        EXPECT_EQ(MoveKey(curve, c.index, key), c.result) << c.newTime;
        ASSERT_EQ(curve.GetKeyCount(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(curve.GetKey(i).time, c.times[i]) << c.newTime;
    }
    AnimationCurve curve = MakeCurve({Keyframe(0, 0), Keyframe(1, 10), Keyframe(2, 20)});
    EXPECT_EQ(MoveKey(curve, 1, Keyframe(0, 30)), -1);
    EXPECT_EQ(curve.GetKey(1).value, 10.0f);
    EXPECT_EQ(MoveKey(curve, 3, Keyframe(5, 30)), -1);
    EXPECT_EQ(curve.GetKeyCount(), 3);
}

TEST(CurveEditing, QuaternionContinuity)
{
    const Quaternionf q = Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    const Quaternionf slope(1, 2, 3, 4);
    AnimationCurveQuaternion curve;
    curve.InsertKey(KeyframeQuaternion(0, q, slope, slope));
    curve.InsertKey(KeyframeQuaternion(1, -q, slope, slope));
    // The pass starts from the last key, so key 0 flips towards it and key 1 then agrees.
    AnimationCurveQuaternion withSlopes = curve;
    EnsureContinuityWithSlopes(withSlopes);
    EXPECT_EQ(withSlopes.GetKey(0).value, -q);
    EXPECT_EQ(withSlopes.GetKey(1).value, -q);
    EXPECT_EQ(withSlopes.GetKey(0).inSlope, -slope);
    EXPECT_EQ(withSlopes.GetKey(1).outSlope, slope);

    // Three keys q, -q, -q: the second ends as q with negated slopes.
    AnimationCurveQuaternion three;
    three.InsertKey(KeyframeQuaternion(0, q, slope, slope));
    three.InsertKey(KeyframeQuaternion(1, -q, slope, slope));
    three.InsertKey(KeyframeQuaternion(2, q, slope, slope));
    EnsureContinuityWithSlopes(three);
    EXPECT_EQ(three.GetKey(1).value, q);
    EXPECT_EQ(three.GetKey(1).inSlope, -slope);
    EXPECT_EQ(three.GetKey(1).outSlope, -slope);
    EXPECT_EQ(three.GetKey(2).inSlope, slope);

    AnimationCurveQuaternion smooth = curve;
    EnsureContinuityAndSmooth(smooth);
    EXPECT_EQ(smooth.GetKey(0).value, -q);
    EXPECT_EQ(smooth.GetKey(1).value, -q);
    EXPECT_EQ(smooth.GetKey(0).outSlope, Quaternionf(0, 0, 0, 0));

    AnimationCurveQuaternion last = curve;
    EnsureLastKeyContinuity(last);
    EXPECT_EQ(last.GetKey(1).value, q);
    EXPECT_EQ(last.GetKey(0).value, q);
}

TEST(CurveEditing, QuaternionContinuityOverFourFloatCurves)
{
    const Quaternionf q = Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    AnimationCurve curves[4];
    for (int c = 0; c < 4; ++c)
    {
        curves[c].InsertKey(Keyframe(0, q[c]));
        curves[c].InsertKey(Keyframe(1, q[c]));
        curves[c].InsertKey(Keyframe(2, -q[c]));
    }
    EnsureQuaternionContinuity(&curves[0], &curves[1], &curves[2], &curves[3]);
    for (int c = 0; c < 4; ++c)
    {
        // Key 0 flips towards the last key, key 1 follows key 0, key 2 agrees already.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(curves[c].GetKey(i).value, -q[c]);
        ExpectSlope(curves[c].GetKey(1), 0.0f);
    }

    curves[3].InsertKey(Keyframe(3, 0));
    EnsureQuaternionContinuity(&curves[0], &curves[1], &curves[2], &curves[3]);
    EXPECT_EQ(curves[0].GetKey(0).value, -q[0]);
    EnsureQuaternionContinuity(&curves[0], nullptr, &curves[2], &curves[3]);
}
