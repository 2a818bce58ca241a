#include "Runtime/GfxDevice/Programs/ParameterValueStream.h"

#include "Runtime/GfxDevice/GfxDevice.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace
{
std::atomic<const IShaderPropertyLookup*> s_Lookup{nullptr};

constexpr uint32_t kElementSize[3] = {4, 16, 64};
constexpr uint32_t kBufferSectionEnd = 0xFFFFFFFFu;

// Appends raw bytes; the caller reserved the room, so this never reallocates on the PrepareValues path.
// Inlined: it runs several times per parameter.
[[gnu::always_inline]] inline uint8_t* Grow(dynamic_array<uint8_t>& stream, uint32_t bytes)
{
    uint32_t start = stream.size();
    uint32_t need = start + bytes;
    if (need > stream.capacity() && !stream.reserve(std::max(need, stream.capacity() * 2)))
        return nullptr;
    if (!stream.resize_uninitialized(need))
        return nullptr;
    return stream.data() + start;
}

void WriteWord(dynamic_array<uint8_t>& stream, uint32_t word)
{
    if (uint8_t* out = Grow(stream, 4))
        std::memcpy(out, &word, 4);
}

void WriteHeader(dynamic_array<uint8_t>& stream, uint32_t index, uint32_t count)
{
    uint16_t header[2] = {uint16_t(index), uint16_t(count)};
    if (uint8_t* out = Grow(stream, 4))
        std::memcpy(out, header, 4);
}

void WriteTerminator(dynamic_array<uint8_t>& stream)
{
    WriteHeader(stream, 0xFFFFu, 0);
}

ShaderPropertyKind KindAt(int32_t position, int32_t floats, int32_t vectors)
{
    if (position < floats)
        return kShaderPropertyFloat;
    return position < floats + vectors ? kShaderPropertyVector : kShaderPropertyMatrix;
}

PropertyLookupResult LookupValue(ShaderPropertyKind kind, const ShaderPropertyTable* local,
                                 const ShaderPropertyTable* global, int32_t name, int32_t dimension)
{
    const IShaderPropertyLookup* lookup = GetShaderPropertyLookup();
    if (lookup != nullptr)
        return lookup->Lookup(kind, local, global, name, dimension);
    PropertyLookupResult none;
    none.source = name == -1 ? kPropertyNoName : kPropertyNotFound;
    return none;
}

bool IsLateBound(int32_t source)
{
    return source == kPropertyFromGlobal || source == kPropertyFromBuiltin || source == kPropertyNotFound;
}

void AddPatch(dynamic_array<ParameterPatch>& list, const ParameterPatch& patch)
{
    list.push_back(patch);
}

// One run of parameters of one kind: the element size is a constant, so the copies unroll.
template <ShaderPropertyKind Kind>
void WriteResolvedRun(const dynamic_array<ValueParameter>& list, uint32_t first, uint32_t end,
                      const IShaderPropertyLookup* lookup, const ShaderPropertyTable* local,
                      const ShaderPropertyTable* global, dynamic_array<uint8_t>& stream, int32_t baseOffset,
                      ParameterPatchList* patches)
{
    constexpr uint32_t kWords = kElementSize[Kind] / 4;
    for (uint32_t i = first; i < end; ++i)
    {
        const ValueParameter& parameter = list[i];
        PropertyLookupResult found;
        if (lookup != nullptr)
            found = lookup->Lookup(Kind, local, global, parameter.name, 0);
        else if (parameter.name == -1)
            found.source = kPropertyNoName;
        const uint32_t n = parameter.arraySize > 0 ? uint32_t(parameter.arraySize) : 1u;
        if (patches != nullptr && IsLateBound(found.source))
        {
            ParameterPatch patch{int32_t(stream.size()) + 4 + baseOffset,
                                 parameter.name,
                                 found.lookupIndex,
                                 0,
                                 0,
                                 uint16_t(found.available),
                                 uint16_t(n)};
            AddPatch(Kind == kShaderPropertyFloat
                         ? patches->floats
                         : (Kind == kShaderPropertyVector ? patches->vectors : patches->matrices),
                     patch);
            (Kind == kShaderPropertyFloat
                 ? patches->floatTotal
                 : (Kind == kShaderPropertyVector ? patches->vectorTotal : patches->matrixTotal)) += int32_t(n);
        }
        // Header and elements in one reservation.
        uint8_t* out = Grow(stream, 4 + n * kWords * 4);
        if (out == nullptr)
            return;
        const uint32_t header = (i & 0xFFFFu) | (n << 16);
        std::memcpy(out, &header, 4);
        out += 4;
        const uint32_t copied =
            found.value != nullptr ? std::min<uint32_t>(uint32_t(std::max(found.available, 0)), n) : 0;
        // Word copies: most values are a few words, where a library call costs more than the copy.
        const auto* source = static_cast<const uint8_t*>(found.value);
        for (uint32_t e = 0; e < copied; ++e, source += kWords * 4, out += kWords * 4)
            for (uint32_t w = 0; w < kWords; ++w)
            {
                uint32_t word;
                std::memcpy(&word, source + 4 * w, 4);
                std::memcpy(out + 4 * w, &word, 4);
            }
        for (uint32_t e = copied; e < n; ++e, out += kWords * 4)
            std::memset(out, 0, kWords * 4);
    }
}

void WriteResolvedValueSection(const dynamic_array<ValueParameter>& list, int32_t floats, int32_t vectors,
                               const ShaderPropertyTable* local, const ShaderPropertyTable* global,
                               dynamic_array<uint8_t>& stream, int32_t baseOffset, ParameterPatchList* patches)
{
    // The list is sorted floats, vectors, matrices.
    const IShaderPropertyLookup* lookup = GetShaderPropertyLookup();
    const uint32_t vectorStart = uint32_t(floats), matrixStart = uint32_t(floats + vectors);
    WriteResolvedRun<kShaderPropertyFloat>(list, 0, vectorStart, lookup, local, global, stream, baseOffset, patches);
    WriteResolvedRun<kShaderPropertyVector>(list, vectorStart, matrixStart, lookup, local, global, stream, baseOffset,
                                            patches);
    WriteResolvedRun<kShaderPropertyMatrix>(list, matrixStart, list.size(), lookup, local, global, stream, baseOffset,
                                            patches);
    WriteTerminator(stream);
}

void WriteTableValueSection(const dynamic_array<ValueParameter>& list, int32_t floats, int32_t vectors,
                            const ShaderPropertyTable* table, const IShaderPropertyLookup* lookup,
                            dynamic_array<uint8_t>& stream)
{
    for (uint32_t i = 0; lookup != nullptr && i < list.size(); ++i)
    {
        const ValueParameter& parameter = list[i];
        ShaderPropertyKind kind = KindAt(int32_t(i), floats, vectors);
        PropertyLookupResult found;
        if (!lookup->FindInTable(table, kind, parameter.name, &found) || found.value == nullptr)
            continue;
        uint32_t limit = parameter.arraySize > 0 ? uint32_t(parameter.arraySize) : 1u;
        uint32_t n = std::min<uint32_t>(uint32_t(std::max(found.available, 0)), limit);
        if (n == 0)
            continue;
        WriteHeader(stream, i, n);
        if (uint8_t* out = Grow(stream, n * kElementSize[kind]))
            std::memcpy(out, found.value, n * kElementSize[kind]);
    }
    WriteTerminator(stream);
}

void RewriteWord(dynamic_array<uint8_t>& stream, uint32_t position, uint32_t word)
{
    std::memcpy(stream.data() + position, &word, 4);
}
} // namespace

