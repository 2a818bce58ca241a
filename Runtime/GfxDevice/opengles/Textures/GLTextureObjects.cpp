// The wrapper's texture and sampler objects, and the per-dimension search for the GL target of a
// texture name the device did not create.

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLTranslationTables.h"
#include "Runtime/GfxDevice/opengles/GLWrapper.h"
#include "Runtime/Graphics/Formats/GraphicsFormat.h"
#include "Runtime/Graphics/Image/ImageSizes.h"

#include <algorithm>
#include <vector>

#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#endif
#ifndef GL_DECODE_EXT
#define GL_DECODE_EXT 0x8A49
#define GL_SKIP_DECODE_EXT 0x8A4A
#endif

namespace
{
constexpr const char* kSourcePath = "Runtime/GfxDevice/opengles/Textures/GLTextureObjects.cpp";

// The format a probe texture is allocated in: one four-channel 8-bit pixel.
constexpr int32_t kProbeTextureFormat = 7;

constexpr uint32_t kDefaultTargets[6] = {
    GL_TEXTURE_2D,    GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_2D_ARRAY, GL_TEXTURE_CUBE_MAP_ARRAY,
    GL_TEXTURE_BUFFER};

bool IsTextureDimension(int32_t dimension)
{
    return dimension >= kFirstTextureDimension && dimension <= kLastTextureDimension;
}

uint32_t WrapMode(int32_t wrap)
{
    switch (wrap)
    {
    case 1:
        return GL_CLAMP_TO_EDGE;
    case 2:
        return GL_MIRRORED_REPEAT;
    case 3:
        return GetGraphicsCaps().hasMirrorOnceWrap ? GL_MIRROR_CLAMP_TO_EDGE : GL_MIRRORED_REPEAT;
    default:
        return GL_REPEAT;
    }
}

uint32_t MagFilter(int32_t filter)
{
    return filter == 0 ? GL_NEAREST : GL_LINEAR;
}

uint32_t MinFilter(int32_t filter, bool mipmapped)
{
    if (!mipmapped)
        return filter == 0 ? GL_NEAREST : GL_LINEAR;
    if (filter == 0)
        return GL_NEAREST_MIPMAP_NEAREST;
    return filter == 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
}

bool IsLayeredDimension(int32_t dimension)
{
    return dimension == 3 || dimension == 5 || dimension == 6;
}

// Binds a texture on the active unit and binds the unit's previous texture again when it goes.
class ScopedTextureBinding
{
public:
    ScopedTextureBinding(GLWrapper& api, uint32_t texture, uint32_t target) : m_Api(api), m_Unit(api.activeTextureUnit)
    {
        if (uint32_t(m_Unit) < uint32_t(kGLMaxTextureUnits))
        {
            m_Texture = api.unitTextures[m_Unit];
            m_Target = api.unitTargets[m_Unit];
        }
        api.BindTexture(texture, target);
    }
    ~ScopedTextureBinding()
    {
        if (uint32_t(m_Unit) < uint32_t(kGLMaxTextureUnits) && m_Api.activeTextureUnit == m_Unit &&
            m_Api.unitTextures[m_Unit] != m_Texture)
            m_Api.BindTexture(m_Texture, m_Target);
    }
    ScopedTextureBinding(const ScopedTextureBinding&) = delete;
    ScopedTextureBinding& operator=(const ScopedTextureBinding&) = delete;

private:
    GLWrapper& m_Api;
    int32_t m_Unit;
    uint32_t m_Texture = 0;
    uint32_t m_Target = GL_TEXTURE_2D;
};

// ES 2.0 takes the GL format where later levels take the internal format.
GLint TexImageInternalFormat(const GLFormatEntry& entry)
{
    return GLint(GLCaps().contextLevel == kGLContextLevelES20 ? entry.format : entry.internalFormat);
}

// The size of level 0 for a compressed allocation without data: drivers refuse 0 for formats whose
// images have a size.
GLsizei CompressedImageSize(int32_t format, int32_t width, int32_t height, int32_t depth)
{
    const uint64_t size = ComputeTextureSize(width, height, format) * uint64_t(std::max(depth, 1));
    return GLsizei(std::min<uint64_t>(size, 0x7FFFFFFFu));
}
} // namespace

