#include "Runtime/Core/Files/PathUtilities.h"

#include <cstring>

EngineString PathJoin(const char* first, const char* second)
{
    uint32_t firstLength = uint32_t(std::strlen(first));
    uint32_t secondLength = uint32_t(std::strlen(second));
    EngineString result(kLabelString);
    result.reserve(firstLength + secondLength + 1);
    if (firstLength == 0)
    {
        result.append(second, secondLength);
        return result;
    }
    result.append(first, firstLength);
    if (secondLength == 0)
        return result;
    bool firstEndsInSlash = first[firstLength - 1] == '/';
    bool secondStartsWithSlash = second[0] == '/';
    if (firstEndsInSlash && secondStartsWithSlash)
        result.append(second + 1, secondLength - 1);
    else
    {
        if (!firstEndsInSlash && !secondStartsWithSlash)
            result.push_back('/');
        result.append(second, secondLength);
    }
    return result;
}

EngineString PathJoin(const EngineString& first, const EngineString& second)
{
    return PathJoin(first.c_str(), second.c_str());
}

EngineString PathParent(const EngineString& path)
{
    const char* text = path.c_str();
    int32_t i = int32_t(path.size()) - 1;
    while (i >= 0 && text[i] == '/')
        --i;
    while (i >= 0 && text[i] != '/')
        --i;
    if (i < 0)
        return EngineString(kLabelString);
    while (i >= 0 && text[i] == '/')
        --i;
    if (i < 0)
        return EngineString("/", 1, kLabelString);
    return EngineString(text, uint32_t(i + 1), path.GetLabel());
}

const char* PathLastComponent(const char* characters, uint32_t length)
{
    for (uint32_t i = length; i > 0; --i)
    {
        if (characters[i - 1] == '/')
            return characters + i;
    }
    return characters;
}

EngineString PathLastComponent(const EngineString& path)
{
    const char* start = PathLastComponent(path.c_str(), path.size());
    return EngineString(start, uint32_t(path.c_str() + path.size() - start), kLabelString);
}

EngineString PathWithExtension(const EngineString& path, const char* extension)
{
    uint32_t extensionLength = uint32_t(std::strlen(extension));
    if (extensionLength == 0)
        return path;
    EngineString result(kLabelString);
    result.reserve(path.size() + 1 + extensionLength);
    result.append(path);
    result.push_back('.');
    result.append(extension, extensionLength);
    return result;
}