void SetShaderPropertyLookup(const IShaderPropertyLookup* lookup)
{
    s_Lookup.store(lookup, std::memory_order_release);
}

const IShaderPropertyLookup* GetShaderPropertyLookup()
{
    return s_Lookup.load(std::memory_order_acquire);
}

void GpuProgramParameters::PrepareValues(const ShaderPropertyTable* local, const ShaderPropertyTable* global,
                                         dynamic_array<uint8_t>& stream, int32_t baseOffset,
                                         ParameterPatchList* patches, bool* missingTexture) const
{
    stream.reserve(stream.size() + uint32_t(m_StreamSizeBound));
    WriteResolvedValueSection(m_Values, m_FloatCount, m_VectorCount, local, global, stream, baseOffset, patches);
    for (const ConstantBufferRecord& buffer : m_ConstantBuffers)
    {
        // Per-instance and device-filled buffers get their values elsewhere.
        if (buffer.kind != kConstantBufferOrdinary)
            WriteTerminator(stream);
        else
            WriteResolvedValueSection(buffer.values, buffer.floatCount, buffer.vectorCount, local, global, stream,
                                      baseOffset, patches);
    }

    const IShaderPropertyLookup* lookup = GetShaderPropertyLookup();
    bool missing = false;
    uint32_t countPosition = stream.size();
    WriteWord(stream, 0);
    for (const TextureParameter& texture : m_Textures)
    {
        PropertyLookupResult found =
            LookupValue(kShaderPropertyTexture, local, global, texture.name, texture.dimension);
        const auto* value = static_cast<const ShaderTextureValue*>(found.value);
        int32_t dimension = value != nullptr ? value->dimension : texture.dimension;
        TextureID id = value != nullptr ? value->textureID : 0;
        if (id == 0 && lookup != nullptr)
            id = lookup->DefaultTexture(dimension);
        if (patches != nullptr)
        {
            if (found.source == kPropertyFromGlobal || found.source == kPropertyFromBuiltin)
            {
                int32_t name = found.source == kPropertyFromBuiltin ? int32_t(uint32_t(found.lookupIndex) | 0xC0000000u)
                                                                    : texture.name;
                AddPatch(patches->textures,
                         ParameterPatch{int32_t(stream.size()) + 8 + baseOffset, name, found.lookupIndex, texture.index,
                                        uint16_t(texture.samplerIndex), 1, 1});
                ++patches->textureCount;
            }
            if (found.source == kPropertyNotFound)
                missing = true;
        }
        GfxTextureBinding binding{texture.index, texture.samplerIndex, id};
        if (uint8_t* out = Grow(stream, sizeof(binding)))
            std::memcpy(out, &binding, sizeof(binding));
    }
    if (!m_Textures.empty())
        RewriteWord(stream, countPosition, m_Textures.size());
    if (missingTexture != nullptr)
        *missingTexture = missing;

    for (uint32_t i = 0; i < m_Buffers.size(); ++i)
    {
        PropertyLookupResult found = LookupValue(kShaderPropertyBuffer, local, global, m_Buffers[i].name, 0);
        if (patches != nullptr && IsLateBound(found.source))
        {
            AddPatch(patches->buffers, ParameterPatch{int32_t(stream.size()) + 4 + baseOffset, m_Buffers[i].name,
                                                      found.lookupIndex, 0, 0, 1, 1});
            ++patches->bufferCount;
        }
        uint32_t handle = 0;
        if (found.value != nullptr)
            std::memcpy(&handle, found.value, 4);
        WriteWord(stream, i);
        WriteWord(stream, handle);
    }
    WriteWord(stream, kBufferSectionEnd);

    WriteWord(stream, m_Samplers.size());
    if (uint8_t* out = Grow(stream, m_Samplers.size() * sizeof(SamplerEntry)))
        if (!m_Samplers.empty())
            std::memcpy(out, m_Samplers.data(), m_Samplers.size() * sizeof(SamplerEntry));
}

