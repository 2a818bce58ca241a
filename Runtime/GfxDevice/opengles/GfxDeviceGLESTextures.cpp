// The GL device's texture operations: uploads of every dimension, native textures, mipmaps, the texture
// copies, screenshots and read-backs of the bound target, debug names.

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Programs/ParameterValueStream.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GLTranslationTables.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/State/ProgramApplicationGLES.h"
#include "Runtime/GfxDevice/opengles/Textures/TextureUploadGLES.h"
#include "Runtime/Graphics/Formats/GraphicsFormat.h"
#include "Runtime/Graphics/Formats/TextureFormat.h"
#include "Runtime/Graphics/Image/GraphicsFormatConversion.h"

#include <algorithm>
#include <vector>

namespace
{
// Stamp slots of the barrier bits the texture paths check.
constexpr int32_t kTextureFetchSlot = 3;
constexpr int32_t kTextureUpdateSlot = 7;

bool WrittenSinceBarrier(const DeviceStateGLES& state, const GLTextureRecord& record, int32_t slot)
{
    return record.writeStamp > state.lastBarrierStamps[slot];
}
} // namespace

GLTextureRecord* GfxDeviceGLES::PrepareUpload(TextureID id, uint32_t target)
{
    GLTextureRecord* record = GetOrCreateTextureRecordForId(id);
    if (!record)
        return nullptr;
    if (record->texture == 0)
    {
        record->texture = m_Api.CreateTextureName();
        record->target = target;
    }
    if (GLCaps().finishBeforeUploads && !m_Api.finishedThisFrame)
        m_Api.FinishOncePerFrame();
    if (WrittenSinceBarrier(m_DeviceState, *record, kTextureUpdateSlot))
        m_DeviceState.pendingBarrierBits |= GL_TEXTURE_UPDATE_BARRIER_BIT;
    return record;
}

void GfxDeviceGLES::SetTextures(int32_t, int32_t count, const GfxTextureBinding* bindings)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const GfxTextureBinding& binding = bindings[i];
        if (const GLTextureRecord* record = FindTextureRecord(binding.textureID))
        {
            if (WrittenSinceBarrier(m_DeviceState, *record, kTextureFetchSlot))
                m_DeviceState.pendingBarrierBits |= GL_TEXTURE_FETCH_BARRIER_BIT;
            BindTextureToUnit(m_DeviceState, record->texture, record->target, binding.unit, -1);
        }
        else
            BindTextureToUnit(m_DeviceState, 0, GL_TEXTURE_2D, binding.unit, -1);
    }
}

void GfxDeviceGLES::UploadTexture2D(TextureID id, int32_t dimension, const void* data, size_t size, int32_t width,
                                    int32_t height, int32_t format, int32_t mipCount, uint32_t, int32_t)
{
    if (GLTextureRecord* record = PrepareUpload(id, GetTextureTargetForDimension(dimension)))
        UploadTextureImages(m_DeviceState, *record, format, data, size, 0, width, height, 1, mipCount);
}

void GfxDeviceGLES::UploadTextureSubData2D(TextureID id, const void* data, int32_t mip, int32_t x, int32_t y,
                                           int32_t width, int32_t height, int32_t format, int32_t)
{
    if (GLTextureRecord* record = PrepareUpload(id, GL_TEXTURE_2D))
        UploadTextureSubImage2D(m_DeviceState, record->texture, format, data, mip, x, y, width, height);
}

void GfxDeviceGLES::UploadTextureCube(TextureID id, const void* data, int32_t faceSize, uint32_t, size_t size,
                                      int32_t format, int32_t mipCount, int32_t)
{
    if (GLTextureRecord* record = PrepareUpload(id, GL_TEXTURE_CUBE_MAP))
        UploadTextureImages(m_DeviceState, *record, format, data, size, size / 6, faceSize, faceSize, 1, mipCount);
}

void GfxDeviceGLES::UploadTexture3D(TextureID id, const void* data, size_t size, int32_t width, int32_t height,
                                    int32_t depth, int32_t format, int32_t mipCount, uint32_t)
{
    if (GLTextureRecord* record = PrepareUpload(id, GL_TEXTURE_3D))
        UploadTextureImages(m_DeviceState, *record, format, data, size, 0, width, height, depth, mipCount);
}

void GfxDeviceGLES::UploadTexture2DArray(TextureID id, const void* data, size_t sliceSize, int32_t width,
                                         int32_t height, int32_t slices, int32_t format, int32_t mipCount, uint32_t,
                                         int32_t)
{
    if (GLTextureRecord* record = PrepareUpload(id, GL_TEXTURE_2D_ARRAY))
        UploadTextureImages(m_DeviceState, *record, format, data, sliceSize * size_t(std::max(slices, 0)), sliceSize,
                            width, height, slices, mipCount);
}

