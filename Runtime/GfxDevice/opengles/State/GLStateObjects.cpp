#include "Runtime/GfxDevice/opengles/State/GLStateObjects.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLWrapper.h"
#include "Runtime/Math/MathUtility.h"

#include <algorithm>

namespace
{
constexpr uint8_t kAllChannels = 15;
constexpr uint8_t kBlendZero = 0;
constexpr uint8_t kBlendOne = 1;

template <typename Key, typename Object, typename Fill>
Object* FindOrInsert(GLStateCache<Key, Object>& cache, const Key& key, Fill fill)
{
    auto it = cache.find(key);
    if (it != cache.end())
        return &it->second;
    Object object{};
    fill(object);
    return &cache.emplace(key, object).first->second;
}

GLboolean Bit(uint8_t mask, uint8_t bit)
{
    return (mask & bit) ? GL_TRUE : GL_FALSE;
}

// Engine write masks: 8 red, 4 green, 2 blue, 1 alpha.
void ColorMask(GLWrapper& api, uint8_t mask)
{
    api.gl.glColorMask(Bit(mask, 8), Bit(mask, 4), Bit(mask, 2), Bit(mask, 1));
}

void ColorMaskIndexed(GLWrapper& api, GLuint target, uint8_t mask)
{
    api.gl.glColorMaski(target, Bit(mask, 8), Bit(mask, 4), Bit(mask, 2), Bit(mask, 1));
}

bool SameFactors(const GLBlendTarget& a, const GLBlendTarget& b)
{
    return a.sourceColor == b.sourceColor && a.destinationColor == b.destinationColor &&
           a.sourceAlpha == b.sourceAlpha && a.destinationAlpha == b.destinationAlpha;
}

bool SameEquations(const GLBlendTarget& a, const GLBlendTarget& b)
{
    return a.colorEquation == b.colorEquation && a.alphaEquation == b.alphaEquation;
}

// The equation call a target asks for: advanced equations only where the driver has them, min and max
// only where it has those.
void ApplyEquation(GLWrapper& api, const GLBlendTarget& target, int32_t index)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if ((target.equationFlags & kGLBlendEquationMinMax) && !caps.hasBlendMinMax)
        return;
    if (target.equationFlags & kGLBlendEquationAdvanced)
    {
        if (!caps.hasAdvancedBlend)
            return;
        if (index < 0)
            api.gl.glBlendEquation(target.colorEquation);
        else
            api.gl.glBlendEquationi(GLuint(index), target.colorEquation);
        return;
    }
    if (index < 0)
        api.gl.glBlendEquationSeparate(target.colorEquation, target.alphaEquation);
    else
        api.gl.glBlendEquationSeparatei(GLuint(index), target.colorEquation, target.alphaEquation);
}

void ApplyFactors(GLWrapper& api, const GLBlendTarget& target, int32_t index)
{
    if (index < 0)
        api.gl.glBlendFuncSeparate(target.sourceColor, target.destinationColor, target.sourceAlpha,
                                   target.destinationAlpha);
    else
        api.gl.glBlendFuncSeparatei(GLuint(index), target.sourceColor, target.destinationColor, target.sourceAlpha,
                                    target.destinationAlpha);
}

void FillBase(DeviceBlendState& base, const GfxBlendStateDesc& desc)
{
    for (int32_t i = 0; i < kMaxRenderTargets; ++i)
    {
        const GfxBlendTargetDesc& in = desc.targets[i];
        base.renderTargets[i] = {in.writeMask,        in.sourceColor, in.destinationColor, in.sourceAlpha,
                                 in.destinationAlpha, in.colorOp,     in.alphaOp,          0};
    }
    base.flags = (desc.separateTargets ? 1u : 0u) | (desc.alphaToMask ? 2u : 0u);
}
} // namespace

