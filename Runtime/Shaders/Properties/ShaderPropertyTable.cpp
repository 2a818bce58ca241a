#include "Runtime/Shaders/Properties/ShaderPropertyTable.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Graphics/Image/ColorSpaceConversion.h"
#include "Runtime/Math/Color/ColorUtility.h"
#include "Runtime/Shaders/Properties/TextureQueries.h"
#include "Runtime/Shaders/PropertyNames/FastPropertyName.h"
#include "Runtime/Shaders/ShaderDataHash.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr uint32_t kFlatHeaderBytes = 24;
constexpr uint32_t kFlatFixedBytes = 32;
constexpr float kScaleOffsetSnap = 1e-6f;

const char* const kTextureDimensionNames[] = {"NONE", "any", "2D", "3D", "cubemap", "texarray", "cubearray"};

const char* TextureDimensionName(int32_t dimension)
{
    return uint32_t(dimension) < 7u ? kTextureDimensionNames[dimension] : "unknown";
}

const char* PropertyNameText(int32_t name)
{
    FastPropertyName property;
    property.index = name;
    return property.GetName();
}

void LogError(const EngineString& message)
{
    LogMessage(message.c_str(), 0, "", 0, kLogModeError);
}

void LogWarning(const EngineString& message)
{
    LogMessage(message.c_str(), 0, "", 0, kLogModeWarning);
}

bool IsLinearColorSpace()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

// The getters' curve back to gamma space; its exponent is this table's own spelling of 1 / 2.4.
float LinearToGammaForProperty(float value)
{
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return value * 12.92f;
    if (value < 1.0f)
        return 1.055f * std::pow(value, 0.4166667f) - 0.055f;
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 0.45454547f);
}

Vector4f GammaToLinearColor(const Vector4f& value)
{
    return {GammaToLinearSpace(value.x), GammaToLinearSpace(value.y), GammaToLinearSpace(value.z), value.w};
}

Vector4f LinearToGammaColor(const Vector4f& value)
{
    return {LinearToGammaForProperty(value.x), LinearToGammaForProperty(value.y), LinearToGammaForProperty(value.z),
            value.w};
}

Vector4f DefaultHdrDecode()
{
    return GetTextureDecodeValues(0, false);
}

// Grows like the arrays of the table do: to the larger of twice the capacity and one more element.
template <typename T>
bool InsertElement(dynamic_array<T>& array, uint32_t index, T value)
{
    uint32_t size = array.size();
    if (size >= array.capacity() || !array.owns_data())
    {
        uint32_t want = std::max(array.capacity() * 2, size + 1);
        if (!array.reserve(want))
            return false;
    }
    array.resize_uninitialized(size + 1);
    std::memmove(array.data() + index + 1, array.data() + index, (size - index) * sizeof(T));
    array[index] = value;
    return true;
}
} // namespace

const ShaderPropertyTable::Companion ShaderPropertyTable::kScaleOffset{&TexturePropertyValue::scaleOffsetIndex,
                                                                       &TexturePropertyNames::scaleOffsetName, "_ST"};
const ShaderPropertyTable::Companion ShaderPropertyTable::kTexelSize{
    &TexturePropertyValue::texelSizeIndex, &TexturePropertyNames::texelSizeName, "_TexelSize"};
const ShaderPropertyTable::Companion ShaderPropertyTable::kHdrDecode{&TexturePropertyValue::hdrDecodeIndex,
                                                                     &TexturePropertyNames::hdrDecodeName, "_HDR"};

ShaderPropertyTable::ShaderPropertyTable(MemoryLabel label)
    : AtomicRefCounted(label), m_Names(label), m_Descriptors(label), m_Values(label)
{
}

ShaderPropertyTable::ShaderPropertyTable(MemoryLabel label, const ShaderPropertyTable& source)
    : ShaderPropertyTable(label)
{
    CopyFrom(source);
}

ShaderPropertyTable::~ShaderPropertyTable()
{
    // The arrays free what they own; a view into the block frees nothing.
    if (m_CopyBlock != nullptr)
        FreeWithLabel(m_CopyBlock, m_Names.GetLabel());
}

ShaderPropertyTable* ShaderPropertyTable::Create(MemoryLabel label)
{
    return VELTO_NEW(ShaderPropertyTable, label)(label);
}

ShaderPropertyTable* ShaderPropertyTable::CreateCopy(MemoryLabel label, const ShaderPropertyTable& source)
{
    return VELTO_NEW(ShaderPropertyTable, label)(label, source);
}