void GfxDeviceGLES::UploadTextureCubeArray(TextureID id, const void* data, size_t faceSize, int32_t width,
                                           int32_t height, int32_t cubes, int32_t format, int32_t mipCount, uint32_t,
                                           int32_t)
{
    const int32_t layers = 6 * std::max(cubes, 0);
    if (GLTextureRecord* record = PrepareUpload(id, GL_TEXTURE_CUBE_MAP_ARRAY))
        UploadTextureImages(m_DeviceState, *record, format, data, faceSize * size_t(layers), faceSize, width, height,
                            layers, mipCount);
}

void GfxDeviceGLES::RegisterNativeTexture(TextureID id, void* nativeTexture, int32_t dimension)
{
    GLTextureRecord* record = GetOrCreateTextureRecordForId(id);
    if (!record)
        return;
    record->texture = uint32_t(reinterpret_cast<uintptr_t>(nativeTexture));
    record->target = m_Api.ResolveTextureTarget(dimension, record->texture);
}

void GfxDeviceGLES::UnregisterNativeTexture(TextureID id)
{
    // The GL texture belongs to whoever registered it.
    if (GLTextureRecord* record = FindTextureRecord(id))
    {
        UnregisterTextureIdMapEntry(id);
        FreeTextureRecord(record);
    }
}

void GfxDeviceGLES::GenerateRenderTextureMips(RenderSurfaceHandle surface)
{
    if (!surface)
        return;
    if (const GLTextureRecord* record = FindTextureRecord(surface->textureID))
        m_Api.GenerateTextureMipmaps(record->texture, record->target);
}

void* GfxDeviceGLES::GetNativeTexturePointer(TextureID id)
{
    const GLTextureRecord* record = FindTextureRecord(id);
    return record ? reinterpret_cast<void*>(uintptr_t(record->texture)) : nullptr;
}

void GfxDeviceGLES::SetTextureName(TextureID id, const char* name)
{
    if (const GLTextureRecord* record = FindTextureRecord(id))
        m_Api.SetObjectLabel(7, record->texture, name);
}