void GpuProgramParameters::PrepareValuesFromTable(const ShaderPropertyTable* table,
                                                  dynamic_array<uint8_t>& stream) const
{
    const IShaderPropertyLookup* lookup = GetShaderPropertyLookup();
    WriteTableValueSection(m_Values, m_FloatCount, m_VectorCount, table, lookup, stream);
    for (const ConstantBufferRecord& buffer : m_ConstantBuffers)
    {
        if (buffer.kind == kConstantBufferNoValues)
            WriteTerminator(stream);
        else
            WriteTableValueSection(buffer.values, buffer.floatCount, buffer.vectorCount, table, lookup, stream);
    }

    uint32_t countPosition = stream.size();
    WriteWord(stream, 0);
    uint32_t written = 0;
    for (const TextureParameter& texture : m_Textures)
    {
        PropertyLookupResult found;
        if (lookup == nullptr || !lookup->FindInTable(table, kShaderPropertyTexture, texture.name, &found) ||
            found.value == nullptr)
            continue;
        const auto* value = static_cast<const ShaderTextureValue*>(found.value);
        // Dimension 1 accepts any texture.
        if (value->textureID == 0 || (texture.dimension != 1 && texture.dimension != value->dimension))
            continue;
        GfxTextureBinding binding{texture.index, texture.samplerIndex, value->textureID};
        if (uint8_t* out = Grow(stream, sizeof(binding)))
            std::memcpy(out, &binding, sizeof(binding));
        ++written;
    }
    if (written != 0)
        RewriteWord(stream, countPosition, written);

    for (uint32_t i = 0; lookup != nullptr && i < m_Buffers.size(); ++i)
    {
        PropertyLookupResult found;
        if (!lookup->FindInTable(table, kShaderPropertyBuffer, m_Buffers[i].name, &found) || found.value == nullptr)
            continue;
        uint32_t handle;
        std::memcpy(&handle, found.value, 4);
        WriteWord(stream, i);
        WriteWord(stream, handle);
    }
    WriteWord(stream, kBufferSectionEnd);
    WriteWord(stream, 0);
}

