#pragma once

// The one container of shader property values: a reference-counted table keyed by FastPropertyName ids,
// in five consecutive sections of one property list (floats, vectors, matrices, textures, buffers). Each
// property has a name, a packed descriptor and value bytes; lookups scan one section linearly, the first
// equal id winning. Value bytes are only ever appended, so a property's offset never moves; indices
// counted from a section's start stay valid while properties are only added, which the texture
// companions ("_ST", "_TexelSize", "_HDR" vectors named after the texture) rely on. Value addresses hold
// only until the next insertion.
//
// Colours are stored in linear space when the project renders in linear colour space: a value flagged
// as a gamma-space colour (the flag stays once set) is converted on the way in and back by GetFloat and
// GetColor.
//
// A table has no lock: one thread writes it at a time. The reference count is the only field shared
// between threads; owners copy a table they share before writing (copy on write).

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Programs/ParameterValueStream.h"
#include "Runtime/Graphics/Formats/TextureFormat.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/AtomicRefCounted.h"
#include "Runtime/Math/Matrix/Matrix4x4f.h"
#include "Runtime/Math/Vector/Vector2f.h"
#include "Runtime/Math/Vector/Vector4f.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

class Texture;

// The section of a property; the values are the graphics device's property kinds.
using ShaderPropertyType = ShaderPropertyKind;
constexpr int32_t kShaderPropertyTypeCount = 5;
// Bytes of one element of each type.
constexpr uint32_t kShaderPropertyElementSize[kShaderPropertyTypeCount] = {4, 16, 64, 32, 4};

// Setter flags.
constexpr uint32_t kShaderPropertyFlagGamma = 1;
// Appends without looking the name up.
constexpr uint32_t kShaderPropertyFlagAppend = 2;

// ShaderPropertyDescriptor: bits 0-19 the value's byte offset, 20-29 the array size, 30 the gamma flag,
// 31 the texture companion flag.
constexpr uint32_t kShaderPropertyOffsetMask = 0x000FFFFFu;
constexpr uint32_t kShaderPropertyArraySizeShift = 20;
constexpr uint32_t kShaderPropertyArraySizeMask = 0x3FFu;
constexpr uint32_t kShaderPropertyGammaBit = 1u << 30;
constexpr uint32_t kShaderPropertyCompanionBit = 1u << 31;
constexpr int32_t kShaderPropertyMaxArraySize = 1023;
// The value bytes of one table end below this (the descriptor's offset field).
constexpr uint32_t kShaderPropertyMaxValueBytes = 1u << 20;

// The value of a texture property. Its first two words are the device's ShaderTextureValue.
struct TexturePropertyValue
{
    TextureID textureID;
    // Of the assigned texture, 0 none.
    int32_t dimension;
    // What the property expects; any (1) accepts every texture.
    int32_t expectedDimension;
    int32_t vrUsage;
    // FastPropertyName of the property's default texture (a built-in texture name), or -1.
    int32_t defaultTextureName;
    // The companions' indices counted from the vector section's first index, -1 while not created.
    int32_t scaleOffsetIndex;
    int32_t texelSizeIndex;
    int32_t hdrDecodeIndex;
};
static_assert(sizeof(TexturePropertyValue) == 32, "texture values are eight words of the flat form");
static_assert(offsetof(TexturePropertyValue, textureID) == offsetof(ShaderTextureValue, textureID) &&
                  offsetof(TexturePropertyValue, dimension) == offsetof(ShaderTextureValue, dimension),
              "the device reads a texture value as its first two words");

// The names the texture setters take: the texture's, then its three companions'. A companion name of -1
// is derived from the texture's name text and the suffix.
struct TexturePropertyNames
{
    int32_t name = -1;
    int32_t scaleOffsetName = -1;
    int32_t texelSizeName = -1;
    int32_t hdrDecodeName = -1;

    TexturePropertyNames() = default;
    explicit TexturePropertyNames(int32_t textureName) : name(textureName) {}
};

// A texture given by its values instead of a texture object.
struct TextureBindingInfo
{
    TextureID textureID;
    int32_t dimension;
    int32_t vrUsage;
    float texelSize[4];
    float hdrDecode[4];
};
static_assert(sizeof(TextureBindingInfo) == 44);

class ShaderPropertyTable : public AtomicRefCounted
{
public:
    // Empty, reference count 1; the label is the table's and its arrays'.
    explicit ShaderPropertyTable(MemoryLabel label);
    // An exact copy (arrays sized exactly), reference count 1.
    ShaderPropertyTable(MemoryLabel label, const ShaderPropertyTable& source);
    ~ShaderPropertyTable() override;
    ShaderPropertyTable(const ShaderPropertyTable&) = delete;
    ShaderPropertyTable& operator=(const ShaderPropertyTable&) = delete;

    // 0 in this class; tables with more to them answer their own kind.
    virtual int32_t GetTableKind() const { return 0; }

