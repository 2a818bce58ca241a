#include "Runtime/Math/Lighting/SphericalHarmonicsL2.h"

#include <emmintrin.h>

#include <cstring>

constinit const float kSphericalHarmonicsBasis[9] = {0.28209478f, -0.32573497f, 0.32573497f, -0.32573497f, 0.2731371f,
                                                     -0.2731371f, 0.07884789f,  -0.2731371f, 0.13656855f};

namespace
{
// 16 pi / 17: the clamped-cosine convolution folded into the directional light's intensity.
constexpr float kDirectionalScale = 2.956793f;

void AddL1Converted(float* sh, const SphericalHarmonicsL1& l1, float weight)
{
    for (int ch = 0; ch < 3; ++ch)
    {
        float* c = sh + 9 * ch;
        const float* l = l1.sh + 4 * ch;
        c[0] += l[0] * weight;
        c[3] += 2.0f * l[1] * weight;
        c[1] += 2.0f * l[2] * weight;
        c[2] += 2.0f * l[3] * weight;
    }
}
} // namespace

void SphericalHarmonicsL2::Clear()
{
    std::memset(sh, 0, sizeof(sh));
}

SphericalHarmonicsL2& SphericalHarmonicsL2::operator+=(const SphericalHarmonicsL2& other)
{
    for (int i = 0; i < 27; ++i)
        sh[i] += other.sh[i];
    return *this;
}

void SphericalHarmonicsL2::AddScaled(const SphericalHarmonicsL2& other, float weight)
{
    for (int i = 0; i < 27; ++i)
        sh[i] += other.sh[i] * weight;
}

void SphericalHarmonicsL2::AddScaled(const SphericalHarmonicsL1& l1, float weight)
{
    AddL1Converted(sh, l1, weight);
}

void SphericalHarmonicsL2::SetFrom(const SphericalHarmonicsL1& l1)
{
    Clear();
    AddL1Converted(sh, l1, 1.0f);
}

void SphericalHarmonicsL2::AddAmbientLight(const ColorRGBA& color)
{
    sh[0] += color.r;
    sh[9] += color.g;
    sh[18] += color.b;
}

void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& direction, const ColorRGBA& color)
{
    const float x = direction.x, y = direction.y, z = direction.z;
    // The basis in groups of four, four and one, each times its normalisation constant.
    const __m128 b0 = _mm_mul_ps(_mm_setr_ps(0.2820948f, -0.48860252f * y, 0.48860252f * z, -0.48860252f * x),
                                 _mm_loadu_ps(kSphericalHarmonicsBasis));
    const __m128 b1 = _mm_mul_ps(
        _mm_setr_ps(1.0925485f * x * y, -1.0925485f * y * z, 0.9461747f * (z * z - 0.33333334f), -1.0925485f * x * z),
        _mm_loadu_ps(kSphericalHarmonicsBasis + 4));
    const float b8 = 0.54627424f * (x * x - y * y) * kSphericalHarmonicsBasis[8];

    for (int ch = 0; ch < 3; ++ch)
    {
        const float intensity = color[ch] * kDirectionalScale;
        const __m128 scale = _mm_set1_ps(intensity);
        float* c = sh + 9 * ch;
        _mm_storeu_ps(c, _mm_add_ps(_mm_loadu_ps(c), _mm_mul_ps(b0, scale)));
        _mm_storeu_ps(c + 4, _mm_add_ps(_mm_loadu_ps(c + 4), _mm_mul_ps(b1, scale)));
        c[8] += b8 * intensity;
    }
}

void SphericalHarmonicsL2::GetShaderConstants(Vector4f out[kShaderVectors]) const
{
    for (int ch = 0; ch < 3; ++ch)
    {
        const float* c = GetChannel(ch);
        out[ch] = Vector4f(c[3], c[1], c[2], c[0] - c[6]);
        out[3 + ch] = Vector4f(c[4], c[5], 3.0f * c[6], c[7]);
    }
    out[6] = Vector4f(sh[8], sh[17], sh[26], 1.0f);
}

void SphericalHarmonicsL2::Evaluate(const Vector3f* directions, size_t count, ColorRGBA* results) const
{
    Vector4f constants[kShaderVectors];
    GetShaderConstants(constants);

    // Transposed once: one (r, g, b, a) column per basis term, so that each direction is nine
    // 4-wide multiply-adds. The constant term carries alpha 1.
    __m128 column[9];
    for (int term = 0; term < 4; ++term)
    {
        column[term] = _mm_setr_ps(constants[0][term], constants[1][term], constants[2][term], 0.0f);
        column[4 + term] = _mm_setr_ps(constants[3][term], constants[4][term], constants[5][term], 0.0f);
    }
    column[3] = _mm_setr_ps(constants[0].w, constants[1].w, constants[2].w, 1.0f);
    column[8] = _mm_setr_ps(constants[6].x, constants[6].y, constants[6].z, 0.0f);

    for (size_t i = 0; i < count; ++i)
    {
        const float x = directions[i].x, y = directions[i].y, z = directions[i].z;
        __m128 r = _mm_add_ps(_mm_mul_ps(column[0], _mm_set1_ps(x)), column[3]);
        r = _mm_add_ps(r, _mm_mul_ps(column[1], _mm_set1_ps(y)));
        r = _mm_add_ps(r, _mm_mul_ps(column[2], _mm_set1_ps(z)));
        r = _mm_add_ps(r, _mm_mul_ps(column[4], _mm_set1_ps(x * y)));
        r = _mm_add_ps(r, _mm_mul_ps(column[5], _mm_set1_ps(y * z)));
        r = _mm_add_ps(r, _mm_mul_ps(column[6], _mm_set1_ps(z * z)));
        r = _mm_add_ps(r, _mm_mul_ps(column[7], _mm_set1_ps(z * x)));
        r = _mm_add_ps(r, _mm_mul_ps(column[8], _mm_set1_ps(x * x - y * y)));
        _mm_storeu_ps(results[i].GetPtr(), r);
    }
}

void SphericalHarmonicsL1::Clear()
{
    std::memset(sh, 0, sizeof(sh));
}

void SphericalHarmonicsL1::AddScaled(const SphericalHarmonicsL1& other, float weight)
{
    for (int i = 0; i < 12; ++i)
        sh[i] += other.sh[i] * weight;
}

void SphericalHarmonicsL1::SetFrom(const SphericalHarmonicsL2& l2)
{
    for (int ch = 0; ch < 3; ++ch)
    {
        const float* c = l2.GetChannel(ch);
        float* l = sh + 4 * ch;
        l[0] = c[0];
        l[1] = c[3];
        l[2] = c[1];
        l[3] = c[2];
    }
}
