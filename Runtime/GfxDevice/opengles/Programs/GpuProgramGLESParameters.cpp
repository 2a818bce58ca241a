// Parameter set-up and per-draw upload of GpuProgramGLES: the stream's global values through the
// program's copy of the values last sent, constant-buffer members into the device's uniform buffers.

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/BytesEqual.h"
#include "Runtime/Core/Memory/StackTempBuffer.h"
#include "Runtime/GfxDevice/opengles/Buffers/UniformBufferCache.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Programs/GLProgramReflection.h"
#include "Runtime/GfxDevice/opengles/Programs/GpuProgramGLES.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Matrix/Matrix3x3f.h"
#include "Runtime/Math/Matrix/Matrix4x4f.h"

#include <algorithm>
#include <cstring>

namespace
{
// Unchanged values are skipped only up to this many words; longer arrays are always sent.
constexpr uint32_t kMaxComparedWords = 64;
constexpr uint32_t kBaseTypeFloat = 0;
constexpr uint32_t kBaseTypeUInt = 5;
// A matrix declared as an array of its column vectors.
constexpr uint8_t kColumnArrayFlag = 2;

struct UniformWriteContext
{
    GLWrapper& api;
    UniformValueCache& cache;
    UniformBufferCache& buffers;
    // Slot of the list's first parameter in the cache's offsets.
    uint32_t baseIndex;
    // -1 in the global section.
    int32_t bufferIndex;
};

// A float of the stream as the integer word of an int, bool or unsigned uniform.
uint32_t IntegerWord(float value, int32_t baseType)
{
    if (uint32_t(baseType) == kBaseTypeUInt && value >= 2147483648.0f)
        return TruncateToUInt32Saturated(value);
    return uint32_t(TruncateToInt32Saturated(value));
}

uint32_t WordOf(float value, int32_t baseType)
{
    if (uint32_t(baseType) == kBaseTypeFloat)
    {
        uint32_t word;
        std::memcpy(&word, &value, 4);
        return word;
    }
    return IntegerWord(value, baseType);
}

// True when the words are already what GL holds; otherwise they become the cached ones.
[[gnu::always_inline]] inline bool MatchesOrUpdatesCache(const UniformWriteContext& context, uint32_t parameterIndex,
                                                         const void* words, uint32_t count)
{
    float* cached = context.cache.values.data() + context.cache.offsets[context.baseIndex + parameterIndex];
    if (count <= kMaxComparedWords && BytesEqual(cached, words, size_t(count) * 4))
        return true;
    std::memcpy(cached, words, size_t(count) * 4);
    return false;
}

[[gnu::noinline]] void SetScalarMember(const UniformWriteContext& context, const ValueParameter& parameter,
                                       const float* values, uint32_t n)
{
    if (n < 2)
    {
        const uint32_t word = WordOf(values[0], parameter.type);
        context.buffers.SetUniformBufferBytes(context.bufferIndex, uint32_t(parameter.index), &word, 4);
        return;
    }
    // One value per 16-byte element, as a uniform block lays out a scalar array.
    StackTempBuffer<uint32_t> elements(n * 4);
    std::memset(elements.data(), 0, size_t(n) * 16);
    for (uint32_t i = 0; i < n; ++i)
        elements[i * 4] = WordOf(values[i], parameter.type);
    context.buffers.SetUniformBufferBytes(context.bufferIndex, uint32_t(parameter.index), elements.data(), n * 16);
}

[[gnu::noinline]] void SendIntegerScalars(GLWrapper& api, const ValueParameter& parameter, const float* values,
                                          uint32_t n)
{
    StackTempBuffer<uint32_t> integers(n);
    for (uint32_t i = 0; i < n; ++i)
        integers[i] = IntegerWord(values[i], parameter.type);
    if (uint32_t(parameter.type) == kBaseTypeUInt)
        api.gl.glUniform1uiv(parameter.index, GLsizei(n), integers.data());
    else
        api.gl.glUniform1iv(parameter.index, GLsizei(n), reinterpret_cast<const GLint*>(integers.data()));
}

inline void SetScalarUniform(const UniformWriteContext& context, const ValueParameter& parameter,
                             uint32_t parameterIndex, const float* values, uint32_t n)
{
    if (context.bufferIndex >= 0)
        return SetScalarMember(context, parameter, values, n);
    // The cache holds the words as they came, before any conversion.
    if (n == 0 || MatchesOrUpdatesCache(context, parameterIndex, values, n))
        return;
    if (uint32_t(parameter.type) == kBaseTypeFloat)
        context.api.gl.glUniform1fv(parameter.index, GLsizei(n), values);
    else
        SendIntegerScalars(context.api, parameter, values, n);
}

void SendPackedVector(GLWrapper& api, GLint location, uint32_t columns, int32_t baseType, uint32_t n,
                      const uint32_t* packed)
{
    const auto* floats = reinterpret_cast<const GLfloat*>(packed);
    const auto* ints = reinterpret_cast<const GLint*>(packed);
    const GLsizei count = GLsizei(n);
    if (uint32_t(baseType) == kBaseTypeFloat)
    {
        if (columns == 2)
            api.gl.glUniform2fv(location, count, floats);
        else if (columns == 3)
            api.gl.glUniform3fv(location, count, floats);
        else
            api.gl.glUniform4fv(location, count, floats);
    }
    else if (uint32_t(baseType) == kBaseTypeUInt)
    {
        if (columns == 2)
            api.gl.glUniform2uiv(location, count, packed);
        else if (columns == 3)
            api.gl.glUniform3uiv(location, count, packed);
        else
            api.gl.glUniform4uiv(location, count, packed);
    }
    else if (columns == 2)
        api.gl.glUniform2iv(location, count, ints);
    else if (columns == 3)
        api.gl.glUniform3iv(location, count, ints);
    else
        api.gl.glUniform4iv(location, count, ints);
}

// Block members and packed vectors need conversion space; they stay off the path of plain vec4 values.
[[gnu::noinline]] void SetVectorMember(const UniformWriteContext& context, const ValueParameter& parameter,
                                       const float* values, uint32_t n)
{
    const uint32_t columns = parameter.columns;
    const uint32_t bytes = n == 1 ? columns * 4 : n * 16;
    if (uint32_t(parameter.type) == kBaseTypeFloat)
    {
        context.buffers.SetUniformBufferBytes(context.bufferIndex, uint32_t(parameter.index), values, bytes);
        return;
    }
    StackTempBuffer<uint32_t> elements(n * 4);
    std::memset(elements.data(), 0, size_t(n) * 16);
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t c = 0; c < columns; ++c)
            elements[i * 4 + c] = IntegerWord(values[i * 4 + c], parameter.type);
    context.buffers.SetUniformBufferBytes(context.bufferIndex, uint32_t(parameter.index), elements.data(), bytes);
}

