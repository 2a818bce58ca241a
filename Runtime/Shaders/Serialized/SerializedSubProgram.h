#pragma once

// One compiled variant of one program stage as the serialized shader holds it, and the list of them
// that makes a program slot. Parameter records carry their name in memory only; the stream holds the
// index of the name in the pass's name table instead (restored by the pass after reading).

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Shaders/Keywords/ShaderKeywords.h"
#include "Runtime/Shaders/Serialized/ParserBindChannels.h"
#include "Runtime/Shaders/Serialized/SerializedShaderTransfer.h"

#include <cstdint>

// Fields of a parameter record in memory, in order, after its name.
struct VectorParameter
{
    EngineString m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_ArraySize = 0;
    // The stored signed byte, sign-extended.
    int32_t m_Type = 0;
    int8_t m_Dim = 0;

    static const char* GetSerializedTypeName() { return "VectorParameter"; }
    static constexpr bool kSerializeHasNoReferences = true;
    static constexpr uint64_t kMinimumStoredSize = 16;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);
    bool operator==(const VectorParameter&) const = default;
};

struct MatrixParameter
{
    EngineString m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_ArraySize = 0;
    int32_t m_Type = 0;
    int8_t m_RowCount = 0;

    static const char* GetSerializedTypeName() { return "MatrixParameter"; }
    static constexpr bool kSerializeHasNoReferences = true;
    static constexpr uint64_t kMinimumStoredSize = 16;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);
    bool operator==(const MatrixParameter&) const = default;
};

struct TextureParameter
{
    EngineString m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_SamplerIndex = 0;
    // One signed byte on disk.
    int32_t m_Dim = 0;

    static const char* GetSerializedTypeName() { return "TextureParameter"; }
    static constexpr bool kSerializeHasNoReferences = true;
    static constexpr uint64_t kMinimumStoredSize = 16;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);
    bool operator==(const TextureParameter&) const = default;
};

struct UAVParameter
{
    EngineString m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_OriginalIndex = 0;

    static const char* GetSerializedTypeName() { return "UAVParameter"; }
    static constexpr bool kSerializeHasNoReferences = true;
    static constexpr uint64_t kMinimumStoredSize = 12;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(m_NameIndex, "m_NameIndex");
        transfer.Transfer(m_Index, "m_Index");
        transfer.Transfer(m_OriginalIndex, "m_OriginalIndex");
    }
    bool operator==(const UAVParameter&) const = default;
};

struct BufferBinding
{
    EngineString m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;

    static const char* GetSerializedTypeName() { return "BufferBinding"; }
    static constexpr bool kSerializeHasNoReferences = true;
    static constexpr uint64_t kMinimumStoredSize = 8;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(m_NameIndex, "m_NameIndex");
        transfer.Transfer(m_Index, "m_Index");
    }
    bool operator==(const BufferBinding&) const = default;
};

struct ConstantBuffer
{
    EngineString m_Name;
    int32_t m_NameIndex = -1;
    ShaderRecordList<MatrixParameter> m_MatrixParams;
    ShaderRecordList<VectorParameter> m_VectorParams;
    int32_t m_Size = 0;

    static const char* GetSerializedTypeName() { return "ConstantBuffer"; }
    static constexpr bool kSerializeHasNoReferences = true;
    static constexpr uint64_t kMinimumStoredSize = 16;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(m_NameIndex, "m_NameIndex");
        TransferRecordList(transfer, m_MatrixParams, "m_MatrixParams", MatrixParameter::kMinimumStoredSize);
        TransferRecordList(transfer, m_VectorParams, "m_VectorParams", VectorParameter::kMinimumStoredSize);
        transfer.Transfer(m_Size, "m_Size");
    }
    bool operator==(const ConstantBuffer&) const = default;
};

struct SamplerParameter
{
    uint32_t sampler = 0;
    int32_t bindPoint = 0;

    static const char* GetSerializedTypeName() { return "SamplerParameter"; }
    static constexpr bool kSerializeHasNoReferences = true;
    static constexpr uint64_t kMinimumStoredSize = 8;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(sampler, "sampler");
        transfer.Transfer(bindPoint, "bindPoint");
    }
    bool operator==(const SamplerParameter&) const = default;
};

// A tier above 2 means the variant serves every tier.
constexpr int32_t kShaderHardwareTierAll = 3;

class SerializedSubProgram
{
public:
    static const char* GetSerializedTypeName() { return "SerializedSubProgram"; }
    static constexpr bool kSerializeHasNoReferences = true;
    // Blob index, channel count and source map, keyword count, tier and type with padding, eight counts.
    static constexpr uint64_t kMinimumStoredSize = 52;

    // Room for 8 vector, 4 matrix and 4 texture parameters; tier 3, no blob entry.
    SerializedSubProgram();

