#include "Runtime/GfxDevice/opengles/GLWrapper.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Registries/CommandLine.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLCapsDetection.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLTranslationTables.h"
#include "Runtime/Graphics/Formats/GraphicsFormat.h"

#include <cstring>

namespace
{
GLWrapper* s_CurrentWrapper = nullptr;

constexpr uint32_t kCapabilityEnums[kGLCapabilityCount] = {
    GL_BLEND,
    GL_CULL_FACE,
    GL_DEBUG_OUTPUT,
    GL_DEBUG_OUTPUT_SYNCHRONOUS,
    GL_DEPTH_TEST,
    GL_DITHER,
    GL_FRAMEBUFFER_SRGB,
    GL_LINE_SMOOTH,
    GL_MULTISAMPLE,
    GL_POLYGON_OFFSET_FILL,
    GL_POLYGON_OFFSET_LINE,
    GL_RASTERIZER_DISCARD,
    GL_SAMPLE_ALPHA_TO_COVERAGE,
    GL_SCISSOR_TEST,
    GL_STENCIL_TEST,
    GL_TEXTURE_CUBE_MAP_SEAMLESS,
    GL_PROGRAM_POINT_SIZE,
};

constexpr uint32_t kBufferTargets[kGLBufferTargetCount] = {
    GL_ELEMENT_ARRAY_BUFFER,     GL_ARRAY_BUFFER,          GL_COPY_WRITE_BUFFER, GL_COPY_READ_BUFFER,
    GL_DISPATCH_INDIRECT_BUFFER, GL_DRAW_INDIRECT_BUFFER,  GL_UNIFORM_BUFFER,    GL_TRANSFORM_FEEDBACK_BUFFER,
    GL_SHADER_STORAGE_BUFFER,    GL_ATOMIC_COUNTER_BUFFER,
};

void LogOutsideShadow(const char* what, int32_t index)
{
    const EngineString message = FormatString("GLWrapper: %s %d is outside the supported range", what, index);
    LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
}
} // namespace

uint32_t GetGLCapabilityEnum(int32_t capability)
{
    return capability >= 0 && capability < kGLCapabilityCount ? kCapabilityEnums[capability] : 0;
}

uint32_t GetGLBufferTargetEnum(int32_t target)
{
    return target >= 0 && target < kGLBufferTargetCount ? kBufferTargets[target] : 0;
}

uint32_t TopologyToGL(int32_t topology)
{
    switch (topology)
    {
    case 0:
        return GL_TRIANGLES;
    case 1:
        return GL_TRIANGLE_STRIP;
    case 3:
        return GL_LINES;
    case 4:
        return GL_LINE_STRIP;
    default:
        return GL_POINTS;
    }
}

GLWrapper* CurrentGLWrapper()
{
    return s_CurrentWrapper;
}

void SetCurrentGLWrapper(GLWrapper* wrapper)
{
    s_CurrentWrapper = wrapper;
}

GraphicsCapsGLES& GLCaps()
{
    static GraphicsCapsGLES* const s_Caps = &GetGraphicsCaps().gl;
    return *s_Caps;
}

GLWrapper::GLWrapper()
    : contextHandle(kInvalidContextHandle), ownerThread(CurrentThreadId()), stateCachingEnabled(false),
      finishedThisFrame(false), currentProgram(0),
      programHasTessellation(false), framebuffers{kDefaultContextObject, kDefaultContextObject},
      probeFramebuffer(kNoContextObject), targetResolvers{}, singleBuffers{}, uniformBufferSlots{},
      transformFeedbackSlots{}, storageBufferSlots{}, atomicCounterSlots{},
      vertexArray(kDefaultContextObject), attributes{}, defaultVertexArray(kDefaultContextObject), enabledAttributes(0),
      cullMode(0), patchVertices(0), lastStencil(nullptr), lastStencilReference(0), capabilityBits(0), wireframe(false),
      clipDistances(0), activeTextureUnit(0), unitTextures{}, unitTargets{}, unitSamplers{},
      m_Tables(new GLTranslationTables()), m_OwnDrawStateChanged(0), m_DrawStateChanged(&m_OwnDrawStateChanged)
{
    std::memset(&gl, 0, sizeof(gl));
}

