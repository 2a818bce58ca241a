#pragma once

// Base64 of RFC 4648 (the '+' and '/' alphabet with '=' padding), with optional line separation on
// output and a tolerant decoder. Re-entrant; no state.

#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>

// Replaces the output's text (its label stays) with the base64 of the bytes. With a line length of 4
// or more, a separator follows every lineLength / 4 groups of four characters and the last line; with
// a shorter line length (0 included) no separator is written. The exact size is reserved first.
void EncodeBase64(const void* bytes, uint32_t count, EngineString& output, uint32_t lineLength = 0,
                  const EngineString& separator = EngineString());

// Decodes into at most capacity bytes and returns the count written. Characters outside the alphabet
// are skipped wherever they stand; padding or a partial group ends decoding; a group of one character
// is dropped; a short destination receives the whole bytes that fit.
uint32_t DecodeBase64(const char* text, uint32_t length, void* destination, uint32_t capacity);
inline uint32_t DecodeBase64(const EngineString& text, void* destination, uint32_t capacity)
{
    return DecodeBase64(text.data(), text.size(), destination, capacity);
}
