#pragma once

// Stored values as the direct writer lays them out, or byte-reversed for the swapping reader: the bytes
// tests feed to the readers of serialized objects.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct StoredBytes
{
    std::vector<uint8_t> bytes;
    bool swapped = false;

    StoredBytes& Int(int32_t value) { return Raw(&value, 4); }
    StoredBytes& Long(int64_t value) { return Raw(&value, 8); }
    // Length, characters, padding to 4.
    StoredBytes& String(const std::string& text)
    {
        Int(int32_t(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
    // A persistent reference to an object of the same file.
    StoredBytes& Local(int64_t localID) { return Int(0).Long(localID); }

private:
    StoredBytes& Raw(const void* value, size_t size)
    {
        uint8_t raw[8];
        std::memcpy(raw, value, size);
        if (swapped)
            std::reverse(raw, raw + size);
        bytes.insert(bytes.end(), raw, raw + size);
        return *this;
    }
};
