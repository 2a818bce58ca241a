#include "Runtime/Math/Curves/CurveConversion.h"

#include "Runtime/Math/Rotation/EulerAngles.h"

#include "Runtime/Math/Tests/CurveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
void ExpectTimes(const AnimationCurve& curve, std::vector<float> expected)
{
    ASSERT_EQ(curve.GetKeyCount(), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(curve.GetKey(int(i)).time, expected[i], 1e-6f) << i;
}
} // namespace

TEST(CurveConversion, SplitKey)
{
    const Keyframe left(0, 0, 2, 2), right(2, 4, 2, 2);
    Keyframe mid = SplitKey(left, right, 1.0f);
    EXPECT_FLOAT_EQ(mid.time, 1.0f);
    EXPECT_FLOAT_EQ(mid.value, 2.0f);
    EXPECT_FLOAT_EQ(mid.inSlope, 2.0f);
    EXPECT_FLOAT_EQ(mid.outSlope, 2.0f);

    // Outside the segment: the nearer end value, flat.
    Keyframe before = SplitKey(left, right, -1.0f);
    EXPECT_EQ(before.value, 0.0f);
    EXPECT_EQ(before.outSlope, 0.0f);
    EXPECT_EQ(SplitKey(left, right, 3.0f).value, 4.0f);

    Keyframe stepped = SplitKey(Keyframe(0, 1, 0, INFINITY), Keyframe(1, 5), 0.5f);
    EXPECT_EQ(stepped.value, 1.0f);
    EXPECT_EQ(stepped.inSlope, INFINITY);

    // Equal values and a flat left key: a copy of the left key, whatever the right slopes.
    Keyframe flat = SplitKey(Keyframe(0, 3, 0, 0), Keyframe(1, 3, 7, 7), 0.25f);
    EXPECT_EQ(flat.time, 0.25f);
    EXPECT_EQ(flat.value, 3.0f);
    EXPECT_EQ(flat.outSlope, 0.0f);

    // A segment without length gives the left key at the time, never a division by zero.
    for (float rightTime : {0.0f, -1.0f})
    {
        Keyframe degenerate = SplitKey(Keyframe(0, 1, 3, 4), Keyframe(rightTime, 5, 1, 1), 0.0f);
        EXPECT_EQ(degenerate.value, 1.0f);
        EXPECT_EQ(degenerate.inSlope, 3.0f);
        EXPECT_EQ(degenerate.outSlope, 4.0f);
    }
    // A very short segment takes the fixed slope.
    EXPECT_EQ(SplitKey(Keyframe(0, 0, 1, 1), Keyframe(1e-7f, 1, 1, 1), 0.5e-7f).outSlope, 5729578.0f);

    // A vector key steps only its stepped component.
    KeyframeVector3 vector =
        SplitKey(KeyframeVector3(0, Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, INFINITY, 0)),
                 KeyframeVector3(1, Vector3f(2, 2, 2)), 0.5f);
    EXPECT_NEAR(vector.value.x, 1.0f, 1e-6f);
    EXPECT_EQ(vector.value.y, 0.0f);
    EXPECT_EQ(vector.outSlope.y, INFINITY);
    EXPECT_NE(vector.outSlope.x, INFINITY);
}

TEST(CurveConversion, SplitKeyKeepsTheCurveShape)
{
    AnimationCurve curve = MakeCurve({Keyframe(0, 0, 1, 3), Keyframe(2, 1, -2, 0.5f)});
    AnimationCurve split = curve;
    split.InsertKey(SplitKey(curve.GetKey(0), curve.GetKey(1), 0.7f));
    for (float t = 0.0f; t <= 2.0f; t += 0.1f)
        EXPECT_NEAR(split.SampleWithoutCache(t), curve.SampleWithoutCache(t), 1e-4f) << t;
}

TEST(CurveConversion, NearestKeyIndex)
{
    AnimationCurve curve = MakeCurve({Keyframe(0, 0), Keyframe(1, 0), Keyframe(3, 0)});
    struct Case
    {
        float t;
        int index;
    };
    for (Case c : {Case{-5, 0}, Case{0.5f, 0}, Case{0.6f, 1}, Case{2.0f, 1}, Case{2.1f, 2}, Case{9, 2}})
        EXPECT_EQ(NearestKeyIndex(curve, c.t), c.index) << c.t;
}