uint32_t GLWrapper::CreateTextureName()
{
    GLuint name = 0;
    gl.glGenTextures(1, &name);
    return name;
}

int32_t GLWrapper::AllocateTexture(uint32_t texture, uint32_t target, int32_t format, int32_t mipCount, int32_t width,
                                   int32_t height, int32_t depth)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t dimension = GetTextureDimensionForGLType(*m_Tables, target);
    const GLFormatEntry& entry = GetGLFormatEntry(*m_Tables, format);
    const bool compressed = IsCompressedFormat(format);
    mipCount = std::max(mipCount, 1);

    int32_t levels = mipCount;
    if (mipCount >= 2 && compressed)
    {
        const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
        const int32_t block = std::max<int32_t>({desc.blockWidth, desc.blockHeight, 1});
        const int32_t k = CalculateMipMapCount3D(block, block, block);
        levels = k - 1 < mipCount ? mipCount - k + 1 : 1;
    }

    ScopedTextureBinding binding(*this, texture, target);
    if (caps.gl.hasTextureStorage)
    {
        GLint immutable = 0;
        gl.glGetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
        if (immutable)
            return levels;
    }

    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipCount < 2 ? GL_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (caps.gl.hasTextureBaseLevel)
        gl.glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    if (caps.hasTextureMaxLevel)
        gl.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels - 1);

    if (entry.storage && caps.gl.hasTextureStorage)
    {
        if (IsLayeredDimension(dimension))
            gl.glTexStorage3D(target, levels, entry.internalFormat, width, height, depth);
        else
            gl.glTexStorage2D(target, levels, entry.internalFormat, width, height);
        return levels;
    }

    if (compressed)
    {
        if (dimension == 2)
            gl.glCompressedTexImage2D(target, 0, entry.internalFormat, width, height, 0,
                                      CompressedImageSize(format, width, height, 1), nullptr);
        else if (dimension == 4)
            for (GLenum face = 0; face < 6; ++face)
                gl.glCompressedTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, entry.internalFormat, width, height,
                                          0, CompressedImageSize(format, width, height, 1), nullptr);
        else if (IsLayeredDimension(dimension) && gl.glCompressedTexImage3D)
            gl.glCompressedTexImage3D(target, 0, entry.internalFormat, width, height, depth, 0,
                                      CompressedImageSize(format, width, height, depth), nullptr);
    }
    else
    {
        const GLint internalFormat = TexImageInternalFormat(entry);
        if (dimension == 2)
            gl.glTexImage2D(target, 0, internalFormat, width, height, 0, entry.format, entry.type, nullptr);
        else if (dimension == 4)
            for (GLenum face = 0; face < 6; ++face)
                gl.glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, internalFormat, width, height, 0,
                                entry.format, entry.type, nullptr);
        else if (IsLayeredDimension(dimension) && gl.glTexImage3D)
            gl.glTexImage3D(target, 0, internalFormat, width, height, depth, 0, entry.format, entry.type, nullptr);
    }
    if (mipCount > 1)
        gl.glGenerateMipmap(target);
    return levels;
}

uint32_t GLWrapper::CreateTexture(uint32_t target, int32_t format, int32_t mipCount, int32_t width, int32_t height,
                                  int32_t depth)
{
    const uint32_t texture = CreateTextureName();
    AllocateTexture(texture, target, format, mipCount, width, height, depth);
    return texture;
}

