#include "Runtime/Platform/Linux/Window/GLContextStore.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/RendererSelection.h"
#include "Runtime/Platform/Linux/Window/GLPlatform.h"
#include "Runtime/Platform/Linux/Window/Internal/DeviceOwnership.h"
#include "Runtime/Platform/Linux/Window/ScreenManagerLinux.h"
#include "Runtime/Platform/Linux/Window/WindowServices.h"

#include <pthread.h>

namespace
{
GLContext* s_Master = nullptr;
GLContext* s_Current = nullptr;
int32_t s_RequestedLevel = 12;
int32_t s_ObtainedLevel = 0;

bool IsGLRenderer(int32_t renderer)
{
    return renderer == kGfxRendererOpenGLES2 || renderer == kGfxRendererOpenGLES3 || renderer == kGfxRendererOpenGLCore;
}

void FreeContextRecord(GLContext*& context)
{
    GetGLPlatform().deleteContext(context->context);
    context->window = nullptr;
    context->context = nullptr;
    VELTO_DELETE(context, kLabelGfxDevice);
    context = nullptr;
}
} // namespace

GLContext* GetMasterGraphicsContext()
{
    if (!s_Master)
        GetGLPlatform().createMasterContext(GetRequestedContextLevel());
    return s_Master;
}

bool HasMasterGraphicsContext()
{
    return s_Master != nullptr;
}

void SetMasterGraphicsContext(GLContext* context)
{
    s_Master = context;
}

GLContext* GetCurrentGraphicsContext()
{
    return s_Current;
}

void SetCurrentGraphicsContext(GLContext* context)
{
    s_Current = context;
}

int32_t GetRequestedContextLevel()
{
    const int32_t forced = GetRequestedOpenGLLevel();
    return forced != 0 ? forced : s_RequestedLevel;
}

void SetRequestedContextLevel(int32_t level)
{
    s_RequestedLevel = level;
}

void SetObtainedContextLevel(const int32_t* level)
{
    if (level)
        s_ObtainedLevel = *level;
}

int32_t GetObtainedContextLevel()
{
    return s_ObtainedLevel;
}

bool MakeGraphicsContextCurrent(const GLContext& context)
{
    if (GetGLPlatform().makeCurrent(context.window, context.context))
        return true;
    PrintToConsole("GLContext: failed to activate %p\n", static_cast<void*>(context.context));
    return false;
}

bool ActivateGraphicsContext(GLContext& context, bool skipDeviceNotification)
{
    const bool mainThread = pthread_equal(CurrentThreadId(), MainThreadId()) != 0;
    // Only a threaded client hands the context over: a device driven on this thread already owns it, and
    // its release would leave no context current.
    GfxDevice* ownerDevice =
        mainThread && HasGfxDevice() && CurrentGfxDevice() != GetBackendGfxDevice() ? CurrentGfxDevice() : nullptr;
    if (ownerDevice)
        ownerDevice->AcquireThreadOwnership();
    const bool result = MakeGraphicsContextCurrent(context);
    if (ownerDevice)
        ownerDevice->ReleaseThreadOwnership();
    // The device learns of the context even when making it current failed: its per-context objects
    // follow what the caller asked for.
    if (!skipDeviceNotification && HasGfxDevice())
    {
        GfxDevice* device = mainThread ? CurrentGfxDevice() : GetBackendGfxDevice();
        if (device && IsGLRenderer(device->GetRendererId()))
            device->SetActiveContext(&context);
    }
    return result;
}

bool ActivateMasterGraphicsContext()
{
    GLContext* master = GetMasterGraphicsContext();
    if (!master)
    {
        LogMessage("!ctx.IsValid()", 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    return ActivateGraphicsContext(*master, false);
}

bool ReactivateCurrentGraphicsContext()
{
    return s_Current ? ActivateGraphicsContext(*s_Current, false) : false;
}

void ReturnToMasterGraphicsContext()
{
    ScopedDeviceOwnership ownership;
    GLContext* previous = s_Current;
    GLContext* master = GetMasterGraphicsContext();
    if (previous && previous != master)
    {
        GfxDevice* backend = HasGfxDevice() ? GetBackendGfxDevice() : nullptr;
        if (backend && IsGLRenderer(backend->GetRendererId()))
            if (IGLWindowDevice* gl = InterfaceSlot<IGLWindowDevice>::Get())
                gl->Finish();
        if (master)
            ActivateGraphicsContext(*master, false);
        DestroyGraphicsContext(previous);
    }
    s_Current = master;
}

void DestroyGraphicsContext(GLContext*& context)
{
    GLContext* master = GetMasterGraphicsContext();
    if (context && context == master)
    {
        // Freeing the master here would leave it registered and used after the free; only
        // DestroyMasterGraphicsContext frees it.
        LogMessage("GetMasterGraphicsContext() == contextHandle", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    if (!context)
        return;
    ScopedDeviceOwnership ownership;
    if (context == s_Current)
        s_Current = master;
    FreeContextRecord(context);
}

void DestroyMasterGraphicsContext()
{
    if (!s_Master)
        return;
    ScopedDeviceOwnership ownership;
    GetGLPlatform().makeCurrent(nullptr, nullptr);
    if (s_Current == s_Master)
        s_Current = nullptr;
    GLContext* master = s_Master;
    s_Master = nullptr;
    FreeContextRecord(master);
}

void PresentGraphicsContext(GLContext* context)
{
    ScopedDeviceOwnership ownership;
    if (!context)
        return;
    if (ScreenManagerLinux* screen = GetScreenManager())
        screen->PresentDownscaledViewport();
    GetGLPlatform().swapWindow(context->window);
    if (IGLWindowDevice* gl = InterfaceSlot<IGLWindowDevice>::Get())
        gl->EndOfPresent();
}

GLNativeContextRecord GetCurrentNativeContext()
{
    ScreenManagerLinux* screen = GetScreenManager();
    return {screen ? static_cast<void*>(screen->GetWindow()) : nullptr, GetGLPlatform().getCurrentContext(), 0};
}
