#include "Runtime/Math/Matrix/Matrix4x4f.h"

#include "Runtime/Math/Matrix/Matrix3x3f.h"
#include "Runtime/Math/Rotation/Quaternionf.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cstring>

namespace
{
Matrix4x4f FromGlm(const glm::mat4& m)
{
    Matrix4x4f out;
    std::memcpy(out.m_Data, glm::value_ptr(m), sizeof(out.m_Data));
    return out;
}

glm::mat4 ToGlm(const Matrix4x4f& m)
{
    return glm::make_mat4(m.m_Data);
}

// A well-conditioned matrix with every element distinct.
Matrix4x4f Sample(float seed)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = std::sin(seed + 1.7f * i) + (i % 5 == 0 ? 3.0f : 0.0f);
    return m;
}

void ExpectAllZero(const Matrix4x4f& m)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], 0.0f) << i;
}

void ExpectNear(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
}
} // namespace

TEST(Matrix4x4f, ProductsMatchReference)
{
    const Matrix4x4f a = Sample(0.3f), b = Sample(1.1f), c = Sample(2.9f);
    const Matrix4x4f expected = FromGlm(ToGlm(a) * ToGlm(b));

    Matrix4x4f out;
    MultiplyMatrices4x4(a, b, out);
    ExpectNear(out, expected, 1e-5f);
    Matrix4x4f inPlace = a;
    inPlace *= b;
    ExpectNear(inPlace, expected, 1e-5f);

    const Matrix4x4f as[2] = {a, b}, bs[2] = {b, c}, cs[2] = {c, a};
    Matrix4x4f outs[2];
    MultiplyMatrixArray4x4(as, bs, outs, 2);
    ExpectNear(outs[1], FromGlm(ToGlm(b) * ToGlm(c)), 1e-5f);
    MultiplyMatrixArrayWithBase4x4(as, bs, cs, outs, 2);
    ExpectNear(outs[0], FromGlm(ToGlm(a) * ToGlm(b) * ToGlm(c)), 1e-4f);

    Matrix4x4f affineA = a, affineB = b;
    for (Matrix4x4f* m : {&affineA, &affineB})
        m->Get(3, 0) = m->Get(3, 1) = m->Get(3, 2) = 0.0f, m->Get(3, 3) = 1.0f;
    AffineMatrixProduct(a, b, out); // bottom rows are ignored
    ExpectNear(out, FromGlm(ToGlm(affineA) * ToGlm(affineB)), 1e-5f);
}

TEST(Matrix4x4f, ScaleAxesAndTranslatePostMultiply)
{
    const Matrix4x4f a = Sample(0.7f);
    const Vector3f v(2, -3, 0.5f);
    Matrix4x4f scaled = a, translated = a, s, t, expected;
    scaled.ScaleAxes(v);
    MultiplyMatrices4x4(a, s.MakeScale(v), expected);
    ExpectNear(scaled, expected, 1e-5f);
    translated.Translate(v);
    MultiplyMatrices4x4(a, t.MakeTranslation(v), expected);
    ExpectNear(translated, expected, 1e-5f);
}

TEST(Matrix4x4f, InvertMatrixGeneral)
{
    Matrix4x4f out;
    Matrix4x4f zero;
    zero.SetZero();
    std::memset(out.m_Data, 0x7F, sizeof(out.m_Data));
    EXPECT_FALSE(InvertMatrixGeneral(zero, out));
    ExpectAllZero(out);

    Matrix4x4f equalRows = Sample(0.2f);
    for (int c = 0; c < 4; ++c)
        equalRows.Get(2, c) = equalRows.Get(0, c);
    std::memset(out.m_Data, 0x7F, sizeof(out.m_Data));
    EXPECT_FALSE(InvertMatrixGeneral(equalRows, out));
    ExpectAllZero(out);

    EXPECT_TRUE(InvertMatrixGeneral(Matrix4x4f::identity, out));
    ExpectNear(out, Matrix4x4f::identity, 0.0f);

    // Column 0 is (0, 0, 0, 1): the first pivot must come from the last row.
    const Matrix4x4f needsPivot(0, 1, 2, 3, 0, 4, 1, 2, 0, 2, 5, 1, 1, 1, 1, 1);
    ASSERT_TRUE(InvertMatrixGeneral(needsPivot, out));
    ExpectNear(out, FromGlm(glm::inverse(ToGlm(needsPivot))), 1e-5f);
    Matrix4x4f product;
    MultiplyMatrices4x4(needsPivot, out, product);
    EXPECT_TRUE(product.IsIdentity(1e-5f));

    const Matrix4x4f general = Sample(1.3f);
    ASSERT_TRUE(InvertMatrixGeneral(general, out));
    ExpectNear(out, FromGlm(glm::inverse(ToGlm(general))), 1e-4f);
}

