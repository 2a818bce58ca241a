#pragma once

// Helpers of the GL program, buffer and state tests: the name tables the runtime's start-up pass
// builds, the GLSL fixtures, parameter value streams written by hand, and a GL device on the fake
// driver that is the main device while it lives.

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/Programs/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Programs/ParameterValueStream.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Programs/VertexAttributeNameTable.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/FakeGLDriver.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLTestSupport.h"
#include "Runtime/Platform/Linux/Window/GLContextStore.h"
#include "Runtime/Platform/Linux/Window/SDLWindow.h"
#include "Runtime/Shaders/PropertyNames/FastPropertyName.h"
#include "Tests/Support/TestFiles.h"

#include <cstring>
#include <string>
#include <vector>

namespace gltest
{
// The property names and the vertex attribute names, as the runtime's start-up pass builds them.
class ShaderNamesScope
{
public:
    ShaderNamesScope()
    {
        InitializePropertyNameRegistry();
        InitializeVertexAttributeNameTable();
    }
    ~ShaderNamesScope()
    {
        CleanupVertexAttributeNameTable();
        CleanupPropertyNameRegistry();
    }
    ShaderNamesScope(const ShaderNamesScope&) = delete;
    ShaderNamesScope& operator=(const ShaderNamesScope&) = delete;
};

inline std::string ReadShaderFixture(const std::string& file)
{
    return ReadFileBytes(SourceTreePath("Runtime/GfxDevice/opengles/Tests/Data/Shaders/" + file));
}

inline int32_t PropertyId(const char* name)
{
    return FastPropertyName(name).index;
}

// The position of the named parameter in a value list, -1 when it has none.
inline int32_t FindValue(const dynamic_array<ValueParameter>& list, const char* name)
{
    const int32_t id = PropertyId(name);
    for (uint32_t i = 0; i < list.size(); ++i)
        if (list[i].name == id)
            return int32_t(i);
    return -1;
}

// One record of a value section: the parameter's position, the element count and the payload floats.
struct StreamRecord
{
    int32_t index;
    uint32_t count;
    std::vector<float> payload;
};

// A parameter value stream: the global section, one section per constant buffer (missing ones empty),
// the textures, no buffers and no samplers.
inline std::vector<uint8_t> MakeValueStream(const std::vector<StreamRecord>& global,
                                            const std::vector<std::vector<StreamRecord>>& buffers = {},
                                            uint32_t bufferSections = 0,
                                            const std::vector<GfxTextureBinding>& textures = {})
{
    std::vector<uint8_t> stream;
    auto word = [&](uint32_t value)
    {
        const size_t at = stream.size();
        stream.resize(at + 4);
        std::memcpy(stream.data() + at, &value, 4);
    };
    auto section = [&](const std::vector<StreamRecord>& records)
    {
        for (const StreamRecord& record : records)
        {
            word((uint32_t(uint16_t(record.count)) << 16) | uint16_t(int16_t(record.index)));
            for (float value : record.payload)
            {
                uint32_t bits;
                std::memcpy(&bits, &value, 4);
                word(bits);
            }
        }
        word(0xFFFFu);
    };
    section(global);
    for (uint32_t i = 0; i < bufferSections; ++i)
        section(i < buffers.size() ? buffers[i] : std::vector<StreamRecord>{});
    word(uint32_t(textures.size()));
    for (const GfxTextureBinding& binding : textures)
    {
        word(uint32_t(binding.unit));
        word(uint32_t(binding.samplerIndex));
        word(uint32_t(binding.textureID));
    }
    word(0xFFFFFFFFu);
    word(0);
    return stream;
}

// A GL device on the fake driver (a desktop 4.5 driver unless the fake was scripted otherwise) with a
// master context of the fake's, the main device while it lives.
class FakeGLDeviceScope
{
public:
    explicit FakeGLDeviceScope(FakeGLDriver& fake, int32_t renderer = 17)
    {
        ResetGraphicsCaps();
        SetMasterGraphicsContext(VELTO_NEW(GLContext, kLabelGfxDevice){nullptr, fake.currentContext, 0});
        m_Device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(renderer));
        if (m_Device)
            SetMainGfxDevice(m_Device);
    }
    ~FakeGLDeviceScope()
    {
        SetMainGfxDevice(nullptr);
        delete m_Device;
        if (HasMasterGraphicsContext())
            DestroyMasterGraphicsContext();
        SetCurrentGraphicsContext(nullptr);
    }
    FakeGLDeviceScope(const FakeGLDeviceScope&) = delete;
    FakeGLDeviceScope& operator=(const FakeGLDeviceScope&) = delete;

    GfxDeviceGLES* operator->() const { return m_Device; }
    GfxDeviceGLES& operator*() const { return *m_Device; }
    GfxDeviceGLES* get() const { return m_Device; }

private:
    GfxDeviceGLES* m_Device = nullptr;
};
} // namespace gltest
