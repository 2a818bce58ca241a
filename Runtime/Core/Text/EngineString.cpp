#include "Runtime/Core/Text/EngineString.h"

#include "Runtime/Core/Memory/AllocationOverflowReport.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"

#include <cstddef>
#include <cstring>

// The layout is shared with code that reads strings in place (the managed runtime's views of them).
struct EngineStringLayout
{
    static_assert(sizeof(EngineString) == 28);
    static_assert(offsetof(EngineString, m_Heap) == 0);
    static_assert(offsetof(EngineString, m_Inline) == 4 && offsetof(EngineString, m_Capacity) == 4);
    static_assert(offsetof(EngineString, m_Length) == 20);
    static_assert(offsetof(EngineString, m_Label) == 24);
};

namespace
{
// Largest capacity whose buffer size (capacity + 1) still fits in 32 bits.
constexpr uint64_t kMaxCapacity = EngineString::npos - 1;

bool ReportLengthOverflow()
{
    ReportAllocationOverflow(0);
    return false;
}

} // namespace

bool EngineString::CopyToNewBuffer(const char* characters, uint32_t count, uint32_t capacity)
{
    char* buffer = static_cast<char*>(MallocWithLabel(size_t(capacity) + 1, 16, m_Label));
    if (buffer == nullptr)
        return false;
    std::memcpy(buffer, characters, count);
    buffer[count] = '\0';
    m_Heap = buffer;
    m_Capacity = capacity;
    return true;
}

EngineString::EngineString(MemoryLabel label) : m_Heap(nullptr), m_Capacity(0), m_Length(0), m_Label(label) {}

EngineString::EngineString(const char* text) : EngineString(kLabelString)
{
    Assign(text, uint32_t(std::strlen(text)));
}

EngineString::EngineString(const char* characters, uint32_t count, MemoryLabel label) : EngineString(label)
{
    Assign(characters, count);
}

EngineString::EngineString(const EngineString& source, uint32_t position, uint32_t count) : EngineString(source.m_Label)
{
    if (position > source.m_Length)
        position = source.m_Length;
    uint32_t remaining = source.m_Length - position;
    Assign(source.data() + position, count < remaining ? count : remaining);
}

void EngineString::CopyHeapText(const EngineString& source)
{
    if (source.IsReference())
    {
        m_Heap = source.m_Heap;
        m_Capacity = 0;
        return;
    }
    // Copies are exact: the buffer holds the length, not the source's capacity.
    if (m_Length <= kInlineCapacity)
    {
        std::memcpy(m_Inline, source.m_Heap, m_Length + 1);
        return;
    }
    if (!CopyToNewBuffer(source.m_Heap, m_Length, m_Length))
        ResetToEmptyInline();
}

EngineString::EngineString(EngineString&& source) noexcept
    : m_Heap(source.m_Heap), m_Length(source.m_Length), m_Label(source.m_Label)
{
    std::memcpy(m_Inline, source.m_Inline, sizeof(m_Inline));
    source.ResetToEmptyInline();
}

EngineString EngineString::EngineStringFromCString(const char* text)
{
    return EngineString(text);
}

EngineString EngineString::Reference(const char* text, uint32_t length, MemoryLabel label)
{
    EngineString result(label);
    result.AssignReference(text, length);
    return result;
}

void EngineString::AssignReference(const char* text, uint32_t length)
{
    Deallocate();
    m_Heap = const_cast<char*>(text); // never written through: the capacity word 0 marks it borrowed
    m_Capacity = 0;
    m_Length = length;
}

EngineString& EngineString::operator=(const EngineString& source)
{
    if (this == &source)
        return *this;
    if (source.IsReference())
        AssignReference(source.m_Heap, source.m_Length);
    else
        Assign(source.data(), source.m_Length);
    return *this;
}

