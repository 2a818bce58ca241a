#pragma once

// The device's depth, stencil, blend and raster state objects: one cached record per distinct GL-level
// description, kept for the device's life, so equal descriptions give the same pointer and setting a
// state compares pointers first; a change issues only the GL calls whose values differ from the state
// applied last. The records derive from the device interface's state objects, which callers keep.

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/GfxDevice/DeviceStateObjects.h"
#include "Runtime/GfxDevice/GfxDeviceDescs.h"
#include "Runtime/GfxDevice/opengles/State/GLStateTranslation.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>

class GLWrapper;

struct GLDepthKey
{
    uint8_t depthWrite;
    uint8_t compareFunction;
    uint16_t glFunction;
};
static_assert(sizeof(GLDepthKey) == 4 && offsetof(GLDepthKey, glFunction) == 2, "compared as one word");

struct GLRasterKey
{
    int32_t cullMode;
    int32_t depthBias;
    float slopeDepthBias;
};
static_assert(sizeof(GLRasterKey) == 12, "compared as raw bytes by the raster cache");

struct GLDepthStateObject : DeviceDepthState
{
    GLDepthKey gl;
};
struct GLStencilStateObject : DeviceStencilState
{
    GLStencilState gl;
};
struct GLBlendStateObject : DeviceBlendState
{
    GLBlendState gl;
};
struct GLRasterStateObject : DeviceRasterState
{
    GLRasterKey gl;
};

// Keys compare as whole records: word by word, which orders equal bytes together without a library call
// per node (the order itself is of no concern, only that equal records meet).
template <typename Key>
struct GLStateKeyLess
{
    static_assert(sizeof(Key) % 4 == 0, "state keys are whole words");
    bool operator()(const Key& a, const Key& b) const
    {
        const auto* p = reinterpret_cast<const uint8_t*>(&a);
        const auto* q = reinterpret_cast<const uint8_t*>(&b);
        for (size_t i = 0; i < sizeof(Key); i += 4)
        {
            uint32_t x, y;
            std::memcpy(&x, p + i, 4);
            std::memcpy(&y, q + i, 4);
            if (x != y)
                return x < y;
        }
        return false;
    }
};

template <typename Key, typename Object>
using GLStateCache =
    std::map<Key, Object, GLStateKeyLess<Key>, LabelledStlAllocator<std::pair<const Key, Object>, kLabelGfxDevice>>;

// What the setters need of the render targets and the device base.
struct GLStateContext
{
    GLWrapper& api;
    // The current framebuffer's first colour and its depth surface are dummies (creation flag 0x40).
    bool dummyColorSurface;
    bool dummyDepthSurface;
    int32_t activeRenderTargets;
    float globalDepthBias;
    float globalSlopeDepthBias;
    // -1: none.
    int32_t forcedCullMode;
};

class GLStateObjects
{
public:
    GLStateObjects() = default;
    // The depth slots point into this object's own cache.
    GLStateObjects(const GLStateObjects&) = delete;
    GLStateObjects& operator=(const GLStateObjects&) = delete;

    // Engine compare functions 0 (disabled) to 8 (always) map through the stencil compare table.
    // Inline: the hit is one load.
    GLDepthStateObject* CreateDepthState(uint8_t depthWrite, uint8_t compareFunction)
    {
        // The 512 descriptions each have a slot of their own: a hit is one load.
        GLDepthStateObject*& slot = m_DepthSlots[(depthWrite != 0 ? 256u : 0u) + compareFunction];
        if (!slot)
            slot = InsertDepthState(depthWrite, compareFunction);
        return slot;
    }
    // Low byte depth write, high byte compare function.
    GLDepthStateObject* CreateDepthStateFromPacked(uint16_t packed);
    GLStencilStateObject* CreateStencilState(const GfxStencilStateDesc& desc);
    GLBlendStateObject* CreateBlendState(const GfxBlendStateDesc& desc);
    // Biases are truncated toward zero.
    GLRasterStateObject* CreateRasterState(const GfxRasterStateDesc& desc);
    GLRasterStateObject* CreateRasterState(const GLRasterKey& key);

