#include "Runtime/GfxDevice/Programs/ShaderSourceText.h"

#include <cstring>

namespace
{
bool IsSpace(char c)
{
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

void AppendRange(EngineString& target, const EngineString& source, uint32_t begin, uint32_t end)
{
    if (end > begin)
        target.append(source.data() + begin, end - begin);
}
} // namespace

EngineString ExtractIfdefBlock(const EngineString& name, const EngineString& source, EngineString* rest)
{
    EngineString tag("#ifdef ", 7, source.GetLabel());
    tag.append(name);
    EngineString result(source.GetLabel());
    if (rest != nullptr)
    {
        *rest = EngineString(source.GetLabel());
    }

    const uint32_t length = source.size();
    uint32_t search = 0;
    uint32_t keptFrom = 0;
    bool removedAny = false;
    for (;;)
    {
        uint32_t open = source.Find(tag, search);
        if (open == EngineString::npos)
            break;
        uint32_t bodyStart = open + tag.size();
        if (bodyStart >= length || !IsSpace(source[bodyStart]))
        {
            // A longer name that begins with this one opens no block of it.
            search = bodyStart;
            continue;
        }
        int32_t depth = 1;
        uint32_t scan = bodyStart;
        uint32_t close = EngineString::npos;
        while (depth > 0)
        {
            uint32_t endif = source.Find("#endif", scan);
            if (endif == EngineString::npos)
                break;
            uint32_t nested = length - scan >= 3 ? source.Find("#if", scan) : EngineString::npos;
            if (nested != EngineString::npos && nested < endif)
            {
                ++depth;
                scan = nested + 1;
            }
            else
            {
                --depth;
                scan = endif + 1;
                close = endif;
            }
        }
        if (depth > 0)
            break; // unterminated: the block stays in the rest
        AppendRange(result, source, bodyStart, close);
        if (rest != nullptr)
            AppendRange(*rest, source, keptFrom, open);
        // The removed block takes "#endif" and the one character after it, within the source.
        keptFrom = close + 6 + 1;
        if (keptFrom > length)
            keptFrom = length;
        removedAny = true;
        search = close + 1;
    }
    if (rest != nullptr)
    {
        if (result.empty())
            *rest = source;
        else if (removedAny && keptFrom < length)
            AppendRange(*rest, source, keptFrom, length);
    }
    return result;
}

bool IsArrayParameterName(const char* name, int32_t length, int32_t arraySize, bool* endsWithIndexZero)
{
    bool indexZero = length > 3 && std::memcmp(name + length - 3, "[0]", 3) == 0 && name[length] == '\0';
    if (endsWithIndexZero != nullptr)
        *endsWithIndexZero = indexZero;
    return arraySize >= 2 || indexZero;
}
