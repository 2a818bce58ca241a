#include "Runtime/Serialization/Json/JsonDocument.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/writer.h>

void* JsonAllocator::Malloc(size_t size)
{
    if (size == 0)
        return nullptr;
    return MallocWithLabel(size, 16, kLabelTempAlloc, 0, __FILE__, __LINE__);
}

void* JsonAllocator::Realloc(void* block, size_t oldSize, size_t newSize)
{
    return ReallocWithLabel(block, newSize, 16, kLabelTempAlloc, 0, __FILE__, __LINE__);
}

void JsonAllocator::Free(void* block)
{
    FreeWithLabel(block, kLabelTempAlloc);
}

namespace
{
// NaN and the infinities are numbers; no encoding check, normal-precision numbers, no comments or
// trailing commas, and nothing may follow the root value.
constexpr unsigned kEngineParseFlags = rapidjson::kParseNanAndInfFlag;

// Passes the parser's events on to the document and refuses nesting past kMaxJsonNestingDepth: the
// recursive parser would otherwise run off the thread's stack on hostile input, and so would destroying
// or printing what it built. A refusal ends the parse with RapidJSON's handler-error code.
template <typename Handler>
class DepthLimitedHandler
{
public:
    typedef char Ch;
    using SizeType = rapidjson::SizeType;

    explicit DepthLimitedHandler(Handler& handler) : m_Handler(handler) {}

    bool Null() { return m_Handler.Null(); }
    bool Bool(bool value) { return m_Handler.Bool(value); }
    bool Int(int value) { return m_Handler.Int(value); }
    bool Uint(unsigned value) { return m_Handler.Uint(value); }
    bool Int64(int64_t value) { return m_Handler.Int64(value); }
    bool Uint64(uint64_t value) { return m_Handler.Uint64(value); }
    bool Double(double value) { return m_Handler.Double(value); }
    bool RawNumber(const Ch* text, SizeType length, bool copy) { return m_Handler.RawNumber(text, length, copy); }
    bool String(const Ch* text, SizeType length, bool copy) { return m_Handler.String(text, length, copy); }
    bool Key(const Ch* text, SizeType length, bool copy) { return m_Handler.Key(text, length, copy); }
    bool StartObject() { return Enter() && m_Handler.StartObject(); }
    bool EndObject(SizeType memberCount)
    {
        --m_Depth;
        return m_Handler.EndObject(memberCount);
    }
    bool StartArray() { return Enter() && m_Handler.StartArray(); }
    bool EndArray(SizeType elementCount)
    {
        --m_Depth;
        return m_Handler.EndArray(elementCount);
    }

private:
    bool Enter() { return ++m_Depth <= kMaxJsonNestingDepth; }

    Handler& m_Handler;
    uint32_t m_Depth = 0;
};
} // namespace

template <unsigned ParseFlags, typename Stream>
int32_t JsonDocument::ParseStream(Stream& stream)
{
    // A failed parse leaves a null root; values built before the failure are freed by Populate.
    m_Document.SetNull();
    rapidjson::ParseResult result;
    auto generate = [&](Document& handler)
    {
        rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, JsonAllocator> reader(&m_Allocator);
        DepthLimitedHandler<Document> limited(handler);
        result = reader.template Parse<ParseFlags>(stream, limited);
        return !result.IsError();
    };
    m_Document.Populate(generate);
    m_ErrorCode = int32_t(result.Code());
    m_ErrorOffset = uint32_t(result.Offset());
    return m_ErrorCode;
}

int32_t ParseJsonDocument(JsonDocument& document, char* text, bool inSitu)
{
    if (!inSitu)
        return ParseJsonDocument(document, static_cast<const char*>(text));
    char empty[1] = {'\0'};
    rapidjson::GenericInsituStringStream<rapidjson::UTF8<>> stream(text != nullptr ? text : empty);
    return document.ParseStream<kEngineParseFlags | rapidjson::kParseInsituFlag>(stream);
}

