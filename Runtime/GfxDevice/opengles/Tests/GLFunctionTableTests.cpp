// Which names the loader asks for and which entry points it keeps, on the fake driver's lookup log.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLFunctionTable.h"
#include "Runtime/GfxDevice/opengles/GLWrapper.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/FakeGLDriver.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
using gltest::FakeGLDriver;

bool LookedUp(const FakeGLDriver& fake, const std::string& name)
{
    return std::find(fake.lookups.begin(), fake.lookups.end(), name) != fake.lookups.end();
}

void Load(GLWrapper& api, int32_t level)
{
    GetGraphicsCaps().gl.contextLevel = level;
    LoadGLFunctionTable(api, level);
}

// Every extension the alternatives test, with the core names they fill left unresolved.
void ScriptEveryAlternative(FakeGLDriver& fake)
{
    fake.extensions = {"GL_ARB_draw_buffers_blend",
                       "GL_OES_texture_3D",
                       "GL_OES_vertex_array_object",
                       "GL_EXT_draw_buffers",
                       "GL_NV_read_buffer",
                       "GL_NV_framebuffer_blit",
                       "GL_EXT_discard_framebuffer",
                       "GL_EXT_map_buffer_range",
                       "GL_OES_map_buffer",
                       "GL_OES_get_program_binary",
                       "GL_OES_copy_image",
                       "GL_OES_tessellation_shader",
                       "GL_OES_draw_elements_base_vertex",
                       "GL_ARB_sparse_texture",
                       "GL_EXT_texture_storage",
                       "GL_KHR_blend_equation_advanced",
                       "GL_OVR_multiview",
                       "GL_ARB_direct_state_access"};
    fake.unresolved = {
        "glBlendFuncSeparatei", "glTexImage3D",       "glBindVertexArray",       "glDrawBuffers",
        "glReadBuffer",         "glBlitFramebuffer",  "glInvalidateFramebuffer", "glMapBufferRange",
        "glGetProgramBinary",   "glCopyImageSubData", "glPatchParameteri",       "glDrawElementsBaseVertex",
        "glTexStorage2D",       "glGenQueries",       "glDebugMessageControl",   "glGetTextureParameteriv"};
}

struct StepProbe
{
    const char* name;
    bool expectedWithoutExtensions;
};

TEST(GLFunctionTable, NoExtensionsSkipsTheExtensionStepsButNotTheOthers)
{
    const StepProbe probes[] = {
        {"glBlendFuncSeparateiARB", false},             // step 1
        {"glRenderbufferStorageMultisampleEXT", true},  // step 2
        {"glFramebufferTexture2DMultisampleEXT", true}, // step 3
        {"glDebugMessageControlKHR", true},             // step 4 (ES level)
        {"glGenQueriesEXT", true},                      // step 7
        {"glTexBufferEXT", true},                       // step 8 (level 3)
        {"glTexImage3DOES", false},                     // step 9
        {"glBindVertexArrayOES", false},                // step 10
        {"glDrawBuffersEXT", false},                    // step 11
        {"glMapBufferOES", false},                      // step 16
        {"glCopyImageSubDataOES", false},               // step 18
        {"glTexStorage2DEXT", false},                   // step 22
        {"glBlendBarrierKHR", false},                   // step 23
        {"glFramebufferTextureMultiviewOVR", false},    // step 24
        {"glGetTextureParameteriv", false},             // step 25 (looked up again)
    };
    for (bool noExtensions : {false, true})
    {
        SCOPED_TRACE(noExtensions);
        gltest::CommandLineScope commandLine(noExtensions ? std::vector<const char*>{"-no-extensions"}
                                                          : std::vector<const char*>{});
        FakeGLDriver fake;
        ScriptEveryAlternative(fake);
        GLWrapper api;
        Load(api, 3);
        for (const StepProbe& probe : probes)
        {
            const bool expected = noExtensions ? probe.expectedWithoutExtensions : true;
            if (std::string(probe.name) == "glGetTextureParameteriv")
            {
                // The core lookup asks once; step 25 asks again.
                const auto n = std::count(fake.lookups.begin(), fake.lookups.end(), probe.name);
                EXPECT_EQ(n, expected ? 2 : 1) << probe.name;
            }
            else
                EXPECT_EQ(LookedUp(fake, probe.name), expected) << probe.name;
        }
        EXPECT_EQ(api.gl.glTexImage3D == nullptr, noExtensions);
    }
}