void ShaderPropertyTable::CopyFrom(const ShaderPropertyTable& source)
{
    if (&source == this)
        return;
    if (m_CopyBlock != nullptr || m_Names.data() != nullptr || m_Descriptors.data() != nullptr ||
        m_Values.data() != nullptr)
        FreeArrays();
    std::memcpy(m_SectionStart, source.m_SectionStart, sizeof(m_SectionStart));
    m_ValueHash = source.m_ValueHash;
    m_LayoutHash = source.m_LayoutHash;
    uint32_t count = uint32_t(source.GetPropertyCount());
    uint32_t valueBytes = source.m_Values.size();
    if (count == 0 && valueBytes == 0)
        return;
    // Copies are made per draw and per material: one block holds all three arrays. The arrays run over it
    // as over borrowed memory, so the first insertion moves an array into memory of its own; the block
    // goes with the table's arrays.
    m_CopyBlock = MallocWithLabel(8u * count + valueBytes, 16, m_Names.GetLabel());
    if (m_CopyBlock == nullptr)
    {
        std::memset(m_SectionStart, 0, sizeof(m_SectionStart));
        m_ValueHash = 0;
        m_LayoutHash = 0;
        return;
    }
    auto* block = static_cast<uint8_t*>(m_CopyBlock);
    if (count != 0)
    {
        std::memcpy(block, source.m_Names.data(), 4u * count);
        std::memcpy(block + 4u * count, source.m_Descriptors.data(), 4u * count);
    }
    if (valueBytes != 0)
        std::memcpy(block + 8u * count, source.m_Values.data(), valueBytes);
    m_Names.assign_external(reinterpret_cast<int32_t*>(block), count);
    m_Descriptors.assign_external(reinterpret_cast<uint32_t*>(block + 4u * count), count);
    m_Values.assign_external(block + 8u * count, valueBytes);
}

void ShaderPropertyTable::FreeArrays()
{
    m_Names.clear();
    m_Descriptors.clear();
    m_Values.clear();
    if (m_CopyBlock != nullptr)
    {
        FreeWithLabel(m_CopyBlock, m_Names.GetLabel());
        m_CopyBlock = nullptr;
    }
}

void ShaderPropertyTable::Clear(bool keepMemory)
{
    std::memset(m_SectionStart, 0, sizeof(m_SectionStart));
    m_ValueHash = 0;
    m_LayoutHash = 0;
    if (keepMemory && m_Names.owns_data() && m_Descriptors.owns_data() && m_Values.owns_data())
    {
        m_Names.resize_uninitialized(0);
        m_Descriptors.resize_uninitialized(0);
        m_Values.resize_uninitialized(0);
        return;
    }
    FreeArrays();
}

void ShaderPropertyTable::ReserveProperties(uint32_t count)
{
    m_Names.reserve(count);
    m_Descriptors.reserve(count);
}

void ShaderPropertyTable::ReserveValueBytes(uint32_t bytes)
{
    m_Values.reserve(bytes);
}

void ShaderPropertyTable::ComputeHashes()
{
    uint32_t count = uint32_t(GetPropertyCount());
    if (count == 0)
    {
        m_ValueHash = 0;
        m_LayoutHash = 0;
        return;
    }
    uint32_t namesHash = ShaderDataHash(m_Names.data(), count * 4u);
    m_LayoutHash = ShaderDataHash(m_Descriptors.data(), count * 4u, namesHash);
    m_ValueHash = ShaderDataHash(m_Values.data(), m_Values.size(), m_LayoutHash);
}

bool ShaderPropertyTable::HasProperty(int32_t name) const
{
    for (int32_t stored : m_Names)
        if (stored == name)
            return true;
    return false;
}

uint32_t ShaderPropertyTable::GetFlatSize() const
{
    return kFlatFixedBytes + 8u * uint32_t(GetPropertyCount()) + m_Values.size();
}

void ShaderPropertyTable::WriteFlat(void* destination) const
{
    auto* out = static_cast<uint8_t*>(destination);
    uint32_t count = uint32_t(GetPropertyCount());
    std::memcpy(out, m_SectionStart, kFlatHeaderBytes);
    out += kFlatHeaderBytes;
    if (count != 0)
    {
        std::memcpy(out, m_Names.data(), 4u * count);
        std::memcpy(out + 4u * count, m_Descriptors.data(), 4u * count);
    }
    out += 8u * count;
    if (!m_Values.empty())
        std::memcpy(out, m_Values.data(), m_Values.size());
    out += m_Values.size();
    std::memcpy(out, &m_ValueHash, 4);
    std::memcpy(out + 4, &m_LayoutHash, 4);
}

