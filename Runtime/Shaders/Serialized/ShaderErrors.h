#pragma once

// The problems found while a shader's records are built or checked: each one a message, a line (0 when
// none applies) and whether it is only a warning. The collection keeps each distinct problem once, so a
// check that meets the same bad input in every variant reports it a single time.

#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>
#include <vector>

struct ShaderError
{
    EngineString message;
    int32_t line = 0;
    bool warning = false;

    bool operator==(const ShaderError& other) const
    {
        return line == other.line && warning == other.warning && message == other.message;
    }
};

class ShaderErrors
{
public:
    // An identical message with the same line and kind is not added again.
    void AddShaderError(const EngineString& message, int32_t line, bool warning);

    const std::vector<ShaderError>& GetErrors() const { return m_Errors; }
    bool HasErrorsOrWarnings() const { return !m_Errors.empty(); }
    bool HasErrors() const;
    void Clear() { m_Errors.clear(); }

private:
    std::vector<ShaderError> m_Errors;
};
