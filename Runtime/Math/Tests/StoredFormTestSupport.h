#pragma once

// Reading the fields of a written stream back out for the stored-form tests.

#include <cstdint>
#include <cstring>
#include <vector>

template <typename T>
T StoredValueAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}