GfxBlendStateDesc DefaultBlendDescription()
{
    GfxBlendStateDesc desc{};
    for (GfxBlendTargetDesc& target : desc.targets)
        target = {kBlendOne, kBlendZero, kBlendOne, kBlendZero, 0, 0, kAllChannels, 0};
    return desc;
}

GfxStencilStateDesc DefaultStencilDescription()
{
    return GfxStencilStateDesc{0, 255, 255, 0, {8, 0, 0, 0}, {8, 0, 0, 0}};
}

GLDepthStateObject* GLStateObjects::InsertDepthState(uint8_t depthWrite, uint8_t compareFunction)
{
    const GLDepthKey key = {uint8_t(depthWrite != 0 ? 1 : 0), compareFunction,
                            uint16_t(TranslateStencilCompare(compareFunction))};
    return FindOrInsert(m_Depth, key,
                        [&](GLDepthStateObject& object)
                        {
                            object.depthWrite = key.depthWrite;
                            object.compareFunction = key.compareFunction;
                            object.gl = key;
                        });
}

GLDepthStateObject* GLStateObjects::CreateDepthStateFromPacked(uint16_t packed)
{
    return CreateDepthState(uint8_t(packed & 0xFF), uint8_t(packed >> 8));
}

GLStencilStateObject* GLStateObjects::CreateStencilState(const GfxStencilStateDesc& desc)
{
    const GLStencilState key = TranslateStencilState(desc);
    return FindOrInsert(m_Stencil, key,
                        [&](GLStencilStateObject& object)
                        {
                            object.enabled = desc.enabled;
                            object.readMask = desc.readMask;
                            object.writeMask = desc.writeMask;
                            object.frontCompareFunction = desc.front.func;
                            object.frontPass = desc.front.passOp;
                            object.frontFail = desc.front.failOp;
                            object.frontDepthFail = desc.front.depthFailOp;
                            object.backCompareFunction = desc.back.func;
                            object.backPass = desc.back.passOp;
                            object.backFail = desc.back.failOp;
                            object.backDepthFail = desc.back.depthFailOp;
                            object.gl = key;
                        });
}

GLBlendStateObject* GLStateObjects::CreateBlendState(const GfxBlendStateDesc& desc)
{
    const GLBlendState key = TranslateBlendState(desc);
    return FindOrInsert(m_Blend, key,
                        [&](GLBlendStateObject& object)
                        {
                            FillBase(object, desc);
                            object.gl = key;
                        });
}

GLRasterStateObject* GLStateObjects::CreateRasterState(const GfxRasterStateDesc& desc)
{
    return CreateRasterState(
        GLRasterKey{desc.cullMode, TruncateToInt32Saturated(desc.depthBias), desc.slopeScaledDepthBias});
}

GLRasterStateObject* GLStateObjects::CreateRasterState(const GLRasterKey& key)
{
    return FindOrInsert(m_Raster, key,
                        [&](GLRasterStateObject& object)
                        {
                            object.cullMode = key.cullMode;
                            object.depthBias = float(key.depthBias);
                            object.slopeDepthBias = key.slopeDepthBias;
                            object.gl = key;
                        });
}

GLBlendStateObject* GLStateObjects::BlendWithWriteMask(const GLBlendStateObject* state, uint8_t writeMask)
{
    const GLBlendStateObject* source = state ? state : m_DefaultBlend;
    if (!source)
        return nullptr;
    GfxBlendStateDesc desc = source->gl.desc;
    bool changed = false;
    for (GfxBlendTargetDesc& target : desc.targets)
    {
        changed = changed || target.writeMask != writeMask;
        target.writeMask = writeMask;
    }
    return changed ? CreateBlendState(desc) : const_cast<GLBlendStateObject*>(source);
}

GLDepthStateObject* GLStateObjects::DepthWithWrite(const GLDepthStateObject* state, bool depthWrite)
{
    const GLDepthStateObject* source = state ? state : m_CurrentDepth;
    const uint8_t compare = source ? source->gl.compareFunction : 0;
    if (source && (source->gl.depthWrite != 0) == depthWrite)
        return const_cast<GLDepthStateObject*>(source);
    return CreateDepthState(depthWrite ? 1 : 0, compare);
}

