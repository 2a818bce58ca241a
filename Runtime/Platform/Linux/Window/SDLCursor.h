#pragma once

// The SDL calls behind the mouse cursor images: colour cursors made from 32-bit surfaces over the
// caller's pixels, the pointer in use and its visibility. A test may stand in for SDL through the
// function table. Main thread.

#include <SDL.h>

#include <cstdint>

struct SDLCursorFunctions
{
    SDL_Surface* (*createRGBSurfaceFrom)(void* pixels, int width, int height, int depth, int pitch, Uint32 redMask,
                                         Uint32 greenMask, Uint32 blueMask, Uint32 alphaMask);
    void (*freeSurface)(SDL_Surface* surface);
    SDL_Cursor* (*createColorCursor)(SDL_Surface* surface, int hotspotX, int hotspotY);
    void (*setCursor)(SDL_Cursor* cursor);
    SDL_Cursor* (*getCursor)();
    void (*freeCursor)(SDL_Cursor* cursor);
    int (*showCursor)(int toggle);
};
// Installs replacements (null entries take the SDL function) and returns what was installed before.
SDLCursorFunctions SetSDLCursorFunctions(const SDLCursorFunctions& functions);
const SDLCursorFunctions& GetSDLCursorFunctions();

// The pixels stay the caller's and must outlive the surface.
inline SDL_Surface* CreateRGBSurfaceFrom(void* pixels, int32_t width, int32_t height, int32_t depth, int32_t pitch,
                                         uint32_t redMask, uint32_t greenMask, uint32_t blueMask, uint32_t alphaMask)
{
    return GetSDLCursorFunctions().createRGBSurfaceFrom(pixels, width, height, depth, pitch, redMask, greenMask,
                                                        blueMask, alphaMask);
}
// Null does nothing.
inline void FreeSurface(SDL_Surface* surface)
{
    if (surface != nullptr)
        GetSDLCursorFunctions().freeSurface(surface);
}
// Null when SDL cannot make the cursor.
inline SDL_Cursor* CreateColorCursor(SDL_Surface* surface, int32_t hotspotX, int32_t hotspotY)
{
    return GetSDLCursorFunctions().createColorCursor(surface, hotspotX, hotspotY);
}
inline void SetCursor(SDL_Cursor* cursor)
{
    GetSDLCursorFunctions().setCursor(cursor);
}
inline SDL_Cursor* GetCursor()
{
    return GetSDLCursorFunctions().getCursor();
}
// Null does nothing.
inline void FreeCursor(SDL_Cursor* cursor)
{
    if (cursor != nullptr)
        GetSDLCursorFunctions().freeCursor(cursor);
}
// SDL_ENABLE, SDL_DISABLE or SDL_QUERY.
inline int32_t ShowCursor(int32_t toggle)
{
    return GetSDLCursorFunctions().showCursor(toggle);
}
