#pragma once

// Low-frequency lighting as spherical-harmonics coefficients, channel-major (red, green, blue). The
// nine coefficients of a channel are premultiplied so that the value in unit direction (x, y, z) is
//   c0 + c1 y + c2 z + c3 x + c4 xy + c5 yz + c6 (3z^2 - 1) + c7 xz + c8 (x^2 - y^2).

#include "Runtime/Math/Color/ColorRGBA.h"
#include "Runtime/Math/ValueSerialization.h"
#include "Runtime/Math/Vector/Vector3f.h"
#include "Runtime/Math/Vector/Vector4f.h"

#include <cstddef>

// The basis normalisation constants, one per coefficient.
extern const float kSphericalHarmonicsBasis[9];

struct SphericalHarmonicsL1;

struct SphericalHarmonicsL2
{
    static constexpr int kCoefficients = 9;
    static constexpr int kShaderVectors = 7;

    float sh[27];

    // Indices below 10 are padded with one blank: "sh[ 0]" .. "sh[26]".
    static const char* GetSerializedTypeName() { return "SphericalHarmonicsL2"; }
    static constexpr bool kSerializeHasNoReferences = true;
    static constexpr bool kSerializeMemoryImage = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        static const char* const kNames[27] = {"sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]",
                                               "sh[ 7]", "sh[ 8]", "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]",
                                               "sh[14]", "sh[15]", "sh[16]", "sh[17]", "sh[18]", "sh[19]", "sh[20]",
                                               "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
        TransferComponents(transfer, sh, kNames);
    }

    float& operator[](int i) { return sh[i]; }
    float operator[](int i) const { return sh[i]; }
    // The nine coefficients of channel 0 (red), 1 (green) or 2 (blue).
    float* GetChannel(int channel) { return sh + kCoefficients * channel; }
    const float* GetChannel(int channel) const { return sh + kCoefficients * channel; }

    void Clear();
    SphericalHarmonicsL2& operator+=(const SphericalHarmonicsL2& other);
    void AddScaled(const SphericalHarmonicsL2& other, float weight);
    // The L1 set doubles its linear terms on the way in.
    void AddScaled(const SphericalHarmonicsL1& l1, float weight);
    void SetFrom(const SphericalHarmonicsL1& l1);

    void AddAmbientLight(const ColorRGBA& color);
    // The direction is used as given; callers pass a unit vector.
    void AddDirectionalLight(const Vector3f& direction, const ColorRGBA& color);

    // Three linear vectors (c3, c1, c2, c0 - c6) per channel, three quadratic vectors
    // (c4, c5, 3 c6, c7) per channel, then (c8 red, c8 green, c8 blue, 1).
    void GetShaderConstants(Vector4f out[kShaderVectors]) const;
    // The lighting in each direction, alpha 1.
    void Evaluate(const Vector3f* directions, size_t count, ColorRGBA* results) const;
};

static_assert(sizeof(SphericalHarmonicsL2) == 108);

// Four coefficients per channel: constant, x, y, z.
struct SphericalHarmonicsL1
{
    float sh[12];

    float& operator[](int i) { return sh[i]; }
    float operator[](int i) const { return sh[i]; }

    void Clear();
    void AddScaled(const SphericalHarmonicsL1& other, float weight);
    // Copies c0, c3, c1, c2 of each channel unchanged.
    void SetFrom(const SphericalHarmonicsL2& l2);
};

static_assert(sizeof(SphericalHarmonicsL1) == 48);
