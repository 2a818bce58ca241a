#pragma once

// Conversion of pixel data between graphics formats: a software decode for compressed sources, else a
// copy-mode blit per image. Both formats must have a texture format, since the blitter and the decoder
// work on texture formats.

#include <cstdint>

// Compressed source: the one width x height image is decoded (count and dstRowBytes unused; rows of the
// destination are packed). Otherwise count images are blitted, source and destination advancing by their
// ComputeTextureSize. False when a format has no texture format or the decode refused.
bool ConvertImage(int32_t sourceFormat, const void* source, int32_t destinationFormat, void* destination,
                  int32_t destinationRowBytes, int32_t width, int32_t height, int32_t count);
// The destination rows packed: width x block bytes / block width.
bool ConvertImageRows(int32_t sourceFormat, const void* source, int32_t destinationFormat, void* destination,
                      int32_t width, int32_t height, int32_t count);