int32_t ParseJsonDocument(JsonDocument& document, const char* text)
{
    rapidjson::GenericStringStream<rapidjson::UTF8<>> stream(text != nullptr ? text : "");
    return document.ParseStream<kEngineParseFlags>(stream);
}

namespace
{
// RapidJSON 1.1.0's English texts, kept here: scripts see them, and later releases of the library
// reword code 2.
constexpr const char* kParseErrorMessages[] = {
    "No error.",
    "The document is empty.",
    "The document root must not follow by other values.",
    "Invalid value.",
    "Missing a name for object member.",
    "Missing a colon after a name of object member.",
    "Missing a comma or '}' after an object member.",
    "Missing a comma or ']' after an array element.",
    "Incorrect hex digit after \\u escape in string.",
    "The surrogate pair in string is invalid.",
    "Invalid escape character in string.",
    "Missing a closing quotation mark in string.",
    "Invalid encoding in string.",
    "Number too big to be stored in double.",
    "Miss fraction part in number.",
    "Miss exponent in number.",
    "Terminate parsing due to Handler error.",
    "Unspecific syntax error.",
};
static_assert(sizeof(kParseErrorMessages) / sizeof(kParseErrorMessages[0]) ==
              size_t(rapidjson::kParseErrorUnspecificSyntaxError) + 1);
} // namespace

const char* GetJsonParseErrorMessage(int32_t code)
{
    if (code < 0 || code > int32_t(rapidjson::kParseErrorUnspecificSyntaxError))
        return "Unknown error.";
    return kParseErrorMessages[code];
}

void JsonStringBuffer::Grow(size_t count)
{
    uint64_t need = uint64_t(m_Bytes.size()) + count;
    uint64_t capacity = m_Bytes.capacity();
    while (capacity < need)
        capacity = capacity == 0 ? 1 : capacity * 2;
    if (capacity > UINT32_MAX || !m_Bytes.reserve(uint32_t(capacity)))
        m_Failed = true;
}

namespace
{
// The writers' nesting stacks start with room for 32 levels (256 bytes).
constexpr size_t kPrinterLevelDepth = 32;

template <typename Writer>
bool PrintWith(const JsonValue& value, JsonStringBuffer& buffer)
{
    JsonAllocator allocator;
    Writer writer(buffer, &allocator, kPrinterLevelDepth);
    if constexpr (requires { writer.SetIndent(' ', 4u); })
        writer.SetIndent(' ', 4);
    // The writer stops at a value it refuses and leaves a cut text that would pass for a whole one.
    if (value.Accept(writer) && !buffer.Failed())
        return true;
    LogMessage("JSON could not be printed: the document holds a value the printer refuses.", 0, __FILE__, __LINE__,
               kLogModeError);
    buffer.Clear();
    return false;
}
} // namespace

namespace detail
{
template <unsigned WriteFlags>
bool PrintJsonValueCompact(const JsonValue& value, JsonStringBuffer& buffer)
{
    return PrintWith<
        rapidjson::Writer<JsonStringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, JsonAllocator, WriteFlags>>(value,
                                                                                                              buffer);
}
template bool PrintJsonValueCompact<rapidjson::kWriteNoFlags>(const JsonValue&, JsonStringBuffer&);
template bool PrintJsonValueCompact<rapidjson::kWriteNanAndInfFlag>(const JsonValue&, JsonStringBuffer&);
} // namespace detail

bool PrintJsonValue(const JsonValue& value, JsonStringBuffer& buffer, bool pretty)
{
    if (!pretty)
        return detail::PrintJsonValueCompact<rapidjson::kWriteNanAndInfFlag>(value, buffer);
    return PrintWith<rapidjson::PrettyWriter<JsonStringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, JsonAllocator,
                                             rapidjson::kWriteNanAndInfFlag>>(value, buffer);
}

bool PrintJsonDocument(const JsonDocument& document, JsonStringBuffer& buffer, bool pretty)
{
    return PrintJsonValue(document.Root(), buffer, pretty);
}
