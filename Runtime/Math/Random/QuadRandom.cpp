#include "Runtime/Math/Random/QuadRandom.h"

#include "Runtime/Math/Random/Rand.h"

#include <emmintrin.h>

namespace
{
__m128i Step(uint32_t* words)
{
    __m128i* v = reinterpret_cast<__m128i*>(words);
    const __m128i x = _mm_load_si128(v);
    const __m128i t = _mm_xor_si128(x, _mm_slli_epi32(x, 11));
    const __m128i w = _mm_load_si128(v + 3);
    _mm_store_si128(v, _mm_load_si128(v + 1));
    _mm_store_si128(v + 1, _mm_load_si128(v + 2));
    _mm_store_si128(v + 2, w);
    const __m128i next = _mm_xor_si128(_mm_xor_si128(w, _mm_srli_epi32(w, 19)), _mm_xor_si128(t, _mm_srli_epi32(t, 8)));
    _mm_store_si128(v + 3, next);
    return next;
}
} // namespace

void QuadRandom::SetSeed(uint32_t seed)
{
    for (uint32_t lane = 0; lane < 4; ++lane)
    {
        Rand r(seed + kLaneSeedStep * lane);
        const RandState s = r.GetState();
        m_Words[lane] = s.x;
        m_Words[4 + lane] = s.y;
        m_Words[8 + lane] = s.z;
        m_Words[12 + lane] = s.w;
    }
}

void QuadRandom::Get(uint32_t out[4])
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), Step(m_Words));
}

void QuadRandom::GetFloat(float out[4])
{
    const __m128i bits = _mm_and_si128(Step(m_Words), _mm_set1_epi32(0x7FFFFF));
    // The 23-bit values are exact in float, so the signed conversion is exact too.
    _mm_storeu_ps(out, _mm_mul_ps(_mm_cvtepi32_ps(bits), _mm_set1_ps(1.192093e-7f)));
}
