#pragma once

// The master and current OpenGL context records and the context level. The master record is made by the
// renderer's support check before any device exists, so the records are kept here, below the OpenGL
// device, which reaches them through these functions.

#include "Runtime/Platform/Linux/Window/SDLWindow.h"

#include <cstdint>

GLContext* GetMasterGLContext();
bool HasMasterGraphicsContext();
void SetMasterGLContext(GLContext* context);
GLContext* GetCurrentGLContext();
void SetCurrentGLContext(GLContext* context);
void SetGLContextLevel(int32_t level);
int32_t GetGLContextLevel();

// Makes the record's context current on its window and the record the current one, taking device
// ownership on the main thread while a device exists; "GLContext: failed to activate %p\n" on failure.
bool ActivateGLContext(GLContext* context);
// Refuses the master record (false); the master becomes current when the destroyed record was.
bool DestroyGLContext(GLContext* context);
void DestroyMasterGLContext();
// The downscaled viewport, the swap of the record's window, then the device's end-of-present step.
void PresentGLContext(GLContext* context);
