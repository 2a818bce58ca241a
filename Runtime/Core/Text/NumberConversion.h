#pragma once

// Numbers to text in fixed printf forms and back, hexadecimal text of bytes, the byte-size text of
// memory reports and the byte-order swap of 64-bit values. Results are new strings under "String"
// unless stated. The parsers report nothing: text that is not a number gives 0 or the part that could
// be read. All functions are re-entrant.

#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>

EngineString FormatInt(int32_t value);
EngineString FormatUInt(uint32_t value);
EngineString FormatInt64(int64_t value);
EngineString FormatUInt64(uint64_t value);
EngineString FormatDouble(double value);
// "NaN", "-Infinity" and "Infinity" beyond the finite floats, else format (a constant printf format
// of one double) applied to the value.
EngineString FormatFloat(float value, const char* format);

// Byte size for reports: "512 B", "0.5 KB", "1.0 MB", "5.00 GB", or "Unknown" for a negative count.
// The texts other than "Unknown" live on the calling thread's temporary stack ("TempAlloc"): they are
// for immediate use on the calling thread only.
EngineString FormatBytes(int64_t byteCount);

// Lower-case hexadecimal digits, high nibble first, bytes in order.
EngineString Digest20ToHex(const uint8_t digest[20]);
EngineString Digest16ToHex(const uint8_t digest[16]);
EngineString EncodeHexString(const uint8_t* bytes, uint32_t count);
// Writes 2 * count digits, no terminator.
void EncodeHex(const uint8_t* bytes, uint32_t count, char* output);
// Reads 2 * count digits of either case into count bytes; other characters give meaningless bytes.
void DecodeHex(const char* text, uint32_t count, uint8_t* output);

// Base-10 conversions of the C library: leading white space and one sign accepted, a value out of
// range gives the limit of the type, the unsigned forms wrap a negative value.
int32_t ParseInt(const char* text);
uint32_t ParseUInt(const char* text);
int64_t ParseInt64(const char* text);
uint64_t ParseUInt64(const char* text);
// Optional sign, digits, optional "." and digits; nothing else is read (no blanks, exponents or names).
// charactersUsed, when given, receives the number of characters read.
float ParseFloat(const char* text, uint32_t* charactersUsed = nullptr);

// A plain decimal number: digits, at most one "." or ",", at most one leading "+" or "-", one digit
// at least.
bool IsNumberText(const char* text);
bool IsNumberText(const EngineString& text);

// Reverses the eight bytes of value in place.
uint64_t& SwapEndianBytes64(uint64_t& value);