bool ShaderPropertyTable::AttachFlat(const void* bytes, uint32_t size)
{
    FreeArrays();
    std::memset(m_SectionStart, 0, sizeof(m_SectionStart));
    m_ValueHash = 0;
    m_LayoutHash = 0;

    // The arrays run over the bytes without owning them; nothing writes through a view.
    auto* in = static_cast<uint8_t*>(const_cast<void*>(bytes));
    int32_t sections[kShaderPropertyTypeCount + 1];
    bool valid = in != nullptr && (reinterpret_cast<uintptr_t>(in) & 3u) == 0 && size >= kFlatFixedBytes;
    if (valid)
    {
        std::memcpy(sections, in, sizeof(sections));
        valid = sections[0] == 0;
        for (int32_t s = 0; valid && s < kShaderPropertyTypeCount; ++s)
            valid = sections[s + 1] >= sections[s];
        valid =
            valid && uint64_t(kFlatFixedBytes) + 8u * uint64_t(uint32_t(sections[kShaderPropertyTypeCount])) <= size;
    }
    uint32_t count = valid ? uint32_t(sections[kShaderPropertyTypeCount]) : 0;
    uint32_t valueBytes = valid ? size - kFlatFixedBytes - 8u * count : 0;
    // Every property's elements must lie inside the values, or a lookup would read past them.
    const uint8_t* descriptors = in + kFlatHeaderBytes + 4u * count;
    for (uint32_t i = 0; valid && i < count; ++i)
    {
        uint32_t descriptor;
        std::memcpy(&descriptor, descriptors + 4u * i, 4);
        int32_t type = 0;
        while (int32_t(i) >= sections[type + 1])
            ++type;
        uint64_t end = uint64_t(descriptor & kShaderPropertyOffsetMask) +
                       uint64_t((descriptor >> kShaderPropertyArraySizeShift) & kShaderPropertyArraySizeMask) *
                           kShaderPropertyElementSize[type];
        valid = end <= valueBytes;
    }
    if (!valid)
    {
        LogMessage("Shader property table: the flat bytes given are not a property table; nothing attached", 0, "", 0,
                   kLogModeError);
        return false;
    }

    std::memcpy(m_SectionStart, sections, sizeof(sections));
    m_Names.assign_external(reinterpret_cast<int32_t*>(in + kFlatHeaderBytes), count);
    m_Descriptors.assign_external(reinterpret_cast<uint32_t*>(in + kFlatHeaderBytes + 4u * count), count);
    m_Values.assign_external(in + kFlatHeaderBytes + 8u * count, valueBytes);
    std::memcpy(&m_ValueHash, in + kFlatHeaderBytes + 8u * count + valueBytes, 4);
    std::memcpy(&m_LayoutHash, in + kFlatHeaderBytes + 8u * count + valueBytes + 4, 4);
    return true;
}

// ---- insertion -----------------------------------------------------------------------------------

int32_t ShaderPropertyTable::InsertProperty(int32_t name, ShaderPropertyType type, int32_t arraySize)
{
    uint32_t offset = m_Values.size();
    uint32_t bytes = kShaderPropertyElementSize[type] * uint32_t(arraySize);
    // The descriptor's 20-bit offset cannot address values past 1 MiB: such a property would alias others.
    if (uint64_t(offset) + bytes > kShaderPropertyMaxValueBytes)
    {
        LogError(FormatString("Property (%s) does not fit in its shader property table: the values of one table end "
                              "below %u bytes",
                              PropertyNameText(name), kShaderPropertyMaxValueBytes));
        return -1;
    }
    if (offset + bytes > m_Values.capacity() || !m_Values.owns_data())
    {
        // Exactly the new size: callers adding many properties reserve first.
        if (!m_Values.reserve(offset + bytes))
            return -1;
    }
    int32_t index = m_SectionStart[type + 1];
    uint32_t descriptor = offset | (uint32_t(arraySize) << kShaderPropertyArraySizeShift);
    if (!InsertElement(m_Names, uint32_t(index), name))
        return -1;
    if (!InsertElement(m_Descriptors, uint32_t(index), descriptor))
    {
        std::memmove(m_Names.data() + index, m_Names.data() + index + 1, (m_Names.size() - index - 1) * 4u);
        m_Names.pop_back();
        return -1;
    }
    for (int32_t s = type + 1; s <= kShaderPropertyTypeCount; ++s)
        ++m_SectionStart[s];
    m_Values.resize_uninitialized(offset + bytes);
    return index;
}

