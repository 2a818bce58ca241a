#pragma once

// The vertex layouts the shader and material code draws with: the small render utilities (position and
// one texture coordinate), texture drawing and blits (with colour, and the full form with normal and
// tangent) and the variant warm-up (two texture coordinates).

#include "Runtime/Graphics/Formats/VertexFormatRequest.h"

extern StaticVertexFormatRequest g_RenderUtilityVertexFormat;
extern StaticVertexFormatRequest g_TextureDrawingVertexFormat;
extern StaticVertexFormatRequest g_TextureDrawingFullVertexFormat;
extern StaticVertexFormatRequest g_VariantWarmupVertexFormat;
