#pragma once

// The GL entry points of the device, one typed pointer each, looked up by name once the master context
// is current. Core names are tried first; a fixed list of extension-suffixed names fills what stays
// empty. A missing entry stays null; every optional entry is called only behind the capability that
// covers it.

#include "Runtime/GfxDevice/opengles/GLEnums.h"

#include <cstdint>

class GLWrapper;

// Entries looked up by their own name (X(name, type)), in declaration order.
#define VELTO_GL_CORE_FUNCTIONS(X)                                                                                     \
    X(glBindAttribLocation, PFNGLBINDATTRIBLOCATIONPROC)                                                               \
    X(glBlendEquation, PFNGLBLENDEQUATIONPROC)                                                                         \
    X(glBlendEquationi, PFNGLBLENDEQUATIONIPROC)                                                                       \
    X(glBlendEquationSeparate, PFNGLBLENDEQUATIONSEPARATEPROC)                                                         \
    X(glBlendEquationSeparatei, PFNGLBLENDEQUATIONSEPARATEIPROC)                                                       \
    X(glBlendFuncSeparate, PFNGLBLENDFUNCSEPARATEPROC)                                                                 \
    X(glBlendFuncSeparatei, PFNGLBLENDFUNCSEPARATEIPROC)                                                               \
    X(glColorMask, PFNGLCOLORMASKPROC)                                                                                 \
    X(glColorMaski, PFNGLCOLORMASKIPROC)                                                                               \
    X(glDepthFunc, PFNGLDEPTHFUNCPROC)                                                                                 \
    X(glDepthMask, PFNGLDEPTHMASKPROC)                                                                                 \
    X(glFinish, PFNGLFINISHPROC)                                                                                       \
    X(glFlush, PFNGLFLUSHPROC)                                                                                         \
    X(glFramebufferRenderbuffer, PFNGLFRAMEBUFFERRENDERBUFFERPROC)                                                     \
    X(glFramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC)                                                           \
    X(glFramebufferTexture3D, PFNGLFRAMEBUFFERTEXTURE3DPROC)                                                           \
    X(glFramebufferTextureLayer, PFNGLFRAMEBUFFERTEXTURELAYERPROC)                                                     \
    X(glFramebufferTexture, PFNGLFRAMEBUFFERTEXTUREPROC)                                                               \
    X(glFrontFace, PFNGLFRONTFACEPROC)                                                                                 \
    X(glGetActiveAttrib, PFNGLGETACTIVEATTRIBPROC)                                                                     \
    X(glGetActiveUniform, PFNGLGETACTIVEUNIFORMPROC)                                                                   \
    X(glGetAttribLocation, PFNGLGETATTRIBLOCATIONPROC)                                                                 \
    X(glGetError, PFNGLGETERRORPROC)                                                                                   \
    X(glGetIntegerv, PFNGLGETINTEGERVPROC)                                                                             \
    X(glGetProgramiv, PFNGLGETPROGRAMIVPROC)                                                                           \
    X(glGetTexParameteriv, PFNGLGETTEXPARAMETERIVPROC)                                                                 \
    X(glGetUniformiv, PFNGLGETUNIFORMIVPROC)                                                                           \
    X(glGetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC)                                                               \
    X(glGetVertexAttribiv, PFNGLGETVERTEXATTRIBIVPROC)                                                                 \
    X(glPolygonOffset, PFNGLPOLYGONOFFSETPROC)                                                                         \
    X(glReadPixels, PFNGLREADPIXELSPROC)                                                                               \
    X(glScissor, PFNGLSCISSORPROC)                                                                                     \
    X(glUniform1fv, PFNGLUNIFORM1FVPROC)                                                                               \
    X(glUniform1i, PFNGLUNIFORM1IPROC)                                                                                 \
    X(glUniform1iv, PFNGLUNIFORM1IVPROC)                                                                               \
    X(glUniform1uiv, PFNGLUNIFORM1UIVPROC)                                                                             \
    X(glUniform2fv, PFNGLUNIFORM2FVPROC)                                                                               \
    X(glUniform2iv, PFNGLUNIFORM2IVPROC)                                                                               \
    X(glUniform2uiv, PFNGLUNIFORM2UIVPROC)                                                                             \
    X(glUniform3fv, PFNGLUNIFORM3FVPROC)                                                                               \
    X(glUniform3iv, PFNGLUNIFORM3IVPROC)                                                                               \
    X(glUniform3uiv, PFNGLUNIFORM3UIVPROC)                                                                             \
    X(glUniform4fv, PFNGLUNIFORM4FVPROC)                                                                               \
    X(glUniform4iv, PFNGLUNIFORM4IVPROC)                                                                               \
    X(glUniform4uiv, PFNGLUNIFORM4UIVPROC)                                                                             \
    X(glUniformMatrix3fv, PFNGLUNIFORMMATRIX3FVPROC)                                                                   \
    X(glUniformMatrix4fv, PFNGLUNIFORMMATRIX4FVPROC)                                                                   \
    X(glVertexAttrib4f, PFNGLVERTEXATTRIB4FPROC)                                                                       \
    X(glViewport, PFNGLVIEWPORTPROC)                                                                                   \
    X(glTexImage2D, PFNGLTEXIMAGE2DPROC)                                                                               \
    X(glTexParameteri, PFNGLTEXPARAMETERIPROC)                                                                         \
    X(glCompressedTexImage2D, PFNGLCOMPRESSEDTEXIMAGE2DPROC)                                                           \
    X(glCopyTexImage2D, PFNGLCOPYTEXIMAGE2DPROC)                                                                       \
    X(glCopyTexSubImage2D, PFNGLCOPYTEXSUBIMAGE2DPROC)                                                                 \
    X(glReadBuffer, PFNGLREADBUFFERPROC)                                                                               \
    X(glTransformFeedbackVaryings, PFNGLTRANSFORMFEEDBACKVARYINGSPROC)                                                 \
    X(glGetActiveUniformsiv, PFNGLGETACTIVEUNIFORMSIVPROC)                                                             \
    X(glGetUniformBlockIndex, PFNGLGETUNIFORMBLOCKINDEXPROC)                                                           \
    X(glGetActiveUniformBlockiv, PFNGLGETACTIVEUNIFORMBLOCKIVPROC)                                                     \
    X(glGetActiveUniformBlockName, PFNGLGETACTIVEUNIFORMBLOCKNAMEPROC)                                                 \
    X(glUniformBlockBinding, PFNGLUNIFORMBLOCKBINDINGPROC)                                                             \
    X(glGetProgramBinary, PFNGLGETPROGRAMBINARYPROC)                                                                   \
    X(glProgramBinary, PFNGLPROGRAMBINARYPROC)                                                                         \
    X(glProgramParameteri, PFNGLPROGRAMPARAMETERIPROC)                                                                 \
    X(glInvalidateFramebuffer, PFNGLINVALIDATEFRAMEBUFFERPROC)                                                         \
    X(glMemoryBarrier, PFNGLMEMORYBARRIERPROC)                                                                         \
    X(glBindImageTexture, PFNGLBINDIMAGETEXTUREPROC)                                                                   \
    X(glGetProgramInterfaceiv, PFNGLGETPROGRAMINTERFACEIVPROC)                                                         \
    X(glGetProgramResourceName, PFNGLGETPROGRAMRESOURCENAMEPROC)                                                       \
    X(glGetProgramResourceiv, PFNGLGETPROGRAMRESOURCEIVPROC)                                                           \
    X(glProgramUniform1fv, PFNGLPROGRAMUNIFORM1FVPROC)                                                                 \
    X(glProgramUniform1iv, PFNGLPROGRAMUNIFORM1IVPROC)                                                                 \
    X(glProgramUniform2fv, PFNGLPROGRAMUNIFORM2FVPROC)                                                                 \
    X(glProgramUniform2iv, PFNGLPROGRAMUNIFORM2IVPROC)                                                                 \
    X(glProgramUniform3fv, PFNGLPROGRAMUNIFORM3FVPROC)                                                                 \
    X(glProgramUniform3iv, PFNGLPROGRAMUNIFORM3IVPROC)                                                                 \
    X(glProgramUniform4fv, PFNGLPROGRAMUNIFORM4FVPROC)                                                                 \
    X(glProgramUniform4iv, PFNGLPROGRAMUNIFORM4IVPROC)                                                                 \
    X(glProgramUniformMatrix2fv, PFNGLPROGRAMUNIFORMMATRIX2FVPROC)                                                     \
    X(glProgramUniformMatrix3fv, PFNGLPROGRAMUNIFORMMATRIX3FVPROC)                                                     \
    X(glProgramUniformMatrix4fv, PFNGLPROGRAMUNIFORMMATRIX4FVPROC)                                                     \
    X(glProgramUniformMatrix2x3fv, PFNGLPROGRAMUNIFORMMATRIX2X3FVPROC)                                                 \
    X(glProgramUniformMatrix3x2fv, PFNGLPROGRAMUNIFORMMATRIX3X2FVPROC)                                                 \
    X(glProgramUniformMatrix2x4fv, PFNGLPROGRAMUNIFORMMATRIX2X4FVPROC)                                                 \
    X(glProgramUniformMatrix4x2fv, PFNGLPROGRAMUNIFORMMATRIX4X2FVPROC)                                                 \
    X(glProgramUniformMatrix3x4fv, PFNGLPROGRAMUNIFORMMATRIX3X4FVPROC)                                                 \
    X(glProgramUniformMatrix4x3fv, PFNGLPROGRAMUNIFORMMATRIX4X3FVPROC)                                                 \
    X(glProgramUniform1uiv, PFNGLPROGRAMUNIFORM1UIVPROC)                                                               \
    X(glProgramUniform2uiv, PFNGLPROGRAMUNIFORM2UIVPROC)                                                               \
    X(glProgramUniform3uiv, PFNGLPROGRAMUNIFORM3UIVPROC)                                                               \
    X(glProgramUniform4uiv, PFNGLPROGRAMUNIFORM4UIVPROC)                                                               \
    X(glFenceSync, PFNGLFENCESYNCPROC)                                                                                 \
    X(glClientWaitSync, PFNGLCLIENTWAITSYNCPROC)                                                                       \
    X(glDeleteSync, PFNGLDELETESYNCPROC)                                                                               \
    X(glGetShaderPrecisionFormat, PFNGLGETSHADERPRECISIONFORMATPROC)                                                   \
    X(glObjectLabel, PFNGLOBJECTLABELPROC)                                                                             \
    X(glGetObjectLabel, PFNGLGETOBJECTLABELPROC)                                                                       \
    X(glPushDebugGroup, PFNGLPUSHDEBUGGROUPPROC)                                                                       \
    X(glPopDebugGroup, PFNGLPOPDEBUGGROUPPROC)                                                                         \
    X(glPushGroupMarkerEXT, PFNGLPUSHGROUPMARKEREXTPROC)                                                               \
    X(glPopGroupMarkerEXT, PFNGLPOPGROUPMARKEREXTPROC)                                                                 \
    X(glDebugMessageControl, PFNGLDEBUGMESSAGECONTROLPROC)                                                             \
    X(glDebugMessageCallback, PFNGLDEBUGMESSAGECALLBACKPROC)                                                           \
    X(glDebugMessageInsert, PFNGLDEBUGMESSAGEINSERTPROC)                                                               \
    X(glCopyImageSubData, PFNGLCOPYIMAGESUBDATAPROC)                                                                   \
    X(glGetTextureParameteriv, PFNGLGETTEXTUREPARAMETERIVPROC)                                                         \
    X(glDrawArrays, PFNGLDRAWARRAYSPROC)                                                                               \
    X(glDrawArraysInstanced, PFNGLDRAWARRAYSINSTANCEDPROC)                                                             \
    X(glDrawArraysIndirect, PFNGLDRAWARRAYSINDIRECTPROC)                                                               \
    X(glDrawElementsIndirect, PFNGLDRAWELEMENTSINDIRECTPROC)                                                           \
    X(glDrawElements, PFNGLDRAWELEMENTSPROC)                                                                           \
    X(glDrawElementsBaseVertex, PFNGLDRAWELEMENTSBASEVERTEXPROC)                                                       \
    X(glDrawElementsInstanced, PFNGLDRAWELEMENTSINSTANCEDPROC)                                                         \
    X(glDrawElementsInstancedBaseVertex, PFNGLDRAWELEMENTSINSTANCEDBASEVERTEXPROC)                                     \
    X(glClear, PFNGLCLEARPROC)                                                                                         \
    X(glClearColor, PFNGLCLEARCOLORPROC)                                                                               \
    X(glClearDepthf, PFNGLCLEARDEPTHFPROC)                                                                             \
    X(glClearStencil, PFNGLCLEARSTENCILPROC)                                                                           \
    X(glDispatchCompute, PFNGLDISPATCHCOMPUTEPROC)                                                                     \
    X(glDispatchComputeIndirect, PFNGLDISPATCHCOMPUTEINDIRECTPROC)                                                     \
    X(glCreateShader, PFNGLCREATESHADERPROC)                                                                           \
    X(glShaderSource, PFNGLSHADERSOURCEPROC)                                                                           \
    X(glCompileShader, PFNGLCOMPILESHADERPROC)                                                                         \
    X(glDeleteShader, PFNGLDELETESHADERPROC)                                                                           \
    X(glGetShaderiv, PFNGLGETSHADERIVPROC)                                                                             \
    X(glGetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC)                                                                   \
    X(glGetShaderSource, PFNGLGETSHADERSOURCEPROC)                                                                     \
    X(glCreateProgram, PFNGLCREATEPROGRAMPROC)                                                                         \
    X(glDeleteProgram, PFNGLDELETEPROGRAMPROC)                                                                         \
    X(glUseProgram, PFNGLUSEPROGRAMPROC)                                                                               \
    X(glLinkProgram, PFNGLLINKPROGRAMPROC)                                                                             \
    X(glAttachShader, PFNGLATTACHSHADERPROC)                                                                           \
    X(glGetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC)                                                                 \
    X(glValidateProgram, PFNGLVALIDATEPROGRAMPROC)                                                                     \
    X(glGenFramebuffers, PFNGLGENFRAMEBUFFERSPROC)                                                                     \
    X(glDeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC)                                                               \
    X(glBindFramebuffer, PFNGLBINDFRAMEBUFFERPROC)                                                                     \
    X(glBlitFramebuffer, PFNGLBLITFRAMEBUFFERPROC)                                                                     \
    X(glCheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC)                                                       \
    X(glGetFramebufferAttachmentParameteriv, PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC)                             \
    X(glDrawBuffer, PFNGLDRAWBUFFERPROC)                                                                               \
    X(glDrawBuffers, PFNGLDRAWBUFFERSPROC)                                                                             \
    X(glClearDepth, PFNGLCLEARDEPTHPROC)                                                                               \
    X(glTexImage3D, PFNGLTEXIMAGE3DPROC)                                                                               \
    X(glTexSubImage2D, PFNGLTEXSUBIMAGE2DPROC)                                                                         \
    X(glTexSubImage3D, PFNGLTEXSUBIMAGE3DPROC)                                                                         \
    X(glTexStorage2D, PFNGLTEXSTORAGE2DPROC)                                                                           \
    X(glTexStorage3D, PFNGLTEXSTORAGE3DPROC)                                                                           \
    X(glCompressedTexImage3D, PFNGLCOMPRESSEDTEXIMAGE3DPROC)                                                           \
    X(glCompressedTexSubImage2D, PFNGLCOMPRESSEDTEXSUBIMAGE2DPROC)                                                     \
    X(glCompressedTexSubImage3D, PFNGLCOMPRESSEDTEXSUBIMAGE3DPROC)                                                     \
    X(glTexParameteriv, PFNGLTEXPARAMETERIVPROC)                                                                       \
    X(glTexParameterf, PFNGLTEXPARAMETERFPROC)                                                                         \
    X(glGenerateMipmap, PFNGLGENERATEMIPMAPPROC)                                                                       \
    X(glGenRenderbuffers, PFNGLGENRENDERBUFFERSPROC)                                                                   \
    X(glDeleteRenderbuffers, PFNGLDELETERENDERBUFFERSPROC)                                                             \
    X(glBindRenderbuffer, PFNGLBINDRENDERBUFFERPROC)                                                                   \
    X(glRenderbufferStorage, PFNGLRENDERBUFFERSTORAGEPROC)                                                             \
    X(glRenderbufferStorageMultisample, PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC)                                       \
    X(glGenBuffers, PFNGLGENBUFFERSPROC)                                                                               \
    X(glDeleteBuffers, PFNGLDELETEBUFFERSPROC)                                                                         \
    X(glBindBuffer, PFNGLBINDBUFFERPROC)                                                                               \
    X(glBindBufferBase, PFNGLBINDBUFFERBASEPROC)                                                                       \
    X(glBufferData, PFNGLBUFFERDATAPROC)                                                                               \
    X(glBufferSubData, PFNGLBUFFERSUBDATAPROC)                                                                         \
    X(glMapBufferRange, PFNGLMAPBUFFERRANGEPROC)                                                                       \
    X(glUnmapBuffer, PFNGLUNMAPBUFFERPROC)                                                                             \
    X(glFlushMappedBufferRange, PFNGLFLUSHMAPPEDBUFFERRANGEPROC)                                                       \
    X(glGetIntegeri_v, PFNGLGETINTEGERI_VPROC)                                                                         \
    X(glCopyBufferSubData, PFNGLCOPYBUFFERSUBDATAPROC)                                                                 \
    X(glBindVertexArray, PFNGLBINDVERTEXARRAYPROC)                                                                     \
    X(glIsVertexArray, PFNGLISVERTEXARRAYPROC)                                                                         \
    X(glVertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC)                                                             \
    X(glVertexAttribIPointer, PFNGLVERTEXATTRIBIPOINTERPROC)                                                           \
    X(glDisableVertexAttribArray, PFNGLDISABLEVERTEXATTRIBARRAYPROC)                                                   \
    X(glEnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC)                                                     \
    X(glDeleteVertexArrays, PFNGLDELETEVERTEXARRAYSPROC)                                                               \
    X(glGenVertexArrays, PFNGLGENVERTEXARRAYSPROC)                                                                     \
    X(glBindTransformFeedback, PFNGLBINDTRANSFORMFEEDBACKPROC)                                                         \
    X(glDeleteTransformFeedbacks, PFNGLDELETETRANSFORMFEEDBACKSPROC)                                                   \
    X(glGenTransformFeedbacks, PFNGLGENTRANSFORMFEEDBACKSPROC)                                                         \
    X(glBeginTransformFeedback, PFNGLBEGINTRANSFORMFEEDBACKPROC)                                                       \
    X(glEndTransformFeedback, PFNGLENDTRANSFORMFEEDBACKPROC)                                                           \
    X(glCullFace, PFNGLCULLFACEPROC)                                                                                   \
    X(glPatchParameteri, PFNGLPATCHPARAMETERIPROC)                                                                     \
    X(glStencilMask, PFNGLSTENCILMASKPROC)                                                                             \
    X(glStencilFuncSeparate, PFNGLSTENCILFUNCSEPARATEPROC)                                                             \
    X(glStencilOpSeparate, PFNGLSTENCILOPSEPARATEPROC)                                                                 \
    X(glIsEnabled, PFNGLISENABLEDPROC)                                                                                 \
    X(glEnable, PFNGLENABLEPROC)                                                                                       \
    X(glDisable, PFNGLDISABLEPROC)                                                                                     \
    X(glPixelStorei, PFNGLPIXELSTOREIPROC)                                                                             \
    X(glPolygonMode, PFNGLPOLYGONMODEPROC)                                                                             \
    X(glBeginQuery, PFNGLBEGINQUERYPROC)                                                                               \
    X(glEndQuery, PFNGLENDQUERYPROC)                                                                                   \
    X(glGenQueries, PFNGLGENQUERIESPROC)                                                                               \
    X(glDeleteQueries, PFNGLDELETEQUERIESPROC)                                                                         \
    X(glGetQueryObjectui64v, PFNGLGETQUERYOBJECTUI64VPROC)                                                             \
    X(glGenTextures, PFNGLGENTEXTURESPROC)                                                                             \
    X(glActiveTexture, PFNGLACTIVETEXTUREPROC)                                                                         \
    X(glBindTexture, PFNGLBINDTEXTUREPROC)                                                                             \
    X(glDeleteTextures, PFNGLDELETETEXTURESPROC)                                                                       \
    X(glGenSamplers, PFNGLGENSAMPLERSPROC)                                                                             \
    X(glDeleteSamplers, PFNGLDELETESAMPLERSPROC)                                                                       \
    X(glBindSampler, PFNGLBINDSAMPLERPROC)                                                                             \
    X(glSamplerParameteri, PFNGLSAMPLERPARAMETERIPROC)                                                                 \
    X(glGetStringi, PFNGLGETSTRINGIPROC)                                                                               \
    X(glGetString, PFNGLGETSTRINGPROC)                                                                                 \
    X(glGetInternalformativ, PFNGLGETINTERNALFORMATIVPROC)