GLWrapper::~GLWrapper()
{
    if (s_CurrentWrapper == this)
        s_CurrentWrapper = nullptr;
    delete m_Tables;
}

void GLWrapper::Init(int32_t requestedLevel)
{
    contextHandle = GetCurrentNativeGLContextHandle();
    ownerThread = CurrentThreadId();
    SetCurrentGLWrapper(this);
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.gl.contextLevel = requestedLevel;
    LoadGLFunctionTable(*this, requestedLevel);
    int32_t level = requestedLevel;
    DetectCapsGLES(*this, caps, level);
    InitGLTranslationTables(*m_Tables, caps, level);
    for (uint32_t& target : unitTargets)
        target = GL_TEXTURE_2D;
    // The per-format flags of the texture and render-texture formats, from the usage bits.
    for (int32_t pf = 1; pf < kPixelFormatCount; ++pf)
    {
        const uint32_t usage = caps.gl.pixelFormatUsage[pf];
        const int32_t textureFormat = GetTextureFormat(pf);
        if (textureFormat > 0 && textureFormat < 64 && (usage & kGLFormatSample))
            caps.supportsTextureFormat[textureFormat] = 1;
    }
    for (int32_t rtf = 0; rtf < 26; ++rtf)
    {
        const int32_t pf = GetPixelFormatForRenderTextureFormat(rtf, false);
        const uint32_t usage = pf > 0 ? caps.gl.pixelFormatUsage[pf] : 0u;
        caps.supportsRenderTextureFormat[rtf] = (usage & kGLFormatRender) ? 1 : 0;
        caps.supportsRandomWriteRenderTextureFormat[rtf] = (usage & kGLFormatRandomWrite) ? 1 : 0;
    }
}

uint32_t GLWrapper::ContextObjectName(ContextObjectHandle handle) const
{
    return handle.name != 0 && handle.context != contextHandle ? kGLNoName : handle.name;
}

void GLWrapper::ApplyProgram(uint32_t program, bool hasTessellation)
{
    currentProgram = program;
    programHasTessellation = hasTessellation;
    gl.glUseProgram(program);
}

void GLWrapper::ApplyFramebuffer(int32_t slot, ContextObjectHandle handle)
{
    const uint32_t target = GetFramebufferTarget(*m_Tables, slot);
    if (target == GL_FRAMEBUFFER)
        framebuffers[0] = framebuffers[1] = handle;
    else
        framebuffers[slot] = handle;
    gl.glBindFramebuffer(target, ContextObjectName(handle));
}

void GLWrapper::BindVertexArray(ContextObjectHandle handle)
{
    if (stateCachingEnabled && (handle == vertexArray || (handle.name == 0 && vertexArray.name == 0)))
        return;
    vertexArray = handle;
    gl.glBindVertexArray(ContextObjectName(handle));
}

void GLWrapper::BindSingleBuffer(int32_t target, uint32_t buffer)
{
    if (target < 0 || target >= kGLSingleBufferBindings)
        return;
    if (stateCachingEnabled && singleBuffers[target] == buffer)
        return;
    singleBuffers[target] = buffer;
    gl.glBindBuffer(kBufferTargets[target], buffer);
}

void GLWrapper::BindElementArrayBuffer(uint32_t buffer)
{
    if (stateCachingEnabled && singleBuffers[kGLBufferElementArray] == buffer)
        return;
    BindSingleBuffer(kGLBufferElementArray, buffer);
    *m_DrawStateChanged = 1;
}

