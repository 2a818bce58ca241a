#include "Runtime/Core/Paths/FileNameValidity.h"

#include "Runtime/Core/Text/HexDigits.h"
#include "Runtime/Core/Text/StringUtility.h"

#include <cstdio>

namespace
{
const char kInvalidFileNameChars[] = "/?<>\\:*|\"";
constexpr uint32_t kInvalidFileNameCharCount = sizeof(kInvalidFileNameChars) - 1;
static_assert(kInvalidFileNameCharCount == 9);

bool IsInvalidFileNameChar(char c)
{
    return c != '\0' && std::memchr(kInvalidFileNameChars, c, kInvalidFileNameCharCount) != nullptr;
}

constexpr bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

constexpr bool IsLowerLetter(char c)
{
    return c >= 'a' && c <= 'z';
}

constexpr bool IsUrlSafe(char c)
{
    return IsLowerLetter(c) || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == ' ';
}

void AppendEscapedByte(EngineString& result, uint8_t byte)
{
    char escaped[3] = {'_', kLowerHexDigits[byte >> 4], kLowerHexDigits[byte & 15]};
    result.append(escaped, 3);
}

void AppendLowered(EngineString& result, const char* characters, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        result.push_back(ToLowerASCII(characters[i]));
}

bool IsReservedDeviceName(const char* name, uint32_t length)
{
    const void* dot = std::memchr(name, '.', length);
    if (dot == nullptr)
        return false;
    uint32_t dotPosition = uint32_t(static_cast<const char*>(dot) - name);
    if (dotPosition == 4)
        return (std::memcmp(name, "com", 3) == 0 || std::memcmp(name, "lpt", 3) == 0) && IsDigit(name[3]);
    if (dotPosition == 3)
        return std::memcmp(name, "con", 3) == 0 || std::memcmp(name, "nul", 3) == 0 || std::memcmp(name, "prn", 3) == 0;
    return false;
}
} // namespace

const char* GetInvalidFileNameChars()
{
    return kInvalidFileNameChars;
}

bool IsValidFileNameChar(char c)
{
    return !IsInvalidFileNameChar(c);
}

FileNameCheck CheckFileName(const EngineString& name)
{
    const char* characters = name.data();
    uint32_t length = name.size();
    for (uint32_t i = 0; i < length; ++i)
    {
        if (characters[i] == '/' || characters[i] == '\\')
            return kFileNameRefused;
    }
    if (length != 0)
    {
        if (IsReservedDeviceName(characters, length))
            return kFileNameRefused;
        char last = characters[length - 1];
        if (last == '.' || last == ' ')
            return kFileNameRefused;
        if (characters[0] == ' ')
            return kFileNameBadCharacter;
    }
    for (uint32_t i = 0; i < length; ++i)
    {
        if (IsInvalidFileNameChar(characters[i]))
            return kFileNameBadCharacter;
    }
    return kFileNameValid;
}

EngineString MakeValidFileName(const EngineString& name)
{
    uint32_t first = 0;
    while (first < name.size() && name[first] == ' ')
        ++first;
    EngineString repaired(name, first);
    if (repaired.empty())
        return repaired;
    char* characters = repaired.MutableData();
    if (characters == nullptr)
        return EngineString(kLabelString);
    uint32_t length = repaired.size();
    if (characters[length - 1] == ' ' || characters[length - 1] == '.')
        characters[length - 1] = '_';
    for (uint32_t i = 0; i < length; ++i)
    {
        if (IsInvalidFileNameChar(characters[i]))
            characters[i] = '_';
    }
    if (CheckFileName(repaired) != kFileNameValid)
        return EngineString(kLabelString);
    return repaired;
}

EngineString UrlToFileName(const EngineString& text)
{
    EngineString result(kLabelString);
    const char* characters = text.data();
    uint32_t length = text.size();
    uint32_t position = 0;
    while (position < length)
    {
        uint32_t special = position;
        while (special < length && IsUrlSafe(characters[special]))
            ++special;
        AppendLowered(result, characters + position, special - position);
        if (special == length)
            break;
        char c = characters[special];
        if (c == '%' && length - special > 2)
        {
            char decoded = ToLowerASCII(char((HexDigitValueOrZero(characters[special + 1]) << 4) |
                                             HexDigitValueOrZero(characters[special + 2])));
            if (decoded == ' ' || IsDigit(decoded) || IsLowerLetter(decoded))
                result.push_back(decoded);
            else if (decoded == '/')
                result.push_back('-');
            else
                AppendEscapedByte(result, uint8_t(decoded));
            position = special + 3;
        }
        else if (c == '?')
        {
            break;
        }
        else if (c == '/')
        {
            while (special < length && characters[special] == '/')
                ++special;
            result.push_back('-');
            position = special;
        }
        else
        {
            AppendEscapedByte(result, uint8_t(c));
            position = special + 1;
        }
    }
    return result;
}

EngineString UnescapeFileName(const EngineString& text)
{
    EngineString result(kLabelString);
    const char* characters = text.data();
    uint32_t length = text.size();
    uint32_t position = 0;
    while (position < length)
    {
        const void* found = std::memchr(characters + position, '_', length - position);
        if (found == nullptr)
        {
            result.append(characters + position, length - position);
            break;
        }
        uint32_t underscore = uint32_t(static_cast<const char*>(found) - characters);
        result.append(characters + position, underscore - position);
        // The escape is read as scanf reads "_%x", but never past its two characters.
        char escape[4] = {};
        uint32_t escapeLength = length - underscore < 3 ? length - underscore : 3;
        std::memcpy(escape, characters + underscore, escapeLength);
        unsigned int value = 0;
        if (std::sscanf(escape, "_%x", &value) != 1)
            value = ' ';
        result.push_back(char(value & 0xFF));
        position = underscore + 3;
    }
    return result;
}
