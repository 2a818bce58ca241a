#pragma once

// Number constants that several modules share, defined once. They are fixed before main and never
// change; the modules that use them own what they mean.

#include "Runtime/Math/Color/ColorRGBA.h"
#include "Runtime/Math/Random/Rand.h"
#include "Runtime/Math/Vector/Vector2f.h"
#include "Runtime/Math/Vector/Vector3f.h"
#include "Runtime/Math/Vector/Vector4f.h"

// Component sign patterns of the quaternion product and conversion routines.
inline constexpr Vector4f kQuaternionSigns[8] = {
    {1.0f, 1.0f, 1.0f, 1.0f},  {-1.0f, 1.0f, -1.0f, 1.0f}, {1.0f, 1.0f, -1.0f, -1.0f}, {1.0f, -1.0f, 1.0f, 1.0f},
    {-1.0f, 1.0f, 1.0f, 1.0f}, {-1.0f, 1.0f, 1.0f, -1.0f}, {1.0f, 1.0f, -1.0f, 1.0f},  {1.0f, 1.0f, 1.0f, -1.0f},
};

// The splash screen's default background, (35, 31, 32, 255) in bytes.
inline constexpr ColorRGBA kSplashBackgroundColor{35.0f / 255.0f, 31.0f / 255.0f, 32.0f / 255.0f, 1.0f};

// The six cube face directions in face order (+x, -x, +y, -y, +z, -z).
inline constexpr Vector3f kCubeFaceDirections[6] = {
    {1.0f, 0.0f, 0.0f},  {-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f},
    {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f},  {0.0f, 0.0f, -1.0f},
};

// Spherical-harmonics evaluation with the cosine-lobe factors applied.
inline constexpr float kSHEvaluationConstant0 = 0.282095f;
inline constexpr float kSHEvaluationConstant1 = 0.325735f;
inline constexpr float kSHEvaluationConstant2 = 0.273137f;
inline constexpr float kSHEvaluationConstant3 = 0.078848f;
inline constexpr float kSHEvaluationConstant4 = 0.136569f;

// Colour and conversion routines.
inline constexpr float kHalfFloatScaleMinus15 = 1.0f / 32768.0f; // 2^-15
inline constexpr float kHalfFloatScaleMinus14 = 1.0f / 16384.0f; // 2^-14
inline constexpr float kFiveBitChannelScale = 1.0f / 31.0f;
inline constexpr float kSignedByteChannelScale = -1.0f / 127.0f;
inline constexpr float kConversionEpsilon = 0.001f;
inline constexpr float kTinyEpsilon = 1e-35f;
inline constexpr Vector3f kRec709LuminanceWeights{0.2126f, 0.7152f, 0.0722f};
// The vector path of the colour routines is always there on this target (SSE2 is required).
inline constexpr bool kColorSimdAvailable = true;

// Tolerance of the physics queries, per component.
inline constexpr Vector4f kPhysicsQueryTolerance{0.00001f, 0.00001f, 0.00001f, 0.00001f};

// Start words of the two module generators: the seeding recurrence of seed 0 (built-in default
// textures) and of seed 1 (vehicles).
inline constexpr RandState kDefaultTexturesRandState{0u, 1u, 1812433254u, 1900727103u};
inline constexpr RandState kVehiclesRandState{1u, 1812433254u, 1900727103u, 3690981084u};

// Gradient sets of the particle noise: 8 unit 2D gradients (axes, then normalised diagonals) and the
// 16 gradients of improved Perlin noise.
extern const Vector2f kNoiseGradients2D[8];
inline constexpr Vector3f kNoiseGradients3D[16] = {
    {1.0f, 1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}, {-1.0f, -1.0f, 0.0f},
    {1.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, -1.0f}, {-1.0f, 0.0f, -1.0f},
    {0.0f, 1.0f, 1.0f}, {0.0f, -1.0f, 1.0f}, {0.0f, 1.0f, -1.0f}, {0.0f, -1.0f, -1.0f},
    {1.0f, 1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}, {0.0f, -1.0f, 1.0f}, {0.0f, -1.0f, -1.0f},
};
