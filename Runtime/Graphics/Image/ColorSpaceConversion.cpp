#include "Runtime/Graphics/Image/ColorSpaceConversion.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Graphics/Formats/TextureFormat.h"
#include "Runtime/Graphics/Image/ImageLog.h"
#include "Runtime/Math/Color/ColorUtility.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr float kGammaFiveSquared = 34.493244f; // 5^2.2
constexpr float kGammaTwo = 4.5947938f;         // 2^2.2

struct RowJob
{
    const ImageSpan* span;
    ImageRowJobFunction function;
    int32_t firstRow;
    int32_t endRow;
};

void RunRowJob(void* userData, uint32_t index)
{
    const RowJob& job = static_cast<const RowJob*>(userData)[index];
    job.function(*job.span, job.firstRow, job.endRow);
}

// The rules read four floats per pixel: a span of any other pixel size would be overrun.
bool HasFloatPixels(const ImageSpan& span)
{
    if (span.GetData() == nullptr)
        return false;
    if (TextureFormatBytesPerPixel(span.GetFormat()) == 16)
        return true;
    LogImageError("Colour conversion needs four-float pixels; format %d refused", span.GetFormat());
    return false;
}

// Applies the rule to every ARGBFloat pixel of the rows; pixels are 16 bytes apart.
template <typename Rule>
void ForEachPixel(const ImageSpan& span, int32_t firstRow, int32_t endRow, Rule rule)
{
    for (int32_t y = firstRow; y < endRow; ++y)
    {
        uint8_t* row = span.GetRowPtr(y);
        for (int32_t x = 0; x < span.GetWidth(); ++x)
        {
            float argb[4];
            std::memcpy(argb, row + intptr_t(x) * 16, 16);
            rule(argb);
            std::memcpy(row + intptr_t(x) * 16, argb, 16);
        }
    }
}

void GammaToLinearRows(const ImageSpan& span, int32_t firstRow, int32_t endRow)
{
    ForEachPixel(span, firstRow, endRow,
                 [](float* p)
                 {
                     for (int c = 1; c < 4; ++c)
                         p[c] = GammaToLinearSpace(p[c]);
                 });
}

void LinearToGammaRows(const ImageSpan& span, int32_t firstRow, int32_t endRow)
{
    ForEachPixel(span, firstRow, endRow,
                 [](float* p)
                 {
                     for (int c = 1; c < 4; ++c)
                         p[c] = LinearToGammaSpace(p[c]);
                 });
}

void RGBMRows(const ImageSpan& span, int32_t firstRow, int32_t endRow)
{
    ForEachPixel(span, firstRow, endRow,
                 [](float* p)
                 {
                     float largest = 0.010022826f;
                     for (int c = 1; c < 4; ++c)
                     {
                         p[c] = GammaToLinearSpace(p[c]);
                         largest = std::max(largest, p[c]);
                     }
                     const float m = std::ceil(255.0f * 0.2f * std::pow(largest, 0.45454544f)) / 255.0f;
                     const float f = std::pow(5.0f * m, 2.2f);
                     for (int c = 1; c < 4; ++c)
                     {
                         const float scaled = p[c] / f;
                         p[c] = scaled > 1.0f ? 1.0f : (scaled > 0.0f ? LinearToGammaSpace(scaled) : 0.0f);
                     }
                     p[0] = m;
                     for (int c = 0; c < 4; ++c)
                         p[c] = std::min(p[c], 1.0f);
                 });
}
} // namespace

Vector4f GetTextureDecodeValues(int32_t usageMode, bool linear)
{
    switch (usageMode)
    {
    case 1:
    case 7:
        return linear ? Vector4f(kGammaTwo, 1, 0, 0) : Vector4f(2, 1, 0, 0);
    case 2:
    case 5:
        return linear ? Vector4f(kGammaFiveSquared, 2.2f, 0, 1) : Vector4f(5, 1, 0, 1);
    case 4:
        return Vector4f(2, 1, -1, 0);
    default:
        return Vector4f(1, 1, 0, 0);
    }
}

Vector4f GetTextureDecodeValuesWithIntensity(int32_t usageMode, bool linear, int32_t colorSpace, float intensity)
{
    const float adjusted = colorSpace == 1 ? GammaToLinearSpace(intensity) : intensity;
    switch (usageMode)
    {
    case 0:
        return Vector4f(adjusted, 1, 0, 0);
    case 1:
    case 7:
        return Vector4f(linear ? GammaToLinearSpace(2.0f * intensity) : 2.0f * intensity, 1, 0, 0);
    case 2:
    case 5:
        return linear ? Vector4f(kGammaFiveSquared * GammaToLinearSpace(intensity), 2.2f, 0, 1)
                      : Vector4f(5.0f * adjusted, 1, 0, 1);
    case 4:
        return Vector4f(2, 1, -1, 0);
    default:
        return Vector4f(1, 1, 0, 0);
    }
}

void RunImageRowJobs(const ImageSpan& span, ImageRowJobFunction function)
{
    const int32_t rows = span.GetHeight();
    // An empty image has no rows to split (and nothing to divide by).
    if (rows <= 0 || !HasFloatPixels(span))
        return;
    const int32_t jobs = std::min(rows, 64);
    const int32_t rowsPerJob = rows / jobs;
    RowJob records[64];
    int32_t next = 0;
    for (int32_t i = 0; i < jobs; ++i)
    {
        const int32_t count = i == 0 ? rows - (jobs - 1) * rowsPerJob : rowsPerJob;
        records[i] = {&span, function, next, next + count};
        next += count;
    }
    JobTicket ticket;
    SubmitIndexedJobs(ticket, RunRowJob, records, jobs, nullptr);
    WaitForJobTicket(ticket);
}

void ConvertImageGammaToLinear(const ImageSpan& span)
{
    RunImageRowJobs(span, GammaToLinearRows);
}

void ConvertImageLinearToGamma(const ImageSpan& span)
{
    RunImageRowJobs(span, LinearToGammaRows);
}

void EncodeImageRGBM(const ImageSpan& span)
{
    RunImageRowJobs(span, RGBMRows);
}

void HalveAndClampImage(const ImageSpan& span)
{
    if (!HasFloatPixels(span))
        return;
    ForEachPixel(span, 0, span.GetHeight(),
                 [](float* p)
                 {
                     p[0] = 0.0f;
                     for (int c = 1; c < 4; ++c)
                         p[c] = std::min(1.0f, 0.5f * p[c]);
                 });
}