void GfxDeviceGLES::CopyTextureGL(TextureID source, int32_t sourceElement, int32_t sourceMip, int32_t sourceX,
                                  int32_t sourceY, TextureID destination, int32_t destinationElement,
                                  int32_t destinationMip, int32_t destinationX, int32_t destinationY, int32_t width,
                                  int32_t height, CopyKind kind)
{
    const GLTextureRecord* from = FindTextureRecord(source);
    if (!from || from->texture == 0)
    {
        LogMessage("Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture that "
                   "is not created yet?",
                   0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    const GLTextureRecord* to = FindTextureRecord(destination);
    if (!to || to->texture == 0)
    {
        LogMessage("Graphics.CopyTexture could not find destination GL texture object. Maybe it is a RenderTexture "
                   "that is not created yet?",
                   0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    const int32_t sourceBlock = GetBlockSize(from->format);
    const int32_t destinationBlock = GetBlockSize(to->format);
    if (sourceBlock != destinationBlock)
    {
        const GLTranslationTables& tables = m_Api.Tables();
        LogMessage(FormatString("Graphics.CopyTexture can only copy between same texture format groups (OpenGL "
                                "internal formats: src=%i, blockSize=%i ; dst=%i, blockSize=%i)",
                                int32_t(GetGLFormatEntry(tables, from->format).internalFormat), sourceBlock,
                                int32_t(GetGLFormatEntry(tables, to->format).internalFormat), destinationBlock)
                       .c_str(),
                   0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    GLTextureRegion sourceRegion = {from->texture, from->target, sourceElement, sourceMip, sourceX, sourceY, 0};
    GLTextureRegion destinationRegion = {to->texture,  to->target, destinationElement, destinationMip, destinationX,
                                         destinationY, 0};
    switch (kind)
    {
    case CopyKind::kWhole:
    {
        const bool volume = to->target == GL_TEXTURE_3D;
        m_Api.CopyTextureImage(sourceRegion, destinationRegion, volume ? 1 : from->depth, from->mipCount, from->width,
                               from->height, volume ? from->depth : 1);
        break;
    }
    case CopyKind::kElement:
        m_Api.CopyTextureImage(sourceRegion, destinationRegion, 1, 1, std::max(from->width >> sourceMip, 1),
                               std::max(from->height >> sourceMip, 1), 1);
        break;
    case CopyKind::kRegion:
        m_Api.CopyTextureImage(sourceRegion, destinationRegion, 1, 1, width, height, 1);
        break;
    }
}

void GfxDeviceGLES::CopyTexture(TextureID source, TextureID destination)
{
    CopyTextureGL(source, 0, 0, 0, 0, destination, 0, 0, 0, 0, 0, 0, CopyKind::kWhole);
}

void GfxDeviceGLES::CopyTextureElement(TextureID source, int32_t sourceElement, int32_t sourceMip,
                                       TextureID destination, int32_t destinationElement, int32_t destinationMip)
{
    CopyTextureGL(source, sourceElement, sourceMip, 0, 0, destination, destinationElement, destinationMip, 0, 0, 0, 0,
                  CopyKind::kElement);
}

void GfxDeviceGLES::CopyTextureRegion(TextureID source, int32_t sourceElement, int32_t sourceMip, int32_t x, int32_t y,
                                      int32_t width, int32_t height, TextureID destination, int32_t destinationElement,
                                      int32_t destinationMip, int32_t destinationX, int32_t destinationY)
{
    CopyTextureGL(source, sourceElement, sourceMip, x, y, destination, destinationElement, destinationMip, destinationX,
                  destinationY, width, height, CopyKind::kRegion);
}

GfxDevice::TileSize GfxDeviceGLES::CreateSparseTexture(TextureID id, int32_t width, int32_t height, int32_t format,
                                                       int32_t mipCount)
{
    const SparseTileSize tile = CreateSparseTextureGL(m_DeviceState, id, width, height, format, mipCount);
    return {tile.width, tile.height};
}

void GfxDeviceGLES::UploadSparseTextureTile(TextureID id, int32_t tileX, int32_t tileY, int32_t mip, const void* data,
                                            size_t, int32_t)
{
    UploadSparseTileGL(m_DeviceState, id, tileX, tileY, mip, data);
}

bool GfxDeviceGLES::CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* destination)
{
    if (m_Framebuffers)
    {
        m_Framebuffers->ApplyPendingTarget();
        m_Api.BindFramebuffer(1, m_Framebuffers->DefaultFramebuffer());
    }
    m_Api.gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, destination);
    return true;
}

bool GfxDeviceGLES::ReadbackImage(GfxImage& image, int32_t x, int32_t y, int32_t width, int32_t height,
                                  int32_t destinationX, int32_t destinationY)
{
    if (!m_Framebuffers)
        return false;
    m_Framebuffers->ApplyPendingTarget();
    return ReadbackToImage(*m_Framebuffers, image, x, y, width, height, destinationX, destinationY);
}

bool GfxDeviceGLES::ReadbackToImage(FramebufferManagerGLES& manager, const ImageSpan& image, int32_t x, int32_t y,
                                    int32_t width, int32_t height, int32_t destinationX, int32_t destinationY)
{
    // Only what lies inside the image is written.
    if (destinationX < 0 || destinationY < 0 || destinationX >= image.GetWidth() || destinationY >= image.GetHeight() ||
        width <= 0 || height <= 0 || !image.GetData())
    {
        LogMessage("ReadbackImage: the rectangle lies outside the destination image", 0, __FILE__, __LINE__,
                   kLogModeError);
        return false;
    }
    width = std::min(width, image.GetWidth() - destinationX);
    height = std::min(height, image.GetHeight() - destinationY);
    const int32_t imageFormat = GetGraphicsFormat(image.GetFormat(), 0);
    if (imageFormat == 0)
    {
        LogMessage("ReadbackImage: the destination image has no pixel format", 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }

    const ContextObjectHandle savedDraw = m_Api.GetFramebufferBinding(0);
    const ContextObjectHandle savedRead = m_Api.GetFramebufferBinding(1);
    m_Api.BindFramebuffer(1, savedDraw);
    RenderSurface* source = manager.BoundSetup().color[0];
    int32_t sourceFormat = kFormatRGBA8_UNorm;
    if (source)
    {
        RenderSurfaceGLES& surface = AsGLSurface(*source);
        if (surface.format == 0)
            surface.format = kFormatRGBA8_UNorm;
        sourceFormat = surface.isBackBuffer ? CopyingFormat(*source) : surface.format;
    }
    RenderSurface* resolved = source ? CreateResolveSurface(manager, *source, source) : nullptr;

    const int32_t readFormat = IsFloatFormat(sourceFormat) ? kFormatRGBA32_SFloat : kFormatRGBA8_UNorm;
    const GLFormatEntry& entry = GetGLFormatEntry(m_Api.Tables(), readFormat);
    const int32_t pixelBytes = GetBlockSize(imageFormat);
    uint8_t* start = image.GetData() + intptr_t(destinationY) * image.GetRowBytes() + destinationX * pixelBytes;
    if (imageFormat == readFormat && image.GetRowBytes() == width * pixelBytes)
        // The image's own rows are what GL packs: no copy on the way.
        m_Api.gl.glReadPixels(x, y, width, height, entry.format, entry.type, start);
    else
    {
        std::vector<uint8_t> pixels(size_t(ComputeTextureSize3D(width, height, 1, readFormat)));
        m_Api.gl.glReadPixels(x, y, width, height, entry.format, entry.type, pixels.data());
        ConvertImage(readFormat, pixels.data(), imageFormat, start, image.GetRowBytes(), width, height, 1);
    }

    if (resolved)
        DestroyResolveSurface(manager, resolved, savedDraw);
    m_Api.BindFramebuffer(1, savedRead);
    return true;
}
