#pragma once

// Conversions between UTF-8, UTF-16 and 32-bit units. The cores move a source and a target cursor
// and stop with one of the result codes; the wrappers size the result for the worst case once.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>

enum ConversionResult
{
    kConversionOK = 0,
    kSourceExhausted = 1, // the source ends inside a UTF-8 sequence
    kTargetExhausted = 2,
    kSourceIllegal = 3
};

bool IsLegalUTF8Sequence(const uint8_t* source, int length);

ConversionResult DecodeUTF8ToUTF16(const uint8_t** sourceStart, const uint8_t* sourceEnd, uint16_t** targetStart);
// strict 0: surrogates and values above 0x10FFFF are illegal; otherwise they become U+FFFD.
ConversionResult DecodeUTF8ToUTF16Checked(const uint8_t** sourceStart, const uint8_t* sourceEnd, uint16_t** targetStart,
                                          int strictness);
ConversionResult DecodeUTF8To32(const uint8_t** sourceStart, const uint8_t* sourceEnd, uint32_t** targetStart);
ConversionResult EncodeUTF16ToUTF8(const uint16_t** sourceStart, const uint16_t* sourceEnd, uint8_t** targetStart,
                                   const uint8_t* targetEnd);
ConversionResult EncodeUTF16ToUTF8Checked(const uint16_t** sourceStart, const uint16_t* sourceEnd,
                                          uint8_t** targetStart, const uint8_t* targetEnd, int strictness);
ConversionResult EncodeUTF32ToUTF8(const uint32_t** sourceStart, const uint32_t* sourceEnd, uint8_t** targetStart,
                                   const uint8_t* targetEnd);
bool IsValidUTF8(const char* text, uint32_t length);

// The buffer forms need byteCount units (UTF-8 input) or 4 bytes per unit (UTF-8 output).
bool ConvertUTF8ToUTF16(const char* text, uint32_t byteCount, uint16_t* units, uint32_t& unitCount);
bool ConvertUTF8ToUTF16(const char* text, uint32_t byteCount, dynamic_array<uint16_t>& units);
bool ConvertUTF8ToUTF16(const EngineString& text, dynamic_array<uint16_t>& units);
bool ConvertUTF16ToUTF8(const uint16_t* units, uint32_t unitCount, char* bytes, uint32_t& byteCount);
bool ConvertUTF16ToUTF8(const uint16_t* units, uint32_t unitCount, EngineString& text);
bool ConvertUTF16ToUTF8(const dynamic_array<uint16_t>& units, EngineString& text);
bool ConvertUTF8ToUTF32(const char* text, uint32_t byteCount, uint32_t* units, uint32_t& unitCount);
bool ConvertUTF8ToUTF32(const EngineString& text, dynamic_array<uint32_t>& units);
bool ConvertUTF32ToUTF8(const uint32_t* units, uint32_t unitCount, char* bytes, uint32_t& byteCount);
bool ConvertUTF32ToUTF8(const dynamic_array<uint32_t>& units, EngineString& text);
