#include "Runtime/GfxDevice/opengles/Textures/TextureRecordsGLES.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GLTranslationTables.h"
#include "Runtime/GfxDevice/opengles/GLWrapper.h"
#include "Runtime/GfxDevice/opengles/State/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/State/ProgramApplicationGLES.h"
#include "Runtime/Graphics/Formats/GraphicsFormat.h"
#include "Runtime/Graphics/Image/ImageSizes.h"

#include <algorithm>
#include <map>
#include <new>

namespace
{
// The separate stencil buffer of a depth surface whose format has no room for stencil.
constexpr int32_t kStencilOnlyFormat = 88;

struct SparseTextureEntry
{
    int32_t width, height;
    int32_t tileWidth, tileHeight;
    int32_t sparseLevels;
    int32_t format;
};
// Device thread only, like every sparse operation.
std::map<TextureID, SparseTextureEntry>& SparseTextures()
{
    static std::map<TextureID, SparseTextureEntry> s_Entries;
    return s_Entries;
}

void BindRecordOnUnitZero(DeviceStateGLES& state, const GLTextureRecord* record)
{
    if (record)
        BindTextureToUnit(state, record->texture, record->target, 0, -1);
    else
        BindTextureToUnit(state, 0, GL_TEXTURE_2D, 0, -1);
}

int32_t* NewUseCounter()
{
    auto* counter = static_cast<int32_t*>(MallocWithLabel(sizeof(int32_t), alignof(int32_t), kLabelGfxDevice));
    *counter = 1;
    return counter;
}

void CreateSurfaceGL(DeviceStateGLES& state, RenderSurface& head, int32_t format)
{
    RenderSurfaceGLES& surface = AsGLSurface(head);
    surface.format = format;
    surface.useCounter = NewUseCounter();
    const int32_t maxSamples = std::max(GLCaps().maxSamples, 1);
    surface.samples = std::clamp(surface.samples, 1, maxSamples);
    // A dummy surface keeps its counter and gets no GL objects at all.
    if (IsDummySurface(&surface))
        return;
    GLTextureRecord* record = FindTextureRecord(surface.textureID);
    if (surface.textureID != 0 && surface.renderbuffer == 0 && state.api)
        record = GetOrCreateTextureRecord(*state.api, surface);
    if (record)
        record->format = format;
    AllocateSurfaceStorage(state, surface);
}
} // namespace

GLTextureRecord* FindTextureRecord(TextureID id)
{
    return id == 0 ? nullptr : static_cast<GLTextureRecord*>(FindTextureIdMapEntry(id));
}

GLTextureRecord* AllocateTextureRecord()
{
    void* memory = MallocWithLabel(sizeof(GLTextureRecord), alignof(GLTextureRecord), kLabelGfxDevice);
    return new (memory) GLTextureRecord{0, 0, GL_TEXTURE_2D, 8, 1, 1, 1, 1, nullptr};
}

void FreeTextureRecord(GLTextureRecord* record)
{
    if (record)
        FreeWithLabel(record, kLabelGfxDevice);
}

GLTextureRecord* GetOrCreateTextureRecordForId(TextureID id)
{
    if (GLTextureRecord* record = FindTextureRecord(id))
        return record;
    GLTextureRecord* record = AllocateTextureRecord();
    if (!RegisterTextureIdMapEntry(id, record))
    {
        FreeTextureRecord(record);
        return nullptr;
    }
    return record;
}

uint32_t GetTextureTargetForDimension(int32_t dimension)
{
    switch (dimension)
    {
    case 3:
        return GL_TEXTURE_3D;
    case 4:
        return GL_TEXTURE_CUBE_MAP;
    case 5:
        return GL_TEXTURE_2D_ARRAY;
    case 6:
        return GL_TEXTURE_CUBE_MAP_ARRAY;
    case 7:
        return GL_TEXTURE_BUFFER;
    default:
        return GL_TEXTURE_2D;
    }
}

GLTextureRecord* GetOrCreateTextureRecord(GLWrapper& api, const RenderSurface& surface)
{
    GLTextureRecord* record = GetOrCreateTextureRecordForId(surface.textureID);
    if (record && record->texture == 0)
    {
        record->texture = api.CreateTextureName();
        record->target = GetTextureTargetForDimension(surface.dimension);
    }
    return record;
}