[[gnu::noinline]] void SetPackedVector(const UniformWriteContext& context, const ValueParameter& parameter,
                                       uint32_t parameterIndex, const float* values, uint32_t n)
{
    // GL takes the used components densely.
    const uint32_t columns = parameter.columns;
    StackTempBuffer<uint32_t> packed(n * columns);
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t c = 0; c < columns; ++c)
            packed[i * columns + c] = WordOf(values[i * 4 + c], parameter.type);
    if (MatchesOrUpdatesCache(context, parameterIndex, packed.data(), n * columns))
        return;
    SendPackedVector(context.api, parameter.index, columns, parameter.type, n, packed.data());
}

inline void SetVectorUniform(const UniformWriteContext& context, const ValueParameter& parameter,
                             uint32_t parameterIndex, const float* values, uint32_t n)
{
    const uint32_t columns = parameter.columns;
    if (columns < 2 || columns > 4)
        return;
    if (context.bufferIndex >= 0)
        return SetVectorMember(context, parameter, values, n);
    if (n == 0)
        return;
    if (columns != 4 || uint32_t(parameter.type) != kBaseTypeFloat)
        return SetPackedVector(context, parameter, parameterIndex, values, n);
    if (MatchesOrUpdatesCache(context, parameterIndex, values, n * 4))
        return;
    context.api.gl.glUniform4fv(parameter.index, GLsizei(n), values);
}

