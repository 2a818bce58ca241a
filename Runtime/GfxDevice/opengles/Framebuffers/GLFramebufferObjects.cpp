// The wrapper's framebuffer and renderbuffer objects, draw buffers and framebuffer blits. Every bind goes
// through the framebuffer shadow, so the context rule holds for all of them.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLTranslationTables.h"
#include "Runtime/GfxDevice/opengles/GLWrapper.h"

#ifndef GL_SCALED_RESOLVE_NICEST_EXT
#define GL_SCALED_RESOLVE_FASTEST_EXT 0x90BA
#define GL_SCALED_RESOLVE_NICEST_EXT 0x90BB
#endif
#ifndef GL_RED_BITS
#define GL_RED_BITS 0x0D52
#define GL_GREEN_BITS 0x0D53
#define GL_BLUE_BITS 0x0D54
#define GL_ALPHA_BITS 0x0D55
#define GL_DEPTH_BITS 0x0D56
#define GL_STENCIL_BITS 0x0D57
#endif
#ifndef GL_COVERAGE_SAMPLES_NV
#define GL_COVERAGE_BUFFERS_NV 0x8ED3
#define GL_COVERAGE_SAMPLES_NV 0x8ED4
#endif

namespace
{
GLbitfield BlitMask(int32_t mask)
{
    switch (mask)
    {
    case 1:
        return GL_DEPTH_BUFFER_BIT;
    case 2:
        return GL_STENCIL_BUFFER_BIT;
    case 3:
        return GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
    default:
        return GL_COLOR_BUFFER_BIT;
    }
}

// The read buffer a blit selects; the window's framebuffer has only its back buffer to read.
GLenum ReadBufferEnum(int32_t index, ContextObjectHandle source)
{
    if (source.name == 0)
        return GL_BACK;
    if (index == 0)
        return GL_NONE;
    if (index == 2)
        return GL_BACK;
    if (index >= 3 && index <= 10)
        return GLenum(GL_COLOR_ATTACHMENT0 + (index - 3));
    return GL_NONE;
}

bool IsNoFramebuffer(ContextObjectHandle handle)
{
    return handle.name == kNoContextObject.name && handle.context == kNoContextObject.context;
}
} // namespace

ContextObjectHandle GLWrapper::CreateFramebuffer()
{
    GLuint name = 0;
    gl.glGenFramebuffers(1, &name);
    return {name, contextHandle};
}

void GLWrapper::DeleteFramebuffer(ContextObjectHandle& handle, ContextObjectHandle fallback)
{
    if (handle.name == 0 || IsNoFramebuffer(handle))
        return;
    if (fallback == handle)
        fallback = kDefaultContextObject;
    if (framebuffers[0] == handle)
        BindFramebuffer(0, fallback);
    if (framebuffers[1] == handle)
        BindFramebuffer(1, fallback);
    // A framebuffer made on another context cannot be deleted from this one.
    if (handle.context == contextHandle)
    {
        const GLuint name = handle.name;
        gl.glDeleteFramebuffers(1, &name);
    }
    handle = kNoContextObject;
}

ContextObjectHandle GLWrapper::GetFramebufferBinding(int32_t slot) const
{
    return framebuffers[slot == 1 ? 1 : 0];
}

void GLWrapper::SetDrawBuffers(int32_t count, const uint32_t* buffers)
{
    if (count <= 0)
        return;
    const int32_t level = GLCaps().contextLevel;
    if (count > 1 || IsESContextLevel(level) || !gl.glDrawBuffer)
    {
        if (gl.glDrawBuffers)
            gl.glDrawBuffers(count, buffers);
    }
    else
        gl.glDrawBuffer(buffers[0]);
}

void GLWrapper::BlitFramebuffer(ContextObjectHandle source, int32_t readBuffer, ContextObjectHandle destination,
                                ContextObjectHandle intermediate, const GfxRectInt& sourceRect,
                                const GfxRectInt& destRect, int32_t mask)
{
    if (!gl.glBlitFramebuffer)
        return;
    const bool scaled = sourceRect.width != destRect.width || sourceRect.height != destRect.height;
    const ContextObjectHandle savedDraw = framebuffers[0];
    const ContextObjectHandle savedRead = framebuffers[1];

    BindFramebuffer(0, source);
    GLint samples = 0;
    gl.glGetIntegerv(GL_SAMPLES, &samples);
    const bool multisampled = samples != 0;

    GLenum filter = GL_NEAREST;
    bool twoSteps = false;
    if (scaled)
    {
        filter = multisampled ? GL_SCALED_RESOLVE_NICEST_EXT : GL_LINEAR;
        twoSteps = multisampled && !GLCaps().hasBlitScaled;
    }

    GLint savedReadBuffer = GL_BACK;
    gl.glGetIntegerv(GL_READ_BUFFER, &savedReadBuffer);
    BindFramebuffer(1, source);
    if (readBuffer != kGLReadBufferKeep)
        gl.glReadBuffer(ReadBufferEnum(readBuffer, source));

    const GLbitfield bits = BlitMask(mask);
    const GLint sx0 = sourceRect.x, sy0 = sourceRect.y;
    const GLint sx1 = sourceRect.x + sourceRect.width, sy1 = sourceRect.y + sourceRect.height;
    const GLint dx0 = destRect.x, dy0 = destRect.y;
    const GLint dx1 = destRect.x + destRect.width, dy1 = destRect.y + destRect.height;
    if (!twoSteps)
    {
        BindFramebuffer(0, destination);
        gl.glBlitFramebuffer(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, bits, filter);
    }
    else
    {
        // The resolve first, at the source's size; the scaling from the resolved copy.
        BindFramebuffer(0, intermediate);
        gl.glBlitFramebuffer(sx0, sy0, sx1, sy1, sx0, sy0, sx1, sy1, bits, GL_NEAREST);
        BindFramebuffer(1, intermediate);
        BindFramebuffer(0, destination);
        gl.glBlitFramebuffer(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, bits, GL_LINEAR);
    }

    BindFramebuffer(1, savedRead);
    if (readBuffer != kGLReadBufferKeep)
        gl.glReadBuffer(GLenum(savedReadBuffer));
    BindFramebuffer(0, savedDraw);
}