GLStencilStateObject* GLStateObjects::StencilWithWriteMask(const GLStencilStateObject* state, uint8_t writeMask)
{
    GfxStencilStateDesc desc = state ? state->gl.desc : DefaultStencilDescription();
    if (state && desc.writeMask == writeMask)
        return const_cast<GLStencilStateObject*>(state);
    desc.writeMask = writeMask;
    return CreateStencilState(desc);
}

GLRasterStateObject* GLStateObjects::RasterWithCullMode(const GLRasterStateObject* state, int32_t cullMode)
{
    const GLRasterStateObject* source = state ? state : m_CurrentRaster;
    GLRasterKey key = source ? source->gl : GLRasterKey{2, 0, 0.0f};
    if (source && key.cullMode == cullMode)
        return const_cast<GLRasterStateObject*>(source);
    key.cullMode = cullMode;
    return CreateRasterState(key);
}

GLRasterStateObject* GLStateObjects::RasterWithAddedBias(const GLRasterStateObject* state, float depthBias,
                                                         float slopeBias)
{
    const GLRasterStateObject* source = state ? state : m_CurrentRaster;
    GLRasterKey key = source ? source->gl : GLRasterKey{2, 0, 0.0f};
    key.depthBias = TruncateToInt32Saturated(float(key.depthBias) + depthBias);
    key.slopeDepthBias += slopeBias;
    return CreateRasterState(key);
}

void GLStateObjects::MakeDefaults(bool zeroOneDefault)
{
    m_DefaultDepth = CreateDepthState(0, 0);
    GfxBlendStateDesc desc = DefaultBlendDescription();
    if (zeroOneDefault)
        for (GfxBlendTargetDesc& target : desc.targets)
        {
            target.sourceColor = target.sourceAlpha = kBlendZero;
            target.destinationColor = target.destinationAlpha = kBlendOne;
        }
    m_DefaultBlend = CreateBlendState(desc);
}

void GLStateObjects::RecordDefaultsAsCurrent()
{
    if (!m_DefaultDepth)
        MakeDefaults(false);
    m_CurrentDepth = m_DefaultDepth;
    m_CurrentBlend = CreateBlendState(DefaultBlendDescription());
    m_CurrentStencil = CreateStencilState(DefaultStencilDescription());
    m_StencilReference = 0;
    m_CurrentRaster = CreateRasterState(GLRasterKey{2, 0, 0.0f});
}

void GLStateObjects::ForgetCurrent()
{
    m_CurrentDepth = nullptr;
    m_CurrentStencil = nullptr;
    m_CurrentBlend = nullptr;
    m_CurrentRaster = nullptr;
}

void GLStateObjects::SetDepthState(const GLStateContext& context, const GLDepthStateObject* state)
{
    // Nothing can be written into a dummy depth surface.
    const GLDepthStateObject* next = context.dummyDepthSurface || !state ? m_DefaultDepth : state;
    if (!next || next == m_CurrentDepth)
        return;
    const GLDepthStateObject* previous = m_CurrentDepth;
    m_CurrentDepth = next;
    if (!previous || previous->gl.compareFunction != next->gl.compareFunction)
        context.api.gl.glDepthFunc(next->gl.glFunction);
    if (!previous || previous->gl.depthWrite != next->gl.depthWrite)
        context.api.gl.glDepthMask(next->gl.depthWrite ? GL_TRUE : GL_FALSE);
}

void GLStateObjects::SetStencilState(const GLStateContext& context, const GLStencilStateObject* state,
                                     int32_t reference)
{
    if (!state || (state == m_CurrentStencil && reference == m_StencilReference))
        return;
    m_CurrentStencil = state;
    m_StencilReference = reference;
    context.api.SetStencilState(&state->gl, reference);
}

