#include "Runtime/Platform/Linux/Window/SDLCursor.h"

namespace
{
constexpr SDLCursorFunctions kSDLCursorFunctions = {
    &SDL_CreateRGBSurfaceFrom, &SDL_FreeSurface, &SDL_CreateColorCursor, &SDL_SetCursor, &SDL_GetCursor,
    &SDL_FreeCursor,           &SDL_ShowCursor};
SDLCursorFunctions s_CursorFunctions = kSDLCursorFunctions;

template <typename Function>
Function Pick(Function replacement, Function standard)
{
    return replacement != nullptr ? replacement : standard;
}
} // namespace

SDLCursorFunctions SetSDLCursorFunctions(const SDLCursorFunctions& functions)
{
    const SDLCursorFunctions previous = s_CursorFunctions;
    const SDLCursorFunctions& standard = kSDLCursorFunctions;
    s_CursorFunctions.createRGBSurfaceFrom = Pick(functions.createRGBSurfaceFrom, standard.createRGBSurfaceFrom);
    s_CursorFunctions.freeSurface = Pick(functions.freeSurface, standard.freeSurface);
    s_CursorFunctions.createColorCursor = Pick(functions.createColorCursor, standard.createColorCursor);
    s_CursorFunctions.setCursor = Pick(functions.setCursor, standard.setCursor);
    s_CursorFunctions.getCursor = Pick(functions.getCursor, standard.getCursor);
    s_CursorFunctions.freeCursor = Pick(functions.freeCursor, standard.freeCursor);
    s_CursorFunctions.showCursor = Pick(functions.showCursor, standard.showCursor);
    return previous;
}

const SDLCursorFunctions& GetSDLCursorFunctions()
{
    return s_CursorFunctions;
}
