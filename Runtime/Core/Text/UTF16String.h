#pragma once

// A temporary UTF-16 copy of a text for font and GUI routines, or a view of a managed string's
// units without copying them (valid only while that string lives).

#include "Runtime/Core/Memory/MemoryLabel.h"

#include <cstdint>

struct ManagedString;

class UTF16String
{
public:
    explicit UTF16String(const char* utf8, MemoryLabel label = kLabelUTF16String);
    UTF16String(const UTF16String& source, MemoryLabel label = kLabelUTF16String);
    UTF16String(const ManagedString* view, MemoryLabel label);
    ~UTF16String() { FreeOwned(); }

    UTF16String& operator=(const UTF16String& source);
    UTF16String& operator=(const ManagedString* view);
    UTF16String& operator=(const char* utf8);

    // Frees the owned buffer and takes this one, which must come from Allocate.
    void TakeBuffer(uint16_t* units, int32_t length);
    static uint16_t* Allocate(uint32_t byteCount, MemoryLabel label);

    // Null when empty.
    ManagedString* ToManagedString() const;

    const uint16_t* text = nullptr;
    int32_t length = 0;
    bool owned = false;
    MemoryLabel label;

private:
    void FreeOwned();
    void CopyUnits(const uint16_t* units, int32_t count);
    void Convert(const char* utf8);
};
