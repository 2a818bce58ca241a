#include "Runtime/GfxDevice/opengles/State/GLStateTranslation.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/GfxDevice/opengles/GLEnums.h"

#include <atomic>

#ifndef GL_MULTIPLY_KHR
#define GL_MULTIPLY_KHR 0x9294
#define GL_SCREEN_KHR 0x9295
#define GL_OVERLAY_KHR 0x9296
#define GL_DARKEN_KHR 0x9297
#define GL_LIGHTEN_KHR 0x9298
#define GL_COLORDODGE_KHR 0x9299
#define GL_COLORBURN_KHR 0x929A
#define GL_HARDLIGHT_KHR 0x929B
#define GL_SOFTLIGHT_KHR 0x929C
#define GL_DIFFERENCE_KHR 0x929E
#define GL_EXCLUSION_KHR 0x92A0
#define GL_HSL_HUE_KHR 0x92AD
#define GL_HSL_SATURATION_KHR 0x92AE
#define GL_HSL_COLOR_KHR 0x92AF
#define GL_HSL_LUMINOSITY_KHR 0x92B0
#endif

namespace
{
constexpr uint32_t kFactors[11] = {
    GL_ZERO,
    GL_ONE,
    GL_DST_COLOR,
    GL_SRC_COLOR,
    GL_ONE_MINUS_DST_COLOR,
    GL_SRC_ALPHA,
    GL_ONE_MINUS_SRC_COLOR,
    GL_DST_ALPHA,
    GL_ONE_MINUS_DST_ALPHA,
    GL_SRC_ALPHA_SATURATE,
    GL_ONE_MINUS_SRC_ALPHA,
};

// 0-4 equations, 5-20 logic operations, 21-35 advanced equations.
constexpr uint32_t kOperations[36] = {
    GL_FUNC_ADD,
    GL_FUNC_SUBTRACT,
    GL_FUNC_REVERSE_SUBTRACT,
    GL_MIN,
    GL_MAX,
    GL_CLEAR,
    GL_SET,
    GL_COPY,
    GL_COPY_INVERTED,
    GL_NOOP,
    GL_INVERT,
    GL_AND,
    GL_NAND,
    GL_OR,
    GL_NOR,
    GL_XOR,
    GL_EQUIV,
    GL_AND_REVERSE,
    GL_AND_INVERTED,
    GL_OR_REVERSE,
    GL_OR_INVERTED,
    GL_MULTIPLY_KHR,
    GL_SCREEN_KHR,
    GL_OVERLAY_KHR,
    GL_DARKEN_KHR,
    GL_LIGHTEN_KHR,
    GL_COLORDODGE_KHR,
    GL_COLORBURN_KHR,
    GL_HARDLIGHT_KHR,
    GL_SOFTLIGHT_KHR,
    GL_DIFFERENCE_KHR,
    GL_EXCLUSION_KHR,
    GL_HSL_HUE_KHR,
    GL_HSL_SATURATION_KHR,
    GL_HSL_COLOR_KHR,
    GL_HSL_LUMINOSITY_KHR,
};

static_assert(kGLCompareFunctions[0] == GL_ALWAYS && kGLCompareFunctions[1] == GL_NEVER &&
                  kGLCompareFunctions[2] == GL_LESS && kGLCompareFunctions[3] == GL_EQUAL &&
                  kGLCompareFunctions[4] == GL_LEQUAL && kGLCompareFunctions[5] == GL_GREATER &&
                  kGLCompareFunctions[6] == GL_NOTEQUAL && kGLCompareFunctions[7] == GL_GEQUAL &&
                  kGLCompareFunctions[8] == GL_ALWAYS,
              "the compare table is GL's");
constexpr uint32_t kStencilOperations[8] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                            GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};

enum OutOfRangeTable
{
    kTableFactor,
    kTableOperation,
    kTableCompare,
    kTableStencilOperation,
    kTableCount,
};

constexpr const char* kTableNames[kTableCount] = {"blend factor", "blend operation", "compare function",
                                                  "stencil operation"};
constexpr const char* kFallbackNames[kTableCount] = {"One or Zero", "Add", "Always", "Keep"};

// Shader data may be corrupt; one report per table is enough to find it.
std::atomic<bool> s_Reported[kTableCount];