EngineString& EngineString::operator=(EngineString&& source) noexcept
{
    if (this == &source)
        return *this;
    // A buffer can change hands only between strings of one label: it is freed under the label it
    // was allocated with.
    if (source.IsOwnedHeap() && source.m_Label == m_Label)
    {
        Deallocate();
        m_Heap = source.m_Heap;
        m_Capacity = source.m_Capacity;
        m_Length = source.m_Length;
        source.ResetToEmptyInline();
        return *this;
    }
    return *this = static_cast<const EngineString&>(source);
}

EngineString& EngineString::operator=(const char* text)
{
    Assign(text, uint32_t(std::strlen(text)));
    return *this;
}

bool EngineString::assign(const char* text)
{
    return Assign(text, uint32_t(std::strlen(text)));
}

bool EngineString::AddressInText(const char* p) const
{
    uintptr_t start = uintptr_t(data());
    return uintptr_t(p) >= start && uintptr_t(p) < start + m_Length;
}

bool EngineString::Assign(const char* characters, uint32_t count)
{
    if (AddressInText(characters))
    {
        // Characters of the own text: only those up to its end exist.
        uint32_t available = uint32_t(data() + m_Length - characters);
        if (count > available)
            count = available;
        // They move to the front in place. A reference is never written to: it takes the copying path
        // below, and its text stays valid while it is copied.
        if (!IsReference())
        {
            char* text = Storage();
            if (characters != text)
                std::memmove(text, characters, count);
            text[count] = '\0';
            m_Length = count;
            return true;
        }
    }

    if ((IsInline() && count <= kInlineCapacity) || (IsOwnedHeap() && m_Capacity >= count))
    {
        char* text = Storage();
        if (count != 0)
            std::memcpy(text, characters, count);
        text[count] = '\0';
        m_Length = count;
        return true;
    }

    if (count > kMaxCapacity)
        return ReportLengthOverflow();
    // The new storage is filled before the old buffer goes, so a failed allocation keeps the old text.
    char* oldBuffer = IsOwnedHeap() ? m_Heap : nullptr;
    if (count <= kInlineCapacity)
    {
        if (count != 0)
            std::memcpy(m_Inline, characters, count);
        m_Heap = nullptr;
        m_Inline[count] = '\0';
    }
    else if (!CopyToNewBuffer(characters, count, count))
    {
        return false;
    }
    m_Length = count;
    FreeWithLabel(oldBuffer, m_Label);
    return true;
}

uint32_t EngineString::capacity() const
{
    if (IsInline())
        return kInlineCapacity;
    return m_Capacity != 0 ? m_Capacity : m_Length;
}

bool EngineString::Reserve(uint32_t n)
{
    if (n < m_Length)
        n = m_Length;
    if (n > kMaxCapacity)
        return ReportLengthOverflow();

    if (!IsOwnedHeap())
    {
        // Inline text or a reference: copied into the new storage; a reference's text stays untouched.
        if (n > kInlineCapacity)
            return CopyToNewBuffer(data(), m_Length, n);
        if (IsReference())
        {
            std::memcpy(m_Inline, m_Heap, m_Length);
            m_Inline[m_Length] = '\0';
            m_Heap = nullptr;
        }
        return true;
    }

    if (n <= kInlineCapacity)
    {
        char* buffer = m_Heap;
        std::memcpy(m_Inline, buffer, m_Length + 1);
        m_Heap = nullptr;
        FreeWithLabel(buffer, m_Label);
        return true;
    }
    char* buffer = static_cast<char*>(ReallocWithLabel(m_Heap, size_t(n) + 1, 16, m_Label));
    if (buffer == nullptr)
        return false;
    m_Heap = buffer;
    m_Capacity = n;
    return true;
}

bool EngineString::reserve(uint32_t n)
{
    return n > capacity() ? Reserve(n) : true;
}

