#pragma once

// What the GL device keeps per texture id (the record stored in the process-wide texture map), the GL
// tail of its render surfaces, and the operations that create, alias and release the GL objects behind
// those surfaces, sparse textures included. Device thread only; the map itself is shared under its lock.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstddef>
#include <cstdint>

class GLWrapper;
struct DeviceStateGLES;
struct GLFormatEntry;

struct GLTextureRecord
{
    uint32_t texture;
    // Frame stamp of the last write, compared with the barrier stamps.
    uint64_t writeStamp;
    uint32_t target;
    int32_t format;
    int32_t width, height, depth, mipCount;
    const GLFormatEntry* formatEntry;
};

// A render surface of the GL device: the common head, then the GL objects. Surfaces that alias one set
// of GL objects share the use counter.
struct RenderSurfaceGLES : RenderSurface
{
    int32_t* useCounter;
    uint32_t renderbuffer;
    int32_t format;
    uint32_t stencilRenderbuffer;
};
static_assert(sizeof(RenderSurfaceGLES) == sizeof(RenderSurface) + 16, "the GL tail is four words after the head");

inline RenderSurfaceGLES& AsGLSurface(RenderSurface& surface)
{
    return static_cast<RenderSurfaceGLES&>(surface);
}
inline const RenderSurfaceGLES& AsGLSurface(const RenderSurface& surface)
{
    return static_cast<const RenderSurfaceGLES&>(surface);
}

// Creation flags of render surfaces the GL code reads.
enum RenderSurfaceGLFlags : uint32_t
{
    kSurfaceFlagMipmaps = 0x02,
    kSurfaceFlagSRGB = 0x04,
    kSurfaceFlagDepthCompare = 0x08,
    kSurfaceFlagAutoMips = 0x80,
    kSurfaceFlagVRTexture = 0x400,
};

// A surface made without GL objects (creation flag 0x40): nothing is attached or written for it.
inline bool IsDummySurface(const RenderSurface* surface)
{
    return surface && (surface->flags & kRenderSurfaceCreationFailed) != 0;
}

// The record of an id in the texture map, null when it has none.
GLTextureRecord* FindTextureRecord(TextureID id);
// A record with the defaults (GL_TEXTURE_2D, format 8, sizes 1, no GL name).
GLTextureRecord* AllocateTextureRecord();
void FreeTextureRecord(GLTextureRecord* record);
// The record of the id, made with the defaults and inserted when absent. Null for ids the map refuses.
GLTextureRecord* GetOrCreateTextureRecordForId(TextureID id);
// As above for the surface's id; a record without a GL name gets a texture of the surface's dimension.
GLTextureRecord* GetOrCreateTextureRecord(GLWrapper& api, const RenderSurface& surface);
// The GL target of a texture dimension (2 ... 7); GL_TEXTURE_2D for others.
uint32_t GetTextureTargetForDimension(int32_t dimension);

// The device's texture deletion: the sparse entry, the units that hold it, the map entry, the GL texture
// and the record go. Nothing for an id without a record.
void DeleteTextureGL(DeviceStateGLES& state, TextureID id);

void CreateColorSurfaceGL(DeviceStateGLES& state, RenderSurface& surface, int32_t format);
void CreateDepthSurfaceGL(DeviceStateGLES& state, RenderSurface& surface, int32_t format);
void AllocateSurfaceStorage(DeviceStateGLES& state, RenderSurface& surface);
// Drops the surface's reference to its GL objects; the last one deletes them. A surface released before
// (or never created) has no counter and is left alone.
void ReleaseSurfaceGL(DeviceStateGLES& state, RenderSurface& surface);
// One more reference to the surface's GL objects; a non-zero alias id gets a copy of the texture record.
void AliasSurfaceGL(RenderSurface& surface, TextureID alias);
void InitDummySurface(RenderSurface& surface, bool isColor, int32_t width, int32_t height);

struct SparseTileSize
{
    int32_t width, height;
};
// Makes the id's texture sparse; tile size (0, 0) when the driver refused the size.
SparseTileSize CreateSparseTextureGL(DeviceStateGLES& state, TextureID id, int32_t width, int32_t height,
                                     int32_t format, int32_t mipCount);
// Commits the tile's pages (when below the sparse levels) and uploads its pixels when given; nothing for
// an id that is not sparse.
void UploadSparseTileGL(DeviceStateGLES& state, TextureID id, int32_t tileX, int32_t tileY, int32_t mipLevel,
                        const void* pixels);
void EraseSparseTexture(TextureID id);
bool IsSparseTexture(TextureID id);
