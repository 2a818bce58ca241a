#pragma once

// PNG goldens of the GL scene tests: small RGBA8 images (at most 64 x 64) read with libpng and compared
// per channel within a tolerance. When a comparison fails, the image the test got is written as a PNG
// into the test's working folder, beside its log, and the failure names the file.

#include <cstdint>
#include <string>
#include <vector>

namespace gltest
{
constexpr int32_t kMaxGoldenSize = 64;

struct GoldenImage
{
    int32_t width = 0;
    int32_t height = 0;
    // RGBA8, top row first, as PNG stores it.
    std::vector<uint8_t> pixels;
};

// False, with the reason, for a missing or unreadable file, an image larger than 64 x 64, or one that
// does not convert to 8-bit RGBA.
bool ReadGoldenPNG(const std::string& path, GoldenImage& image, std::string& error);
bool WriteGoldenPNG(const std::string& path, const GoldenImage& image, std::string& error);

// The result of comparing an RGBA8 image read back from GL (bottom row first) with the golden of that
// name in Runtime/GfxDevice/opengles/Tests/Data/Goldens: empty when every channel lies within the
// tolerance, else what differed and where the image it got was written (named after the test).
std::string CompareWithGolden(const std::string& goldenName, const uint8_t* bottomUpPixels, int32_t width,
                              int32_t height, int32_t tolerance = 1);
} // namespace gltest