// Entries filled only from alternative names (Algorithms of LoadGLFunctionTable).
#define VELTO_GL_ALTERNATIVE_FUNCTIONS(X)                                                                              \
    X(glFramebufferTextureMultiviewOVR, PFNGLFRAMEBUFFERTEXTUREMULTIVIEWOVRPROC)                                       \
    X(glFramebufferTextureMultisampleMultiviewOVR, PFNGLFRAMEBUFFERTEXTUREMULTISAMPLEMULTIVIEWOVRPROC)                 \
    X(glFramebufferTexture2DMultisample, PFNGLFRAMEBUFFERTEXTURE2DMULTISAMPLEEXTPROC)                                  \
    X(glResolveMultisampleFramebuffer, PFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLEPROC)                                    \
    X(glBlendBarrier, PFNGLBLENDBARRIERKHRPROC)                                                                        \
    X(glLabelObjectEXT, PFNGLLABELOBJECTEXTPROC)                                                                       \
    X(glGetObjectLabelEXT, PFNGLGETOBJECTLABELEXTPROC)                                                                 \
    X(glTexBuffer, PFNGLTEXBUFFERPROC)                                                                                 \
    X(glMapBuffer, PFNGLMAPBUFFEROESPROC)                                                                              \
    X(glTexPageCommitment, PFNGLTEXPAGECOMMITMENTARBPROC)

struct GLFunctionTable
{
#define VELTO_GL_DECLARE_ENTRY(name, type) type name;
    VELTO_GL_CORE_FUNCTIONS(VELTO_GL_DECLARE_ENTRY)
    VELTO_GL_ALTERNATIVE_FUNCTIONS(VELTO_GL_DECLARE_ENTRY)
#undef VELTO_GL_DECLARE_ENTRY
};
static_assert(sizeof(void*) == 4, "one four-byte word per entry on i386");

// Fills the wrapper's table for the context level through the platform's name lookup; the extension
// tests go through the wrapper. Never fails: entries whose names all fail to resolve stay null.
void LoadGLFunctionTable(GLWrapper& api, int32_t level);
