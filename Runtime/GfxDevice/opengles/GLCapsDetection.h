#pragma once

// What the driver of the current context can do, written into the global capabilities record once per
// device creation: the final context level, the driver strings and PCI ids, the GPU class and its
// quirks, video memory, limits (each clamped into what the device's shadows and loops hold) and
// features, then the per-format usage bits.

#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>

class GLWrapper;
struct GraphicsCaps;

// level: the requested level in, the final level out.
void DetectCapsGLES(GLWrapper& api, GraphicsCaps& caps, int32_t& level);

// From "<root>/class/drm/card0/device/vendor" and ".../device" (hexadecimal text); a missing file leaves
// its id 0. The root is "/sys" unless a test points it elsewhere.
void ReadPCIDeviceIds(int32_t& vendor, int32_t& device);
void SetPCIDeviceIdRoot(const char* root);

bool IsLowEndES2Renderer(const GraphicsCaps& caps);
bool SupportsTextureStorage(const GLWrapper& api, int32_t driverESMajorVersion, int32_t level, bool clamped);
// index 0 vendor, 1 renderer, 2 version, 3 extensions; "" when the driver answers null.
const char* GetGLString(const GLWrapper& api, int32_t index);
// Level 1: the extension string; other levels the names one by one, each after one space.
EngineString GetExtensionsString(const GLWrapper& api);
// 0 glFlush, 1 glFinish, other modes nothing.
void SubmitCommandsGLES(const GLWrapper& api, int32_t mode);