TEST(Matrix4x4f, InvertAffineMatrix)
{
    Matrix4x4f m, out;
    std::memset(out.m_Data, 0x7F, sizeof(out.m_Data));
    EXPECT_FALSE(InvertAffineMatrix(m.MakeScale(Vector3f(1e-5f, 1e-5f, 1e-5f)), out));
    ExpectAllZero(out);
    EXPECT_TRUE(InvertAffineMatrix(m.MakeScale(Vector3f(1e-4f, 1e-4f, 1e-4f)), out));
    EXPECT_FLOAT_EQ(out.Get(0, 0), 1e4f);

    m.MakeRotationTranslationScale(Vector3f(1, -2, 3), Normalize(Quaternionf(0.2f, -0.4f, 0.1f, 0.9f)),
                                   Vector3f(2, 0.5f, 3));
    ASSERT_TRUE(InvertAffineMatrix(m, out));
    ExpectNear(out, FromGlm(glm::inverse(ToGlm(m))), 1e-5f);
    EXPECT_EQ(out.GetRow(3), Vector4f(0, 0, 0, 1));
}

TEST(Matrix4x4f, DeterminantInDoublePrecision)
{
    const Matrix4x4f m = Sample(0.9f);
    EXPECT_NEAR(m.Determinant(), glm::determinant(ToGlm(m)), 1e-4f);
    Matrix4x4f s;
    EXPECT_FLOAT_EQ(s.MakeScale(Vector3f(2, 3, 4)).Determinant(), 24.0f);
}

TEST(Matrix4x4f, ClassifyMatrixScale)
{
    struct Case
    {
        Vector3f scale;
        int expected;
    };
    const Case cases[] = {
        {{1, 1, 1}, 0}, {{2, 2, 2}, 1}, {{1, 2, 1}, 2}, {{1, 0, 1}, 2}, {{1.000004f, 1, 1}, 0}, {{-1, 1, 1}, 0},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.MakeScale(c.scale);
        EXPECT_EQ(m.ClassifyMatrixScale(1e-5f), c.expected) << c.scale.x << " " << c.scale.y;
    }
    // A rotation does not count as scale.
    Matrix4x4f r = QuaternionToMatrix(Normalize(Quaternionf(0.3f, 0.1f, -0.2f, 0.9f)));
    EXPECT_EQ(r.ClassifyMatrixScale(1e-5f), 0);
}

TEST(Matrix4x4f, ProjectionsFollowTheOpenGLConvention)
{
    Matrix4x4f m;
    m.MakePerspective(60, 1, 0.3f, 1000);
    EXPECT_FLOAT_EQ(m.Get(1, 1), 1.7320508f);
    EXPECT_EQ(m.Get(3, 2), -1.0f);
    EXPECT_EQ(m.Get(3, 3), 0.0f);
    ExpectNear(m.MakePerspective(75, 1.5f, 0.1f, 50),
               FromGlm(glm::perspectiveRH_NO(glm::radians(75.0f), 1.5f, 0.1f, 50.0f)), 1e-5f);
    ExpectNear(m.MakeOrthographic(-2, 3, -1, 4, 0.5f, 20),
               FromGlm(glm::orthoRH_NO(-2.0f, 3.0f, -1.0f, 4.0f, 0.5f, 20.0f)), 1e-6f);
    ExpectNear(m.MakeFrustum(-1, 2, -0.5f, 1.5f, 0.3f, 100),
               FromGlm(glm::frustumRH_NO(-1.0f, 2.0f, -0.5f, 1.5f, 0.3f, 100.0f)), 1e-5f);

    // Near maps to clip depth -1 and far to +1.
    m.MakePerspective(60, 1.3f, 0.3f, 1000);
    for (float z : {0.3f, 1000.0f})
    {
        const Vector4f clip(m.Get(2, 2) * -z + m.Get(2, 3), 0, 0, m.Get(3, 2) * -z);
        EXPECT_NEAR(clip.x / clip.w, z < 1 ? -1.0f : 1.0f, 1e-4f);
    }
}