int32_t ShaderPropertyTable::FindOrInsertProperty(int32_t name, ShaderPropertyType type, int32_t arraySize,
                                                  uint32_t flags, bool* inserted)
{
    int32_t index = (flags & kShaderPropertyFlagAppend) != 0 ? -1 : FindProperty(name, type);
    bool isNew = index < 0;
    if (isNew)
        index = InsertProperty(name, type, arraySize);
    if (inserted != nullptr)
        *inserted = isNew;
    return index;
}

// ---- values ----------------------------------------------------------------------------------------

void ShaderPropertyTable::StoreFloat(int32_t index, float value)
{
    std::memcpy(ValueAt(index), &value, 4);
}

void ShaderPropertyTable::StoreVector(int32_t index, const Vector4f& value)
{
    std::memcpy(ValueAt(index), &value, 16);
}

float ShaderPropertyTable::GetFloat(int32_t index) const
{
    float value = GetStoredFloat(index);
    if ((GetDescriptor(index) & kShaderPropertyGammaBit) != 0 && IsLinearColorSpace())
        value = LinearToGammaForProperty(value);
    return value;
}

Vector4f ShaderPropertyTable::GetColor(int32_t index) const
{
    Vector4f value = GetStoredVector(index);
    if ((GetDescriptor(index) & kShaderPropertyGammaBit) != 0 && IsLinearColorSpace())
        value = LinearToGammaColor(value);
    return value;
}

void ShaderPropertyTable::SetFloat(int32_t name, float value, uint32_t flags)
{
    int32_t index = FindOrInsertProperty(name, kShaderPropertyFloat, 1, flags);
    if (index < 0)
        return;
    if ((flags & kShaderPropertyFlagGamma) != 0)
        m_Descriptors[uint32_t(index)] |= kShaderPropertyGammaBit;
    if ((GetDescriptor(index) & kShaderPropertyGammaBit) != 0 && IsLinearColorSpace())
        value = GammaToLinearSpace(value);
    StoreFloat(index, value);
}

void ShaderPropertyTable::SetVector(int32_t name, const Vector4f& value, uint32_t flags)
{
    int32_t index = FindOrInsertProperty(name, kShaderPropertyVector, 1, flags);
    if (index < 0)
        return;
    if ((flags & kShaderPropertyFlagGamma) != 0)
        m_Descriptors[uint32_t(index)] |= kShaderPropertyGammaBit;
    bool convert = (GetDescriptor(index) & kShaderPropertyGammaBit) != 0 && IsLinearColorSpace();
    StoreVector(index, convert ? GammaToLinearColor(value) : value);
}

void ShaderPropertyTable::SetVectorComponent(int32_t name, int32_t component, float value, const Vector4f& defaultValue,
                                             uint32_t flags)
{
    if (uint32_t(component) > 3u)
        return;
    bool inserted = false;
    int32_t index = FindOrInsertProperty(name, kShaderPropertyVector, 1, flags, &inserted);
    if (index < 0)
        return;
    bool linear = IsLinearColorSpace();
    if ((flags & kShaderPropertyFlagGamma) != 0)
        m_Descriptors[uint32_t(index)] |= kShaderPropertyGammaBit;
    Vector4f vector = GetStoredVector(index);
    if (inserted)
        vector = (flags & kShaderPropertyFlagGamma) != 0 && linear ? GammaToLinearColor(defaultValue) : defaultValue;
    // Alpha is never converted, as SetVector keeps w.
    if ((GetDescriptor(index) & kShaderPropertyGammaBit) != 0 && linear && component < 3)
        value = GammaToLinearSpace(value);
    vector[component] = value;
    StoreVector(index, vector);
}

Matrix4x4f* ShaderPropertyTable::SetMatrix(int32_t name, const Matrix4x4f& value, uint32_t flags)
{
    int32_t index = FindOrInsertProperty(name, kShaderPropertyMatrix, 1, flags & kShaderPropertyFlagAppend);
    if (index < 0)
        return nullptr;
    std::memcpy(ValueAt(index), &value, sizeof(Matrix4x4f));
    return reinterpret_cast<Matrix4x4f*>(ValueAt(index));
}

uint32_t* ShaderPropertyTable::SetBuffer(int32_t name, uint32_t bufferHandle, uint32_t flags)
{
    int32_t index = FindOrInsertProperty(name, kShaderPropertyBuffer, 1, flags & kShaderPropertyFlagAppend);
    if (index < 0)
        return nullptr;
    std::memcpy(ValueAt(index), &bufferHandle, 4);
    return reinterpret_cast<uint32_t*>(ValueAt(index));
}

