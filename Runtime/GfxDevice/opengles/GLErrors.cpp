#include "Runtime/GfxDevice/opengles/GLErrors.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/GfxDevice/opengles/GLWrapper.h"

namespace
{
constexpr int32_t kMaxFurtherErrors = 10;
}

const char* GetGLErrorText(uint32_t code)
{
    switch (code)
    {
    case GL_NO_ERROR:
        return "GL_NO_ERROR: No error occurred";
    case GL_INVALID_ENUM:
        return "GL_INVALID_ENUM: enum argument out of range";
    case GL_INVALID_VALUE:
        return "GL_INVALID_VALUE: Numeric argument out of range";
    case GL_INVALID_OPERATION:
        return "GL_INVALID_OPERATION: Operation illegal in current state";
    case GL_STACK_OVERFLOW:
        return "GL_STACK_OVERFLOW_KHR: OpenGL stack overflow";
    case GL_STACK_UNDERFLOW:
        return "GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow";
    case GL_OUT_OF_MEMORY:
        return "GL_OUT_OF_MEMORY: Not enough memory left to execute command";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
        return "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command";
    default:
        return "Unknown error";
    }
}

void ReportGLError(const char* prefix, const char* text, const char* file, int32_t line)
{
    EngineString message;
    if (prefix)
    {
        message = prefix;
        message += ": ";
    }
    message += text;
    LogMessage(message.c_str(), 0, file, line, kLogModeAssert);
}

bool CheckGLErrors(const GLWrapper& api, const char* prefix, const char* file, int32_t line)
{
    if (!api.gl.glGetError)
        return true;
    GLenum code = api.gl.glGetError();
    if (code == GL_NO_ERROR)
        return true;
    ReportGLError(prefix, GetGLErrorText(code), file, line);
    for (int32_t i = 0; i < kMaxFurtherErrors; ++i)
    {
        code = api.gl.glGetError();
        if (code == GL_NO_ERROR)
            return false;
        ReportGLError(prefix, GetGLErrorText(code), file, line);
    }
    PrintToConsole("GLES: error count exceeds %i, stop reporting errors\n", kMaxFurtherErrors);
    return false;
}