TEST(Matrix4x4f, AdjustDepthRange)
{
    Matrix4x4f ortho, adjusted;
    ortho.MakeOrthographic(-2, 3, -1, 4, 0.5f, 20);
    adjusted = ortho;
    adjusted.AdjustDepthRange(0.5f, 1, 50);
    for (int i = 0; i < 16; ++i)
    {
        if (i == 10 || i == 14)
            continue;
        EXPECT_EQ(adjusted[i], ortho[i]) << i;
    }
    Matrix4x4f expected;
    ExpectNear(adjusted, expected.MakeOrthographic(-2, 3, -1, 4, 1, 50), 1e-6f);

    // A perspective (also off-centre) keeps its frustum shape at the new planes.
    Matrix4x4f frustum;
    frustum.MakeFrustum(-1, 2, -0.5f, 1.5f, 0.5f, 100);
    frustum.AdjustDepthRange(0.5f, 1, 10);
    ExpectNear(frustum, expected.MakeFrustum(-2, 4, -1, 3, 1, 10), 1e-5f);
}

TEST(Matrix4x4f, RotationTranslationBuilders)
{
    const Quaternionf q = Normalize(Quaternionf(0.1f, 0.5f, -0.3f, 0.8f));
    const Vector3f p(3, -1, 2), s(2, 3, 0.5f);
    Matrix4x4f trs, expected, tr, inverse, product;
    trs.MakeRotationTranslationScale(p, q, s);
    Matrix4x4f t, r = QuaternionToMatrix(q), sc, tmp;
    MultiplyMatrices4x4(t.MakeTranslation(p), r, tmp);
    MultiplyMatrices4x4(tmp, sc.MakeScale(s), expected);
    ExpectNear(trs, expected, 1e-6f);

    tr.MakeRotationTranslation(p, q);
    inverse.MakeInverseRotationTranslation(p, q);
    MultiplyMatrices4x4(inverse, tr, product);
    EXPECT_TRUE(product.IsIdentity(1e-5f));

    Matrix4x4f basis;
    basis.SetPositionAndBasis(p, Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    EXPECT_EQ(basis.GetColumn(1), Vector4f(4, 5, 6, 0));
    EXPECT_EQ(basis.GetColumn(3), Vector4f(3, -1, 2, 1));
    basis.MakeFromRows(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    EXPECT_EQ(basis.GetRow(1), Vector4f(4, 5, 6, 0));
    EXPECT_EQ(basis.GetRow(3), Vector4f(0, 0, 0, 1));
}

TEST(Matrix4x4f, TransformPoints)
{
    const Matrix4x4f m = Sample(0.4f);
    const Vector3f in[3] = {{1, 2, 3}, {-4, 0.5f, 6}, {0, 0, 0}};
    Vector3f points[3], directions[3];
    TransformPoints3x4(m, in, points, 3);
    TransformPoints3x3(m, in, directions, 3);
    for (int i = 0; i < 3; ++i)
    {
        const Vector3f p = m.MultiplyPoint3(in[i]), d = m.MultiplyVector3(in[i]);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_FLOAT_EQ(points[i][k], p[k]);
            EXPECT_FLOAT_EQ(directions[i][k], d[k]);
        }
    }

    // Strided: vectors inside larger records, the padding left alone, also in place.
    struct Record
    {
        Vector3f v;
        float tag;
    };
    Record records[3];
    for (int i = 0; i < 3; ++i)
        records[i] = {in[i], float(i) + 10};
    TransformPoints3x4(m, records, sizeof(Record), records, sizeof(Record), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(records[i].v.y, points[i].y);
        EXPECT_EQ(records[i].tag, float(i) + 10);
    }
}
