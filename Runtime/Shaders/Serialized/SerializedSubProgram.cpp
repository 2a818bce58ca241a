#include "Runtime/Shaders/Serialized/SerializedSubProgram.h"

#include <cstring>

SerializedSubProgram::SerializedSubProgram()
{
    m_VectorParams.reserve(8);
    m_MatrixParams.reserve(4);
    m_TextureParams.reserve(4);
}

void SerializedSubProgram::AddConstantBuffer(const EngineString& name, int32_t size)
{
    ConstantBuffer& buffer = m_ConstantBuffers.emplace_back();
    buffer.m_Name = name;
    buffer.m_Size = size;
}

void SerializedSubProgram::AddVectorParam(const EngineString& name, int32_t index, int32_t arraySize, int32_t type,
                                          int32_t dimension)
{
    // A blob lists each constant buffer before its members.
    ShaderRecordList<VectorParameter>& list =
        m_ConstantBuffers.empty() ? m_VectorParams : m_ConstantBuffers.back().m_VectorParams;
    VectorParameter& param = list.emplace_back();
    param.m_Name = name;
    param.m_Index = index;
    param.m_ArraySize = arraySize;
    param.m_Type = type;
    param.m_Dim = int8_t(dimension);
}

void SerializedSubProgram::AddMatrixParam(const EngineString& name, int32_t index, int32_t arraySize, int32_t type,
                                          int32_t rowCount)
{
    ShaderRecordList<MatrixParameter>& list =
        m_ConstantBuffers.empty() ? m_MatrixParams : m_ConstantBuffers.back().m_MatrixParams;
    MatrixParameter& param = list.emplace_back();
    param.m_Name = name;
    param.m_Index = index;
    param.m_ArraySize = arraySize;
    param.m_Type = type;
    param.m_RowCount = int8_t(rowCount);
}

void SerializedSubProgram::AddTextureParam(const EngineString& name, int32_t index, int32_t samplerIndex,
                                           int32_t dimension)
{
    TextureParameter& param = m_TextureParams.emplace_back();
    param.m_Name = name;
    param.m_Index = index;
    param.m_SamplerIndex = samplerIndex;
    param.m_Dim = dimension;
}

void SerializedSubProgram::AddUAVParam(const EngineString& name, int32_t index, int32_t originalIndex)
{
    UAVParameter& param = m_UAVParams.emplace_back();
    param.m_Name = name;
    param.m_Index = index;
    param.m_OriginalIndex = originalIndex;
}

void SerializedSubProgram::AddBufferParam(const EngineString& name, int32_t index)
{
    BufferBinding& param = m_BufferParams.emplace_back();
    param.m_Name = name;
    param.m_Index = index;
}

void SerializedSubProgram::AddConstantBufferBinding(const EngineString& name, int32_t index)
{
    BufferBinding& param = m_ConstantBufferBindings.emplace_back();
    param.m_Name = name;
    param.m_Index = index;
}

void SerializedSubProgram::AddSampler(uint32_t sampler, int32_t bindPoint)
{
    m_Samplers.push_back(SamplerParameter{sampler, bindPoint});
}

void SerializedSubProgram::SetKeywords(const ShaderKeywordNames& names)
{
    // Emptied with its memory released.
    m_KeywordIndices = dynamic_array<uint16_t>(kLabelShader);
    keywordSet.Clear();
    for (const EngineString& name : names)
        keywordSet.Enable(GetOrCreateShaderKeyword(name.c_str()));
}

bool SerializedSubProgram::operator==(const SerializedSubProgram& other) const
{
    auto sameBytes = [](const auto& a, const auto& b) {
        return a.size() == b.size() && (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0);
    };
    bool sameChannels = m_Channels.m_SourceMap == other.m_Channels.m_SourceMap &&
                        m_Channels.m_Channels.size() == other.m_Channels.m_Channels.size();
    for (uint32_t i = 0; sameChannels && i < m_Channels.m_Channels.size(); ++i)
        sameChannels = m_Channels.m_Channels[i].source == other.m_Channels.m_Channels[i].source &&
                       m_Channels.m_Channels[i].target == other.m_Channels.m_Channels[i].target;
    return sameChannels && m_ShaderHardwareTier == other.m_ShaderHardwareTier &&
           m_GpuProgramType == other.m_GpuProgramType && sameBytes(programCode, other.programCode) &&
           m_BlobIndex == other.m_BlobIndex && sameBytes(m_KeywordIndices, other.m_KeywordIndices) &&
           keywordSet == other.keywordSet && m_VectorParams == other.m_VectorParams &&
           m_MatrixParams == other.m_MatrixParams && m_TextureParams == other.m_TextureParams &&
           m_UAVParams == other.m_UAVParams && m_BufferParams == other.m_BufferParams &&
           m_ConstantBuffers == other.m_ConstantBuffers && m_ConstantBufferBindings == other.m_ConstantBufferBindings &&
           m_Samplers == other.m_Samplers;
}
