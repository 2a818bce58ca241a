#include "Runtime/Player/HardwareCursors.h"

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Platform/Linux/Window/SDLCursor.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <map>

namespace
{
constexpr float kHotspotTolerance = 1e-6f;

using CursorCache = std::map<uint32_t, CursorRecord, std::less<uint32_t>,
                             LabelledStlAllocator<std::pair<const uint32_t, CursorRecord>, kLabelManager>>;

struct HardwareCursorManager
{
    CursorRecord defaultCursor;
    CursorRecord applied;
    // The default handle is the platform's own pointer: never freed here.
    bool defaultIsBorrowed = false;
    CursorCache cache;
};

HardwareCursorManager* s_Manager = nullptr;

HardwareCursorManager& Manager()
{
    if (s_Manager == nullptr)
        s_Manager = VELTO_NEW(HardwareCursorManager, kLabelManager)();
    return *s_Manager;
}

void SwapRows(uint8_t* pixels, int32_t height, int32_t stride)
{
    for (int32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
    {
        uint8_t* a = pixels + size_t(top) * size_t(stride);
        uint8_t* b = pixels + size_t(bottom) * size_t(stride);
        for (int32_t i = 0; i < stride; ++i)
        {
            uint8_t swapped = a[i];
            a[i] = b[i];
            b[i] = swapped;
        }
    }
}

// The colour cursor of the pixels (RGBA32, top row first). The surface only lives while SDL copies the
// pixels into the cursor, and goes before the caller's buffer does.
SDL_Cursor* MakeColorCursor(uint8_t* pixels, int32_t width, int32_t height, int32_t stride, const Vector2f& hotspot)
{
    SDL_Surface* surface =
        CreateRGBSurfaceFrom(pixels, width, height, 32, stride, 0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0xFF000000u);
    if (surface == nullptr)
        return nullptr;
    SDL_Cursor* cursor = CreateColorCursor(surface, int32_t(hotspot.x), int32_t(hotspot.y));
    FreeSurface(surface);
    return cursor;
}

SDL_Cursor* BuildHardwareCursor(Object& texture, const Vector2f& hotspot)
{
    ICursorTextureAccess* textures = InterfaceSlot<ICursorTextureAccess>::Get();
    if (textures == nullptr)
        return nullptr;
    int32_t width = textures->GetDataWidth(texture);
    int32_t height = textures->GetDataHeight(texture);
    if (width <= 0 || height <= 0 || width > 0x4000 || height > 0x4000)
        return nullptr;
    int32_t stride = width * 4;
    uint32_t bytes = uint32_t(stride) * uint32_t(height);

    alignas(16) uint8_t stackPixels[kCursorStackImageBytes];
    uint8_t* pixels = bytes < kCursorStackImageBytes
                          ? stackPixels
                          : static_cast<uint8_t*>(MallocWithLabel(bytes, 16, kLabelTempAlloc));
    SDL_Cursor* cursor = nullptr;
    if (pixels != nullptr && textures->ExtractRGBA32(texture, pixels, width, height, stride))
    {
        if (IImageFlipper* flipper = InterfaceSlot<IImageFlipper>::Get())
            flipper->FlipImageY(pixels, height, stride);
        else
            SwapRows(pixels, height, stride);
        cursor = MakeColorCursor(pixels, width, height, stride, hotspot);
    }
    if (pixels != stackPixels)
        FreeWithLabel(pixels, kLabelTempAlloc);
    return cursor;
}

bool Near(float a, float b)
{
    // The same value again is the common case, and is told without floating-point work.
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b) || std::fabs(a - b) <= kHotspotTolerance;
}

bool HotspotMatches(const CursorRecord& record, const Vector2f& hotspot)
{
    return Near(record.hotspotX, hotspot.x) && Near(record.hotspotY, hotspot.y);
}

bool Reusable(const CursorRecord& record, const Vector2f& hotspot, int32_t mode)
{
    if (mode == kCursorModeForceSoftware)
    {
        if (record.textureInstanceID == 0 || InstanceIdToObjectWithLoad(record.textureInstanceID) == nullptr)
            return false;
    }
    else if (record.handle == nullptr)
        return false;
    return HotspotMatches(record, hotspot);
}

uint32_t TextureIDOf(Object& texture)
{
    ICursorTextureAccess* textures = InterfaceSlot<ICursorTextureAccess>::Get();
    return textures != nullptr ? textures->GetTextureID(texture) : uint32_t(texture.GetInstanceID());
}
} // namespace