int32_t ShaderPropertyTable::SetArrayProperty(int32_t name, ShaderPropertyType type, const void* data, int32_t count)
{
    // Script array setters pass their count on unchecked: a negative one sets nothing, as 0 does.
    if (count < 1 || uint32_t(type) >= uint32_t(kShaderPropertyTypeCount))
        return -1;
    if (count > kShaderPropertyMaxArraySize)
    {
        LogWarning(FormatString("Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).",
                                PropertyNameText(name), count, kShaderPropertyMaxArraySize));
        count = kShaderPropertyMaxArraySize;
    }
    int32_t index = FindProperty(name, type);
    if (index < 0)
    {
        index = InsertProperty(name, type, count);
        if (index < 0)
            return -1;
    }
    else if (GetArraySize(index) < count)
    {
        LogWarning(FormatString("Property (%s) exceeds previous array size (%d vs %d). Cap to previous size.",
                                PropertyNameText(name), count, GetArraySize(index)));
        count = GetArraySize(index);
    }
    uint32_t bytes = uint32_t(count) * kShaderPropertyElementSize[type];
    if (data != nullptr)
        std::memcpy(ValueAt(index), data, bytes);
    else
        std::memset(ValueAt(index), 0, bytes);
    return index;
}

int32_t ShaderPropertyTable::EnsureArrayProperty(int32_t name, ShaderPropertyType type, int32_t count)
{
    if (count < 1 || uint32_t(type) >= uint32_t(kShaderPropertyTypeCount))
        return -1;
    int32_t index = FindProperty(name, type);
    if (index >= 0)
        return index;
    if (count > kShaderPropertyMaxArraySize)
    {
        LogWarning(FormatString("Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).",
                                PropertyNameText(name), count, kShaderPropertyMaxArraySize));
        count = kShaderPropertyMaxArraySize;
    }
    return InsertProperty(name, type, count);
}

// ---- textures --------------------------------------------------------------------------------------

int32_t ShaderPropertyTable::GetOrCreateTextureCompanion(int32_t textureName, int32_t companionName, const char* suffix)
{
    if (companionName == -1)
    {
        EngineString text(PropertyNameText(textureName));
        text += suffix;
        companionName = FastPropertyName::IdFromName(text.c_str());
    }
    int32_t index = FindProperty(companionName, kShaderPropertyVector);
    if (index < 0)
    {
        index = InsertProperty(companionName, kShaderPropertyVector, 1);
        if (index < 0)
            return -1;
    }
    m_Descriptors[uint32_t(index)] |= kShaderPropertyCompanionBit;
    return index - m_SectionStart[kShaderPropertyVector];
}

void ShaderPropertyTable::SetTextureCompanion(int32_t offset, const TexturePropertyNames& names,
                                              const Companion& companion, const Vector4f& value)
{
    int32_t word = TextureAt(offset).*companion.word;
    int32_t vectorCount = m_SectionStart[kShaderPropertyVector + 1] - m_SectionStart[kShaderPropertyVector];
    // A word no companion answers to (never made, or a value copied in from elsewhere) makes one.
    if (word < 0 || word >= vectorCount)
    {
        word = GetOrCreateTextureCompanion(names.name, names.*companion.name, companion.suffix);
        if (word < 0)
            return;
        // The insertion may have moved the values: the texture value is found again by its offset.
        TextureAt(offset).*companion.word = word;
    }
    StoreVector(m_SectionStart[kShaderPropertyVector] + word, value);
}

