#include "Runtime/GfxDevice/Programs/GpuProgramParameters.h"

#include "Runtime/GfxDevice/Programs/GpuProgram.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Shaders/PropertyNames/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/PropertyNames/FastPropertyName.h"

#include <algorithm>

namespace
{
int32_t NameId(const char* name)
{
    FastPropertyName property;
    property.SetName(name);
    return property.index;
}

void AddToNameSet(PropertyNameSet* nameSet, int32_t id)
{
    if (nameSet != nullptr)
        nameSet->Insert(id);
}

bool CheckArraySize(const char* name, int32_t arraySize)
{
    if (arraySize >= 0 && arraySize <= kMaxParameterArraySize)
        return true;
    EngineString message = FormatString("GPU program parameter '%s' has array size %d (at most %d is supported)", name,
                                        arraySize, kMaxParameterArraySize);
    LogMessage(message.c_str(), 0, "", 0, kLogModeError);
    return false;
}

uint32_t ElementCount(const ValueParameter& parameter)
{
    return parameter.arraySize > 0 ? uint32_t(parameter.arraySize) : 1u;
}
} // namespace

static_assert(kBuiltinMatrixSlotCount == int32_t(kBuiltinPerDrawMatrixCount));

int32_t FindBuiltinMatrixName(const char* name)
{
    // The per-draw matrix table is in slot order and knows the older aliases too.
    int32_t slot = -1;
    if (!AreBuiltinShaderParamNamesBuilt() || !FindBuiltinPerDrawMatrix(name, &slot))
        return -1;
    return slot;
}

void PropertyNameSet::Insert(int32_t id)
{
    // Built-in names are the device's own; -1 is recorded like any other id.
    if (id != -1 && (uint32_t(id) & FastPropertyName::kSpaceMask) != 0)
        return;
    WriteSpinLockScope write(lock);
    auto position = std::lower_bound(names.begin(), names.end(), id);
    if (position == names.end() || *position != id)
        names.insert(position, id);
}

bool PropertyNameSet::Contains(int32_t id) const
{
    return std::binary_search(names.begin(), names.end(), id);
}

GpuProgramParameters::GpuProgramParameters() : m_FloatCount(0), m_VectorCount(0), m_MatrixCount(0), m_StreamSizeBound(0)
{
}

dynamic_array<ValueParameter>* GpuProgramParameters::ListFor(int32_t cb)
{
    if (cb < 0)
        return &m_Values;
    if (size_t(cb) >= m_ConstantBuffers.size())
        return nullptr;
    return &m_ConstantBuffers[size_t(cb)].values;
}

void GpuProgramParameters::SetBuiltinMatrixSlot(int32_t slotIndex, int32_t index, int32_t rows, int32_t columns,
                                                int32_t cb, uint8_t flags)
{
    BuiltinMatrixSlot& slot = m_BuiltinSlots[slotIndex];
    slot.index = index;
    slot.rows = int16_t(rows);
    slot.columns = int16_t(columns);
    if (cb >= 0 && size_t(cb) < m_ConstantBuffers.size())
    {
        const ConstantBufferRecord& buffer = m_ConstantBuffers[size_t(cb)];
        slot.key = ConstantBufferKey(buffer.size, buffer.name);
    }
    slot.flag = flags;
}

bool GpuProgramParameters::HandleBuiltin(int32_t slotIndex, int32_t index, int32_t rows, int32_t columns, int32_t cb,
                                         uint8_t slotFlag)
{
    BuiltinMatrixSlot& slot = m_BuiltinSlots[slotIndex];
    if (slot.index != -1)
    {
        // The earlier occupant moves aside; with all four overflow entries in use it is dropped.
        for (BuiltinMatrixOverflow& entry : m_Overflow[slotIndex])
        {
            if (entry.index == -1)
            {
                entry.index = slot.index;
                entry.key = slot.key;
                break;
            }
        }
    }
    SetBuiltinMatrixSlot(slotIndex, index, rows, columns, cb, slotFlag);
    // The object-to-world pair lives in its slot alone.
    return slotIndex <= 1;
}

