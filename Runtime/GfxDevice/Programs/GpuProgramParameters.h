#pragma once

// The parameter layout of one compiled program variant of one stage: the named values (floats, vectors,
// matrices, possibly arrays), textures, buffers, random-write targets and samplers it reads, the constant
// buffers grouping them, and where the six built-in per-object matrices go. Built once from serialized
// lists or by a reflecting back end, made ready (sorted, counted, bounded) and read only from then on.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Threads/ReadWriteSpinLock.h"

#include <cstdint>
#include <vector>

struct GpuProgramCreateInfo;
class ShaderPropertyTable;
struct ParameterPatchList;

struct ValueParameter
{
    int32_t name;
    int32_t index;
    int32_t arraySize; // 0 = not an array
    int32_t type;
    uint8_t rows;
    uint8_t columns;
    uint8_t flags; // bit 0: matrix
};

enum : uint8_t
{
    kValueParamMatrix = 1,
};

struct TextureParameter
{
    int32_t name;
    int32_t index;
    int32_t samplerIndex;
    int32_t dimension;
};
static_assert(sizeof(TextureParameter) == 16);

struct UAVParameter
{
    int32_t name;
    int32_t index;
    int32_t originalIndex;
};

struct BufferBinding
{
    int32_t name;
    int32_t index;
    int32_t word1;
    int32_t word2;
};

struct SamplerEntry
{
    int32_t bindPoint;
    int32_t sampler;
};
static_assert(sizeof(SamplerEntry) == 8);

enum ConstantBufferKind : int32_t
{
    kConstantBufferOrdinary = 0,
    kConstantBufferPerInstance = 1,
    kConstantBufferNoValues = 2,
};

struct ConstantBufferRecord
{
    int32_t name = -1;
    dynamic_array<ValueParameter> values;
    int32_t size = 0; // bytes, a multiple of 16
    int32_t bindIndex = -1;
    int32_t kind = kConstantBufferOrdinary;
    int32_t floatCount = 0;
    int32_t vectorCount = 0;
    int32_t matrixCount = 0;
};

// The buffer's size in the high 16 bits, its name id in the low 16.
inline int32_t ConstantBufferKey(int32_t size, int32_t name)
{
    return int32_t((uint32_t(size) << 16) | (uint32_t(name) & 0xFFFFu));
}

struct BuiltinMatrixSlot
{
    int32_t index = -1;
    int16_t rows = 0;
    int16_t columns = 0;
    int32_t key = 0;
    uint8_t flag = 0;
};

struct BuiltinMatrixOverflow
{
    int32_t index = -1;
    int32_t key = 0;
};

constexpr int32_t kBuiltinMatrixSlotCount = 6;
constexpr int32_t kBuiltinMatrixOverflowCount = 4;
// Bounds that keep every stream header (16-bit index and count) and the 32-bit size bound exact.
constexpr int32_t kMaxParameterArraySize = 1023;
constexpr uint32_t kMaxParametersPerList = 65535;

// The slot of one of the six built-in per-object matrices ("velto_ObjectToWorld" = 0 ...
// "velto_MatrixVP" = 5, aliases included), or -1; -1 before the built-in name tables exist.
int32_t FindBuiltinMatrixName(const char* name);

// The shader's sorted set of used property names, shared by all its programs and added to from any thread.
struct PropertyNameSet
{
    ReadWriteSpinLock lock;
    std::vector<int32_t> names;

    void Insert(int32_t id);
    bool Contains(int32_t id) const;
};

class GpuProgramParameters
{
public:
    GpuProgramParameters();

