#pragma once

// A keyed byte scrambler whose output is written as hexadecimal text. It is a keyed XOR that hides
// bytes from a casual look, not encryption: never use it to keep secrets.
//
// The key stream byte of position i is (i + key[i mod key length]) mod 256. An empty key is taken as
// the one-byte key 0, so the operations stay defined for it.

#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>

// output[i] = input[i] XOR key stream byte i; its own inverse; input and output may be one buffer.
void ScrambleBytes(const uint8_t* key, uint32_t keyLength, const uint8_t* input, uint32_t count, uint8_t* output);

// Replaces the output's text with the scrambled data as lower-case hexadecimal, two digits a byte,
// high nibble first.
void ScrambleToHex(const EngineString& key, const EngineString& data, EngineString& output);
// Reads length / 2 bytes from digit pairs of either case (a last odd digit is ignored, other
// characters read as 0) and replaces the output's text with them unscrambled.
void UnscrambleFromHex(const EngineString& key, const EngineString& text, EngineString& output);
