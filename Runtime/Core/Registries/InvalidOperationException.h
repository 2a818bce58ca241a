#pragma once

// Raising the managed InvalidOperationException from core code. The scripting bridge installs the
// raiser when it starts; the raiser throws into the calling script thread and does not return. With
// none installed (no managed runtime yet) the message is logged as an error and the call returns, so
// callers must not rely on the call not returning.

#include <cstdint>

using InvalidOperationExceptionRaiser = void (*)(const char* message);

// Installs a raiser and returns the previous one; null removes it.
InvalidOperationExceptionRaiser SetInvalidOperationExceptionRaiser(InvalidOperationExceptionRaiser raiser);

// Formats the message (at most 1023 characters) and hands it to the raiser.
void RaiseInvalidOperationException(const char* format, ...) __attribute__((format(printf, 1, 2)));
