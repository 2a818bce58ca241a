#pragma once

// The process-wide bookkeeping of GL contexts for the GL device: the master context (the one the device
// is made on), the current one, and the requested, forced and obtained context levels, with the
// operations that make a context current, present it and destroy it. The records themselves and the
// master/current store are the window layer's (it makes the master before any device exists); the
// forced level is the one the graphics command line stores. Making a context current takes device
// ownership on the main thread and tells the GL device which context is active.

#include "Runtime/Platform/Linux/Window/GLContextStore.h"

#include <cstdint>

// When no master is registered, first asks the platform's master-context hook with the effective level.
GLContext* GetMasterGraphicsContext();
void SetMasterGraphicsContext(GLContext* context);
GLContext* GetCurrentGraphicsContext();
void SetCurrentGraphicsContext(GLContext* context);

// The forced level when one is set, else the requested level (12 until the device stores its own).
int32_t GetRequestedContextLevel();
void SetRequestedContextLevel(int32_t level);
void SetObtainedContextLevel(const int32_t* level);
int32_t GetObtainedContextLevel();

// The platform make-current alone; "GLContext: failed to activate %p\n" with the native context on
// failure.
bool MakeGraphicsContextCurrent(const GLContext& context);
// The full activation: ownership on the main thread, make-current, and (unless skipped) the GL device's
// SetActiveContext even when making current failed.
bool ActivateGraphicsContext(GLContext& context, bool skipDeviceNotification);
// "!ctx.IsValid()" as an error without a master.
bool ActivateMasterGraphicsContext();
bool ReactivateCurrentGraphicsContext();
void ReturnToMasterGraphicsContext();
// The master is refused with "GetMasterGraphicsContext() == contextHandle" and left alone (only
// DestroyMasterGraphicsContext frees it). Otherwise the caller's pointer is cleared.
void DestroyGraphicsContext(GLContext*& context);
void DestroyMasterGraphicsContext();
void PresentGraphicsContext(GLContext* context);

struct GLNativeContextRecord
{
    void* window;
    void* context;
    uint32_t spare;
};
// The screen manager's window (null without one), the platform's current native context, 0.
GLNativeContextRecord GetCurrentNativeContext();

// The GL device's end of a present (its buffer pool's frame step); empty until the pool exists.
using GLPresentHook = void (*)();
void SetGLPresentHook(GLPresentHook hook);