uint32_t* GLWrapper::IndexedSlots(int32_t target, int32_t& count)
{
    switch (target)
    {
    case kGLBufferUniform:
        count = kGLUniformBufferSlots;
        return uniformBufferSlots;
    case kGLBufferTransformFeedback:
        count = kGLTransformFeedbackSlots;
        return transformFeedbackSlots;
    case kGLBufferShaderStorage:
        count = kGLStorageBufferSlots;
        return storageBufferSlots;
    case kGLBufferAtomicCounter:
        count = kGLAtomicCounterSlots;
        return atomicCounterSlots;
    default:
        count = 0;
        return nullptr;
    }
}

void GLWrapper::BindIndexedBuffer(int32_t target, int32_t slot, uint32_t buffer)
{
    int32_t count = 0;
    uint32_t* slots = IndexedSlots(target, count);
    if (!slots || slot < 0)
        return;
    // A binding point beyond the shadow is still GL's to check; it is bound without a record.
    if (slot >= count)
    {
        gl.glBindBufferBase(kBufferTargets[target], GLuint(slot), buffer);
        return;
    }
    if (stateCachingEnabled && slots[slot] == buffer)
        return;
    slots[slot] = buffer;
    gl.glBindBufferBase(kBufferTargets[target], GLuint(slot), buffer);
}

void GLWrapper::BindUniformBuffer(int32_t slot, uint32_t buffer)
{
    BindIndexedBuffer(kGLBufferUniform, slot, buffer);
}

void GLWrapper::BindTransformFeedbackBuffer(int32_t slot, uint32_t buffer)
{
    BindIndexedBuffer(kGLBufferTransformFeedback, slot, buffer);
}

void GLWrapper::BindShaderStorageBuffer(int32_t slot, uint32_t buffer)
{
    BindIndexedBuffer(kGLBufferShaderStorage, slot, buffer);
}

void GLWrapper::BindAtomicCounterBuffer(int32_t slot, uint32_t buffer)
{
    BindIndexedBuffer(kGLBufferAtomicCounter, slot, buffer);
}

void GLWrapper::SetActiveTextureUnit(int32_t unit)
{
    if (unit < 0 || unit >= kGLMaxTextureUnits)
    {
        LogOutsideShadow("texture unit", unit);
        return;
    }
    if (stateCachingEnabled && unit == activeTextureUnit)
        return;
    activeTextureUnit = unit;
    gl.glActiveTexture(GLenum(GL_TEXTURE0 + unit));
}

void GLWrapper::ApplyTexture(uint32_t texture, uint32_t target)
{
    // An unknown active unit (-1) has no shadow to compare with or record into.
    if (activeTextureUnit < 0 || activeTextureUnit >= kGLMaxTextureUnits)
    {
        gl.glBindTexture(target, texture);
        return;
    }
    gl.glBindTexture(target, texture);
    unitTextures[activeTextureUnit] = texture;
    unitTargets[activeTextureUnit] = target;
}

void GLWrapper::BindSampler(int32_t unit, uint32_t sampler)
{
    if (unit < 0 || unit >= kGLMaxTextureUnits)
    {
        LogOutsideShadow("sampler unit", unit);
        return;
    }
    if (stateCachingEnabled && unitSamplers[unit] == sampler)
        return;
    unitSamplers[unit] = sampler;
    gl.glBindSampler(GLuint(unit), sampler);
}

void GLWrapper::ApplyCapability(int32_t capability, bool enable)
{
    if (capability < 0 || capability >= kGLCapabilityCount)
        return;
    const uint32_t bit = 1u << capability;
    if (enable)
    {
        capabilityBits |= bit;
        gl.glEnable(kCapabilityEnums[capability]);
    }
    else
    {
        capabilityBits &= ~bit;
        gl.glDisable(kCapabilityEnums[capability]);
    }
}

void GLWrapper::SetCullMode(int32_t mode)
{
    if (stateCachingEnabled && mode == cullMode)
        return;
    cullMode = mode;
    if (mode == 1 || mode == 2)
    {
        gl.glCullFace(mode == 1 ? GL_FRONT : GL_BACK);
        EnableCapability(kGLCapCullFace);
    }
    else
        DisableCapability(kGLCapCullFace);
}

