#include "Runtime/Shaders/Serialized/ShaderErrors.h"

void ShaderErrors::AddShaderError(const EngineString& message, int32_t line, bool warning)
{
    ShaderError error{message, line, warning};
    for (const ShaderError& existing : m_Errors)
    {
        if (existing == error)
            return;
    }
    m_Errors.push_back(error);
}

bool ShaderErrors::HasErrors() const
{
    for (const ShaderError& error : m_Errors)
    {
        if (!error.warning)
            return true;
    }
    return false;
}
