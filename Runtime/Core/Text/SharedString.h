#pragma once

// An immutable text shared by reference counting. Texts of the common-string table are shared in
// place, never counted or freed; other texts live in a counted block: a 32-bit count and the memory
// label directly before the characters.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabel.h"

#include <cstdint>

class StringPool
{
public:
    struct Entry
    {
        uint32_t hash;
        const char* text;
    };
    static constexpr uint32_t kBucketCount = 20;

    // The pool's copy of the text, or null; a text already in the common-string table is returned
    // unhashed. A null pool finds nothing.
    static const char* Find(const StringPool* pool, const char* text);

    static StringPool* Create();
    static void Destroy(StringPool* pool);

    MemoryLabel label = kLabelString;
    dynamic_array<Entry> buckets[kBucketCount];
};

// The process's pool between its initialize and cleanup hooks, else null.
StringPool* GetStringPool();
void CreateStringPool();
void DestroyStringPool();
uint32_t HashFNV1a(const char* text);

class SharedString
{
public:
    SharedString() = default;
    explicit SharedString(const char* text) { Assign(text); }
    SharedString(const SharedString& other) { *this = other; }
    ~SharedString() { Reset(); }

    void Assign(const char* text, MemoryLabel label = kLabelString);
    SharedString& operator=(const SharedString& other);
    // The static empty text.
    void Clear();
    void Reset();

    const char* c_str() const { return m_Text; }
    bool IsStatic() const;

private:
    void Release();
    const char* m_Text = nullptr;
};