    // Each add names its parameter with the text's property id; cb is a constant buffer position or -1.
    // Arrays above kMaxParameterArraySize (or negative) are refused with an error and answer false.
    bool AddVectorParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t dimension, int32_t cb,
                        PropertyNameSet* nameSet);
    bool AddMatrixParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t rows, int32_t columns,
                        int32_t cb, PropertyNameSet* nameSet);
    bool AddValueParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t rows, int32_t columns,
                       int32_t cb, uint8_t flags, PropertyNameSet* nameSet);
    void AddTextureParam(const char* name, int32_t index, int32_t samplerIndex, int32_t dimension,
                         PropertyNameSet* nameSet);
    void AddBufferParam(const char* name, int32_t index, PropertyNameSet* nameSet, int32_t word1 = -1,
                        int32_t word2 = -1);
    void AddUAVParam(const char* name, int32_t index, int32_t originalIndex, PropertyNameSet* nameSet);
    // The serialized size is rounded up to a multiple of 16. Answers the buffer's position.
    int32_t AddConstantBuffer(const char* name, int32_t size, int32_t kind, int32_t bindIndex = -1);
    void AddSampler(int32_t sampler, int32_t bindPoint);
    void PushTextureParam(const TextureParameter& record) { m_Textures.push_back(record); }
    void SetBuiltinMatrixSlot(int32_t slot, int32_t index, int32_t rows, int32_t columns, int32_t cb, uint8_t flags);

    const TextureParameter* FindTextureParam(int32_t name, int32_t dimension) const;

    // Sorts and counts every list and computes the stream size bound. False (with an error) when a list
    // holds more than kMaxParametersPerList entries or the bound does not fit 32 bits; the layout is then
    // unusable.
    bool MakeReady();

    // Appends this stage's stream with every parameter resolved (local, global, built-in, default); when
    // patches are given, records where late-bound values sit (positions offset by baseOffset) and whether
    // a texture fell back to a default. Needs no allocation beyond one reservation of the size bound.
    void PrepareValues(const ShaderPropertyTable* local, const ShaderPropertyTable* global,
                       dynamic_array<uint8_t>& stream, int32_t baseOffset, ParameterPatchList* patches,
                       bool* missingTexture) const;
    // Appends this stage's stream with only what the table holds.
    void PrepareValuesFromTable(const ShaderPropertyTable* table, dynamic_array<uint8_t>& stream) const;

    int32_t GetFloatCount() const { return m_FloatCount; }
    int32_t GetVectorCount() const { return m_VectorCount; }
    int32_t GetMatrixCount() const { return m_MatrixCount; }
    int32_t GetStreamSizeBound() const { return m_StreamSizeBound; }
    const dynamic_array<ValueParameter>& GetValueParams() const { return m_Values; }
    const dynamic_array<TextureParameter>& GetTextureParams() const { return m_Textures; }
    const dynamic_array<UAVParameter>& GetUAVParams() const { return m_UAVs; }
    const dynamic_array<BufferBinding>& GetBufferParams() const { return m_Buffers; }
    const dynamic_array<SamplerEntry>& GetSamplers() const { return m_Samplers; }
    const std::vector<ConstantBufferRecord>& GetConstantBuffers() const { return m_ConstantBuffers; }
    std::vector<ConstantBufferRecord>& GetConstantBuffers() { return m_ConstantBuffers; }
    const BuiltinMatrixSlot& GetBuiltinMatrixSlot(int32_t slot) const { return m_BuiltinSlots[slot]; }
    const BuiltinMatrixOverflow& GetBuiltinMatrixOverflow(int32_t slot, int32_t entry) const
    {
        return m_Overflow[slot][entry];
    }

    struct ImageBinding
    {
        int32_t name;
        int32_t binding;
    };
    dynamic_array<ImageBinding>& GetImageBindings() { return m_ImageBindings; }
    std::vector<int32_t>& GetCounterBufferBindings() { return m_CounterBufferBindings; }

private:
    bool HandleBuiltin(int32_t slot, int32_t index, int32_t rows, int32_t columns, int32_t cb, uint8_t slotFlag);
    dynamic_array<ValueParameter>* ListFor(int32_t cb);

    int32_t m_FloatCount;
    int32_t m_VectorCount;
    int32_t m_MatrixCount;
    int32_t m_StreamSizeBound;
    dynamic_array<ValueParameter> m_Values;
    dynamic_array<TextureParameter> m_Textures;
    dynamic_array<UAVParameter> m_UAVs;
    dynamic_array<BufferBinding> m_Buffers;
    dynamic_array<SamplerEntry> m_Samplers;
    std::vector<ConstantBufferRecord> m_ConstantBuffers;
    dynamic_array<ImageBinding> m_ImageBindings;
    std::vector<int32_t> m_CounterBufferBindings;
    BuiltinMatrixSlot m_BuiltinSlots[kBuiltinMatrixSlotCount];
    BuiltinMatrixOverflow m_Overflow[kBuiltinMatrixSlotCount][kBuiltinMatrixOverflowCount];
};

struct ValueParamCounts
{
    int32_t floats = 0;
    int32_t vectors = 0;
    int32_t matrices = 0;
};

// Sorts by (rows, columns, matrix flag) and counts floats, vectors and matrices in that order.
ValueParamCounts SortValueParams(dynamic_array<ValueParameter>& list);
// The bytes one value section of the list takes in a stream (headers, elements, terminator).
uint64_t CalculateValueSectionSize(const dynamic_array<ValueParameter>& list, const ValueParamCounts& counts);

// A new empty layout, also stored as the record's reflected parameters.
GpuProgramParameters* CreateGpuProgramParameters(GpuProgramCreateInfo* createInfo);
