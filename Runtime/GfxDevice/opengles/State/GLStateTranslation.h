#pragma once

// The blend and stencil descriptions as the GL device applies them: the engine's description kept
// beside its values translated to GL enums once, so applying a state is a handful of GL calls without
// table lookups. The engine values come from shader data; a value outside its table is reported once
// per table and takes the pass-through entry (One or Zero, Add, GL_ALWAYS, GL_KEEP).

#include "Runtime/GfxDevice/GfxDeviceDescs.h"

#include <cstdint>

// Per-target equation flags.
enum GLBlendEquationFlags : uint16_t
{
    kGLBlendEquationMinMax = 1,
    kGLBlendEquationAdvanced = 2,
};

struct GLBlendTarget
{
    uint16_t sourceColor;
    uint16_t destinationColor;
    uint16_t sourceAlpha;
    uint16_t destinationAlpha;
    uint16_t colorEquation;
    uint16_t alphaEquation;
    uint16_t equationFlags;
};
static_assert(sizeof(GLBlendTarget) == 14, "seven GL words per target");

struct GLBlendState
{
    GfxBlendStateDesc desc;
    GLBlendTarget targets[8];
    // Separate blending requested, or a target that is not One/Zero/Add for colour and alpha.
    bool blendingNeeded;
    uint8_t padding[3];
};
static_assert(sizeof(GLBlendState) == 68 + 8 * 14 + 4, "compared as raw bytes by the blend cache");

struct GLStencilState
{
    GfxStencilStateDesc desc;
    // GL enums: compare function, pass, stencil-fail and depth-fail operations.
    uint16_t front[4];
    uint16_t back[4];
};
static_assert(sizeof(GLStencilState) == 28, "compared as raw bytes by the stencil cache");

// Source factors fall back to GL_ONE, destination factors to GL_ZERO.
uint32_t TranslateBlendFactor(int32_t value, bool destination);
uint32_t TranslateBlendOperation(int32_t value);
// The GL functions of engine compare functions 0 (disabled) to 8 (always); inline, as every depth
// state lookup translates its key.
inline constexpr uint32_t kGLCompareFunctions[9] = {0x0207, 0x0200, 0x0201, 0x0202, 0x0203,
                                                    0x0204, 0x0205, 0x0206, 0x0207};
uint32_t TranslateStencilCompareOutOfRange(int32_t value);
inline uint32_t TranslateStencilCompare(int32_t value)
{
    return uint32_t(value) < 9u ? kGLCompareFunctions[value] : TranslateStencilCompareOutOfRange(value);
}
uint32_t TranslateStencilOperation(int32_t value);
// kGLBlendEquationMinMax for operations 3 and 4, kGLBlendEquationAdvanced for 21 to 35.
uint16_t BlendEquationFlags(int32_t colorOperation, int32_t alphaOperation);

GLBlendState TranslateBlendState(const GfxBlendStateDesc& desc);
// Lets each table report again (tests).
void ResetRenderStateRangeReports();
GLStencilState TranslateStencilState(const GfxStencilStateDesc& desc);
