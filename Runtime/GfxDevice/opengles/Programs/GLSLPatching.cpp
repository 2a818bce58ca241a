#include "Runtime/GfxDevice/opengles/Programs/GLSLPatching.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLWrapper.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr char kESVersionLine[] = "#version 100\n";
constexpr char kHighpPrecision[] = "precision highp float";
constexpr char kMediumpPrecision[] = "precision mediump float";
constexpr char kAdrenoDefine[] = "#define VELTO_ADRENO_ES3 1\n";
constexpr char kExternalImage[] = "GL_OES_EGL_image_external";
constexpr char kExtension[] = "#extension";
constexpr char kClipDistanceMarker[] = "HLSLcc_ClipDistances_";
constexpr uint32_t kClipDistanceMarkerLength = sizeof(kClipDistanceMarker) - 1;

bool Contains(const EngineString& text, const char* pattern)
{
    return text.Find(pattern) != EngineString::npos;
}

// Text with insertion placed at position.
EngineString InsertAt(const EngineString& text, uint32_t position, const char* insertion, const char* second = nullptr)
{
    EngineString result(text.GetLabel());
    const uint32_t extra = uint32_t(std::strlen(insertion)) + (second ? uint32_t(std::strlen(second)) : 0u);
    result.reserve(text.size() + extra);
    result.append(text.data(), position);
    result.append(insertion);
    if (second)
        result.append(second);
    result.append(text.data() + position, text.size() - position);
    return result;
}

bool IsLineEnd(char c)
{
    return c == '\n' || c == '\r';
}
} // namespace

uint32_t SkipShaderPreamble(const EngineString& text)
{
    const char* s = text.data();
    const uint32_t n = text.size();
    uint32_t p = 0;
    // Past the end of a block comment that opens at p (or to the end of the text).
    auto skipBlockComment = [&](uint32_t open)
    {
        const char* close = n >= open + 2 ? std::strstr(s + open + 2, "*/") : nullptr;
        return close ? uint32_t(close - s) + 2 : n;
    };
    for (;;)
    {
        while (p < n && std::isspace(static_cast<unsigned char>(s[p])))
            ++p;
        if (p >= n)
            return n;
        if (s[p] == '/' && p + 1 < n && s[p + 1] == '/')
        {
            while (p < n && !IsLineEnd(s[p]))
                ++p;
            continue;
        }
        if (s[p] == '#')
        {
            // A block comment on a directive line ends the directive's skip; scanning resumes after it.
            while (p < n && !IsLineEnd(s[p]))
            {
                if (s[p] == '/' && p + 1 < n && s[p + 1] == '*')
                {
                    p = skipBlockComment(p);
                    break;
                }
                ++p;
            }
            continue;
        }
        if (s[p] == '/' && p + 1 < n && s[p + 1] == '*')
        {
            p = skipBlockComment(p);
            continue;
        }
        return p;
    }
}

void AddESVersionLine(EngineString& text, const GraphicsCapsGLES& caps)
{
    if (!IsESContextLevel(caps.contextLevel) || Contains(text, "#version"))
        return;
    text = InsertAt(text, 0, kESVersionLine);
}

void InsertDefaultFloatPrecision(EngineString& text, const GraphicsCapsGLES& caps)
{
    if (!IsESContextLevel(caps.contextLevel) || Contains(text, kHighpPrecision) || Contains(text, kMediumpPrecision))
        return;
    text = InsertAt(text, SkipShaderPreamble(text), caps.hasHighpFragment ? kHighpPrecision : kMediumpPrecision, ";\n");
}

EngineString InsertAdrenoDefine(const EngineString& text)
{
    return InsertAt(text, SkipShaderPreamble(text), kAdrenoDefine);
}

bool CheckVertexTextureFetch(const EngineString& vertexText, const GraphicsCapsGLES& caps)
{
    if (vertexText.empty() || caps.hasVertexTextureFetch)
        return true;
    if (!Contains(vertexText, "texture2D") && !Contains(vertexText, "tex2D"))
        return true;
    LogMessage("GLES20: vprog textures are used, but not supported.\n", 0, __FILE__, __LINE__, kLogModeError);
    return false;
}

void RemoveExternalImageExtension(EngineString& vertexText, const GraphicsCapsGLES& caps)
{
    const uint32_t extensionLength = sizeof(kExtension) - 1;
    if (caps.hasVertexTextureFetch || !caps.isNVIDIA || vertexText.size() <= 24)
        return;
    const uint32_t found = vertexText.Find(kExternalImage);
    if (found == EngineString::npos)
        return;
    const char* s = vertexText.data();
    const uint32_t n = vertexText.size();
    uint32_t start = found < n - extensionLength ? found : n - extensionLength;
    for (uint32_t p = start + 1; p-- > 0;)
    {
        if (std::memcmp(s + p, kExtension, extensionLength) != 0)
            continue;
        uint32_t end = vertexText.Find('\n', p);
        if (end == EngineString::npos)
            end = n;
        EngineString result(vertexText.GetLabel());
        result.reserve(n - (end - p));
        result.append(s, p);
        result.append(s + end, n - end);
        vertexText = result;
        return;
    }
}

bool PatchVertexText(EngineString& vertexText, const GraphicsCapsGLES& caps)
{
    if (!CheckVertexTextureFetch(vertexText, caps))
        return false;
    if (caps.isAdreno)
        vertexText = InsertAdrenoDefine(vertexText);
    RemoveExternalImageExtension(vertexText, caps);
    return true;
}

void PatchFragmentText(EngineString& fragmentText, const GraphicsCapsGLES& caps)
{
    InsertDefaultFloatPrecision(fragmentText, caps);
    if (caps.isAdreno)
        fragmentText = InsertAdrenoDefine(fragmentText);
}

uint32_t ScanClipDistanceMarkers(const EngineString& vertexText, const GraphicsCapsGLES& caps)
{
    if (!caps.hasClipCullDistance || vertexText.size() <= 20)
        return 0;
    uint32_t mask = 0;
    uint32_t position = 0;
    for (;;)
    {
        const uint32_t found = vertexText.Find(kClipDistanceMarker, position);
        if (found == EngineString::npos)
            break;
        const uint32_t after = found + kClipDistanceMarkerLength;
        mask |= uint32_t(std::strtol(vertexText.data() + after, nullptr, 10));
        if (vertexText.size() - after < kClipDistanceMarkerLength)
            break;
        position = after;
    }
    // A marker's number is a mask; bits past the context's distances would switch on clip planes GL
    // does not have.
    const int32_t limit = caps.maxClipDistances;
    if (limit <= 0)
        return 0;
    return limit >= 32 ? mask : mask & ((1u << limit) - 1u);
}

uint32_t CompileFragmentShaderPatched(GLWrapper& api, const EngineString& fragmentText)
{
    EngineString text(fragmentText);
    PatchFragmentText(text, GLCaps());
    return api.CompileShaderStage(kGLShaderStageFragment, text.c_str());
}
