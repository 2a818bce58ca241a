#pragma once

// A small stand-in for the property tables, their lookup and their transfer: per kind, name -> elements
// (floats; a texture is {id, dimension}, a buffer {handle}) and a flat form. A table shared with a worker is made with
// VELTO_NEW and freed by its last Release.

#include "Runtime/GfxDevice/Programs/ParameterValueStream.h"
#include "Runtime/GfxDevice/SharedDeviceData.h"
#include "Runtime/GfxDevice/Threaded/ShaderPropertyTableTransfer.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"

#include <atomic>
#include <cstring>
#include <map>
#include <vector>

namespace gfxtest
{
class FakeTable : public ShaderPropertyTable
{
public:
    FakeTable() : ShaderPropertyTable(kLabelGfxDevice) {}

    std::map<std::pair<int32_t, int32_t>, std::vector<float>> values;
    std::map<int32_t, ShaderTextureValue> textures;

    void Set(ShaderPropertyKind kind, int32_t name, std::vector<float> elements)
    {
        values[{kind, name}] = std::move(elements);
    }
    const ShaderPropertyTable* AsTable() const { return this; }
    static const FakeTable* Of(const ShaderPropertyTable* table) { return static_cast<const FakeTable*>(table); }
};

class FakeLookup : public IShaderPropertyLookup
{
public:
    static constexpr TextureID kDefaultTexture = 900;

    bool FindInTable(const ShaderPropertyTable* table, ShaderPropertyKind kind, int32_t name,
                     PropertyLookupResult* result) const override
    {
        if (table == nullptr)
            return false;
        const FakeTable* fake = FakeTable::Of(table);
        if (kind == kShaderPropertyTexture)
        {
            auto it = fake->textures.find(name);
            if (it == fake->textures.end())
                return false;
            *result = {&it->second, 0, 1, kPropertyFromLocal};
            return true;
        }
        auto it = fake->values.find({kind, name});
        if (it == fake->values.end())
            return false;
        int32_t floatsPerElement = kind == kShaderPropertyFloat || kind == kShaderPropertyBuffer
                                       ? 1
                                       : (kind == kShaderPropertyVector ? 4 : 16);
        *result = {it->second.data(), 7, int32_t(it->second.size()) / floatsPerElement, kPropertyFromLocal};
        return true;
    }
    PropertyLookupResult Lookup(ShaderPropertyKind kind, const ShaderPropertyTable* local,
                                const ShaderPropertyTable* global, int32_t name, int32_t) const override
    {
        PropertyLookupResult result;
        if (FindInTable(local, kind, name, &result))
            return result;
        if (FindInTable(global, kind, name, &result))
        {
            result.source = kPropertyFromGlobal;
            return result;
        }
        result = {};
        result.source = kPropertyNotFound;
        return result;
    }
    TextureID DefaultTexture(int32_t) const override { return kDefaultTexture; }
};

// The tables' transfer to a render thread. Flat form: per value (kind, name, n, n floats) as words;
// textures are not passed.
class FakeTransfer : public IShaderPropertyTableTransfer
{
public:
    int32_t GetPropertyCount(const ShaderPropertyTable& table) const override
    {
        return int32_t(FakeTable::Of(&table)->values.size() + FakeTable::Of(&table)->textures.size());
    }
    uint32_t GetFlatSize(const ShaderPropertyTable& table) const override
    {
        uint32_t words = 0;
        for (const auto& entry : FakeTable::Of(&table)->values)
            words += 3 + uint32_t(entry.second.size());
        return words * 4;
    }
    void WriteFlat(const ShaderPropertyTable& table, void* out) const override
    {
        auto* words = static_cast<uint32_t*>(out);
        for (const auto& entry : FakeTable::Of(&table)->values)
        {
            *words++ = uint32_t(entry.first.first);
            *words++ = uint32_t(entry.first.second);
            *words++ = uint32_t(entry.second.size());
            std::memcpy(words, entry.second.data(), entry.second.size() * 4);
            words += entry.second.size();
        }
    }
    ShaderPropertyTable* AttachFlat(const void* bytes, uint32_t size) const override
    {
        auto* table = new FakeTable();
        const auto* words = static_cast<const uint32_t*>(bytes);
        for (uint32_t at = 0; at + 3 <= size / 4;)
        {
            const uint32_t n = words[at + 2];
            std::vector<float> elements(n);
            std::memcpy(elements.data(), words + at + 3, n * 4);
            table->Set(ShaderPropertyKind(words[at]), int32_t(words[at + 1]), std::move(elements));
            at += 3 + n;
        }
        ++rebuilt;
        return table;
    }
    void DestroyAttached(ShaderPropertyTable* table) const override { delete static_cast<FakeTable*>(table); }

    void Retain(const ShaderPropertyTable& table) const override { const_cast<ShaderPropertyTable&>(table).Retain(); }
    void Release(const ShaderPropertyTable* table) const override
    {
        ReleaseIfNotNull(const_cast<ShaderPropertyTable*>(table));
    }

    mutable std::atomic<int32_t> rebuilt{0};
};
} // namespace gfxtest
