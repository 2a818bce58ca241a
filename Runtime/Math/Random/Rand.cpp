#include "Runtime/Math/Random/Rand.h"

#include <ctime>

static_assert(1.192093e-7f == 0x1.000002p-23f, "the float step must be the float nearest 1 / 8388607");

int32_t Rand::Range(int32_t a, int32_t b)
{
    if (a == b)
        return a;
    const uint32_t u = Get();
    // The span and the offset are formed in unsigned arithmetic, so the full int32 range cannot overflow.
    const uint32_t ua = static_cast<uint32_t>(a);
    const uint32_t ub = static_cast<uint32_t>(b);
    if (a < b)
        return static_cast<int32_t>(ua + u % (ub - ua));
    return static_cast<int32_t>(ua - u % (ua - ub));
}

Rand& GetGlobalRandom()
{
    // Seeded on first use: a static initialiser of another file may draw before this file's statics are
    // initialised, and would otherwise see an all-zero state that yields only zeros.
    static Rand s_GlobalRandom(static_cast<uint32_t>(std::time(nullptr)));
    return s_GlobalRandom;
}

namespace
{
// Seeds at start-up at the latest, so the seed is the start-up time even when the first draw comes later.
[[maybe_unused]] const Rand& g_GlobalRandomSeededAtStartUp = GetGlobalRandom();
} // namespace
