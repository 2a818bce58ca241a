#include "Runtime/Transform/Tests/TransformTestSupport.h"
#include "Runtime/Transform/TransformWorldMath.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>

using transformtest::HierarchyPtr;
using transformtest::MakeBareHierarchy;
using transformtest::TransformTest;

namespace
{
// Row-major double 4x4, the reference for the float walks.
using Matrix = std::array<double, 16>;

Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                out[r * 4 + c] += a[r * 4 + k] * b[k * 4 + c];
    return out;
}

// [R(q)·diag(s) | p] from the rotation matrix formulas for column vectors.
Matrix NodeMatrix(const TransformTRS& trs)
{
    const double x = trs.rotation.x, y = trs.rotation.y, z = trs.rotation.z, w = trs.rotation.w;
    const double r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y - w * z),     2 * (x * z + w * y),
                         2 * (x * y + w * z),     1 - 2 * (x * x + z * z), 2 * (y * z - w * x),
                         2 * (x * z - w * y),     2 * (y * z + w * x),     1 - 2 * (x * x + y * y)};
    const double s[3] = {trs.scale.x, trs.scale.y, trs.scale.z};
    const double p[3] = {trs.position.x, trs.position.y, trs.position.z};
    Matrix m{};
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
            m[row * 4 + column] = r[row * 3 + column] * s[column];
        m[row * 4 + 3] = p[row];
    }
    m[15] = 1;
    return m;
}

Matrix ReferenceLocalToWorld(const TransformHierarchy& h, int32_t node)
{
    Matrix m = NodeMatrix(h.localTRS[node]);
    for (int32_t a = h.parentIndices[node]; a != -1; a = h.parentIndices[a])
        m = Multiply(NodeMatrix(h.localTRS[a]), m);
    return m;
}

void ExpectMatrixNear(const Matrix4x4f& actual, const Matrix& expected, double tolerance)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.Get(r, c), expected[r * 4 + c], tolerance) << "row " << r << " column " << c;
}

void ExpectVectorNear(const Vector3f& actual, const Vector3f& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

Quaternionf RandomRotation(std::mt19937& random)
{
    std::normal_distribution<float> normal;
    return NormalizeRotationSafe(Quaternionf(normal(random), normal(random), normal(random), normal(random)));
}

// A chain 0 <- 1 <- ... <- depth-1 of random values; scales between 0.5 and 2, some negative.
HierarchyPtr RandomChain(std::mt19937& random, int32_t depth)
{
    std::vector<int32_t> parents(static_cast<size_t>(depth));
    for (int32_t i = 0; i < depth; ++i)
        parents[size_t(i)] = i - 1;
    HierarchyPtr h(MakeBareHierarchy(parents));
    std::uniform_real_distribution<float> position(-3.0f, 3.0f);
    std::uniform_real_distribution<float> magnitude(0.5f, 2.0f);
    std::bernoulli_distribution negative(0.15);
    for (int32_t i = 0; i < depth; ++i)
    {
        auto scale = [&] { return negative(random) ? -magnitude(random) : magnitude(random); };
        h->SetNodeTRS(i, Vector3f(position(random), position(random), position(random)), RandomRotation(random),
                      Vector3f(scale(), scale(), scale()));
    }
    return h;
}
} // namespace