TEST(CurveConversion, CropCurve)
{
    AnimationCurve four = MakeCurve({Keyframe(0, 0), Keyframe(1, 1), Keyframe(2, 4), Keyframe(3, 9)});
    struct Case
    {
        float start, end;
        std::vector<float> times;
    };
    const Case cases[] = {
        {0.5f, 2.5f, {0, 0.5f, 1.5f, 2}},
        {1.0005f, 2.0f, {-0.0005f, 0.9995f}},
        {-10.0f, 10.0f, {10, 11, 12, 13}},
    };
    for (const Case& c : cases)
    {
        AnimationCurve cropped;
        cropped.m_PreInfinity = kWrapPingPong;
        EXPECT_TRUE(CropCurve(four, cropped, c.start, c.end));
        ExpectTimes(cropped, c.times);
        EXPECT_EQ(cropped.m_PreInfinity, kWrapPingPong);
        EXPECT_EQ(cropped.evaluationCache.startTime, INFINITY);
    }

    // The split keys keep the shape of the source.
    AnimationCurve cropped;
    ASSERT_TRUE(CropCurve(four, cropped, 0.5f, 2.5f));
    for (float t = 0.5f; t <= 2.5f; t += 0.25f)
        EXPECT_NEAR(cropped.SampleWithoutCache(t - 0.5f), four.SampleWithoutCache(t), 1e-4f) << t;

    AnimationCurve three = MakeCurve({Keyframe(0, 0), Keyframe(1, 1), Keyframe(2, 4)});
    AnimationCurve shifted;
    EXPECT_TRUE(CropCurve(three, shifted, -1.0f, 1.0f));
    ExpectTimes(shifted, {1, 2});

    // Refused: the destination stays as it was.
    AnimationCurve untouched = MakeCurve({Keyframe(5, 5)});
    EXPECT_FALSE(CropCurve(four, untouched, 1.0f, 1.0005f));
    EXPECT_FALSE(CropCurve(four, untouched, 5.0f, 6.0f));
    EXPECT_FALSE(CropCurve(four, untouched, NAN, 2.0f));
    EXPECT_FALSE(CropCurve(AnimationCurve(), untouched, 0.0f, 1.0f));
    AnimationCurve infinite;
    infinite.m_Curve.push_back(Keyframe(0, 0));
    infinite.m_Curve.push_back(Keyframe(INFINITY, 0));
    EXPECT_FALSE(CropCurve(infinite, untouched, 0.0f, 1.0f));
    ExpectTimes(untouched, {5});

    // A curve may be cropped into itself.
    AnimationCurve self = four;
    EXPECT_TRUE(CropCurve(self, self, 0.5f, 2.5f));
    ExpectTimes(self, {0, 0.5f, 1.5f, 2});
}

TEST(CurveConversion, SplitIntoComponents)
{
    AnimationCurveQuaternion rotation;
    rotation.InsertKey(
        KeyframeQuaternion(0, Quaternionf(1, 2, 3, 4), Quaternionf(5, 6, 7, 8), Quaternionf(9, 10, 11, 12)));
    rotation.InsertKey(KeyframeQuaternion(1, Quaternionf(0, 0, 0, 1)));
    rotation.m_PreInfinity = 7;
    rotation.m_PostInfinity = kWrapPingPong;
    rotation.m_RotationOrder = 1;
    AnimationCurve x, y, z, w;
    w.InsertKey(Keyframe(9, 9));
    SplitIntoComponents(rotation, x, y, z, w);
    AnimationCurve* curves[4] = {&x, &y, &z, &w};
    for (int c = 0; c < 4; ++c)
    {
        ASSERT_EQ(curves[c]->GetKeyCount(), 2);
        const Keyframe& key = curves[c]->GetKey(0);
        EXPECT_EQ(key.value, float(1 + c));
        EXPECT_EQ(key.inSlope, float(5 + c));
        EXPECT_EQ(key.outSlope, float(9 + c));
        EXPECT_EQ(curves[c]->m_PreInfinity, kWrapClamp);
        EXPECT_EQ(curves[c]->m_PostInfinity, kWrapPingPong);
        EXPECT_EQ(curves[c]->m_RotationOrder, 1);
    }
}

TEST(CurveConversion, SetComponentCurveIntoAnEmptyCurve)
{
    AnimationCurve component = MakeCurve({Keyframe(0, 1, 2, 3), Keyframe(1, 4, 5, 6)});
    component.m_RotationOrder = 2;
    AnimationCurveVector3 vector;
    SetComponentCurve(component, 1, vector, Vector3f(5, 6, 7));
    ASSERT_EQ(vector.GetKeyCount(), 2);
    const KeyframeVector3& key = vector.GetKey(1);
    EXPECT_EQ(key.value, Vector3f(5, 4, 7));
    EXPECT_EQ(key.inSlope, Vector3f(0, 5, 0));
    EXPECT_EQ(key.outSlope, Vector3f(0, 6, 0));
    EXPECT_EQ(vector.m_RotationOrder, 2);
}