void GLWrapper::UploadTextureImage(uint32_t texture, uint32_t target, int32_t faceOrLayer, int32_t format,
                                   int32_t level, int32_t width, int32_t height, int32_t depthOrLayers, size_t byteSize,
                                   const void* data)
{
    const int32_t dimension = GetTextureDimensionForGLType(*m_Tables, target);
    const GLFormatEntry& entry = GetGLFormatEntry(*m_Tables, format);
    const bool compressed = IsCompressedFormat(format);
    const bool storage = entry.storage && GLCaps().hasTextureStorage;
    const GLsizei size = GLsizei(byteSize);
    ScopedTextureBinding binding(*this, texture, target);
    const uint32_t imageTarget = dimension == 4 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + uint32_t(faceOrLayer) : target;
    const bool arrayed = dimension == 5 || dimension == 6;

    if (compressed)
    {
        if (arrayed)
            gl.glCompressedTexSubImage3D(imageTarget, level, 0, 0, faceOrLayer, width, height, depthOrLayers,
                                         entry.internalFormat, size, data);
        else if (storage)
            gl.glCompressedTexSubImage2D(imageTarget, level, 0, 0, width, height, entry.internalFormat, size, data);
        else
            gl.glCompressedTexImage2D(imageTarget, level, entry.internalFormat, width, height, 0, size, data);
        return;
    }
    if (arrayed)
        gl.glTexSubImage3D(imageTarget, level, 0, 0, faceOrLayer, width, height, depthOrLayers, entry.format,
                           entry.type, data);
    else if (dimension == 3)
    {
        if (storage)
            gl.glTexSubImage3D(imageTarget, level, 0, 0, 0, width, height, depthOrLayers, entry.format, entry.type,
                               data);
        else
            gl.glTexImage3D(imageTarget, level, TexImageInternalFormat(entry), width, height, depthOrLayers, 0,
                            entry.format, entry.type, data);
    }
    else if (storage)
        gl.glTexSubImage2D(imageTarget, level, 0, 0, width, height, entry.format, entry.type, data);
    else
        gl.glTexImage2D(imageTarget, level, TexImageInternalFormat(entry), width, height, 0, entry.format, entry.type,
                        data);
}

void GLWrapper::UploadTextureSubImage(uint32_t texture, uint32_t target, int32_t format, int32_t level, int32_t x,
                                      int32_t y, int32_t z, int32_t width, int32_t height, int32_t depth,
                                      size_t byteSize, const void* data)
{
    const int32_t dimension = GetTextureDimensionForGLType(*m_Tables, target);
    const GLFormatEntry& entry = GetGLFormatEntry(*m_Tables, format);
    ScopedTextureBinding binding(*this, texture, target);
    if (IsCompressedFormat(format))
        gl.glCompressedTexSubImage2D(target, level, x, y, width, height, entry.internalFormat, GLsizei(byteSize), data);
    else if (dimension == 3)
        gl.glTexSubImage3D(target, level, x, y, z, width, height, depth, entry.format, entry.type, data);
    else
        gl.glTexSubImage2D(target, level, x, y, width, height, entry.format, entry.type, data);
}

void GLWrapper::CopyTextureImage(const GLTextureRegion& source, const GLTextureRegion& destination, int32_t faceCount,
                                 int32_t levelCount, int32_t width, int32_t height, int32_t depth)
{
    if (GetGraphicsCaps().copyTextureSupport == 0 || !gl.glCopyImageSubData)
        return;
    const bool source3D = source.target == GL_TEXTURE_3D;
    const bool destination3D = destination.target == GL_TEXTURE_3D;
    for (int32_t i = 0; i < faceCount; ++i)
        for (int32_t j = 0; j < levelCount; ++j)
        {
            const GLint sourceZ = (source3D ? source.z : source.face) + i;
            const GLint destinationZ = (destination3D ? destination.z : destination.face) + i;
            const GLsizei w = std::max(width >> j, 1);
            const GLsizei h = std::max(height >> j, 1);
            const GLsizei d = destination3D ? std::max(depth >> j, 1) : depth;
            gl.glCopyImageSubData(source.texture, source.target, source.level + j, source.x, source.y, sourceZ,
                                  destination.texture, destination.target, destination.level + j, destination.x,
                                  destination.y, destinationZ, w, h, d);
        }
}

void GLWrapper::GenerateTextureMipmaps(uint32_t texture, uint32_t target)
{
    ScopedTextureBinding binding(*this, texture, target);
    gl.glGenerateMipmap(target);
}

