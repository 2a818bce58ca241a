#pragma once

// How the graphics device reads property tables: the lookups its parameter preparation makes and the
// flat copies and shared references its threaded client sends to the render thread. The shader module
// installs both at start-up (InstallShaderPropertyTableServices) and removes them at clean-up.

#include "Runtime/GfxDevice/Programs/ParameterValueStream.h"
#include "Runtime/GfxDevice/Threaded/ShaderPropertyTableTransfer.h"

class ShaderPropertyTableLookup final : public IShaderPropertyLookup
{
public:
    // Local table, else global table; built-in names (ids with space bits) from the current device's
    // built-in values. A texture counts when assigned with the dimension asked (any takes every one), or
    // through its default texture when that is a built-in texture; else the next table is asked.
    PropertyLookupResult Lookup(ShaderPropertyKind kind, const ShaderPropertyTable* local,
                                const ShaderPropertyTable* global, int32_t name, int32_t dimension) const override;
    bool FindInTable(const ShaderPropertyTable* table, ShaderPropertyKind kind, int32_t name,
                     PropertyLookupResult* result) const override;
    // The texture classes' default texture of the dimension, 0 while they are not installed.
    TextureID DefaultTexture(int32_t dimension) const override;
};

class ShaderPropertyTableTransfer final : public IShaderPropertyTableTransfer
{
public:
    int32_t GetPropertyCount(const ShaderPropertyTable& table) const override;
    uint32_t GetFlatSize(const ShaderPropertyTable& table) const override;
    void WriteFlat(const ShaderPropertyTable& table, void* destination) const override;
    ShaderPropertyTable* AttachFlat(const void* bytes, uint32_t size) const override;
    void DestroyAttached(ShaderPropertyTable* table) const override;
    void Retain(const ShaderPropertyTable& table) const override;
    void Release(const ShaderPropertyTable* table) const override;
};

void InstallShaderPropertyTableServices();
void RemoveShaderPropertyTableServices();