    // A new table under the label (VELTO_NEW), reference count 1; Release frees it.
    static ShaderPropertyTable* Create(MemoryLabel label);
    static ShaderPropertyTable* CreateCopy(MemoryLabel label, const ShaderPropertyTable& source);

    // --- storage ---------------------------------------------------------------------------------
    // The copy constructor's contents; this table's label and reference count stay.
    void CopyFrom(const ShaderPropertyTable& source);
    // Sections and hashes to 0; keepMemory keeps the arrays' storage.
    void Clear(bool keepMemory);
    void ReserveProperties(uint32_t count);
    void ReserveValueBytes(uint32_t bytes);
    // No setter updates the hashes: owners call this after filling a table.
    void ComputeHashes();
    bool HasProperty(int32_t name) const;

    // The flat form: sections (6 words), names, descriptors, values, value hash, layout hash.
    uint32_t GetFlatSize() const;
    void WriteFlat(void* destination) const;
    // A read-only view of flat bytes, which must outlive it: frees owned arrays, then runs the arrays over
    // the bytes. Bytes that are no flat form of a table are reported and leave the table empty (false).
    bool AttachFlat(const void* bytes, uint32_t size);

    // --- setters (flags: kShaderPropertyFlagGamma, kShaderPropertyFlagAppend) ----------------------
    void SetFloat(int32_t name, float value, uint32_t flags = 0);
    void SetVector(int32_t name, const Vector4f& value, uint32_t flags = 0);
    // One component; a new vector takes the others from the default.
    void SetVectorComponent(int32_t name, int32_t component, float value, const Vector4f& defaultValue,
                            uint32_t flags = 0);
    // The value's address (valid until the next insertion); null when the table has no room.
    Matrix4x4f* SetMatrix(int32_t name, const Matrix4x4f& value, uint32_t flags = 0);
    uint32_t* SetBuffer(int32_t name, uint32_t bufferHandle, uint32_t flags = 0);
    // An array of count elements from data, or zeros without data; its index, -1 for a count below 1 or a
    // table without room. Counts above 1023 and above an existing array's size are capped with a warning.
    int32_t SetArrayProperty(int32_t name, ShaderPropertyType type, const void* data, int32_t count);
    // Adds the array when the name is not in the section yet (values left as they are); its index.
    int32_t EnsureArrayProperty(int32_t name, ShaderPropertyType type, int32_t count);

    void SetTexture(const TexturePropertyNames& names, const Texture* texture);
    void SetTextureByName(int32_t name, const Texture* texture);
    void SetTextureWithScaleOffset(const TexturePropertyNames& names, const Texture* texture, const Vector2f& scale,
                                   const Vector2f& offset);
    // The same, binding the texture's binding id and data size.
    void SetTextureBoundWithScaleOffset(const TexturePropertyNames& names, const Texture* texture,
                                        const Vector2f& scale, const Vector2f& offset);
    // Id, dimension and VR usage only; companions are neither touched nor created.
    void SetTextureById(int32_t name, TextureID id, int32_t dimension, int32_t vrUsage);
    // A 2D texture by id (0: none) with its size.
    void SetTextureChecked(const TexturePropertyNames& names, TextureID id, int32_t width, int32_t height,
                           float texelWidth, float texelHeight);
    void SetTextureFromBinding(const TexturePropertyNames& names, const TextureBindingInfo* binding);
    // All eight words, companion indices included.
    void SetTextureValue(int32_t name, const TexturePropertyValue& value);
    void SetTextureScaleAndOffset(const TexturePropertyNames& names, const Vector2f& scale, const Vector2f& offset);
    void SetTextureScaleOffsetComponent(const TexturePropertyNames& names, int32_t component, float value);
    // Appends a texture entry without lookup, with default companions; a shader's texture property gives
    // the expected dimension and the default texture (null name: none, dimension any). The value's byte
    // offset, -1 when the table has no room.
    int32_t AddTextureFromShaderProperty(const TexturePropertyNames& names, const char* defaultTextureName,
                                         int32_t expectedDimension);

    // SetVector of the source's name and stored value, keeping its gamma and companion flags.
    void CopyVectorFrom(const ShaderPropertyTable& source, int32_t sourceIndex);
    // Words 0-4 of the source's texture entry, with copies of the companions it has.
    void CopyTextureFrom(const ShaderPropertyTable& source, int32_t name);
    // Floats and vectors of a, each moved toward b's value of its name (0 when b has none) by t.
    void Lerp(const ShaderPropertyTable& a, const ShaderPropertyTable& b, float t);

