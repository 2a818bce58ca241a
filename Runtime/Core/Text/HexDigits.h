#pragma once

// Single hexadecimal digits for the text codecs that read data they do not check.

#include <cstdint>

inline constexpr char kLowerHexDigits[] = "0123456789abcdef";

// '0'-'9', 'a'-'f' and 'A'-'F' give their value; any other character reads as 0.
constexpr uint8_t HexDigitValueOrZero(char c)
{
    if (c >= '0' && c <= '9')
        return uint8_t(c - '0');
    if (c >= 'a' && c <= 'f')
        return uint8_t(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return uint8_t(c - 'A' + 10);
    return 0;
}