    // Each appends one record with the name copied and m_NameIndex -1. Vector and matrix parameters go
    // to the constant buffer added last, or to the sub-program's own lists while it has none.
    void AddConstantBuffer(const EngineString& name, int32_t size);
    void AddVectorParam(const EngineString& name, int32_t index, int32_t arraySize, int32_t type, int32_t dimension);
    void AddMatrixParam(const EngineString& name, int32_t index, int32_t arraySize, int32_t type, int32_t rowCount);
    void AddTextureParam(const EngineString& name, int32_t index, int32_t samplerIndex, int32_t dimension);
    void AddUAVParam(const EngineString& name, int32_t index, int32_t originalIndex);
    void AddBufferParam(const EngineString& name, int32_t index);
    void AddConstantBufferBinding(const EngineString& name, int32_t index);
    void AddSampler(uint32_t sampler, int32_t bindPoint);
    // The keyword set becomes the bits of the names (registering new ones); m_KeywordIndices is
    // emptied, to be rebuilt when the pass is written.
    void SetKeywords(const ShaderKeywordNames& names);

    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);
    bool operator==(const SerializedSubProgram& other) const;

    int32_t m_ShaderHardwareTier = kShaderHardwareTierAll;
    int32_t m_GpuProgramType = 0;
    // Only in sub-programs made from a program blob entry; never in the stream.
    dynamic_array<uint8_t> programCode{kLabelDynamicArray};
    uint32_t m_BlobIndex = 0xFFFFFFFFu;
    ParserBindChannels m_Channels;
    dynamic_array<uint16_t> m_KeywordIndices{kLabelShader};
    // Memory only: the variant's keywords as global keyword indices.
    ShaderKeywordMask keywordSet;
    ShaderRecordList<VectorParameter> m_VectorParams;
    ShaderRecordList<MatrixParameter> m_MatrixParams;
    ShaderRecordList<TextureParameter> m_TextureParams;
    ShaderRecordList<UAVParameter> m_UAVParams;
    ShaderRecordList<BufferBinding> m_BufferParams;
    ShaderRecordList<ConstantBuffer> m_ConstantBuffers;
    ShaderRecordList<BufferBinding> m_ConstantBufferBindings;
    ShaderRecordList<SamplerParameter> m_Samplers;
};

class SerializedProgram
{
public:
    static const char* GetSerializedTypeName() { return "SerializedProgram"; }
    static constexpr bool kSerializeHasNoReferences = true;

    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        TransferRecordList(transfer, m_SubPrograms, "m_SubPrograms", SerializedSubProgram::kMinimumStoredSize);
    }
    bool operator==(const SerializedProgram&) const = default;

    ShaderRecordList<SerializedSubProgram> m_SubPrograms;
};

// A signed byte on disk held in a 32-bit field: sign-extended when read, the low byte written.
template <class TransferFunction>
void TransferSignedByte(TransferFunction& transfer, int32_t& value, const char* name)
{
    int8_t stored = int8_t(value);
    transfer.Transfer(stored, name);
    if constexpr (TransferFunction::kIsReading)
        value = stored;
}

template <class TransferFunction>
void VectorParameter::Serialize(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_ArraySize, "m_ArraySize");
    TransferSignedByte(transfer, m_Type, "m_Type");
    transfer.Transfer(m_Dim, "m_Dim");
    transfer.Align();
}

template <class TransferFunction>
void MatrixParameter::Serialize(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_ArraySize, "m_ArraySize");
    TransferSignedByte(transfer, m_Type, "m_Type");
    transfer.Transfer(m_RowCount, "m_RowCount");
    transfer.Align();
}

template <class TransferFunction>
void TextureParameter::Serialize(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_SamplerIndex, "m_SamplerIndex");
    TransferSignedByte(transfer, m_Dim, "m_Dim");
    transfer.Align();
}

template <class TransferFunction>
void SerializedSubProgram::Serialize(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_BlobIndex, "m_BlobIndex");
    transfer.Transfer(m_Channels, "m_Channels");
    transfer.Transfer(m_KeywordIndices, "m_KeywordIndices");
    TransferSignedByte(transfer, m_ShaderHardwareTier, "m_ShaderHardwareTier");
    TransferSignedByte(transfer, m_GpuProgramType, "m_GpuProgramType");
    transfer.Align();
    TransferRecordList(transfer, m_VectorParams, "m_VectorParams", VectorParameter::kMinimumStoredSize);
    TransferRecordList(transfer, m_MatrixParams, "m_MatrixParams", MatrixParameter::kMinimumStoredSize);
    TransferRecordList(transfer, m_TextureParams, "m_TextureParams", TextureParameter::kMinimumStoredSize);
    TransferRecordList(transfer, m_BufferParams, "m_BufferParams", BufferBinding::kMinimumStoredSize);
    TransferRecordList(transfer, m_ConstantBuffers, "m_ConstantBuffers", ConstantBuffer::kMinimumStoredSize);
    TransferRecordList(transfer, m_ConstantBufferBindings, "m_ConstantBufferBindings",
                       BufferBinding::kMinimumStoredSize);
    TransferRecordList(transfer, m_UAVParams, "m_UAVParams", UAVParameter::kMinimumStoredSize);
    TransferRecordList(transfer, m_Samplers, "m_Samplers", SamplerParameter::kMinimumStoredSize);
}
