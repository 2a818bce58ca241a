#pragma once

// Per-thread platform hooks that have nothing to do on Linux; callers rely only on their being there.

// Names the calling thread for debuggers and profilers.
void SetCurrentThreadName(const char* name);
// Run by every Thread on its own thread before and after the entry function.
void OnThreadStart();
void OnThreadExit();