TEST(TransformWorldMathTest, RootWorldValuesAreItsLocalValues)
{
    HierarchyPtr h(MakeBareHierarchy({-1}));
    const Quaternionf rotation = NormalizeRotationSafe(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    h->SetNodeTRS(0, Vector3f(1, 2, 3), rotation, Vector3f(2, -1, 0.5f));
    const TransformHandle root{h.get(), 0};
    EXPECT_EQ(GetWorldPosition(root), Vector3f(1, 2, 3));
    EXPECT_EQ(GetWorldRotation(root), rotation);
    ExpectMatrixNear(GetLocalToWorldMatrix(root), NodeMatrix(h->localTRS[0]), 1e-6);
}

TEST(TransformWorldMathTest, DirectionsFollowScaleSignsOnly)
{
    HierarchyPtr h(MakeBareHierarchy({-1, 0}));
    h->SetNodeTRS(0, Vector3f(5, 5, 5), Quaternionf::identity, Vector3f(2, -1, 1));
    const TransformHandle child{h.get(), 1};
    ExpectVectorNear(TransformDirection(child, Vector3f(0, 1, 0)), Vector3f(0, -1, 0), 1e-6f);
    ExpectVectorNear(InverseTransformDirection(child, Vector3f(0, -1, 0)), Vector3f(0, 1, 0), 1e-6f);
    // Scale magnitudes do apply to vectors.
    ExpectVectorNear(TransformVector(child, Vector3f(1, 1, 0)), Vector3f(2, -1, 0), 1e-6f);
    ExpectVectorNear(InverseTransformVector(child, Vector3f(2, -1, 0)), Vector3f(1, 1, 0), 1e-6f);
}

TEST(TransformWorldMathTest, ZeroScaleCollapsesItsAxisInTheInverse)
{
    HierarchyPtr h(MakeBareHierarchy({-1, 0}));
    h->SetNodeTRS(0, Vector3f(1, 2, 3), Quaternionf::identity, Vector3f(0, 1, 1));
    const TransformHandle child{h.get(), 1};
    for (const Vector3f& point : {Vector3f(7, 8, 9), Vector3f(-4, 0, 1e6f), Vector3f(0, 0, 0)})
        EXPECT_EQ(InverseTransformPoint(child, point).x, 0.0f);
    const Matrix4x4f inverse = GetWorldToLocalMatrix(child);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(inverse.Get(0, c), 0.0f) << c;
}

TEST(TransformWorldMathTest, RandomChainsAgreeWithTheDoubleReference)
{
    std::mt19937 random(1234);
    for (int trial = 0; trial < 20; ++trial)
    {
        HierarchyPtr h = RandomChain(random, 16);
        const TransformHandle leaf{h.get(), 15};
        const Matrix reference = ReferenceLocalToWorld(*h, 15);
        const Matrix4x4f localToWorld = GetLocalToWorldMatrix(leaf);
        ExpectMatrixNear(localToWorld, reference, 2e-3 * (1 + std::fabs(reference[3])));

        // L2W·W2L = I.
        Matrix4x4f product;
        MultiplyMatrices4x4(localToWorld, GetWorldToLocalMatrix(leaf), product);
        EXPECT_TRUE(CompareApproximately(product, Matrix4x4f::identity, 1e-3f)) << "trial " << trial;

        std::uniform_real_distribution<float> coordinate(-2.0f, 2.0f);
        const Vector3f point(coordinate(random), coordinate(random), coordinate(random));
        const Vector3f viaWalk = TransformPoint(leaf, point);
        ExpectVectorNear(viaWalk, localToWorld.MultiplyPoint3(point), 1e-3f * (1 + Magnitude(viaWalk)));
        ExpectVectorNear(InverseTransformPoint(leaf, viaWalk), point, 1e-3f);
        ExpectVectorNear(GetWorldPosition(leaf), localToWorld.GetPosition(), 1e-3f * (1 + Magnitude(viaWalk)));

        // A world rotation taken into local space and back is itself (up to sign).
        const Quaternionf world = RandomRotation(random);
        const Quaternionf local = InverseTransformRotation(TransformHandle{h.get(), 14}, world);
        h->localTRS[15].rotation = NormalizeRotationSafe(local);
        const Quaternionf back = GetWorldRotation(leaf);
        EXPECT_NEAR(std::fabs(Dot(back, world)), 1.0f, 1e-4f) << "trial " << trial;
    }
}

TEST(TransformWorldMathTest, DeepChainsNeedNoRecursion)
{
    // Deeper than any thread stack could recurse through.
    constexpr int32_t kDepth = 300000;
    std::vector<int32_t> parents(kDepth);
    for (int32_t i = 0; i < kDepth; ++i)
        parents[size_t(i)] = i - 1;
    HierarchyPtr h(MakeBareHierarchy(parents));
    h->SetNodeTRS(0, Vector3f(1, 0, 0), Quaternionf::identity, Vector3f(2, 2, 2));
    const TransformHandle leaf{h.get(), kDepth - 1};
    ExpectVectorNear(InverseTransformPoint(leaf, Vector3f(3, 2, 0)), Vector3f(1, 1, 0), 1e-6f);
    ExpectVectorNear(InverseTransformDirection(leaf, Vector3f(0, 1, 0)), Vector3f(0, 1, 0), 1e-6f);
    EXPECT_EQ(InverseTransformRotation(leaf, Quaternionf::identity), Quaternionf::identity);
    EXPECT_EQ(GetWorldToLocalMatrix(leaf).Get(0, 0), 0.5f);
}

TEST_F(TransformTest, WorldSettersRoundTripOnRandomChains)
{
    std::mt19937 random(77);
    std::uniform_real_distribution<float> position(-3.0f, 3.0f);
    std::uniform_real_distribution<float> magnitude(0.5f, 2.0f);
    std::vector<Transform*> chain;
    for (int i = 0; i < 16; ++i)
    {
        chain.push_back(MakeTransform(("t" + std::to_string(i)).c_str()));
        if (i > 0)
            Link(*chain[size_t(i)], *chain[size_t(i) - 1]);
    }
    Build(*chain[0]);
    for (int trial = 0; trial < 10; ++trial)
    {
        for (Transform* t : chain)
        {
            t->SetLocalPositionRotationScale(Vector3f(position(random), position(random), position(random)),
                                             RandomRotation(random),
                                             Vector3f(magnitude(random), -magnitude(random), magnitude(random)));
        }
        Transform& leaf = *chain.back();
        const Vector3f target(position(random), position(random), position(random));
        const Quaternionf rotation = RandomRotation(random);
        leaf.SetPositionAndRotation(target, rotation);
        Vector3f gotPosition;
        Quaternionf gotRotation;
        leaf.GetPositionAndRotation(gotPosition, gotRotation);
        ExpectVectorNear(gotPosition, target, 1e-4f * (1 + Magnitude(target)) * 10);
        EXPECT_NEAR(std::fabs(Dot(gotRotation, rotation)), 1.0f, 1e-4f);

        leaf.SetPosition(-target);
        ExpectVectorNear(leaf.GetPosition(), -target, 1e-3f * (1 + Magnitude(target)));
        leaf.SetRotation(Conjugate(rotation));
        EXPECT_NEAR(std::fabs(Dot(leaf.GetRotation(), Conjugate(rotation))), 1.0f, 1e-4f);
    }
}

TEST_F(TransformTest, NodeWorldPlacementSurvivesANewParent)
{
    Transform* parent = MakeTransform("parent");
    Transform* child = MakeTransform("child");
    Link(*child, *parent);
    Build(*parent);
    parent->SetLocalPositionRotationScale(Vector3f(1, 2, 3), NormalizeRotationSafe(Quaternionf(0.3f, 0.1f, 0, 1)),
                                          Vector3f(2, 2, 2));
    // Place the child where the world-space values say, then read them back.
    const Vector3f position(4, -1, 2);
    const Quaternionf rotation = NormalizeRotationSafe(Quaternionf(0, 0.5f, 0.2f, 1));
    const Matrix3x3f scale(3, 0, 0, 0, 3, 0, 0, 0, 3);
    EXPECT_TRUE(SetNodeWorldPositionRotationScale(child->GetHierarchyHandle(), position, rotation, scale));
    ExpectVectorNear(child->GetPosition(), position, 1e-5f);
    EXPECT_NEAR(std::fabs(Dot(child->GetRotation(), rotation)), 1.0f, 1e-5f);
    ExpectVectorNear(child->GetLocalScale(), Vector3f(1.5f, 1.5f, 1.5f), 1e-5f);
    ExpectVectorNear(child->GetLossyScale(), Vector3f(3, 3, 3), 1e-5f);
    EXPECT_EQ(child->GetTransformType(), 1);
}
