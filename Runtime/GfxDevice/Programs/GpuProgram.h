#pragma once

// The device-side object of one compiled program variant of one stage, the record through which a caller
// and a back end exchange the program's parameter layout, creation by program type and renderer, and the
// shader level reported to scripts.

#include "Runtime/GfxDevice/Programs/GpuProgramParameters.h"

#include <cstddef>
#include <cstdint>

class EngineString;

class GpuProgram
{
public:
    GpuProgram();
    virtual ~GpuProgram();
    virtual bool IsSupported() const { return !m_NotSupported; }

    int32_t GetProgramKind() const { return m_ProgramKind; }
    void SetProgramKind(int32_t kind) { m_ProgramKind = kind; }
    void SetNotSupported(bool value) { m_NotSupported = value; }
    int32_t* GetChannelMap() { return m_ChannelMap; }
    const int32_t* GetChannelMap() const { return m_ChannelMap; }

protected:
    // The stage 0..5 a program serves, 6 for a program object that links every stage, -1 until set.
    int32_t m_ProgramKind;
    bool m_NotSupported;
    bool m_SecondFlag;
    int32_t m_CounterWord;
    // Shader input fed by each of the 8 vertex channels, -1 = none.
    int32_t m_ChannelMap[8];
};

struct GpuProgramCreateInfo
{
    GpuProgramCreateInfo();
    ~GpuProgramCreateInfo();
    GpuProgramCreateInfo(const GpuProgramCreateInfo&) = delete;
    GpuProgramCreateInfo& operator=(const GpuProgramCreateInfo&) = delete;

    GpuProgramParameters* reflectedParameters;
    int32_t backendWord;
    PropertyNameSet* nameSet;
    const EngineString* shaderName;
    int32_t channelMap[8];
    GpuProgramParameters serializedParameters;
    bool pluginHandlesType;
};

// Back-end factories, null until their devices register them.
using GpuProgramGLESFactory = GpuProgram* (*)(int32_t type, const void* source, size_t size,
                                              GpuProgramCreateInfo* createInfo);
using GpuProgramVKFactory = GpuProgram* (*)(GpuProgramCreateInfo* createInfo, const void* source, size_t size);
void SetGpuProgramGLESFactory(GpuProgramGLESFactory factory);
void SetGpuProgramVKFactory(GpuProgramVKFactory factory);

// The base body of GfxDevice::CreateGpuProgram: picks the back end's program class from the type and the
// back end's renderer. Null (with a warning for unrecognised types) when none applies.
GpuProgram* CreateGpuProgramForType(int32_t type, const void* source, size_t size, GpuProgramCreateInfo* createInfo);
// 1 when the calling thread's device cannot create programs of this type.
int32_t IsGpuProgramTypeUnsupported(int32_t type);

int32_t ShaderCapsToLevelIndex(int32_t mask);
int32_t GetShaderLevelFromCaps(int32_t mask);
