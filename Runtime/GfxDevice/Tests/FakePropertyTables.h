#pragma once

// A small stand-in for the property tables and their lookup: per kind, name -> elements (floats; a texture
// is {id, dimension}, a buffer {handle}), a serialized form, and a reference count for shared tables.

#include "Runtime/GfxDevice/Programs/ParameterValueStream.h"

#include <atomic>
#include <cstring>
#include <map>
#include <vector>

namespace gfxtest
{
struct FakeTable
{
    std::map<std::pair<int32_t, int32_t>, std::vector<float>> values;
    std::map<int32_t, ShaderTextureValue> textures;
    // Shared tables are made with new; the lookup deletes one when its last reference goes.
    std::atomic<int32_t> references{1};

    void Set(ShaderPropertyKind kind, int32_t name, std::vector<float> elements)
    {
        values[{kind, name}] = std::move(elements);
    }
    const ShaderPropertyTable* AsTable() const { return reinterpret_cast<const ShaderPropertyTable*>(this); }
    static const FakeTable* Of(const ShaderPropertyTable* table) { return reinterpret_cast<const FakeTable*>(table); }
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

    // Serialized: per value (kind, name, n, n floats) as words; textures are not passed.
    uint32_t GetPropertyCount(const ShaderPropertyTable* table) const override
    {
        return uint32_t(FakeTable::Of(table)->values.size() + FakeTable::Of(table)->textures.size());
    }
    uint32_t GetSerializedSize(const ShaderPropertyTable* table) const override
    {
        uint32_t words = 0;
        for (const auto& entry : FakeTable::Of(table)->values)
            words += 3 + uint32_t(entry.second.size());
        return words * 4;
    }
    void Serialize(const ShaderPropertyTable* table, void* out) const override
    {
        auto* words = static_cast<uint32_t*>(out);
        for (const auto& entry : FakeTable::Of(table)->values)
        {
            *words++ = uint32_t(entry.first.first);
            *words++ = uint32_t(entry.first.second);
            *words++ = uint32_t(entry.second.size());
            std::memcpy(words, entry.second.data(), entry.second.size() * 4);
            words += entry.second.size();
        }
    }
    ShaderPropertyTable* CreateFromSerialized(const void* bytes, uint32_t size) const override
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
        return reinterpret_cast<ShaderPropertyTable*>(table);
    }
    void DestroyTable(ShaderPropertyTable* table) const override { delete reinterpret_cast<FakeTable*>(table); }
    void AddTableReference(const ShaderPropertyTable* table) const override
    {
        const_cast<FakeTable*>(FakeTable::Of(table))->references.fetch_add(1);
    }
    void ReleaseTableReference(const ShaderPropertyTable* table) const override
    {
        auto* fake = const_cast<FakeTable*>(FakeTable::Of(table));
        if (fake->references.fetch_sub(1) == 1)
            delete fake;
    }

    mutable std::atomic<int32_t> rebuilt{0};
};
} // namespace gfxtest