int32_t ShaderPropertyTable::AddTextureProperty(const TexturePropertyNames& names)
{
    int32_t index = InsertProperty(names.name, kShaderPropertyTexture, 1);
    if (index < 0)
        return -1;
    int32_t offset = int32_t(GetValueOffset(index));
    TextureAt(offset) = TexturePropertyValue{0, kTexDimNone, kTexDimAny, 0, -1, -1, -1, -1};
    SetTextureCompanion(offset, names, kScaleOffset, Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
    SetTextureCompanion(offset, names, kTexelSize, Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    SetTextureCompanion(offset, names, kHdrDecode, DefaultHdrDecode());
    return offset;
}

int32_t ShaderPropertyTable::FindOrAddTextureProperty(const TexturePropertyNames& names)
{
    int32_t index = FindProperty(names.name, kShaderPropertyTexture);
    return index >= 0 ? int32_t(GetValueOffset(index)) : AddTextureProperty(names);
}

int32_t ShaderPropertyTable::FindOrAddBareTextureEntry(int32_t name)
{
    int32_t index = FindProperty(name, kShaderPropertyTexture);
    if (index >= 0)
        return int32_t(GetValueOffset(index));
    index = InsertProperty(name, kShaderPropertyTexture, 1);
    if (index < 0)
        return -1;
    int32_t offset = int32_t(GetValueOffset(index));
    TextureAt(offset) = TexturePropertyValue{0, kTexDimNone, kTexDimAny, 0, -1, -1, -1, -1};
    return offset;
}

void ShaderPropertyTable::AssignTextureWords(int32_t offset, int32_t name, TextureID id, int32_t dimension,
                                             int32_t vrUsage)
{
    TexturePropertyValue& value = TextureAt(offset);
    value.textureID = id;
    value.dimension = dimension;
    value.vrUsage = vrUsage;
    if ((id != 0 || dimension != 0) && value.expectedDimension != kTexDimAny && value.expectedDimension != dimension)
    {
        // Still assigned: the device falls back to the default texture when it binds.
        LogError(FormatString("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                              TextureDimensionName(dimension), TextureDimensionName(value.expectedDimension),
                              PropertyNameText(name)));
    }
}

void ShaderPropertyTable::AssignNoTexture(int32_t offset, const TexturePropertyNames& names)
{
    TexturePropertyValue& value = TextureAt(offset);
    value.textureID = 0;
    value.dimension = kTexDimNone;
    value.vrUsage = 0;
    SetTextureCompanion(offset, names, kTexelSize, Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    SetTextureCompanion(offset, names, kHdrDecode, DefaultHdrDecode());
}

void ShaderPropertyTable::AssignTexture(int32_t offset, const TexturePropertyNames& names, const Texture* texture,
                                        TextureMode mode)
{
    const ITextureQueries* queries = InterfaceSlot<ITextureQueries>::Get();
    if (texture == nullptr || queries == nullptr)
    {
        AssignNoTexture(offset, names);
        return;
    }
    bool own = mode == TextureMode::Own;
    TextureID id = own ? queries->GetTextureID(*texture) : queries->GetBindingTextureID(*texture);
    AssignTextureWords(offset, names.name, id, queries->GetDimension(*texture), queries->GetVRUsage(*texture));
    float width = float(own ? queries->GetGLWidth(*texture) : queries->GetDataWidth(*texture));
    float height = float(own ? queries->GetGLHeight(*texture) : queries->GetDataHeight(*texture));
    SetTextureCompanion(offset, names, kTexelSize,
                        Vector4f(queries->GetTexelSizeX(*texture), queries->GetTexelSizeY(*texture), width, height));
    bool linear = IsLinearColorSpace() && queries->GetColorSpace(*texture) != 0;
    SetTextureCompanion(offset, names, kHdrDecode, GetTextureDecodeValues(queries->GetUsageMode(*texture), linear));
}

void ShaderPropertyTable::WriteTextureScaleOffset(int32_t offset, const TexturePropertyNames& names, Vector2f scale,
                                                  Vector2f shift)
{
    // Values a float step away from the identity come from arithmetic on it; they snap back so that
    // equal materials hash equal.
    if (std::fabs(scale.x - 1.0f) <= kScaleOffsetSnap && std::fabs(scale.y - 1.0f) <= kScaleOffsetSnap)
        scale = Vector2f(1.0f, 1.0f);
    if (std::fabs(shift.x) <= kScaleOffsetSnap && std::fabs(shift.y) <= kScaleOffsetSnap)
        shift = Vector2f(0.0f, 0.0f);
    SetTextureCompanion(offset, names, kScaleOffset, Vector4f(scale.x, scale.y, shift.x, shift.y));
}

void ShaderPropertyTable::SetTextureWithScaleOffsetInMode(const TexturePropertyNames& names, const Texture* texture,
                                                          const Vector2f& scale, const Vector2f& offset,
                                                          TextureMode mode)
{
    const ITextureQueries* queries = InterfaceSlot<ITextureQueries>::Get();
    if (texture != nullptr && queries != nullptr && queries->IsColorMemoryless(*texture))
        texture = nullptr;
    int32_t valueOffset = FindOrAddTextureProperty(names);
    if (valueOffset < 0)
        return;
    AssignTexture(valueOffset, names, texture, mode);
    WriteTextureScaleOffset(valueOffset, names, scale, offset);
}

void ShaderPropertyTable::SetTexture(const TexturePropertyNames& names, const Texture* texture)
{
    const ITextureQueries* queries = InterfaceSlot<ITextureQueries>::Get();
    if (texture != nullptr && queries != nullptr && queries->IsColorMemoryless(*texture))
        texture = nullptr;
    int32_t offset = FindOrAddTextureProperty(names);
    if (offset >= 0)
        AssignTexture(offset, names, texture, TextureMode::Own);
}

void ShaderPropertyTable::SetTextureByName(int32_t name, const Texture* texture)
{
    int32_t offset = FindOrAddBareTextureEntry(name);
    if (offset >= 0)
        AssignTexture(offset, TexturePropertyNames(name), texture, TextureMode::Own);
}

void ShaderPropertyTable::SetTextureWithScaleOffset(const TexturePropertyNames& names, const Texture* texture,
                                                    const Vector2f& scale, const Vector2f& offset)
{
    SetTextureWithScaleOffsetInMode(names, texture, scale, offset, TextureMode::Own);
}

void ShaderPropertyTable::SetTextureBoundWithScaleOffset(const TexturePropertyNames& names, const Texture* texture,
                                                         const Vector2f& scale, const Vector2f& offset)
{
    SetTextureWithScaleOffsetInMode(names, texture, scale, offset, TextureMode::Bound);
}

void ShaderPropertyTable::SetTextureById(int32_t name, TextureID id, int32_t dimension, int32_t vrUsage)
{
    int32_t offset = FindOrAddBareTextureEntry(name);
    if (offset >= 0)
        AssignTextureWords(offset, name, id, dimension, vrUsage);
}

void ShaderPropertyTable::SetTextureChecked(const TexturePropertyNames& names, TextureID id, int32_t width,
                                            int32_t height, float texelWidth, float texelHeight)
{
    int32_t offset = FindOrAddTextureProperty(names);
    if (offset < 0)
        return;
    if (id == 0)
    {
        AssignNoTexture(offset, names);
        return;
    }
    AssignTextureWords(offset, names.name, id, kTexDim2D, 0);
    SetTextureCompanion(offset, names, kTexelSize, Vector4f(texelWidth, texelHeight, float(width), float(height)));
    SetTextureCompanion(offset, names, kHdrDecode, DefaultHdrDecode());
}

void ShaderPropertyTable::SetTextureFromBinding(const TexturePropertyNames& names, const TextureBindingInfo* binding)
{
    int32_t offset = FindOrAddTextureProperty(names);
    if (offset < 0)
        return;
    if (binding == nullptr || binding->textureID == 0)
    {
        AssignNoTexture(offset, names);
        return;
    }
    AssignTextureWords(offset, names.name, binding->textureID, binding->dimension, binding->vrUsage);
    SetTextureCompanion(
        offset, names, kTexelSize,
        Vector4f(binding->texelSize[0], binding->texelSize[1], binding->texelSize[2], binding->texelSize[3]));
    SetTextureCompanion(
        offset, names, kHdrDecode,
        Vector4f(binding->hdrDecode[0], binding->hdrDecode[1], binding->hdrDecode[2], binding->hdrDecode[3]));
}

void ShaderPropertyTable::SetTextureValue(int32_t name, const TexturePropertyValue& value)
{
    int32_t index = FindProperty(name, kShaderPropertyTexture);
    if (index < 0)
        index = InsertProperty(name, kShaderPropertyTexture, 1);
    if (index >= 0)
        TextureAt(int32_t(GetValueOffset(index))) = value;
}

void ShaderPropertyTable::SetTextureScaleAndOffset(const TexturePropertyNames& names, const Vector2f& scale,
                                                   const Vector2f& offset)
{
    int32_t valueOffset = FindOrAddTextureProperty(names);
    if (valueOffset >= 0)
        WriteTextureScaleOffset(valueOffset, names, scale, offset);
}

void ShaderPropertyTable::SetTextureScaleOffsetComponent(const TexturePropertyNames& names, int32_t component,
                                                         float value)
{
    if (uint32_t(component) > 3u)
        return;
    int32_t offset = FindOrAddTextureProperty(names);
    if (offset < 0)
        return;
    Vector4f current(1.0f, 1.0f, 0.0f, 0.0f);
    int32_t word = TextureAt(offset).scaleOffsetIndex;
    int32_t vectorCount = m_SectionStart[kShaderPropertyVector + 1] - m_SectionStart[kShaderPropertyVector];
    if (word >= 0 && word < vectorCount)
        current = GetStoredVector(m_SectionStart[kShaderPropertyVector] + word);
    current[component] = value;
    WriteTextureScaleOffset(offset, names, Vector2f(current.x, current.y), Vector2f(current.z, current.w));
}

int32_t ShaderPropertyTable::AddTextureFromShaderProperty(const TexturePropertyNames& names,
                                                          const char* defaultTextureName, int32_t expectedDimension)
{
    int32_t offset = AddTextureProperty(names);
    if (offset < 0 || defaultTextureName == nullptr)
        return offset;
    TexturePropertyValue& value = TextureAt(offset);
    value.expectedDimension = expectedDimension;
    value.defaultTextureName = FastPropertyName::IdFromName(defaultTextureName);
    return offset;
}

// ---- copies and interpolation -------------------------------------------------------------------------

int32_t ShaderPropertyTable::CopyVectorValueFrom(const ShaderPropertyTable& source, int32_t sourceIndex)
{
    if (sourceIndex < source.m_SectionStart[kShaderPropertyVector] ||
        sourceIndex >= source.m_SectionStart[kShaderPropertyVector + 1])
        return -1;
    // The stored value is copied as it is: it is linear already when flagged, and must not be converted
    // a second time by a flag this table may hold for the name.
    Vector4f value = source.GetStoredVector(sourceIndex);
    uint32_t flags = source.GetDescriptor(sourceIndex) & (kShaderPropertyGammaBit | kShaderPropertyCompanionBit);
    int32_t index = FindOrInsertProperty(source.GetName(sourceIndex), kShaderPropertyVector, 1, 0);
    if (index < 0)
        return -1;
    StoreVector(index, value);
    m_Descriptors[uint32_t(index)] |= flags;
    return index;
}

void ShaderPropertyTable::CopyVectorFrom(const ShaderPropertyTable& source, int32_t sourceIndex)
{
    CopyVectorValueFrom(source, sourceIndex);
}

void ShaderPropertyTable::CopyTextureFrom(const ShaderPropertyTable& source, int32_t name)
{
    int32_t sourceIndex = source.FindProperty(name, kShaderPropertyTexture);
    if (sourceIndex < 0)
        return;
    TexturePropertyValue from = source.GetTextureValue(sourceIndex);
    int32_t offset = FindOrAddBareTextureEntry(name);
    if (offset < 0)
        return;
    TexturePropertyValue& value = TextureAt(offset);
    value.textureID = from.textureID;
    value.dimension = from.dimension;
    value.expectedDimension = from.expectedDimension;
    value.vrUsage = from.vrUsage;
    value.defaultTextureName = from.defaultTextureName;
    value.scaleOffsetIndex = -1;
    value.texelSizeIndex = -1;
    value.hdrDecodeIndex = -1;
    int32_t sourceVectors = source.m_SectionStart[kShaderPropertyVector];
    for (const Companion* companion : {&kScaleOffset, &kTexelSize, &kHdrDecode})
    {
        int32_t word = from.*companion->word;
        if (word < 0)
            continue;
        int32_t copied = CopyVectorValueFrom(source, sourceVectors + word);
        if (copied >= 0)
            TextureAt(offset).*companion->word = copied - m_SectionStart[kShaderPropertyVector];
    }
}

void ShaderPropertyTable::Lerp(const ShaderPropertyTable& a, const ShaderPropertyTable& b, float t)
{
    // Flagged values are stored linear; the result goes back through SetFloat / SetVector with the flag,
    // so it is handed over as the getters would give it (converted only in linear colour space).
    bool linear = IsLinearColorSpace();
    for (int32_t i = a.m_SectionStart[kShaderPropertyFloat]; i < a.m_SectionStart[kShaderPropertyFloat + 1]; ++i)
    {
        int32_t name = a.GetName(i);
        int32_t other = b.FindProperty(name, kShaderPropertyFloat);
        float to = other >= 0 ? b.GetStoredFloat(other) : 0.0f;
        float result = to * t + a.GetStoredFloat(i) * (1.0f - t);
        if ((a.GetDescriptor(i) & kShaderPropertyGammaBit) != 0)
            SetFloat(name, linear ? LinearToGammaForProperty(result) : result, kShaderPropertyFlagGamma);
        else
            SetFloat(name, result, 0);
    }
    for (int32_t i = a.m_SectionStart[kShaderPropertyVector]; i < a.m_SectionStart[kShaderPropertyVector + 1]; ++i)
    {
        int32_t name = a.GetName(i);
        int32_t other = b.FindProperty(name, kShaderPropertyVector);
        Vector4f to = other >= 0 ? b.GetStoredVector(other) : Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        Vector4f from = a.GetStoredVector(i);
        Vector4f result;
        for (int c = 0; c < 4; ++c)
            result[c] = to[c] * t + from[c] * (1.0f - t);
        if ((a.GetDescriptor(i) & kShaderPropertyGammaBit) != 0)
            SetVector(name, linear ? LinearToGammaColor(result) : result, kShaderPropertyFlagGamma);
        else
            SetVector(name, result, 0);
    }
}
