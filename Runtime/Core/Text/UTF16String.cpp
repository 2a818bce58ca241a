#include "Runtime/Core/Text/UTF16String.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Text/ManagedStringAccess.h"
#include "Runtime/Core/Text/UnicodeConversion.h"

#include <cstring>

UTF16String::UTF16String(const char* utf8, MemoryLabel memoryLabel) : label(memoryLabel)
{
    Convert(utf8);
}

UTF16String::UTF16String(const UTF16String& source, MemoryLabel memoryLabel) : label(memoryLabel)
{
    CopyUnits(source.text, source.length);
}

UTF16String::UTF16String(const ManagedString* view, MemoryLabel memoryLabel) : label(memoryLabel)
{
    *this = view;
}

UTF16String& UTF16String::operator=(const UTF16String& source)
{
    if (this == &source)
        return *this;
    FreeOwned();
    CopyUnits(source.text, source.length);
    return *this;
}

UTF16String& UTF16String::operator=(const ManagedString* view)
{
    FreeOwned();
    uint32_t count = ManagedStringLength(view);
    if (count != 0)
    {
        text = ManagedStringChars(view);
        length = static_cast<int32_t>(count);
    }
    return *this;
}

UTF16String& UTF16String::operator=(const char* utf8)
{
    UTF16String converted(utf8, label);
    FreeOwned();
    text = converted.text;
    length = converted.length;
    owned = converted.owned;
    converted.text = nullptr;
    converted.owned = false;
    return *this;
}

void UTF16String::TakeBuffer(uint16_t* units, int32_t count)
{
    FreeOwned();
    text = units;
    length = count;
    owned = true;
}

uint16_t* UTF16String::Allocate(uint32_t byteCount, MemoryLabel memoryLabel)
{
    return static_cast<uint16_t*>(MallocWithLabel(byteCount, 16, memoryLabel));
}

ManagedString* UTF16String::ToManagedString() const
{
    if (text == nullptr || length <= 0)
        return nullptr;
    const uint32_t count = static_cast<uint32_t>(length);
    // A failed allocation has been reported by the allocator; there is then no string to make.
    auto* terminated = static_cast<uint16_t*>(MallocWithLabel((count + 1) * sizeof(uint16_t), 16, label));
    if (terminated == nullptr)
        return nullptr;
    std::memcpy(terminated, text, count * sizeof(uint16_t));
    terminated[count] = 0;
    ManagedString* result = CreateManagedStringFromUtf16(terminated);
    FreeWithLabel(terminated, label);
    return result;
}

void UTF16String::FreeOwned()
{
    if (owned && text != nullptr)
        FreeWithLabel(const_cast<uint16_t*>(text), label);
    text = nullptr;
    length = 0;
    owned = false;
}

void UTF16String::CopyUnits(const uint16_t* units, int32_t count)
{
    if (units == nullptr || count <= 0)
        return;
    uint16_t* copy = Allocate(static_cast<uint32_t>(count) * sizeof(uint16_t), label);
    if (copy == nullptr)
        return;
    std::memcpy(copy, units, static_cast<uint32_t>(count) * sizeof(uint16_t));
    TakeBuffer(copy, count);
}

void UTF16String::Convert(const char* utf8)
{
    size_t bytes = utf8 == nullptr ? 0 : std::strlen(utf8);
    // Each byte may become a unit of two bytes: a longer text would wrap the buffer size.
    if (bytes == 0 || bytes > UINT32_MAX / 2)
        return;
    uint16_t* buffer = Allocate(static_cast<uint32_t>(2 * bytes), label);
    if (buffer == nullptr)
        return;
    uint32_t units = 0;
    ConvertUTF8ToUTF16(utf8, static_cast<uint32_t>(bytes), buffer, units);
    TakeBuffer(buffer, static_cast<int32_t>(units));
}