void GLWrapper::ApplySamplerState(uint32_t target, const GLSamplerState& state, int32_t sRGBDecode)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_S, GLint(WrapMode(state.wrapS)));
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, GLint(WrapMode(state.wrapT)));
    if (caps.supports3DTextures)
        gl.glTexParameteri(target, GL_TEXTURE_WRAP_R, GLint(WrapMode(state.wrapR)));
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GLint(MagFilter(state.filter)));
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GLint(MinFilter(state.filter, state.hasMipMaps)));
    if (caps.hasAnisoFilter && state.anisoLevel > 0)
        gl.glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                           float(std::min(state.anisoLevel, caps.maxAnisoLevel)));
    // The level-of-detail bias parameter exists on desktop GL only.
    if (caps.gl.isDesktopContext)
        gl.glTexParameterf(target, GL_TEXTURE_LOD_BIAS, state.mipBias);
    if (caps.hasShadowMaps)
    {
        if (state.compareMode == 1)
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        else if (state.compareMode == 0)
        {
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
    }
    if (caps.gl.hasSRGBDecode)
        gl.glTexParameteri(target, GL_TEXTURE_SRGB_DECODE_EXT, sRGBDecode == 0 ? GL_SKIP_DECODE_EXT : GL_DECODE_EXT);
}

void GLWrapper::SetTextureSwizzle(uint32_t target, const int32_t channels[4])
{
    static const GLint kChannels[6] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA, GL_ZERO, GL_ONE};
    static const GLenum kNames[4] = {GL_TEXTURE_SWIZZLE_R, GL_TEXTURE_SWIZZLE_G, GL_TEXTURE_SWIZZLE_B,
                                     GL_TEXTURE_SWIZZLE_A};
    for (int32_t i = 0; i < 4; ++i)
        gl.glTexParameteri(target, kNames[i], kChannels[std::clamp(channels[i], 0, 5)]);
}

bool GLWrapper::CreateSparseTexture(uint32_t target, int32_t mipCount, int32_t format, int32_t width, int32_t height,
                                    int32_t* tileWidth, int32_t* tileHeight, int32_t* sparseLevels)
{
    const GLFormatEntry& entry = GetGLFormatEntry(*m_Tables, format);
    GLint tileX = 0, tileY = 0;
    if (gl.glGetInternalformativ)
    {
        gl.glGetInternalformativ(target, entry.internalFormat, GL_VIRTUAL_PAGE_SIZE_X_ARB, 1, &tileX);
        gl.glGetInternalformativ(target, entry.internalFormat, GL_VIRTUAL_PAGE_SIZE_Y_ARB, 1, &tileY);
    }
    *tileWidth = tileX;
    *tileHeight = tileY;
    // A driver that reports no page size has no tile to be a multiple of.
    if (tileX <= 0 || tileY <= 0 || width % tileX != 0 || height % tileY != 0)
    {
        const EngineString message = FormatString("Sparse textures on OpenGL must be multiple of tile size. Tile size "
                                                  "for this format is %ix%i; trying to create texture of size %ix%i",
                                                  tileX, tileY, width, height);
        LogMessage(message.c_str(), 0, kSourcePath, __LINE__, kLogModeError);
        return false;
    }
    gl.glTexParameteri(target, GL_TEXTURE_SPARSE_ARB, GL_TRUE);
    gl.glTexStorage2D(target, mipCount, entry.internalFormat, width, height);
    GLint levels = 0;
    gl.glGetTexParameteriv(target, GL_NUM_SPARSE_LEVELS_ARB, &levels);
    *sparseLevels = levels;
    // The mip tail cannot be committed page by page: it is committed whole, once.
    if (levels < mipCount)
        CommitSparseTexturePages(target, levels, 0, 0, 0, std::max(width >> levels, 1), std::max(height >> levels, 1),
                                 1, true);
    return true;
}

void GLWrapper::CommitSparseTexturePages(uint32_t target, int32_t level, int32_t x, int32_t y, int32_t z, int32_t width,
                                         int32_t height, int32_t depth, bool commit)
{
    if (gl.glTexPageCommitment)
        gl.glTexPageCommitment(target, level, x, y, z, width, height, depth, commit ? GL_TRUE : GL_FALSE);
}

void GLWrapper::AttachTextureBuffer(uint32_t texture, int32_t format, uint32_t buffer)
{
    if (!gl.glTexBuffer)
        return;
    ScopedTextureBinding binding(*this, texture, GL_TEXTURE_BUFFER);
    gl.glTexBuffer(GL_TEXTURE_BUFFER, GetGLFormatEntry(*m_Tables, format).internalFormat, buffer);
}

