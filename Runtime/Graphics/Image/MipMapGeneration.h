#pragma once

// Fills the lower mip levels of an uncompressed 2D or volume image in place from level 0, levels stored
// back to back. Each 2D step halves through the bilinear blit; a volume step also averages pairs of
// reduced slices. Callers refuse block-compressed formats before calling.

#include <cstdint>

void CreateMipMapChain(void* data, int32_t width, int32_t height, int32_t depth, int32_t format);