bool GpuProgramParameters::AddValueParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t rows,
                                         int32_t columns, int32_t cb, uint8_t flags, PropertyNameSet* nameSet)
{
    if (!CheckArraySize(name, arraySize))
        return false;
    dynamic_array<ValueParameter>* list = ListFor(cb);
    if (list == nullptr)
        return false;
    int32_t slot = FindBuiltinMatrixName(name);
    if (slot >= 0 && HandleBuiltin(slot, index, rows, columns, cb, uint8_t(flags & 2)))
        return true;
    int32_t id = NameId(name);
    list->push_back(ValueParameter{id, index, arraySize, type, uint8_t(rows), uint8_t(columns), flags});
    AddToNameSet(nameSet, id);
    return true;
}

bool GpuProgramParameters::AddVectorParam(const char* name, int32_t index, int32_t arraySize, int32_t type,
                                          int32_t dimension, int32_t cb, PropertyNameSet* nameSet)
{
    if (!CheckArraySize(name, arraySize))
        return false;
    dynamic_array<ValueParameter>* list = ListFor(cb);
    if (list == nullptr)
        return false;
    int32_t id = NameId(name);
    list->push_back(ValueParameter{id, index, arraySize, type, 1, uint8_t(dimension), 0});
    AddToNameSet(nameSet, id);
    return true;
}

bool GpuProgramParameters::AddMatrixParam(const char* name, int32_t index, int32_t arraySize, int32_t type,
                                          int32_t rows, int32_t columns, int32_t cb, PropertyNameSet* nameSet)
{
    if (!CheckArraySize(name, arraySize))
        return false;
    dynamic_array<ValueParameter>* list = ListFor(cb);
    if (list == nullptr)
        return false;
    int32_t slot = FindBuiltinMatrixName(name);
    if (slot >= 0 && HandleBuiltin(slot, index, rows, columns, cb, 0))
        return true;
    int32_t id = NameId(name);
    list->push_back(ValueParameter{id, index, arraySize, type, uint8_t(rows), uint8_t(columns), kValueParamMatrix});
    AddToNameSet(nameSet, id);
    return true;
}

void GpuProgramParameters::AddTextureParam(const char* name, int32_t index, int32_t samplerIndex, int32_t dimension,
                                           PropertyNameSet* nameSet)
{
    int32_t id = NameId(name);
    m_Textures.push_back(TextureParameter{id, index, samplerIndex, dimension});
    AddToNameSet(nameSet, id);
}

void GpuProgramParameters::AddBufferParam(const char* name, int32_t index, PropertyNameSet* nameSet, int32_t word1,
                                          int32_t word2)
{
    int32_t id = NameId(name);
    m_Buffers.push_back(BufferBinding{id, index, word1, word2});
    AddToNameSet(nameSet, id);
}

void GpuProgramParameters::AddUAVParam(const char* name, int32_t index, int32_t originalIndex, PropertyNameSet* nameSet)
{
    int32_t id = NameId(name);
    m_UAVs.push_back(UAVParameter{id, index, originalIndex});
    AddToNameSet(nameSet, id);
}

int32_t GpuProgramParameters::AddConstantBuffer(const char* name, int32_t size, int32_t kind, int32_t bindIndex)
{
    ConstantBufferRecord record;
    record.name = NameId(name);
    record.size = (size + 15) & ~15;
    record.kind = kind;
    record.bindIndex = bindIndex;
    m_ConstantBuffers.push_back(std::move(record));
    return int32_t(m_ConstantBuffers.size() - 1);
}

void GpuProgramParameters::AddSampler(int32_t sampler, int32_t bindPoint)
{
    m_Samplers.push_back(SamplerEntry{bindPoint, sampler});
}