void GLWrapper::DeleteTexture(uint32_t& texture)
{
    if (texture == 0 || texture == kGLNoName)
        return;
    const int32_t previous = activeTextureUnit;
    const int32_t units = std::clamp(GetGraphicsCaps().maxTextureUnits, 0, kGLMaxTextureUnits);
    for (int32_t unit = 0; unit < units; ++unit)
        if (unitTextures[unit] == texture)
        {
            SetActiveTextureUnit(unit);
            BindTexture(0, unitTargets[unit]);
        }
    if (uint32_t(previous) < uint32_t(kGLMaxTextureUnits))
        SetActiveTextureUnit(previous);
    gl.glDeleteTextures(1, &texture);
    texture = kGLNoName;
}

uint32_t GLWrapper::CreateSamplerObject(int32_t filter, int32_t wrapS, int32_t wrapT, int32_t wrapR, int32_t anisoLevel)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    GLuint sampler = 0;
    gl.glGenSamplers(1, &sampler);
    gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(WrapMode(wrapS)));
    gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(WrapMode(wrapT)));
    if (caps.supports3DTextures)
        gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GLint(WrapMode(wrapR)));
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GLint(MagFilter(filter)));
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GLint(MinFilter(filter, false)));
    if (caps.hasAnisoFilter && anisoLevel > 0)
        gl.glSamplerParameteri(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(anisoLevel, caps.maxAnisoLevel));
    return sampler;
}

GLTargetResolver GLWrapper::TargetResolver(int32_t dimension) const
{
    return IsTextureDimension(dimension) ? targetResolvers[dimension - kFirstTextureDimension]
                                         : kGLTargetResolverDefault;
}

namespace
{
// The ways of finding a texture's target; each answers 0 when it cannot tell.
struct TargetFinder
{
    GLWrapper& api;
    const GLTranslationTables& tables;
    int32_t dimension;

    uint32_t Default() const { return kDefaultTargets[dimension - kFirstTextureDimension]; }

    uint32_t Query(uint32_t texture) const
    {
        if (!GLCaps().hasDirectStateAccess || !api.gl.glGetTextureParameteriv)
            return 0;
        GLint target = 0;
        api.gl.glGetTextureParameteriv(texture, GL_TEXTURE_TARGET, &target);
        return GetTextureDimensionForGLType(tables, uint32_t(target)) == dimension ? uint32_t(target) : Default();
    }

    uint32_t BindTest(uint32_t texture) const
    {
        const GLFunctionTable& gl = api.gl;
        // Errors raised before are not this test's; a driver that never stops raising is not waited for.
        for (int32_t i = 0; i < 64 && gl.glGetError() != GL_NO_ERROR; ++i)
        {
        }
        uint32_t found = 0;
        const int32_t count = GetGLTextureTargetCount(tables, dimension);
        for (int32_t n = 0; n < count && !found; ++n)
        {
            const uint32_t target = GetGLTextureTarget(tables, dimension, n);
            gl.glBindTexture(target, texture);
            if (gl.glGetError() == GL_NO_ERROR)
            {
                found = target;
                gl.glBindTexture(target, 0);
            }
        }
        const int32_t unit = api.activeTextureUnit;
        if (uint32_t(unit) < uint32_t(kGLMaxTextureUnits))
            gl.glBindTexture(api.unitTargets[unit], api.unitTextures[unit]);
        return found;
    }

    uint32_t FramebufferTest(uint32_t texture) const
    {
        if (dimension != 2 && dimension != 3)
            return 0;
        const GLFunctionTable& gl = api.gl;
        if (api.probeFramebuffer.name == kGLNoName || api.probeFramebuffer.context != api.contextHandle)
            api.probeFramebuffer = api.CreateFramebuffer();
        const ContextObjectHandle previous = api.GetFramebufferBinding(1);
        api.BindFramebuffer(1, api.probeFramebuffer);
        const uint32_t readTarget = GetFramebufferTarget(tables, 1);
        uint32_t found = 0;
        const int32_t count = GetGLTextureTargetCount(tables, dimension);
        for (int32_t n = 0; n < count && !found; ++n)
        {
            const uint32_t target = GetGLTextureTarget(tables, dimension, n);
            if (dimension == 2)
                gl.glFramebufferTexture2D(readTarget, GL_COLOR_ATTACHMENT0, target, texture, 0);
            else
                gl.glFramebufferTexture3D(readTarget, GL_COLOR_ATTACHMENT0, target, texture, 0, 0);
            const GLenum status = gl.glCheckFramebufferStatus(readTarget);
            if (dimension == 2)
                gl.glFramebufferTexture2D(readTarget, GL_COLOR_ATTACHMENT0, target, 0, 0);
            else
                gl.glFramebufferTexture3D(readTarget, GL_COLOR_ATTACHMENT0, target, 0, 0, 0);
            if (status == GL_FRAMEBUFFER_COMPLETE)
                found = target;
        }
        // A refused attachment is this test's answer, not an error of the caller's.
        for (int32_t i = 0; i < 64 && gl.glGetError() != GL_NO_ERROR; ++i)
        {
        }
        api.BindFramebuffer(1, previous);
        return found;
    }

