#pragma once

// Per-stage value streams: a layout's parameters resolved against property tables into one compact byte
// stream a back end applies without name lookups. Sections, all 32-bit words in host order and 4-byte
// aligned: the global values, one value section per constant buffer, textures, buffers, samplers. A value
// section is entries of (16-bit index, 16-bit count n, n elements of 4, 16 or 64 bytes) ended by (-1, 0).
// Property values are reached through the lookup interface the property tables install.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Programs/GpuProgramParameters.h"

#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

class GfxDevice;
class ShaderPropertyTable;

using ParameterValueStream = dynamic_array<uint8_t>;

struct GfxTextureBinding
{
    int32_t unit;
    int32_t samplerIndex;
    TextureID textureID;
};
static_assert(sizeof(GfxTextureBinding) == 12, "texture bindings are three words in the stream");

enum ShaderPropertyKind : int32_t
{
    kShaderPropertyFloat = 0,
    kShaderPropertyVector = 1,
    kShaderPropertyMatrix = 2,
    kShaderPropertyTexture = 3,
    kShaderPropertyBuffer = 4,
};

enum ShaderPropertySource : int32_t
{
    kPropertyFromLocal = 0,
    kPropertyFromGlobal = 1,
    kPropertyFromBuiltin = 2,
    kPropertyNoName = 3,
    kPropertyNotFound = 4,
};

// What a lookup answers: the value (elements of the kind's size; a texture value is a ShaderTextureValue,
// a buffer's first word its handle), where it sits in its table (or its built-in index), how many
// elements it holds and where it came from. A default value may have a null pointer.
struct PropertyLookupResult
{
    const void* value = nullptr;
    int32_t lookupIndex = 0;
    int32_t available = 0;
    int32_t source = kPropertyNotFound;
};

struct ShaderTextureValue
{
    TextureID textureID;
    int32_t dimension;
};

class IShaderPropertyLookup
{
public:
    virtual ~IShaderPropertyLookup() = default;
    // Local table, then global table, then the device's built-in values, then a default.
    virtual PropertyLookupResult Lookup(ShaderPropertyKind kind, const ShaderPropertyTable* local,
                                        const ShaderPropertyTable* global, int32_t name, int32_t dimension) const = 0;
    // The entry of one table's section of that kind, false when the table has none.
    virtual bool FindInTable(const ShaderPropertyTable* table, ShaderPropertyKind kind, int32_t name,
                             PropertyLookupResult* result) const = 0;
    // The texture bound in place of TextureID 0 for a dimension.
    virtual TextureID DefaultTexture(int32_t dimension) const = 0;
};
// Installed by the property tables' module; without it every value resolves to its default.
void SetShaderPropertyLookup(const IShaderPropertyLookup* lookup);
const IShaderPropertyLookup* GetShaderPropertyLookup();

struct ParameterPatch
{
    int32_t streamPosition;
    int32_t name;
    int32_t lookupIndex;
    int32_t word;
    uint16_t extra;
    uint16_t available;
    uint16_t written;
};

struct ParameterPatchList
{
    dynamic_array<ParameterPatch> floats;
    dynamic_array<ParameterPatch> vectors;
    dynamic_array<ParameterPatch> matrices;
    dynamic_array<ParameterPatch> textures;
    dynamic_array<ParameterPatch> buffers;
    int32_t floatTotal = 0;
    int32_t vectorTotal = 0;
    int32_t matrixTotal = 0;
    int32_t textureCount = 0;
    int32_t bufferCount = 0;
};

struct UniformValueCache
{
    dynamic_array<uint32_t> offsets;
    dynamic_array<float> values;
};

// Position after the section; SetTextures / SetStageExtraBindings get the entries when any.
const uint8_t* ApplyTextureSection(const uint8_t* position, GfxDevice& device, int32_t stage);
const uint8_t* ApplySamplerSection(const uint8_t* position, GfxDevice& device, int32_t stage);

// One offset per value parameter (global list, then each constant buffer's), values sized to match; new
// values hold a quiet NaN so they compare unequal to anything a back end sends.
void BuildUniformValueCache(UniformValueCache& cache, const GpuProgramParameters& parameters);