TEST(CurveConversion, SetComponentCurveIntoAKeyedCurveKeepsItsShape)
{
    AnimationCurveVector3 vector;
    vector.InsertKey(KeyframeVector3(0, Vector3f(0, 0, 0), Vector3f(1, 1, 1), Vector3f(1, 1, 1)));
    vector.InsertKey(KeyframeVector3(2, Vector3f(2, 2, 2), Vector3f(1, 1, 1), Vector3f(1, 1, 1)));
    AnimationCurveVector3 original = vector;
    // Keys at 0.000001 (next to key 0), 1 and 3 (beyond the range).
    AnimationCurve component = MakeCurve({Keyframe(0.000001f, 5), Keyframe(1, 7), Keyframe(3, 9)});
    component.m_PreInfinity = kWrapRepeat;
    SetComponentCurve(component, 0, vector, Vector3f(0, 0, 0));

    ASSERT_EQ(vector.GetKeyCount(), 4);
    const float times[] = {0, 1, 2, 3};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(vector.GetKey(i).time, times[i]);
    EXPECT_EQ(vector.m_PreInfinity, kWrapRepeat);
    // y and z keep the old shape, including the key beyond the old range (the held end value).
    for (float t : {0.0f, 0.5f, 1.0f, 1.5f, 2.0f})
    {
        Vector3f now = vector.SampleWithoutCache(t);
        Vector3f before = original.SampleWithoutCache(t);
        EXPECT_NEAR(now.y, before.y, 1e-4f) << t;
        EXPECT_NEAR(now.z, before.z, 1e-4f) << t;
    }
    EXPECT_EQ(vector.GetKey(3).value.y, 2.0f);
    // x follows the float curve at every key.
    EXPECT_EQ(vector.GetKey(0).value.x, 5.0f);
    EXPECT_EQ(vector.GetKey(1).value.x, 7.0f);
    EXPECT_NEAR(vector.GetKey(2).value.x, component.SampleWithoutCache(2.0f), 1e-4f);
    EXPECT_EQ(vector.GetKey(3).value.x, 9.0f);

    // Out-of-range component indices change nothing.
    SetComponentCurve(component, 3, vector, Vector3f(0, 0, 0));
    SetComponentCurve(component, -1, vector, Vector3f(0, 0, 0));
    EXPECT_EQ(vector.GetKeyCount(), 4);
}

TEST(CurveConversion, QuaternionCurveToEulerCurves)
{
    const int order = kOrderZXY;
    AnimationCurveQuaternion rotation;
    rotation.m_RotationOrder = order;
    rotation.m_PostInfinity = kWrapRepeat;
    const float degrees[3][3] = {{10, 20, 30}, {40, -30, 170}, {-60, 10, -170}};
    for (int i = 0; i < 3; ++i)
    {
        Vector3f radians = Vector3f(degrees[i][0], degrees[i][1], degrees[i][2]) * 0.017453294f;
        rotation.InsertKey(KeyframeQuaternion(float(i), QuaternionFromEuler(radians, order)));
    }
    AnimationCurve x, y, z;
    QuaternionCurveToEulerCurves(rotation, x, y, z);
    AnimationCurve* curves[3] = {&x, &y, &z};
    for (int k = 0; k < 3; ++k)
    {
        ASSERT_EQ(curves[k]->GetKeyCount(), 3);
        EXPECT_EQ(curves[k]->m_PostInfinity, kWrapRepeat);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(curves[k]->GetKey(i).time, float(i));
            EXPECT_NEAR(curves[k]->GetKey(i).value, degrees[i][k], 1e-3f) << i << " " << k;
            // Zero quaternion slopes: the control points are the keys, so every slope is 0.
            EXPECT_NEAR(curves[k]->GetKey(i).outSlope, 0.0f, 1e-3f);
        }
    }

    // A control point across +-180 degrees gives a small slope, not one near 358 * 3.
    AnimationCurveQuaternion crossing;
    Quaternionf at179 = QuaternionFromEuler(Vector3f(0, 0, 179) * 0.017453294f, order);
    Quaternionf at181 = QuaternionFromEuler(Vector3f(0, 0, 181) * 0.017453294f, order);
    // The out-slope's control point a third of the way along the segment lands at 181 degrees.
    crossing.InsertKey(KeyframeQuaternion(0, at179, Quaternionf(0, 0, 0, 0), (at181 - at179) * 3.0f));
    crossing.InsertKey(KeyframeQuaternion(1, at181));
    QuaternionCurveToEulerCurves(crossing, x, y, z);
    EXPECT_NEAR(z.GetKey(0).outSlope, 6.0f, 0.1f);

    // One key: its angles with flat tangents. No keys: empty curves.
    AnimationCurveQuaternion single;
    single.InsertKey(KeyframeQuaternion(4, QuaternionFromEuler(Vector3f(0, 0, 30) * 0.017453294f, order),
                                        Quaternionf(1, 1, 1, 1), Quaternionf(1, 1, 1, 1)));
    QuaternionCurveToEulerCurves(single, x, y, z);
    ASSERT_EQ(z.GetKeyCount(), 1);
    EXPECT_EQ(z.GetKey(0).time, 4.0f);
    EXPECT_NEAR(z.GetKey(0).value, 30.0f, 1e-3f);
    EXPECT_EQ(z.GetKey(0).inSlope, 0.0f);
    EXPECT_EQ(z.GetKey(0).outSlope, 0.0f);
    QuaternionCurveToEulerCurves(AnimationCurveQuaternion(), x, y, z);
    EXPECT_EQ(x.GetKeyCount(), 0);
}

