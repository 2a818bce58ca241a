#pragma once

// The device's single gateway to GL: the function table followed by a shadow of the GL state the
// wrapper sets. Each state-changing operation compares the request with the shadow and calls GL only
// when they differ (while stateCachingEnabled), then records the new value; with caching off every
// operation calls GL and still records. ApplyDefaultGLState is the only operation that turns caching
// on. Shadow indices (units, attributes, indexed buffer slots) come from reflected bindings, so numbers
// outside a shadow are never written into it. One thread at a time: the thread that owns the context.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GLFunctionTable.h"
#include "Runtime/GfxDevice/opengles/State/GLStateTranslation.h"
#include "Runtime/Platform/Linux/Window/GLPlatform.h"

#include "Runtime/Core/Threads/ThreadIdentity.h"

#include <cstddef>
#include <cstdint>

struct GLTranslationTables;
struct GraphicsCapsGLES;

// A framebuffer or vertex array: GL does not share these between contexts, so each is kept with the
// context that made it.
struct ContextObjectHandle
{
    uint32_t name;
    GLContextHandle context;
    bool operator==(const ContextObjectHandle& other) const { return name == other.name && context == other.context; }
    bool operator!=(const ContextObjectHandle& other) const { return !(*this == other); }
};
// No object: matches no real binding, so a shadow holding it forces the next bind.
constexpr ContextObjectHandle kNoContextObject = {0xFFFFFFFFu, kInvalidContextHandle};
// The default framebuffer, or no vertex array.
constexpr ContextObjectHandle kDefaultContextObject = {0u, 0xFFFFFFFFu};

enum GLCapability : int32_t
{
    kGLCapBlend = 0,
    kGLCapCullFace = 1,
    kGLCapDebugOutput = 2,
    kGLCapDebugOutputSynchronous = 3,
    kGLCapDepthTest = 4,
    kGLCapDither = 5,
    kGLCapFramebufferSRGB = 6,
    kGLCapLineSmooth = 7,
    kGLCapMultisample = 8,
    kGLCapPolygonOffsetFill = 9,
    kGLCapPolygonOffsetLine = 10,
    kGLCapRasterizerDiscard = 11,
    kGLCapSampleAlphaToCoverage = 12,
    kGLCapScissorTest = 13,
    kGLCapStencilTest = 14,
    kGLCapTextureCubeMapSeamless = 15,
    kGLCapProgramPointSize = 16,
    kGLCapabilityCount = 17,
};
uint32_t GetGLCapabilityEnum(int32_t capability);

// Buffer target indices, shared with the buffer classes and the caps' bufferUploadTarget.
enum GLBufferTarget : int32_t
{
    kGLBufferElementArray = 0,
    kGLBufferArray = 1,
    kGLBufferCopyWrite = 2,
    kGLBufferCopyRead = 3,
    kGLBufferDispatchIndirect = 4,
    kGLBufferDrawIndirect = 5,
    kGLBufferUniform = 6,
    kGLBufferTransformFeedback = 7,
    kGLBufferShaderStorage = 8,
    kGLBufferAtomicCounter = 9,
    kGLBufferTargetCount = 10,
};
uint32_t GetGLBufferTargetEnum(int32_t target);

// Engine topology to GL mode: triangles, strip, quads (no GL mode: GL_POINTS' value), lines, line strip,
// points.
uint32_t TopologyToGL(int32_t topology);

constexpr int32_t kGLMaxTextureUnits = 32;
constexpr int32_t kGLMaxVertexAttributes = 15;
constexpr int32_t kGLSingleBufferBindings = 6;
constexpr int32_t kGLUniformBufferSlots = 64;
constexpr int32_t kGLTransformFeedbackSlots = 4;
constexpr int32_t kGLStorageBufferSlots = 24;
constexpr int32_t kGLAtomicCounterSlots = 8;
constexpr uint32_t kGLNoName = 0xFFFFFFFFu;

struct GLVertexAttributeRecord
{
    uint32_t buffer;
    uint16_t format;
    uint16_t components;
    uint32_t stride;
    uint32_t offset;
};
static_assert(sizeof(GLVertexAttributeRecord) == 16, "four words per attribute");

// Object kinds of the label operations: 0 buffer, 1 shader, 2 program, 3 vertex array, 4 query,
// 5 transform feedback, 6 sampler, 7 texture, 8 renderbuffer, 9 framebuffer.
constexpr int32_t kGLObjectKindCount = 10;