void DeleteTextureGL(DeviceStateGLES& state, TextureID id)
{
    GLTextureRecord* record = FindTextureRecord(id);
    if (!record)
        return;
    EraseSparseTexture(id);
    const int32_t units = std::clamp(GetGraphicsCaps().maxTextureUnits, 0, kDeviceTextureUnits);
    for (int32_t unit = 0; unit < units; ++unit)
        if (state.textureUnits[unit].texture == int32_t(record->texture))
            ResetTextureUnitEntry(state.textureUnits[unit]);
    UnregisterTextureIdMapEntry(id);
    if (state.api)
        state.api->DeleteTexture(record->texture);
    FreeTextureRecord(record);
}

void CreateColorSurfaceGL(DeviceStateGLES& state, RenderSurface& surface, int32_t format)
{
    CreateSurfaceGL(state, surface, format);
}

void CreateDepthSurfaceGL(DeviceStateGLES& state, RenderSurface& surface, int32_t format)
{
    CreateSurfaceGL(state, surface, format);
    GLTextureRecord* record = FindTextureRecord(surface.textureID);
    if (!state.api || !record || record->texture == 0 || !(surface.flags & kSurfaceFlagDepthCompare) ||
        surface.samples > 1)
        return;
    BindTextureToUnit(state, record->texture, record->target, 0, -1);
    state.api->gl.glTexParameteri(record->target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    state.api->gl.glTexParameteri(record->target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
}

void AllocateSurfaceStorage(DeviceStateGLES& state, RenderSurface& head)
{
    if (!state.api)
        return;
    GLWrapper& api = *state.api;
    RenderSurfaceGLES& surface = AsGLSurface(head);
    GLTextureRecord* record = FindTextureRecord(surface.textureID);
    BindRecordOnUnitZero(state, record);
    if (record && record->texture != 0)
    {
        record->formatEntry = &GetGLFormatEntry(api.Tables(), surface.format);
        // A texture owned by the VR module would be made by it; no VR module is built into this player,
        // so those surfaces take the ordinary path.
        int32_t mipCount = 1;
        if (surface.flags & kSurfaceFlagMipmaps)
            mipCount =
                CalculateMipMapCount3D(surface.width, surface.height, surface.dimension == 3 ? surface.depth : 1);
        const int32_t levels = api.AllocateTexture(record->texture, record->target, surface.format, mipCount,
                                                   surface.width, surface.height, surface.depth);
        record->width = surface.width;
        record->height = surface.height;
        record->depth = surface.dimension == 4 ? 6 : surface.depth;
        record->mipCount = levels;
        if (surface.dimension == 2)
        {
            // Bilinear and clamped; the compare state is the depth surface's own business.
            const GLSamplerState sampler = {1, 1, 1, 1, 0, 0.0f, levels > 1, 2};
            api.ApplySamplerState(record->target, sampler, 1);
        }
        return;
    }
    if (surface.renderbuffer == 0)
        surface.renderbuffer = api.CreateRenderbuffer(surface.samples, surface.format, surface.width, surface.height);
    const GraphicsCapsGLES& caps = GLCaps();
    // Packed depth-stencil storage, which desktop GL always has, holds the stencil bits itself.
    const bool stencilInDepth = caps.hasPackedDepthStencil || caps.isDesktopLevel;
    if (!surface.isColor && surface.stencilRenderbuffer == 0 && !stencilInDepth && IsStencilFormat(surface.format))
        surface.stencilRenderbuffer =
            api.CreateRenderbuffer(surface.samples, kStencilOnlyFormat, surface.width, surface.height);
}

void ReleaseSurfaceGL(DeviceStateGLES& state, RenderSurface& head)
{
    RenderSurfaceGLES& surface = AsGLSurface(head);
    if (!surface.useCounter)
        return;
    int32_t* counter = surface.useCounter;
    // Whatever happens to the objects, this surface holds no reference any more: a second release of it
    // must not touch the counter, which may be freed below or belong to the remaining owners.
    surface.useCounter = nullptr;
    if (--*counter > 0)
    {
        if (surface.textureID != 0)
        {
            GLTextureRecord* record = FindTextureRecord(surface.textureID);
            UnregisterTextureIdMapEntry(surface.textureID);
            FreeTextureRecord(record);
        }
        return;
    }
    FreeWithLabel(counter, kLabelGfxDevice);
    if (surface.textureID != 0)
        DeleteTextureGL(state, surface.textureID);
    if (state.api)
    {
        state.api->DeleteRenderbuffer(surface.renderbuffer);
        state.api->DeleteRenderbuffer(surface.stencilRenderbuffer);
    }
}

void AliasSurfaceGL(RenderSurface& head, TextureID alias)
{
    RenderSurfaceGLES& surface = AsGLSurface(head);
    if (surface.useCounter)
        ++*surface.useCounter;
    if (alias == 0)
        return;
    const GLTextureRecord* source = FindTextureRecord(surface.textureID);
    if (!source)
        return;
    GLTextureRecord* copy = AllocateTextureRecord();
    *copy = *source;
    if (GLTextureRecord* previous = FindTextureRecord(alias))
        FreeTextureRecord(previous);
    if (!RegisterTextureIdMapEntry(alias, copy))
        FreeTextureRecord(copy);
}

void InitDummySurface(RenderSurface& head, bool isColor, int32_t width, int32_t height)
{
    RenderSurfaceGLES& surface = AsGLSurface(head);
    surface.samples = 1;
    surface.dimension = 2;
    surface.width = width;
    surface.height = height;
    surface.depth = 1;
    surface.flags = kRenderSurfaceCreationFailed;
    surface.isColor = isColor ? 1 : 0;
    surface.useCounter = NewUseCounter();
}

SparseTileSize CreateSparseTextureGL(DeviceStateGLES& state, TextureID id, int32_t width, int32_t height,
                                     int32_t format, int32_t mipCount)
{
    EraseSparseTexture(id);
    GLTextureRecord* record = GetOrCreateTextureRecordForId(id);
    if (!record || !state.api)
        return {0, 0};
    GLWrapper& api = *state.api;
    if (record->texture == 0)
    {
        record->texture = api.CreateTextureName();
        record->target = GL_TEXTURE_2D;
    }
    BindRecordOnUnitZero(state, record);
    int32_t tileWidth = 0, tileHeight = 0, sparseLevels = 0;
    if (!api.CreateSparseTexture(GL_TEXTURE_2D, mipCount, format, width, height, &tileWidth, &tileHeight,
                                 &sparseLevels))
        return {0, 0};
    SparseTextureEntry entry = {
        width, height, tileWidth > 0 ? tileWidth : 1, tileHeight > 0 ? tileHeight : 1, std::max(sparseLevels, 0),
        format};
    SparseTextures()[id] = entry;
    return {entry.tileWidth, entry.tileHeight};
}

void UploadSparseTileGL(DeviceStateGLES& state, TextureID id, int32_t tileX, int32_t tileY, int32_t mipLevel,
                        const void* pixels)
{
    auto it = SparseTextures().find(id);
    if (it == SparseTextures().end() || !state.api || mipLevel < 0 || mipLevel > 31)
        return;
    const SparseTextureEntry entry = it->second;
    GLWrapper& api = *state.api;
    const int32_t x = tileX * entry.tileWidth;
    const int32_t y = tileY * entry.tileHeight;
    GLTextureRecord* record = GetOrCreateTextureRecordForId(id);
    if (!record)
        return;
    if (record->texture == 0)
    {
        record->texture = api.CreateTextureName();
        record->target = GL_TEXTURE_2D;
    }
    BindRecordOnUnitZero(state, record);
    if (mipLevel < entry.sparseLevels)
        api.CommitSparseTexturePages(GL_TEXTURE_2D, mipLevel, x, y, 0, entry.tileWidth, entry.tileHeight, 1,
                                     pixels != nullptr);
    if (!pixels)
        return;
    const int32_t width = std::min(entry.tileWidth, std::max(1, entry.width >> mipLevel));
    const int32_t height = std::min(entry.tileHeight, std::max(1, entry.height >> mipLevel));
    api.UploadTextureSubImage(record->texture, GL_TEXTURE_2D, entry.format, mipLevel, x, y, 0, width, height, 1,
                              size_t(ComputeTextureSize(width, height, entry.format)), pixels);
}

void EraseSparseTexture(TextureID id)
{
    SparseTextures().erase(id);
}

bool IsSparseTexture(TextureID id)
{
    return SparseTextures().count(id) != 0;
}