[[gnu::noinline]] void SetMatrixUniform(const UniformWriteContext& context, const ValueParameter& parameter,
                                        const float* values, uint32_t n)
{
    const bool columnArray = (parameter.flags & kColumnArrayFlag) != 0;
    if (parameter.rows == 4 && parameter.columns == 4)
    {
        if (context.bufferIndex >= 0)
            context.buffers.SetUniformBufferBytes(context.bufferIndex, uint32_t(parameter.index), values, n * 64);
        else if (columnArray)
            context.api.gl.glUniform4fv(parameter.index, GLsizei(4 * n), values);
        else
            context.api.gl.glUniformMatrix4fv(parameter.index, GLsizei(n), GL_FALSE, values);
        return;
    }
    if (parameter.rows != 3 || parameter.columns != 3)
        return;
    if (context.bufferIndex >= 0)
    {
        // A uniform block keeps each column of a mat3 in its own 16 bytes.
        StackTempBuffer<float> columns(n * 12);
        std::memset(columns.data(), 0, size_t(n) * 48);
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t c = 0; c < 3; ++c)
                std::memcpy(&columns[i * 12 + c * 4], values + i * 16 + c * 4, 12);
        context.buffers.SetUniformBufferBytes(context.bufferIndex, uint32_t(parameter.index), columns.data(), n * 48);
        return;
    }
    StackTempBuffer<Matrix3x3f> reduced(n);
    for (uint32_t i = 0; i < n; ++i)
    {
        Matrix4x4f full;
        std::memcpy(full.m_Data, values + i * 16, 64);
        reduced[i].FromMatrix4x4(full);
    }
    const float* data = reduced.data()->m_Data;
    if (columnArray)
        context.api.gl.glUniform3fv(parameter.index, GLsizei(3 * n), data);
    else
        context.api.gl.glUniformMatrix3fv(parameter.index, GLsizei(n), GL_FALSE, data);
}

void ReportMalformedStream()
{
    LogMessage("GLES: the shader parameter stream is malformed; the rest of it is not applied", 0, __FILE__, __LINE__,
               kLogModeError | kLogModeNoStackTrace);
}

// Reads records up to the section's end marker. With a null context the records are consumed and
// nothing is written (a constant buffer the device no longer holds). False when the stream is cut or
// names a parameter the list does not have.
bool ApplyValueSection(const uint8_t*& position, const uint8_t* end, const dynamic_array<ValueParameter>& list,
                       const UniformWriteContext* context)
{
    for (;;)
    {
        if (end - position < 4)
            return false;
        int16_t index;
        uint16_t count;
        std::memcpy(&index, position, 2);
        std::memcpy(&count, position + 2, 2);
        position += 4;
        if (index == -1)
            return true;
        if (index < 0 || uint32_t(index) >= list.size())
            return false;
        const ValueParameter& parameter = list[uint32_t(index)];
        const bool matrix = (parameter.flags & kValueParamMatrix) != 0;
        // The most common record, one float4 uniform, is decided here with four word compares.
        if (count == 1 && !matrix && parameter.columns == 4 && uint32_t(parameter.type) == kBaseTypeFloat && context &&
            context->bufferIndex < 0)
        {
            if (end - position < 16)
                return false;
            float* cached = context->cache.values.data() + context->cache.offsets[context->baseIndex + uint32_t(index)];
            uint32_t now[4], last[4];
            std::memcpy(now, position, 16);
            std::memcpy(last, cached, 16);
            if (((now[0] ^ last[0]) | (now[1] ^ last[1]) | (now[2] ^ last[2]) | (now[3] ^ last[3])) != 0)
            {
                std::memcpy(cached, now, 16);
                context->api.gl.glUniform4fv(parameter.index, 1, reinterpret_cast<const float*>(position));
            }
            position += 16;
            continue;
        }
        const uint32_t elementBytes = matrix ? 64u : (parameter.columns == 1 ? 4u : 16u);
        const size_t payload = size_t(count) * elementBytes;
        if (size_t(end - position) < payload)
            return false;
        if (context)
        {
            // Never more elements than the parameter declares: its cache slot and GL hold no more.
            const uint32_t n = std::min<uint32_t>(count, uint32_t(std::max(parameter.arraySize, 1)));
            // The stream is only 4-byte aligned; the setters read floats from it.
            const auto* values = reinterpret_cast<const float*>(position);
            if (matrix)
                SetMatrixUniform(*context, parameter, values, n);
            else if (parameter.columns == 1)
                SetScalarUniform(*context, parameter, uint32_t(index), values, n);
            else
                SetVectorUniform(*context, parameter, uint32_t(index), values, n);
        }
        position += payload;
    }
}
} // namespace