TEST(CurveConversion, EulerCurvesToQuaternionCurve)
{
    AnimationCurve x = MakeCurve({Keyframe(0, 0), Keyframe(1, 90)});
    AnimationCurve y = MakeCurve({Keyframe(0.5f, 30)});
    AnimationCurve z;
    x.m_PostInfinity = kWrapPingPong;
    AnimationCurveQuaternion rotation;
    EulerCurvesToQuaternionCurve(x, y, z, rotation);
    ASSERT_EQ(rotation.GetKeyCount(), 3);
    const float times[] = {0, 0.5f, 1};
    for (int i = 0; i < 3; ++i)
    {
        float t = times[i];
        EXPECT_EQ(rotation.GetKey(i).time, t);
        Quaternionf expected = QuaternionFromEuler(Vector3f(x.Sample(t), y.Sample(t), 0) * 0.017453294f, 4);
        Quaternionf actual = rotation.GetKey(i).value;
        EXPECT_TRUE(CompareApproximately(actual, expected, 1e-5f) || CompareApproximately(actual, -expected, 1e-5f));
    }
    EXPECT_EQ(rotation.m_PostInfinity, kWrapPingPong);
    // The curve passes near the Euler rotation between keys too.
    Quaternionf between = rotation.Sample(0.25f);
    Quaternionf expected = SampleEulerCurves(x, y, z, 0.25f);
    if (Dot(between, expected) < 0.0f)
        expected = -expected;
    EXPECT_TRUE(CompareApproximately(between, expected, 1e-2f));
}

TEST(CurveConversion, HermiteAndSlopeFitting)
{
    const Keyframe left(0, 1, 0, 2), right(2, 3, -1, 0);
    AnimationCurve curve = MakeCurve({left, right});
    EXPECT_NEAR(HermiteBetweenKeys(left, right, 0.5f), curve.SampleWithoutCache(0.5f), 1e-6f);
    EXPECT_EQ(HermiteBetweenKeys(Keyframe(1, 4), Keyframe(1, 8), 1.0f), 4.0f);

    HermiteBasisValues basis = HermiteBasis(0.5);
    EXPECT_DOUBLE_EQ(basis.h00, 0.5);
    EXPECT_DOUBLE_EQ(basis.h10, 0.125);
    EXPECT_DOUBLE_EQ(basis.h11, -0.125);
    EXPECT_DOUBLE_EQ(basis.h01, 0.5);

    // Fitting to samples of a segment recovers its slopes.
    Keyframe a(0, 1, 0, 0), b(2, 3, 0, 0);
    float pa = HermiteBetweenKeys(left, right, 0.5f);
    float pb = HermiteBetweenKeys(left, right, 1.5f);
    FitSegmentSlopes(a, b, 0.25f, 0.75f, pa, pb);
    EXPECT_NEAR(a.outSlope, 2.0f, 1e-4f);
    EXPECT_NEAR(b.inSlope, -1.0f, 1e-4f);

    KeyframeVector3 va(1, Vector3f(1, 1, 1), Vector3f(0, 0, 0), Vector3f(9, 9, 9));
    KeyframeVector3 vb(1, Vector3f(2, 2, 2), Vector3f(9, 9, 9), Vector3f(0, 0, 0));
    FitSegmentSlopes(va, vb, 0.25f, 0.75f, Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    EXPECT_EQ(va.outSlope, Vector3f(0, 0, 0));
    EXPECT_EQ(vb.inSlope, Vector3f(0, 0, 0));
}
