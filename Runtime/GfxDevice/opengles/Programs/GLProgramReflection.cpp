#include "Runtime/GfxDevice/opengles/Programs/GLProgramReflection.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Programs/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Programs/ShaderSourceText.h"
#include "Runtime/GfxDevice/opengles/GLTranslationTables.h"
#include "Runtime/GfxDevice/opengles/GLWrapper.h"
#include "Runtime/Shaders/PropertyNames/FastPropertyName.h"

#include <cstring>
#include <vector>

namespace
{
constexpr GLsizei kNameBufferSize = 1024;
constexpr char kMatrixPrefix[] = "hlslcc_mtx";
constexpr uint32_t kMatrixPrefixLength = sizeof(kMatrixPrefix) - 1;
// "hlslcc_mtx" R "x" C: the parameter's own name follows.
constexpr uint32_t kMatrixNameStart = kMatrixPrefixLength + 3;
constexpr char kShadowComparePrefix[] = "hlslcc_zcmp";
constexpr uint32_t kShadowComparePrefixLength = sizeof(kShadowComparePrefix) - 1;
constexpr char kInstancingPrefix[] = "VeltoInstancing";
constexpr char kCounterSuffix[] = "_counter";
constexpr uint32_t kCounterSuffixLength = sizeof(kCounterSuffix) - 1;

// Float matrix types by [columns - 2][rows - 2].
constexpr uint32_t kMatrixTypes[3][3] = {
    {GL_FLOAT_MAT2, GL_FLOAT_MAT2x3, GL_FLOAT_MAT2x4},
    {GL_FLOAT_MAT3x2, GL_FLOAT_MAT3, GL_FLOAT_MAT3x4},
    {GL_FLOAT_MAT4x2, GL_FLOAT_MAT4x3, GL_FLOAT_MAT4},
};

// Base type and column count of the vector and scalar types; false for any other type.
bool VectorType(uint32_t type, int32_t& baseType, int32_t& columns)
{
    static constexpr struct
    {
        uint32_t first[4];
        int32_t baseType;
    } kRows[] = {
        {{GL_FLOAT, GL_FLOAT_VEC2, GL_FLOAT_VEC3, GL_FLOAT_VEC4}, 0},
        {{GL_INT, GL_INT_VEC2, GL_INT_VEC3, GL_INT_VEC4}, 1},
        {{GL_BOOL, GL_BOOL_VEC2, GL_BOOL_VEC3, GL_BOOL_VEC4}, 2},
        {{GL_UNSIGNED_INT, GL_UNSIGNED_INT_VEC2, GL_UNSIGNED_INT_VEC3, GL_UNSIGNED_INT_VEC4}, 5},
    };
    for (const auto& row : kRows)
        for (int32_t c = 0; c < 4; ++c)
            if (row.first[c] == type)
            {
                baseType = row.baseType;
                columns = c + 1;
                return true;
            }
    return false;
}

bool MatrixType(uint32_t type, int32_t& rows, int32_t& columns)
{
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t r = 0; r < 3; ++r)
            if (kMatrixTypes[c][r] == type)
            {
                columns = c + 2;
                rows = r + 2;
                return true;
            }
    return false;
}

// Image types and whether they are buffer images.
bool ImageType(uint32_t type, bool& buffer)
{
    static constexpr uint32_t kImages[] = {
        GL_IMAGE_2D,
        GL_IMAGE_3D,
        GL_IMAGE_CUBE,
        GL_IMAGE_2D_ARRAY,
        GL_INT_IMAGE_2D,
        GL_INT_IMAGE_3D,
        GL_INT_IMAGE_CUBE,
        GL_INT_IMAGE_2D_ARRAY,
        GL_UNSIGNED_INT_IMAGE_2D,
        GL_UNSIGNED_INT_IMAGE_3D,
        GL_UNSIGNED_INT_IMAGE_CUBE,
        GL_UNSIGNED_INT_IMAGE_2D_ARRAY,
    };
    buffer = type == GL_IMAGE_BUFFER || type == GL_INT_IMAGE_BUFFER || type == GL_UNSIGNED_INT_IMAGE_BUFFER;
    if (buffer)
        return true;
    for (uint32_t image : kImages)
        if (image == type)
            return true;
    return false;
}

bool IsDigitIn(char c, char low, char high)
{
    return c >= low && c <= high;
}

bool EndsWith(const char* name, uint32_t length, const char* suffix, uint32_t suffixLength)
{
    return length >= suffixLength && std::memcmp(name + length - suffixLength, suffix, suffixLength) == 0;
}

int32_t NameId(const char* name)
{
    return FastPropertyName(name).index;
}

const char* NameText(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    return name.GetName();
}

struct CounterEntry
{
    int32_t name;
    int32_t binding;
    int32_t offset;
};

struct StorageBlockEntry
{
    int32_t name;
    int32_t binding;
    int32_t counterBinding;
    int32_t counterOffset;
};

