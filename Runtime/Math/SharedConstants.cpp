#include "Runtime/Math/SharedConstants.h"

namespace
{
// The diagonals are normalised at start-up the same way the vector code normalises, so they match it
// bit for bit.
Vector2f NormalizedDiagonal(float x, float y)
{
    const Vector2f v{x, y};
    return v / Magnitude(v);
}
} // namespace

const Vector2f kNoiseGradients2D[8] = {
    {1.0f, 0.0f},
    {-1.0f, 0.0f},
    {0.0f, 1.0f},
    {0.0f, -1.0f},
    NormalizedDiagonal(1.0f, 1.0f),
    NormalizedDiagonal(-1.0f, 1.0f),
    NormalizedDiagonal(1.0f, -1.0f),
    NormalizedDiagonal(-1.0f, -1.0f),
};