void GLStateObjects::SetBlendState(const GLStateContext& context, const GLBlendStateObject* state)
{
    // Only a missing object means the default; an object whose masks are 0 switches colour writes off
    // (depth-only passes use it).
    const GLBlendStateObject* next = state ? state : m_DefaultBlend;
    if (context.dummyColorSurface)
        next = BlendWithWriteMask(next, 0);
    if (!next || next == m_CurrentBlend)
        return;
    const GLBlendStateObject* previous = m_CurrentBlend;
    m_CurrentBlend = next;
    ApplyBlend(context, *next, previous);
}

void GLStateObjects::ApplyBlend(const GLStateContext& context, const GLBlendStateObject& state,
                                const GLBlendStateObject* previousObject)
{
    GLWrapper& api = context.api;
    const GLBlendState& s = state.gl;
    const GLBlendState* p = previousObject ? &previousObject->gl : nullptr;
    const bool separate = s.desc.separateTargets != 0 && api.gl.glBlendFuncSeparatei && api.gl.glColorMaski;
    const bool previousSeparate = p && p->desc.separateTargets != 0;
    if (s.blendingNeeded)
    {
        api.EnableCapability(kGLCapBlend);
        const int32_t targets = separate ? std::clamp(context.activeRenderTargets, 1, kMaxRenderTargets) : 1;
        for (int32_t i = 0; i < targets; ++i)
        {
            const GLBlendTarget& target = s.targets[i];
            const uint8_t mask = s.desc.targets[i].writeMask;
            const int32_t index = separate ? i : -1;
            const bool sameMode = p && previousSeparate == (s.desc.separateTargets != 0);
            if (!sameMode || p->desc.targets[i].writeMask != mask)
            {
                if (separate)
                    ColorMaskIndexed(api, GLuint(i), mask);
                else
                    ColorMask(api, mask);
            }
            const bool sameFactors = sameMode && p->blendingNeeded && SameFactors(p->targets[i], target);
            if (!sameFactors)
                ApplyFactors(api, target, index);
            if (!(sameFactors && SameEquations(p->targets[i], target)))
                ApplyEquation(api, target, index);
        }
    }
    else
    {
        api.DisableCapability(kGLCapBlend);
        const uint8_t mask = s.desc.targets[0].writeMask;
        if (!p || previousSeparate || p->desc.targets[0].writeMask != mask)
            ColorMask(api, mask);
    }
    if (s.desc.alphaToMask)
        api.EnableCapability(kGLCapSampleAlphaToCoverage);
    else
        api.DisableCapability(kGLCapSampleAlphaToCoverage);
}

void GLStateObjects::SetRasterState(const GLStateContext& context, const GLRasterStateObject* state)
{
    const GLRasterStateObject* next = state;
    if (context.globalDepthBias != 0.0f || context.globalSlopeDepthBias != 0.0f)
        next = RasterWithAddedBias(next, context.globalDepthBias, context.globalSlopeDepthBias);
    if (context.forcedCullMode != -1)
        next = RasterWithCullMode(next, context.forcedCullMode);
    if (!next || next == m_CurrentRaster)
        return;
    const GLRasterStateObject* previous = m_CurrentRaster;
    m_CurrentRaster = next;
    GLWrapper& api = context.api;
    if (!previous || previous->gl.cullMode != next->gl.cullMode)
        api.SetCullMode(next->gl.cullMode);
    if (!previous || previous->gl.depthBias != next->gl.depthBias ||
        previous->gl.slopeDepthBias != next->gl.slopeDepthBias)
    {
        api.gl.glPolygonOffset(next->gl.slopeDepthBias, float(next->gl.depthBias));
        if (next->gl.depthBias == 0 && next->gl.slopeDepthBias == 0.0f)
            api.DisableCapability(kGLCapPolygonOffsetFill);
        else
            api.EnableCapability(kGLCapPolygonOffsetFill);
    }
}
