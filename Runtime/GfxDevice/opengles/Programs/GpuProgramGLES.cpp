#include "Runtime/GfxDevice/opengles/Programs/GpuProgramGLES.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Programs/ShaderSourceText.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Programs/GLSLPatching.h"
#include "Runtime/GfxDevice/opengles/Programs/VertexAttributeNameTable.h"

#include <cstring>
#include <utility>

namespace
{
constexpr uint32_t kGeometryCaps = 0x1000u;
constexpr uint32_t kTessellationCaps = 0x30000u;

const char* ShaderNameOf(const GpuProgramCreateInfo* createInfo)
{
    return createInfo && createInfo->shaderName ? createInfo->shaderName->c_str() : "<unknown>";
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\t';
}

// common + section without leading and trailing blanks (space, line feed, tab), made in one allocation.
EngineString TrimmedJoin(const EngineString& common, const EngineString& section)
{
    const char* parts[2] = {common.data(), section.data()};
    const uint32_t sizes[2] = {common.size(), section.size()};
    uint32_t begin[2] = {0, 0};
    uint32_t end[2] = {sizes[0], sizes[1]};
    // Leading blanks: the common part's, then (when it is all blank) the section's.
    while (begin[0] < end[0] && IsBlank(parts[0][begin[0]]))
        ++begin[0];
    if (begin[0] == end[0])
        while (begin[1] < end[1] && IsBlank(parts[1][begin[1]]))
            ++begin[1];
    // Trailing blanks: the section's, then (when it is all blank) the common part's.
    while (end[1] > begin[1] && IsBlank(parts[1][end[1] - 1]))
        --end[1];
    if (end[1] == begin[1])
        while (end[0] > begin[0] && IsBlank(parts[0][end[0] - 1]))
            --end[0];
    EngineString text(common.GetLabel());
    text.reserve((end[0] - begin[0]) + (end[1] - begin[1]));
    text.append(parts[0] + begin[0], end[0] - begin[0]);
    text.append(parts[1] + begin[1], end[1] - begin[1]);
    return text;
}

struct AttributeBinding
{
    GLWrapper* api;
    uint32_t program;
};

void BindLocation(void* userData, uint32_t location, const char* name)
{
    const auto* binding = static_cast<const AttributeBinding*>(userData);
    binding->api->gl.glBindAttribLocation(binding->program, location, name);
}

// The engine topology of a geometry stage's input primitive, -1 for the ones draws cannot feed.
int32_t GeometryInputTopology(GLint type)
{
    switch (type)
    {
    case GL_POINTS:
        return 5;
    case GL_LINES:
        return 3;
    case GL_LINE_STRIP:
        return 4;
    case GL_TRIANGLES:
        return 0;
    case GL_TRIANGLE_STRIP:
        return 1;
    default:
        return -1;
    }
}
} // namespace

bool BindVertexAttributeLocations(GLWrapper& api, const EngineString& vertexText, uint32_t program,
                                  uint32_t& channelMask)
{
    AttributeBinding binding = {&api, program};
    return BindVertexAttributeNames(vertexText.c_str(), GLCaps().maxVertexAttributes, &BindLocation, &binding,
                                    channelMask);
}

void ApplyGpuProgramGLES(GLWrapper& api, uint32_t program, bool hasTessellation, int32_t patchVertices,
                         uint32_t clipDistanceMask)
{
    if (api.currentProgram != program)
        api.UseProgram(program, hasTessellation);
    if (hasTessellation && (uint32_t(GetGraphicsCaps().shaderCapabilities) & 0x20000u))
        api.SetPatchVertices(patchVertices);
    api.SetClipDistances(clipDistanceMask);
}

