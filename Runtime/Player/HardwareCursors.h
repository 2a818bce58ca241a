#pragma once

// Mouse cursor images. Mode 0 (automatic) turns a texture into a colour cursor of the window system,
// built once per texture and cached; mode 1 (software) hides the platform pointer and leaves the drawing
// to the engine's software cursor, which reads the applied texture and hotspot. Main thread.

#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Math/Vector/Vector2f.h"

#include <cstdint>

class Object;
struct SDL_Cursor;

enum CursorMode : int32_t
{
    kCursorModeAuto = 0,
    kCursorModeForceSoftware = 1,
};

// Hardware records carry the handle (texture id 0); software records the texture's instance id (no
// handle). The hotspot is in pixels from the image's top-left corner.
struct CursorRecord
{
    SDL_Cursor* handle = nullptr;
    int32_t textureInstanceID = 0;
    float hotspotX = 0.0f;
    float hotspotY = 0.0f;
};

// What the cursors need of a texture until the texture classes arrive: its id, its data size and its
// pixels as RGBA32. Empty slot: no texture can become a hardware cursor (the record gets no handle).
class ICursorTextureAccess
{
public:
    virtual ~ICursorTextureAccess() = default;
    virtual uint32_t GetTextureID(Object& texture) = 0;
    virtual int32_t GetDataWidth(Object& texture) = 0;
    virtual int32_t GetDataHeight(Object& texture) = 0;
    // Fills width x height RGBA32 pixels, rows of stride bytes, in the texture's own row order (bottom
    // row first). False when the texture's data cannot be read.
    virtual bool ExtractRGBA32(Object& texture, uint8_t* pixels, int32_t width, int32_t height, int32_t stride) = 0;
};

// The image code's vertical flip, until it arrives. Empty slot: rows are swapped here.
class IImageFlipper
{
public:
    virtual ~IImageFlipper() = default;
    virtual void FlipImageY(uint8_t* pixels, int32_t height, int32_t stride) = 0;
};

// Applies a cursor: a null texture restores the default; otherwise the cached record of the texture when
// it fits the mode and the hotspot (within 1e-6), else a new one.
void SetCursorFromTexture(Object* texture, const Vector2f& hotspot, int32_t mode);
// Builds the default cursor (the platform's own pointer when the texture is null) and applies it.
void SetDefaultCursor(Object* texture, const Vector2f& hotspot);
// The applied record's texture (loaded by id when not in memory), null without one.
Object* GetCursorTexture();
Vector2f GetCursorHotspot();
SDL_Cursor* GetCursorHandle();
// Frees the platform cursors made here and the manager; the next call starts afresh.
void ShutdownHardwareCursors();
// A new record for the texture in the mode; a hardware record owns its cursor.
CursorRecord CreateCursorFromTexture(Object* texture, const Vector2f& hotspot, int32_t mode);

// Images smaller than this many bytes are converted in a stack buffer, larger ones in temporary memory.
constexpr uint32_t kCursorStackImageBytes = 2000;
