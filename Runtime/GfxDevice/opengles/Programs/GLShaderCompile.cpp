// The wrapper's shader and program object operations and their failure reports.

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/GfxDevice/opengles/GLWrapper.h"

#include <vector>

namespace
{
constexpr uint32_t kStageTypes[kGLShaderStageCount] = {GL_VERTEX_SHADER,          GL_TESS_CONTROL_SHADER,
                                                       GL_TESS_EVALUATION_SHADER, GL_GEOMETRY_SHADER,
                                                       GL_FRAGMENT_SHADER,        GL_COMPUTE_SHADER};
constexpr const char* kStageNames[kGLShaderStageCount] = {
    "vertex shader",
    "tessellation control shader",
    "tessellation evaluation shader",
    "geometry evaluation shader",
    "fragment evaluation shader",
    "compute evaluation shader",
};

bool IsObjectName(uint32_t name)
{
    return name != 0 && name != kGLNoName;
}

// A log or source of the reported length, always terminated even when the driver writes less.
std::vector<char> ZeroFilled(GLint length)
{
    return std::vector<char>(size_t(length > 0 ? length : 0) + 1, '\0');
}
} // namespace

uint32_t GetGLShaderType(int32_t stage)
{
    return stage >= 0 && stage < kGLShaderStageCount ? kStageTypes[stage] : 0;
}

const char* GetGLShaderStageName(int32_t stage)
{
    return stage >= 0 && stage < kGLShaderStageCount ? kStageNames[stage] : "";
}

uint32_t GLWrapper::CompileShaderStage(int32_t stage, const char* source)
{
    const GLuint shader = gl.glCreateShader(GetGLShaderType(stage));
    const GLchar* text = source;
    gl.glShaderSource(shader, 1, &text, nullptr);
    gl.glCompileShader(shader);
    return shader;
}

bool GLWrapper::CheckShaderCompiled(uint32_t& shader)
{
    GLint status = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
        return true;
    GLint logLength = 0;
    gl.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength <= 0)
        LogMessage("GLSL compilation failed, no infolog provided", 0, __FILE__, __LINE__, kLogModeError);
    else
    {
        std::vector<char> log = ZeroFilled(logLength);
        gl.glGetShaderInfoLog(shader, logLength, nullptr, log.data());
        GLint sourceLength = 0;
        gl.glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &sourceLength);
        if (sourceLength > 0)
        {
            std::vector<char> source = ZeroFilled(sourceLength);
            gl.glGetShaderSource(shader, sourceLength, nullptr, source.data());
            GLint type = 0;
            gl.glGetShaderiv(shader, GL_SHADER_TYPE, &type);
            PrintToConsole("-------- Shader compilation failed\n");
            PrintLinesToConsole(source.data(), 1023);
            PrintToConsole("-------- failed compiling:\n");
            for (int32_t stage = 0; stage < kGLShaderStageCount; ++stage)
                if (kStageTypes[stage] == uint32_t(type))
                    PrintToConsole("%s\n", kStageNames[stage]);
        }
        PrintToConsole("%s\n", log.data());
    }
    DeleteShader(shader);
    return false;
}

void GLWrapper::DeleteShader(uint32_t& shader)
{
    if (!IsObjectName(shader))
        return;
    gl.glDeleteShader(shader);
    shader = kGLNoName;
}

uint32_t GLWrapper::CreateProgram()
{
    return gl.glCreateProgram();
}

uint32_t GLWrapper::CreateProgramWithStages(uint32_t vertex, uint32_t tessControl, uint32_t tessEvaluation,
                                            uint32_t geometry, uint32_t fragment)
{
    const GLuint program = gl.glCreateProgram();
    for (uint32_t shader : {vertex, tessControl, tessEvaluation, geometry, fragment})
        if (shader != 0)
            gl.glAttachShader(program, shader);
    return program;
}

uint32_t GLWrapper::CreateComputeProgram(uint32_t compute)
{
    const GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, compute);
    gl.glLinkProgram(program);
    return program;
}

void GLWrapper::LinkProgram(uint32_t program)
{
    gl.glLinkProgram(program);
}

bool GLWrapper::CheckProgramLinked(uint32_t& program)
{
    GLint status = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == GL_TRUE)
        return true;
    GLint logLength = 0;
    gl.glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength > 0)
    {
        std::vector<char> log = ZeroFilled(logLength);
        gl.glGetProgramInfoLog(program, logLength, nullptr, log.data());
        const EngineString message = FormatString("-------- GLSL link error: %s\n\n", log.data());
        LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
    }
    else
        LogMessage("-------- GLSL link failed, no info log provided.", 0, __FILE__, __LINE__, kLogModeError);
    DeleteProgram(program);
    return false;
}

void GLWrapper::DeleteProgram(uint32_t& program)
{
    if (!IsObjectName(program))
        return;
    if (currentProgram == program)
    {
        currentProgram = 0;
        programHasTessellation = false;
        gl.glUseProgram(0);
    }
    gl.glDeleteProgram(program);
    program = kGLNoName;
}
