#include "Runtime/GfxDevice/opengles/GLContextLevel.h"

#include "Runtime/Core/Registries/CommandLine.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/RendererSelection.h"

namespace
{
constexpr GLContextLevelInfo kLevelInfo[13] = {
    {0, 0, 0},        {2, 0, 0xe3},     {3, 0, 0xff7},    {3, 1, 0xcff7},   {3, 1, 0xcff7},
    {3, 2, 0x201fff}, {3, 3, 0x201fff}, {4, 0, 0x201fff}, {4, 1, 0x233fff}, {4, 2, 0x233fff},
    {4, 3, 0x23ffff}, {4, 4, 0x23ffff}, {4, 5, 0x23ffff},
};

constexpr const char* kLevelNames[13] = {
    " <OpenGL>",     " <OpenGL ES 2.0>", " <OpenGL ES 3.0>", " <OpenGL ES 3.1>", " <OpenGL ES 3.1 AEP>",
    " <OpenGL 3.2>", " <OpenGL 3.3>",    " <OpenGL 4.0>",    " <OpenGL 4.1>",    " <OpenGL 4.2>",
    " <OpenGL 4.3>", " <OpenGL 4.4>",    " <OpenGL 4.5>",
};

constexpr const char* kClampedLevelNames[13] = {
    " <OpenGL>",
    " <OpenGL ES 2.0 (no extensions)>",
    " <OpenGL ES 3.0 (no extensions)>",
    " <OpenGL ES 3.1 (no extensions)>",
    " <OpenGL ES 3.1 AEP (no extensions)>",
    " <OpenGL 3.2 (no extensions)>",
    " <OpenGL 3.3 (no extensions)>",
    " <OpenGL 4.0 (no extensions)>",
    " <OpenGL 4.1 (no extensions)>",
    " <OpenGL 4.2 (no extensions)>",
    " <OpenGL 4.3 (no extensions)>",
    " <OpenGL 4.4 (no extensions)>",
    " <OpenGL 4.5 (no extensions)>",
};
} // namespace

const GLContextLevelInfo& GetContextLevelInfo(int32_t level)
{
    return kLevelInfo[LevelIn(level, 1, 12) ? level : 0];
}

int32_t GetDefaultContextLevel(int32_t renderer)
{
    switch (renderer)
    {
    case kGfxRendererOpenGLES2:
        return kGLContextLevelES20;
    case kGfxRendererOpenGLES3:
        return kGLContextLevelES31AEP;
    case kGfxRendererOpenGLCore:
        return kGLContextLevelCore45;
    default:
        return kGLContextLevelNone;
    }
}

int32_t GetRendererForContextLevel(int32_t level, int32_t currentRenderer)
{
    if (level == kGLContextLevelES20)
        return kGfxRendererOpenGLES2;
    if (LevelIn(level, kGLContextLevelES30, kGLContextLevelES31AEP))
        return kGfxRendererOpenGLES3;
    if (IsDesktopContextLevel(level))
        return kGfxRendererOpenGLCore;
    return currentRenderer;
}

const char* GetContextLevelName(int32_t level)
{
    if (!LevelIn(level, 1, 12))
        return kLevelNames[0];
    return HasCommandLineArgument("force-clamped") ? kClampedLevelNames[level] : kLevelNames[level];
}

const char* GetCurrentContextLevelName()
{
    GfxDevice* device = CurrentGfxDevice();
    return GetContextLevelName(device ? device->GetDeviceLevel() : 0);
}
