#include "Runtime/GfxDevice/opengles/Tests/Support/GoldenImage.h"

#include "Tests/Support/TestFiles.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace gltest
{
namespace
{
struct FileCloser
{
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

std::string GotImagePath()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "golden";
    for (char& c : name)
        if (c == '/')
            c = '_';
    return name + ".got.png";
}
} // namespace

bool ReadGoldenPNG(const std::string& path, GoldenImage& image, std::string& error)
{
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
    {
        error = path + ": " + png.message;
        return false;
    }
    if (png.width == 0 || png.height == 0 || png.width > uint32_t(kMaxGoldenSize) ||
        png.height > uint32_t(kMaxGoldenSize))
    {
        error = path + ": goldens are at most 64 x 64, this one is " + std::to_string(png.width) + " x " +
                std::to_string(png.height);
        png_image_free(&png);
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    image.width = int32_t(png.width);
    image.height = int32_t(png.height);
    image.pixels.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr))
    {
        error = path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

bool WriteGoldenPNG(const std::string& path, const GoldenImage& image, std::string& error)
{
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    png.width = uint32_t(image.width);
    png.height = uint32_t(image.height);
    png.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr))
    {
        error = path + ": " + png.message;
        return false;
    }
    return true;
}

std::string CompareWithGolden(const std::string& goldenName, const uint8_t* bottomUpPixels, int32_t width,
                              int32_t height, int32_t tolerance)
{
    GoldenImage got;
    got.width = width;
    got.height = height;
    got.pixels.resize(size_t(width) * height * 4);
    for (int32_t row = 0; row < height; ++row)
        std::copy_n(bottomUpPixels + size_t(height - 1 - row) * width * 4, size_t(width) * 4,
                    got.pixels.data() + size_t(row) * width * 4);

    std::string failure;
    GoldenImage golden;
    std::string error;
    if (!ReadGoldenPNG(SourceTreePath("Runtime/GfxDevice/opengles/Tests/Data/Goldens/" + goldenName), golden, error))
        failure = error;
    else if (golden.width != width || golden.height != height)
        failure = goldenName + " is " + std::to_string(golden.width) + " x " + std::to_string(golden.height) +
                  ", the image is " + std::to_string(width) + " x " + std::to_string(height);
    else
    {
        int32_t wrong = 0;
        std::string first;
        for (size_t i = 0; i < got.pixels.size(); ++i)
            if (std::abs(int(got.pixels[i]) - int(golden.pixels[i])) > tolerance)
            {
                if (wrong++ == 0)
                {
                    const size_t pixel = i / 4;
                    first = "first at column " + std::to_string(pixel % width) + ", row " +
                            std::to_string(pixel / width) + " from the top, channel " + std::to_string(i % 4) + ": " +
                            std::to_string(got.pixels[i]) + " against " + std::to_string(golden.pixels[i]);
                }
            }
        if (wrong != 0)
            failure = std::to_string(wrong) + " channels differ from " + goldenName + " by more than " +
                      std::to_string(tolerance) + " (" + first + ")";
    }
    if (failure.empty())
        return failure;
    const std::string path = GotImagePath();
    if (WriteGoldenPNG(path, got, error))
        failure += "; the image got is in " + path;
    else
        failure += "; the image got could not be written: " + error;
    return failure;
}
} // namespace gltest
