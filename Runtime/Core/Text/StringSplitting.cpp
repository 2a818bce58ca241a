#include "Runtime/Core/Text/StringSplitting.h"

#include "Runtime/Core/Text/StringUtility.h"

std::vector<EngineString> SplitStringAt(const char* characters, uint32_t length, char separator)
{
    std::vector<EngineString> pieces;
    uint32_t start = 0;
    while (start < length)
    {
        const void* found = std::memchr(characters + start, separator, length - start);
        uint32_t end = found != nullptr ? uint32_t(static_cast<const char*>(found) - characters) : length;
        if (end > start)
            pieces.emplace_back(characters + start, end - start, kLabelString);
        start = end + 1;
    }
    return pieces;
}

std::vector<EngineString> SplitPath(const char* characters, uint32_t length)
{
    return SplitStringAt(characters, length, '/');
}

bool PathHasComponentIgnoreCase(const EngineString& path, const EngineString& name)
{
    if (path.empty() || name.empty())
        return false;
    EngineString loweredName = ToLower(name);
    EngineString loweredPath = ToLower(path);
    for (const EngineString& piece : SplitPath(loweredPath))
    {
        if (piece == loweredName)
            return true;
    }
    return false;
}
