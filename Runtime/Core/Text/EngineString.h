#pragma once

// The engine's owning text: a NUL-terminated byte string (UTF-8 by convention, never validated) with
// an explicit length and the memory label of its heap buffer. It takes one of three forms:
//   inline     - up to 15 characters inside the object, no allocation;
//   owned heap - a buffer of capacity + 1 bytes allocated under the string's label;
//   reference  - text the string does not own (NUL-terminated at the length, outliving the string),
//                shared by copies and copied into owned storage before the first change.
// Copies and assignments allocate exactly; appends grow to the larger of twice the capacity and the
// need. When an allocation fails (after the out-of-memory report) the operation returns false and the
// string keeps its previous text, length and capacity.

#include "Runtime/Core/Memory/MemoryLabel.h"

#include <cstdint>
#include <cstring>

class EngineString
{
public:
    static constexpr uint32_t npos = 0xFFFFFFFFu;
    static constexpr uint32_t kInlineCapacity = 15;

    explicit EngineString(MemoryLabel label = kLabelString);
    // Label "String"; a labelled text is built from characters and a count.
    EngineString(const char* text);
    // The count characters: inline up to 15, else in a buffer of exactly count characters.
    EngineString(const char* characters, uint32_t count, MemoryLabel label = kLabelString);
    // Characters from position on, the count limited to what remains; the source's label.
    EngineString(const EngineString& source, uint32_t position, uint32_t count = npos);
    // Takes the source's label; a reference source gives a second reference to the same text.
    EngineString(const EngineString& source) : m_Heap(nullptr), m_Length(source.m_Length), m_Label(source.m_Label)
    {
        // Short texts, the common case, copy without a call.
        if (source.m_Heap == nullptr)
            std::memcpy(m_Inline, source.m_Inline, sizeof(m_Inline));
        else
            CopyHeapText(source);
    }
    EngineString(EngineString&& source) noexcept;
    ~EngineString() { Deallocate(); }

    static EngineString EngineStringFromCString(const char* text);
    // A string over text it does not own; text[length] must be NUL and the text must outlive it.
    static EngineString Reference(const char* text, uint32_t length, MemoryLabel label = kLabelString);

    // Assignment keeps this string's label. Assigning a reference shares the referenced text.
    EngineString& operator=(const EngineString& source);
    EngineString& operator=(EngineString&& source) noexcept;
    EngineString& operator=(const char* text);

    // Holds exactly these characters afterwards; they may lie inside this string's own text.
    bool Assign(const char* characters, uint32_t count);
    bool assign(const char* text);
    // Drops the current text and refers to external text (see Reference).
    void AssignReference(const char* text, uint32_t length);

    // Storage of exactly n characters (never below the length); at most 15 moves the text inline.
    bool Reserve(uint32_t n);
    // Reserve(n) when n exceeds the capacity, else nothing.
    bool reserve(uint32_t n);

    bool append(const char* characters, uint32_t count);
    bool append(const char* text);
    bool append(const EngineString& text);
    bool push_back(char c)
    {
        // A reference's capacity word is 0, so it always takes the growing path and is copied first.
        uint32_t room = m_Heap != nullptr ? m_Capacity : kInlineCapacity;
        if (m_Length >= room)
            return append(&c, 1);
        char* text = Storage();
        text[m_Length++] = c;
        text[m_Length] = '\0';
        return true;
    }
    EngineString& operator+=(const EngineString& text);
    EngineString& operator+=(const char* text);
    EngineString& operator+=(char c);

    // Length n; characters between the old and the new length are left for the caller to fill.
    bool resize(uint32_t n);
    bool resize(uint32_t n, char fill);
    // Empty text; owned storage is kept, a reference is dropped.
    void clear();

    const char* data() const { return m_Heap != nullptr ? m_Heap : m_Inline; }
    const char* c_str() const { return data(); }
    // Writable characters; a reference is first copied into owned storage. Null when that copy fails.
    // Reading goes through data(), which never copies.
    char* MutableData();
    char operator[](uint32_t index) const { return data()[index]; }
    const char* begin() const { return data(); }
    const char* end() const { return data() + m_Length; }

    uint32_t size() const { return m_Length; }
    uint32_t length() const { return m_Length; }
    bool empty() const { return m_Length == 0; }
    // 15 inline, the buffer's capacity when owned, the length for a reference.
    uint32_t capacity() const;
    MemoryLabel GetLabel() const { return m_Label; }
    bool IsReference() const { return m_Heap != nullptr && m_Capacity == 0; }

    // First position at or after start where the n pattern characters occur, or npos.
    uint32_t Find(const char* pattern, uint32_t start, uint32_t n) const;
    uint32_t Find(const char* pattern, uint32_t start = 0) const;
    uint32_t Find(const EngineString& pattern, uint32_t start = 0) const;
    uint32_t Find(char c, uint32_t start = 0) const { return Find(&c, start, 1); }

    EngineString substr(uint32_t position, uint32_t count = npos) const { return EngineString(*this, position, count); }

    // Equal lengths and characters.
    bool Equals(const EngineString& other) const;
    // Byte comparison up to the first NUL of both; the stored length is not consulted.
    bool EqualsCString(const char* text) const;

    bool operator==(const EngineString& other) const { return Equals(other); }
    bool operator==(const char* text) const;
    // Byte-wise ordering as unsigned characters; a prefix orders first.
    bool operator<(const EngineString& other) const;

private:
    bool IsInline() const { return m_Heap == nullptr; }
    bool IsOwnedHeap() const { return m_Heap != nullptr && m_Capacity != 0; }
    char* Storage() { return m_Heap != nullptr ? m_Heap : m_Inline; }
    bool AddressInText(const char* p) const;
    void ResetToEmptyInline();
    void CopyHeapText(const EngineString& source);
    // Takes a new heap buffer of the capacity holding the characters; false (nothing changed) when
    // it cannot be had. The previous storage is left to the caller.
    bool CopyToNewBuffer(const char* characters, uint32_t count, uint32_t capacity);
    // Frees an owned heap buffer; the fields are left for the caller to reset.
    void Deallocate()
    {
        if (IsOwnedHeap())
            FreeHeapBuffer();
    }
    void FreeHeapBuffer();

    // Null while the text is inline; the heap buffer or the referenced text otherwise.
    char* m_Heap;
    union
    {
        char m_Inline[kInlineCapacity + 1];
        // While m_Heap is set: the heap buffer's capacity, or 0 for a reference.
        uint32_t m_Capacity;
    };
    uint32_t m_Length;
    MemoryLabel m_Label;

    friend struct EngineStringLayout;
};