    // --- reading ---------------------------------------------------------------------------------
    // The index of the name in the type's section, -1 when absent.
    int32_t FindProperty(int32_t name, ShaderPropertyType type) const
    {
        const int32_t* names = m_Names.data();
        for (int32_t index = m_SectionStart[type], end = m_SectionStart[type + 1]; index < end; ++index)
            if (names[index] == name)
                return index;
        return -1;
    }
    int32_t GetPropertyCount() const { return m_SectionStart[kShaderPropertyTypeCount]; }
    int32_t GetSectionBegin(ShaderPropertyType type) const { return m_SectionStart[type]; }
    int32_t GetSectionEnd(ShaderPropertyType type) const { return m_SectionStart[type + 1]; }
    int32_t GetName(int32_t index) const { return m_Names[uint32_t(index)]; }
    uint32_t GetDescriptor(int32_t index) const { return m_Descriptors[uint32_t(index)]; }
    uint32_t GetValueOffset(int32_t index) const { return m_Descriptors[uint32_t(index)] & kShaderPropertyOffsetMask; }
    int32_t GetArraySize(int32_t index) const
    {
        return int32_t((m_Descriptors[uint32_t(index)] >> kShaderPropertyArraySizeShift) &
                       kShaderPropertyArraySizeMask);
    }
    const void* GetValuePointer(int32_t index) const { return m_Values.data() + GetValueOffset(index); }
    uint32_t GetValueByteCount() const { return m_Values.size(); }
    // The stored value (linear for flagged colours in linear space).
    float GetStoredFloat(int32_t index) const
    {
        float value;
        std::memcpy(&value, GetValuePointer(index), 4);
        return value;
    }
    Vector4f GetStoredVector(int32_t index) const
    {
        Vector4f value;
        std::memcpy(&value, GetValuePointer(index), 16);
        return value;
    }
    const TexturePropertyValue& GetTextureValue(int32_t index) const
    {
        return *reinterpret_cast<const TexturePropertyValue*>(GetValuePointer(index));
    }
    // The value as it was given: flagged colours converted back to gamma space in linear colour space.
    float GetFloat(int32_t index) const;
    Vector4f GetColor(int32_t index) const;

    uint32_t GetValueHash() const { return m_ValueHash; }
    uint32_t GetLayoutHash() const { return m_LayoutHash; }

private:
    struct Companion
    {
        int32_t TexturePropertyValue::*word;
        int32_t TexturePropertyNames::*name;
        const char* suffix;
    };
    static const Companion kScaleOffset;
    static const Companion kTexelSize;
    static const Companion kHdrDecode;

    enum class TextureMode
    {
        Own,
        Bound,
    };

    // Appends a property at the end of its section; -1 when its values would end past 1 MiB.
    int32_t InsertProperty(int32_t name, ShaderPropertyType type, int32_t arraySize);
    int32_t FindOrInsertProperty(int32_t name, ShaderPropertyType type, int32_t arraySize, uint32_t flags,
                                 bool* inserted = nullptr);
    // A texture entry with default words and companions; its value's byte offset or -1.
    int32_t AddTextureProperty(const TexturePropertyNames& names);
    int32_t FindOrAddTextureProperty(const TexturePropertyNames& names);
    // Without companions.
    int32_t FindOrAddBareTextureEntry(int32_t name);
    void AssignTexture(int32_t offset, const TexturePropertyNames& names, const Texture* texture, TextureMode mode);
    // Words 0, 1 and 3 of an assigned value, reporting a dimension the property does not take.
    void AssignTextureWords(int32_t offset, int32_t name, TextureID id, int32_t dimension, int32_t vrUsage);
    void AssignNoTexture(int32_t offset, const TexturePropertyNames& names);
    int32_t GetOrCreateTextureCompanion(int32_t textureName, int32_t companionName, const char* suffix);
    void SetTextureCompanion(int32_t offset, const TexturePropertyNames& names, const Companion& companion,
                             const Vector4f& value);
    void WriteTextureScaleOffset(int32_t offset, const TexturePropertyNames& names, Vector2f scale, Vector2f shift);
    void SetTextureWithScaleOffsetInMode(const TexturePropertyNames& names, const Texture* texture,
                                         const Vector2f& scale, const Vector2f& offset, TextureMode mode);
    // Copies the source vector's stored value and flags; the index in this table or -1.
    int32_t CopyVectorValueFrom(const ShaderPropertyTable& source, int32_t sourceIndex);

    TexturePropertyValue& TextureAt(int32_t offset)
    {
        return *reinterpret_cast<TexturePropertyValue*>(m_Values.data() + offset);
    }
    uint8_t* ValueAt(int32_t index) { return m_Values.data() + GetValueOffset(index); }
    void StoreFloat(int32_t index, float value);
    void StoreVector(int32_t index, const Vector4f& value);
    void FreeArrays();

    int32_t m_SectionStart[kShaderPropertyTypeCount + 1] = {};
    dynamic_array<int32_t> m_Names;
    dynamic_array<uint32_t> m_Descriptors;
    dynamic_array<uint8_t> m_Values;
    uint32_t m_ValueHash = 0;
    uint32_t m_LayoutHash = 0;
    // A copy's one block under its arrays (see CopyFrom); null otherwise.
    void* m_CopyBlock = nullptr;
};

// Drops a reference; the last one destroys the table.
inline void ReleaseShaderPropertyTable(ShaderPropertyTable* table)
{
    if (table != nullptr)
        table->Release();
}
