#pragma once

// Unpacking crunched texture data (formats 28 and 29) into ordinary DXT mip chains through the crunch
// layer's unpack calls.

#include "Runtime/Core/Memory/MemoryLabel.h"

#include <cstdint>

// Unpacks levelCount levels of every face into a new buffer (16-byte aligned, under the caller's label)
// sized for the whole mip chain of every face, face-major: face f at f * chain size, its levels back to
// back. On success size holds the buffer's size and format the DXT format (10, 11 or 12). Null on failure
// after one logged error, with nothing left allocated.
uint8_t* DecompressCrunchedTexture(const void* data, uint32_t& size, int32_t& format, int32_t levelCount, int32_t width,
                                   int32_t height, int32_t faceCount, MemoryLabel label);
