#include "Runtime/GfxDevice/Programs/GpuProgram.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include "Runtime/Core/Logging/LogMessage.h"

#include <algorithm>

namespace
{
GpuProgramGLESFactory s_GLESFactory = nullptr;
GpuProgramVKFactory s_VKFactory = nullptr;

constexpr int32_t kRendererNull = 4;
constexpr int32_t kRendererVulkan = 21;

bool IsGLRenderer(int32_t renderer)
{
    return renderer == 8 || renderer == 11 || renderer == 17;
}

bool IsSupportedGLType(int32_t type)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    int32_t count = std::min<int32_t>(caps.gl.programTypeCount, GraphicsCaps::kMaxGLProgramTypes);
    for (int32_t i = 0; i < count; ++i)
        if (caps.gl.programTypes[i] == type)
            return true;
    return false;
}

int32_t RendererOf(GfxDevice* device)
{
    return device != nullptr ? device->GetRendererId() : 0;
}
} // namespace

GpuProgram::GpuProgram() : m_ProgramKind(-1), m_NotSupported(false), m_SecondFlag(false), m_CounterWord(1)
{
    for (int32_t& channel : m_ChannelMap)
        channel = -1;
}

GpuProgram::~GpuProgram() = default;

GpuProgramCreateInfo::GpuProgramCreateInfo()
    : reflectedParameters(nullptr), backendWord(-1), nameSet(nullptr), shaderName(nullptr), channelMap{},
      pluginHandlesType(false)
{
}

GpuProgramCreateInfo::~GpuProgramCreateInfo()
{
    delete reflectedParameters;
}

void SetGpuProgramGLESFactory(GpuProgramGLESFactory factory)
{
    s_GLESFactory = factory;
}

void SetGpuProgramVKFactory(GpuProgramVKFactory factory)
{
    s_VKFactory = factory;
}

GpuProgram* CreateGpuProgramForType(int32_t type, const void* source, size_t size, GpuProgramCreateInfo* createInfo)
{
    int32_t renderer = RendererOf(GetBackendGfxDevice());
    if (type >= 2 && type <= 8)
    {
        if (IsGLRenderer(renderer) && IsSupportedGLType(type) && s_GLESFactory != nullptr)
            return s_GLESFactory(type, source, size, createInfo);
        return nullptr;
    }
    if (type == 25)
        return renderer == kRendererVulkan && s_VKFactory != nullptr ? s_VKFactory(createInfo, source, size) : nullptr;
    if (type == 1 || (type >= 9 && type <= 24))
        return nullptr;
    LogMessage("GpuProgram creation error: shader program type is unrecognised. You might have a precompiled "
               "shader asset from an old Velto version.",
               0, "", 0, kLogModeWarning);
    return nullptr;
}

int32_t IsGpuProgramTypeUnsupported(int32_t type)
{
    int32_t renderer = RendererOf(CurrentGfxDevice());
    if (renderer == kRendererNull)
        return 0;
    if (type == 1 || (type >= 9 && type <= 24))
        return 1;
    if (type >= 2 && type <= 8)
        return IsGLRenderer(renderer) && IsSupportedGLType(type) ? 0 : 1;
    if (type == 25)
        return renderer == kRendererVulkan ? 0 : 1;
    return 0;
}

int32_t ShaderCapsToLevelIndex(int32_t mask)
{
    uint32_t bits = uint32_t(mask);
    auto hasAll = [bits](uint32_t m) { return (bits & m) == m; };
    int32_t level = (bits & 0x1u) != 0 ? 0 : -1;
    if (hasAll(0x21u))
        level = 1;
    if (hasAll(0xE3u))
        level = 2;
    if (hasAll(0xFF7u))
        level = 3;
    if (hasAll(0x201FFFu))
        level = 4;
    if (hasAll(0x23FFFFu))
        return 7;
    if (level != 4 && hasAll(0xCFF7u))
        level = 5;
    if (hasAll(0x233FFFu))
        level = 6;
    if (hasAll(0x24000u))
        return 7;
    // Single capability bits promote a level step by step from where it stands.
    if (level <= 1 && (bits & 0x10u) != 0)
        level = 2;
    if (level <= 2 && (bits & 0xC00u) != 0)
        level = 3;
    if (level <= 3 && (bits & 0x1000u) != 0)
        level = 4;
    if (level <= 4 && (bits & 0x4000u) != 0)
        level = 5;
    if (level <= 5 && (bits & 0x20000u) != 0)
        level = 6;
    if ((bits & 0x40000u) != 0)
        return 7;
    return level == -1 ? 2 : level;
}

int32_t GetShaderLevelFromCaps(int32_t mask)
{
    static constexpr int32_t kLevels[8] = {20, 25, 30, 35, 40, 45, 46, 50};
    return kLevels[ShaderCapsToLevelIndex(mask)];
}