    // Variants: the object (null: the default blend object, or the current depth or raster object) with
    // one field replaced; the object itself when nothing changes.
    GLBlendStateObject* BlendWithWriteMask(const GLBlendStateObject* state, uint8_t writeMask);
    GLDepthStateObject* DepthWithWrite(const GLDepthStateObject* state, bool depthWrite);
    GLStencilStateObject* StencilWithWriteMask(const GLStencilStateObject* state, uint8_t writeMask);
    GLRasterStateObject* RasterWithCullMode(const GLRasterStateObject* state, int32_t cullMode);
    // The biases raised by the given amounts; the new depth bias is truncated toward zero.
    GLRasterStateObject* RasterWithAddedBias(const GLRasterStateObject* state, float depthBias, float slopeBias);

    // The default depth object (writes off, always) and the default blend object (all channels, One/Zero
    // and Add, or with zeroOneDefault Zero/One), made by the device's state reset.
    void MakeDefaults(bool zeroOneDefault);
    // The default objects as the current ones: what the default GL state holds.
    void RecordDefaultsAsCurrent();
    // Nothing is current: the next set of each kind applies everything.
    void ForgetCurrent();

    void SetDepthState(const GLStateContext& context, const GLDepthStateObject* state);
    void SetStencilState(const GLStateContext& context, const GLStencilStateObject* state, int32_t reference);
    void SetBlendState(const GLStateContext& context, const GLBlendStateObject* state);
    void SetRasterState(const GLStateContext& context, const GLRasterStateObject* state);

    const GLDepthStateObject* CurrentDepth() const { return m_CurrentDepth; }
    const GLStencilStateObject* CurrentStencil() const { return m_CurrentStencil; }
    const GLBlendStateObject* CurrentBlend() const { return m_CurrentBlend; }
    const GLRasterStateObject* CurrentRaster() const { return m_CurrentRaster; }
    int32_t CurrentStencilReference() const { return m_StencilReference; }
    const GLDepthStateObject* DefaultDepth() const { return m_DefaultDepth; }
    const GLBlendStateObject* DefaultBlend() const { return m_DefaultBlend; }

    size_t DepthCacheSize() const { return m_Depth.size(); }
    size_t StencilCacheSize() const { return m_Stencil.size(); }
    size_t BlendCacheSize() const { return m_Blend.size(); }
    size_t RasterCacheSize() const { return m_Raster.size(); }

private:
    GLDepthStateObject* InsertDepthState(uint8_t depthWrite, uint8_t compareFunction);
    void ApplyBlend(const GLStateContext& context, const GLBlendStateObject& state, const GLBlendStateObject* previous);

    GLStateCache<GLDepthKey, GLDepthStateObject> m_Depth;
    // By depth write (0, 256) + compare byte; null until the description is first made.
    GLDepthStateObject* m_DepthSlots[512] = {};
    GLStateCache<GLStencilState, GLStencilStateObject> m_Stencil;
    GLStateCache<GLBlendState, GLBlendStateObject> m_Blend;
    GLStateCache<GLRasterKey, GLRasterStateObject> m_Raster;

    const GLDepthStateObject* m_CurrentDepth = nullptr;
    const GLStencilStateObject* m_CurrentStencil = nullptr;
    const GLBlendStateObject* m_CurrentBlend = nullptr;
    const GLRasterStateObject* m_CurrentRaster = nullptr;
    int32_t m_StencilReference = 0;
    const GLDepthStateObject* m_DefaultDepth = nullptr;
    const GLBlendStateObject* m_DefaultBlend = nullptr;
};

// The blend description of the default blend object: every target writes all channels, One/Zero, Add.
GfxBlendStateDesc DefaultBlendDescription();
GfxStencilStateDesc DefaultStencilDescription();
