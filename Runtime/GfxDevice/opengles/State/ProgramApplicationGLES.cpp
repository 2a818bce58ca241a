#include "Runtime/GfxDevice/opengles/State/ProgramApplicationGLES.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/Framebuffers/GLContextRegistry.h"
#include "Runtime/GfxDevice/opengles/GLDefaultState.h"
#include "Runtime/GfxDevice/opengles/GLWrapper.h"

#include <algorithm>

namespace
{
constexpr const char* kSourcePath = "Runtime/GfxDevice/opengles/State/ProgramApplicationGLES.cpp";
constexpr uint32_t kShaderCapsTessellation = 0x20000;
// The contexts on which the device uses sampler objects.
constexpr uint32_t kShaderCapsSamplerObjects = 0x4000;
} // namespace

void ApplyGpuProgramGLES(GpuProgramApplyRecordGLES* record, uint32_t program, bool hasTessellation,
                         int32_t patchVertices, uint32_t clipDistanceMask)
{
    GLWrapper* api = CurrentGLWrapper();
    if (api)
    {
        if (api->currentProgram != program)
            api->UseProgram(program, hasTessellation);
        if (hasTessellation && (uint32_t(GetGraphicsCaps().shaderCapabilities) & kShaderCapsTessellation))
            api->SetPatchVertices(patchVertices);
        api->SetClipDistances(clipDistanceMask);
    }
    if (record)
        record->applied = 1;
}

void BindTextureToUnitChanged(DeviceStateGLES& state, uint32_t texture, uint32_t target, int32_t unit,
                              int32_t samplerKey)
{
    if (unit < 0 || unit >= kDeviceTextureUnits)
    {
        const EngineString message =
            FormatString("BindTextureToUnit: texture unit %d is outside 0 ... %d", unit, kDeviceTextureUnits - 1);
        LogMessage(message.c_str(), 0, kSourcePath, __LINE__, kLogModeError);
        return;
    }
    GLWrapper& api = *state.api;
    if (state.activeTextureUnit != unit)
    {
        api.SetActiveTextureUnit(unit);
        state.activeTextureUnit = unit;
    }
    DeviceStateGLES::TextureUnit& entry = state.textureUnits[unit];
    if (entry.samplerKey != samplerKey && (uint32_t(GetGraphicsCaps().shaderCapabilities) & kShaderCapsSamplerObjects))
    {
        uint32_t sampler = 0;
        if (samplerKey >= 0 && samplerKey < kDeviceSamplerSlots)
        {
            uint32_t& slot = state.samplerSlots[samplerKey];
            if (slot == 0 || slot == kGLNoName)
                slot = api.CreateSamplerObject(samplerKey & 3, (samplerKey >> 2) & 3, (samplerKey >> 4) & 3,
                                               (samplerKey >> 6) & 3, 0);
            sampler = slot;
        }
        api.BindSampler(unit, sampler);
        entry.samplerKey = samplerKey;
    }
    if (unit >= state.unitsInUse)
        state.unitsInUse = unit + 1;
    else if (entry.texture == int32_t(texture))
        return;
    api.BindTexture(texture, target);
    entry.texture = int32_t(texture);
    entry.target = target;
}

void ResetTextureUnitEntry(DeviceStateGLES::TextureUnit& entry)
{
    entry.texture = -1;
    entry.samplerKey = -1;
    entry.target = 0;
}

void ResetDeviceStateCaches(GLContextRegistry& registry, DeviceStateGLES& state)
{
    for (DeviceStateGLES::TextureUnit& entry : state.textureUnits)
        ResetTextureUnitEntry(entry);
    state.activeTextureUnit = -1;
    state.unitsInUse = 0;
    state.stencilReference = -1;
    state.invertedWinding = false;
    state.requestedSRGBWrite = false;
    state.appliedSRGBWrite = false;
    state.randomWriteTargetIndex = -1;
    state.randomWriteTextures[0] = kGLNoName;
    ApplyDefaultStateObjects(registry, state);
}

void ApplyDefaultStateObjects(GLContextRegistry& registry, DeviceStateGLES& state)
{
    if (state.api)
        ApplyDefaultGLState(*state.api, registry);
    state.stateObjects.RecordDefaultsAsCurrent();
    state.scissorEnabled = false;
}
