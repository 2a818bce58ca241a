#include <gtest/gtest.h>

#include "Runtime/Math/Geometry/TangentFrames.h"
#include "Tests/Support/CoreLogCapture.h"

namespace
{
const Vector3f kPositions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
const Vector3f kNormals[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
const uint32_t kTriangle[3] = {0, 1, 2};

void ExpectColumns(const Matrix3x3f& m, const Vector3f& c0, const Vector3f& c1, const Vector3f& c2)
{
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(m.GetColumn(0)[i], c0[i], 1e-6f);
        EXPECT_NEAR(m.GetColumn(1)[i], c1[i], 1e-6f);
        EXPECT_NEAR(m.GetColumn(2)[i], c2[i], 1e-6f);
    }
}

Vector4f VertexTangent(const Vector3f& t, const Vector3f& b, const Vector3f& n)
{
    const double ts[3] = {t.x, t.y, t.z};
    const double bs[3] = {b.x, b.y, b.z};
    return ComputeVertexTangent(ts, bs, n);
}
} // namespace

TEST(TangentFrames, BasisFollowsTheTextureAxes)
{
    const Vector2f uvs[3] = {{0, 0}, {1, 0}, {0, 1}};
    Matrix3x3f basis[3];
    ComputeTangentSpaceBasis(kPositions, uvs, kNormals, basis, 3, kTriangle, 1);
    for (int v = 0; v < 3; ++v)
        ExpectColumns(basis[v], Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));

    const Vector2f swapped[3] = {{0, 0}, {0, 1}, {1, 0}};
    ComputeTangentSpaceBasis(kPositions, swapped, kNormals, basis, 3, kTriangle, 1);
    for (int v = 0; v < 3; ++v)
        ExpectColumns(basis[v], Vector3f(0, 1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1));
}

TEST(TangentFrames, DegenerateMappingAndUnusedVerticesFallBack)
{
    // Collinear texture coordinates contribute nothing: the binormal falls back to (0, 1, 0) and the
    // tangent to binormal x normal. The same holds for a vertex no triangle uses.
    const Vector3f positions[4] = {kPositions[0], kPositions[1], kPositions[2], {5, 5, 5}};
    const Vector2f uvs[4] = {{0, 0}, {1, 1}, {2, 2}, {0, 0}};
    const Vector3f normals[4] = {kNormals[0], kNormals[1], kNormals[2], {0, 0, 1}};
    Matrix3x3f basis[4];
    ComputeTangentSpaceBasis(positions, uvs, normals, basis, 4, kTriangle, 1);
    for (int v = 0; v < 4; ++v)
        ExpectColumns(basis[v], Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
}

#ifdef NDEBUG
TEST(TangentFrames, TrianglesWithIndicesOutsideTheVerticesAreSkipped)
{
    // The second triangle's mirrored mapping would flip the tangent of vertices 0 and 1; its index 7 is
    // out of range, so only the first triangle counts.
    const Vector2f uvs[3] = {{0, 0}, {1, 0}, {0, 1}};
    const uint32_t triangles[6] = {0, 1, 2, 1, 0, 7};
    Matrix3x3f basis[3];
    CoreLogCapture log;
    ComputeTangentSpaceBasis(kPositions, uvs, kNormals, basis, 3, triangles, 2);
    for (int v = 0; v < 3; ++v)
        ExpectColumns(basis[v], Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].mode, 1u);
    EXPECT_EQ(log.Lines()[0].text,
              "Tangent space generation skipped 1 triangles with vertex indices beyond the 3 vertices.");
}
#else
TEST(TangentFramesDeathTest, IndicesOutsideTheVerticesAssert)
{
    const Vector2f uvs[3] = {{0, 0}, {1, 0}, {0, 1}};
    const uint32_t triangles[3] = {1, 0, 7};
    Matrix3x3f basis[3];
    EXPECT_DEATH(ComputeTangentSpaceBasis(kPositions, uvs, kNormals, basis, 3, triangles, 1), "triangle index outside");
}
#endif

TEST(TangentFrames, TriangleContributionsAreAngleWeighted)
{
    const Vector2f uvs[3] = {{0, 0}, {1, 0}, {0, 1}};
    TangentContribution out[3];
    ComputeTriangleTangentContributions(kPositions, uvs, out);
    // Right angle at corner 0, 45 degrees at the other two; |J| = 1.
    const double angles[3] = {1.5707963267948966, 0.7853981633974483, 0.7853981633974483};
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(out[k].tangent[0], angles[k], 1e-6) << k;
        EXPECT_NEAR(out[k].tangent[1], 0.0, 1e-9) << k;
        EXPECT_NEAR(out[k].binormal[1], angles[k], 1e-6) << k;
        EXPECT_NEAR(out[k].binormal[0], 0.0, 1e-9) << k;
    }

    const Vector2f collinear[3] = {{0, 0}, {0.5f, 0.5f}, {1, 1}};
    ComputeTriangleTangentContributions(kPositions, collinear, out);
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(out[k].tangent[i], 0.0);
            EXPECT_EQ(out[k].binormal[i], 0.0);
        }
}

TEST(TangentFrames, VertexTangentHandedness)
{
    struct Case
    {
        Vector3f tangent, binormal, normal;
        Vector4f expected;
    };
    const Case cases[] = {
        // Zero sums build the frame from the axes least aligned with the normal.
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0, 1}},
        {{0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0, -1}},
        {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0, 1}},
        // A mirrored mapping.
        {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {1, 0, 0, -1}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0, 1}},
        // The tangent is made perpendicular to the normal and unit length.
        {{3, 0, 4}, {0, 2, 0}, {0, 0, 1}, {1, 0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        const Vector4f t = VertexTangent(c.tangent, c.binormal, c.normal);
        EXPECT_TRUE(CompareApproximately(t, c.expected, 1e-6f))
            << t.x << " " << t.y << " " << t.z << " " << t.w << " for expected w " << c.expected.w;
    }
}