// Shader stages of the compile operations.
enum GLShaderStage : int32_t
{
    kGLShaderStageVertex = 0,
    kGLShaderStageTessControl = 1,
    kGLShaderStageTessEvaluation = 2,
    kGLShaderStageGeometry = 3,
    kGLShaderStageFragment = 4,
    kGLShaderStageCompute = 5,
    kGLShaderStageCount = 6,
};
// The GL shader type of a stage (0 outside the table) and the name compile reports use.
uint32_t GetGLShaderType(int32_t stage);
const char* GetGLShaderStageName(int32_t stage);

// How a texture is sampled, as ApplySamplerState and the sampler objects take it. Filter 0 point,
// 1 bilinear, 2 trilinear; wraps 0 repeat, 1 clamp, 2 mirror, 3 mirror once; compare mode 0 compare,
// 1 no compare, anything else leaves the texture's compare state.
struct GLSamplerState
{
    int32_t filter;
    int32_t wrapS, wrapT, wrapR;
    int32_t anisoLevel;
    float mipBias;
    bool hasMipMaps;
    int32_t compareMode;
};

// One side of a texture copy.
struct GLTextureRegion
{
    uint32_t texture;
    uint32_t target;
    int32_t face;
    int32_t level;
    int32_t x, y, z;
};

// Ten counts of the default framebuffer: red, green, blue, alpha, depth, stencil bits, samples, sample
// buffers, coverage samples, coverage buffers; fields not queried stay 0.
struct DefaultFramebufferBits
{
    int32_t redBits, greenBits, blueBits, alphaBits, depthBits, stencilBits;
    int32_t samples, sampleBuffers, coverageSamples, coverageBuffers;
};
static_assert(sizeof(DefaultFramebufferBits) == 40, "ten words");

// How the wrapper finds the GL target of a texture name it did not create, per dimension.
enum GLTargetResolver : uint8_t
{
    kGLTargetResolverProbe = 0,
    kGLTargetResolverDefault = 1,
    kGLTargetResolverQuery = 2,
    kGLTargetResolverBindTest = 3,
    kGLTargetResolverFramebufferTest = 4,
};

// Read buffer indices of the blits: 0 GL_NONE, 1 leave the read buffer alone, 2 GL_BACK, 3 ... 10
// GL_COLOR_ATTACHMENT0 ... 7. Blit masks: 0 colour, 1 depth, 2 stencil, 3 colour and depth.
constexpr int32_t kGLReadBufferKeep = 1;

class GLWrapper
{
public:
    GLWrapper();
    ~GLWrapper();
    GLWrapper(const GLWrapper&) = delete;
    GLWrapper& operator=(const GLWrapper&) = delete;

    // The entry points; first in the object.
    GLFunctionTable gl;

    // Stores the current native context, becomes CurrentGLWrapper, writes the level into the caps,
    // loads the function table, detects the capabilities (which may lower the level), builds the
    // translation tables and fills the per-format flags of the caps.
    void Init(int32_t requestedLevel);

    // Where the element-array binding and buffer deletion mark the draw state changed; the wrapper's
    // own flag until the device points it at its state.
    void SetDrawStateChangedFlag(uint8_t* flag) { m_DrawStateChanged = flag ? flag : &m_OwnDrawStateChanged; }
    uint8_t DrawStateChanged() const { return *m_DrawStateChanged; }
    void ClearDrawStateChanged() { *m_DrawStateChanged = 0; }

    GLTranslationTables& Tables() { return *m_Tables; }
    const GLTranslationTables& Tables() const { return *m_Tables; }

