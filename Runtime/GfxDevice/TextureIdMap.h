#pragma once

// The one process-wide map from the engine's texture ids to the active back end's texture objects. It
// exists from device selection until the main device is destroyed; back ends may register textures while
// their device starts, so it is created first.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstddef>

void CreateTextureIdMap();
void DestroyTextureIdMap();
bool HasTextureIdMap();

// Refuses ids 0 (no texture), -1 and -2 (the map's reserved keys) with an error. Any thread: writers
// and readers share a reader/writer spin lock.
bool RegisterTextureIdMapEntry(TextureID id, void* nativeTexture);
void UnregisterTextureIdMapEntry(TextureID id);
// The native texture of an id, null when not registered.
void* FindTextureIdMapEntry(TextureID id);
// Ids registered now (0 without a map).
size_t GetTextureIdMapCount();