void GLWrapper::SetPatchVertices(int32_t count)
{
    if (stateCachingEnabled && count == patchVertices)
        return;
    patchVertices = count;
    gl.glPatchParameteri(GL_PATCH_VERTICES, count);
}

void GLWrapper::SetClipDistances(uint32_t mask)
{
    if (!GLCaps().hasClipCullDistance)
        return;
    if (stateCachingEnabled && mask == clipDistances)
        return;
    const uint32_t previous = clipDistances;
    for (uint32_t i = 0; i < 32 && ((mask | previous) >> i) != 0; ++i)
    {
        const uint32_t bit = 1u << i;
        if ((mask & bit) == (previous & bit))
            continue;
        if (mask & bit)
            gl.glEnable(GL_CLIP_DISTANCE0 + i);
        else
            gl.glDisable(GL_CLIP_DISTANCE0 + i);
    }
    clipDistances = mask;
}

void GLWrapper::SetStencilState(const GLStencilState* state, int32_t reference)
{
    if (!state || (state == lastStencil && reference == lastStencilReference))
        return;
    lastStencil = state;
    lastStencilReference = reference;
    if (state->desc.enabled)
        EnableCapability(kGLCapStencilTest);
    else
        DisableCapability(kGLCapStencilTest);
    gl.glStencilFuncSeparate(GL_FRONT, state->front[0], reference, state->desc.readMask);
    gl.glStencilOpSeparate(GL_FRONT, state->front[2], state->front[3], state->front[1]);
    gl.glStencilFuncSeparate(GL_BACK, state->back[0], reference, state->desc.readMask);
    gl.glStencilOpSeparate(GL_BACK, state->back[2], state->back[3], state->back[1]);
    gl.glStencilMask(state->desc.writeMask);
}

void GLWrapper::SetVertexAttribute(int32_t attribute, uint32_t buffer, int32_t format, int32_t components,
                                   uint32_t stride, uint32_t offset)
{
    if (attribute < 0 || attribute >= kGLMaxVertexAttributes || format < 0 || format >= kGLVertexFormatCount)
    {
        LogOutsideShadow("vertex attribute", attribute);
        return;
    }
    const uint32_t bit = 1u << attribute;
    if (!(enabledAttributes & bit) || !stateCachingEnabled)
    {
        gl.glEnableVertexAttribArray(GLuint(attribute));
        enabledAttributes |= bit;
    }
    GLVertexAttributeRecord& record = attributes[attribute];
    const GLVertexAttributeRecord request = {buffer, uint16_t(format), uint16_t(components), stride, offset};
    if (stateCachingEnabled && std::memcmp(&record, &request, sizeof(record)) == 0)
        return;
    record = request;
    const GLVertexType type = GetVertexType(*m_Tables, format);
    BindSingleBuffer(kGLBufferArray, buffer);
    const void* pointer = reinterpret_cast<const void*>(uintptr_t(offset));
    if (type.kind == kGLVertexInteger)
        gl.glVertexAttribIPointer(GLuint(attribute), components, type.type, GLsizei(stride), pointer);
    else
        gl.glVertexAttribPointer(GLuint(attribute), components, type.type,
                                 type.kind == kGLVertexNormalized ? GL_TRUE : GL_FALSE, GLsizei(stride), pointer);
}

void GLWrapper::DisableVertexAttribute(int32_t attribute)
{
    if (attribute < 0 || attribute >= kGLMaxVertexAttributes)
    {
        LogOutsideShadow("vertex attribute", attribute);
        return;
    }
    const uint32_t bit = 1u << attribute;
    if (!(enabledAttributes & bit))
        return;
    enabledAttributes &= ~bit;
    gl.glDisableVertexAttribArray(GLuint(attribute));
}

int32_t GLWrapper::GetInteger(uint32_t pname) const
{
    GLint value = 0;
    if (gl.glGetIntegerv)
        gl.glGetIntegerv(pname, &value);
    return value;
}