    // Binding operations.
    // The shadow hits of the hottest binds are tested inline; the GL call is made out of line.
    void UseProgram(uint32_t program, bool hasTessellation)
    {
        if (stateCachingEnabled && program == currentProgram)
            return;
        ApplyProgram(program, hasTessellation);
    }
    // slot 0 draw, 1 read.
    void BindFramebuffer(int32_t slot, ContextObjectHandle handle)
    {
        if (uint32_t(slot) > 1u)
            return;
        const ContextObjectHandle& shadow = framebuffers[slot];
        if ((handle.name == 0 && shadow.name == 0) || handle == shadow)
            return;
        ApplyFramebuffer(slot, handle);
    }
    void BindVertexArray(ContextObjectHandle handle);
    void BindElementArrayBuffer(uint32_t buffer);
    void BindUniformBuffer(int32_t slot, uint32_t buffer);
    void BindTransformFeedbackBuffer(int32_t slot, uint32_t buffer);
    void BindShaderStorageBuffer(int32_t slot, uint32_t buffer);
    void BindAtomicCounterBuffer(int32_t slot, uint32_t buffer);
    // Refused with an error outside 0 ... 31.
    void SetActiveTextureUnit(int32_t unit);
    void BindTexture(uint32_t texture, uint32_t target)
    {
        if (stateCachingEnabled && uint32_t(activeTextureUnit) < uint32_t(kGLMaxTextureUnits) &&
            unitTextures[activeTextureUnit] == texture)
            return;
        ApplyTexture(texture, target);
    }
    // Refused with an error outside 0 ... 31.
    void BindSampler(int32_t unit, uint32_t sampler);
    void EnableCapability(int32_t capability)
    {
        if (stateCachingEnabled && uint32_t(capability) < uint32_t(kGLCapabilityCount) &&
            (capabilityBits & (1u << capability)))
            return;
        ApplyCapability(capability, true);
    }
    void DisableCapability(int32_t capability)
    {
        if (stateCachingEnabled && uint32_t(capability) < uint32_t(kGLCapabilityCount) &&
            !(capabilityBits & (1u << capability)))
            return;
        ApplyCapability(capability, false);
    }
    // 0 off, 1 front, 2 back.
    void SetCullMode(int32_t mode);
    void SetPatchVertices(int32_t count);
    void SetClipDistances(uint32_t mask);
    void SetStencilState(const GLStencilState* state, int32_t reference);
    // Refused with an error outside 0 ... 14.
    void SetVertexAttribute(int32_t attribute, uint32_t buffer, int32_t format, int32_t components, uint32_t stride,
                            uint32_t offset);
    void DisableVertexAttribute(int32_t attribute);

    int32_t GetInteger(uint32_t pname) const;
    bool HasExtension(const char* name) const;

    void DrawArrays(int32_t topology, int32_t first, int32_t count, int32_t instances);
    // Indices are always 16-bit.
    void DrawElements(int32_t topology, uintptr_t byteOffset, int32_t count, int32_t baseVertex, int32_t instances);
    void DrawTransformFeedback(int32_t topology, int32_t count);
    void DrawArraysIndirect(int32_t topology, uint32_t buffer, uintptr_t byteOffset);
    void DrawElementsIndirect(int32_t topology, uint32_t buffer, uintptr_t byteOffset);
    void DispatchCompute(uint32_t x, uint32_t y, uint32_t z);
    void DispatchComputeIndirect(uint32_t buffer, uintptr_t byteOffset);
    // mask: GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT; the colour mask is not
    // shadowed.
    void ClearFramebuffer(uint32_t mask, const float color[4], bool alphaOnly, float depth, int32_t stencil);
    void SetObjectLabel(int32_t kind, uint32_t name, const char* text);
    void GetObjectLabel(int32_t kind, uint32_t name, int32_t size, int32_t* length, char* text);
    ContextObjectHandle CreateVertexArray();
    void DeleteVertexArray(ContextObjectHandle& handle);
    bool IsVertexArray(ContextObjectHandle handle) const;
    // Names 0 and -1 are ignored; otherwise the sampler is deleted and the caller's name becomes -1. The
    // units' sampler shadows are left as they are.
    void DeleteSamplerObject(uint32_t& sampler);
    void Finish();
    void Flush();
    // glFinish at most once per frame: the first call after the marker was cleared (the device's end of
    // frame clears it) finishes, later ones do nothing.
    void FinishOncePerFrame();
    void ClearFrameFinishMarker() { finishedThisFrame = false; }

    // Buffer objects; each binds the buffer first (to its own target or to the upload target).
    uint32_t CreateBuffer(int32_t target, size_t size, const void* data, uint32_t usage);
    void UploadBufferData(uint32_t buffer, int32_t target, size_t size, const void* data, uint32_t usage);
    void UploadBufferSubData(uint32_t buffer, int32_t target, size_t offset, size_t size, const void* data);
    void* MapBufferRange(uint32_t buffer, int32_t target, size_t offset, size_t length, uint32_t access);
    void UnmapBuffer(uint32_t buffer, int32_t target);
    void FlushMappedBufferRange(uint32_t buffer, int32_t target, size_t offset, size_t length);
    void CopyBufferSubData(uint32_t source, uint32_t destination, size_t sourceOffset, size_t destinationOffset,
                           size_t size);
    void ClearBuffer(uint32_t buffer, int32_t target, size_t offset, size_t length);
    // Names 0 and -1 are ignored; otherwise every shadowed binding of the buffer is unbound first and the
    // caller's name becomes -1.
    void DeleteBuffer(uint32_t& buffer);

