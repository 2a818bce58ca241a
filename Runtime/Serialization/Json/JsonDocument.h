#pragma once

// The text layer under the JSON field reader and writer: RapidJSON documents whose every block lives
// under "TempAlloc", parsing (in situ or copying) with the engine's options, the parse-error texts, and
// compact or pretty printing into a byte buffer. Documents are short-lived and belong to one thread.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabel.h"

#include <rapidjson/document.h>
#include <rapidjson/writer.h>

#include <cstddef>
#include <cstdint>

static_assert(rapidjson::kWriteDefaultFlags == rapidjson::kWriteNanAndInfFlag,
              "RapidJSON must be included with RAPIDJSON_WRITE_DEFAULT_FLAGS=kWriteNanAndInfFlag (VeltoJson sets it)");

// RapidJSON's allocator concept over the engine allocator: "TempAlloc", alignment 16, every block freed
// on its own when its value dies (no pool). It holds no state; any number of documents may share one.
class JsonAllocator
{
public:
    static const bool kNeedFree = true;

    void* Malloc(size_t size);
    // Null allocates, size 0 frees.
    void* Realloc(void* block, size_t oldSize, size_t newSize);
    static void Free(void* block);
};

using JsonValue = rapidjson::GenericValue<rapidjson::UTF8<>, JsonAllocator>;

// The deepest nesting of arrays and objects a parse accepts; the parser, the destructor and the printers
// recurse once per level, and engine documents stay far below it.
constexpr uint32_t kMaxJsonNestingDepth = 256;

// Parse-error codes are RapidJSON's (0 = success); these are the ones callers test.
constexpr int32_t kJsonParseErrorNone = 0;
constexpr int32_t kJsonParseErrorDocumentEmpty = 1;
constexpr int32_t kJsonParseErrorRootNotSingular = 2;
constexpr int32_t kJsonParseErrorTermination = 16;

// A document: its root value (null when fresh or after a failed parse) and the result of the last parse.
class JsonDocument
{
public:
    JsonDocument() : m_Document(&m_Allocator, kWorkingStackBytes, &m_Allocator) {}
    explicit JsonDocument(rapidjson::Type rootType)
        : m_Document(rootType, &m_Allocator, kWorkingStackBytes, &m_Allocator)
    {
    }
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    JsonValue& Root() { return m_Document; }
    const JsonValue& Root() const { return m_Document; }
    JsonAllocator& GetAllocator() { return m_Allocator; }

    int32_t GetParseError() const { return m_ErrorCode; }
    bool HasParseError() const { return m_ErrorCode != kJsonParseErrorNone; }
    // Byte offset in the text at which the last parse failed.
    uint32_t GetErrorOffset() const { return m_ErrorOffset; }

private:
    using Document = rapidjson::GenericDocument<rapidjson::UTF8<>, JsonAllocator, JsonAllocator>;
    static constexpr size_t kWorkingStackBytes = 1024;

    friend int32_t ParseJsonDocument(JsonDocument& document, char* text, bool inSitu);
    friend int32_t ParseJsonDocument(JsonDocument& document, const char* text);
    // Defined and used in JsonDocument.cpp only.
    template <unsigned ParseFlags, typename Stream>
    int32_t ParseStream(Stream& stream);

    // Declared first: the document keeps its address.
    JsonAllocator m_Allocator;
    Document m_Document;
    int32_t m_ErrorCode = kJsonParseErrorNone;
    uint32_t m_ErrorOffset = 0;
};

// The handler that JsonValueBuilder's generators drive: RapidJSON's SAX calls (Null, Bool, Int, Uint,
// Int64, Uint64, Double, String, Key, StartObject, EndObject, StartArray, EndArray). A name or string
// passed with copy false is referenced, not copied.
using JsonValueHandler = rapidjson::GenericDocument<rapidjson::UTF8<>, JsonAllocator, JsonAllocator>;

