#pragma once

// The process-wide bookkeeping of GL contexts: the master context (the first one, made with the game
// window before any device exists; the OpenGL device is made on it and loads its entry points from it),
// the current one, the requested, forced and obtained context levels, and the operations that make a
// context current, present it and destroy it. Everything native goes through the GL platform table.
// Making a context current takes the device's thread ownership on the main thread and tells the OpenGL
// device which context is active, so that it switches its per-context objects. Plain globals, no lock:
// they change on the main thread at start-up and shutdown and on the thread that owns the device.

#include "Runtime/Platform/Linux/Window/SDLWindow.h"

#include <cstdint>

// When no master is registered, first asks the platform's master-context hook with the effective level.
GLContext* GetMasterGraphicsContext();
bool HasMasterGraphicsContext();
void SetMasterGraphicsContext(GLContext* context);
GLContext* GetCurrentGraphicsContext();
void SetCurrentGraphicsContext(GLContext* context);

// The forced level when one is set, else the requested level (12 until the device stores its own).
int32_t GetRequestedContextLevel();
void SetRequestedContextLevel(int32_t level);
// The level of the context the platform made; a null pointer changes nothing.
void SetObtainedContextLevel(const int32_t* level);
int32_t GetObtainedContextLevel();

// The platform make-current alone; "GLContext: failed to activate %p\n" with the native context on
// failure.
bool MakeGraphicsContextCurrent(const GLContext& context);
// The full activation: ownership on the main thread, make-current, and (unless skipped) the OpenGL
// device's SetActiveContext even when making current failed. The current record is not changed.
bool ActivateGraphicsContext(GLContext& context, bool skipDeviceNotification);
// "!ctx.IsValid()" as an error without a master.
bool ActivateMasterGraphicsContext();
// False, calling nothing, without a current record.
bool ReactivateCurrentGraphicsContext();
// Finishes GL work, activates the master, destroys the current record when it is not the master; the
// master becomes current.
void ReturnToMasterGraphicsContext();
// The master is refused with "GetMasterGraphicsContext() == contextHandle" and left alone (only
// DestroyMasterGraphicsContext frees it). Otherwise the record and its native context are deleted, the
// master becomes the current record when this one was, and the caller's pointer is cleared.
void DestroyGraphicsContext(GLContext*& context);
// Makes nothing current, deletes the master's native context, frees and unregisters it.
void DestroyMasterGraphicsContext();
// The downscaled back buffer onto the window, the buffer swap, then the OpenGL device's end-of-present
// step. Nothing for a null record.
void PresentGraphicsContext(GLContext* context);

struct GLNativeContextRecord
{
    void* window;
    void* context;
    uint32_t spare;
};
// The screen manager's window (null without one), the platform's current native context, 0.
GLNativeContextRecord GetCurrentNativeContext();
