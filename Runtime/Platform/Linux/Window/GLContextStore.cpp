#include "Runtime/Platform/Linux/Window/GLContextStore.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Platform/Linux/Window/Internal/DeviceOwnership.h"
#include "Runtime/Platform/Linux/Window/ScreenManagerLinux.h"
#include "Runtime/Platform/Linux/Window/WindowServices.h"

namespace
{
GLContext* s_Master = nullptr;
GLContext* s_Current = nullptr;
int32_t s_Level = 0;

void FreeRecord(GLContext* context)
{
    if (context->context)
        SDL_GL_DeleteContext(context->context);
    VELTO_DELETE(context, kLabelGfxDevice);
}
} // namespace

GLContext* GetMasterGLContext()
{
    return s_Master;
}

bool HasMasterGraphicsContext()
{
    return s_Master != nullptr;
}

void SetMasterGLContext(GLContext* context)
{
    s_Master = context;
}

GLContext* GetCurrentGLContext()
{
    return s_Current;
}

void SetCurrentGLContext(GLContext* context)
{
    s_Current = context;
}

void SetGLContextLevel(int32_t level)
{
    s_Level = level;
}

int32_t GetGLContextLevel()
{
    return s_Level;
}

bool ActivateGLContext(GLContext* context)
{
    if (!context)
        return false;
    ScopedDeviceOwnership ownership;
    if (!MakeContextCurrent(context->window, context->context))
    {
        PrintToConsole("GLContext: failed to activate %p\n", static_cast<void*>(context));
        return false;
    }
    s_Current = context;
    return true;
}

bool DestroyGLContext(GLContext* context)
{
    if (!context || context == s_Master)
        return false;
    const bool wasCurrent = context == s_Current;
    FreeRecord(context);
    if (wasCurrent)
    {
        s_Current = nullptr;
        if (s_Master)
            ActivateGLContext(s_Master);
    }
    return true;
}

void DestroyMasterGLContext()
{
    if (!s_Master)
        return;
    if (s_Current == s_Master)
    {
        MakeContextCurrent(nullptr, nullptr);
        s_Current = nullptr;
    }
    FreeRecord(s_Master);
    s_Master = nullptr;
}

void PresentGLContext(GLContext* context)
{
    if (!context)
        return;
    if (ScreenManagerLinux* screen = GetScreenManager())
        screen->PresentDownscaledViewport();
    SDL_GL_SwapWindow(context->window);
    if (IGLWindowDevice* device = InterfaceSlot<IGLWindowDevice>::Get())
        device->EndOfPresent();
}
