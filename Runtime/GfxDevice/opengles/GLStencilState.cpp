#include "Runtime/GfxDevice/opengles/GLStencilState.h"

#include "Runtime/GfxDevice/opengles/GLEnums.h"

namespace
{
constexpr uint32_t kCompare[9] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                  GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
constexpr uint32_t kOperation[8] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                    GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
} // namespace

uint32_t TranslateStencilCompare(int32_t value)
{
    return value >= 0 && value < 9 ? kCompare[value] : GL_ALWAYS;
}

uint32_t TranslateStencilOperation(int32_t value)
{
    return value >= 0 && value < 8 ? kOperation[value] : GL_KEEP;
}

GLStencilState TranslateStencilState(const GLStencilDescription& desc)
{
    GLStencilState state = {};
    state.desc = desc;
    state.front[0] = uint16_t(TranslateStencilCompare(desc.frontCompare));
    state.front[1] = uint16_t(TranslateStencilOperation(desc.frontPass));
    state.front[2] = uint16_t(TranslateStencilOperation(desc.frontFail));
    state.front[3] = uint16_t(TranslateStencilOperation(desc.frontDepthFail));
    state.back[0] = uint16_t(TranslateStencilCompare(desc.backCompare));
    state.back[1] = uint16_t(TranslateStencilOperation(desc.backPass));
    state.back[2] = uint16_t(TranslateStencilOperation(desc.backFail));
    state.back[3] = uint16_t(TranslateStencilOperation(desc.backDepthFail));
    return state;
}
