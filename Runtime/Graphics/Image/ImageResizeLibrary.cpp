// The one unit that compiles the resize library. Its header is the installed one with filter 6 appended to
// the filter table by the build (see CMakeLists.txt); the functions are static here, so nothing clashes
// with the system library's own copy.

#include "Runtime/Graphics/Image/ImageResizeLibrary.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Graphics/Image/ResizeFilter.h"

namespace
{
void* ResizeAllocate(size_t size)
{
    return MallocWithLabel(size, 16, kLabelTempAlloc);
}
void ResizeFree(void* p)
{
    if (p != nullptr)
        FreeWithLabel(p, kLabelTempAlloc);
}
} // namespace

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#define STBIR_MALLOC(size, context) ((void)(context), ResizeAllocate(size))
#define STBIR_FREE(pointer, context) ((void)(context), ResizeFree(pointer))
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_resize_velto.h>
#pragma GCC diagnostic pop

static_assert(STBIR_FILTER_POSITIVE_MITCHELL == kResizeFilterPositiveMitchell);
static_assert(STBIR_TYPE_UINT8 == kResizeTypeUInt8 && STBIR_TYPE_FLOAT == kResizeTypeFloat);
static_assert(STBIR_FLAG_ALPHA_PREMULTIPLIED == kResizeFlagAlphaPremultiplied && STBIR_EDGE_CLAMP == kResizeEdgeClamp);

bool CallImageResize(const ImageResizeCall& call)
{
    return stbir_resize(call.input, call.inputWidth, call.inputHeight, call.inputRowBytes, call.output,
                        call.outputWidth, call.outputHeight, call.outputRowBytes, stbir_datatype(call.dataType),
                        call.channels, call.alphaChannel, call.flags, stbir_edge(call.edgeHorizontal),
                        stbir_edge(call.edgeVertical), stbir_filter(call.filterHorizontal),
                        stbir_filter(call.filterVertical), stbir_colorspace(call.colorSpace), nullptr) != 0;
}
