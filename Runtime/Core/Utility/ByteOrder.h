#pragma once

// Reversing the bytes of a scalar, for data written in the other byte order. Through a word of the same
// size so floats and enums swap as their bit patterns.

#include <cstdint>
#include <cstring>
#include <type_traits>

template <typename T>
inline T ReverseBytes(T value)
{
    static_assert(std::is_trivially_copyable_v<T> &&
                  (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8));
    if constexpr (sizeof(T) == 1)
    {
        return value;
    }
    else
    {
        using Word =
            std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;
        Word word;
        std::memcpy(&word, &value, sizeof(T));
        if constexpr (sizeof(T) == 2)
            word = __builtin_bswap16(word);
        else if constexpr (sizeof(T) == 4)
            word = __builtin_bswap32(word);
        else
            word = __builtin_bswap64(word);
        std::memcpy(&value, &word, sizeof(T));
        return value;
    }
}