void GLWrapper::CopyFramebuffer(ContextObjectHandle source, int32_t readBuffer, ContextObjectHandle destination,
                                int32_t width, int32_t height, int32_t mask)
{
    if (!GLCaps().hasFramebufferBlit || !gl.glBlitFramebuffer)
        return;
    const ContextObjectHandle savedDraw = framebuffers[0];
    const ContextObjectHandle savedRead = framebuffers[1];
    BindFramebuffer(0, source);
    GLint samples = 0;
    gl.glGetIntegerv(GL_SAMPLES, &samples);
    GLint savedReadBuffer = GL_BACK;
    gl.glGetIntegerv(GL_READ_BUFFER, &savedReadBuffer);
    BindFramebuffer(1, source);
    if (readBuffer != kGLReadBufferKeep)
        gl.glReadBuffer(ReadBufferEnum(readBuffer, source));
    BindFramebuffer(0, destination);
    gl.glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, BlitMask(mask), GL_NEAREST);
    BindFramebuffer(1, savedRead);
    if (readBuffer != kGLReadBufferKeep)
        gl.glReadBuffer(GLenum(savedReadBuffer));
    BindFramebuffer(0, savedDraw);
}

uint32_t GLWrapper::CreateRenderbuffer(int32_t samples, int32_t format, int32_t width, int32_t height)
{
    GLuint renderbuffer = 0;
    gl.glGenRenderbuffers(1, &renderbuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    const uint32_t internalFormat = GetGLFormatEntry(*m_Tables, format).internalFormat;
    if (samples > 1 && GetGraphicsCaps().hasMultisampleTargets && gl.glRenderbufferStorageMultisample)
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internalFormat, width, height);
    else
        gl.glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return renderbuffer;
}

void GLWrapper::DeleteRenderbuffer(uint32_t& renderbuffer)
{
    if (renderbuffer == 0 || renderbuffer == kGLNoName)
        return;
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.glDeleteRenderbuffers(1, &renderbuffer);
    renderbuffer = kGLNoName;
}

DefaultFramebufferBits GLWrapper::QueryDefaultFramebufferBits()
{
    DefaultFramebufferBits bits = {};
    if (GLCaps().isDesktopContext && gl.glGetFramebufferAttachmentParameteriv)
    {
        // Core profiles removed the *_BITS queries; the window's buffers answer for themselves.
        const struct
        {
            GLenum attachment, pname;
            int32_t* out;
        } queries[] = {{GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, &bits.redBits},
                       {GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE, &bits.greenBits},
                       {GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE, &bits.blueBits},
                       {GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &bits.alphaBits},
                       {GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &bits.depthBits},
                       {GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, &bits.stencilBits}};
        for (const auto& query : queries)
            gl.glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, query.attachment, query.pname, query.out);
    }
    else
    {
        gl.glGetIntegerv(GL_RED_BITS, &bits.redBits);
        gl.glGetIntegerv(GL_GREEN_BITS, &bits.greenBits);
        gl.glGetIntegerv(GL_BLUE_BITS, &bits.blueBits);
        gl.glGetIntegerv(GL_ALPHA_BITS, &bits.alphaBits);
        gl.glGetIntegerv(GL_DEPTH_BITS, &bits.depthBits);
        gl.glGetIntegerv(GL_STENCIL_BITS, &bits.stencilBits);
    }
    if (GetGraphicsCaps().hasMultisampleTargets)
    {
        gl.glGetIntegerv(GL_SAMPLES, &bits.samples);
        gl.glGetIntegerv(GL_SAMPLE_BUFFERS, &bits.sampleBuffers);
    }
    if (GLCaps().hasCoverageSampling)
    {
        gl.glGetIntegerv(GL_COVERAGE_SAMPLES_NV, &bits.coverageSamples);
        gl.glGetIntegerv(GL_COVERAGE_BUFFERS_NV, &bits.coverageBuffers);
    }
    return bits;
}