    // Shader and program objects (GLShaderCompile.cpp). Programs are always built from source. A failed
    // check reports and deletes the object, leaving -1 in the caller's name; compile failures go to the
    // console with the whole source, link failures to the error log with the info log only.
    uint32_t CompileShaderStage(int32_t stage, const char* source);
    bool CheckShaderCompiled(uint32_t& shader);
    // Names 0 and -1: nothing; else deleted and the name becomes -1.
    void DeleteShader(uint32_t& shader);
    uint32_t CreateProgram();
    // Attaches each non-zero shader in argument order.
    uint32_t CreateProgramWithStages(uint32_t vertex, uint32_t tessControl, uint32_t tessEvaluation, uint32_t geometry,
                                     uint32_t fragment);
    // Attached and linked; the caller checks the status.
    uint32_t CreateComputeProgram(uint32_t compute);
    void LinkProgram(uint32_t program);
    bool CheckProgramLinked(uint32_t& program);
    // Names 0 and -1: nothing. The current program is left first (glUseProgram(0)), so a later
    // UseProgram of any program is issued.
    void DeleteProgram(uint32_t& program);

    // Texture objects (Textures/GLTextureObjects.cpp). Each binds the texture on the active unit through
    // the unit shadow and binds the unit's previous texture again afterwards.
    uint32_t CreateTextureName();
    // Returns the levels actually allocated: levels smaller than a compressed block are dropped.
    int32_t AllocateTexture(uint32_t texture, uint32_t target, int32_t format, int32_t mipCount, int32_t width,
                            int32_t height, int32_t depth);
    uint32_t CreateTexture(uint32_t target, int32_t format, int32_t mipCount, int32_t width, int32_t height,
                           int32_t depth);
    void UploadTextureImage(uint32_t texture, uint32_t target, int32_t faceOrLayer, int32_t format, int32_t level,
                            int32_t width, int32_t height, int32_t depthOrLayers, size_t byteSize, const void* data);
    void UploadTextureSubImage(uint32_t texture, uint32_t target, int32_t format, int32_t level, int32_t x, int32_t y,
                               int32_t z, int32_t width, int32_t height, int32_t depth, size_t byteSize,
                               const void* data);
    void CopyTextureImage(const GLTextureRegion& source, const GLTextureRegion& destination, int32_t faceCount,
                          int32_t levelCount, int32_t width, int32_t height, int32_t depth);
    void GenerateTextureMipmaps(uint32_t texture, uint32_t target);
    // On the bound texture. sRGB decode 0 skip, 1 decode.
    void ApplySamplerState(uint32_t target, const GLSamplerState& state, int32_t sRGBDecode);
    // On the bound texture; channel values 0 ... 5 are red, green, blue, alpha, zero, one.
    void SetTextureSwizzle(uint32_t target, const int32_t channels[4]);
    // On the bound texture. False, with the error logged, when the size is not a multiple of the tile.
    bool CreateSparseTexture(uint32_t target, int32_t mipCount, int32_t format, int32_t width, int32_t height,
                             int32_t* tileWidth, int32_t* tileHeight, int32_t* sparseLevels);
    void CommitSparseTexturePages(uint32_t target, int32_t level, int32_t x, int32_t y, int32_t z, int32_t width,
                                  int32_t height, int32_t depth, bool commit);
    void AttachTextureBuffer(uint32_t texture, int32_t format, uint32_t buffer);
    // Names 0 and -1 are ignored; every unit holding the texture is unbound first (the active unit
    // stays), and the caller's name becomes -1.
    void DeleteTexture(uint32_t& texture);
    uint32_t CreateSamplerObject(int32_t filter, int32_t wrapS, int32_t wrapT, int32_t wrapR, int32_t anisoLevel);
    // The GL target of a texture of the dimension (2 ... 7); the first request of a dimension probes
    // which way of finding it works on this driver. 0 when nothing fits.
    uint32_t ResolveTextureTarget(int32_t dimension, uint32_t texture);
    GLTargetResolver TargetResolver(int32_t dimension) const;

