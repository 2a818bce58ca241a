#pragma once

// Drains the GL error queue of the current context and turns each pending code into an error log
// entry with a fixed description, prefixed with the caller's context text. A check only reports; it
// never stops rendering.

#include <cstdint>

class GLWrapper;

const char* GetGLErrorText(uint32_t code);
// The message is "prefix: text", or the text alone without a prefix.
void ReportGLError(const char* prefix, const char* text, const char* file, int32_t line);
// True when no error was pending (or glGetError is not loaded). At most 11 errors are reported per
// check; the rest stay queued for the next one.
bool CheckGLErrors(const GLWrapper& api, const char* prefix, const char* file, int32_t line);
