#include "Runtime/Core/Text/TextTransforms.h"

#include <cstring>
#include <utility>

namespace
{
bool IsASCIILetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

const char* EscapeOf(char c)
{
    return c == '\r' ? "\\r" : c == '\n' ? "\\n" : "\\\\";
}
} // namespace

void EscapeString(EngineString& text)
{
    const char* characters = text.c_str();
    const char* end = characters + text.size();
    const char* hit = std::strpbrk(characters, "\r\n\\");
    if (hit == nullptr)
        return;

    EngineString working(kLabelString);
    bool complete = working.Reserve(text.size() + text.size() / 16);
    const char* cursor = characters;
    while (complete && hit != nullptr)
    {
        complete = working.append(cursor, uint32_t(hit - cursor)) && working.append(EscapeOf(*hit), 2);
        cursor = hit + 1;
        hit = std::strpbrk(cursor, "\r\n\\");
    }
    if (complete && working.append(cursor, uint32_t(end - cursor)))
        text = std::move(working);
}

void UnescapeString(EngineString& text)
{
    uint32_t length = text.size();
    const char* characters = text.c_str();
    const char* end = characters + length;
    const char* slash = static_cast<const char*>(std::memchr(characters, '\\', length));
    if (slash == nullptr)
        return;

    EngineString working(kLabelString);
    bool complete = working.Reserve(length);
    const char* cursor = characters;
    while (complete && slash != nullptr)
    {
        complete = working.append(cursor, uint32_t(slash - cursor));
        const char* next = slash + 1;
        char kept;
        if (next == end || *next == '\0')
        {
            // Nothing to escape: the backslash stays and what follows is ordinary text.
            kept = '\\';
            cursor = next;
        }
        else
        {
            kept = *next == 'n' ? '\n' : *next == 'r' ? '\r' : *next;
            cursor = next + 1;
        }
        complete = complete && working.push_back(kept);
        slash = static_cast<const char*>(std::memchr(cursor, '\\', uint32_t(end - cursor)));
    }
    if (!complete || !working.append(cursor, uint32_t(end - cursor)))
        return;
    // Every escape shortens the text, so an equal length means nothing was unescaped.
    if (working.size() != length)
        text = std::move(working);
}

EngineString RemoveWhitespace(const EngineString& text)
{
    const char* characters = text.data();
    uint32_t length = text.size();
    uint32_t i = 0;
    while (i < length && !IsWhiteSpaceByte(characters[i]))
        ++i;
    if (i == length)
        return text;

    EngineString result(kLabelString);
    if (!result.Reserve(length))
        return result;
    uint32_t runStart = 0;
    for (; i < length; ++i)
    {
        if (!IsWhiteSpaceByte(characters[i]))
            continue;
        result.append(characters + runStart, i - runStart);
        runStart = i + 1;
    }
    result.append(characters + runStart, length - runStart);
    return result;
}

namespace detail
{
void ReplaceAllWithLabel(EngineString& text, const char* find, uint32_t findLength, const char* replacement,
                         uint32_t replacementLength, uint32_t start, MemoryLabel workingLabel)
{
    uint32_t length = text.size();
    if (findLength == 0 || start >= length)
        return;

    if (findLength == 1 && replacementLength == 1)
    {
        // Taken before the text is made writable: find and replacement may point into it.
        char from = find[0];
        char to = replacement[0];
        char* characters = text.MutableData();
        if (characters == nullptr)
            return;
        for (uint32_t i = start; i < length; ++i)
        {
            if (characters[i] == from)
                characters[i] = to;
        }
        return;
    }

    const char* characters = text.c_str();
    EngineString working(workingLabel);
    bool complete = working.Reserve(length) && working.append(characters, start);
    uint32_t position = start;
    while (complete)
    {
        uint32_t hit = text.Find(find, position, findLength);
        if (hit == EngineString::npos)
            break;
        complete =
            working.append(characters + position, hit - position) && working.append(replacement, replacementLength);
        position = hit + findLength;
    }
    if (complete && working.append(characters + position, length - position))
        text = std::move(working);
}
} // namespace detail

void SplitArguments(const EngineString& text, std::vector<EngineString>& arguments)
{
    const char* characters = text.data();
    uint32_t length = text.size();
    const EngineString quote("\"");
    const EngineString nothing;
    uint32_t i = 0;
    for (;;)
    {
        while (i < length && IsWhiteSpaceByte(characters[i]))
            ++i;
        if (i >= length)
            return;
        uint32_t begin = i;
        bool quoted = false;
        for (; i < length; ++i)
        {
            if (characters[i] == '"')
                quoted = !quoted;
            else if (!quoted && IsWhiteSpaceByte(characters[i]))
                break;
        }
        EngineString argument(characters + begin, i - begin, kLabelString);
        ReplaceAll(argument, quote, nothing, 0);
        arguments.push_back(std::move(argument));
    }
}

bool HasURLScheme(const EngineString& text)
{
    const char* characters = text.data();
    for (uint32_t i = 0; IsASCIILetter(characters[i]); ++i)
    {
        if (characters[i + 1] == ':')
            return characters[i + 2] == '/' && characters[i + 3] == '/';
    }
    return false;
}

bool IsUTF16ASCII(const uint16_t* units, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (units[i] >= 128)
            return false;
    }
    return true;
}

bool UTF16ToASCII(char* destination, const uint16_t* units, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (units[i] >= 128)
            return false;
        destination[i] = char(units[i]);
    }
    return true;
}

void NarrowUTF16(char* destination, const uint16_t* units, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        destination[i] = char(units[i] & 0xFF);
}