void ReportOutOfRange(OutOfRangeTable table, int32_t value)
{
    if (s_Reported[table].load(std::memory_order_relaxed) ||
        s_Reported[table].exchange(true, std::memory_order_relaxed))
        return;
    const EngineString message = FormatString("Render state %s %d is not a known value; %s is used instead",
                                              kTableNames[table], value, kFallbackNames[table]);
    LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
}

template <uint32_t N>
uint32_t Lookup(const uint32_t (&table)[N], int32_t value, OutOfRangeTable name, uint32_t fallback)
{
    if (value >= 0 && uint32_t(value) < N)
        return table[value];
    ReportOutOfRange(name, value);
    return fallback;
}

bool IsMinMax(int32_t operation)
{
    return operation == 3 || operation == 4;
}

bool IsAdvanced(int32_t operation)
{
    return operation >= 21 && operation <= 35;
}
} // namespace

void ResetRenderStateRangeReports()
{
    for (std::atomic<bool>& reported : s_Reported)
        reported.store(false, std::memory_order_relaxed);
}

uint32_t TranslateBlendFactor(int32_t value, bool destination)
{
    return Lookup(kFactors, value, kTableFactor, destination ? GL_ZERO : GL_ONE);
}

uint32_t TranslateBlendOperation(int32_t value)
{
    return Lookup(kOperations, value, kTableOperation, GL_FUNC_ADD);
}

uint32_t TranslateStencilCompareOutOfRange(int32_t value)
{
    return Lookup(kGLCompareFunctions, value, kTableCompare, GL_ALWAYS);
}

uint32_t TranslateStencilOperation(int32_t value)
{
    return Lookup(kStencilOperations, value, kTableStencilOperation, GL_KEEP);
}

uint16_t BlendEquationFlags(int32_t colorOperation, int32_t alphaOperation)
{
    uint16_t flags = 0;
    if (IsMinMax(colorOperation) || IsMinMax(alphaOperation))
        flags |= kGLBlendEquationMinMax;
    if (IsAdvanced(colorOperation) || IsAdvanced(alphaOperation))
        flags |= kGLBlendEquationAdvanced;
    return flags;
}

GLBlendState TranslateBlendState(const GfxBlendStateDesc& desc)
{
    GLBlendState state = {};
    state.desc = desc;
    state.blendingNeeded = desc.separateTargets != 0;
    for (int32_t i = 0; i < 8; ++i)
    {
        const GfxBlendTargetDesc& in = desc.targets[i];
        GLBlendTarget& out = state.targets[i];
        out.sourceColor = uint16_t(TranslateBlendFactor(in.sourceColor, false));
        out.destinationColor = uint16_t(TranslateBlendFactor(in.destinationColor, true));
        out.sourceAlpha = uint16_t(TranslateBlendFactor(in.sourceAlpha, false));
        out.destinationAlpha = uint16_t(TranslateBlendFactor(in.destinationAlpha, true));
        out.colorEquation = uint16_t(TranslateBlendOperation(in.colorOp));
        out.alphaEquation = uint16_t(TranslateBlendOperation(in.alphaOp));
        out.equationFlags = BlendEquationFlags(in.colorOp, in.alphaOp);
        const bool passThrough = out.sourceColor == GL_ONE && out.destinationColor == GL_ZERO &&
                                 out.sourceAlpha == GL_ONE && out.destinationAlpha == GL_ZERO &&
                                 out.colorEquation == GL_FUNC_ADD && out.alphaEquation == GL_FUNC_ADD;
        if (!passThrough)
            state.blendingNeeded = true;
    }
    return state;
}

GLStencilState TranslateStencilState(const GfxStencilStateDesc& desc)
{
    GLStencilState state = {};
    state.desc = desc;
    const GfxStencilFaceDesc* faces[2] = {&desc.front, &desc.back};
    uint16_t* out[2] = {state.front, state.back};
    for (int32_t f = 0; f < 2; ++f)
    {
        out[f][0] = uint16_t(TranslateStencilCompare(faces[f]->func));
        out[f][1] = uint16_t(TranslateStencilOperation(faces[f]->passOp));
        out[f][2] = uint16_t(TranslateStencilOperation(faces[f]->failOp));
        out[f][3] = uint16_t(TranslateStencilOperation(faces[f]->depthFailOp));
    }
    return state;
}
