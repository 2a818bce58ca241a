#pragma once

// Run-time DXT compression of RGBA32 images: the walk over 4 x 4 blocks with the edge fill, each block
// handed to the stb_dxt block encoder.

#include <cstdint>

// Writes (width + 3) / 4 x (height + 3) / 4 blocks, 16 bytes each (DXT5 layout) with alpha, else 8
// (DXT1). dither selects the encoder's dither mode.
void CompressImageToDXT(int32_t width, int32_t height, const uint8_t* source, uint8_t* destination, bool alpha,
                        bool dither);
inline void CompressImageDXT(int32_t width, int32_t height, const uint8_t* source, uint8_t* destination, bool alpha,
                             bool dither)
{
    CompressImageToDXT(width, height, source, destination, alpha, dither);
}

// The block encoder the walk calls: 16 RGBA32 pixels in, 16 bytes (alpha) or 8 out. Installed only to
// watch or replace the encoder; with none installed, stb_dxt encodes.
class IDXTBlockEncoder
{
public:
    virtual ~IDXTBlockEncoder() = default;
    virtual void EncodeBlock(uint8_t* destination, const uint8_t* pixels, bool alpha, int32_t mode) = 0;
};
void InstallDXTBlockEncoder(IDXTBlockEncoder* encoder);
IDXTBlockEncoder* GetDXTBlockEncoder();