// Builds one value from SAX events, with every object and array holding exactly its members and
// elements: AddMember gives each new object room for 16 members, which for many small records costs
// far more memory than their members. generator(handler) sends the events of one value and answers
// true; then the value replaces target (whose old value is freed) and the call answers true. A
// generator answering false leaves target as it was, and everything built is freed. valueHint is a
// guess at the most values open at once (the handler's stack grows past it).
template <typename Generator>
bool BuildJsonValue(JsonValue& target, uint32_t valueHint, Generator&& generator)
{
    JsonAllocator allocator;
    JsonValueHandler handler(&allocator, size_t(valueHint) * sizeof(JsonValue), &allocator);
    bool succeeded = false;
    auto run = [&](JsonValueHandler& h)
    {
        succeeded = generator(h);
        return succeeded;
    };
    handler.Populate(run);
    if (!succeeded)
        return false;
    target.Swap(handler);
    return true;
}

// Parses the NUL-terminated text into the document and returns the error code (0 on success). In situ,
// strings are decoded inside the text, which must then outlive the document unchanged; otherwise they are
// copied. NaN, Inf, Infinity (optionally negative) read as doubles; UTF-8 is not validated; one value
// only, with white space around it. On failure the root is null. A null text reads as empty.
int32_t ParseJsonDocument(JsonDocument& document, char* text, bool inSitu);
int32_t ParseJsonDocument(JsonDocument& document, const char* text);

// The English text of a parse-error code (RapidJSON 1.1.0's); "Unknown error." outside 0..17.
const char* GetJsonParseErrorMessage(int32_t code);

// The output stream of the printers: bytes appended to an array under "TempAlloc" whose capacity
// doubles when full (0 grows to 1). It holds exactly the printed bytes, without a terminator.
class JsonStringBuffer
{
public:
    typedef char Ch;

    JsonStringBuffer() : m_Bytes(kLabelTempAlloc) {}

    void Put(char c)
    {
        if (!m_Bytes.push_back(c)) [[unlikely]]
            m_Failed = true;
    }
    // Room for count more bytes, by doubling; the printers then append with PutUnsafe.
    void Reserve(size_t count)
    {
        if (m_Bytes.size() + count > m_Bytes.capacity()) [[unlikely]]
            Grow(count);
    }
    // After Reserve this never grows; a failed Reserve makes it try once more and fail.
    void PutUnsafe(char c) { Put(c); }
    void Flush() {}

    const char* GetData() const { return m_Bytes.data(); }
    uint32_t GetSize() const { return m_Bytes.size(); }
    // Set when a byte could not be appended.
    bool Failed() const { return m_Failed; }
    void Clear()
    {
        m_Bytes.clear();
        m_Failed = false;
    }

private:
    void Grow(size_t count);

    dynamic_array<char> m_Bytes;
    bool m_Failed = false;
};

// The printers' fast path (found by argument-dependent lookup, ahead of RapidJSON's generic forms).
inline void PutReserve(JsonStringBuffer& stream, size_t count)
{
    stream.Reserve(count);
}
inline void PutUnsafe(JsonStringBuffer& stream, char c)
{
    stream.PutUnsafe(c);
}

// Prints the document's root into the buffer, compact or with each member and element on a line of its
// own indented by 4 spaces per level. Doubles take the shortest form that reads back (2.0, not 2); NaN,
// Infinity and -Infinity print as the parser reads them. Printing leaves the document as it was. A value
// the printer refuses logs an error and leaves the buffer empty: false.
bool PrintJsonDocument(const JsonDocument& document, JsonStringBuffer& buffer, bool pretty);
bool PrintJsonValue(const JsonValue& value, JsonStringBuffer& buffer, bool pretty);

namespace detail
{
// The compact printer with the writer flags given; the failure path is reachable through it in tests.
template <unsigned WriteFlags>
bool PrintJsonValueCompact(const JsonValue& value, JsonStringBuffer& buffer);
} // namespace detail