const TextureParameter* GpuProgramParameters::FindTextureParam(int32_t name, int32_t dimension) const
{
    for (const TextureParameter& texture : m_Textures)
        if (texture.name == name && texture.dimension == dimension)
            return &texture;
    return nullptr;
}

ValueParamCounts SortValueParams(dynamic_array<ValueParameter>& list)
{
    ValueParamCounts counts;
    if (list.size() >= 2)
    {
        std::sort(list.begin(), list.end(),
                  [](const ValueParameter& a, const ValueParameter& b)
                  {
                      if (a.rows != b.rows)
                          return a.rows < b.rows;
                      if (a.columns != b.columns)
                          return a.columns < b.columns;
                      return (a.flags & kValueParamMatrix) < (b.flags & kValueParamMatrix);
                  });
    }
    uint32_t i = 0;
    while (i < list.size() && list[i].columns == 1 && (list[i].flags & kValueParamMatrix) == 0)
        ++i;
    counts.floats = int32_t(i);
    while (i < list.size() && (list[i].flags & kValueParamMatrix) == 0)
        ++i;
    counts.vectors = int32_t(i) - counts.floats;
    counts.matrices = int32_t(list.size()) - int32_t(i);
    return counts;
}

uint64_t CalculateValueSectionSize(const dynamic_array<ValueParameter>& list, const ValueParamCounts& counts)
{
    uint64_t size = 4;
    uint32_t i = 0;
    for (int32_t n = 0; n < counts.floats; ++n, ++i)
        size += 4u * ElementCount(list[i]) + 4u;
    for (int32_t n = 0; n < counts.vectors; ++n, ++i)
        size += 16u * ElementCount(list[i]) + 4u;
    for (int32_t n = 0; n < counts.matrices; ++n, ++i)
        size += 64u * ElementCount(list[i]) + 4u;
    return size;
}

bool GpuProgramParameters::MakeReady()
{
    // Stream headers carry 16-bit indices, so a longer list cannot be written.
    bool tooLong = m_Values.size() > kMaxParametersPerList || m_Textures.size() > kMaxParametersPerList ||
                   m_Buffers.size() > kMaxParametersPerList || m_Samplers.size() > kMaxParametersPerList;
    for (const ConstantBufferRecord& buffer : m_ConstantBuffers)
        tooLong = tooLong || buffer.values.size() > kMaxParametersPerList;
    if (tooLong)
    {
        LogMessage("GPU program parameters: more than 65535 parameters in one list", 0, "", 0, kLogModeError);
        return false;
    }

    ValueParamCounts global = SortValueParams(m_Values);
    m_FloatCount = global.floats;
    m_VectorCount = global.vectors;
    m_MatrixCount = global.matrices;
    uint64_t bound = CalculateValueSectionSize(m_Values, global);
    for (ConstantBufferRecord& buffer : m_ConstantBuffers)
    {
        ValueParamCounts counts = SortValueParams(buffer.values);
        buffer.floatCount = counts.floats;
        buffer.vectorCount = counts.vectors;
        buffer.matrixCount = counts.matrices;
        bound += buffer.kind != kConstantBufferOrdinary ? 4u : CalculateValueSectionSize(buffer.values, counts);
    }
    bound += 12u * m_Textures.size() + 20u * m_Buffers.size() + 8u * m_Samplers.size() + 12u;
    if (bound > uint64_t(INT32_MAX))
    {
        LogMessage("GPU program parameters: the value stream would exceed 2 GiB", 0, "", 0, kLogModeError);
        m_StreamSizeBound = 0;
        return false;
    }
    m_StreamSizeBound = int32_t(bound);
    return true;
}

GpuProgramParameters* CreateGpuProgramParameters(GpuProgramCreateInfo* createInfo)
{
    GpuProgramParameters* parameters = new GpuProgramParameters();
    if (createInfo != nullptr)
        createInfo->reflectedParameters = parameters;
    return parameters;
}