GLint ProgramResource(GLWrapper& api, uint32_t program, uint32_t interface, GLuint index, uint32_t property)
{
    const GLenum properties[1] = {property};
    GLint value = -1;
    api.gl.glGetProgramResourceiv(program, interface, index, 1, properties, 1, nullptr, &value);
    return value;
}

void ReflectUniformBlocks(GLWrapper& api, uint32_t program, GpuProgramParameters& parameters, char* name)
{
    GLint count = 0;
    api.gl.glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &count);
    std::vector<ConstantBufferRecord>& buffers = parameters.GetConstantBuffers();
    buffers.clear();
    buffers.reserve(size_t(count > 0 ? count : 0));
    for (GLint i = 0; i < count; ++i)
    {
        GLsizei length = 0;
        name[0] = '\0';
        api.gl.glGetActiveUniformBlockName(program, GLuint(i), kNameBufferSize, &length, name);
        GLint size = 0;
        api.gl.glGetActiveUniformBlockiv(program, GLuint(i), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
        ConstantBufferRecord record;
        record.name = NameId(name);
        record.size = size;
        record.bindIndex = i;
        record.kind = std::strncmp(name, kInstancingPrefix, sizeof(kInstancingPrefix) - 1) == 0
                          ? kConstantBufferPerInstance
                          : kConstantBufferOrdinary;
        buffers.push_back(std::move(record));
        api.gl.glUniformBlockBinding(program, GLuint(i), GLuint(i));
    }
}

void ReflectAtomicCounterBuffers(GLWrapper& api, uint32_t program, GpuProgramParameters& parameters)
{
    GLint count = 0;
    api.gl.glGetProgramInterfaceiv(program, GL_ATOMIC_COUNTER_BUFFER, GL_ACTIVE_RESOURCES, &count);
    if (count <= 0)
        return;
    std::vector<int32_t>& bindings = parameters.GetCounterBufferBindings();
    bindings.clear();
    bindings.reserve(size_t(count));
    for (GLint i = 0; i < count; ++i)
        bindings.push_back(ProgramResource(api, program, GL_ATOMIC_COUNTER_BUFFER, GLuint(i), GL_BUFFER_BINDING));
}

void ReflectUniforms(GLWrapper& api, uint32_t program, GpuProgramParameters& parameters, PropertyNameSet* nameSet,
                     bool uniformBuffers, bool compute, char* name, std::vector<CounterEntry>& counters)
{
    GLint count = 0;
    api.gl.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    int32_t textureUnit = 0;
    for (GLint i = 0; i < count; ++i)
    {
        GLsizei length = 0;
        GLint arraySize = 0;
        GLenum glType = 0;
        name[0] = '\0';
        api.gl.glGetActiveUniform(program, GLuint(i), kNameBufferSize, &length, &arraySize, &glType, name);
        name[kNameBufferSize - 1] = '\0';
        uint32_t nameLength = uint32_t(std::strlen(name));
        if (std::strncmp(name, "gl_", 3) == 0)
            continue;
        uint32_t type = glType;

        const GLint location = api.gl.glGetUniformLocation(program, name);
        int32_t index = location;
        int32_t block = -1;
        if (location == -1 && uniformBuffers)
        {
            const GLuint uniform = GLuint(i);
            GLint value = -1;
            api.gl.glGetActiveUniformsiv(program, 1, &uniform, GL_UNIFORM_OFFSET, &value);
            index = value;
            value = -1;
            api.gl.glGetActiveUniformsiv(program, 1, &uniform, GL_UNIFORM_BLOCK_INDEX, &value);
            block = value;
            if (block < 0 && compute)
                block = ProgramResource(api, program, GL_UNIFORM, uniform, GL_ATOMIC_COUNTER_BUFFER_INDEX);
        }

        // The row and column digits are read by position, so the form is checked before it is trusted: a
        // short name or another character leaves an ordinary uniform.
        const char* parameterName = name;
        uint8_t matrixFlags = kValueParamMatrix;
        if (nameLength > kMatrixNameStart && std::strncmp(name, kMatrixPrefix, kMatrixPrefixLength) == 0 &&
            IsDigitIn(name[kMatrixPrefixLength], '2', '4') && IsDigitIn(name[kMatrixPrefixLength + 2], '2', '4'))
        {
            const int32_t rows = name[kMatrixPrefixLength] - '0';
            const int32_t columns = name[kMatrixPrefixLength + 2] - '0';
            type = kMatrixTypes[columns - 2][rows - 2];
            arraySize /= columns;
            parameterName = name + kMatrixNameStart;
            nameLength -= kMatrixNameStart;
            matrixFlags = kValueParamMatrix | 2;
            if (arraySize == 1 && nameLength >= 3 && parameterName[nameLength - 3] == '[')
            {
                name[kMatrixNameStart + nameLength - 3] = '\0';
                nameLength -= 3;
            }
        }

        bool endsWithIndexZero = false;
        if (IsArrayParameterName(parameterName, int32_t(nameLength), arraySize, &endsWithIndexZero))
        {
            if (!endsWithIndexZero)
            {
                const EngineString message = FormatString("GLSL: unsupported array parameter '%s'", parameterName);
                LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
                continue;
            }
            name[(parameterName - name) + nameLength - 3] = '\0';
            nameLength -= 3;
        }
        else
        {
            arraySize = 0;
            if (const char* stripped = StripShadowComparePrefix(parameterName))
            {
                nameLength -= uint32_t(stripped - parameterName);
                parameterName = stripped;
            }
        }

        int32_t baseType = 0, rows = 0, columns = 0;
        bool imageBuffer = false;
        if (VectorType(type, baseType, columns))
            parameters.AddVectorParam(parameterName, index, arraySize, baseType, columns, block, nameSet);
        else if (MatrixType(type, rows, columns))
            parameters.AddValueParam(parameterName, index, arraySize, 0, rows, columns, block, matrixFlags, nameSet);
        else if (type == GL_UNSIGNED_INT_ATOMIC_COUNTER)
        {
            if (!compute || nameLength <= kCounterSuffixLength ||
                !EndsWith(parameterName, nameLength, kCounterSuffix, kCounterSuffixLength))
                continue;
            name[(parameterName - name) + nameLength - kCounterSuffixLength] = '\0';
            const std::vector<int32_t>& bindings = parameters.GetCounterBufferBindings();
            const int32_t binding = block >= 0 && size_t(block) < bindings.size() ? bindings[size_t(block)] : -1;
            counters.push_back({NameId(parameterName), binding, index});
        }
        else if (const int32_t dimension = GetTextureDimensionForSamplerType(api.Tables(), type); dimension > 0)
        {
            api.gl.glUniform1i(location, textureUnit);
            if (dimension == kLastTextureDimension)
                parameters.AddBufferParam(parameterName, int32_t(uint32_t(textureUnit) | 0x80000000u), nameSet, -1, -1);
            else
                parameters.AddTextureParam(parameterName, textureUnit, -1, dimension, nameSet);
            ++textureUnit;
        }
        else if (ImageType(type, imageBuffer))
        {
            GLint unit = 0;
            api.gl.glGetUniformiv(program, location, &unit);
            if (imageBuffer)
                unit = int32_t(uint32_t(unit) | 0x40000000u);
            parameters.GetImageBindings().push_back({NameId(parameterName), unit});
        }
    }
}