bool GLWrapper::HasExtension(const char* name) const
{
    if (!name || HasCommandLineArgument("no-extensions"))
        return false;
    if (GLCaps().contextLevel == kGLContextLevelES20)
    {
        const GLubyte* text = gl.glGetString ? gl.glGetString(GL_EXTENSIONS) : nullptr;
        if (!text)
            return false;
        const char* words = reinterpret_cast<const char*>(text);
        const size_t length = std::strlen(name);
        for (const char* p = words; *p;)
        {
            while (*p == ' ')
                ++p;
            const char* end = p;
            while (*end && *end != ' ')
                ++end;
            if (size_t(end - p) == length && length > 0 && std::strncmp(p, name, length) == 0)
                return true;
            p = end;
        }
        return false;
    }
    if (!gl.glGetStringi)
        return false;
    const int32_t count = GetInteger(GL_NUM_EXTENSIONS);
    for (int32_t i = 0; i < count; ++i)
    {
        const GLubyte* extension = gl.glGetStringi(GL_EXTENSIONS, GLuint(i));
        if (extension && std::strcmp(reinterpret_cast<const char*>(extension), name) == 0)
            return true;
    }
    return false;
}

uint32_t GLWrapper::DrawMode(int32_t topology) const
{
    return programHasTessellation ? GL_PATCHES : TopologyToGL(topology);
}

void GLWrapper::DrawArrays(int32_t topology, int32_t first, int32_t count, int32_t instances)
{
    const uint32_t mode = DrawMode(topology);
    if (instances > 1 && (uint32_t(GetGraphicsCaps().shaderCapabilities) & 0x800u))
        gl.glDrawArraysInstanced(mode, first, count, instances);
    else
        gl.glDrawArrays(mode, first, count);
}

void GLWrapper::DrawElements(int32_t topology, uintptr_t byteOffset, int32_t count, int32_t baseVertex,
                             int32_t instances)
{
    const uint32_t mode = DrawMode(topology);
    const bool instanced = instances > 1 && (uint32_t(GetGraphicsCaps().shaderCapabilities) & 0x800u);
    const void* indices = reinterpret_cast<const void*>(byteOffset);
    if (baseVertex != 0 && GLCaps().hasBaseVertex)
    {
        if (instanced)
            gl.glDrawElementsInstancedBaseVertex(mode, count, GL_UNSIGNED_SHORT, indices, instances, baseVertex);
        else
            gl.glDrawElementsBaseVertex(mode, count, GL_UNSIGNED_SHORT, indices, baseVertex);
    }
    else if (instanced)
        gl.glDrawElementsInstanced(mode, count, GL_UNSIGNED_SHORT, indices, instances);
    else
        gl.glDrawElements(mode, count, GL_UNSIGNED_SHORT, indices);
}

void GLWrapper::DrawTransformFeedback(int32_t topology, int32_t count)
{
    gl.glBeginTransformFeedback(TopologyToGL(topology));
    gl.glDrawArrays(DrawMode(topology), 0, count);
    gl.glEndTransformFeedback();
}

void GLWrapper::DrawArraysIndirect(int32_t topology, uint32_t buffer, uintptr_t byteOffset)
{
    BindSingleBuffer(kGLBufferDrawIndirect, buffer);
    gl.glDrawArraysIndirect(DrawMode(topology), reinterpret_cast<const void*>(byteOffset));
}

void GLWrapper::DrawElementsIndirect(int32_t topology, uint32_t buffer, uintptr_t byteOffset)
{
    BindSingleBuffer(kGLBufferDrawIndirect, buffer);
    gl.glDrawElementsIndirect(DrawMode(topology), GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(byteOffset));
}

void GLWrapper::DispatchCompute(uint32_t x, uint32_t y, uint32_t z)
{
    gl.glDispatchCompute(x, y, z);
}

void GLWrapper::DispatchComputeIndirect(uint32_t buffer, uintptr_t byteOffset)
{
    BindSingleBuffer(kGLBufferDispatchIndirect, buffer);
    gl.glDispatchComputeIndirect(GLintptr(byteOffset));
}