    // Framebuffer and renderbuffer objects (Framebuffers/GLFramebufferObjects.cpp).
    ContextObjectHandle CreateFramebuffer();
    // The bindings holding the handle move to the fallback first (the default framebuffer when the
    // fallback is the handle itself); the handle becomes no framebuffer.
    void DeleteFramebuffer(ContextObjectHandle& handle, ContextObjectHandle fallback);
    // slot 0 draw, 1 read.
    ContextObjectHandle GetFramebufferBinding(int32_t slot) const;
    void SetDrawBuffers(int32_t count, const uint32_t* buffers);
    // The draw and read bindings and the read buffer are left as found. A scaled blit of a multisampled
    // source without scaled resolve goes through the intermediate framebuffer.
    void BlitFramebuffer(ContextObjectHandle source, int32_t readBuffer, ContextObjectHandle destination,
                         ContextObjectHandle intermediate, const GfxRectInt& sourceRect, const GfxRectInt& destRect,
                         int32_t mask);
    void CopyFramebuffer(ContextObjectHandle source, int32_t readBuffer, ContextObjectHandle destination, int32_t width,
                         int32_t height, int32_t mask);
    uint32_t CreateRenderbuffer(int32_t samples, int32_t format, int32_t width, int32_t height);
    void DeleteRenderbuffer(uint32_t& renderbuffer);
    // With the default framebuffer bound.
    DefaultFramebufferBits QueryDefaultFramebufferBits();

    // The context handle and the owner thread recorded by Init and ApplyDefaultGLState.
    GLContextHandle contextHandle;
    ThreadId ownerThread;
    bool stateCachingEnabled;
    // The once-per-frame finish marker.
    bool finishedThisFrame;

    // The shadow (read by the state code and by tests).
    uint32_t currentProgram;
    bool programHasTessellation;
    ContextObjectHandle framebuffers[2];
    ContextObjectHandle probeFramebuffer;
    // Dimensions 2 ... 7.
    GLTargetResolver targetResolvers[6];
    uint32_t singleBuffers[kGLSingleBufferBindings];
    uint32_t uniformBufferSlots[kGLUniformBufferSlots];
    uint32_t transformFeedbackSlots[kGLTransformFeedbackSlots];
    uint32_t storageBufferSlots[kGLStorageBufferSlots];
    uint32_t atomicCounterSlots[kGLAtomicCounterSlots];
    ContextObjectHandle vertexArray;
    GLVertexAttributeRecord attributes[kGLMaxVertexAttributes];
    ContextObjectHandle defaultVertexArray;
    uint32_t enabledAttributes;
    int32_t cullMode;
    int32_t patchVertices;
    const GLStencilState* lastStencil;
    int32_t lastStencilReference;
    uint32_t capabilityBits;
    bool wireframe;
    uint32_t clipDistances;
    int32_t activeTextureUnit;
    uint32_t unitTextures[kGLMaxTextureUnits];
    uint32_t unitTargets[kGLMaxTextureUnits];
    uint32_t unitSamplers[kGLMaxTextureUnits];

    // The name GL receives for a container object under the context rule: a non-zero name made on
    // another context becomes -1.
    uint32_t ContextObjectName(ContextObjectHandle handle) const;
    // Binds through the single-binding shadow (targets 0 ... 5).
    void BindSingleBuffer(int32_t target, uint32_t buffer);
    // Binds an indexed slot through its shadow; slots outside the shadow are bound unshadowed.
    void BindIndexedBuffer(int32_t target, int32_t slot, uint32_t buffer);

private:
    void ApplyProgram(uint32_t program, bool hasTessellation);
    void ApplyFramebuffer(int32_t slot, ContextObjectHandle handle);
    void ApplyTexture(uint32_t texture, uint32_t target);
    void ApplyCapability(int32_t capability, bool enable);
    // The index the upload operations bind to, then the bind itself.
    int32_t BindForUpload(uint32_t buffer, int32_t target);
    uint32_t* IndexedSlots(int32_t target, int32_t& count);
    uint32_t DrawMode(int32_t topology) const;

    GLTranslationTables* m_Tables;
    uint8_t m_OwnDrawStateChanged;
    uint8_t* m_DrawStateChanged;
};

// The wrapper of the active device; null before a device initialised one.
GLWrapper* CurrentGLWrapper();
void SetCurrentGLWrapper(GLWrapper* wrapper);

// The GL block of the global caps, which the hot paths read directly.
GraphicsCapsGLES& GLCaps();
