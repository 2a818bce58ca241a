#pragma once

// A managed string laid out as the runtime lays it out (two header words, the unit count, the UTF-16
// units), for tests of code that reads script strings without a runtime.

#include "Runtime/Core/Text/ManagedStringAccess.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

struct FakeManagedString
{
    explicit FakeManagedString(const std::u16string& text) : storage(4 + text.size() / 2 + 1)
    {
        auto* s = reinterpret_cast<ManagedString*>(storage.data());
        s->length = static_cast<int32_t>(text.size());
        std::copy(text.begin(), text.end(), &s->firstChar);
    }
    // ASCII text only.
    explicit FakeManagedString(const std::string& text) : FakeManagedString(std::u16string(text.begin(), text.end())) {}

    const ManagedString* get() const { return reinterpret_cast<const ManagedString*>(storage.data()); }
    std::vector<uint32_t> storage;
};
