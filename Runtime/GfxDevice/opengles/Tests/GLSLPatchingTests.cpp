// The text rules that adapt GLSL to the context: version line, default precision, the Adreno define,
// the vertex texture refusal, the external-image line and the clip-distance markers. Text only.

#include "Runtime/GfxDevice/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/Programs/GLSLPatching.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
GraphicsCapsGLES Caps(int32_t level)
{
    GraphicsCapsGLES caps{};
    caps.contextLevel = level;
    caps.hasVertexTextureFetch = 1;
    caps.hasHighpFragment = true;
    caps.hasClipCullDistance = true;
    caps.maxClipDistances = 8;
    return caps;
}

std::string Text(const EngineString& text)
{
    return std::string(text.c_str(), text.size());
}

std::string Fragment(const std::string& source, const GraphicsCapsGLES& caps)
{
    EngineString text(source.c_str());
    AddESVersionLine(text, caps);
    PatchFragmentText(text, caps);
    return Text(text);
}

struct FragmentCase
{
    const char* what;
    int32_t level;
    bool highp;
    bool adreno;
    const char* source;
    const char* expected;
};

TEST(GLSLPatching, FragmentTextsGetTheVersionPrecisionAndDefineTheContextNeeds)
{
    const FragmentCase cases[] = {
        {"an ES 3 text keeps its own version line", kGLContextLevelES30, true, false, "#version 300 es\nout vec4 c;",
         "#version 300 es\nprecision highp float;\nout vec4 c;"},
        {"a mediump statement in a comment blocks the insertion", kGLContextLevelES30, true, false,
         "#version 300 es\n// precision mediump float\nout vec4 c;",
         "#version 300 es\n// precision mediump float\nout vec4 c;"},
        {"a lowp statement does not", kGLContextLevelES30, false, false,
         "#version 300 es\nprecision lowp float;\nout vec4 c;",
         "#version 300 es\nprecision mediump float;\nprecision lowp float;\nout vec4 c;"},
        {"ES 2 without highp", kGLContextLevelES20, false, false, "#extension X : enable\nvarying vec2 uv;",
         "#version 100\n#extension X : enable\nprecision mediump float;\nvarying vec2 uv;"},
        {"comments and directives only: the insertion goes at the end", kGLContextLevelES20, true, false,
         "// nothing\n#define A 1\n/* more */",
         "#version 100\n// nothing\n#define A 1\n/* more */precision highp float;\n"},
        {"Adreno at an ES level: the define directly before the precision", kGLContextLevelES30, false, true,
         "#version 300 es\nout vec4 c;",
         "#version 300 es\n#define VELTO_ADRENO_ES3 1\nprecision mediump float;\nout vec4 c;"},
        {"Adreno at a desktop level: the define alone", kGLContextLevelCore45, false, true, "#version 150\nout vec4 c;",
         "#version 150\n#define VELTO_ADRENO_ES3 1\nout vec4 c;"},
        {"desktop text unchanged", kGLContextLevelCore45, true, false, "#version 150\nout vec4 c;",
         "#version 150\nout vec4 c;"},
    };
    for (const FragmentCase& c : cases)
    {
        GraphicsCapsGLES caps = Caps(c.level);
        caps.hasHighpFragment = c.highp;
        caps.isAdreno = c.adreno;
        EXPECT_EQ(Fragment(c.source, caps), c.expected) << c.what;
    }
}

TEST(GLSLPatching, VertexTextureFetchWithoutUnitsRefusesTheVertexStage)
{
    GraphicsCapsGLES caps = Caps(kGLContextLevelES20);
    caps.hasVertexTextureFetch = 0;
    CoreLogCapture log;
    EngineString text("uniform sampler2D t;\nvoid main() { gl_Position = texture2DLod(t, vec2(0.0), 0.0); }");
    EXPECT_FALSE(PatchVertexText(text, caps));
    EXPECT_EQ(log.Count("GLES20: vprog textures are used, but not supported.\n"), 1u);

    // With the units, or without any 2D sampling, the stage stays.
    EngineString plain("void main() { gl_Position = vec4(0.0); }");
    EXPECT_TRUE(PatchVertexText(plain, caps));
    caps.hasVertexTextureFetch = 1;
    EXPECT_TRUE(PatchVertexText(text, caps));
    EXPECT_EQ(log.Count("vprog textures"), 1u);
}

TEST(GLSLPatching, NVIDIAWithoutVertexTexturesLosesTheExternalImageLineButNotItsBreak)
{
    GraphicsCapsGLES caps = Caps(kGLContextLevelES30);
    caps.hasVertexTextureFetch = 0;
    caps.isNVIDIA = true;
    EngineString text("#version 300 es\n#extension GL_OES_EGL_image_external : require\r\nin vec4 p;\n");
    ASSERT_TRUE(PatchVertexText(text, caps));
    EXPECT_EQ(Text(text), "#version 300 es\n\nin vec4 p;\n");

    // Another vendor, or a GPU with vertex textures, keeps it.
    EngineString kept("#version 300 es\n#extension GL_OES_EGL_image_external : require\r\nin vec4 p;\n");
    caps.isNVIDIA = false;
    ASSERT_TRUE(PatchVertexText(kept, caps));
    EXPECT_EQ(Text(kept), "#version 300 es\n#extension GL_OES_EGL_image_external : require\r\nin vec4 p;\n");
}

TEST(GLSLPatching, ClipDistanceMarkersAreMasksKeptToTheContextsDistances)
{
    GraphicsCapsGLES caps = Caps(kGLContextLevelCore45);
    const EngineString text("// HLSLcc_ClipDistances_3\n// HLSLcc_ClipDistances_4\nvoid main() {}");
    EXPECT_EQ(ScanClipDistanceMarkers(text, caps), 7u);

    // A marker naming distances the context does not have keeps only the ones it has.
    const EngineString wide("// HLSLcc_ClipDistances_4095\nvoid main() {}");
    EXPECT_EQ(ScanClipDistanceMarkers(wide, caps), 0xFFu);
    caps.maxClipDistances = 2;
    EXPECT_EQ(ScanClipDistanceMarkers(text, caps), 3u);
    caps.hasClipCullDistance = false;
    EXPECT_EQ(ScanClipDistanceMarkers(text, caps), 0u);
}

TEST(GLSLPatching, ThePreambleEndsAtTheFirstStatement)
{
    EXPECT_EQ(SkipShaderPreamble(EngineString("  \n#version 100\n// c\n/* b\n */ x")), 30u);
    EXPECT_EQ(SkipShaderPreamble(EngineString("#define A /* c */ int b;")), 18u);
    EXPECT_EQ(SkipShaderPreamble(EngineString("/* open")), 7u);
    EXPECT_EQ(SkipShaderPreamble(EngineString("")), 0u);
}
} // namespace
