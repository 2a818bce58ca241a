#pragma once

// The stencil state as the GL wrapper applies it: the engine's stencil description and its values
// translated to GL enums once, so applying it is a handful of GL calls.

#include <cstdint>

struct GLStencilDescription
{
    uint8_t enabled;
    uint8_t readMask;
    uint8_t writeMask;
    uint8_t spare;
    // Compare function 0 (disabled) to 8 (always), then the pass, stencil-fail and depth-fail operations
    // 0 to 7; front face first.
    uint8_t frontCompare;
    uint8_t frontPass;
    uint8_t frontFail;
    uint8_t frontDepthFail;
    uint8_t backCompare;
    uint8_t backPass;
    uint8_t backFail;
    uint8_t backDepthFail;
};
static_assert(sizeof(GLStencilDescription) == 12, "twelve bytes");

struct GLStencilState
{
    GLStencilDescription desc;
    // GL enums: compare function, pass, stencil-fail and depth-fail operations.
    uint16_t front[4];
    uint16_t back[4];
};

// Values outside the tables read as GL_ALWAYS and GL_KEEP.
uint32_t TranslateStencilCompare(int32_t value);
uint32_t TranslateStencilOperation(int32_t value);
GLStencilState TranslateStencilState(const GLStencilDescription& desc);
