#include "Runtime/Core/Paths/PathUtilities.h"

#include "Runtime/Core/Text/StringUtility.h"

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

namespace
{
template <typename IsSeparator>
EngineString ParentWith(const EngineString& path, IsSeparator isSeparator)
{
    const char* text = path.c_str();
    int32_t i = int32_t(path.size()) - 1;
    while (i >= 0 && isSeparator(text[i]))
        --i;
    while (i >= 0 && !isSeparator(text[i]))
        --i;
    if (i < 0)
        return EngineString(kLabelString);
    while (i >= 0 && isSeparator(text[i]))
        --i;
    if (i < 0)
        return EngineString("/", 1, kLabelString);
    return EngineString(text, uint32_t(i + 1), path.GetLabel());
}
} // namespace

EngineString PathParent(const EngineString& path, const char* separators)
{
    // A set of one repeated character ("/", "//") is the common case: compare directly.
    char first = separators[0];
    bool single = first != '\0';
    for (const char* c = separators; *c != '\0'; ++c)
        single = single && *c == first;
    if (single)
        return ParentWith(path, [first](char c) { return c == first; });
    return ParentWith(path, [separators](char c) { return c != '\0' && std::strchr(separators, c) != nullptr; });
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

EngineString PathLastComponentOrCopy(const EngineString& path)
{
    const char* start = PathLastComponent(path.c_str(), path.size());
    if (start == path.c_str())
        return path;
    return EngineString(start, uint32_t(path.c_str() + path.size() - start), kLabelString);
}

const char* PathExtension(const char* characters, uint32_t length)
{
    for (uint32_t i = length; i > 0; --i)
    {
        char c = characters[i - 1];
        if (c == '/')
            break;
        if (c == '.')
            return characters + i;
    }
    return "";
}

EngineString PathExtension(const EngineString& path)
{
    const char* start = PathExtension(path.c_str(), path.size());
    return EngineString(start, uint32_t(std::strlen(start)), kLabelString);
}

EngineString PathWithoutExtension(const EngineString& path)
{
    const char* text = path.c_str();
    const char* lastDot = nullptr;
    const char* lastSlash = nullptr;
    for (uint32_t i = 0; i < path.size(); ++i)
    {
        if (text[i] == '.')
            lastDot = text + i;
        else if (text[i] == '/')
            lastSlash = text + i;
    }
    if (lastDot == nullptr || (lastSlash != nullptr && lastDot < lastSlash))
        return path;
    return EngineString(text, uint32_t(lastDot - text), kLabelString);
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

EngineString EnsurePathExtension(const EngineString& path, const char* extension)
{
    if (path.empty() || extension[0] == '\0')
        return path;
    if (CompareCaseInsensitive(PathExtension(path.c_str(), path.size()), extension) == 0)
        return path;
    return PathWithExtension(path, extension);
}

EngineString PathWithoutFirstComponent(const EngineString& path)
{
    const void* slash = std::memchr(path.c_str(), '/', path.size());
    if (slash == nullptr)
        return EngineString(kLabelString);
    const char* rest = static_cast<const char*>(slash) + 1;
    return EngineString(rest, uint32_t(path.c_str() + path.size() - rest), kLabelString);
}

EngineString StripLeadingSlash(const EngineString& path)
{
    if (path.size() > 1 && path[0] == '/' && path[1] != '/')
        return EngineString(path.c_str() + 1, path.size() - 1, kLabelString);
    return path;
}

EngineString ReplacePathPrefix(const EngineString& path, const EngineString& oldPrefix, const EngineString& newPrefix)
{
    EngineString rest(path.c_str(), path.size(), kLabelString);
    EngineString prefix(newPrefix.c_str(), newPrefix.size(), kLabelString);
    ConvertBackslashesToSlashes(rest);
    ConvertBackslashesToSlashes(prefix);
    // The old prefix is only measured, and conversion does not change its length.
    uint32_t cut = oldPrefix.size() < rest.size() ? oldPrefix.size() : rest.size();
    return PathJoin(prefix.c_str(), rest.c_str() + cut);
}

bool PathHasNoHiddenComponent(const EngineString& path)
{
    if (path.empty() || path[0] == '.')
        return false;
    for (uint32_t i = 0; i + 1 < path.size(); ++i)
    {
        if (path[i] == '/' && path[i + 1] == '.')
            return false;
    }
    return true;
}

char* ConvertBackslashesToSlashes(char* text)
{
    for (; *text != '\0'; ++text)
    {
        if (*text == '\\')
            *text = '/';
    }
    return text;
}

void ConvertBackslashesToSlashes(EngineString& path)
{
    if (std::memchr(path.c_str(), '\\', path.size()) == nullptr)
        return;
    char* text = path.MutableData();
    if (text == nullptr)
        return;
    for (uint32_t i = 0; i < path.size(); ++i)
    {
        if (text[i] == '\\')
            text[i] = '/';
    }
}

const char* SkipPathPrefix(const char* path, const char* prefix, uint32_t prefixLength, bool anchored)
{
    const char* position;
    if (anchored)
    {
        if (std::strncmp(path, prefix, prefixLength) != 0)
            return path;
        position = path + prefixLength;
    }
    else
    {
        position = path;
        for (const char* start = path; *start != '\0'; ++start)
        {
            if (std::strncmp(start, prefix, prefixLength) == 0)
            {
                position = start + prefixLength;
                break;
            }
        }
    }
    while (*position == '/')
        ++position;
    return position;
}

bool IsPathInFolder(const EngineString& path, const EngineString& folder)
{
    const uint32_t size = folder.size();
    if (size > path.size())
        return false;
    for (uint32_t i = 0; i < size; ++i)
    {
        if (ToLowerASCII(path.data()[i]) != ToLowerASCII(folder.data()[i]))
            return false;
    }
    if (size == 0 || size == path.size())
        return true;
    return path.data()[size] == '/' || folder.data()[size - 1] == '/';
}