TEST(GLFunctionTable, MultiviewEntriesNeedAnESThreeLevelAndTheExtension)
{
    struct Case
    {
        int32_t level;
        bool extension;
        bool filled;
    } cases[] = {{2, false, false}, {2, true, true}, {4, true, true}, {12, true, false}, {1, true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.extension);
        FakeGLDriver fake;
        if (c.extension)
            fake.extensions = {"GL_OVR_multiview", "GL_OVR_multiview_multisampled_render_to_texture"};
        GLWrapper api;
        Load(api, c.level);
        EXPECT_EQ(api.gl.glFramebufferTextureMultiviewOVR != nullptr, c.filled);
        EXPECT_EQ(api.gl.glFramebufferTextureMultisampleMultiviewOVR != nullptr, c.filled);
    }
}

TEST(GLFunctionTable, VertexArrayObjectsOfESTwoComeFromTheOESNames)
{
    FakeGLDriver fake;
    fake.extensions = {"GL_OES_vertex_array_object"};
    fake.unresolved = {"glBindVertexArray", "glDeleteVertexArrays", "glGenVertexArrays", "glIsVertexArray"};
    GLWrapper api;
    Load(api, 1);
    EXPECT_EQ(reinterpret_cast<void*>(api.gl.glBindVertexArray), fake.AddressOf("glBindVertexArrayOES"));
    EXPECT_EQ(reinterpret_cast<void*>(api.gl.glDeleteVertexArrays), fake.AddressOf("glDeleteVertexArraysOES"));
    EXPECT_EQ(reinterpret_cast<void*>(api.gl.glGenVertexArrays), fake.AddressOf("glGenVertexArraysOES"));
    EXPECT_EQ(api.gl.glIsVertexArray, nullptr) << "no alternative for the query";
}

TEST(GLFunctionTable, MultisampleRenderbufferTakesTheEXTEntryWheneverItResolves)
{
    for (int32_t level : {1, 12})
    {
        SCOPED_TRACE(level);
        FakeGLDriver fake;
        GLWrapper api;
        Load(api, level);
        ASSERT_NE(fake.AddressOf("glRenderbufferStorageMultisample"), nullptr);
        EXPECT_EQ(reinterpret_cast<void*>(api.gl.glRenderbufferStorageMultisample),
                  fake.AddressOf("glRenderbufferStorageMultisampleEXT"));
    }
    FakeGLDriver fake;
    fake.unresolved = {"glRenderbufferStorageMultisampleEXT"};
    GLWrapper api;
    Load(api, 12);
    EXPECT_EQ(reinterpret_cast<void*>(api.gl.glRenderbufferStorageMultisample),
              fake.AddressOf("glRenderbufferStorageMultisample"));
}

TEST(GLFunctionTable, OnlyTheFirstOfTwoDrawBufferExtensionsIsTried)
{
    FakeGLDriver fake;
    fake.extensions = {"GL_EXT_draw_buffers", "GL_NV_draw_buffers"};
    fake.unresolved = {"glDrawBuffers", "glDrawBuffersEXT"};
    GLWrapper api;
    Load(api, 1);
    EXPECT_TRUE(LookedUp(fake, "glDrawBuffersEXT"));
    EXPECT_FALSE(LookedUp(fake, "glDrawBuffersNV"));
    EXPECT_EQ(api.gl.glDrawBuffers, nullptr);
}
} // namespace
