#include "Runtime/Core/Paths/PathNormalization.h"

#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Text/StringUtility.h"

namespace
{
constexpr bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool IsDotDot(const char* characters, uint32_t length)
{
    return length == 2 && characters[0] == '.' && characters[1] == '.';
}

// Length of the root of a text that starts with a prefix of prefixLength characters, the root holding
// componentCount components after it. The '/' that ends the root is not part of it.
uint32_t MeasureRoot(const EngineString& text, uint32_t prefixLength, uint32_t componentCount)
{
    uint32_t length = text.size();
    if (length < prefixLength + 2)
        return prefixLength < length ? prefixLength : length;
    uint32_t first = text.Find('/', prefixLength + 1);
    if (first == EngineString::npos)
        return prefixLength;
    if (componentCount == 1)
        return first;
    uint32_t second = text.Find('/', first + 1);
    return second == EngineString::npos ? first : second;
}

void RemoveFront(EngineString& text, uint32_t count)
{
    if (count != 0)
        text.Assign(text.data() + count, text.size() - count);
}
} // namespace

EngineString NormalizePath(const EngineString& path, bool relative)
{
    const char* input = path.data();
    uint32_t length = path.size();
    EngineString result(path.GetLabel());
    // Each kept component is written with a '/' after it, which the input had for all but its last
    // component: one character more than the input is the most the walk can write.
    if (length == 0 || !result.resize(length + 1))
        return result;
    char* output = result.MutableData();
    if (output == nullptr)
        return EngineString(path.GetLabel());

    bool leadingSlash = IsSeparator(input[0]);
    bool trailingSlash = IsSeparator(input[length - 1]);
    uint32_t base = leadingSlash && !relative ? 1 : 0;
    if (base == 1)
        output[0] = '/';
    // Each kept component is written followed by '/'; keptDotDots counts the ".." that lead the result
    // because they had nothing to cancel.
    uint32_t write = base;
    uint32_t componentCount = 0;
    uint32_t keptDotDots = 0;

    uint32_t read = 0;
    while (read < length)
    {
        while (read < length && IsSeparator(input[read]))
            ++read;
        uint32_t start = read;
        while (read < length && !IsSeparator(input[read]))
            ++read;
        uint32_t size = read - start;
        if (size == 0 || (size == 1 && input[start] == '.'))
            continue;
        if (IsDotDot(input + start, size))
        {
            if (componentCount > keptDotDots)
            {
                // Drop the last component and its '/'.
                uint32_t end = write - 1;
                while (end > base && output[end - 1] != '/')
                    --end;
                write = end;
                --componentCount;
                continue;
            }
            if (componentCount == 0 && relative)
                continue;
            ++keptDotDots;
        }
        std::memcpy(output + write, input + start, size);
        write += size;
        output[write++] = '/';
        ++componentCount;
    }

    if (componentCount == 0)
        write = 0;
    else if (!trailingSlash)
        --write;
    result.resize(write);
    return result;
}

EngineString StripPathRoot(const EngineString& path)
{
    EngineString text(path);
    ConvertBackslashesToSlashes(text);

    if (StartsWith(text, "//?/"))
    {
        uint32_t prefixLength = text.size() >= 8 && std::memcmp(text.data() + 4, "UNC/", 4) == 0 ? 8 : 4;
        uint32_t componentCount = text.size() > 4 && text.Find(':', 4) != EngineString::npos ? 1 : 2;
        RemoveFront(text, MeasureRoot(text, prefixLength, componentCount));
    }
    if (StartsWith(text, "//./"))
        RemoveFront(text, MeasureRoot(text, 4, 1));
    if (text.size() > 1 && StartsWith(text, "//"))
        RemoveFront(text, MeasureRoot(text, 2, 2));
    uint32_t colon = text.Find(':');
    if (colon != EngineString::npos)
        RemoveFront(text, colon + 1);
    return text;
}