void GLWrapper::ClearFramebuffer(uint32_t mask, const float color[4], bool alphaOnly, float depth, int32_t stencil)
{
    if (mask == 0)
        return;
    if (alphaOnly)
        gl.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    if (mask & GL_COLOR_BUFFER_BIT)
        gl.glClearColor(color[0], color[1], color[2], color[3]);
    if (mask & GL_DEPTH_BUFFER_BIT)
    {
        if (gl.glClearDepthf)
            gl.glClearDepthf(depth);
        else
            gl.glClearDepth(double(depth));
    }
    if (mask & GL_STENCIL_BUFFER_BIT)
        gl.glClearStencil(stencil);
    gl.glClear(mask);
    if (alphaOnly)
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void GLWrapper::SetObjectLabel(int32_t kind, uint32_t name, const char* text)
{
    const GraphicsCapsGLES& caps = GLCaps();
    if (!caps.hasDebugLabel)
        return;
    const uint32_t type = GetObjectLabelType(*m_Tables, kind);
    if (caps.hasDebugOutput && gl.glObjectLabel)
        gl.glObjectLabel(type, name, -1, text);
    else if (gl.glLabelObjectEXT)
        gl.glLabelObjectEXT(type, name, 0, text);
}

void GLWrapper::GetObjectLabel(int32_t kind, uint32_t name, int32_t size, int32_t* length, char* text)
{
    const GraphicsCapsGLES& caps = GLCaps();
    if (!caps.hasDebugLabel)
        return;
    const uint32_t type = GetObjectLabelType(*m_Tables, kind);
    if (caps.hasDebugOutput && gl.glGetObjectLabel)
        gl.glGetObjectLabel(type, name, size, length, text);
    else if (gl.glGetObjectLabelEXT)
        gl.glGetObjectLabelEXT(type, name, size, length, text);
}

ContextObjectHandle GLWrapper::CreateVertexArray()
{
    GLuint name = 0;
    gl.glGenVertexArrays(1, &name);
    return {name, contextHandle};
}

void GLWrapper::DeleteVertexArray(ContextObjectHandle& handle)
{
    if (handle.name != 0 && handle.name != kGLNoName)
    {
        const GLuint name = ContextObjectName(handle);
        gl.glDeleteVertexArrays(1, &name);
        if (vertexArray == handle)
            vertexArray = kNoContextObject;
    }
    handle = kDefaultContextObject;
}

void GLWrapper::DeleteSamplerObject(uint32_t& sampler)
{
    if (sampler == 0 || sampler == kGLNoName)
        return;
    gl.glDeleteSamplers(1, &sampler);
    sampler = kGLNoName;
}

bool GLWrapper::IsVertexArray(ContextObjectHandle handle) const
{
    return gl.glIsVertexArray && gl.glIsVertexArray(ContextObjectName(handle)) == GL_TRUE;
}

void GLWrapper::Finish()
{
    SubmitCommandsGLES(*this, 1);
}

void GLWrapper::FinishOncePerFrame()
{
    if (finishedThisFrame)
        return;
    finishedThisFrame = true;
    Finish();
}

void GLWrapper::Flush()
{
    SubmitCommandsGLES(*this, 0);
}

int32_t GLWrapper::BindForUpload(uint32_t buffer, int32_t target)
{
    const GraphicsCapsGLES& caps = GLCaps();
    const int32_t index = caps.bindBuffersToOwnTarget ? target : caps.bufferUploadTarget;
    if (index >= 0 && index < kGLSingleBufferBindings)
        BindSingleBuffer(index, buffer);
    else if (index >= 0 && index < kGLBufferTargetCount)
        gl.glBindBuffer(kBufferTargets[index], buffer);
    return index >= 0 && index < kGLBufferTargetCount ? index : kGLBufferArray;
}

uint32_t GLWrapper::CreateBuffer(int32_t target, size_t size, const void* data, uint32_t usage)
{
    GLuint name = 0;
    gl.glGenBuffers(1, &name);
    const int32_t index = BindForUpload(name, target);
    gl.glBufferData(kBufferTargets[index], GLsizeiptr(size), data, usage);
    return name;
}

void GLWrapper::UploadBufferData(uint32_t buffer, int32_t target, size_t size, const void* data, uint32_t usage)
{
    const int32_t index = BindForUpload(buffer, target);
    gl.glBufferData(kBufferTargets[index], GLsizeiptr(size), data, usage);
}

void GLWrapper::UploadBufferSubData(uint32_t buffer, int32_t target, size_t offset, size_t size, const void* data)
{
    const int32_t index = BindForUpload(buffer, target);
    gl.glBufferSubData(kBufferTargets[index], GLintptr(offset), GLsizeiptr(size), data);
}

void* GLWrapper::MapBufferRange(uint32_t buffer, int32_t target, size_t offset, size_t length, uint32_t access)
{
    const int32_t index = BindForUpload(buffer, target);
    return gl.glMapBufferRange(kBufferTargets[index], GLintptr(offset), GLsizeiptr(length), access);
}

void GLWrapper::UnmapBuffer(uint32_t buffer, int32_t target)
{
    const int32_t index = BindForUpload(buffer, target);
    gl.glUnmapBuffer(kBufferTargets[index]);
}

void GLWrapper::FlushMappedBufferRange(uint32_t buffer, int32_t target, size_t offset, size_t length)
{
    const int32_t index = BindForUpload(buffer, target);
    gl.glFlushMappedBufferRange(kBufferTargets[index], GLintptr(offset), GLsizeiptr(length));
}

void GLWrapper::CopyBufferSubData(uint32_t source, uint32_t destination, size_t sourceOffset, size_t destinationOffset,
                                  size_t size)
{
    BindForUpload(destination, kGLBufferCopyWrite);
    BindSingleBuffer(kGLBufferCopyRead, source);
    gl.glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, GLintptr(sourceOffset),
                           GLintptr(destinationOffset), GLsizeiptr(size));
}