void ReflectStorageBlocks(GLWrapper& api, uint32_t program, GpuProgramParameters& parameters, PropertyNameSet* nameSet,
                          char* name, std::vector<CounterEntry>& counters)
{
    GLint count = 0;
    api.gl.glGetProgramInterfaceiv(program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &count);
    std::vector<StorageBlockEntry> table;
    for (GLint i = 0; i < count; ++i)
    {
        GLsizei length = 0;
        name[0] = '\0';
        api.gl.glGetProgramResourceName(program, GL_SHADER_STORAGE_BLOCK, GLuint(i), kNameBufferSize, &length, name);
        const int32_t binding = ProgramResource(api, program, GL_SHADER_STORAGE_BLOCK, GLuint(i), GL_BUFFER_BINDING);
        if (binding < 0)
            continue;
        StorageBlockEntry entry = {NameId(name), binding, -1, 0};
        for (auto it = counters.begin(); it != counters.end(); ++it)
            if (it->name == entry.name)
            {
                entry.counterBinding = it->binding;
                entry.counterOffset = it->offset;
                counters.erase(it);
                break;
            }
        if (table.size() <= size_t(binding))
            table.resize(size_t(binding) + 1, StorageBlockEntry{-1, 0, -1, -1});
        table[size_t(binding)] = entry;
    }
    for (const StorageBlockEntry& entry : table)
        parameters.AddBufferParam(NameText(entry.name), entry.binding, nameSet, entry.counterBinding,
                                  entry.counterOffset);
}
} // namespace

const char* StripShadowComparePrefix(const char* name)
{
    if (!name || std::strncmp(name, kShadowComparePrefix, kShadowComparePrefixLength) != 0)
        return nullptr;
    return name + kShadowComparePrefixLength;
}

void ReflectProgramParameters(GLWrapper& api, uint32_t program, GpuProgramParameters& parameters,
                              PropertyNameSet* nameSet)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool uniformBuffers = caps.gl.hasUniformBuffers;
    const bool compute = (uint32_t(caps.shaderCapabilities) & 0x4000u) != 0;
    std::vector<char> nameBuffer(kNameBufferSize, '\0');
    char* name = nameBuffer.data();
    std::vector<CounterEntry> counters;

    if (uniformBuffers)
        ReflectUniformBlocks(api, program, parameters, name);
    if (compute)
        ReflectAtomicCounterBuffers(api, program, parameters);
    ReflectUniforms(api, program, parameters, nameSet, uniformBuffers, compute, name, counters);
    if (compute)
    {
        ReflectStorageBlocks(api, program, parameters, nameSet, name, counters);
        // Counters without a block of their name still reach the program's buffer list.
        for (const CounterEntry& counter : counters)
            parameters.AddBufferParam(NameText(counter.name), -1, nameSet, counter.binding, counter.offset);
    }
    parameters.MakeReady();
}