GpuProgramGLES::GpuProgramGLES(GfxDeviceGLES& device, const char* source, size_t length,
                               GpuProgramCreateInfo* createInfo)
    : m_Device(device), m_StageShaders{}, m_StagePresent{}, m_Program(0), m_GeometryInputTopology(0),
      m_PatchVertices(0), m_ClipDistanceMask(0)
{
    m_ProgramKind = 6;
    m_ValueCache.offsets.SetLabel(kLabelShader);
    m_ValueCache.values.SetLabel(kLabelShader);
    if (!source || length == 0)
        return;
    m_NotSupported = true;
    uint32_t channelMask = 0xFFFFFFFFu;
    const EngineString text(source, uint32_t(length), kLabelShader);
    if (!BuildFromSource(text, channelMask))
    {
        // The failed stages deleted their program; no apply may reach it.
        if (m_Program == kGLNoName)
            m_Program = 0;
        PrintToConsole("Note: Creation of internal variant of shader '%s' failed.\n", ShaderNameOf(createInfo));
        return;
    }
    GpuProgramParameters local;
    GpuProgramParameters* parameters = &local;
    if (createInfo)
    {
        createInfo->backendWord = int32_t(channelMask);
        parameters = CreateGpuProgramParameters(createInfo);
    }
    SetupParameters(*parameters, createInfo ? createInfo->nameSet : nullptr);
    BuildUniformValueCache(m_ValueCache, *parameters);
    if (int32_t(parameters->GetTextureParams().size()) > GetGraphicsCaps().maxTextureUnits)
    {
        PrintToConsole("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n",
                       ShaderNameOf(createInfo));
        return;
    }
    m_NotSupported = false;
}

GpuProgramGLES::~GpuProgramGLES()
{
    // The device may already have let its context go; without a wrapper there is nothing to delete in.
    if (GLWrapper* api = CurrentGLWrapper())
    {
        for (uint32_t& shader : m_StageShaders)
            api->DeleteShader(shader);
        api->DeleteProgram(m_Program);
    }
}

bool GpuProgramGLES::BuildFromSource(const EngineString& source, uint32_t& channelMask)
{
    const MemoryLabel label = source.GetLabel();
    static const char* const kSections[5] = {"VERTEX", "FRAGMENT", "GEOMETRY", "DOMAIN", "HULL"};
    static const char* const kTags[5] = {"#ifdef VERTEX", "#ifdef FRAGMENT", "#ifdef GEOMETRY", "#ifdef DOMAIN",
                                         "#ifdef HULL"};
    EngineString sections[5] = {EngineString(label), EngineString(label), EngineString(label), EngineString(label),
                                EngineString(label)};
    EngineString rest(source);
    for (int32_t i = 0; i < 5; ++i)
    {
        // Most variants have no geometry or tessellation block: a text without the tag is not rebuilt.
        if (!std::strstr(rest.c_str(), kTags[i]))
            continue;
        EngineString remainder(label);
        sections[i] = ExtractIfdefBlock(EngineString(kSections[i]), rest, &remainder);
        rest = std::move(remainder);
    }
    const EngineString& common = rest;
    const EngineString none(label);
    // Short optional sections are not given the common text: they are empty or near empty.
    auto optional = [&](const EngineString& section)
    { return section.size() > 2 ? TrimmedJoin(common, section) : TrimmedJoin(none, section); };
    const EngineString vertex = TrimmedJoin(common, sections[0]);
    const EngineString fragment = TrimmedJoin(common, sections[1]);
    const EngineString geometry = optional(sections[2]);
    const EngineString domain = optional(sections[3]);
    const EngineString hull = optional(sections[4]);
    m_ClipDistanceMask = ScanClipDistanceMarkers(vertex, GLCaps());
    return CompileAndLink(vertex, fragment, geometry, hull, domain, channelMask);
}