CursorRecord CreateCursorFromTexture(Object* texture, const Vector2f& hotspot, int32_t mode)
{
    CursorRecord record;
    record.hotspotX = hotspot.x;
    record.hotspotY = hotspot.y;
    if (mode == kCursorModeForceSoftware)
        record.textureInstanceID = texture != nullptr ? texture->GetInstanceID() : 0;
    else if (texture != nullptr)
        record.handle = BuildHardwareCursor(*texture, hotspot);
    return record;
}

void SetCursorFromTexture(Object* texture, const Vector2f& hotspot, int32_t mode)
{
    HardwareCursorManager& manager = Manager();
    if (texture == nullptr)
    {
        SetCursor(manager.defaultCursor.handle);
        manager.applied = manager.defaultCursor;
        return;
    }

    uint32_t key = TextureIDOf(*texture);
    SDL_Cursor* replaced = nullptr;
    CursorCache::iterator entry = manager.cache.find(key);
    if (entry != manager.cache.end() && !Reusable(entry->second, hotspot, mode))
    {
        replaced = entry->second.handle;
        manager.cache.erase(entry);
        entry = manager.cache.end();
    }
    if (entry == manager.cache.end())
        entry = manager.cache.emplace(key, CreateCursorFromTexture(texture, hotspot, mode)).first;
    manager.applied = entry->second;

    if (mode == kCursorModeAuto)
        SetCursor(manager.applied.handle);
    else
        ShowCursor(SDL_DISABLE);
    // The replaced cursor may have been the platform's pointer until the line above.
    FreeCursor(replaced);
}

void SetDefaultCursor(Object* texture, const Vector2f& hotspot)
{
    HardwareCursorManager& manager = Manager();
    CursorRecord previous = manager.defaultCursor;
    bool previousBorrowed = manager.defaultIsBorrowed;
    if (texture != nullptr)
    {
        manager.defaultCursor = CreateCursorFromTexture(texture, hotspot, kCursorModeAuto);
        manager.defaultIsBorrowed = false;
    }
    else
    {
        manager.defaultCursor = CursorRecord{GetCursor(), 0, 0.0f, 0.0f};
        manager.defaultIsBorrowed = true;
    }
    manager.applied = manager.defaultCursor;
    SetCursor(manager.defaultCursor.handle);
    // A default built here before is no one's any more.
    if (!previousBorrowed && previous.handle != manager.defaultCursor.handle)
        FreeCursor(previous.handle);
}

Object* GetCursorTexture()
{
    int32_t id = Manager().applied.textureInstanceID;
    return id != 0 ? InstanceIdToObjectWithLoad(id) : nullptr;
}

Vector2f GetCursorHotspot()
{
    const CursorRecord& applied = Manager().applied;
    return Vector2f(applied.hotspotX, applied.hotspotY);
}

SDL_Cursor* GetCursorHandle()
{
    return Manager().applied.handle;
}

void ShutdownHardwareCursors()
{
    if (s_Manager == nullptr)
        return;
    if (!s_Manager->defaultIsBorrowed)
        FreeCursor(s_Manager->defaultCursor.handle);
    for (const auto& entry : s_Manager->cache)
        FreeCursor(entry.second.handle);
    VELTO_DELETE(s_Manager, kLabelManager);
    s_Manager = nullptr;
}
