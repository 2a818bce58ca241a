#include "Runtime/Shaders/Serialized/SerializedPass.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"

#include <cstring>
#include <unordered_map>

namespace
{
// Every named record of the pass in the one order both directions share: per present slot and
// sub-program, its own vector, matrix, texture and UAV parameters, its constant buffers, their vector and
// matrix parameters, its constant buffer bindings and buffer parameters; then its keywords.
template <class Visit, class VisitKeywords>
void VisitNamedRecords(SerializedPass& pass, Visit&& visit, VisitKeywords&& visitKeywords)
{
    for (int32_t slot = 0; slot < kProgramSlotCount; ++slot)
    {
        if ((pass.m_ProgramMask & (1u << slot)) == 0)
            continue;
        for (SerializedSubProgram& sub : pass.m_Programs[slot].m_SubPrograms)
        {
            for (VectorParameter& param : sub.m_VectorParams)
                visit(param.m_Name, param.m_NameIndex);
            for (MatrixParameter& param : sub.m_MatrixParams)
                visit(param.m_Name, param.m_NameIndex);
            for (TextureParameter& param : sub.m_TextureParams)
                visit(param.m_Name, param.m_NameIndex);
            for (UAVParameter& param : sub.m_UAVParams)
                visit(param.m_Name, param.m_NameIndex);
            for (ConstantBuffer& buffer : sub.m_ConstantBuffers)
                visit(buffer.m_Name, buffer.m_NameIndex);
            for (ConstantBuffer& buffer : sub.m_ConstantBuffers)
            {
                for (VectorParameter& param : buffer.m_VectorParams)
                    visit(param.m_Name, param.m_NameIndex);
                for (MatrixParameter& param : buffer.m_MatrixParams)
                    visit(param.m_Name, param.m_NameIndex);
            }
            for (BufferBinding& binding : sub.m_ConstantBufferBindings)
                visit(binding.m_Name, binding.m_NameIndex);
            for (BufferBinding& binding : sub.m_BufferParams)
                visit(binding.m_Name, binding.m_NameIndex);
            visitKeywords(sub);
        }
    }
}
} // namespace

int32_t SerializedPass::GetOrAddNameIndex(const EngineString& name)
{
    auto found = m_NameIndices.find(name);
    if (found != m_NameIndices.end())
        return found->second;
    int32_t index = int32_t(m_NameIndices.size());
    m_NameIndices.emplace(EngineString(name.c_str(), name.size(), kLabelShader), index);
    return index;
}

bool SerializedPass::BuildNameIndices()
{
    m_NameIndices.clear();
    bool fits = true;
    VisitNamedRecords(
        *this, [this](EngineString& name, int32_t& nameIndex) { nameIndex = GetOrAddNameIndex(name); },
        [this, &fits](SerializedSubProgram& sub)
        {
            sub.m_KeywordIndices = dynamic_array<uint16_t>(kLabelShader);
            for (int32_t keyword = 0; keyword < kMaxShaderKeywords; ++keyword)
            {
                if (!sub.keywordSet.IsEnabled(keyword))
                    continue;
                const char* name = GetShaderKeywordName(keyword);
                int32_t index = GetOrAddNameIndex(EngineString(name, uint32_t(std::strlen(name)), kLabelTempAlloc));
                if (index > kMaxKeywordNameIndex)
                    fits = false;
                sub.m_KeywordIndices.push_back(uint16_t(index));
            }
        });
    if (!fits)
    {
        EngineString message = FormatString(
            "Shader pass '%s' has %u parameter and keyword names; keyword indices above %d cannot be stored, the "
            "pass is not written",
            m_Name.c_str(), uint32_t(m_NameIndices.size()), kMaxKeywordNameIndex);
        LogMessage(message.c_str(), 0, "", 0, kLogModeError);
    }
    return fits;
}

void SerializedPass::ResolveNames()
{
    using IndexToName =
        std::unordered_map<int32_t, const EngineString*, std::hash<int32_t>, std::equal_to<int32_t>,
                           LabelledStlAllocator<std::pair<const int32_t, const EngineString*>, kLabelTempAlloc>>;
    IndexToName names;
    names.reserve(m_NameIndices.size());
    // In name order, so the first name of a shared index wins.
    for (const auto& [name, index] : m_NameIndices)
        names.emplace(index, &name);
    VisitNamedRecords(
        *this,
        [&names](EngineString& name, int32_t& nameIndex)
        {
            if (nameIndex == -1)
                return;
            auto found = names.find(nameIndex);
            if (found != names.end())
                name = *found->second;
        },
        [&names](SerializedSubProgram& sub)
        {
            sub.keywordSet.Clear();
            for (uint16_t index : sub.m_KeywordIndices)
            {
                auto found = names.find(int32_t(index));
                if (found != names.end())
                    sub.keywordSet.Enable(GetOrCreateShaderKeyword(found->second->c_str()));
            }
        });
}

bool SerializedPass::operator==(const SerializedPass& other) const
{
    for (int32_t slot = 0; slot < kProgramSlotCount; ++slot)
    {
        if (!(m_Programs[slot] == other.m_Programs[slot]))
            return false;
    }
    return m_Type == other.m_Type && m_State == other.m_State && m_ProgramMask == other.m_ProgramMask &&
           m_HasInstancingVariant == other.m_HasInstancingVariant && m_UseName == other.m_UseName &&
           m_Name == other.m_Name && m_TextureName == other.m_TextureName && m_Tags == other.m_Tags &&
           m_NameIndices == other.m_NameIndices;
}
