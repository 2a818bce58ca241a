#include "Runtime/GfxDevice/opengles/GLDefaultState.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"

#include <algorithm>
#include <cstring>

void ApplyDefaultGLState(GLWrapper& api, IGLFramebufferLayer& framebuffers)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCapsGLES& glCaps = caps.gl;
    const GLFunctionTable& gl = api.gl;
    const int32_t level = glCaps.contextLevel;

    api.contextHandle = GetCurrentNativeGLContextHandle();
    api.ownerThread = CurrentThreadId();
    api.stateCachingEnabled = false;
    api.capabilityBits = 0;
    gl.glDisable(GL_DEPTH_TEST);

    api.DisableCapability(kGLCapBlend);
    api.DisableCapability(kGLCapSampleAlphaToCoverage);
    api.DisableCapability(kGLCapStencilTest);
    api.DisableCapability(kGLCapPolygonOffsetFill);
    api.DisableCapability(kGLCapScissorTest);
    if (glCaps.hasSRGBWriteControl)
        api.DisableCapability(kGLCapFramebufferSRGB);

    api.EnableCapability(kGLCapDither);
    if (IsDesktopContextLevel(level) && caps.hasMultisampleTargets)
        api.EnableCapability(kGLCapMultisample);
    if (glCaps.isDesktopContext)
        api.EnableCapability(kGLCapTextureCubeMapSeamless);

    gl.glDepthMask(GL_FALSE);
    api.EnableCapability(kGLCapDepthTest);
    gl.glDepthFunc(GL_ALWAYS);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);

    for (GLenum face : {GLenum(GL_FRONT), GLenum(GL_BACK)})
    {
        gl.glStencilFuncSeparate(face, GL_ALWAYS, 0, 255);
        gl.glStencilOpSeparate(face, GL_KEEP, GL_KEEP, GL_KEEP);
    }
    gl.glStencilMask(255);
    api.lastStencil = nullptr;
    api.lastStencilReference = 0;

    api.cullMode = 2;
    gl.glCullFace(GL_BACK);
    api.EnableCapability(kGLCapCullFace);
    gl.glFrontFace(GL_CW);

    if (glCaps.isDesktopLevel)
    {
        api.wireframe = false;
        api.DisableCapability(kGLCapPolygonOffsetLine);
        gl.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }

    if (glCaps.hasClipCullDistance)
    {
        // The shadow is not trusted here: every distance goes off.
        for (uint32_t i = 0; i < 8; ++i)
            gl.glDisable(GL_CLIP_DISTANCE0 + i);
        api.clipDistances = 0;
    }

    const int32_t units = std::clamp(caps.maxTextureUnits, 0, kGLMaxTextureUnits);
    for (int32_t unit = 0; unit < kGLMaxTextureUnits; ++unit)
        api.unitSamplers[unit] = kGLNoName;
    if (glCaps.hasSamplerObjects)
        for (int32_t unit = 0; unit < units; ++unit)
        {
            gl.glBindSampler(GLuint(unit), 0);
            api.unitSamplers[unit] = 0;
        }

    for (uint32_t& binding : api.singleBuffers)
        binding = kGLNoName;
    api.BindSingleBuffer(kGLBufferArray, 0);
    api.BindSingleBuffer(kGLBufferElementArray, 0);
    if (glCaps.hasDrawIndirect)
        api.BindSingleBuffer(kGLBufferDrawIndirect, 0);
    if (glCaps.hasCopyBuffer)
    {
        api.BindSingleBuffer(kGLBufferCopyRead, 0);
        api.BindSingleBuffer(kGLBufferCopyWrite, 0);
    }
    // Each indexed slot visited reads -1 afterwards, so its next bind always issues its call.
    const auto unbindSlots = [&](int32_t target, uint32_t* slots, int32_t count, int32_t limit)
    {
        const int32_t n = std::clamp(limit, 0, count);
        for (int32_t slot = 0; slot < n; ++slot)
        {
            slots[slot] = kGLNoName;
            gl.glBindBufferBase(GetGLBufferTargetEnum(target), GLuint(slot), 0);
        }
    };
    if (glCaps.hasUniformBuffers)
        unbindSlots(kGLBufferUniform, api.uniformBufferSlots, kGLUniformBufferSlots, glCaps.maxUniformBufferBindings);
    api.patchVertices = -1;
    if (caps.hasGPUSkinning)
        unbindSlots(kGLBufferTransformFeedback, api.transformFeedbackSlots, kGLTransformFeedbackSlots,
                    glCaps.maxTransformFeedbackBuffers);
    if (uint32_t(caps.shaderCapabilities) & 0x4000u)
    {
        unbindSlots(kGLBufferShaderStorage, api.storageBufferSlots, kGLStorageBufferSlots,
                    glCaps.maxShaderStorageBindings);
        unbindSlots(kGLBufferAtomicCounter, api.atomicCounterSlots, kGLAtomicCounterSlots,
                    glCaps.maxAtomicCounterBindings);
        api.BindSingleBuffer(kGLBufferDispatchIndirect, 0);
    }

    api.currentProgram = 0;
    api.programHasTessellation = false;
    gl.glUseProgram(0);

    api.activeTextureUnit = -1;
    for (int32_t unit = units - 1; unit >= 0; --unit)
    {
        api.SetActiveTextureUnit(unit);
        api.BindTexture(0, GL_TEXTURE_2D);
    }

    if (IsDesktopContextLevel(level) || LevelIn(level, 2, 4))
        gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    api.framebuffers[0] = api.framebuffers[1] = kNoContextObject;
    api.BindFramebuffer(0, framebuffers.GetDefaultFramebuffer());
    api.BindFramebuffer(1, kDefaultContextObject);
    api.defaultVertexArray = framebuffers.GetContextVertexArray();
    if (glCaps.hasVertexArrayObjects)
    {
        api.vertexArray = kNoContextObject;
        api.BindVertexArray(api.defaultVertexArray);
    }

    const int32_t attributes = std::clamp(glCaps.maxVertexAttributes, 0, kGLMaxVertexAttributes);
    for (int32_t attribute = 0; attribute < attributes; ++attribute)
        gl.glDisableVertexAttribArray(GLuint(attribute));
    api.enabledAttributes = 0;
    std::memset(api.attributes, 0, sizeof(api.attributes));

    api.stateCachingEnabled = true;
}

bool SetCurrentContextHandle(GLWrapper& api, GLContextHandle handle)
{
    if (handle == kInvalidContextHandle)
        return false;
    api.contextHandle = handle;
    return true;
}

GLContextHandle GetCurrentContextHandle(const GLWrapper& api)
{
    return api.contextHandle;
}

bool IsDeviceContextCurrent(const GLWrapper& api)
{
    return GetCurrentNativeGLContextHandle() == api.contextHandle && GLCaps().contextLevel != 0;
}
