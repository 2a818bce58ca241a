#include "Runtime/GfxDevice/opengles/GLContexts.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/RendererSelection.h"
#include "Runtime/GfxDevice/opengles/GLPlatform.h"
#include "Runtime/GfxDevice/opengles/GLWrapper.h"
#include "Runtime/Platform/Linux/Window/ScreenManagerLinux.h"

#include <pthread.h>

namespace
{
int32_t s_RequestedLevel = 12;
GLPresentHook s_PresentHook = nullptr;

bool IsGLRenderer(int32_t renderer)
{
    return renderer == kGfxRendererOpenGLES2 || renderer == kGfxRendererOpenGLES3 || renderer == kGfxRendererOpenGLCore;
}

// Takes the back-end device's ownership for a scope unless the calling thread already holds it.
class ScopedGLOwnership
{
public:
    ScopedGLOwnership()
    {
        if (HasGfxDevice() && !IsBackendGfxDeviceOwnerThread())
        {
            m_Device = GetBackendGfxDevice();
            if (m_Device)
                m_Device->AcquireThreadOwnership();
        }
    }
    ~ScopedGLOwnership()
    {
        if (m_Device)
            m_Device->ReleaseThreadOwnership();
    }
    ScopedGLOwnership(const ScopedGLOwnership&) = delete;
    ScopedGLOwnership& operator=(const ScopedGLOwnership&) = delete;

private:
    GfxDevice* m_Device = nullptr;
};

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
    if (!HasMasterGraphicsContext())
        GetGLPlatform().createMasterContext(GetRequestedContextLevel());
    return GetMasterGLContext();
}

void SetMasterGraphicsContext(GLContext* context)
{
    SetMasterGLContext(context);
}

GLContext* GetCurrentGraphicsContext()
{
    return GetCurrentGLContext();
}

void SetCurrentGraphicsContext(GLContext* context)
{
    SetCurrentGLContext(context);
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
        SetGLContextLevel(*level);
}

int32_t GetObtainedContextLevel()
{
    return GetGLContextLevel();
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
    GfxDevice* ownerDevice = mainThread && HasGfxDevice() ? CurrentGfxDevice() : nullptr;
    if (ownerDevice)
        ownerDevice->AcquireThreadOwnership();
    const bool result = MakeGraphicsContextCurrent(context);
    if (ownerDevice)
        ownerDevice->ReleaseThreadOwnership();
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
    GLContext* current = GetCurrentGraphicsContext();
    return current ? ActivateGraphicsContext(*current, false) : false;
}

void ReturnToMasterGraphicsContext()
{
    ScopedGLOwnership ownership;
    GLContext* previous = GetCurrentGraphicsContext();
    GLContext* master = GetMasterGraphicsContext();
    if (previous != master && previous)
    {
        GfxDevice* backend = HasGfxDevice() ? GetBackendGfxDevice() : nullptr;
        if (backend && IsGLRenderer(backend->GetRendererId()))
            if (GLWrapper* api = CurrentGLWrapper())
                api->Finish();
        if (master)
            ActivateGraphicsContext(*master, false);
        DestroyGraphicsContext(previous);
    }
    SetCurrentGraphicsContext(master);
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
    ScopedGLOwnership ownership;
    if (context == GetCurrentGraphicsContext())
        SetCurrentGraphicsContext(master);
    FreeContextRecord(context);
}

void DestroyMasterGraphicsContext()
{
    GLContext* master = GetMasterGLContext();
    if (!master)
        return;
    ScopedGLOwnership ownership;
    GetGLPlatform().makeCurrent(nullptr, nullptr);
    if (GetCurrentGraphicsContext() == master)
        SetCurrentGraphicsContext(nullptr);
    SetMasterGLContext(nullptr);
    FreeContextRecord(master);
}

void PresentGraphicsContext(GLContext* context)
{
    ScopedGLOwnership ownership;
    if (!context)
        return;
    if (ScreenManagerLinux* screen = GetScreenManager())
        screen->PresentDownscaledViewport();
    GetGLPlatform().swapWindow(context->window);
    if (s_PresentHook)
        s_PresentHook();
}

GLNativeContextRecord GetCurrentNativeContext()
{
    ScreenManagerLinux* screen = GetScreenManager();
    return {screen ? static_cast<void*>(screen->GetWindow()) : nullptr, GetGLPlatform().getCurrentContext(), 0};
}

void SetGLPresentHook(GLPresentHook hook)
{
    s_PresentHook = hook;
}