bool GpuProgramGLES::CompileAndLink(const EngineString& vertex, const EngineString& fragment,
                                    const EngineString& geometry, const EngineString& hull, const EngineString& domain,
                                    uint32_t& channelMask)
{
    GLWrapper& api = m_Device.GetWrapper();
    const GraphicsCapsGLES& caps = GLCaps();
    EngineString vertexText(vertex);
    EngineString fragmentText(fragment);
    AddESVersionLine(vertexText, caps);
    AddESVersionLine(fragmentText, caps);

    const uint32_t shaderCaps = uint32_t(GetGraphicsCaps().shaderCapabilities);
    if (!geometry.empty() && (shaderCaps & kGeometryCaps) != kGeometryCaps)
        return false;
    if ((!hull.empty() || !domain.empty()) && (shaderCaps & kTessellationCaps) != kTessellationCaps)
        return false;

    if (!vertexText.empty())
    {
        EngineString patched(vertexText);
        // Without vertex texture units the vertex stage is left out; the link decides what follows.
        if (PatchVertexText(patched, caps))
            m_StageShaders[kProgramSlotVertex] = api.CompileShaderStage(kGLShaderStageVertex, patched.c_str());
    }
    if (!fragmentText.empty())
        m_StageShaders[kProgramSlotFragment] = CompileFragmentShaderPatched(api, fragmentText);
    if (!geometry.empty())
        m_StageShaders[kProgramSlotGeometry] = api.CompileShaderStage(kGLShaderStageGeometry, geometry.c_str());
    if (!hull.empty())
        m_StageShaders[kProgramSlotHull] = api.CompileShaderStage(kGLShaderStageTessControl, hull.c_str());
    if (!domain.empty())
        m_StageShaders[kProgramSlotDomain] = api.CompileShaderStage(kGLShaderStageTessEvaluation, domain.c_str());

    m_Program = api.CreateProgramWithStages(m_StageShaders[kProgramSlotVertex], m_StageShaders[kProgramSlotHull],
                                            m_StageShaders[kProgramSlotDomain], m_StageShaders[kProgramSlotGeometry],
                                            m_StageShaders[kProgramSlotFragment]);
    // Too many attributes is reported; the link still decides.
    BindVertexAttributeLocations(api, vertexText, m_Program, channelMask);
    api.LinkProgram(m_Program);
    // A program links only when every stage compiled, so the stages are asked only after a failed link:
    // asking first makes a driver with a shader cache compile texts it would otherwise take from the
    // cache. Every stage is checked, so each failure prints its own report; a link error is reported
    // only when all of them compiled.
    GLint linked = 0;
    api.gl.glGetProgramiv(m_Program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
    {
        bool compiled = true;
        for (int32_t slot = kProgramSlotVertex; slot < kProgramSlotCount; ++slot)
            if (m_StageShaders[slot] != 0 && !api.CheckShaderCompiled(m_StageShaders[slot]))
                compiled = false;
        if (!compiled)
            api.DeleteProgram(m_Program);
        else
            api.CheckProgramLinked(m_Program);
        return false;
    }
    return PostLink(!geometry.empty(), !hull.empty(), !domain.empty());
}

bool GpuProgramGLES::PostLink(bool geometry, bool hull, bool domain)
{
    GLWrapper& api = m_Device.GetWrapper();
    m_StagePresent[kProgramSlotVertex] = true;
    m_StagePresent[kProgramSlotFragment] = true;
    m_StagePresent[kProgramSlotGeometry] = geometry;
    m_StagePresent[kProgramSlotHull] = hull;
    m_StagePresent[kProgramSlotDomain] = domain;
    if (hull)
    {
        GLint vertices = 0;
        api.gl.glGetProgramiv(m_Program, GL_TESS_CONTROL_OUTPUT_VERTICES, &vertices);
        m_PatchVertices = vertices;
    }
    if (geometry)
    {
        GLint type = 0;
        api.gl.glGetProgramiv(m_Program, GL_GEOMETRY_INPUT_TYPE, &type);
        const int32_t topology = GeometryInputTopology(type);
        if (topology < 0)
        {
            LogMessage("GLSL shader program has a geometry shader with unsupported primitive input type", 0, __FILE__,
                       __LINE__, kLogModeError | kLogModeNoStackTrace);
            api.DeleteProgram(m_Program);
            return false;
        }
        m_GeometryInputTopology = topology;
    }
    return true;
}

GpuProgram* CreateGpuProgramGLES(int32_t, const void* source, size_t size, GpuProgramCreateInfo* createInfo)
{
    GfxDeviceGLES* device = CurrentGfxDeviceGLES();
    if (!device)
        return nullptr;
    return new GpuProgramGLES(*device, static_cast<const char*>(source), size, createInfo);
}
