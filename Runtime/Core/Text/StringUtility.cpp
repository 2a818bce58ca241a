#include "Runtime/Core/Text/StringUtility.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"

#include <cstring>

namespace
{
template <bool kFoldCase>
int CompareUpTo(const char* a, const char* b, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        unsigned char ca = static_cast<unsigned char>(kFoldCase ? ToLowerASCII(a[i]) : a[i]);
        unsigned char cb = static_cast<unsigned char>(kFoldCase ? ToLowerASCII(b[i]) : b[i]);
        if (ca != cb)
            return int(ca) - int(cb);
        if (ca == 0)
            return 0;
    }
    return 0;
}

template <bool kFoldCase>
bool HasPrefix(const char* text, const char* prefix)
{
    for (uint32_t i = 0; prefix[i] != '\0'; ++i)
    {
        char t = kFoldCase ? ToLowerASCII(text[i]) : text[i];
        char p = kFoldCase ? ToLowerASCII(prefix[i]) : prefix[i];
        if (t != p)
            return false;
    }
    return true;
}

template <bool kFoldCase>
bool HasSuffix(const char* text, uint32_t textLength, const char* suffix, uint32_t suffixLength)
{
    if (textLength < suffixLength)
        return false;
    return CompareUpTo<kFoldCase>(text + textLength - suffixLength, suffix, suffixLength) == 0;
}

EngineString Concatenate(const char* first, uint32_t firstLength, const char* second, uint32_t secondLength)
{
    EngineString result;
    uint64_t total = uint64_t(firstLength) + secondLength;
    if (total > EngineString::kInlineCapacity && (total >= EngineString::npos || !result.Reserve(uint32_t(total))))
        return result;
    result.append(first, firstLength);
    result.append(second, secondLength);
    return result;
}

// The one splitting loop: appends the non-empty runs between separators under the label. With a
// maximum piece count above 0 the last piece is the unsplit rest; 0 or below means no limit.
template <typename IsSeparator>
void SplitPieces(const char* characters, uint32_t length, MemoryLabel label, IsSeparator isSeparator,
                 std::vector<EngineString>& pieces, int maxPieces)
{
    uint32_t position = 0;
    if (length == 0)
        return;
    if (maxPieces != 1)
    {
        // 0 or below: no limit, the count is never lowered to 1.
        int remaining = maxPieces > 0 ? maxPieces : 0;
        for (;;)
        {
            uint32_t separator = position;
            while (separator < length && !isSeparator(characters[separator]))
                ++separator;
            if (separator == length)
                break;
            if (separator > position)
            {
                pieces.emplace_back(characters + position, separator - position, label);
                if (remaining > 0)
                    --remaining;
            }
            position = separator + 1;
            if (remaining == 1 || position >= length)
                break;
        }
    }
    if (position < length)
        pieces.emplace_back(characters + position, length - position, label);
}
} // namespace

char* CopyTextWithLabel(const char* text, MemoryLabel label, size_t alignment)
{
    size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(MallocWithLabel(length, alignment, label));
    if (copy != nullptr)
        std::memcpy(copy, text, length);
    return copy;
}

bool StartsWith(const char* text, const char* prefix)
{
    return HasPrefix<false>(text, prefix);
}

bool StartsWith(const EngineString& text, const char* prefix)
{
    return HasPrefix<false>(text.data(), prefix);
}

bool StartsWithCaseInsensitive(const char* text, const char* prefix)
{
    return HasPrefix<true>(text, prefix);
}

bool StartsWithCaseInsensitive(const EngineString& text, const char* prefix)
{
    return HasPrefix<true>(text.data(), prefix);
}

bool EndsWith(const char* text, uint32_t textLength, const char* suffix, uint32_t suffixLength)
{
    return HasSuffix<false>(text, textLength, suffix, suffixLength);
}

bool EndsWith(const EngineString& text, const char* suffix)
{
    return HasSuffix<false>(text.data(), text.size(), suffix, uint32_t(std::strlen(suffix)));
}

bool EndsWithCaseInsensitive(const char* text, uint32_t textLength, const char* suffix, uint32_t suffixLength)
{
    return HasSuffix<true>(text, textLength, suffix, suffixLength);
}

bool EndsWithCaseInsensitive(const EngineString& text, const char* suffix)
{
    return HasSuffix<true>(text.data(), text.size(), suffix, uint32_t(std::strlen(suffix)));
}

int CompareCaseInsensitive(const char* a, const char* b)
{
    return CompareUpTo<true>(a, b, 0xFFFFFFFFu);
}

int CompareCaseInsensitiveN(const char* a, const char* b, uint32_t count)
{
    return CompareUpTo<true>(a, b, count);
}

int CompareBytes(const char* a, const char* b)
{
    return CompareUpTo<false>(a, b, 0xFFFFFFFFu);
}

EngineString ToLower(const EngineString& text)
{
    const char* characters = text.data();
    uint32_t length = text.size();
    uint32_t first = 0;
    while (first < length && ToLowerASCII(characters[first]) == characters[first])
        ++first;
    if (first == length)
        return text; // nothing to fold: a reference stays one
    EngineString result(characters, length, text.GetLabel());
    if (result.size() != length)
        return EngineString(text.GetLabel());
    char* folded = result.MutableData();
    for (uint32_t i = first; i < length; ++i)
        folded[i] = ToLowerASCII(folded[i]);
    return result;
}

EngineString StringConcat(const char* first, const char* second)
{
    return Concatenate(first, uint32_t(std::strlen(first)), second, uint32_t(std::strlen(second)));
}

EngineString StringConcat(const char* first, const EngineString& second)
{
    return Concatenate(first, uint32_t(std::strlen(first)), second.data(), second.size());
}

EngineString StringConcat(const EngineString& first, const char* second)
{
    return Concatenate(first.data(), first.size(), second, uint32_t(std::strlen(second)));
}

EngineString JoinWithSeparator(const EngineString& first, const EngineString& separator, const EngineString& second)
{
    EngineString result(first);
    bool complete = result.size() == first.size();
    if (complete && !first.empty() && !second.empty())
        complete = result.append(separator);
    if (!complete || !result.append(second))
        return EngineString(first.GetLabel());
    return result;
}

EngineString TrimString(const EngineString& text, const EngineString& characters)
{
    if (characters.empty())
        return text;
    auto inSet = [&characters](char c) { return std::memchr(characters.data(), c, characters.size()) != nullptr; };
    const char* data = text.data();
    uint32_t begin = 0;
    uint32_t end = text.size();
    while (begin < end && inSet(data[begin]))
        ++begin;
    while (end > begin && inSet(data[end - 1]))
        --end;
    if (begin == end)
        return EngineString();
    return EngineString(data + begin, end - begin, text.GetLabel());
}

void SplitString(const EngineString& text, char separator, std::vector<EngineString>& pieces, int maxPieces)
{
    SplitPieces(
        text.data(), text.size(), text.GetLabel(), [separator](char c) { return c == separator; }, pieces, maxPieces);
}

void SplitString(const EngineString& text, const char* separators, std::vector<EngineString>& pieces, int maxPieces)
{
    uint32_t count = uint32_t(std::strlen(separators));
    SplitPieces(
        text.data(), text.size(), text.GetLabel(),
        [separators, count](char c) { return std::memchr(separators, c, count) != nullptr; }, pieces, maxPieces);
}

std::vector<EngineString> SplitStringAt(const char* characters, uint32_t length, char separator)
{
    std::vector<EngineString> pieces;
    SplitPieces(
        characters, length, kLabelString, [separator](char c) { return c == separator; }, pieces, 0);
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
