#pragma once

// The image library's only door to the resize library's full-parameter call. Values are the library's
// own: data type 0 (8-bit) or 3 (float), alpha index -1 for none, edge 1 (clamp), colour space 0 or 1.

#include <cstdint>

struct ImageResizeCall
{
    const void* input;
    int32_t inputWidth, inputHeight, inputRowBytes;
    void* output;
    int32_t outputWidth, outputHeight, outputRowBytes;
    int32_t dataType;
    int32_t channels;
    int32_t alphaChannel;
    int32_t flags;
    int32_t edgeHorizontal, edgeVertical;
    int32_t filterHorizontal, filterVertical;
    int32_t colorSpace;
};

constexpr int32_t kResizeTypeUInt8 = 0;
constexpr int32_t kResizeTypeFloat = 3;
constexpr int32_t kResizeFlagAlphaPremultiplied = 1;
constexpr int32_t kResizeEdgeClamp = 1;

// Working memory comes from "TempAlloc" and is freed before return. False when the library refused.
bool CallImageResize(const ImageResizeCall& call);