const uint8_t* ApplyTextureSection(const uint8_t* position, GfxDevice& device, int32_t stage)
{
    uint32_t count;
    std::memcpy(&count, position, 4);
    if (count > 0)
        device.SetTextures(stage, int32_t(count), reinterpret_cast<const GfxTextureBinding*>(position + 4));
    return position + 4 + 12u * count;
}

const uint8_t* ApplySamplerSection(const uint8_t* position, GfxDevice& device, int32_t stage)
{
    uint32_t count;
    std::memcpy(&count, position, 4);
    if (count > 0)
        device.SetStageExtraBindings(stage, int32_t(count), reinterpret_cast<const int32_t*>(position + 4));
    return position + 4 + 8u * count;
}

void BuildUniformValueCache(UniformValueCache& cache, const GpuProgramParameters& parameters)
{
    uint32_t count = parameters.GetValueParams().size();
    for (const ConstantBufferRecord& buffer : parameters.GetConstantBuffers())
        count += buffer.values.size();
    cache.offsets.resize_uninitialized(count);

    uint32_t running = 0;
    uint32_t slot = 0;
    auto place = [&](const dynamic_array<ValueParameter>& list)
    {
        for (const ValueParameter& parameter : list)
        {
            cache.offsets[slot++] = running;
            uint32_t n = parameter.arraySize > 0 ? uint32_t(parameter.arraySize) : 1u;
            running += n * parameter.rows * parameter.columns;
        }
    };
    place(parameters.GetValueParams());
    for (const ConstantBufferRecord& buffer : parameters.GetConstantBuffers())
        place(buffer.values);

    uint32_t previous = cache.values.size();
    cache.values.resize_uninitialized(running);
    const uint32_t quietNaN = 0x7FC00000u;
    for (uint32_t i = previous; i < running; ++i)
        std::memcpy(&cache.values[i], &quietNaN, 4);
}
