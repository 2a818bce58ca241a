#include "Runtime/GfxDevice/opengles/Textures/TextureUploadGLES.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLTranslationTables.h"
#include "Runtime/GfxDevice/opengles/GLWrapper.h"
#include "Runtime/GfxDevice/opengles/State/ProgramApplicationGLES.h"
#include "Runtime/GfxDevice/opengles/Textures/TextureRecordsGLES.h"
#include "Runtime/Graphics/Formats/GraphicsFormat.h"
#include "Runtime/Graphics/Image/GraphicsFormatConversion.h"

#include <algorithm>
#include <cstring>

namespace
{
int32_t LevelExtent(int32_t size, int32_t level)
{
    return std::max(size >> level, 1);
}

uint64_t LevelBytes(int32_t width, int32_t height, int32_t depth, int32_t format, int32_t level)
{
    return ComputeTextureSize3D(LevelExtent(width, level), LevelExtent(height, level), LevelExtent(depth, level),
                                format);
}

// A scratch buffer freed with its scope.
class ScratchBuffer
{
public:
    explicit ScratchBuffer(size_t bytes)
        : m_Data(bytes ? static_cast<uint8_t*>(MallocWithLabel(bytes, 16, kLabelTempAlloc)) : nullptr)
    {
    }
    ~ScratchBuffer()
    {
        if (m_Data)
            FreeWithLabel(m_Data, kLabelTempAlloc);
    }
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;
    uint8_t* Data() const { return m_Data; }

private:
    uint8_t* m_Data;
};

// The sampleable format for the source, 0 (with the error logged) when the device has none.
int32_t ChooseUploadFormat(int32_t format)
{
    const int32_t stored = GetSupportedPixelFormat(format);
    if (stored == 0)
        LogMessage(FormatString("Texture upload skipped: the device can sample neither %s nor a fallback of it",
                                GetGraphicsFormatName(format).c_str())
                       .c_str(),
                   0, __FILE__, __LINE__, kLogModeError);
    return stored;
}
} // namespace

size_t UploadTextureImages(DeviceStateGLES& state, GLTextureRecord& record, int32_t format, const void* data,
                           size_t dataSize, size_t imageStride, int32_t width, int32_t height, int32_t depth,
                           int32_t mipCount)
{
    GLWrapper& api = *state.api;
    const uint32_t texture = record.texture;
    const uint32_t target = record.target;
    const int32_t dimension = GetTextureDimensionForGLType(api.Tables(), target);
    if (width <= 0 || height <= 0 || depth <= 0)
        return 0;
    mipCount = std::max(mipCount, 1);

    // Faces and layers by dimension: a cube has six images of the given depth, arrays one per layer.
    const int32_t images = dimension == 4 ? 6 : (dimension == 5 || dimension == 6 ? depth : 1);
    const int32_t imageDepth = dimension == 5 || dimension == 6 ? 1 : depth;
    if (data)
    {
        uint64_t levels = 0;
        for (int32_t m = 0; m < mipCount; ++m)
            levels += LevelBytes(width, height, imageDepth, format, m);
        const uint64_t needed = uint64_t(images - 1) * imageStride + levels;
        if (needed > dataSize)
        {
            LogMessage(FormatString("Texture upload refused: %dx%dx%d with %d mip levels needs %llu bytes, %llu given",
                                    width, height, depth, mipCount, (unsigned long long)needed,
                                    (unsigned long long)dataSize)
                           .c_str(),
                       0, __FILE__, __LINE__, kLogModeError);
            return 0;
        }
    }

    BindTextureToUnit(state, texture, target, 0, -1);
    const int32_t stored = ChooseUploadFormat(format);
    if (stored == 0)
        return 0;
    if (GLCaps().hasTextureSwizzle && stored == format)
        api.SetTextureSwizzle(target, GetGraphicsFormatDesc(format).components);
    record.format = stored;
    record.width = width;
    record.height = height;
    record.depth = depth;
    record.formatEntry = &GetGLFormatEntry(api.Tables(), stored);
    if (IsCompressedFormat(format) && stored != format)
        WarnDecompressingFormat(format);
    if (record.formatEntry->storage || dimension == 5 || dimension == 6)
    {
        mipCount = api.AllocateTexture(texture, target, stored, mipCount, width, height, depth);
        record.mipCount = mipCount;
    }
    if (dimension == 4)
        record.depth = 6;

    const bool convert = stored != format;
    ScratchBuffer scratch(convert ? size_t(LevelBytes(width, height, imageDepth, stored, 0)) : 0);
    if (convert && !scratch.Data())
        return 0;
    size_t uploaded = 0;
    const uint8_t* imageBase = static_cast<const uint8_t*>(data);
    for (int32_t i = 0; i < images; ++i, imageBase += imageStride)
    {
        const uint8_t* source = imageBase;
        for (int32_t m = 0; m < mipCount; ++m)
        {
            const int32_t w = LevelExtent(width, m), h = LevelExtent(height, m), d = LevelExtent(imageDepth, m);
            const size_t storedBytes = size_t(LevelBytes(width, height, imageDepth, stored, m));
            const void* block = source;
            if (convert && source)
            {
                ConvertImageRows(format, source, stored, scratch.Data(), w, h, d);
                block = scratch.Data();
            }
            api.UploadTextureImage(texture, target, i, stored, m, w, h, d, storedBytes, block);
            uploaded += storedBytes;
            if (source)
                source += LevelBytes(width, height, imageDepth, format, m);
        }
    }
    return uploaded;
}

void UploadTextureSubImage2D(DeviceStateGLES& state, uint32_t texture, int32_t format, const void* data, int32_t level,
                             int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return;
    GLWrapper& api = *state.api;
    BindTextureToUnit(state, texture, GL_TEXTURE_2D, 0, -1);
    const int32_t stored = ChooseUploadFormat(format);
    if (stored == 0)
        return;
    const size_t storedBytes = size_t(ComputeTextureSize3D(width, height, 1, stored));
    if (stored == format)
    {
        api.UploadTextureSubImage(texture, GL_TEXTURE_2D, stored, level, x, y, 0, width, height, 1, storedBytes, data);
        return;
    }
    ScratchBuffer scratch(storedBytes);
    if (!scratch.Data())
        return;
    ConvertImageRows(format, data, stored, scratch.Data(), width, height, 1);
    api.UploadTextureSubImage(texture, GL_TEXTURE_2D, stored, level, x, y, 0, width, height, 1, storedBytes,
                              scratch.Data());
}
