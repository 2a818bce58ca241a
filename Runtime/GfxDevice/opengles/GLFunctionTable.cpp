#include "Runtime/GfxDevice/opengles/GLFunctionTable.h"

#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLWrapper.h"
#include "Runtime/Platform/Linux/Window/GLPlatform.h"

#include <string>

namespace
{
template <typename Entry>
void Lookup(Entry& entry, const char* name)
{
    entry = reinterpret_cast<Entry>(GetGLPlatform().getProcAddress(name));
}

// Stores the alternative only when the entry is still empty and the name resolves.
template <typename Entry>
void FillIfEmpty(Entry& entry, const char* name)
{
    if (entry)
        return;
    if (void* found = GetGLPlatform().getProcAddress(name))
        entry = reinterpret_cast<Entry>(found);
}

template <typename Entry>
void ReplaceIfFound(Entry& entry, const char* name)
{
    if (void* found = GetGLPlatform().getProcAddress(name))
        entry = reinterpret_cast<Entry>(found);
}
} // namespace

void LoadGLFunctionTable(GLWrapper& api, int32_t level)
{
    GLFunctionTable& t = api.gl;
#define VELTO_GL_LOOKUP_ENTRY(name, type) Lookup(t.name, #name);
    VELTO_GL_CORE_FUNCTIONS(VELTO_GL_LOOKUP_ENTRY)
#undef VELTO_GL_LOOKUP_ENTRY
    const auto has = [&api](const char* name) { return api.HasExtension(name); };

    if (has("GL_ARB_draw_buffers_blend"))
    {
        FillIfEmpty(t.glBlendFuncSeparatei, "glBlendFuncSeparateiARB");
        FillIfEmpty(t.glBlendEquationi, "glBlendEquationiARB");
        FillIfEmpty(t.glBlendEquationSeparatei, "glBlendEquationSeparateiARB");
    }
    ReplaceIfFound(t.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleEXT");
    FillIfEmpty(t.glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleEXT");
    FillIfEmpty(t.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleIMG");
    FillIfEmpty(t.glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleIMG");
    FillIfEmpty(t.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE");
    FillIfEmpty(t.glResolveMultisampleFramebuffer, "glResolveMultisampleFramebufferAPPLE");
    FillIfEmpty(t.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleNV");
    const bool es = IsESContextLevel(level);
    const bool desktop = IsDesktopContextLevel(level);
    if (es || desktop)
    {
        // ES contexts take the KHR names, desktop contexts the plain ones.
        const std::string suffix = es ? "KHR" : "";
        FillIfEmpty(t.glDebugMessageControl, ("glDebugMessageControl" + suffix).c_str());
        FillIfEmpty(t.glDebugMessageCallback, ("glDebugMessageCallback" + suffix).c_str());
        FillIfEmpty(t.glDebugMessageInsert, ("glDebugMessageInsert" + suffix).c_str());
        FillIfEmpty(t.glObjectLabel, ("glObjectLabel" + suffix).c_str());
        FillIfEmpty(t.glGetObjectLabel, ("glGetObjectLabel" + suffix).c_str());
        FillIfEmpty(t.glPushDebugGroup, ("glPushDebugGroup" + suffix).c_str());
        FillIfEmpty(t.glPopDebugGroup, ("glPopDebugGroup" + suffix).c_str());
    }
    FillIfEmpty(t.glPushGroupMarkerEXT, "glPushGroupMarkerEXT");
    FillIfEmpty(t.glPopGroupMarkerEXT, "glPopGroupMarkerEXT");
    FillIfEmpty(t.glLabelObjectEXT, "glLabelObjectEXT");
    FillIfEmpty(t.glGetObjectLabelEXT, "glGetObjectLabelEXT");
    FillIfEmpty(t.glGenQueries, "glGenQueriesEXT");
    FillIfEmpty(t.glDeleteQueries, "glDeleteQueriesEXT");
    FillIfEmpty(t.glGetQueryObjectui64v, "glGetQueryObjectui64vEXT");
    FillIfEmpty(t.glBeginQuery, "glBeginQueryEXT");
    FillIfEmpty(t.glEndQuery, "glEndQueryEXT");
    FillIfEmpty(t.glGetQueryObjectui64v, "glGetQueryObjectui64vNV");
    if (LevelIn(level, 3, 4))
        FillIfEmpty(t.glTexBuffer, "glTexBufferEXT");
    else if (LevelIn(level, 10, 12))
        FillIfEmpty(t.glTexBuffer, "glTexBuffer");

    if (has("GL_OES_texture_3D"))
    {
        FillIfEmpty(t.glTexImage3D, "glTexImage3DOES");
        FillIfEmpty(t.glTexSubImage3D, "glTexSubImage3DOES");
    }
    if (has("GL_OES_vertex_array_object"))
    {
        FillIfEmpty(t.glBindVertexArray, "glBindVertexArrayOES");
        FillIfEmpty(t.glDeleteVertexArrays, "glDeleteVertexArraysOES");
        FillIfEmpty(t.glGenVertexArrays, "glGenVertexArraysOES");
    }
    if (has("GL_EXT_draw_buffers"))
        FillIfEmpty(t.glDrawBuffers, "glDrawBuffersEXT");
    else if (has("GL_NV_draw_buffers"))
        FillIfEmpty(t.glDrawBuffers, "glDrawBuffersNV");
    if (has("GL_NV_read_buffer"))
        FillIfEmpty(t.glReadBuffer, "glReadBufferNV");
    if (has("GL_NV_framebuffer_blit"))
        FillIfEmpty(t.glBlitFramebuffer, "glBlitFramebufferNV");
    if (has("GL_EXT_discard_framebuffer"))
        FillIfEmpty(t.glInvalidateFramebuffer, "glDiscardFramebufferEXT");
    if (has("GL_EXT_map_buffer_range"))
    {
        FillIfEmpty(t.glMapBufferRange, "glMapBufferRangeEXT");
        FillIfEmpty(t.glFlushMappedBufferRange, "glFlushMappedBufferRangeEXT");
        FillIfEmpty(t.glUnmapBuffer, "glUnmapBufferOES");
        FillIfEmpty(t.glUnmapBuffer, "glUnmapBufferEXT");
    }
    if (has("GL_OES_map_buffer"))
    {
        FillIfEmpty(t.glMapBuffer, "glMapBufferOES");
        FillIfEmpty(t.glUnmapBuffer, "glUnmapBufferOES");
    }
    if (has("GL_OES_get_program_binary"))
    {
        FillIfEmpty(t.glGetProgramBinary, "glGetProgramBinaryOES");
        FillIfEmpty(t.glProgramBinary, "glProgramBinaryOES");
    }
    if (has("GL_OES_copy_image"))
        FillIfEmpty(t.glCopyImageSubData, "glCopyImageSubDataOES");
    else if (has("GL_EXT_copy_image"))
        FillIfEmpty(t.glCopyImageSubData, "glCopyImageSubDataEXT");
    if (has("GL_OES_tessellation_shader"))
        FillIfEmpty(t.glPatchParameteri, "glPatchParameteriOES");
    else if (has("GL_EXT_tessellation_shader"))
        FillIfEmpty(t.glPatchParameteri, "glPatchParameteriEXT");
    if (has("GL_OES_draw_elements_base_vertex"))
    {
        FillIfEmpty(t.glDrawElementsBaseVertex, "glDrawElementsBaseVertexOES");
        FillIfEmpty(t.glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexOES");
    }
    else if (has("GL_EXT_draw_elements_base_vertex"))
    {
        FillIfEmpty(t.glDrawElementsBaseVertex, "glDrawElementsBaseVertexEXT");
        FillIfEmpty(t.glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexEXT");
    }
    if (has("GL_ARB_sparse_texture"))
        FillIfEmpty(t.glTexPageCommitment, "glTexPageCommitmentARB");
    else if (has("GL_EXT_sparse_texture"))
        FillIfEmpty(t.glTexPageCommitment, "glTexPageCommitmentEXT");
    if (has("GL_EXT_texture_storage"))
    {
        FillIfEmpty(t.glTexStorage2D, "glTexStorage2DEXT");
        FillIfEmpty(t.glTexStorage3D, "glTexStorage3DEXT");
    }
    if (has("GL_KHR_blend_equation_advanced"))
        FillIfEmpty(t.glBlendBarrier, "glBlendBarrierKHR");
    else if (has("GL_NV_blend_equation_advanced"))
        FillIfEmpty(t.glBlendBarrier, "glBlendBarrierNV");
    if (LevelIn(level, 2, 4) && has("GL_OVR_multiview"))
    {
        FillIfEmpty(t.glFramebufferTextureMultiviewOVR, "glFramebufferTextureMultiviewOVR");
        if (has("GL_OVR_multiview_multisampled_render_to_texture"))
            FillIfEmpty(t.glFramebufferTextureMultisampleMultiviewOVR, "glFramebufferTextureMultisampleMultiviewOVR");
    }
    if (has("GL_ARB_direct_state_access"))
        FillIfEmpty(t.glGetTextureParameteriv, "glGetTextureParameteriv");
}
