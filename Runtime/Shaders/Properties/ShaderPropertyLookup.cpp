#include "Runtime/Shaders/Properties/ShaderPropertyLookup.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Shaders/Properties/ShaderPropertyTable.h"
#include "Runtime/Shaders/Properties/TextureQueries.h"
#include "Runtime/Shaders/PropertyNames/FastPropertyName.h"

namespace
{
PropertyLookupResult NotFound()
{
    PropertyLookupResult result;
    result.source = kPropertyNotFound;
    return result;
}

uint32_t NameSpace(int32_t name)
{
    return uint32_t(name) & FastPropertyName::kSpaceMask;
}

// The current device's value of a built-in name, when its space holds values of that kind.
PropertyLookupResult LookupBuiltin(ShaderPropertyKind kind, int32_t name)
{
    const GfxDevice* device = CurrentGfxDevice();
    if (device == nullptr)
        return NotFound();
    const BuiltinShaderParamValues& values = device->GetBuiltinParams();
    uint32_t index = uint32_t(name) & FastPropertyName::kIndexMask;
    PropertyLookupResult result;
    result.lookupIndex = int32_t(index);
    result.source = kPropertyFromBuiltin;
    switch (NameSpace(name))
    {
    case FastPropertyName::kBuiltinVectorBits:
        if ((kind != kShaderPropertyFloat && kind != kShaderPropertyVector) || index >= uint32_t(kBuiltinVectorCount))
            return NotFound();
        result.value = &values.vectors[index];
        // Arrays take consecutive slots: an array parameter reads on from its first one.
        result.available = int32_t(kBuiltinVectorCount) - int32_t(index);
        return result;
    case FastPropertyName::kBuiltinMatrixBits:
        if (kind != kShaderPropertyMatrix || index >= uint32_t(kBuiltinMatrixCount))
            return NotFound();
        result.value = &values.matrices[index];
        result.available = int32_t(kBuiltinMatrixCount) - int32_t(index);
        return result;
    case FastPropertyName::kBuiltinTextureBits:
        if (kind != kShaderPropertyTexture || index >= uint32_t(kBuiltinTextureCount))
            return NotFound();
        // A built-in texture record begins as a texture value does: id, then dimension.
        result.value = &values.textures[index];
        result.available = 1;
        return result;
    default:
        return NotFound();
    }
}

// A texture that can be bound for the dimension asked (any takes every one), else the built-in texture
// its default names. Local first, then global; an entry that gives neither is answered without a value,
// so the device binds the default texture of the dimension it samples.
PropertyLookupResult LookupTexture(const ShaderPropertyTable* local, const ShaderPropertyTable* global, int32_t name,
                                   int32_t dimension)
{
    PropertyLookupResult unusable = NotFound();
    const ShaderPropertyTable* tables[2] = {local, global};
    const int32_t sources[2] = {kPropertyFromLocal, kPropertyFromGlobal};
    for (int t = 0; t < 2; ++t)
    {
        const ShaderPropertyTable* table = tables[t];
        int32_t index = table != nullptr ? table->FindProperty(name, kShaderPropertyTexture) : -1;
        if (index < 0)
            continue;
        const TexturePropertyValue& value = table->GetTextureValue(index);
        if (value.textureID != 0 && (dimension == kTexDimAny || value.dimension == dimension))
            return {&value, index, table->GetArraySize(index), sources[t]};
        if (value.defaultTextureName != -1 &&
            NameSpace(value.defaultTextureName) == FastPropertyName::kBuiltinTextureBits)
        {
            PropertyLookupResult builtin = LookupBuiltin(kShaderPropertyTexture, value.defaultTextureName);
            if (builtin.source == kPropertyFromBuiltin)
                return builtin;
        }
        if (unusable.source == kPropertyNotFound)
            unusable = {nullptr, index, 0, sources[t]};
    }
    return unusable;
}

const ShaderPropertyTableLookup s_Lookup;
ShaderPropertyTableTransfer s_Transfer;
} // namespace

PropertyLookupResult ShaderPropertyTableLookup::Lookup(ShaderPropertyKind kind, const ShaderPropertyTable* local,
                                                       const ShaderPropertyTable* global, int32_t name,
                                                       int32_t dimension) const
{
    if (name == FastPropertyName::kNone)
    {
        PropertyLookupResult none;
        none.source = kPropertyNoName;
        return none;
    }
    if (NameSpace(name) != 0)
        return LookupBuiltin(kind, name);
    if (kind == kShaderPropertyTexture)
        return LookupTexture(local, global, name, dimension);
    PropertyLookupResult result;
    if (FindInTable(local, kind, name, &result))
        return result;
    if (FindInTable(global, kind, name, &result))
    {
        result.source = kPropertyFromGlobal;
        return result;
    }
    return NotFound();
}

bool ShaderPropertyTableLookup::FindInTable(const ShaderPropertyTable* table, ShaderPropertyKind kind, int32_t name,
                                            PropertyLookupResult* result) const
{
    if (table == nullptr || uint32_t(kind) >= uint32_t(kShaderPropertyTypeCount))
        return false;
    int32_t index = table->FindProperty(name, kind);
    if (index < 0)
        return false;
    *result = {table->GetValuePointer(index), index, table->GetArraySize(index), kPropertyFromLocal};
    return true;
}

TextureID ShaderPropertyTableLookup::DefaultTexture(int32_t dimension) const
{
    const ITextureQueries* queries = InterfaceSlot<ITextureQueries>::Get();
    return queries != nullptr ? queries->GetDefaultTextureID(dimension) : 0;
}

int32_t ShaderPropertyTableTransfer::GetPropertyCount(const ShaderPropertyTable& table) const
{
    return table.GetPropertyCount();
}

uint32_t ShaderPropertyTableTransfer::GetFlatSize(const ShaderPropertyTable& table) const
{
    return table.GetFlatSize();
}

void ShaderPropertyTableTransfer::WriteFlat(const ShaderPropertyTable& table, void* destination) const
{
    table.WriteFlat(destination);
}

ShaderPropertyTable* ShaderPropertyTableTransfer::AttachFlat(const void* bytes, uint32_t size) const
{
    ShaderPropertyTable* table = ShaderPropertyTable::Create(kLabelTempAlloc);
    if (!table->AttachFlat(bytes, size))
    {
        table->Release();
        return nullptr;
    }
    return table;
}

void ShaderPropertyTableTransfer::DestroyAttached(ShaderPropertyTable* table) const
{
    ReleaseShaderPropertyTable(table);
}

void ShaderPropertyTableTransfer::Retain(const ShaderPropertyTable& table) const
{
    // The count is the one field holders on other threads change; the values stay as they are.
    const_cast<ShaderPropertyTable&>(table).Retain();
}

void ShaderPropertyTableTransfer::Release(const ShaderPropertyTable* table) const
{
    ReleaseShaderPropertyTable(const_cast<ShaderPropertyTable*>(table));
}

void InstallShaderPropertyTableServices()
{
    SetShaderPropertyLookup(&s_Lookup);
    InterfaceSlot<IShaderPropertyTableTransfer>::Set(&s_Transfer);
}

void RemoveShaderPropertyTableServices()
{
    SetShaderPropertyLookup(nullptr);
    InterfaceSlot<IShaderPropertyTableTransfer>::Set(nullptr);
}
