#include "Runtime/Graphics/Image/DXTCompression.h"

#include "Runtime/Core/Registries/InterfaceSlot.h"

#include <stb_dxt.h>

#include <algorithm>
#include <cstring>

void InstallDXTBlockEncoder(IDXTBlockEncoder* encoder)
{
    InterfaceSlot<IDXTBlockEncoder>::Set(encoder);
}

IDXTBlockEncoder* GetDXTBlockEncoder()
{
    return InterfaceSlot<IDXTBlockEncoder>::Get();
}

void CompressImageToDXT(int32_t width, int32_t height, const uint8_t* source, uint8_t* destination, bool alpha,
                        bool dither)
{
    if (height < 1 || width < 1 || source == nullptr || destination == nullptr)
        return;
    IDXTBlockEncoder* encoder = GetDXTBlockEncoder();
    const int32_t mode = dither ? STB_DXT_DITHER : STB_DXT_NORMAL;
    const size_t rowBytes = size_t(width) * 4;
    const int32_t step = alpha ? 16 : 8;
    uint8_t block[64];
    for (int32_t by = 0; by < height; by += 4)
    {
        const int32_t rows = std::min(4, height - by);
        for (int32_t bx = 0; bx < width; bx += 4)
        {
            const int32_t columns = std::min(4, width - bx);
            for (int32_t y = 0; y < rows; ++y)
            {
                uint8_t* out = block + y * 16;
                std::memcpy(out, source + size_t(by + y) * rowBytes + size_t(bx) * 4, size_t(columns) * 4);
                // Missing columns: 1 -> 0 0 0, 2 -> 0 1, 3 -> column 1.
                if (columns == 1)
                    for (int x = 1; x < 4; ++x)
                        std::memcpy(out + x * 4, out, 4);
                else if (columns == 2)
                    std::memcpy(out + 8, out, 8);
                else if (columns == 3)
                    std::memcpy(out + 12, out + 4, 4);
            }
            // Missing rows: 1 -> row 0 thrice, 2 -> rows 0 1, 3 -> row 0.
            if (rows == 1)
                for (int y = 1; y < 4; ++y)
                    std::memcpy(block + y * 16, block, 16);
            else if (rows == 2)
                std::memcpy(block + 32, block, 32);
            else if (rows == 3)
                std::memcpy(block + 48, block, 16);
            if (encoder)
                encoder->EncodeBlock(destination, block, alpha, mode);
            else
                stb_compress_dxt_block(destination, block, alpha ? 1 : 0, mode);
            destination += step;
        }
    }
}