    uint32_t Run(GLTargetResolver resolver, uint32_t texture) const
    {
        switch (resolver)
        {
        case kGLTargetResolverQuery:
            return Query(texture);
        case kGLTargetResolverBindTest:
            return BindTest(texture);
        case kGLTargetResolverFramebufferTest:
            return FramebufferTest(texture);
        default:
            return Default();
        }
    }
};
} // namespace

uint32_t GLWrapper::ResolveTextureTarget(int32_t dimension, uint32_t texture)
{
    if (!IsTextureDimension(dimension))
        return 0;
    GLTargetResolver& slot = targetResolvers[dimension - kFirstTextureDimension];
    const TargetFinder finder{*this, *m_Tables, dimension};
    if (slot == kGLTargetResolverProbe)
    {
        slot = kGLTargetResolverDefault;
        const int32_t count = GetGLTextureTargetCount(*m_Tables, dimension);
        if (count > 1)
        {
            const int32_t unit = activeTextureUnit;
            const bool unitKnown = uint32_t(unit) < uint32_t(kGLMaxTextureUnits);
            const uint32_t previousTexture = unitKnown ? unitTextures[unit] : 0;
            const uint32_t previousTarget = unitKnown ? unitTargets[unit] : uint32_t(GL_TEXTURE_2D);
            struct TestTexture
            {
                uint32_t name, target;
            };
            std::vector<TestTexture> tests;
            for (int32_t n = 0; n < count; ++n)
            {
                const uint32_t target = GetGLTextureTarget(*m_Tables, dimension, n);
                const uint32_t name = CreateTextureName();
                if (target != GL_TEXTURE_EXTERNAL_OES)
                {
                    BindTexture(name, target);
                    const GLFormatEntry& entry = GetGLFormatEntry(*m_Tables, kProbeTextureFormat);
                    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
                    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
                    const GLint internalFormat = TexImageInternalFormat(entry);
                    if (dimension == 4)
                        for (GLenum face = 0; face < 6; ++face)
                            gl.glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, internalFormat, 1, 1, 0,
                                            entry.format, entry.type, nullptr);
                    else if (IsLayeredDimension(dimension) && gl.glTexImage3D)
                        gl.glTexImage3D(target, 0, internalFormat, 1, 1, dimension == 6 ? 6 : 1, 0, entry.format,
                                        entry.type, nullptr);
                    else if (dimension == 2)
                        gl.glTexImage2D(target, 0, internalFormat, 1, 1, 0, entry.format, entry.type, nullptr);
                }
                tests.push_back({name, target});
            }
            for (GLTargetResolver candidate :
                 {kGLTargetResolverQuery, kGLTargetResolverBindTest, kGLTargetResolverFramebufferTest})
            {
                bool all = true;
                for (const TestTexture& test : tests)
                    all = all && finder.Run(candidate, test.name) == test.target;
                if (all)
                {
                    slot = candidate;
                    break;
                }
            }
            for (TestTexture& test : tests)
            {
                if (test.target == GL_TEXTURE_EXTERNAL_OES)
                    gl.glDeleteTextures(1, &test.name);
                else
                    DeleteTexture(test.name);
            }
            if (unitKnown)
            {
                SetActiveTextureUnit(unit);
                BindTexture(previousTexture, previousTarget);
            }
        }
    }
    return finder.Run(slot, texture);
}