bool EngineString::append(const char* characters, uint32_t count)
{
    if (count == 0)
        return true;
    uint64_t newLength = uint64_t(m_Length) + count;
    if (newLength > kMaxCapacity)
        return ReportLengthOverflow();

    uint32_t currentCapacity = capacity();
    // A reference always lands here: its capacity is its length.
    if (currentCapacity < newLength)
    {
        bool fromOwnText = AddressInText(characters);
        uint32_t offset = fromOwnText ? uint32_t(characters - data()) : 0;
        uint64_t grown = uint64_t(currentCapacity) * 2;
        if (grown < newLength)
            grown = newLength;
        if (grown > kMaxCapacity)
            grown = kMaxCapacity;
        if (!Reserve(uint32_t(grown)))
            return false;
        if (fromOwnText)
            characters = data() + offset;
    }
    char* text = Storage();
    std::memcpy(text + m_Length, characters, count);
    m_Length = uint32_t(newLength);
    text[m_Length] = '\0';
    return true;
}

bool EngineString::append(const char* text)
{
    return append(text, uint32_t(std::strlen(text)));
}

bool EngineString::append(const EngineString& text)
{
    return append(text.data(), text.m_Length);
}

EngineString& EngineString::operator+=(const EngineString& text)
{
    append(text.data(), text.m_Length);
    return *this;
}

EngineString& EngineString::operator+=(const char* text)
{
    append(text, uint32_t(std::strlen(text)));
    return *this;
}

EngineString& EngineString::operator+=(char c)
{
    append(&c, 1);
    return *this;
}

bool EngineString::resize(uint32_t n)
{
    if (capacity() < n)
    {
        if (!Reserve(n))
            return false;
    }
    else if (IsReference() && !Reserve(m_Length))
    {
        return false;
    }
    m_Length = n;
    Storage()[n] = '\0';
    return true;
}

bool EngineString::resize(uint32_t n, char fill)
{
    uint32_t oldLength = m_Length;
    if (!resize(n))
        return false;
    if (n > oldLength)
        std::memset(Storage() + oldLength, fill, n - oldLength);
    return true;
}

void EngineString::clear()
{
    if (IsReference())
    {
        ResetToEmptyInline();
        return;
    }
    m_Length = 0;
    Storage()[0] = '\0';
}

char* EngineString::MutableData()
{
    if (IsReference() && !Reserve(m_Length))
        return nullptr;
    return Storage();
}

uint32_t EngineString::Find(const char* pattern, uint32_t start, uint32_t n) const
{
    if (start > m_Length || m_Length - start < n)
        return npos;
    if (n == 0)
        return start;
    const char* text = data();
    uint32_t last = m_Length - n;
    for (uint32_t i = start; i <= last; ++i)
    {
        const void* hit = std::memchr(text + i, pattern[0], last - i + 1);
        if (hit == nullptr)
            return npos;
        i = uint32_t(static_cast<const char*>(hit) - text);
        if (std::memcmp(text + i + 1, pattern + 1, n - 1) == 0)
            return i;
    }
    return npos;
}

uint32_t EngineString::Find(const char* pattern, uint32_t start) const
{
    return Find(pattern, start, uint32_t(std::strlen(pattern)));
}

uint32_t EngineString::Find(const EngineString& pattern, uint32_t start) const
{
    return Find(pattern.data(), start, pattern.m_Length);
}

bool EngineString::Equals(const EngineString& other) const
{
    return m_Length == other.m_Length && std::memcmp(data(), other.data(), m_Length) == 0;
}

bool EngineString::EqualsCString(const char* text) const
{
    return std::strcmp(data(), text) == 0;
}

bool EngineString::operator==(const char* text) const
{
    size_t length = std::strlen(text);
    return length == m_Length && std::memcmp(data(), text, length) == 0;
}

bool EngineString::operator<(const EngineString& other) const
{
    uint32_t common = m_Length < other.m_Length ? m_Length : other.m_Length;
    int order = std::memcmp(data(), other.data(), common);
    return order != 0 ? order < 0 : m_Length < other.m_Length;
}

void EngineString::ResetToEmptyInline()
{
    m_Heap = nullptr;
    m_Capacity = 0;
    m_Length = 0;
}

void EngineString::FreeHeapBuffer()
{
    FreeWithLabel(m_Heap, m_Label);
}
