#include "Runtime/Core/Text/FormatString.h"

#include "Runtime/Core/Memory/AllocationOverflowReport.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"

#include <cstdio>
#include <cstring>

namespace
{
constexpr uint32_t kMaxPlaceholderArguments = 10;
// Expansions of fewer bytes than this (terminator included) are built on the stack.
constexpr uint32_t kPlaceholderStackBufferSize = 2000;

struct ExpansionCounter
{
    // 64 bits: repeated long arguments can expand past what a 32-bit size holds.
    uint64_t count = 0;
    void Put(char) { ++count; }
    void Put(const char*, uint32_t length) { count += length; }
};

struct ExpansionWriter
{
    char* cursor;
    void Put(char c) { *cursor++ = c; }
    void Put(const char* text, uint32_t length)
    {
        std::memcpy(cursor, text, length);
        cursor += length;
    }
};

const char* EndOfText(const char* p)
{
    return p + std::strlen(p);
}

// One pass over the message; the counting and the writing pass run the same rules.
template <typename Output>
void ExpandPlaceholders(const char* message, const char* const* arguments, const uint32_t* lengths,
                        uint32_t argumentCount, Output& output)
{
    const char* p = message;
    while (*p != '\0')
    {
        char c = *p;
        if (c == '}')
        {
            output.Put('}');
            p += p[1] == '}' ? 2 : 1;
            continue;
        }
        if (c != '{')
        {
            output.Put(c);
            ++p;
            continue;
        }
        char next = p[1];
        if (next == '{')
        {
            output.Put('{');
            p += 2;
            continue;
        }
        const char* close = std::strchr(p + 1, '}');
        const char* stop = close != nullptr ? close : EndOfText(p + 1);
        if (next >= '0' && next <= '9')
        {
            uint32_t index = uint32_t(next - '0');
            if (index < argumentCount)
            {
                output.Put(arguments[index], lengths[index]);
            }
            else
            {
                output.Put('{');
                output.Put(p + 1, uint32_t(stop - (p + 1)));
                output.Put('}');
            }
        }
        // Anything else between braces is dropped, up to and including the closing brace.
        p = close != nullptr ? close + 1 : stop;
    }
    output.Put('\0');
}
} // namespace

namespace detail
{
EngineString VFormatStringWithLabel(MemoryLabel label, const char* format, va_list args)
{
    char buffer[kFormatStringBufferSize];
    int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
    if (length < 0)
        return EngineString(label);
    uint32_t kept = uint32_t(length) < sizeof(buffer) ? uint32_t(length) : uint32_t(sizeof(buffer) - 1);
    return EngineString(buffer, kept, label);
}

EngineString FormatStringWithLabel(MemoryLabel label, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    EngineString result = VFormatStringWithLabel(label, format, args);
    va_end(args);
    return result;
}

EngineString FormatPlaceholdersWithLabels(MemoryLabel resultLabel, MemoryLabel scratchLabel, const char* message,
                                          const char* const* arguments, uint32_t argumentCount)
{
    if (argumentCount == 0)
        return EngineString(message, uint32_t(std::strlen(message)), resultLabel);
    if (argumentCount > kMaxPlaceholderArguments)
        argumentCount = kMaxPlaceholderArguments;
    uint32_t lengths[kMaxPlaceholderArguments];
    for (uint32_t i = 0; i < argumentCount; ++i)
        lengths[i] = uint32_t(std::strlen(arguments[i]));

    ExpansionCounter counter;
    ExpandPlaceholders(message, arguments, lengths, argumentCount, counter);
    if (counter.count > EngineString::npos - 1)
    {
        ReportAllocationOverflow(0);
        return EngineString(resultLabel);
    }
    uint32_t expandedSize = uint32_t(counter.count);

    char stackBuffer[kPlaceholderStackBufferSize];
    char* buffer = stackBuffer;
    if (expandedSize >= kPlaceholderStackBufferSize)
    {
        buffer = static_cast<char*>(MallocWithLabel(expandedSize, 16, scratchLabel));
        if (buffer == nullptr)
            return EngineString(resultLabel);
    }
    ExpansionWriter writer{buffer};
    ExpandPlaceholders(message, arguments, lengths, argumentCount, writer);
    EngineString result(buffer, expandedSize - 1, resultLabel);
    if (buffer != stackBuffer)
        FreeWithLabel(buffer, scratchLabel);
    return result;
}
} // namespace detail

EngineString VFormatString(const char* format, va_list args)
{
    return detail::VFormatStringWithLabel(kLabelString, format, args);
}

EngineString FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    EngineString result = detail::VFormatStringWithLabel(kLabelString, format, args);
    va_end(args);
    return result;
}

EngineString FormatTempString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    EngineString result = detail::VFormatStringWithLabel(kLabelTempAlloc, format, args);
    va_end(args);
    return result;
}

int VFormatBuffer(char* buffer, uint32_t bufferSize, const char* format, va_list args)
{
    return std::vsnprintf(buffer, bufferSize, format, args);
}

int FormatBuffer(char* buffer, uint32_t bufferSize, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(buffer, bufferSize, format, args);
    va_end(args);
    return length;
}

int VFormattedLength(const char* format, va_list args)
{
    int length = std::vsnprintf(nullptr, 0, format, args);
    return length < 0 ? -1 : length;
}

EngineString FormatPlaceholders(const char* message, ...)
{
    const char* arguments[kMaxPlaceholderArguments];
    uint32_t count = 0;
    va_list list;
    va_start(list, message);
    while (count < kMaxPlaceholderArguments)
    {
        const char* argument = va_arg(list, const char*);
        if (argument == nullptr)
            break;
        arguments[count++] = argument;
    }
    va_end(list);
    return detail::FormatPlaceholdersWithLabels(kLabelString, kLabelTempAlloc, message, arguments, count);
}