void GLWrapper::ClearBuffer(uint32_t buffer, int32_t target, size_t offset, size_t length)
{
    const int32_t index = BindForUpload(buffer, target);
    void* bytes = gl.glMapBufferRange(kBufferTargets[index], GLintptr(offset), GLsizeiptr(length),
                                      GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (!bytes)
        return;
    std::memset(bytes, 0, length);
    gl.glUnmapBuffer(kBufferTargets[index]);
}

void GLWrapper::DeleteBuffer(uint32_t& buffer)
{
    if (buffer == 0 || buffer == kGLNoName)
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    auto unbind = [&](int32_t target)
    {
        if (singleBuffers[target] != buffer)
            return;
        singleBuffers[target] = 0;
        gl.glBindBuffer(kBufferTargets[target], 0);
    };
    unbind(kGLBufferArray);
    if (singleBuffers[kGLBufferElementArray] == buffer)
    {
        unbind(kGLBufferElementArray);
        *m_DrawStateChanged = 1;
    }
    if (caps.gl.hasCopyBuffer)
    {
        unbind(kGLBufferCopyRead);
        unbind(kGLBufferCopyWrite);
    }
    if (uint32_t(caps.shaderCapabilities) & 0x4000u)
        unbind(kGLBufferDispatchIndirect);
    if (caps.gl.hasDrawIndirect)
        unbind(kGLBufferDrawIndirect);
    for (int32_t target = kGLBufferUniform; target <= kGLBufferAtomicCounter; ++target)
    {
        int32_t count = 0;
        uint32_t* slots = IndexedSlots(target, count);
        for (int32_t slot = 0; slot < count; ++slot)
            if (slots[slot] == buffer)
            {
                slots[slot] = 0;
                gl.glBindBufferBase(kBufferTargets[target], GLuint(slot), 0);
            }
    }
    const GLuint name = buffer;
    gl.glDeleteBuffers(1, &name);
    buffer = kGLNoName;
}