void GpuProgramGLES::SetupParameters(GpuProgramParameters& parameters, PropertyNameSet* nameSet)
{
    if (m_Program == 0)
        return;
    GLWrapper& api = m_Device.GetWrapper();
    ApplyGpuProgramGLES(api, m_Program, HasTessellation(), m_PatchVertices, 0);
    ReflectProgramParameters(api, m_Program, parameters, nameSet);
    for (const ConstantBufferRecord& buffer : parameters.GetConstantBuffers())
        m_Device.GetUniformBuffers().CreateOrUpdateUniformBuffer(buffer.name, uint32_t(buffer.size), nullptr);
}

void GpuProgramGLES::ApplyParameters(const GpuProgramParameters& parameters, const uint8_t* stream, size_t size)
{
    if (m_Program == 0 || !stream)
        return;
    GLWrapper& api = m_Device.GetWrapper();
    UniformBufferCache& buffers = m_Device.GetUniformBuffers();
    ApplyGpuProgramGLES(api, m_Program, HasTessellation(), m_PatchVertices, m_ClipDistanceMask);
    buffers.ResetUniformBufferBindings();

    const uint8_t* position = stream;
    const uint8_t* const end = stream + size;
    UniformWriteContext context{api, m_ValueCache, buffers, 0, -1};
    if (!ApplyValueSection(position, end, parameters.GetValueParams(), &context))
        return ReportMalformedStream();
    uint32_t baseIndex = parameters.GetValueParams().size();
    for (const ConstantBufferRecord& buffer : parameters.GetConstantBuffers())
    {
        context.baseIndex = baseIndex;
        context.bufferIndex = buffers.BindUniformBufferSlot(buffer.name, buffer.bindIndex, uint32_t(buffer.size));
        // A buffer the device no longer holds: its records are passed over, never sent as globals.
        if (!ApplyValueSection(position, end, buffer.values, context.bufferIndex >= 0 ? &context : nullptr))
            return ReportMalformedStream();
        baseIndex += buffer.values.size();
    }

    if (end - position < 4)
        return ReportMalformedStream();
    uint32_t textureCount;
    std::memcpy(&textureCount, position, 4);
    if (size_t(end - position - 4) / sizeof(GfxTextureBinding) < textureCount)
        return ReportMalformedStream();
    position = ApplyTextureSection(position, m_Device, 1);

    // Buffer records are bound by the compute binding of the device, which programs do not use yet:
    // they are read and passed over.
    for (;;)
    {
        if (end - position < 4)
            return ReportMalformedStream();
        uint32_t index;
        std::memcpy(&index, position, 4);
        position += 4;
        if (index == 0xFFFFFFFFu)
            break;
        if (end - position < 4)
            return ReportMalformedStream();
        position += 4;
    }

    if (end - position < 4)
        return ReportMalformedStream();
    uint32_t samplerCount;
    std::memcpy(&samplerCount, position, 4);
    if (size_t(end - position - 4) / 8 < samplerCount)
        return ReportMalformedStream();
    ApplySamplerSection(position, m_Device, 1);
}
