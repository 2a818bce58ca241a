#pragma once

// The GL form of one shader variant: the variant's single GLSL text cut into stage sources, patched for
// the context, compiled, bound to the vertex attribute names, linked and reflected into the variant's
// parameter layout. A variant that cannot be built stays alive, unsupported, so the shader can fall back
// to another subshader. Per draw it receives a packed stream of parameter values: plain uniforms go to
// GL through a copy of the values last sent (unchanged values cost no call), members of uniform blocks
// into the device's uniform buffers. Thread of the GL context only.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/GfxDevice/Programs/GpuProgram.h"
#include "Runtime/GfxDevice/Programs/ParameterValueStream.h"

#include <cstddef>
#include <cstdint>

class GfxDeviceGLES;
class GLWrapper;
struct GpuProgramCreateInfo;

// Stage slots of the program's arrays: 0 unused, 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain.
enum GpuProgramStageSlot : int32_t
{
    kProgramSlotVertex = 1,
    kProgramSlotFragment = 2,
    kProgramSlotGeometry = 3,
    kProgramSlotHull = 4,
    kProgramSlotDomain = 5,
    kProgramSlotCount = 6,
};

class GpuProgramGLES : public GpuProgram
{
public:
    // The program kind is 6. An empty text gives a supported object without a program; creation reports
    // go to the console under the shader's name ("<unknown>" when the record has none).
    GpuProgramGLES(GfxDeviceGLES& device, const char* source, size_t length, GpuProgramCreateInfo* createInfo);
    ~GpuProgramGLES() override;

    // Cuts the text into stages (the "VERTEX", "FRAGMENT", "GEOMETRY", "DOMAIN" and "HULL" blocks around a
    // common part) and compiles and links them.
    bool BuildFromSource(const EngineString& source, uint32_t& channelMask);
    bool CompileAndLink(const EngineString& vertex, const EngineString& fragment, const EngineString& geometry,
                        const EngineString& hull, const EngineString& domain, uint32_t& channelMask);

    // Once after linking: the layout is reflected and the program's uniform buffers registered.
    void SetupParameters(GpuProgramParameters& parameters, PropertyNameSet* nameSet);
    // Per draw: the program is made current and the stream's values sent. A stream that ends early
    // stops the apply there.
    void ApplyParameters(const GpuProgramParameters& parameters, const uint8_t* stream, size_t size);

    uint32_t GetProgram() const { return m_Program; }
    uint32_t GetStageShader(int32_t slot) const { return m_StageShaders[slot]; }
    bool HasStage(int32_t slot) const { return m_StagePresent[slot]; }
    bool HasTessellation() const { return m_StagePresent[kProgramSlotHull] || m_StagePresent[kProgramSlotDomain]; }
    int32_t GetGeometryInputTopology() const { return m_GeometryInputTopology; }
    int32_t GetPatchVertices() const { return m_PatchVertices; }
    uint32_t GetClipDistanceMask() const { return m_ClipDistanceMask; }
    const UniformValueCache& GetValueCache() const { return m_ValueCache; }

private:
    bool PostLink(bool geometry, bool hull, bool domain);

    GfxDeviceGLES& m_Device;
    UniformValueCache m_ValueCache;
    uint32_t m_StageShaders[kProgramSlotCount];
    bool m_StagePresent[kProgramSlotCount];
    uint32_t m_Program;
    int32_t m_GeometryInputTopology;
    int32_t m_PatchVertices;
    uint32_t m_ClipDistanceMask;
};

// Binds every vertex attribute name the text mentions to the next location (glBindAttribLocation) and
// gives the channels they feed; false, with the mask untouched, past maxVertexAttributes.
bool BindVertexAttributeLocations(GLWrapper& api, const EngineString& vertexText, uint32_t program,
                                  uint32_t& channelMask);

// Makes the program current with its patch size (tessellation only) and clip distances.
void ApplyGpuProgramGLES(GLWrapper& api, uint32_t program, bool hasTessellation, int32_t patchVertices,
                         uint32_t clipDistanceMask);

// The factory of GfxDevice::CreateGpuProgram for the GL program types, on the active GL device.
GpuProgram* CreateGpuProgramGLES(int32_t type, const void* source, size_t size, GpuProgramCreateInfo* createInfo);
