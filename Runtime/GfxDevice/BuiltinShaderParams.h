#pragma once

// The values of the engine's built-in shader parameters that the device keeps for the back ends, in the
// order of the built-in name tables (113 vectors, 19 matrices, 23 textures).

#include "Runtime/Math/Matrix/Matrix4x4f.h"

#include <cstdint>

struct BuiltinVector4
{
    float x, y, z, w;
};

// Five words whose meanings the readers settle; only their initial values are fixed here.
struct BuiltinTextureRecord
{
    int32_t words[5];
};

enum BuiltinMatrixParam
{
    kBuiltinMatrixProjection = 0,
    kBuiltinMatrixView = 1,
    kBuiltinMatrixInverseView = 2,
    kBuiltinMatrixViewProjection = 3,
    kBuiltinMatrixCount = 19
};

enum BuiltinVectorParam
{
    kBuiltinVectorProjectionParams = 0,
    kBuiltinVectorStereoEyeIndex = 1,
    kBuiltinVectorCount = 113
};

constexpr int kBuiltinTextureCount = 23;

struct BuiltinShaderParamValues
{
    uint8_t dirty;
    BuiltinVector4 vectors[kBuiltinVectorCount];
    Matrix4x4f matrices[kBuiltinMatrixCount];
    BuiltinTextureRecord textures[kBuiltinTextureCount];

    // Every matrix zero, x of vectors 8..15 1.0 (the rest zero), texture records (0, 0, 1, 0, -1).
    void Reset();
};
